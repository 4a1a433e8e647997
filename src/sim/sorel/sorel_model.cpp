/*
 * Answers AT commands as two kinds of GSM device, which share a signal test. Both OnCommand
 * methods first check for silence, then offer the command to OnSignalCommand, and only then look
 * at their own commands. TSorelModel works on a state with a saved copy, and its line speed and
 * format decide which host settings it accepts. TAssv30FwModel holds an ordered list of named
 * fields and tracks whether it has been spoken to, to decide about its banner.
 */
#include "sorel_model.h"
#include "shell/text_rules.h"
#include <QRegularExpression>

namespace orven::sim {

// ---- signal test ----------------------------------------------------------------------

void TGsmModemModel::SetSignal(const QList<TSignalSample>& series)
{
    std::lock_guard lock(m_lock);
    // The series must not be empty: OnSignalCommand uses its size less one as the highest index.
    m_series = series.isEmpty() ? QList<TSignalSample>{TSignalSample{}} : series;
}

void TGsmModemModel::SetSilentAfterCycles(int cycles)
{
    std::lock_guard lock(m_lock);
    m_silentAfter = cycles;
}

int TGsmModemModel::Cycles() const
{
    std::lock_guard lock(m_lock);
    return m_cycles;
}

void TGsmModemModel::SetLeadingLine(const QString& line)
{
    std::lock_guard lock(m_lock);
    m_leadingLine = line;
}

void TGsmModemModel::Info(const QString& value, bool atLineZero)
{
    if (m_leadingLine.isEmpty())
        ReplyInfo(value);
    else if (atLineZero)
        ReplyLines({value, m_leadingLine, QString(), QStringLiteral("OK")});
    else
        ReplyLines({m_leadingLine, value, QString(), QStringLiteral("OK")});
}

// Returns true when the command was dealt with here, which includes leaving it unanswered in
// silence; the caller then must not reply. False hands the command back.
bool TGsmModemModel::OnSignalCommand(const QString& command)
{
    const QString upper = command.toUpper();
    if (upper == QLatin1String("AT+COPS?")) {
        // The operator query opens a new cycle and is counted even if no answer follows; the other
        // two queries belong to the cycle under way.
        ++m_cycles;
        if (Silent())
            return true;
    } else if (upper != QLatin1String("AT+CSQ") && upper != QLatin1String("AT$NETIP?")) {
        return false;
    }
    if (Silent())
        return true;
    // Cycle 1 uses sample 0. Before the first operator query the index would be -1 and is raised
    // to 0; with three samples, cycle 5 stays at index 2, so the last sample repeats.
    const TSignalSample& s = m_series[qBound(0, m_cycles - 1, int(m_series.size()) - 1)];
    Info(upper == QLatin1String("AT+COPS?") ? s.Cops : upper == QLatin1String("AT+CSQ") ? s.Csq : s.NetIp);
    return true;
}

// ---- Sorel / Enfora 1318 ----------------------------------------------------------------

namespace {

// Data bits, parity (with parity or not) and stop bits of a "+ICF" format.
struct TIcf {
    int dataBits;
    bool parity;
    int stopBits;
};
// Indexed by the format number itself. Entry 0 fills the place before format 1; Line keeps its
// index within 1 to 6.
const TIcf kIcf[7] = {{8, false, 1}, {8, false, 2}, {8, true, 1}, {8, false, 1},
                      {7, false, 2}, {7, true, 1},  {7, false, 1}};

const QRegularExpression kQuoted(QStringLiteral("\"([^\"]*)\""));

// Gives an empty string both for empty quotes and when there is no closed pair of quotes.
QString FirstQuoted(const QString& text)
{
    const auto m = kQuoted.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TSorelModel::TSorelModel(TKind kind)
    : m_kind(kind),
      // The Sorel's IMEIs hold "01152600"; an Enfora 1318's do not.
      m_imei(kind == Sorel ? QStringLiteral("011526001234567") : QStringLiteral("359876001234567"))
{
    SetBannerDelay(50);
    SetBannerRepeat(200);
    m_working = Factory();
    m_working.Ipr = 9600;
    m_working.Apn = QStringLiteral("internet");
    m_working.Friends[0] = QStringLiteral("010.000.000.001");
    m_working.Friends[1] = QStringLiteral("010.000.000.002");
    m_working.FriendOn[0] = m_working.FriendOn[1] = true;
    m_working.PadSrc = QStringLiteral("5000");
    // Both copies start equal, so a reset before any change alters nothing.
    m_saved = m_working;
}

TSorelState TSorelModel::Factory()
{
    // Only the friends' addresses are set here; the rest are the defaults of TSorelState.
    TSorelState s;
    for (QString& f : s.Friends)
        f = QStringLiteral("0.0.0.0");
    return s;
}

void TSorelModel::SetLine(int baud, int format, int parityCode)
{
    std::lock_guard lock(m_lock);
    // Both copies are set, so that neither AT$RESET nor AT&W brings back another line.
    for (TSorelState* s : {&m_working, &m_saved}) {
        s->Ipr = baud;
        s->Format = format;
        s->ParityCode = parityCode;
    }
}

void TSorelModel::SetNotConfigured()
{
    std::lock_guard lock(m_lock);
    // Speed 0 makes Line return nothing, and AcceptsLine then takes a host at any settings.
    m_working.Ipr = m_saved.Ipr = 0;
}

void TSorelModel::SetImei(const QString& imei)
{
    std::lock_guard lock(m_lock);
    m_imei = imei;
}

QString TSorelModel::Imei() const
{
    std::lock_guard lock(m_lock);
    return m_imei;
}

TSorelState TSorelModel::State() const
{
    std::lock_guard lock(m_lock);
    return m_working;
}

void TSorelModel::SetState(const TSorelState& state)
{
    std::lock_guard lock(m_lock);
    m_working = m_saved = state;
}

TSorelState TSorelModel::Saved() const
{
    std::lock_guard lock(m_lock);
    return m_saved;
}

void TSorelModel::SetSpeedOnly(bool on)
{
    std::lock_guard lock(m_lock);
    m_speedOnly = on;
}

void TSorelModel::SetBannerOnOpen(bool on)
{
    std::lock_guard lock(m_lock);
    m_bannerOnOpen = on;
}

std::optional<TLineSettings> TSorelModel::Line() const
{
    std::lock_guard lock(m_lock);
    if (m_working.Ipr == 0)
        return std::nullopt;
    // SetLine and SetState store the format unchecked, so it is brought into the table's range
    // here.
    const TIcf& f = kIcf[qBound(1, m_working.Format, 6)];
    TLineSettings s;
    s.Baud = m_working.Ipr;
    s.DataBits = f.dataBits;
    // The parity code counts only for a format with parity: format 2 gives 8O1 with code 0 and 8E1
    // with code 1, while format 3 is 8N1 with either.
    s.Parity = !f.parity ? 'N' : m_working.ParityCode == 0 ? 'O' : 'E';
    s.StopBits = f.stopBits;
    return s;
}

QStringList TSorelModel::KeptNames() const
{
    // The settings the modem holds by name; its other vendor settings are
    // only stored as they come.
    return {QStringLiteral("+IPR"),   QStringLiteral("+ICF"),   QStringLiteral("+CGDCONT"),
            QStringLiteral("$FRIEND"), QStringLiteral("%CGPPP"), QStringLiteral("%CGPCO"),
            QStringLiteral("$PADSRC"), QStringLiteral("$PADDST"), QStringLiteral("$MDMID")};
}

QByteArray TSorelModel::Banner() const
{
    return "\r\nAT-Command Interpreter ready\r\n";
}

void TSorelModel::HostOpened()
{
    std::lock_guard lock(m_lock);
    TGsmModemModel::HostOpened();
    // A modem does not restart when a port is opened: drop the banner just
    // queued (the banner then comes only from a restart).
    if (!m_bannerOnOpen)
        TGsmModemModel::HostClosed();
}

// Without a line of its own the modem hears every host. In speed-only mode a host at 9600 7E1
// reaches a modem at 9600 8N1; otherwise the whole settings must be equal.
bool TSorelModel::AcceptsLine(const TLineSettings& host) const
{
    const std::optional<TLineSettings> own = Line();
    if (!own)
        return true;
    if (m_speedOnly)
        return host.Baud == own->Baud;
    return host == *own;
}

void TSorelModel::OnCommand(const QString& command)
{
    if (Silent())
        return;
    if (OnSignalCommand(command))
        return;
    // The capitals serve to recognise a command; values are cut from the command as it came, so
    // names and passwords keep their case.
    const QString upper = command.toUpper();
    // A change of the setting the modem keeps is answered as done.
    if (const qsizetype eq = command.indexOf(QLatin1Char('=')); eq > 2 && upper.startsWith(QLatin1String("AT"))
                                                                && KeepsOld(command.mid(2, eq - 2))) {
        // For AT+IPR=9600 the name looked up is +IPR. This comes before the checks of the value,
        // so a kept setting answers OK even to a value that would otherwise give ERROR.
        ReplyOk();
        return;
    }
    TSorelState& w = m_working;
    auto info = [&](const QString& text) { Info(text); };
    if (upper == QLatin1String("AT") || upper == QLatin1String("AT+IFC=0,0")) {
        ReplyOk();
    } else if (upper == QLatin1String("AT+IPR?")) {
        info(QStringLiteral("+IPR: %1").arg(w.Ipr));
    } else if (upper == QLatin1String("AT+ICF?")) {
        info(QStringLiteral("+ICF: %1,%2").arg(w.Format).arg(w.ParityCode));
    } else if (upper == QLatin1String("AT+CGSN")) {
        info(m_imei);
    } else if (upper == QLatin1String("AT+CGDCONT?")) {
        info(QStringLiteral("+CGDCONT: 1,\"IP\",\"%1\",\"0.0.0.0\",0,0").arg(w.Apn));
    } else if (upper == QLatin1String("AT$FRIEND?")) {
        // The leading line goes in even when empty, so that friend 1 stands at index 1 of the list
        // and friend 10 at index 10.
        QStringList lines{LeadingLine()};
        for (int i = 0; i < 10; ++i)
            lines << QStringLiteral("$FRIEND: %1,%2,\"%3\"").arg(i + 1).arg(w.FriendOn[i] ? 1 : 0).arg(w.Friends[i]);
        lines << QString() << QStringLiteral("OK");
        ReplyLines(lines);
    } else if (upper == QLatin1String("AT%CGPPP?")) {
        Info(QStringLiteral("%CGPPP: ") + w.Authentication, true);  // read at line 0
    } else if (upper == QLatin1String("AT$PADSRC?")) {
        info(QStringLiteral("$PADSRC: ") + w.PadSrc);
    } else if (upper == QLatin1String("AT&F")) {
        // The factory reset spares the modem's ID. It touches working memory only: without AT&W
        // after it, AT$RESET brings the saved settings back.
        const QString id = w.ModemId;
        w = Factory();
        w.ModemId = id;
        ReplyOk();
    } else if (upper == QLatin1String("AT&W")) {
        m_saved = w;
        ReplyOk();
    } else if (upper == QLatin1String("AT$RESET")) {
        // The OK goes out first, then the saved settings return and the banner marks the restart.
        // Changes not stored with AT&W are lost here.
        ReplyOk();
        w = m_saved;
        Send(Banner());
    } else if (upper.startsWith(QLatin1String("AT+IPR="))) {
        bool ok = false;
        const int baud = command.mid(7).toInt(&ok);
        // 0 is accepted too and leaves the modem without a fixed line, as SetNotConfigured does.
        static const QList<int> kSpeeds{0, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        if (!ok || !kSpeeds.contains(baud)) {
            ReplyError();
            return;
        }
        // OK is queued while the old speed is still set; after that AcceptsLine compares hosts
        // with the new one. The format command below keeps the same order.
        ReplyOk();
        w.Ipr = baud;
    } else if (upper.startsWith(QLatin1String("AT+ICF="))) {
        const QStringList args = command.mid(7).split(QLatin1Char(','));
        bool okF = false, okP = true;
        const int format = args.value(0).toInt(&okF);
        // AT+ICF=3 without a second number keeps the present parity code, which is why okP starts
        // as true.
        const int parity = args.size() > 1 ? args[1].toInt(&okP) : w.ParityCode;
        if (!okF || !okP || format < 1 || format > 6 || parity < 0 || parity > 1 || args.size() > 2) {
            ReplyError();
            return;
        }
        ReplyOk();
        w.Format = format;
        w.ParityCode = parity;
    } else if (upper.startsWith(QLatin1String("AT$FRIEND="))) {
        const QStringList args = command.mid(10).split(QLatin1Char(','));
        // Text that is not a number becomes 0 and is refused by the range check. Friends are
        // numbered from 1 in commands and from 0 in the arrays.
        const int n = args.value(0).toInt();
        if (n < 1 || n > 10 || args.size() < 3) {
            ReplyError();
            return;
        }
        w.FriendOn[n - 1] = args[1] == QLatin1String("1");
        w.Friends[n - 1] = FirstQuoted(command);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT+CGDCONT="))) {
        const QStringList quoted = SplitDelimited(command.mid(11), QLatin1Char(','));
        // The access point name is the third field, after the context number and the protocol
        // type; if it is missing, the name becomes empty.
        w.Apn = quoted.value(2);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT%CGPPP="))) {
        w.Authentication = command.mid(9);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT%CGPCO="))) {
        const QString pair = FirstQuoted(command);
        // Only the first comma separates: "user,pa,ss" gives the login user and the password
        // pa,ss.
        w.Login = pair.section(QLatin1Char(','), 0, 0);
        w.Password = pair.section(QLatin1Char(','), 1);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT$PADSRC="))) {
        w.PadSrc = command.mid(10);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT$PADDST="))) {
        w.PadDst = FirstQuoted(command);
        ReplyOk();
    } else if (upper.startsWith(QLatin1String("AT$MDMID="))) {
        w.ModemId = FirstQuoted(command);
        ReplyOk();
    } else if ((upper.startsWith(QLatin1String("AT$")) || upper.startsWith(QLatin1String("AT%")))
               && command.contains(QLatin1Char('='))) {
        // This general branch must stay behind the named settings, or it would take their commands
        // and their fields would not change.
        const int eq = command.indexOf(QLatin1Char('='));
        QString name = upper.left(eq);
        if (name == QLatin1String("AT$EVENT"))  // one entry per event and rule
            name += QLatin1Char('=') + command.mid(eq + 1).section(QLatin1Char(','), 0, 1);
        // AT$EVENT=5,1,2 is stored under AT$EVENT=5,1 with the value 5,1,2, so a rule for 5,2 gets
        // an entry of its own. The other names hold one value, the latest.
        w.Other[name] = command.mid(eq + 1);
        ReplyOk();
    } else {
        ReplyError();
    }
}

// ---- ASSV030 firmware ---------------------------------------------------------------

TAssv30FwModel::TAssv30FwModel()
{
    // ReadLine lists the fields in this order.
    m_fields = {{"baudrate", "9600"}, {"charsize", "8"},         {"parity", "N"},
                {"stop", "1"},        {"apn", "internet.vzlet"}, {"login", "user"},
                {"password", "pass"}, {"server1", "010.040.001.010"}};
}

void TAssv30FwModel::SetModemId(const QString& id)
{
    std::lock_guard lock(m_lock);
    m_id = id;
}

void TAssv30FwModel::SetVersion(const QString& version)
{
    std::lock_guard lock(m_lock);
    m_version = version;
}

void TAssv30FwModel::SetField(const QString& name, const std::optional<QString>& value)
{
    std::lock_guard lock(m_lock);
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            // A new value replaces the old one in place, so the field keeps its position and the
            // spelling of its name. No value removes the field; an unknown name with a value is
            // added at the end.
            if (value)
                m_fields[i].second = *value;
            else
                m_fields.removeAt(i);
            return;
        }
    if (value)
        m_fields.append({name, *value});
}

QString TAssv30FwModel::Field(const QString& name) const
{
    std::lock_guard lock(m_lock);
    for (const auto& f : m_fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return QString();
}

QString TAssv30FwModel::ReadLine() const
{
    std::lock_guard lock(m_lock);
    // Yields one line such as baudrate=9600,charsize=8,parity=N. Values are not quoted, so a comma
    // inside one would look like the start of another field.
    QStringList items;
    for (const auto& f : m_fields)
        items << f.first + QLatin1Char('=') + f.second;
    return items.join(QLatin1Char(','));
}

void TAssv30FwModel::SetBanner(const QByteArray& banner)
{
    std::lock_guard lock(m_lock);
    m_banner = banner;
}

void TAssv30FwModel::PowerCycle()
{
    std::lock_guard lock(m_lock);
    // The next opening then finds the adapter not running, so the host's first bytes do not cancel
    // the banner.
    m_running = false;
}

void TAssv30FwModel::HostOpened()
{
    std::lock_guard lock(m_lock);
    TGsmModemModel::HostOpened();
    // Remembers whether a command had been taken before this opening. If so, FromHost cancels the
    // banner at the first bytes, since the user has not switched the adapter off and on.
    m_restartAsked = m_running;
}

void TAssv30FwModel::FromHost(const QByteArray& data)
{
    std::lock_guard lock(m_lock);
    if (m_restartAsked) {
        // Spoken to before the restart's banner: the adapter was not restarted.
        CancelBanner();
        m_restartAsked = false;
    }
    TGsmModemModel::FromHost(data);
}

namespace {
// The fields "AT$VZLWRITE=" sets, in its order.
const char* const kWriteFields[] = {"baudrate", "charsize", "parity", "stop"};
} // namespace

QStringList TAssv30FwModel::KeptNames() const
{
    QStringList names{QStringLiteral("$VZLWRITE")};
    for (const char* field : kWriteFields)
        names << QLatin1String(field);
    return names;
}

QByteArray TAssv30FwModel::Banner() const
{
    std::lock_guard lock(m_lock);
    return m_banner;
}

void TAssv30FwModel::OnCommand(const QString& command)
{
    // Set ahead of the silence check, so a command left unanswered also counts as being spoken to.
    m_running = true;
    if (Silent())
        return;
    if (OnSignalCommand(command))
        return;
    const QString upper = command.toUpper();
    if (upper == QLatin1String("AT")) {
        ReplyOk();
    } else if (upper == QLatin1String("AT$MDMID?")) {
        ReplyInfo(m_id);
    } else if (upper == QLatin1String("AT$VZLVERSION")) {
        ReplyInfo(m_version);
    } else if (upper == QLatin1String("AT$VZLREAD")) {
        ReplyInfo(ReadLine());
    } else if (upper.startsWith(QLatin1String("AT$VZLWRITE="))) {
        // The pattern wants the four fields in this order and in small letters, so an incomplete
        // command gets ERROR and changes nothing. Group i + 1 is stored in field i of
        // kWriteFields: the two orders have to stay the same. For example,
        // baudrate=19200,charsize=8,parity=E,stop=1 sets the line to 19200 8E1.
        static const QRegularExpression kWrite(
            QStringLiteral("^baudrate=([0-9]+),charsize=([78]),parity=([NOE]),stop=([12])$"));
        const auto m = kWrite.match(command.mid(12));
        if (!m.hasMatch()) {
            ReplyError();
            return;
        }
        // A field the adapter keeps (or the whole command) is answered as done.
        for (int i = 0; i < 4; ++i)
            if (!KeepsOld(QLatin1String(kWriteFields[i])) && !KeepsOld(QStringLiteral("VZLWRITE")))
                SetField(QLatin1String(kWriteFields[i]), m.captured(i + 1));
        ReplyOk();
    } else {
        ReplyError();
    }
}

} // namespace orven::sim
