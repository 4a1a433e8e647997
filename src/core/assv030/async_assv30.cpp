/*
 * Reads and writes the core's settings over its configuration port, as two jobs that share one set
 * of queries. The read job collects the replies in a local record, hands it to the panel on the
 * user-interface thread, frees the panel and then watches the link. The write job takes a snapshot
 * of the panel, plans every command and sends them only when no value was refused. If checking is
 * on, it then asks the written settings back with the read's queries. It relies on an earlier read
 * having left the device in configuration mode.
 */
#include "async_assv30.h"
#include "clock.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/text_rules.h"
#include "shell/write_preview.h"
#include <QRegularExpression>
#include <algorithm>

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
constexpr int kAssv30MenuIndex = 7;
constexpr int kFreeProfile = kAssv30FreeProfile;

// Piece `index` of `reply` cut at ":".
QString Piece(const QString& reply, int index) { return TDelimitedText(reply, QLatin1Char(':')).Piece(index); }

} // namespace

// The read's queries: the command, the mark its reply must hold (empty: any
// reply), and what the reply gives the record.
namespace {

using R = TSettingsASSV30;
// Piece 0 is the name before the colon, so piece 1 is the value. Most queries below follow this
// pattern.
const TAssv30Query kModemId{"AT$MDMID?", "MDMID: ", [](const QString& r, R& s) { s.ModemId = Piece(r, 1); }};
const TAssv30Query kProfile{"AT$PROFILE1?", "PROFILE1: ", [](const QString& r, R& s) { s.Profile = Piece(r, 1); }};
// Only the first four numbers are kept: "PORT1: 9600,8,N,1,5,10" gives speed 9600, 8 data bits,
// parity N and 1 stop bit. Assv30WrittenRecord runs the same function on the text that was sent.
const TAssv30Query kPort{"AT$PORT1?", "PORT1: ", [](const QString& r, R& s) {
                             const TDelimitedText port(Piece(r, 1), QLatin1Char(','));
                             s.Speed = port.Piece(0);
                             s.DataBits = port.Piece(1);
                             s.Parity = port.Piece(2);
                             s.StopBits = port.Piece(3);
                         }};
const TAssv30Query kApn{"AT$APN?", "APN: ", [](const QString& r, R& s) { s.Apn = Piece(r, 1); }};
const TAssv30Query kKeepalive{"AT$KEEPALIVE?", "KEEPALIVE: ", [](const QString& r, R& s) { s.Keepalive = Piece(r, 1); }};
const TAssv30Query kServer{"AT$SERVER1?", "SERVER1: ", [](const QString& r, R& s) { s.Server = Piece(r, 1); }};
const TAssv30Query kCTimeout{"AT$CTIMEOUT?", "CTIMEOUT: ", [](const QString& r, R& s) { s.CTimeout = Piece(r, 1); }};
// The state stands after the reply's second colon, hence piece 2. It is later compared with the
// words ENABLED and DISABLED.
const TAssv30Query kSimPin{"AT$SIMPIN?", "SIMPIN: ", [](const QString& r, R& s) { s.SimPinState = Piece(r, 2); }};
// The login and the password go back to the device on every write: they are
// read whole, as the rest of the line after the prefix.
const TAssv30Query kLogin{"AT$LOGIN?", "", [](const QString& r, R& s) { s.Login = ReplyRest(r, QStringLiteral("LOGIN: ")); }};
const TAssv30Query kPassword{"AT$PASSW?", "", [](const QString& r, R& s) { s.Password = ReplyRest(r, QStringLiteral("PASSW: ")); }};
// The phone and, below, the dispatcher address are converted on arrival, so the record holds them
// in the form the panel and the write check work with.
const TAssv30Query kAbonent{"AT$ABONENT?", "ABONENT: ", [](const QString& r, R& s) { s.Abonent = AbonentFromDevice(Piece(r, 1)); }};
const TAssv30Query kAbonServer{"AT$ABONSERVER?", "ABONSERVER: ",
                               [](const QString& r, R& s) { s.AbonServer = AbonServerFromDevice(Piece(r, 1)); }};
const TAssv30Query kAbonTime{"AT$ABONTIME?", "ABONTIME: ", [](const QString& r, R& s) { s.AbonTime = Piece(r, 1); }};

// What each command of a write sets: the table's field (its caption), the
// record's field that holds the value, and the query that asks it back.
struct TAssv30Written {
    // Matched as the beginning of a planned command, so it includes the "=".
    const char* Command;
    const char* Field;
    // Differs from Field where the device answers with something other than what the user set:
    // SimPinState for SimPin, Profile for Meter.
    const char* Value;
    const TAssv30Query* Query;
    bool StateOnly = false;  // the device tells only a state of the value
};
// A new setting command in PlanAssv30Write needs its entry here, or the preview's rows and the
// check after a write pass it over. The order of the entries does not matter, since WrittenEntries
// follows the order of the steps.
const TAssv30Written kWritten[] = {
    {"AT$MDMID=", "ModemId", "ModemId", &kModemId},
    {"AT$APN=", "Apn", "Apn", &kApn},
    {"AT$KEEPALIVE=", "Keepalive", "Keepalive", &kKeepalive},
    {"AT$SERVER1=", "Server", "Server", &kServer},
    {"AT$LOGIN=", "Login", "Login", &kLogin},
    {"AT$PASSW=", "Password", "Password", &kPassword},
    {"AT$CTIMEOUT=", "CTimeout", "CTimeout", &kCTimeout},
    // The device tells whether the PIN check is on, never the PIN.
    {"AT$SIMPIN=", "SimPin", "SimPinState", &kSimPin, true},
    {"AT$PORT1=", "Port", "Port", &kPort},
    {"AT$PROFILE1=", "Meter", "Profile", &kProfile},
    {"AT$ABONENT=", "Abonent", "Abonent", &kAbonent},
    {"AT$ABONSERVER=", "AbonServer", "AbonServer", &kAbonServer},
    {"AT$ABONTIME=", "AbonTime", "AbonTime", &kAbonTime},
};

// The entries of kWritten a write of these steps sets, in its order.
// "AT$PPPCLR" sets the login and the password: what follows it, or nothing.
QList<const TAssv30Written*> WrittenEntries(const QList<TAssv30WriteStep>& steps)
{
    // The search result is dereferenced at once, so the name given must be in kWritten.
    auto entry = [](const char* field) {
        return &*std::find_if(std::begin(kWritten), std::end(kWritten),
                              [&](const TAssv30Written& w) { return qstrcmp(w.Field, field) == 0; });
    };
    const TAssv30Written* login = entry("Login");
    const TAssv30Written* password = entry("Password");
    QList<const TAssv30Written*> entries;
    for (const TAssv30WriteStep& step : steps) {
        if (step.Command == QLatin1String("AT$PPPCLR"))
            entries << login << password;
        // An entry is taken once only. When the login is changed and the password emptied, the
        // steps are AT$PPPCLR and AT$LOGIN=; the first already lists Login and Password, and the
        // second adds nothing.
        for (const TAssv30Written& w : kWritten)
            if (step.Command.startsWith(QLatin1String(w.Command)) && !entries.contains(&w))
                entries << &w;
    }
    return entries;
}

} // namespace

// Copies all that the plan needs in one go, so the write job can work on its own thread without
// going back to the panel. It has to be called on the user-interface thread.
TAssv30WriteInput Assv30WriteInputOf(IAssv30PanelOps& panel)
{
    TAssv30WriteInput in;
    in.Next = panel.NewSettings();
    in.Changed = panel.Changed();
    in.ReadLogin = panel.ReadSettings().Login;
    in.ReadPassword = panel.ReadSettings().Password;
    in.ReadSimPinState = panel.ReadSettings().SimPinState;
    in.FreePort = panel.FreePortChosen();
    // Left empty when the port is unchanged; Assv30WrittenRecord takes the empty text to mean that
    // no port was sent.
    if (in.Changed.PortChanged)
        in.PortString = panel.BuildPortString();
    return in;
}

// Builds the record the device should give back after the write, in the same form the queries
// produce, so that it can be compared field by field.
TSettingsASSV30 Assv30WrittenRecord(const TAssv30WriteInput& in)
{
    TSettingsASSV30 w = in.Next;
    // An unchanged login or password is sent again as it was read, so that is also what is
    // expected back.
    w.Login = in.Changed.LoginChanged ? in.Next.Login : in.ReadLogin;
    w.Password = in.Changed.PasswordChanged ? in.Next.Password : in.ReadPassword;
    // As the device gives them back: the phone as the mask shows it, the
    // address with every group of three digits; nothing for an empty mask.
    w.Abonent = AbonentToDevice(in.Next.Abonent).isEmpty() ? QString() : in.Next.Abonent;
    w.AbonServer = AbonServerToDevice(in.Next.AbonServer);
    // A PIN of "0" switches the check off: "0" gives DISABLED, "1234" gives ENABLED. The field
    // counts only when the plan holds AT$SIMPIN=.
    w.SimPinState = in.Next.SimPin == QLatin1String("0") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
    // With free port settings the plan sends the free profile instead of Next.Profile, so the
    // record must say the same.
    if (in.FreePort)
        w.Profile = QString::number(kFreeProfile);
    // The sent text is given the reply's prefix and split by the read's own function, so both
    // sides of the comparison are cut in the same way.
    if (!in.PortString.isEmpty())
        kPort.Take(QStringLiteral("PORT1: ") + in.PortString, w);
    return w;
}

QList<TAssv30WrittenSetting> Assv30WrittenSettings(const TAssv30WriteInput& in)
{
    // Only the names of the settings are wanted here; whether the plan refuses a value is for the
    // caller to find out.
    QString refused;
    QList<TAssv30WrittenSetting> out;
    for (const TAssv30Written* w : WrittenEntries(PlanAssv30Write(in, refused)))
        out.append({QLatin1String(w->Field), QLatin1String(w->Value)});
    return out;
}

// The base class is initialised first and takes the raw pointer while `panel` still owns the
// object; only then is the ownership moved into the member. The shared pointer keeps the panel
// operations alive as long as the job.
TReadConfAssv30Thread::TReadConfAssv30Thread(TAppCore& app, std::shared_ptr<IAssv30PanelOps> panel)
    : TJob(app, panel.get()), Assv30Panel(std::move(panel))
{
}

// The routine is captured by reference, which holds because the synchronised call returns only
// after it has run. Callers rely on the same when they pass lambdas that refer to their locals.
void TReadConfAssv30Thread::Panel(const std::function<void(IAssv30PanelOps&)>& routine)
{
    Sync([this, &routine] { routine(*Assv30Panel); });
}

void TReadConfAssv30Thread::Execute()
{
    TSettingsASSV30 local = kDefaultSettingsASSV30;
    // Both records start from the defaults, so a read that fails half-way does not leave values of
    // an earlier device in them.
    Panel([&](IAssv30PanelOps& p) {
        p.NewSettings() = local;
        p.ReadSettings() = local;
    });
    try {
        SetProgress(0, 0);
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
        // The kind of device is checked only when this core was picked in the menu by its own
        // entry.
        if (App.SelectedDevice == kAssv30MenuIndex && !CheckDevice({kDevAssv030})) {
            CleanUp();
            return;
        }

        ShowStatus("Чтение конфигурации...");
        // One step for each query: modem number, version, profile and port here, and ten more in
        // the loop below. A query added to the read belongs in this total too.
        SetProgress(14, 0);
        QString reply;
        Ask(kModemId, local);
        RunCommand(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION: "))) {
            // The version is put together from four pieces: for "VERSION: A:B:C:D" these are A, B,
            // C and D, shown as "A BCD". A reply with fewer colons shows the error word; one
            // without the prefix leaves the default.
            const TDelimitedText v(reply, QLatin1Char(':'));
            local.Version = v.Count() >= 5 ? v.Piece(1) + QLatin1Char(' ') + v.Piece(2) + v.Piece(3) + v.Piece(4)
                                           : QStringLiteral("Ошибка");
        }
        // Without a usable reply the free profile is assumed, which can match no row and so ends
        // at the free port settings.
        const qint32 profile = Ask(kProfile, local) ? StrToIntAssv30(local.Profile) : kFreeProfile;
        Ask(kPort, local);
        Clock::Sleep(100);

        // Meter type: the profile's row, when the port read matches it.
        int count = 0;
        Panel([&](IAssv30PanelOps& p) { count = p.MeterListCount(); });
        bool match = false;
        // Zero, the free profile and numbers past the end of the meter list are kept out, so the
        // table below is not indexed with them.
        if (profile > 0 && profile < kFreeProfile && profile <= count - 1) {
            const TStructSetDevice& row = App.Meters.MeterTable[profile];
            const bool speed = row.Speed == StrToIntAssv30(local.Speed);
            // The table keeps positions in the selector lists, not values, so they are converted
            // before they are compared with the device's numbers.
            const bool bits = IndexToDataBits(row.DataBitsIndex) == StrToIntAssv30(local.DataBits);
            const bool stop = IndexToStopBits(row.StopBitsIndex) == StrToIntAssv30(local.StopBits);
            // Only the first letter counts, in either case.
            const bool parity = !local.Parity.isEmpty()
                                && local.Parity.left(1).compare(QString(IndexToParity(row.ParityIndex)),
                                                                Qt::CaseInsensitive) == 0;
            match = speed && bits && stop && parity;
        }
        // The last entry of the list is the free settings. With 20 entries and profile 5, a port
        // that matches row 5 selects 5; one with another speed selects 19, although the device
        // reported profile 5.
        local.MeterIndex = match ? profile : count - 1;
        // The record is handed over before ShowReadPort is called. The port lists stay closed for
        // a known meter, whose row fixes them, and open for free settings.
        Panel([&](IAssv30PanelOps& p) {
            p.ReadSettings() = local;
            if (match)
                p.DisablePortLists();
            else
                p.EnablePortLists();
        });
        // The port selectors show numbers: texts that are not end the read.
        StrToIntAssv30(local.Speed);
        StrToIntAssv30(local.DataBits);
        StrToIntAssv30(local.StopBits);
        Panel([](IAssv30PanelOps& p) { p.ShowReadPort(); });

        for (const TAssv30Query* q : {&kApn, &kKeepalive, &kServer, &kCTimeout, &kSimPin, &kLogin, &kPassword,
                                      &kAbonent, &kAbonServer, &kAbonTime})
            Ask(*q, local);

        // Record, change marks and display are updated in a single call, so the user-interface
        // thread never runs with new values beside old marks.
        Panel([&](IAssv30PanelOps& p) {
            p.ReadSettings() = local;
            p.Changed() = TAssv30Changes{};
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
        SetProgress(1, 1);
        // Ends the job for the panel before the link watch, so the user can edit while this thread
        // goes on holding the port.
        EndJob();

        // Link watch: the device stays in configuration mode while it is polled.
        WatchLink();
        ShowStatus("Соединение с устройством разорвано");
        // The watch can last long enough for the panel to be destroyed meanwhile, so this is asked
        // before the panel is used again.
        if (PanelAlive()) {
            Panel([](IAssv30PanelOps& p) { p.DisablePortPanel(); });
            Panel([](IAssv30PanelOps& p) { p.DisableNetworkPanel(); });
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    // Reached after a lost link as well as after an error; the early returns above do their own
    // clean-up.
    CleanUp();
}

// ---- write --------------------------------------------------------------------------

QList<TAssv30WriteStep> PlanAssv30Write(const TAssv30WriteInput& in, QString& refused, QStringList* notResent)
{
    // Works on the snapshot alone, without port or panel, which lets the job, the preview and the
    // check share it. It builds all steps even when a value is refused, so a caller that sends
    // them must look at `refused` first.
    const TSettingsASSV30& n = in.Next;
    const TAssv30Changes& c = in.Changed;
    QList<TAssv30WriteStep> steps;
    // Keeps the first refusal only; later ones do not replace it.
    auto refuse = [&](bool bad, const char* what) {
        if (bad && refused.isEmpty())
            refused = QString::fromUtf8(what);
    };
    auto guard = [&](const char* field, const QString& value, const char* what) {
        refuse(!CheckAssv30Value(QLatin1String(field), value).isEmpty(), what);
    };
    // Both limits are allowed values. A text that is not a decimal number is refused whatever its
    // range.
    auto number = [&](const QString& value, qint32 low, qint32 high, const char* what) {
        qint32 v = 0;
        refuse(!IsDecimalInteger(value, &v) || v < low || v > high, what);
    };
    auto send = [&](const QString& command) { steps.append({command, 0}); };
    // A step with an empty command only moves the progress bar. The positions are fixed, so the
    // bar passes the same points whether a setting is sent or skipped.
    auto position = [&](int k) { steps.append({QString(), k}); };

    if (c.ModemIdChanged) {
        guard("ModemId", n.ModemId, "серийный номер");
        refuse(n.ModemId.isEmpty() || n.ModemId == QLatin1String("0"), "серийный номер");
        send(QStringLiteral("AT$MDMID=") + n.ModemId);
    }
    position(1);
    if (c.ApnChanged) {
        guard("Apn", n.Apn, "APN");
        refuse(n.Apn.isEmpty(), "APN");
        send(QStringLiteral("AT$APN=") + n.Apn);
    }
    position(2);
    if (c.KeepaliveChanged) {
        guard("Keepalive", n.Keepalive, "время Keepalive");
        number(n.Keepalive, 0, 65535, "время Keepalive");
        send(QStringLiteral("AT$KEEPALIVE=") + n.Keepalive);
    }
    position(3);
    if (c.ServerChanged) {
        guard("Server", n.Server, "адрес сервера");
        refuse(n.Server.isEmpty(), "адрес сервера");
        send(QStringLiteral("AT$SERVER1=") + n.Server);
    }
    position(4);
    // Only a change triggers the clearing: credentials that were empty and stay empty send
    // nothing. It must come before both credentials, because it would wipe any sent earlier.
    const bool cleared = (c.LoginChanged || c.PasswordChanged) && (n.Login.isEmpty() || n.Password.isEmpty());
    if (cleared)
        send(QStringLiteral("AT$PPPCLR"));
    position(5);
    // An unchanged credential goes back as it was read. One that cannot go
    // back unchanged is left alone in the device, unless "AT$PPPCLR" has
    // just cleared it: then the write is refused.
    auto credential = [&](const char* field, const char* command, bool changed, const QString& next,
                          const QString& read, const char* what) {
        // If the login is emptied and the password "abc" is unchanged, AT$PPPCLR is followed by
        // AT$PASSW=abc: the empty login is skipped and the password that was cleared along with it
        // is put back.
        const QString value = changed ? next : read;
        if (value.isEmpty())
            return;
        if (!changed && !CheckAssv30Value(QLatin1String(field), value).isEmpty()) {
            refuse(cleared, what);
            if (!cleared && notResent)
                *notResent << QString::fromUtf8(what);
            return;
        }
        guard(field, value, what);
        send(QLatin1String(command) + value);
    };
    credential("Login", "AT$LOGIN=", c.LoginChanged, n.Login, in.ReadLogin, "логин");
    position(6);
    credential("Password", "AT$PASSW=", c.PasswordChanged, n.Password, in.ReadPassword, "пароль");
    position(7);
    if (c.CTimeoutChanged) {
        guard("CTimeout", n.CTimeout, "время ожидания подключения");
        number(n.CTimeout, 1, 65535, "время ожидания подключения");
        send(QStringLiteral("AT$CTIMEOUT=") + n.CTimeout);
    }
    position(8);
    if (c.SimPinChanged) {
        guard("SimPin", n.SimPin, "пин-код");
        // "0" is let through before the PIN rule is asked, since it means the check is to be
        // switched off.
        refuse(n.SimPin != QLatin1String("0") && PinRefused(n.SimPin), "пин-код");
        send(QStringLiteral("AT$SIMPIN=") + n.SimPin);
    }
    position(9);
    if (c.PortChanged) {
        // Speed, data bits, parity, stop bits and two more numbers: "9600,8,N,1,5,10" passes,
        // "9600,5,N,1,5,10" does not. Inside this block the name hides the query kPort declared
        // above.
        static const QRegularExpression kPort(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
        refuse(!kPort.match(in.PortString).hasMatch(), "настройки интерфейса");
        send(QStringLiteral("AT$PORT1=") + in.PortString);
        // The profile goes out with the port each time, because the read accepts a profile only if
        // the port agrees with its row. A known meter must lie between 1 and 98, as 99 is sent for
        // free settings.
        if (in.FreePort) {
            send(QStringLiteral("AT$PROFILE1=99"));
        } else {
            number(n.Profile, 1, 98, "профиль прибора учета");
            send(QStringLiteral("AT$PROFILE1=") + n.Profile);
        }
    }
    position(11);
    if (c.AbonentChanged) {
        guard("Abonent", n.Abonent, "тел. номер диспетчера");
        // The mask is judged in the form the panel shows; the conversion to the device's form is
        // made only for the command.
        refuse(!AbonentMaskValid(n.Abonent), "тел. номер диспетчера");
        send(QStringLiteral("AT$ABONENT=") + AbonentToDevice(n.Abonent));
    }
    position(12);
    if (c.AbonServerChanged) {
        guard("AbonServer", n.AbonServer, "адрес сервера диспетчера");
        refuse(!AbonServerMaskValid(n.AbonServer), "адрес сервера диспетчера");
        send(QStringLiteral("AT$ABONSERVER=") + AbonServerToDevice(n.AbonServer));
    }
    position(13);
    if (c.AbonTimeChanged) {
        guard("AbonTime", n.AbonTime, "время входящего вызова");
        number(n.AbonTime, 2, 30, "время входящего вызова");
        send(QStringLiteral("AT$ABONTIME=") + n.AbonTime);
    }
    position(14);
    // Added even when nothing has changed, so the plan is never empty. It comes last so that it
    // follows every setting of the write.
    send(QStringLiteral("AT$SAVE"));
    return steps;
}

void TWriteConfAssv30Thread::Execute()
{
    SetProgress(0, 0);
    // An earlier report is wiped at the start, so that a write which is refused or fails is not
    // judged by the check of the one before.
    if (App.VerifyWrites)
        App.SetVerifyReport(TVerifyReport{});
    TAssv30WriteInput in;
    Panel([&](IAssv30PanelOps& p) { in = Assv30WriteInputOf(p); });
    try {
        // The whole write is checked first: a value the device cannot take
        // must not leave it half-written.
        QString refused;
        QStringList notResent;
        // `notResent` collects the credentials that are left alone in the device; they do not stop
        // the write and are named in the closing status.
        const QList<TAssv30WriteStep> steps = PlanAssv30Write(in, refused, &notResent);
        if (!refused.isEmpty())
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(refused));
        else
            RunWrite(steps, notResent, in);
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    // Clean-up: the panel handed back, a full bar, the port closed.
    if (PanelAlive()) {
        // The job is ended before ShowHeld, so that what ShowHeld marks and enables is not undone
        // by handing the panel back.
        EndJob();
        SetProgress(1, 1);
        // What the device holds otherwise is shown against what was written,
        // and Write is on again.
        if (m_report && m_report->Ran && !m_report->Differ.isEmpty())
            Panel([&](IAssv30PanelOps& p) { p.ShowHeld(m_held, in.Changed); });
    }
    // Outside the try block, so the port is closed after a refusal or an error too.
    App.Link.ClosePort();
}

void TWriteConfAssv30Thread::RunWrite(const QList<TAssv30WriteStep>& steps, const QStringList& notResent,
                                      const TAssv30WriteInput& in)
{
    // No banner: the link watch of the read kept the device in configuration mode.
    if (!OpenConfigPort(false))
        return;
    ShowStatus("Запись настроек...");
    // The plan's last position is 14 of 15; Execute fills the bar once the job has ended.
    SetProgress(15, 0);
    QString reply;
    for (const TAssv30WriteStep& step : steps) {
        if (step.Command.isEmpty()) {
            SetProgress(15, step.Progress);
            continue;
        }
        const bool save = step.Command == QLatin1String("AT$SAVE");
        // An exception from any command leaves the loop, so the later steps, AT$SAVE among them,
        // are not sent. AT$SAVE gets its own longer pause, the others 100 ms.
        RunCommand(step.Command, 1, true, false, 5000, true, save ? kSavePauseMs : 100, reply);
    }
    // The device stays in configuration mode: once AT$SAVE's pause is over,
    // the written settings are asked back before the port closes.
    const bool verify = App.VerifyWrites;
    TVerifyReport report;
    if (verify)
        report = AskWrittenBack(steps, in, m_held);
    // The success status comes before the check's result, so the outcome of the write is told even
    // if the check finds differences.
    ShowStatus(WriteDoneText(notResent));
    if (verify) {
        App.SetVerifyReport(report);
        // A copy stays with the job, because Execute needs it after EndJob to decide whether
        // ShowHeld is called.
        m_report = report;
        ShowStatus(VerifyText(report));
    }
}

TVerifyReport TWriteConfAssv30Thread::AskWrittenBack(const QList<TAssv30WriteStep>& steps, const TAssv30WriteInput& in,
                                                     TSettingsASSV30& held)
{
    TVerifyReport report;
    const QList<const TAssv30Written*> entries = WrittenEntries(steps);
    // Settings that are not asked back stay at their defaults; only those in `entries` may be read
    // from this record.
    held = kDefaultSettingsASSV30;
    QList<const TAssv30Written*> unanswered;
    try {
        for (const TAssv30Written* w : entries)
            if (!Ask(*w->Query, held, false))
                unanswered << w;
    } catch (const std::exception& e) {
        // `Ran` stays false and nothing is compared. The write itself has already been done, so
        // the error is kept in the report and not thrown on.
        report.Error = DescribeException(e);
        return report;
    }
    report.Ran = true;
    const TSettingsASSV30 written = Assv30WrittenRecord(in);
    for (const TAssv30Written* w : entries) {
        const TSettingDesc* s = FindSetting(Assv30SettingTable(), QLatin1String(w->Field));
        // Compared as the kind of the value held (the PIN check's state is text).
        const TSettingDesc* v = FindSetting(Assv30SettingTable(), QLatin1String(w->Value));
        const QVariant a = Assv30RecordValue(v->Field, written);
        // A setting without a usable reply has no value, so it is set against what was written
        // instead of against the default in `held`.
        const QVariant b = unanswered.contains(w) ? QVariant() : Assv30RecordValue(v->Field, held);
        ++report.Compared;
        // A new PIN where the check was already on: the state tells nothing of it.
        if (w->StateOnly && a.toString() == in.ReadSimPinState)
            report.Uncheck(QLatin1String(s->Field));
        // When neither side has a value there is nothing to compare. A PIN named unchecked still
        // has its state compared: with the check on before and a new PIN written, a reply of
        // DISABLED is reported as a difference.
        if ((a.isValid() || b.isValid()) && !SameSettingValue(*v, a, b))
            report.Differ.append({s->Field, QString::fromUtf8(s->Caption), ShownSettingValue(*v, a, true),
                                  ShownSettingValue(*v, b, true), v->Secret});
    }
    return report;
}

} // namespace orven
