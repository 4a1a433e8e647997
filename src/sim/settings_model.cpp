/*
 * Holds an AT device's settings in a working and a saved map and takes AT$ commands apart for the
 * models built on it. Opening the port and a power cycle both copy the saved map over the working
 * one first, then let the base class go on.
 */
#include "settings_model.h"

namespace orven::sim {

QString TSettingsAtModel::Value(const QString& name) const
{
    std::lock_guard lock(m_lock);
    return m_working.value(name);
}

QString TSettingsAtModel::SavedValue(const QString& name) const
{
    std::lock_guard lock(m_lock);
    return m_saved.value(name);
}

void TSettingsAtModel::SetValue(const QString& name, const QString& value)
{
    std::lock_guard lock(m_lock);
    m_working[name] = value;
    m_saved[name] = value;
}

void TSettingsAtModel::SetRawReply(const QString& name, const QString& line)
{
    std::lock_guard lock(m_lock);
    if (line.isEmpty())
        m_raw.remove(name);
    else
        m_raw[name] = line;
}

bool TSettingsAtModel::ParseCommand(const QString& command, TAtCommand& out)
{
    const QString upper = command.toUpper();
    if (upper == QLatin1String("AT")) {
        ReplyOk();
        return false;
    }
    if (!upper.startsWith(QLatin1String("AT$"))) {
        ReplyError();
        return false;
    }
    // The first equals sign splits the command: AT$apn=a=B? gives the name APN and the value a=B?,
    // with its case kept. A question mark makes a query only when there is no equals sign.
    const QString body = command.mid(3);
    const int eq = body.indexOf(QLatin1Char('='));
    out.Set = eq >= 0;
    out.Query = eq < 0 && body.endsWith(QLatin1Char('?'));
    out.Name = (out.Set ? body.left(eq) : out.Query ? body.chopped(1) : body).toUpper();
    out.Value = out.Set ? body.mid(eq + 1) : QString();
    return true;
}

void TSettingsAtModel::LoseUnsaved()
{
    std::lock_guard lock(m_lock);
    m_working = m_saved;
}

void TSettingsAtModel::HostOpened()
{
    LoseUnsaved();
    TAtDeviceModel::HostOpened();
}

void TSettingsAtModel::PowerCycle()
{
    LoseUnsaved();
    Restart();
}

} // namespace orven::sim
