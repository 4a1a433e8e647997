/*
 * Carries the widget-free part of a panel: whether a control is usable, locking while a job runs,
 * and saving or loading a settings section. Flags are changed under a TUpdate, whose destructor
 * tells the view when the outermost one ends. The two section functions return the message to show
 * and leave showing it to the caller.
 */
#include "panel_state.h"
#include "settings_ini.h"
#include "job/app_core.h"

namespace orven {

bool TPanelControls::IsEnabled(int id) const
{
    // One disabled or hidden box on the way up is enough to make the control unusable. m_parentOf
    // must end at -1, or the walk never stops.
    for (int c = id; c >= 0; c = m_parentOf(c))
        if (!m_c[c].Enabled || !m_c[c].Visible)
            return false;
    return true;
}

QString TPanelControls::ListText(int id) const
{
    const TPanelControlState& c = m_c[id];
    return c.ItemIndex >= 0 ? c.Items.value(c.ItemIndex) : QString();
}

void TPanelControls::SetEnabled(std::initializer_list<int> ids, bool on)
{
    TUpdate u(*this);
    for (int id : ids)
        m_c[id].Enabled = on;
}

void TPanelControls::SetLocked(int root, TAppCore& app, bool locked)
{
    // A refused unlock skips EndBusy as well, so the application stays busy; drop the hold before
    // the final unlock.
    if (!locked && m_lockHeld)
        return;
    TUpdate u(*this);
    m_c[root].Enabled = !locked;
    if (locked)
        app.BeginBusy();
    else
        app.EndBusy();
}

TPanelMessage SavePanelSection(const QString& fileName, const std::function<void(TSettingsIniFile&)>& write)
{
    TSettingsIniFile ini;
    QString error;
    if (!ini.Open(fileName, false, error))
        return {TPanelMessage::Error, QStringLiteral("Ошибка"), error};
    write(ini);
    if (!ini.Save(error))
        return {TPanelMessage::Error, QStringLiteral("Ошибка"), error};
    return {TPanelMessage::Information, QStringLiteral("Информация"), QStringLiteral("Настройки успешно сохранены!")};
}

TPanelMessage LoadPanelSection(const QString& fileName, const QString& section, const QString& doneCaption,
                               const std::function<void(const TSettingsIniFile&)>& read)
{
    TSettingsIniFile ini;
    QString error;
    if (!ini.Open(fileName, true, error))
        return {TPanelMessage::Error, QStringLiteral("Ошибка"), error};
    if (!ini.HasSection(section))
        return {TPanelMessage::Warning, QStringLiteral("Внимание"),
                QStringLiteral("В файле конфигурации не обнаружены настройки")};
    // Each failed check returns before read is called, so values from a rejected section never
    // reach the panel.
    if (!ini.CheckSection(section, error))
        return {TPanelMessage::Error, QStringLiteral("Ошибка"), error};
    read(ini);
    return {TPanelMessage::Information, doneCaption, QStringLiteral("Настройки успешно загружены!")};
}

} // namespace orven
