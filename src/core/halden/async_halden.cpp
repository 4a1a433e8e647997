#include "async_halden.h"
#include "clock.h"
#include "shell/detect.h"
#include "shell/text_rules.h"
#include "shell/write_preview.h"

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
constexpr int kHaldenMenuIndex = 6;

// A piece that is a decimal integer, else `fallback`.
qint32 ToInt(const QString& text, qint32 fallback)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : fallback;
}

// Piece 1 of a reply cut at ":".
QString Value(const QString& reply) { return TDelimitedText(reply, QLatin1Char(':')).Piece(1); }

} // namespace

// The read's queries: the command, the mark its reply must hold, and what the
// reply gives the record.
namespace {

const THaldenQuery kModemId{"AT$MDMID?", "MDMID:", [](const QString& r, TSettingsHalden& s) { s.ModemId = Value(r); }};
const THaldenQuery kVersion{"AT$VERSION?", "VERSION: ", [](const QString& r, TSettingsHalden& s) { s.Version = r.mid(9); }};
const THaldenQuery kPort{"AT$PORT1?", "PORT1: ", [](const QString& r, TSettingsHalden& s) { TakeHaldenPort(Value(r), s); }};
const THaldenQuery kMode{"AT$MODE?", "MODE: ", [](const QString& r, TSettingsHalden& s) { s.Mode = Value(r); }};
const THaldenQuery kBand{"AT$BAND?", "BAND: ", [](const QString& r, TSettingsHalden& s) { s.Band = ToInt(Value(r), -1); }};
const THaldenQuery kPower{"AT$POWER?", "POWER: ", [](const QString& r, TSettingsHalden& s) { s.Power = ToInt(Value(r), 0); }};
const THaldenQuery kKey{"AT$NETKEY?", "NETKEY: ", [](const QString& r, TSettingsHalden& s) { s.NetKey = Value(r); }};

// What a write sends, in its order: the change flag, the table's field and
// the query that asks the value back.
struct THaldenWritten {
    bool THaldenChanges::*Flag;
    const char* Field;
    const THaldenQuery* Query;
};
const THaldenWritten kWritten[] = {
    {&THaldenChanges::ModeChanged, "Mode", &kMode},     {&THaldenChanges::BandChanged, "Band", &kBand},
    {&THaldenChanges::PowerChanged, "Power", &kPower},  {&THaldenChanges::KeyChanged, "NetKey", &kKey},
    {&THaldenChanges::PortChanged, "Port", &kPort},
};

} // namespace

QStringList HaldenWrittenFields(const THaldenChanges& changed)
{
    QStringList fields;
    for (const THaldenWritten& w : kWritten)
        if (changed.*w.Flag)
            fields << QLatin1String(w.Field);
    return fields;
}

TSettingsHalden HaldenWrittenRecord(const TSettingsHalden& next, const QString& portString)
{
    TSettingsHalden written = next;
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
    Sync([this, &routine] { routine(*HaldenPanel); });
}

void TReadConfHaldenThread::Execute()
{
    TSettingsHalden local = kDefaultSettingsHalden;
    Panel([](IHaldenPanelOps& p) { p.NewSettings() = kDefaultSettingsHalden; });
    try {
        SetProgress(0, 0);
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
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
            local.MeterIndex = p.MeterListCount() - 1;
            p.ReadSettings() = local;
            p.EnablePortLists();
            p.ShowReadPort();
        });

        for (const THaldenQuery* q : {&kMode, &kBand, &kPower, &kKey})
            Ask(*q, local);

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
    QList<THaldenWriteStep> steps;
    auto refuse = [&](bool bad, const char* what) {
        if (bad && refused.isEmpty())
            refused = QString::fromUtf8(what);
    };
    if (changed.ModeChanged) {
        refuse(!CheckHaldenMode(next.Mode).isEmpty(), "режим работы");
        steps.append({QStringLiteral("AT$MODE=") + next.Mode, 0});
    }
    steps.append({QString(), 1});
    if (changed.BandChanged) {
        refuse(next.Band < 1 || next.Band > 3, "диапазон");
        steps.append({QStringLiteral("AT$BAND=") + QString::number(next.Band), 0});
    }
    steps.append({QString(), 2});
    if (changed.PowerChanged) {
        refuse(next.Power < kHaldenPowerMin || next.Power > kHaldenPowerMax, "мощность излучения");
        steps.append({QStringLiteral("AT$POWER=") + QString::number(next.Power), 0});
    }
    steps.append({QString(), 3});
    if (changed.KeyChanged) {
        refuse(next.NetKey.isEmpty() || !CheckHaldenKey(next.NetKey).isEmpty(), "ключ доступа к сети");
        steps.append({QStringLiteral("AT$NETKEY=") + next.NetKey, 0});
    }
    steps.append({QString(), 4});
    if (changed.PortChanged) {
        refuse(!IsHaldenPortString(portString), "настройки интерфейса");
        steps.append({QStringLiteral("AT$PORT1=") + portString, 0});
    }
    steps.append({QString(), 5});
    steps.append({QStringLiteral("AT$SAVE"), 0});
    return steps;
}

TVerifyReport TWriteConfHaldenThread::AskWrittenBack(const TSettingsHalden& written, const THaldenChanges& changed,
                                                     TSettingsHalden& held)
{
    TVerifyReport report;
    held = kDefaultSettingsHalden;
    QStringList unanswered;
    try {
        for (const THaldenWritten& w : kWritten)
            if (changed.*w.Flag && !Ask(*w.Query, held, false))
                unanswered << QLatin1String(w.Field);
    } catch (const std::exception& e) {
        report.Error = DescribeException(e);
        return report;
    }
    report.Ran = true;
    for (const THaldenWritten& w : kWritten) {
        if (!(changed.*w.Flag))
            continue;
        const TSettingDesc* s = FindSetting(HaldenSettingTable(), QLatin1String(w.Field));
        const QVariant a = HaldenRecordValue(s->Field, written);
        const QVariant b = unanswered.contains(QLatin1String(w.Field)) ? QVariant() : HaldenRecordValue(s->Field, held);
        ++report.Compared;
        if (!b.isValid() || !SameSettingValue(*s, a, b))
            report.Differ.append({s->Field, QString::fromUtf8(s->Caption), ShownSettingValue(*s, a, true),
                                  ShownSettingValue(*s, b, true), s->Secret});
    }
    return report;
}

void TWriteConfHaldenThread::Execute()
{
    SetProgress(0, 0);
    if (App.VerifyWrites)
        App.SetVerifyReport(TVerifyReport{});
    TSettingsHalden next, held;
    THaldenChanges changed;
    QString portString;
    TVerifyReport report;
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
