/*
 * Reads a device's settings over AT commands and writes the changed ones back, as two jobs that
 * reach the panel through synchronised calls. The read fills a local copy query by query, hands it
 * to the panel and then keeps watching the link. The write takes a snapshot of the panel, lets
 * PlanVantaWrite turn it into a list of steps without touching the device, sends the steps and
 * saves. If asked to, it then puts the read's queries again and compares the replies with what was
 * sent. TReadScope tells both jobs which queries suit the device, so a change there alters the
 * read and the check together.
 */
#include "async_vantanew.h"
#include <tuple>
#include "clock.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/text_rules.h"
#include "vanta/settings_vanta.h"

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда:";

// `text` without characters of codes 0 to 32 at either end.
QString TrimControl(const QString& text)
{
    // Strips blanks, tabs and line ends, so a captured " 60" with a carriage return behind it
    // becomes "60"; text made of such characters alone comes out empty.
    int b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// The queries of the read. A write's check asks back with the same ones.
struct TAsk {
    const char* Command;
    const char* Pattern;
};
constexpr TAsk kAskApn{"AT$APN?", "APN: ?(.+)"};
constexpr TAsk kAskKeepalive{"AT$KEEPALIVE?", "KEEPALIVE: ?(.+)"};
constexpr TAsk kAskServer1{"AT$SERVER1?", "SERVER1: ?(.+)"};
constexpr TAsk kAskServer2{"AT$SERVER2?", "SERVER2: ?(.+)"};
constexpr TAsk kAskDevMode{"AT$DEVMODE?", "DEVMODE: ?(.+)"};
constexpr TAsk kAskTcpPort{"AT$TCPPORT?", "TCPPORT: ?(.+)"};
constexpr TAsk kAskCTimeout{"AT$CTIMEOUT?", "CTIMEOUT: ?(.+)"};
constexpr TAsk kAskWpwrup{"AT$WPWRUP?", "WPWRUP: ?(.+)"};
constexpr TAsk kAskInittime{"AT$INITTIME?", "INITTIME: ?(.+)"};
constexpr TAsk kAskPwrdntime{"AT$PWRDNTIME?", "PWRDNTIME: ?(.+)"};
// The capture starts after the word before the state, so the field holds just "ENABLED" or
// "DISABLED", the words the PIN steps and the check compare with.
constexpr TAsk kAskSmsPin{"AT$SMSPIN?", "SMSPIN: SMS (.+)"};
constexpr TAsk kAskSimPin{"AT$SIMPIN?", "SIMPIN: PIN ?(.+)"};
constexpr TAsk kAskActPort{"AT$ACTPORT?", "ACTPORT: ?(.+)"};
constexpr TAsk kAskMonitor{"AT$MONITOR?", "MONITOR: ?(.+)"};
// The login and the password are read whole (ReadCredential).
constexpr TAsk kAskLogin{"AT$LOGIN?", "LOGIN:"};
// For the login and the password Pattern is the plain start of the reply that CredentialOf cuts
// off, not a regular expression. It has no capture group, so these two must not go through
// ParseValue.
constexpr TAsk kAskPassword{"AT$PASSW?", "PASSW:"};

// Which of the read's queries a device of the kind `device` is asked, with
// its firmware `compare`d against the reference of its kind.
struct TReadScope {
    TReadScope(int device, int compare)
    {
        // Just 1 counts as newer; an equal firmware (0) falls on the same side as an older one.
        const bool newer = compare == 1;
        const bool vantaNewer = device == kDevVanta && newer;
        const bool lite = device == kDevVantaLite, brill = device == kDevBrill;
        DevMode = vantaNewer || lite || brill;
        Port2 = device == kDevVanta || brill;
        Network = lite || vantaNewer || brill;
        Times = brill;
        // A kDevVantaLite with compare 0 has Network but not Pins, while kDevBrill has both
        // whatever its firmware.
        Pins = Network && ((lite && newer) || vantaNewer || brill);
        ActivePort = vantaNewer || brill;
        Monitor = brill;
        // This kind gets no Network, so AT$TCPPORT? is not asked of it; its TCP port comes from
        // the port-1 profile reply instead.
        TcpInProfile = device == kDevVantaLRef;
    }
    bool DevMode, Port2, Network, Times, Pins, ActivePort, Monitor, TcpInProfile;
};

// The rest of a credential's reply after "NAME:" and its blank, nothing trimmed.
QString CredentialOf(const QString& reply, const QString& name)
{
    QString rest = ReplyRest(reply, name, Qt::CaseInsensitive);
    // One blank goes and no more: a rest of two blanks and "ab" becomes one blank and "ab",
    // because the second blank is part of the credential.
    if (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    return rest;
}

// Gives -1 for text that is no number or does not fit 32 bits. PlanVantaWrite takes a negative
// speed or profile as "not read" and shows no old value for it.
qint32 ToIntOrMinus(const QString& text)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    return ok ? v : -1;
}

} // namespace

// The base class is initialised before the member, so panel.get() is taken while the pointer still
// holds the panel. The member then shares ownership, which keeps the panel alive as long as the
// job.
TReadConfVantanewThread::TReadConfVantanewThread(TAppCore& app, std::shared_ptr<IVantaPanelOps> panel)
    : TJob(app, panel.get()), VantaPanel(std::move(panel))
{
    // One matcher serves ParseValue and MatchPort, and the option outlasts each setPattern. It
    // also lets a lower-case parity letter through, so code that uses the letter has to settle its
    // case itself.
    Matcher.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
}

// Leaves `value` untouched when the reply is empty or does not fit; the read relies on this to
// keep a default, the check to keep an empty string.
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

// Worked out afresh at each call from the detected kind and the stored version. A result taken
// before either of them changes is stale, so the read calls this again after it has handled
// AT$VERSION?.
int TReadConfVantanewThread::CompareFirmware() const
{
    return orven::CompareFirmware(App.DetectedDevice(), DeviceFirmwareVersion());
}

// The result of ParseValue is dropped on purpose: a setting the device does not report keeps the
// value the field came with, which in the read is its default.
void TReadConfVantanewThread::Ask(const QString& command, const QString& pattern, QString& field)
{
    QString reply;
    RunCommand(command, reply);
    ParseValue(pattern, reply, field);
}

// On success `values` holds exactly six texts: speed, data bits, parity, stop bits, interval, wait
// time. "PORT1: 9600,8,N,1,50,100" gives "9600" at 0, "N" at 2 and "100" at 5. On failure it is
// left alone, so callers may index it only after true.
bool TReadConfVantanewThread::MatchPort(int port, const QString& reply, QStringList& values)
{
    if (reply.isEmpty())
        return false;
    Matcher.setPattern(QStringLiteral("PORT%1: ?([0-9]+),([0-9]+),(N|E|O),([0-9]+),([0-9]+),([0-9]+)").arg(port));
    const QRegularExpressionMatch m = Matcher.match(reply);
    if (!m.hasMatch())
        return false;
    values = m.capturedTexts().mid(1);
    return true;
}

// The routine is captured by reference, and the routines passed in mostly capture their caller's
// locals the same way. This holds as long as Sync returns only after the routine has run.
void TReadConfVantanewThread::Panel(const std::function<void(IVantaPanelOps&)>& routine)
{
    Sync([this, &routine] { routine(*VantaPanel); });
}

// Reads the profile number and the line parameters of one port, then decides which meter the panel
// shows for it. The list's last entry, count - 1, stands for "Расширенные настройки"; the device's
// own number for that is 99.
void TReadConfVantanewThread::ReadPort(int port, TSettingsVanta& local)
{
    const bool one = port == 1;
    const QString n = QString::number(port);
    int count = 0;
    Panel([&](IVantaPanelOps& p) { count = p.MeterListCount(port); });
    qint32& profile = one ? local.Profile1 : local.Profile2;
    // Stays 99 when the reply is missing or does not fit, and for the firmware handled just below,
    // so those cases end in the last branch and show the list's last entry.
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
            // With a list of 30 entries, 12 stays 12 while 99 becomes 29. PlanVantaWrite turns 29
            // back into 99 when it sends or shows the profile.
            profile = p < 99 ? p : count - 1;
        }
    }

    RunCommand(QStringLiteral("AT$PORT%1?").arg(n), reply);
    QStringList v;
    // Without a full match the six values stay as they came in `local`.
    if (MatchPort(port, reply, v)) {
        (one ? local.Speed1 : local.Speed2) = ToIntOrMinus(v[0]);
        (one ? local.DataBits1 : local.DataBits2) = ToIntOrMinus(v[1]);
        (one ? local.Parity1 : local.Parity2) = v[2];
        (one ? local.StopBits1 : local.StopBits2) = ToIntOrMinus(v[3]);
        (one ? local.Interval1 : local.Interval2) = ToIntOrMinus(v[4]);
        (one ? local.WaitTime1 : local.WaitTime2) = ToIntOrMinus(v[5]);
    }

    // A profile that is a table entry and whose parameters are those of the
    // entry shows as that meter with locked port lists; anything else shows as
    // "Расширенные настройки" with open lists.
    qint32& meterIndex = one ? local.MeterIndex1 : local.MeterIndex2;
    // Hands over a copy of `local`, so meterIndex has to be set before the call. Settings, list
    // state and display change in one synchronised call, with the display last because it shows
    // what the other two set.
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
    // The range is tested before p is used as a table index. Number 0, the -1 of an unreadable
    // number, and 99 or more all go to the last branch.
    if (p < 99 && p > 0 && p <= count - 1) {
        Panel([&](IVantaPanelOps& ops) { ops.ReadSettings() = local; });
        const TStructSetDevice& e = App.Meters.MeterTable[p];
        const QString parity = one ? local.Parity1 : local.Parity2;
        // The table holds list indices, so each is converted to the device's own value before
        // comparing. The empty test guards at(0), and the letter is lowered to match
        // IndexToParity. Interval and wait time take no part: a port that differs from the entry
        // just there still shows as that meter.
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
    // Each query below overwrites a default only when its reply fits, so the panel gets a complete
    // set even from a device that answers just some of them.
    TSettingsVanta local = kDefaultSettingsVanta;
    TVantaChanges flags{};
    Panel([](IVantaPanelOps& p) { p.NewSettings() = kDefaultSettingsVanta; });
    Panel([](IVantaPanelOps& p) { p.ResetPorts(); });
    Panel([](IVantaPanelOps& p) { p.LockPanel(); });
    try {
        SetProgress(0, 0);
        // Every early return calls CleanUp itself, because the shared call at the end of the
        // method is not reached from here.
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
        const int selected = App.SelectedDevice;
        // kDevVantaLRef is not among the accepted kinds because it is told apart from kDevVantaL
        // further down, once the version has been read.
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
            // Nine is the length of "VERSION: ", counted from the start of the reply.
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
            // The version must be stored before the next test, because CompareFirmware reads it
            // from there. An equal comparison then changes the kind to kDevVantaLRef.
            SetDeviceFirmwareVersion(version);
            if (App.DetectedDevice() == kDevVantaL && CompareFirmware() == 0)
                App.SetDetectedDevice(kDevVantaLRef);
        }
        const int device = App.DetectedDevice();
        // Built after the version step, which can change both the kind and the comparison it
        // depends on.
        const TReadScope scope(device, CompareFirmware());
        auto ask = [this](const TAsk& a, QString& field) {
            Ask(QLatin1String(a.Command), QLatin1String(a.Pattern), field);
        };

        // Asked ahead of the network settings because the mode decides below which server query is
        // sent.
        if (scope.DevMode)
            ask(kAskDevMode, local.DevMode);
        SetProgress(21, 3);
        ReadPort(1, local);
        if (scope.Port2)
            ReadPort(2, local);
        SetProgress(21, 7);

        ask(kAskApn, local.Apn);
        ask(kAskKeepalive, local.Keepalive);
        // Modes "0", "1" and "3", or none, use the first server and "2" uses the second; for
        // another value the server keeps its default. When the mode is not asked of this device,
        // the default mode decides.
        const QString mode = local.DevMode;
        if (mode.isEmpty() || mode == QLatin1String("0") || mode == QLatin1String("1") || mode == QLatin1String("3"))
            ask(kAskServer1, local.Server);
        else if (mode == QLatin1String("2"))
            ask(kAskServer2, local.Server);

        if (scope.Network) {
            ask(kAskTcpPort, local.TcpPort);
            ask(kAskCTimeout, local.CTimeout);
            if (scope.Times) {
                ask(kAskWpwrup, local.Wpwrup);
                ask(kAskInittime, local.Inittime);
                ask(kAskPwrdntime, local.Pwrdntime);
            }
            SetProgress(21, 15);
            // An equal comparison leaves Pins off for this kind, so the marker is not overwritten
            // by the queries below. The write later takes it as neither on nor off.
            if (device == kDevVantaLite && CompareFirmware() == 0)
                local.SmsPinState = QStringLiteral("UNKNOWN");
            if (scope.Pins) {
                ask(kAskSmsPin, local.SmsPinState);
                ask(kAskSimPin, local.SimPinState);
            }
        }
        SetProgress(21, 17);
        if (scope.ActivePort)
            ask(kAskActPort, local.ActivePort);
        SetProgress(21, 18);
        if (scope.Monitor)
            ask(kAskMonitor, local.Monitor);
        SetProgress(21, 19);
        // The login and the password go back to the device on every write:
        // they are read whole, as the rest of the line after "NAME:" and its
        // blank, nothing trimmed.
        for (auto [a, field] : {std::pair{kAskLogin, &local.Login}, std::pair{kAskPassword, &local.Password}}) {
            QString reply;
            RunCommand(QLatin1String(a.Command), reply);
            const QString rest = CredentialOf(reply, QLatin1String(a.Pattern));
            // An empty rest, from a missing reply or an empty credential, leaves the default in
            // place.
            if (!rest.isEmpty())
                *field = rest;
        }

        const int compare = CompareFirmware();
        // Settings, comparison and cleared change flags go over in one call before the display, so
        // the panel does not show new values beside old flags. The flags are all false here: right
        // after a read nothing counts as changed.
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
        // The panel may be going away by the time the watch ends, and then it must not be called
        // any more.
        if (!VantaPanel->Destroying()) {
            Panel([](IVantaPanelOps& p) { p.DisablePortPanel(); });
            Panel([](IVantaPanelOps& p) { p.DisableNetworkPanel(); });
        }
        ShowStatus("Соединение с устройством разорвано");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    // Reached after the watch ends as well as after an exception, so both ways out close the job
    // alike.
    CleanUp();
}

// ---- write --------------------------------------------------------------------------

void TWriteConfVantanewThread::Send(const QString& command)
{
    // The reply is received but not looked at; whether the device took the value is found out by
    // CheckWritten, if that is switched on.
    QString reply;
    RunCommand(command, reply);
}

// Must run inside a synchronised call, as it asks the panel directly. It copies all that the
// planning needs, so PlanVantaWrite can work without the panel. Ports are numbered from 1, the
// arrays from 0.
TVantaWriteInput GatherVantaWriteInput(IVantaPanelOps& p)
{
    TVantaWriteInput in;
    in.Next = p.NewSettings();
    in.Changed = p.Changed();
    in.Read = p.ReadSettings();
    for (int port = 1; port <= 2; ++port) {
        in.PortString[port - 1] = p.BuildPortString(port);
        in.MeterIndex[port - 1] = p.MeterListIndex(port);
        in.MeterCount[port - 1] = p.MeterListCount(port);
    }
    return in;
}

// Works on its arguments alone and sends nothing. The steps come in sending order with progress
// marks between them, and each setting step also carries the query and the expected value for the
// check. An unacceptable value does not stop the planning: the first one is named in Refused, and
// the caller must look at that before sending any step.
TVantaWritePlan PlanVantaWrite(const TVantaWriteInput& in, int device, int compare)
{
    TVantaWritePlan plan;
    QList<TVantaWriteStep>& steps = plan.Steps;
    QString& refused = plan.Refused;
    const TVantaChanges& changed = in.Changed;
    const TSettingsVanta& next = in.Next;
    const TSettingsVanta& read = in.Read;
    const TReadScope scope(device, compare);
    auto progress = [&](int position) { steps.append(TVantaWriteStep{.Progress = position}); };
    // A command carrying the setting `field`: the value read, the value sent,
    // and the query that asks it back (none where the read does not ask it).
    auto send = [&](const QString& prefix, const QString& value, TVantaChange change, const char* what,
                    const char* field, const QString& before, const TAsk* ask) {
        // Only the first refused value is kept, so the message names the one that comes first in
        // sending order.
        if (refused.isEmpty() && !CheckVantaValue(change, value).isEmpty())
            refused = QString::fromUtf8(what);
        TVantaWriteStep step{.Command = prefix + value, .Field = field, .Device = before, .New = value};
        if (ask) {
            step.Query = QLatin1String(ask->Command);
            step.Pattern = QLatin1String(ask->Pattern);
            step.Expected = value;
        }
        steps.append(step);
        // The pointer is good just until the next append to the list, so a caller has to finish
        // its changes to the step at once.
        return &steps.last();
    };
    if (changed[chApn])
        send(QStringLiteral("AT$APN="), next.Apn, chApn, "APN", "Apn", read.Apn, &kAskApn);
    progress(1);
    if (changed[chKeepalive])
        send(QStringLiteral("AT$KEEPALIVE="), next.Keepalive, chKeepalive, "Keepalive", "Keepalive", read.Keepalive,
             &kAskKeepalive);
    progress(2);
    if (changed[chServer]) {
        // A mode changed in the same write counts already: with "1" read and "2" chosen, the
        // address goes to AT$SERVER2=, the slot the device will use and the read will ask for in
        // that mode.
        const bool second = (changed[chDevMode] ? next.DevMode : read.DevMode) == QLatin1String("2");
        send(second ? QStringLiteral("AT$SERVER2=") : QStringLiteral("AT$SERVER1="), next.Server, chServer,
             "адрес сервера", "Server", read.Server, second ? &kAskServer2 : &kAskServer1);
    }
    progress(3);
    // One empty side is enough, even if it is the unchanged one: a new login "bob" with an empty
    // new password also leads to AT$PPPCLR.
    const bool cleared = (changed[chLogin] || changed[chPassword]) && (next.Login.isEmpty() || next.Password.isEmpty());
    if (cleared) {
        // "AT$PPPCLR" clears both credentials; one the user emptied is a
        // change of its own (shown and asked back as empty), the other is
        // sent again below.
        QString command = QStringLiteral("AT$PPPCLR");
        bool carried = false;
        for (const auto& [change, field, readValue, ask] :
             {std::tuple{chLogin, "Login", read.Login, &kAskLogin}, std::tuple{chPassword, "Password", read.Password, &kAskPassword}}) {
            const QString& nextValue = change == chLogin ? next.Login : next.Password;
            // With both credentials emptied, the login's step carries AT$PPPCLR and the password's
            // step an empty command. The second sends nothing but still has a field, so the check
            // asks for both. New and Expected stay empty, which is the value the check then wants
            // to find.
            if (!changed[change] || !nextValue.isEmpty())
                continue;
            steps.append(TVantaWriteStep{.Command = command,
                                         .Field = field,
                                         .Device = readValue,
                                         .Query = QLatin1String(ask->Command),
                                         .Pattern = QLatin1String(ask->Pattern),
                                         .Whole = true});
            carried = true;
            command.clear();  // a second emptied credential goes with the same command
        }
        // Neither credential was emptied by a change, as when "bob" is entered and the unchanged
        // password is empty in the new settings. The command still has to go out, but without a
        // field it is passed over by the check.
        if (!carried)
            steps.append(TVantaWriteStep{.Command = command});
    }
    progress(4);
    // The credentials of the last read are sent again, so that the one
    // "AT$PPPCLR" cleared along with the other comes back. One that cannot go
    // back unchanged is left alone in the device, unless "AT$PPPCLR" has just
    // cleared it: then the write is refused.
    auto credential = [&](const QString& prefix, const QString& nextValue, const QString& readValue,
                          TVantaChange change, const char* what, const char* field, const TAsk& ask) {
        // If the login is emptied and the password "pw" is unchanged, the login gives an empty
        // value and returns at once, while "pw" is sent again after AT$PPPCLR has cleared it.
        const QString value = changed[change] ? nextValue : readValue;
        if (value.isEmpty())
            return;
        if (!changed[change] && !CheckVantaValue(change, value).isEmpty()) {
            if (cleared && refused.isEmpty())
                refused = QString::fromUtf8(what);
            if (!cleared)
                plan.NotResent << QString::fromUtf8(what);
            return;
        }
        TVantaWriteStep* step = send(prefix, value, change, what, field, readValue, &ask);
        // The check must take the reply through CredentialOf, since the pattern of these queries
        // is a plain prefix.
        step->Whole = true;
        // Also true for a credential that was marked as changed but equals the one read.
        step->Resent = value == readValue;
    };
    credential(QStringLiteral("AT$LOGIN="), next.Login, read.Login, chLogin, "логин", "Login", kAskLogin);
    progress(5);
    credential(QStringLiteral("AT$PASSW="), next.Password, read.Password, chPassword, "пароль", "Password",
               kAskPassword);
    progress(6);
    // Where the read does not ask a setting of this device, the step goes out without a query, and
    // CheckWritten then lists it as not checked. The settings below follow the same rule.
    if (changed[chDevMode])
        send(QStringLiteral("AT$DEVMODE="), next.DevMode, chDevMode, "режим работы", "DevMode", read.DevMode,
             scope.DevMode ? &kAskDevMode : nullptr);
    progress(7);
    if (changed[chCTimeout])
        send(QStringLiteral("AT$CTIMEOUT="), next.CTimeout, chCTimeout, "время ожидания подключения", "CTimeout",
             read.CTimeout, scope.Network ? &kAskCTimeout : nullptr);
    progress(8);
    // For the kind with TcpInProfile, Network is off, so send gets no query here and the step's
    // query is filled in by hand afterwards.
    if (changed[chTcpPort]) {
        TVantaWriteStep* step =
            send(scope.TcpInProfile ? QStringLiteral("AT$PROFILE1=") : QStringLiteral("AT$TCPPORT="), next.TcpPort,
                 chTcpPort, "TCP порт", "TcpPort", read.TcpPort, scope.Network ? &kAskTcpPort : nullptr);
        // This firmware keeps the TCP port under the port-1 profile: the read
        // takes it as the profile reply's second piece.
        if (scope.TcpInProfile) {
            step->Query = QStringLiteral("AT$PROFILE1?");
            step->Expected = next.TcpPort;
            step->How = TVantaWriteStep::ProfilePiece;
        }
    }
    progress(9);
    // The Brill's three times, each followed by its own progress position.
    const struct {
        const char* Prefix;
        QString TSettingsVanta::*Value;
        TVantaChange Change;
        const char* What;
        const char* Field;
        const TAsk* Ask;
    } times[] = {
        {"AT$WPWRUP=", &TSettingsVanta::Wpwrup, chWpwrup, "время ожидания запуска модема", "Wpwrup", &kAskWpwrup},
        {"AT$INITTIME=", &TSettingsVanta::Inittime, chInittime, "время инициализации", "Inittime", &kAskInittime},
        {"AT$PWRDNTIME=", &TSettingsVanta::Pwrdntime, chPwrdntime, "время отключения", "Pwrdntime", &kAskPwrdntime},
    };
    // Positions 10 to 12 are passed whether or not a time is sent, so the bar moves the same way
    // for each device.
    int position = 10;
    for (const auto& t : times) {
        if (changed[t.Change])
            send(QLatin1String(t.Prefix), next.*t.Value, t.Change, t.What, t.Field, read.*t.Value,
                 scope.Times ? t.Ask : nullptr);
        progress(position++);
    }
    if (changed[chActivePort])
        send(QStringLiteral("AT$ACTPORT="), next.ActivePort, chActivePort, "активный порт", "ActivePort",
             read.ActivePort, scope.ActivePort ? &kAskActPort : nullptr);
    progress(13);
    // A PIN is never reported back, only whether it is on: "0" switches it
    // off, any other value sets it and switches it on.
    auto pin = [&](const QString& prefix, const QString& value, TVantaChange change, const char* what,
                   const char* field, const char* onField, const QString& state, const TAsk& ask) {
        // With the state "ENABLED", a new PIN "1234" is checked as the on/off field with "1"
        // expected, and its value is marked as untold. The value "0" shows as a change from "1" to
        // "0" and expects "0". A state that is neither word leaves wasOn empty, so no old value is
        // shown.
        const bool off = value == QLatin1String("0");
        const QString wasOn = state == QLatin1String("ENABLED")    ? QStringLiteral("1")
                              : state == QLatin1String("DISABLED") ? QStringLiteral("0")
                                                                   : QString();
        TVantaWriteStep* step = send(prefix, value, change, what, off ? onField : field, off ? wasOn : QString(),
                                     scope.Pins ? &ask : nullptr);
        if (off)
            step->New = QStringLiteral("0");
        if (scope.Pins) {
            step->Field = onField;
            step->Expected = off ? QStringLiteral("0") : QStringLiteral("1");
            step->How = TVantaWriteStep::PinState;
            // A new PIN where one was already on: the state tells nothing of it.
            step->ValueUntold = !off && wasOn == QLatin1String("1");
        }
        // The check compares the on/off field even when a PIN was set, but what was changed is the
        // PIN itself. ShownField takes this name, so lists for the user speak of the setting they
        // edited.
        step->PreviewField = off ? onField : field;
    };
    if (changed[chSimPin])
        pin(QStringLiteral("AT$SIMPIN="), next.SimPin, chSimPin, "пин код Sim-карты", "SimPin", "SimPinOn",
            read.SimPinState, kAskSimPin);
    progress(14);
    if (changed[chSmsPin])
        pin(QStringLiteral("AT$SMSPIN="), next.SmsPin, chSmsPin, "пин код Sms-команд", "SmsPin", "SmsPinOn",
            read.SmsPinState, kAskSmsPin);
    progress(15);
    if (changed[chMonitor])
        send(QStringLiteral("AT$MONITOR="), next.Monitor, chMonitor, "мониторинг", "Monitor", read.Monitor,
             scope.Monitor ? &kAskMonitor : nullptr);
    for (int port = 1; port <= 2; ++port) {
        if (port == 2)
            progress(18);
        if (!changed[port == 1 ? chPort1 : chPort2])
            continue;
        const bool one = port == 1;
        const bool asked = one || scope.Port2;
        const QString portString = in.PortString[port - 1];
        if (refused.isEmpty() && !IsVantaPortString(portString))
            refused = QStringLiteral("настройки %1-го порта").arg(port);
        const qint32 speed = one ? read.Speed1 : read.Speed2;
        // Put together in the same order as the command, so that old and new values can be
        // compared side by side. A negative speed means the port was not read, and the old value
        // stays empty.
        const QString readPort =
            speed < 0 ? QString()
                      : QStringLiteral("%1,%2,%3,%4,%5,%6")
                            .arg(speed)
                            .arg(one ? read.DataBits1 : read.DataBits2)
                            .arg(one ? read.Parity1 : read.Parity2)
                            .arg(one ? read.StopBits1 : read.StopBits2)
                            .arg(one ? read.Interval1 : read.Interval2)
                            .arg(one ? read.WaitTime1 : read.WaitTime2);
        TVantaWriteStep portStep{.Command = QStringLiteral("AT$PORT%1=").arg(port) + portString,
                                 .Field = one ? "Port1" : "Port2",
                                 .Device = readPort,
                                 .New = portString};
        if (asked) {
            portStep.Query = QStringLiteral("AT$PORT%1?").arg(port);
            portStep.Expected = portString;
            portStep.How = TVantaWriteStep::PortLine;
            portStep.Port = port;
        }
        steps.append(portStep);
        // On this firmware AT$PROFILE1= carries the TCP port, so sending a meter profile here
        // would overwrite it.
        if (one && scope.TcpInProfile)
            continue;
        const qint32 profile = one ? next.Profile1 : next.Profile2;
        const int index = in.MeterIndex[port - 1], count = in.MeterCount[port - 1];
        // Numbers 0 to 98 are allowed, as 99 is kept for the last entry. That entry is exempt
        // because its stored profile number is not sent.
        if (refused.isEmpty() && index != count - 1 && (profile < 0 || profile > 98))
            refused = QStringLiteral("тип прибора учета %1-го порта").arg(port);
        // In a list of 30, index 29 sends "99"; for another index the number comes from the new
        // settings, not from the position in the list.
        const QString number = index == count - 1 ? QStringLiteral("99") : QString::number(profile);
        // The row shows profile numbers as the command carries them: the
        // list's last entry, "Расширенные настройки", is sent as 99.
        const qint32 held = one ? read.Profile1 : read.Profile2;
        TVantaWriteStep profileStep{.Command = QStringLiteral("AT$PROFILE%1=").arg(port) + number,
                                    .Field = one ? "Port1Meter" : "Port2Meter",
                                    .Device = held < 0              ? QString()
                                              : held == count - 1 ? QStringLiteral("99")
                                                                  : QString::number(held),
                                    .New = number};
        if (asked) {
            profileStep.Query = QStringLiteral("AT$PROFILE%1?").arg(port);
            // The step keeps the ordinary comparison: the captured digits against the number sent,
            // including a plain 99.
            profileStep.Pattern = QStringLiteral("PROFILE%1: ?([0-9]+)").arg(port);
            profileStep.Expected = number;
        }
        steps.append(profileStep);
    }
    progress(20);
    return plan;
}

// Runs the planner on made-up input and collects the fields whose steps have no query, so the
// answer follows the same rules as a real write. Nothing is sent, and Refused is ignored because
// the values do not matter here.
QStringList VantaUncheckedFields(int device, int compare)
{
    // Every setting changed: a PIN set, each port on a meter of its list.
    TVantaWriteInput in;
    in.Changed.fill(true);
    in.Next.SmsPin = in.Next.SimPin = QStringLiteral("1");
    for (int port = 0; port < 2; ++port) {
        // Index 1 of 3 is not the last entry, so the profile is planned as an ordinary meter.
        in.MeterIndex[port] = 1;
        in.MeterCount[port] = 3;
    }
    QStringList fields;
    // The field test skips progress marks and a bare AT$PPPCLR; the last test keeps each name from
    // being listed twice.
    for (const TVantaWriteStep& step : PlanVantaWrite(in, device, compare).Steps)
        if (step.Field && step.Query.isEmpty() && !fields.contains(step.ShownField()))
            fields << step.ShownField();
    return fields;
}

// PreviewField is set for the PINs; the other steps fall back on Field. The callers here test
// Field first, so they do not ask this of a progress mark.
QString TVantaWriteStep::ShownField() const { return QLatin1String(PreviewField ? PreviewField : Field); }

// Puts the queries of the steps to the device one after another and collects the settings whose
// value differs from the one expected. It needs the port still open and the device in
// configuration mode, so it has to run before CleanUp.
TVerifyReport TWriteConfVantanewThread::CheckWritten(const QList<TVantaWriteStep>& steps)
{
    TVerifyReport report;
    // Set before the first query, so a check broken off halfway still counts as run and keeps the
    // differences found up to then.
    report.Ran = true;
    const TSettingTable table = VantaSettingTable();
    try {
        for (const TVantaWriteStep& step : steps) {
            if (!step.Field)
                continue;
            // A setting the read does not ask of this device, or whose value
            // the device never reports: named, not claimed.
            if (step.Query.isEmpty() || step.ValueUntold)
                report.Uncheck(step.ShownField());
            // A PIN set over one that was already on has a query, so it goes on: it is named as
            // not checked, and its on/off state is compared all the same.
            if (step.Query.isEmpty())
                continue;
            ++report.Compared;
            // `held` starts empty for each step. A reply that does not fit therefore counts as an
            // empty value and differs from the expected one, unless the setting was meant to be
            // emptied.
            QString reply, held;
            RunCommand(step.Query, reply);
            switch (step.How) {
            case TVantaWriteStep::Value:
                if (step.Whole)
                    held = CredentialOf(reply, step.Pattern);
                else
                    ParseValue(step.Pattern, reply, held);
                break;
            case TVantaWriteStep::PinState:
                ParseValue(step.Pattern, reply, held);
                // Turns the state into the "1" or "0" the plan expects; another word is kept as it
                // is, so it appears in the report as the device sent it.
                held = held == QLatin1String("ENABLED") ? QStringLiteral("1")
                       : held == QLatin1String("DISABLED") ? QStringLiteral("0")
                                                           : held;
                break;
            case TVantaWriteStep::ProfilePiece:
                // Takes the same piece of the reply as ReadPort does, so the value compared is the
                // one a fresh read would show.
                if (reply.contains(QStringLiteral("PROFILE1: ")))
                    held = TDelimitedText(reply, QLatin1Char(':')).Piece(1);
                break;
            case TVantaWriteStep::PortLine: {
                QStringList v;
                if (MatchPort(step.Port, reply, v)) {
                    // The matcher ignores case, so the letter may arrive as "n"; raised to "N", it
                    // can match the parity as the port string carries it.
                    v[2] = v[2].toUpper();
                    held = v.join(QLatin1Char(','));
                }
                break;
            }
            }
            // A field that is not in the table gives null: it is then compared as plain text,
            // captioned with its query and not marked secret.
            const TSettingDesc* s = FindSetting(table, QLatin1String(step.Field));
            // Numbers as numbers ("060" is 60); everything else as sent.
            const bool numeric = s && (s->Kind == TSettingKind::Number || s->Kind == TSettingKind::Choice);
            const bool same = numeric ? SameSettingValue(*s, step.Expected, held) : step.Expected == held;
            // The secret mark travels with the difference, so whoever shows the report can tell
            // which values to hide.
            if (!same)
                report.Differ.append({QLatin1String(step.Field), s ? QString::fromUtf8(s->Caption) : step.Query,
                                      step.Expected, held, s && s->Secret});
        }
    } catch (const std::exception& e) {
        // Caught here and not in Execute, because the settings are already saved by now: a failed
        // query must be reported as an unfinished check, not as a failed write.
        report.Error = QStringLiteral("команда: ") + DescribeException(e);
    }
    return report;
}

void TWriteConfVantanewThread::Execute()
{
    // The panel is locked before the snapshot is taken, so the user cannot change a value between
    // the two.
    Panel([](IVantaPanelOps& p) { p.LockPanel(); });
    SetProgress(0, 0);
    TVantaWriteInput in;
    Panel([&](IVantaPanelOps& p) { in = GatherVantaWriteInput(p); });
    // Read once at the start, so switching the option while the job runs does not affect this
    // write.
    const bool verify = App.VerifyWrites;
    // Declared outside the try block because it is needed again after CleanUp.
    TVerifyReport report;
    try {
        // The whole write is checked first: a value the device cannot take
        // must not leave it half-written.
        const TVantaWritePlan plan = PlanVantaWrite(in, App.DetectedDevice(), CompareFirmware());
        if (!plan.Refused.isEmpty()) {
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(plan.Refused));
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
        for (const TVantaWriteStep& step : plan.Steps) {
            // A step with a command is sent. One without command or field is a progress mark. One
            // with a field alone, the second of two emptied credentials, does nothing here and is
            // left for the check.
            if (!step.Command.isEmpty())
                Send(step.Command);
            else if (!step.Field)
                SetProgress(21, step.Progress);
        }
        QString reply;
        // Comes after all the steps: an exception from one of them skips it, along with the
        // success text and the check.
        RunCommand(QStringLiteral("AT$SAVE"), 1, true, false, 5000, true, 1000, reply);
        // The highlights go off only once the save has come through, so after a failure the user
        // still sees which values were to be written.
        Panel([](IVantaPanelOps& p) { p.ResetHighlights(); });
        ShowStatus(WriteDoneText(plan.NotResent));
        // The device stays in configuration mode after "AT$SAVE": what it
        // holds now is asked back before the port closes.
        if (verify) {
            report = CheckWritten(plan.Steps);
            // The report is stored before its text is shown, so anyone who reacts to the status
            // text already finds the report behind it.
            App.SetVerifyReport(report);
            ShowStatus(VerifyText(report));
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    // Runs after success and failure alike. The differences are shown after it, because handing
    // back the panel would otherwise come on top of what ShowHeld sets.
    CleanUp();
    // Once the panel is handed back: what the device holds otherwise is shown
    // against what was written, and Write is on again.
    if (report.Ran && !report.Differ.isEmpty() && !VantaPanel->Destroying())
        Panel([&](IVantaPanelOps& p) { p.ShowHeld(report); });
}

} // namespace orven
