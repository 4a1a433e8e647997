/*
 * Reads and writes a modem's settings through its configuration port, touching the panel's
 * controls only in routines passed to Sync. The read fills a local record query by query, hands it
 * to the panel and then polls the link. The write relies on that polling, because it opens the
 * port without waiting for a banner. It copies the panel's state, checks the whole plan, sends it
 * and, when verification is on, asks the changed settings back. Exceptions become status text, and
 * both jobs finish through CleanUp.
 */
#include "async_halden.h"
#include "halden/halden_rows.h"
#include "halden/halden_session.h"
#include "clock.h"
#include "shell/detect.h"
#include "shell/text_rules.h"
#include "shell/write_preview.h"

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
constexpr int kHaldenMenuIndex = 6;

} // namespace

using namespace haldenq;

TSettingsHalden HaldenWrittenRecord(const TSettingsHalden& next, const QString& portString)
{
    TSettingsHalden written = next;
    // The port command carries this string, not the port fields of `next`, so a later comparison
    // has to use the string's values. An empty string leaves the record's port fields as they are.
    if (!portString.isEmpty())
        TakeHaldenPort(portString, written);
    return written;
}

TReadConfHaldenThread::TReadConfHaldenThread(TAppCore& app, std::shared_ptr<IHaldenPanelOps> panel)
    : TJob(app, panel.get()), HaldenPanel(std::move(panel))
{
    RegisterHaldenSecrets();
}

void TReadConfHaldenThread::Panel(const std::function<void(IHaldenPanelOps&)>& routine)
{
    // The routine is captured by reference, so this depends on Sync returning only after it has
    // run.
    Sync([this, &routine] { routine(*HaldenPanel); });
}

void TReadConfHaldenThread::Execute()
{
    TSettingsHalden local = kDefaultSettingsHalden;
    // The pending record is reset before the port is opened, so a read that fails early leaves it
    // at the defaults.
    Panel([](IHaldenPanelOps& p) { p.NewSettings() = kDefaultSettingsHalden; });
    try {
        SetProgress(0, 0);
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
        // The model is checked only while the Halden entry is selected in the device menu; with
        // another entry the read goes on without this check.
        if (App.SelectedDevice == kHaldenMenuIndex && !CheckDevice({kDevHalden})) {
            CleanUp();
            return;
        }

        ShowStatus("Чтение конфигурации...");
        SetProgress(7, 0);
        Ask(kModemId, local);
        Ask(kVersion, local);
        Ask(kPort, local);
        Clock::Sleep(100);

        // The Halden keeps no meter profile: its port shows as free settings.
        Panel([&](IHaldenPanelOps& p) {
            // With 12 entries in the list the index is 11. The record must reach the panel before
            // ShowReadPort, which takes its selections from it.
            local.MeterIndex = p.MeterListCount() - 1;
            p.ReadSettings() = local;
            p.EnablePortLists();
            p.ShowReadPort();
        });

        for (const THaldenQuery* q : {&kMode, &kBand, &kPower, &kKey})
            Ask(*q, local);

        // The radio settings arrived after the first hand-over, so the record is copied again. It
        // has to be in place before ShowReadSettings, which runs the edits' rules against it.
        Panel([&](IHaldenPanelOps& p) {
            p.ReadSettings() = local;
            p.Changed() = THaldenChanges{};
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
        SetProgress(1, 1);
        EndJob();

        // Link watch: the device stays in configuration mode while it is polled.
        WatchLink();
        ShowStatus("Соединение с устройством разорвано");
        if (PanelAlive()) {
            Panel([](IHaldenPanelOps& p) { p.DisablePortPanel(); });
            Panel([](IHaldenPanelOps& p) { p.DisableNetworkPanel(); });
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    CleanUp();
}

// ---- write --------------------------------------------------------------------------

QList<THaldenWriteStep> PlanHaldenWrite(const TSettingsHalden& next, const THaldenChanges& changed,
                                        const QString& portString, QString& refused)
{
    // Each changed row's command, a progress step after each row, then AT$SAVE.
    QList<THaldenWriteStep> steps;
    // Progress counts unchanged rows too, so the bar ends at the same position whatever is
    // written. If only the second row is changed, the plan starts with progress 1, that row's
    // command and progress 2.
    int progress = 0;
    for (const THaldenRow* r : HaldenWriteOrder()) {
        if (changed.*r->Changed) {
            const bool port = r->Changed == &THaldenChanges::PortChanged;
            const QString value = port ? portString : r->Get(next).toString();
            QString why;
            const bool bad = port ? !IsHaldenPortString(value) : !CheckHaldenField(QLatin1String(r->Field), value, why);
            if (bad && refused.isEmpty())
                refused = QString::fromUtf8(r->RefusedAs);
            // A refused value still gets its step, so the caller has to look at `refused` before
            // sending anything. Only the first refusal is kept.
            steps.append({QLatin1String(r->Command) + value, 0});
        }
        steps.append({QString(), ++progress});
    }
    steps.append({QStringLiteral("AT$SAVE"), 0});
    return steps;
}

TVerifyReport TWriteConfHaldenThread::AskWrittenBack(const TSettingsHalden& written, const THaldenChanges& changed,
                                                     TSettingsHalden& held)
{
    TVerifyReport report;
    // Rows that are not asked back keep these defaults, so a caller may take only the changed rows
    // from `held`.
    held = kDefaultSettingsHalden;
    QStringList unanswered;
    try {
        // A query without an answer is noted by its field and the loop goes on. An exception ends
        // the comparison before `Ran` is set and leaves its text in the report.
        for (const THaldenRow* r : HaldenWriteOrder())
            if (changed.*r->Changed && !Ask(*r->AskBack, held, false))
                unanswered << QLatin1String(r->Field);
    } catch (const std::exception& e) {
        report.Error = DescribeException(e);
        return report;
    }
    report.Ran = true;
    HaldenRows().Compare(HaldenWriteOrder(), changed, written, held, unanswered, report);
    return report;
}

void TWriteConfHaldenThread::Execute()
{
    SetProgress(0, 0);
    // The empty report replaces that of an earlier write, which would otherwise stay if this write
    // stops early.
    if (App.VerifyWrites)
        App.SetVerifyReport(TVerifyReport{});
    TSettingsHalden next, held;
    THaldenChanges changed;
    QString portString;
    TVerifyReport report;
    // The record, flags and port string are copied in one call so that they belong to the same
    // moment; later edits do not reach this write.
    Panel([&](IHaldenPanelOps& p) {
        next = p.NewSettings();
        changed = p.Changed();
        if (changed.PortChanged)
            portString = p.BuildPortString();
    });
    try {
        // The whole write is checked first: a value the device cannot take
        // must not leave it half-written.
        QString refused;
        const QList<THaldenWriteStep> steps = PlanHaldenWrite(next, changed, portString, refused);
        if (!refused.isEmpty()) {
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(refused));
            CleanUp();
            return;
        }
        // No banner: the link watch of the read kept the device in configuration mode.
        if (!OpenConfigPort(false)) {
            CleanUp();
            return;
        }
        ShowStatus("Запись настроек...");
        SetProgress(6, 0);
        QString reply;
        for (const THaldenWriteStep& step : steps) {
            if (step.Command.isEmpty())
                SetProgress(6, step.Progress);
            else
                RunCommand(step.Command, reply);
        }
        // The device is still in configuration mode: the written settings
        // are asked back before the port closes.
        const bool verify = App.VerifyWrites;
        if (verify)
            report = AskWrittenBack(HaldenWrittenRecord(next, portString), changed, held);
        if (PanelAlive())
            Panel([](IHaldenPanelOps& p) { p.ResetHighlights(); });
        ShowStatus("Запись настроек завершилась успешно");
        // The option was copied before the asking back, so switching it meanwhile cannot publish a
        // report that was never filled.
        if (verify) {
            App.SetVerifyReport(report);
            ShowStatus(VerifyText(report));
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    CleanUp();
    // Once the panel is handed back: what the device holds otherwise is shown
    // against what was written, and Write is on again.
    if (report.Ran && !report.Differ.isEmpty() && PanelAlive())
        Panel([&](IHaldenPanelOps& p) { p.ShowHeld(held, changed); });
}

} // namespace orven
