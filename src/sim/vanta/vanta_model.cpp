/*
 * Simulates how a device of one kind and firmware version answers settings commands. OnCommand
 * parses a command, asks Knows whether this kind and version has it in that form, then reads or
 * changes m_working. Knows rests on Compare, which ranks m_version against the reference of the
 * kind, so SetVersion also changes which commands are answered. A plain SAVE copies m_working over
 * m_saved.
 */
#include "vanta_model.h"
#include <QRegularExpression>

namespace orven::sim {

namespace {

const char* Reference(TVantaModel::TKind kind)
{
    switch (kind) {
    case TVantaModel::Vanta: return "5.3.4724.26034";
    case TVantaModel::VantaLite: return "1.5.552.2922";
    case TVantaModel::VantaL: return "1.2.232.1221";
    default: return "";
    }
}

} // namespace

TVantaModel::TVantaModel(TKind kind, const QString& version)
    : m_kind(kind), m_version(version.isEmpty() ? DefaultVersion(kind) : version)
{
    m_saved = {
        {"MDMID", "861234567890123"},
        {"APN", "internet"},
        {"KEEPALIVE", "60"},
        {"SERVER1", "10.0.0.1"},
        {"SERVER2", "10.0.0.2"},
        {"LOGIN", "gdata"},
        {"PASSW", "gdata"},
        {"TCPPORT", "8080"},
        {"CTIMEOUT", "5"},
        {"DEVMODE", "1"},
        {"PROFILE1", "11"},
        {"PORT1", "9600,8,N,1,200,5000"},
        {"PROFILE2", "99"},
        {"PORT2", "19200,8,E,2,200,5000"},
        {"ACTPORT", "1"},
        {"MONITOR", "1"},
        {"SMSPIN", "DISABLED"},
        {"SIMPIN", "DISABLED"},
        {"WPWRUP", "3000"},
        {"INITTIME", "1000"},
        {"PWRDNTIME", "2000"},
    };
    if (kind == VantaL && Compare() == 0)
        m_saved["PROFILE1"] = "8080";  // this firmware keeps the TCP port there
    m_working = m_saved;
}

QString TVantaModel::DefaultVersion(TKind kind)
{
    switch (kind) {
    case Vanta: return QStringLiteral("5.3.4725.100");
    case VantaLite: return QStringLiteral("1.5.560.10");
    case VantaL: return QStringLiteral("1.2.240.5");
    default: return QStringLiteral("2.1.100.7");
    }
}

void TVantaModel::SetVersion(const QString& version)
{
    std::lock_guard lock(m_lock);
    m_version = version;
}

QString TVantaModel::Version() const
{
    std::lock_guard lock(m_lock);
    return m_version;
}

QByteArray TVantaModel::Banner() const
{
    switch (m_kind) {
    case Vanta: return "\r\nORVEN-VANTA READY\r\n";
    case VantaLite: return "\r\nORVEN-VANTALITE READY\r\n";
    case VantaL: return "\r\nORVEN-VANTAL READY\r\n";
    default: return "\r\nORVEN-BRILL READY\r\n";
    }
}

int TVantaModel::Compare() const
{
    if (m_kind == Brill)
        return 1;
    const QStringList have = m_version.split('.');
    const QStringList ref = QString::fromLatin1(Reference(m_kind)).split('.');
    for (int i = 0; i < 4; ++i) {
        const int a = have.value(i).toInt(), b = ref.value(i).toInt();
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}

bool TVantaModel::Knows(const QString& name, bool query) const
{
    static const QStringList kCommon{"MDMID", "VERSION", "PROFILE1", "PORT1", "APN",   "KEEPALIVE",
                                     "SERVER1", "SERVER2", "LOGIN",  "PASSW", "PPPCLR", "SAVE"};
    // The conditional covers both names before it: MDMID and VERSION can be queried but not set,
    // while the other common names pass either way.
    if (kCommon.contains(name))
        return name == QLatin1String("MDMID") || name == QLatin1String("VERSION") ? query : true;
    // An equal version is not newer. A VantaL matches none of the cases below, so it has the
    // common commands alone.
    const bool newer = Compare() == 1;
    const bool vantaNewer = m_kind == Vanta && newer;
    const bool brill = m_kind == Brill;
    if (name == QLatin1String("DEVMODE"))
        return vantaNewer || m_kind == VantaLite || brill;
    if (name == QLatin1String("PROFILE2") || name == QLatin1String("PORT2"))
        return m_kind == Vanta || brill;
    if (name == QLatin1String("TCPPORT") || name == QLatin1String("CTIMEOUT"))
        return vantaNewer || m_kind == VantaLite || brill;
    if (name == QLatin1String("WPWRUP") || name == QLatin1String("INITTIME") || name == QLatin1String("PWRDNTIME")
        || name == QLatin1String("MONITOR"))
        return brill;
    if (name == QLatin1String("SMSPIN"))  // a Vanta Lite takes a new SMS PIN at any version, reports it when newer
        return vantaNewer || brill || (m_kind == VantaLite && (newer || !query));
    if (name == QLatin1String("SIMPIN"))
        return vantaNewer || brill || (m_kind == VantaLite && newer);
    if (name == QLatin1String("ACTPORT"))
        return vantaNewer || brill;
    return false;
}

QStringList TVantaModel::KeptNames() const
{
    std::lock_guard lock(m_lock);
    QStringList names;
    // Asking with query false keeps the settable names, so MDMID drops out although it is stored.
    // PPPCLR has no stored value and is added by hand.
    for (auto it = m_saved.keyBegin(); it != m_saved.keyEnd(); ++it)
        if (Knows(*it, false))
            names << *it;
    names << QStringLiteral("PPPCLR");  // answered as done, the credentials left as they were
    return names;
}

QString TVantaModel::Reply(const QString& name) const
{
    const QString v = m_working.value(name);
    if (name == QLatin1String("VERSION"))
        return QStringLiteral("VERSION: ") + m_version;
    if (name == QLatin1String("SMSPIN"))
        return QStringLiteral("SMSPIN: SMS ") + v;
    if (name == QLatin1String("SIMPIN"))
        return QStringLiteral("SIMPIN: PIN ") + v;
    return name + QStringLiteral(": ") + v;
}

void TVantaModel::OnCommand(const QString& command)
{
    TAtCommand at;
    if (!ParseCommand(command, at))
        return;
    const QString& name = at.Name;
    const QString& value = at.Value;
    const bool query = at.Query;
    // Checked before anything else, so a name this kind or version lacks gets the same error for a
    // query and for a change.
    if (!Knows(name, query)) {
        ReplyError();
        return;
    }
    if (query) {
        ReplyInfo(Reply(name));
        return;
    }
    if (name == QLatin1String("SAVE") && !at.Set) {
        m_saved = m_working;
        ReplyOk();
        return;
    }
    if (name == QLatin1String("PPPCLR") && !at.Set) {
        // Kept: answered as done, the credentials left as they were.
        if (!KeepsOld(name)) {
            m_working["LOGIN"].clear();
            m_working["PASSW"].clear();
        }
        ReplyOk();
        return;
    }
    if (!at.Set) {
        ReplyError();
        return;
    }
    // The format is checked before KeepsOld, so a malformed value is an error even on a device
    // that keeps its old settings. "9600,8,N,1" fails because two more numbers must follow.
    if (name.startsWith(QLatin1String("PORT"))) {
        static const QRegularExpression kPort(QStringLiteral("^[0-9]+,[78],[NOE],[12],[0-9]+,[0-9]+$"));
        if (!kPort.match(value).hasMatch()) {
            ReplyError();
            return;
        }
    }
    // A device that takes the change and silently keeps what it had.
    if (KeepsOld(name)) {
        ReplyOk();
        return;
    }
    // The working value is the state, not the code that was sent: "0" gives DISABLED, another
    // value ENABLED, and a later SIMPIN query answers "SIMPIN: PIN ENABLED".
    if (name == QLatin1String("SMSPIN") || name == QLatin1String("SIMPIN")) {
        m_working[name] = value == QLatin1String("0") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
        ReplyOk();
        return;
    }
    m_working[name] = value;
    ReplyOk();
}

} // namespace orven::sim
