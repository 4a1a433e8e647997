#include "tibor_panel_logic.h"
#include "tibor/async_tibor.h"
#include <QTimer>

namespace orven {

void TTiborPanelLogic::ShowConfig()
{
    if (OnShowConfig)
        OnShowConfig();
}

void TTiborPanelLogic::ShowSysLog()
{
    if (OnShowSysLog)
        OnShowSysLog();
}

void TTiborPanelLogic::LockPanel()
{
    m_locked = true;
    App.BeginBusy();
    if (OnLockChanged)
        OnLockChanged(true);
}

void TTiborPanelLogic::UnlockPanel()
{
    m_locked = false;
    App.EndBusy();
    if (OnLockChanged)
        OnLockChanged(false);
}

void TTiborPanelLogic::RetryAbonent()
{
    ++Retries;
    // The dialog opens once the failed job has ended and freed the port, from
    // a timer rather than inside the queued call, so that its event loop
    // serves the next job's synchronised calls.
    auto retry = [this] {
        QTimer::singleShot(0, &Job, [this] {
            if (m_destroying)
                return;
            if (OnRetry && OnRetry())
                StartAddEdit();
            else
                UnlockPanel();
        });
    };
    if (Job.Running())
        QObject::connect(&Job, &TJobSlot::Finished, &Job, retry, Qt::SingleShotConnection);
    else
        retry();
}

void TTiborPanelLogic::Start(TJob* job, const char* title)
{
    Job.Wait();
    m_jobTitle = QString::fromUtf8(title);
    Job.Start(job);
}

void TTiborPanelLogic::StartReadConfig()
{
    LockPanel();
    Start(new TReadConfTiborThread(App, shared_from_this()), "чтение конфигурации пульта");
}

void TTiborPanelLogic::StartSysLog()
{
    LockPanel();
    Start(new TReadSysLogTiborThread(App, shared_from_this()), "чтение системного журнала");
}

void TTiborPanelLogic::StartAddEdit(bool skipUnchanged)
{
    LockPanel();
    auto* job = new TAddEditAbonentThread(App, shared_from_this(), EditAbonent);
    job->SkipUnchanged = skipUnchanged;
    Start(job, "запись абонента");
}

void TTiborPanelLogic::StartDeleteAbonent()
{
    LockPanel();
    Start(new TDeleteAbonentThread(App, shared_from_this(), DeleteAbonentKey), "удаление абонента");
}

void TTiborPanelLogic::StartDeleteDriver()
{
    LockPanel();
    Start(new TDeleteDriverTiborThread(App, shared_from_this(), DeleteDriverName), "удаление драйвера");
}

void TTiborPanelLogic::StartUpload(const QString& name, const QString& fileName)
{
    LockPanel();
    m_endUnconfirmed = false;
    Start(new TWriteDriverThread(App, shared_from_this(), name, fileName), "запись драйвера");
}

void TTiborPanelLogic::StopJob()
{
    if (auto* job = dynamic_cast<TReadConfTiborThread*>(Job.Job()))
        job->AskStop();
}

bool TTiborPanelLogic::WaitJob(const char* done)
{
    Job.Wait();
    const QString status = App.StatusText();
    if (status == QString::fromUtf8(done))
        return true;
    // A subscriber job that checked the console after its success shows the
    // check last; the job stores its report only after that success.
    const TVerifyReport report = App.VerifyReport();
    return App.VerifyWrites && (report.Ran || !report.Error.isEmpty()) && status == VerifyText(report);
}

} // namespace orven
