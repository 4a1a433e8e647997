#include "async_halden.h"
#include "clock.h"
#include "shell/detect.h"
#include "shell/text_rules.h"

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

} // namespace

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
        QString reply;
        const QChar colon(QLatin1Char(':'));
        RunCommand(QStringLiteral("AT$MDMID?"), reply);
        if (reply.contains(QStringLiteral("MDMID:")))
            local.ModemId = TDelimitedText(reply, colon).Piece(1);
        RunCommand(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION: ")))
            local.Version = reply.mid(9);
        RunCommand(QStringLiteral("AT$PORT1?"), reply);
        if (reply.contains(QStringLiteral("PORT1: "))) {
            const TDelimitedText port(TDelimitedText(reply, colon).Piece(1), QLatin1Char(','));
            local.Speed = ToInt(port.Piece(0), -1);
            local.DataBits = ToInt(port.Piece(1), -1);
            local.Parity = port.Piece(2);
            local.StopBits = ToInt(port.Piece(3), -1);
        }
        Clock::Sleep(100);

        // The Halden keeps no meter profile: its port shows as free settings.
        Panel([&](IHaldenPanelOps& p) {
            local.MeterIndex = p.MeterListCount() - 1;
            p.ReadSettings() = local;
            p.EnablePortLists();
            p.ShowReadPort();
        });

        RunCommand(QStringLiteral("AT$MODE?"), reply);
        if (reply.contains(QStringLiteral("MODE: ")))
            local.Mode = TDelimitedText(reply, colon).Piece(1);
        RunCommand(QStringLiteral("AT$BAND?"), reply);
        if (reply.contains(QStringLiteral("BAND: ")))
            local.Band = ToInt(TDelimitedText(reply, colon).Piece(1), -1);
        RunCommand(QStringLiteral("AT$POWER?"), reply);
        if (reply.contains(QStringLiteral("POWER: ")))
            local.Power = ToInt(TDelimitedText(reply, colon).Piece(1), 0);
        RunCommand(QStringLiteral("AT$NETKEY?"), reply);
        if (reply.contains(QStringLiteral("NETKEY: ")))
            local.NetKey = TDelimitedText(reply, colon).Piece(1);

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

void TWriteConfHaldenThread::Execute()
{
    SetProgress(0, 0);
    TSettingsHalden next;
    THaldenChanges changed;
    QString portString;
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
        if (PanelAlive())
            Panel([](IHaldenPanelOps& p) { p.ResetHighlights(); });
        ShowStatus("Запись настроек завершилась успешно");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    CleanUp();
}

} // namespace orven
