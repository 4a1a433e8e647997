#include "async_vantanew.h"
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
        ShowStatus("Ожидание соединения с com портом...");
        if (!App.Link.ConnectPort()) {
            CloseWaitDialog();
            ShowStatus("Соединение с COM портом не удалось");
            CleanUp();
            return;
        }
        App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        if (!WaitForDevice(kAttemptLimit)) {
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
        Ask(QStringLiteral("AT$LOGIN?"), QStringLiteral("LOGIN: ?(.+)"), local.Login);
        Ask(QStringLiteral("AT$PASSW?"), QStringLiteral("PASSW: ?(.+)"), local.Password);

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
        while (!Terminated()) {
            if (!RunCommand(QStringLiteral("AT"), 1, false, false, 5000, true, 100, reply))
                break;
            Clock::Sleep(1000);
        }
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

void TWriteConfVantanewThread::Execute()
{
    Panel([](IVantaPanelOps& p) { p.LockPanel(); });
    SetProgress(0, 0);
    TSettingsVanta next, read;
    TVantaChanges changed{};
    Panel([&](IVantaPanelOps& p) {
        next = p.NewSettings();
        changed = p.Changed();
        read = p.ReadSettings();
    });
    try {
        ShowStatus("Ожидание соединения с com портом...");
        if (!App.Link.ConnectPort()) {
            ShowStatus("Соединение с COM портом не удалось");
            CleanUp();
            return;
        }
        // No banner: the device is still in configuration mode from the read.
        App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        ShowStatus("Запись настроек...");
        SetProgress(21, 0);
        const int device = App.DetectedDevice();
        if (changed[chApn])
            Send(QStringLiteral("AT$APN=") + next.Apn);
        SetProgress(21, 1);
        if (changed[chKeepalive])
            Send(QStringLiteral("AT$KEEPALIVE=") + next.Keepalive);
        SetProgress(21, 2);
        if (changed[chServer]) {
            const QString mode = changed[chDevMode] ? next.DevMode : read.DevMode;
            Send((mode == QLatin1String("2") ? QStringLiteral("AT$SERVER2=") : QStringLiteral("AT$SERVER1="))
                 + next.Server);
        }
        SetProgress(21, 3);
        if ((changed[chLogin] || changed[chPassword]) && (next.Login.isEmpty() || next.Password.isEmpty()))
            Send(QStringLiteral("AT$PPPCLR"));
        SetProgress(21, 4);
        // The credentials of the last read are sent again, so that the one
        // "AT$PPPCLR" cleared along with the other comes back.
        const QString login = changed[chLogin] ? next.Login : read.Login;
        if (!login.isEmpty())
            Send(QStringLiteral("AT$LOGIN=") + login);
        SetProgress(21, 5);
        const QString password = changed[chPassword] ? next.Password : read.Password;
        if (!password.isEmpty())
            Send(QStringLiteral("AT$PASSW=") + password);
        SetProgress(21, 6);
        if (changed[chDevMode])
            Send(QStringLiteral("AT$DEVMODE=") + next.DevMode);
        SetProgress(21, 7);
        if (changed[chCTimeout])
            Send(QStringLiteral("AT$CTIMEOUT=") + next.CTimeout);
        SetProgress(21, 8);
        if (changed[chTcpPort])
            Send((device == kDevVantaLRef ? QStringLiteral("AT$PROFILE1=") : QStringLiteral("AT$TCPPORT="))
                 + next.TcpPort);
        SetProgress(21, 9);
        if (changed[chWpwrup])
            Send(QStringLiteral("AT$WPWRUP=") + next.Wpwrup);
        SetProgress(21, 10);
        if (changed[chInittime])
            Send(QStringLiteral("AT$INITTIME=") + next.Inittime);
        SetProgress(21, 11);
        if (changed[chPwrdntime])
            Send(QStringLiteral("AT$PWRDNTIME=") + next.Pwrdntime);
        SetProgress(21, 12);
        if (changed[chActivePort])
            Send(QStringLiteral("AT$ACTPORT=") + next.ActivePort);
        SetProgress(21, 13);
        if (changed[chSimPin])
            Send(QStringLiteral("AT$SIMPIN=") + next.SimPin);
        SetProgress(21, 14);
        if (changed[chSmsPin])
            Send(QStringLiteral("AT$SMSPIN=") + next.SmsPin);
        SetProgress(21, 15);
        if (changed[chMonitor])
            Send(QStringLiteral("AT$MONITOR=") + next.Monitor);
        for (int port = 1; port <= 2; ++port) {
            if (port == 2)
                SetProgress(21, 18);
            if (!changed[port == 1 ? chPort1 : chPort2])
                continue;
            QString portString;
            int index = 0, count = 0;
            Panel([&](IVantaPanelOps& p) {
                portString = p.BuildPortString(port);
                index = p.MeterListIndex(port);
                count = p.MeterListCount(port);
            });
            Send(QStringLiteral("AT$PORT%1=").arg(port) + portString);
            if (port == 1 && device == kDevVantaLRef)
                continue;
            const qint32 profile = port == 1 ? next.Profile1 : next.Profile2;
            Send(QStringLiteral("AT$PROFILE%1=").arg(port)
                 + (index == count - 1 ? QStringLiteral("99") : QString::number(profile)));
        }
        SetProgress(21, 20);
        QString reply;
        RunCommand(QStringLiteral("AT$SAVE"), 1, true, false, 5000, true, 1000, reply);
        Panel([](IVantaPanelOps& p) { p.ResetHighlights(); });
        ShowStatus("Запись настроек завершилась успешно");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    CleanUp();
}

} // namespace orven
