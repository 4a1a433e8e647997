#include "async_vantanew.h"
#include <tuple>
#include "clock.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/text_rules.h"

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда:";

// `text` without characters of codes 0 to 32 at either end.
QString TrimControl(const QString& text)
{
    int b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

qint32 ToIntOrMinus(const QString& text)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    return ok ? v : -1;
}

} // namespace

TReadConfVantanewThread::TReadConfVantanewThread(TAppCore& app, std::shared_ptr<IVantaPanelOps> panel)
    : TJob(app, panel.get()), VantaPanel(std::move(panel))
{
    Matcher.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
}

bool TReadConfVantanewThread::ParseValue(const QString& pattern, const QString& text, QString& value)
{
    if (text.isEmpty())
        return false;
    Matcher.setPattern(pattern);
    const QRegularExpressionMatch m = Matcher.match(text);
    if (!m.hasMatch())
        return false;
    value = TrimControl(m.captured(1));
    return true;
}

int TReadConfVantanewThread::CompareFirmware() const
{
    return orven::CompareFirmware(App.DetectedDevice(), DeviceFirmwareVersion());
}

void TReadConfVantanewThread::Ask(const QString& command, const QString& pattern, QString& field)
{
    QString reply;
    RunCommand(command, reply);
    ParseValue(pattern, reply, field);
}

void TReadConfVantanewThread::Panel(const std::function<void(IVantaPanelOps&)>& routine)
{
    Sync([this, &routine] { routine(*VantaPanel); });
}

void TReadConfVantanewThread::ReadPort(int port, TSettingsVanta& local)
{
    const bool one = port == 1;
    const QString n = QString::number(port);
    int count = 0;
    Panel([&](IVantaPanelOps& p) { count = p.MeterListCount(port); });
    qint32& profile = one ? local.Profile1 : local.Profile2;
    qint32 p = 99;
    QString reply;
    RunCommand(QStringLiteral("AT$PROFILE%1?").arg(n), reply);
    if (one && App.DetectedDevice() == kDevVantaLRef) {
        // This firmware keeps the server's TCP port under the port-1 profile.
        if (reply.contains(QStringLiteral("PROFILE1: "))) {
            local.TcpPort = TDelimitedText(reply, QLatin1Char(':')).Piece(1);
            profile = count - 1;
        }
    } else {
        QString group;
        if (!reply.isEmpty() && ParseValue(QStringLiteral("PROFILE%1: ?([0-9]+)").arg(n), reply, group)) {
            p = ToIntOrMinus(group);
            profile = p < 99 ? p : count - 1;
        }
    }

    RunCommand(QStringLiteral("AT$PORT%1?").arg(n), reply);
    if (!reply.isEmpty()) {
        Matcher.setPattern(QStringLiteral("PORT%1: ?([0-9]+),([0-9]+),(N|E|O),([0-9]+),([0-9]+),([0-9]+)").arg(n));
        const QRegularExpressionMatch m = Matcher.match(reply);
        if (m.hasMatch()) {
            (one ? local.Speed1 : local.Speed2) = ToIntOrMinus(m.captured(1));
            (one ? local.DataBits1 : local.DataBits2) = ToIntOrMinus(m.captured(2));
            (one ? local.Parity1 : local.Parity2) = m.captured(3);
            (one ? local.StopBits1 : local.StopBits2) = ToIntOrMinus(m.captured(4));
            (one ? local.Interval1 : local.Interval2) = ToIntOrMinus(m.captured(5));
            (one ? local.WaitTime1 : local.WaitTime2) = ToIntOrMinus(m.captured(6));
        }
    }

    // A profile that is a table entry and whose parameters are those of the
    // entry shows as that meter with locked port lists; anything else shows as
    // "Расширенные настройки" with open lists.
    qint32& meterIndex = one ? local.MeterIndex1 : local.MeterIndex2;
    auto show = [&](bool locked) {
        Panel([&](IVantaPanelOps& ops) {
            ops.ReadSettings() = local;
            if (locked)
                one ? ops.DisablePort1Lists() : ops.DisablePort2Lists();
            else
                one ? ops.EnablePort1Lists() : ops.EnablePort2Lists();
            one ? ops.ShowReadPort1() : ops.ShowReadPort2();
        });
    };
    if (p < 99 && p > 0 && p <= count - 1) {
        Panel([&](IVantaPanelOps& ops) { ops.ReadSettings() = local; });
        const TStructSetDevice& e = App.Meters.MeterTable[p];
        const QString parity = one ? local.Parity1 : local.Parity2;
        const bool fits = IndexToSpeed(e.SpeedIndex) == (one ? local.Speed1 : local.Speed2)
                          && IndexToDataBits(e.DataBitsIndex) == (one ? local.DataBits1 : local.DataBits2)
                          && IndexToStopBits(e.StopBitsIndex) == (one ? local.StopBits1 : local.StopBits2)
                          && !parity.isEmpty() && IndexToParity(e.ParityIndex) == parity.at(0).toLower();
        meterIndex = fits ? p : count - 1;
        show(fits);
    } else {
        meterIndex = count - 1;
        show(false);
    }
}

void TReadConfVantanewThread::Execute()
{
    TSettingsVanta local = kDefaultSettingsVanta;
    TVantaChanges flags{};
    Panel([](IVantaPanelOps& p) { p.NewSettings() = kDefaultSettingsVanta; });
    Panel([](IVantaPanelOps& p) { p.ResetPorts(); });
    Panel([](IVantaPanelOps& p) { p.LockPanel(); });
    try {
        SetProgress(0, 0);
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
        const int selected = App.SelectedDevice;
        const bool accepted = selected == 3   ? CheckDevice({kDevVanta})
                              : selected == 4 ? CheckDevice({kDevVantaLite, kDevVantaL})
                              : selected == 5 ? CheckDevice({kDevBrill})
                                              : CheckDevice({});
        if (!accepted) {
            CleanUp();
            return;
        }

        ShowStatus("Чтение конфигурации...");
        SetProgress(21, 0);
        Ask(QStringLiteral("AT$MDMID?"), QStringLiteral("MDMID: ?(.+)"), local.ModemId);
        QString reply;
        RunCommand(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION: "))) {
            const TDelimitedText pieces(reply, QLatin1Char(':'));
            local.Version = reply.mid(9);
            const TDelimitedText numbers(pieces.Piece(1), QLatin1Char('.'));
            TFirmwareVersion version;
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                version.Numbers[i] = numbers.Piece(i).toInt(&ok);
                if (!ok) {
                    ShowStatus("Некорректная версия ПО");
                    CleanUp();
                    return;
                }
            }
            SetDeviceFirmwareVersion(version);
            if (App.DetectedDevice() == kDevVantaL && CompareFirmware() == 0)
                App.SetDetectedDevice(kDevVantaLRef);
        }
        const int device = App.DetectedDevice();
        const bool newer = CompareFirmware() == 1;
        const bool vantaNewer = device == kDevVanta && newer;

        if (vantaNewer || device == kDevVantaLite || device == kDevBrill)
            Ask(QStringLiteral("AT$DEVMODE?"), QStringLiteral("DEVMODE: ?(.+)"), local.DevMode);
        SetProgress(21, 3);
        ReadPort(1, local);
        if (device == kDevVanta || device == kDevBrill)
            ReadPort(2, local);
        SetProgress(21, 7);

        Ask(QStringLiteral("AT$APN?"), QStringLiteral("APN: ?(.+)"), local.Apn);
        Ask(QStringLiteral("AT$KEEPALIVE?"), QStringLiteral("KEEPALIVE: ?(.+)"), local.Keepalive);
        const QString mode = local.DevMode;
        if (mode.isEmpty() || mode == QLatin1String("0") || mode == QLatin1String("1") || mode == QLatin1String("3"))
            Ask(QStringLiteral("AT$SERVER1?"), QStringLiteral("SERVER1: ?(.+)"), local.Server);
        else if (mode == QLatin1String("2"))
            Ask(QStringLiteral("AT$SERVER2?"), QStringLiteral("SERVER2: ?(.+)"), local.Server);

        if (device == kDevVantaLite || vantaNewer || device == kDevBrill) {
            Ask(QStringLiteral("AT$TCPPORT?"), QStringLiteral("TCPPORT: ?(.+)"), local.TcpPort);
            Ask(QStringLiteral("AT$CTIMEOUT?"), QStringLiteral("CTIMEOUT: ?(.+)"), local.CTimeout);
            if (device == kDevBrill) {
                Ask(QStringLiteral("AT$WPWRUP?"), QStringLiteral("WPWRUP: ?(.+)"), local.Wpwrup);
                Ask(QStringLiteral("AT$INITTIME?"), QStringLiteral("INITTIME: ?(.+)"), local.Inittime);
                Ask(QStringLiteral("AT$PWRDNTIME?"), QStringLiteral("PWRDNTIME: ?(.+)"), local.Pwrdntime);
            }
            SetProgress(21, 15);
            if (device == kDevVantaLite && CompareFirmware() == 0)
                local.SmsPinState = QStringLiteral("UNKNOWN");
            if ((device == kDevVantaLite && newer) || vantaNewer || device == kDevBrill) {
                Ask(QStringLiteral("AT$SMSPIN?"), QStringLiteral("SMSPIN: SMS (.+)"), local.SmsPinState);
                Ask(QStringLiteral("AT$SIMPIN?"), QStringLiteral("SIMPIN: PIN ?(.+)"), local.SimPinState);
            }
        }
        SetProgress(21, 17);
        if (vantaNewer || device == kDevBrill)
            Ask(QStringLiteral("AT$ACTPORT?"), QStringLiteral("ACTPORT: ?(.+)"), local.ActivePort);
        SetProgress(21, 18);
        if (device == kDevBrill)
            Ask(QStringLiteral("AT$MONITOR?"), QStringLiteral("MONITOR: ?(.+)"), local.Monitor);
        SetProgress(21, 19);
        // The login and the password go back to the device on every write:
        // they are read whole, as the rest of the line after "NAME:" and its
        // blank, nothing trimmed.
        for (auto [command, name, field] : {std::tuple{"AT$LOGIN?", "LOGIN:", &local.Login},
                                            std::tuple{"AT$PASSW?", "PASSW:", &local.Password}}) {
            QString reply;
            RunCommand(QLatin1String(command), reply);
            QString rest = ReplyRest(reply, QLatin1String(name), Qt::CaseInsensitive);
            if (rest.startsWith(QLatin1Char(' ')))
                rest.remove(0, 1);
            if (!rest.isEmpty())
                *field = rest;
        }

        const int compare = CompareFirmware();
        Panel([&](IVantaPanelOps& p) {
            p.ReadSettings() = local;
            p.FirmwareCompare() = compare;
            p.Changed() = flags;
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
        SetProgress(1, 1);
        EndJob();

        // Keep the device in configuration mode.
        WatchLink();
        if (!VantaPanel->Destroying()) {
            Panel([](IVantaPanelOps& p) { p.DisablePortPanel(); });
            Panel([](IVantaPanelOps& p) { p.DisableNetworkPanel(); });
        }
        ShowStatus("Соединение с устройством разорвано");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    CleanUp();
}

// ---- write --------------------------------------------------------------------------

void TWriteConfVantanewThread::Send(const QString& command)
{
    QString reply;
    RunCommand(command, reply);
}

namespace {

// One step of a write: a command, or a new progress position.
struct TWriteStep {
    QString Command;    // empty: progress step
    int Progress = 0;
};

// What the panel hands the write job: the pending and the read records, the
// change marks and each port's string and meter-list selection.
struct TWriteInput {
    TSettingsVanta Next, Read;
    TVantaChanges Changed{};
    QString PortString[2];
    int MeterIndex[2] = {0, 0};
    int MeterCount[2] = {0, 0};
};

// The commands of a write in their fixed order, each value checked before
// anything is sent: a value the device cannot take leaves `refused` naming the
// setting, and nothing of the write goes out.
QList<TWriteStep> PlanWrite(const TWriteInput& in, int device, QString& refused, QStringList& notResent)
{
    QList<TWriteStep> steps;
    const TVantaChanges& changed = in.Changed;
    const TSettingsVanta& next = in.Next;
    auto progress = [&](int position) { steps.append({QString(), position}); };
    auto send = [&](const QString& prefix, const QString& value, TVantaChange change, const char* what) {
        if (refused.isEmpty() && !CheckVantaValue(change, value).isEmpty())
            refused = QString::fromUtf8(what);
        steps.append({prefix + value, 0});
    };
    if (changed[chApn])
        send(QStringLiteral("AT$APN="), next.Apn, chApn, "APN");
    progress(1);
    if (changed[chKeepalive])
        send(QStringLiteral("AT$KEEPALIVE="), next.Keepalive, chKeepalive, "Keepalive");
    progress(2);
    if (changed[chServer]) {
        const QString mode = changed[chDevMode] ? next.DevMode : in.Read.DevMode;
        send(mode == QLatin1String("2") ? QStringLiteral("AT$SERVER2=") : QStringLiteral("AT$SERVER1="), next.Server,
             chServer, "адрес сервера");
    }
    progress(3);
    const bool cleared = (changed[chLogin] || changed[chPassword]) && (next.Login.isEmpty() || next.Password.isEmpty());
    if (cleared)
        steps.append({QStringLiteral("AT$PPPCLR"), 0});
    progress(4);
    // The credentials of the last read are sent again, so that the one
    // "AT$PPPCLR" cleared along with the other comes back. One that cannot go
    // back unchanged is left alone in the device, unless "AT$PPPCLR" has just
    // cleared it: then the write is refused.
    auto credential = [&](const QString& prefix, const QString& nextValue, const QString& readValue,
                          TVantaChange change, const char* what) {
        const QString value = changed[change] ? nextValue : readValue;
        if (value.isEmpty())
            return;
        if (!changed[change] && !CheckVantaValue(change, value).isEmpty()) {
            if (cleared && refused.isEmpty())
                refused = QString::fromUtf8(what);
            if (!cleared)
                notResent << QString::fromUtf8(what);
            return;
        }
        send(prefix, value, change, what);
    };
    credential(QStringLiteral("AT$LOGIN="), next.Login, in.Read.Login, chLogin, "логин");
    progress(5);
    credential(QStringLiteral("AT$PASSW="), next.Password, in.Read.Password, chPassword, "пароль");
    progress(6);
    if (changed[chDevMode])
        send(QStringLiteral("AT$DEVMODE="), next.DevMode, chDevMode, "режим работы");
    progress(7);
    if (changed[chCTimeout])
        send(QStringLiteral("AT$CTIMEOUT="), next.CTimeout, chCTimeout, "время ожидания подключения");
    progress(8);
    if (changed[chTcpPort])
        send(device == kDevVantaLRef ? QStringLiteral("AT$PROFILE1=") : QStringLiteral("AT$TCPPORT="), next.TcpPort,
             chTcpPort, "TCP порт");
    progress(9);
    if (changed[chWpwrup])
        send(QStringLiteral("AT$WPWRUP="), next.Wpwrup, chWpwrup, "время ожидания запуска модема");
    progress(10);
    if (changed[chInittime])
        send(QStringLiteral("AT$INITTIME="), next.Inittime, chInittime, "время инициализации");
    progress(11);
    if (changed[chPwrdntime])
        send(QStringLiteral("AT$PWRDNTIME="), next.Pwrdntime, chPwrdntime, "время отключения");
    progress(12);
    if (changed[chActivePort])
        send(QStringLiteral("AT$ACTPORT="), next.ActivePort, chActivePort, "активный порт");
    progress(13);
    if (changed[chSimPin])
        send(QStringLiteral("AT$SIMPIN="), next.SimPin, chSimPin, "пин код Sim-карты");
    progress(14);
    if (changed[chSmsPin])
        send(QStringLiteral("AT$SMSPIN="), next.SmsPin, chSmsPin, "пин код Sms-команд");
    progress(15);
    if (changed[chMonitor])
        send(QStringLiteral("AT$MONITOR="), next.Monitor, chMonitor, "мониторинг");
    for (int port = 1; port <= 2; ++port) {
        if (port == 2)
            progress(18);
        if (!changed[port == 1 ? chPort1 : chPort2])
            continue;
        const QString portString = in.PortString[port - 1];
        if (refused.isEmpty() && !IsVantaPortString(portString))
            refused = QStringLiteral("настройки %1-го порта").arg(port);
        steps.append({QStringLiteral("AT$PORT%1=").arg(port) + portString, 0});
        if (port == 1 && device == kDevVantaLRef)
            continue;
        const qint32 profile = port == 1 ? next.Profile1 : next.Profile2;
        const int index = in.MeterIndex[port - 1], count = in.MeterCount[port - 1];
        if (refused.isEmpty() && index != count - 1 && (profile < 0 || profile > 98))
            refused = QStringLiteral("тип прибора учета %1-го порта").arg(port);
        steps.append({QStringLiteral("AT$PROFILE%1=").arg(port)
                          + (index == count - 1 ? QStringLiteral("99") : QString::number(profile)),
                      0});
    }
    progress(20);
    return steps;
}

} // namespace

void TWriteConfVantanewThread::Execute()
{
    Panel([](IVantaPanelOps& p) { p.LockPanel(); });
    SetProgress(0, 0);
    TWriteInput in;
    Panel([&](IVantaPanelOps& p) {
        in.Next = p.NewSettings();
        in.Changed = p.Changed();
        in.Read = p.ReadSettings();
        for (int port = 1; port <= 2; ++port) {
            in.PortString[port - 1] = p.BuildPortString(port);
            in.MeterIndex[port - 1] = p.MeterListIndex(port);
            in.MeterCount[port - 1] = p.MeterListCount(port);
        }
    });
    try {
        // The whole write is checked first: a value the device cannot take
        // must not leave it half-written.
        QString refused;
        QStringList notResent;
        const QList<TWriteStep> steps = PlanWrite(in, App.DetectedDevice(), refused, notResent);
        if (!refused.isEmpty()) {
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(refused));
            CleanUp();
            return;
        }
        // No banner: the device is still in configuration mode from the read.
        if (!OpenConfigPort(false)) {
            CleanUp();
            return;
        }
        ShowStatus("Запись настроек...");
        SetProgress(21, 0);
        for (const TWriteStep& step : steps) {
            if (step.Command.isEmpty())
                SetProgress(21, step.Progress);
            else
                Send(step.Command);
        }
        QString reply;
        RunCommand(QStringLiteral("AT$SAVE"), 1, true, false, 5000, true, 1000, reply);
        Panel([](IVantaPanelOps& p) { p.ResetHighlights(); });
        ShowStatus(WriteDoneText(notResent));
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    CleanUp();
}

} // namespace orven
