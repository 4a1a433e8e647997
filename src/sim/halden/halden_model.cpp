/*
 * Answers queries, sets and SAVE against two copies of the settings, both filled by the
 * constructor. A set must pass Accepts and then changes m_working only; SAVE copies that to
 * m_saved. Queries read m_working unless m_raw holds a replacement reply for the name. KeptNames
 * lists the saved names without the two that OnCommand refuses to change.
 */
#include "halden_model.h"
#include <QRegularExpression>

namespace orven::sim {

THaldenModel::THaldenModel(bool bannerA) : m_bannerA(bannerA)
{
    m_saved = {
        {"MDMID", "HD0042317"},
        {"VERSION", "2.4.1 build 77"},
        {"MODE", "ROUTER"},
        {"BAND", "2"},
        {"POWER", "10"},
        {"NETKEY", "orven-net.01"},
        {"PORT1", "9600,8,N,1,200,5000"},
    };
    m_working = m_saved;
}

QByteArray THaldenModel::Banner() const
{
    return m_bannerA ? "\r\nORVEN-HALDENA READY\r\n" : "\r\nORVEN-HALDEN READY\r\n";
}

QStringList THaldenModel::KeptNames() const
{
    std::lock_guard lock(m_lock);
    QStringList names = m_saved.keys();
    names.removeOne(QStringLiteral("MDMID"));
    names.removeOne(QStringLiteral("VERSION"));
    return names;
}

bool THaldenModel::Accepts(const QString& name, const QString& value) const
{
    bool ok = false;
    if (name == QLatin1String("MODE"))
        return QStringList{"ROUTER", "CANPROXY", "RS485", "MONITOR"}.contains(value);
    if (name == QLatin1String("BAND")) {
        const int v = value.toInt(&ok);
        return ok && v >= 1 && v <= 3;
    }
    if (name == QLatin1String("POWER")) {
        // Both ends are allowed: -16 and 14 pass, while 15 or text that is not a number gives
        // ERROR.
        const int v = value.toInt(&ok);
        return ok && v >= -16 && v <= 14;
    }
    if (name == QLatin1String("NETKEY")) {
        static const QRegularExpression kKey(QStringLiteral("^[A-Za-z0-9.-]{1,60}$"));
        return kKey.match(value).hasMatch();
    }
    if (name == QLatin1String("PORT1")) {
        // Checks the form and not the ranges: "9600,8,N,1,200,5000" passes, and so does
        // "1,8,N,1,0,0".
        static const QRegularExpression kPort(QStringLiteral("^[0-9]+,[78],[NOE],[12],[0-9]+,[0-9]+$"));
        return kPort.match(value).hasMatch();
    }
    return false;
}

void THaldenModel::OnCommand(const QString& command)
{
    // A command that cannot be parsed gets no reply from here, not even ERROR.
    TAtCommand at;
    if (!ParseCommand(command, at))
        return;
    const QString& name = at.Name;
    if (at.Query) {
        // Tested first, so a replacement works even for a name m_working lacks.
        if (m_raw.contains(name))
            ReplyInfo(m_raw.value(name));
        else if (m_working.contains(name))
            ReplyInfo(name + QStringLiteral(": ") + m_working.value(name));
        else
            ReplyError();
        return;
    }
    if (!at.Set) {
        if (name == QLatin1String("SAVE")) {
            m_saved = m_working;
            ReplyOk();
        } else {
            ReplyError();
        }
        return;
    }
    const QString& value = at.Value;
    // Unknown names end here too, since Accepts returns false for them.
    if (name == QLatin1String("MDMID") || name == QLatin1String("VERSION") || !Accepts(name, value)) {
        ReplyError();
        return;
    }
    // A device that answers the change as done and keeps the old value.
    if (!KeepsOld(name))
        m_working[name] = value;
    ReplyOk();
}

} // namespace orven::sim
