/*
 * Starts the job that fits the selected device type and reports how it went. Read and Write lock
 * the panel, wait for the job and judge it by the status text it left in App. The signal test runs
 * on after StartSignal returns; StopSignal only asks it to end, and WaitSignal does the waiting.
 */
#include "sorel_session.h"
#include "sorel/async_assv_30_fw.h"
#include <QCoreApplication>

namespace orven {

TSorelSession::TSorelSession(TAppCore& app, std::shared_ptr<TSorelPanelLogic> panel)
    : App(app), Panel(std::move(panel))
{
}

TSorelSession::~TSorelSession()
{
    // This body runs before the members are destroyed, so the jobs are stopped while Panel is
    // still held.
    ReadJob.Stop();
    WriteJob.Stop();
    SignalJob.Stop();
}

bool TSorelSession::Read()
{
    const int device = App.SelectedDevice;
    if (device != sdEnfora && device != sdSorel && device != sdAssv30Fw)
        return false;
    // Resetting first puts the read state back to "not read", so Write refuses unless this read
    // sets it anew.
    Panel->ResetFrame();
    Panel->LockPanel();
    QCoreApplication::processEvents();
    if (device == sdAssv30Fw)
        ReadJob.Start(new TReadConfAssv30FwThread(App, Panel));
    else
        ReadJob.Start(new TReadConfSorelThread(App, Panel));
    ReadJob.Wait();
    // Success is recognised by the exact status text, so a change of wording in the jobs must be
    // repeated here.
    const QString status = App.StatusText();
    return status == QStringLiteral("Чтение конфигурации завершено успешно")
           || status == QStringLiteral("Модем не настроен");
}

bool TSorelSession::Write()
{
    const int device = App.SelectedDevice;
    if (Panel->ReadStateValue() == rsNotRead || (device != sdEnfora && device != sdSorel && device != sdAssv30Fw))
        return false;
    Panel->LockPanel();
    QCoreApplication::processEvents();
    // Emptied so that a report from an earlier write cannot be taken for this one's.
    App.SetVerifyReport(TVerifyReport{});
    if (device == sdAssv30Fw)
        WriteJob.Start(new TWriteConfAssv30FwThread(App, Panel, Panel->PortChoice()));
    else
        WriteJob.Start(new TWriteConfSorelThread(App, Panel, Panel->PortChoice()));
    WriteJob.Wait();
    // A check after the write shows its result after the write's own status.
    const QString status = App.StatusText();
    // With checking on, the last status may be the check's text, so it is rebuilt from the report
    // and compared. The report's verdict itself is not looked at.
    return status == QStringLiteral("Запись настроек завершилась успешно")
           || (App.VerifyWrites && status == VerifyText(App.VerifyReport()));
}

bool TSorelSession::StartSignal()
{
    const int device = App.SelectedDevice;
    if (device != sdEnfora && device != sdSorel && device != sdAssv30Fw)
        return false;
    // The panel must enter its test state before the job starts, and it refuses when nothing was
    // read.
    if (!Panel->bSignalDiagStartSorelClick())
        return false;
    QCoreApplication::processEvents();
    if (device == sdAssv30Fw)
        SignalJob.Start(new TTestSignalAssv30FwThread(App, Panel, Panel->PortChoice()));
    else
        SignalJob.Start(new TTestSignalSorelThread(App, Panel, Panel->PortChoice()));
    return true;
}

void TSorelSession::StopSignal()
{
    // A cast that does not fit, or an empty slot's null, gives null, so only a running test of the
    // matching type is asked.
    if (auto* job = dynamic_cast<TTestSignalSorelThread*>(SignalJob.Job()))
        job->RequestStop();
    if (auto* job = dynamic_cast<TTestSignalAssv30FwThread*>(SignalJob.Job()))
        job->RequestStop();
    Panel->bSignalDiagStopSorelClick();
}

void TSorelSession::WaitSignal()
{
    SignalJob.Wait();
}

} // namespace orven
