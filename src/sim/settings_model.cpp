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
