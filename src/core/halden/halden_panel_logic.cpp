/*
 * Holds the state of the modem's panel as an array of control states and applies the rules that
 * link them, without a window. Input is stored in a control and passed to RunHandler, which sends
 * the port lists to the port rules and the other settings to JudgeRow. These rules compare the
 * controls with the record last read and update the change and invalid flags, from which the write
 * button is decided. The read record therefore has to be filled before its values are shown or
 * judged.
 */
#include "halden_panel_logic.h"
#include "halden/halden_rows.h"
#include "line_codes.h"
#include "halden/settings_halden.h"
#include "shell/settings_ini.h"
#include "shell/text_rules.h"

namespace orven {

using namespace hc;

namespace {

const char* const kSection = "Network setting Halden";
// sDeviceHaldenChange pairs this array with its presets by position, so the order speed, data
// bits, stop bits, parity must be the same in both.
const int kPortLists[4] = {sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden};

// The box that holds each control (-1: none).
int ParentOf(int id)
{
    switch (id) {
    case pHalden: return -1;
    case cbModeHalden:
    case lModeHalden:
    case cbChannelHalden:
    case lChannelHalden:
    case ePowerHalden:
    case lPowerHalden:
    case eAccessKeyHalden:
    case lAccessKeyHalden: return pNetworkSetHalden;
    case sDeviceHalden:
    case sSpeedHalden:
    case lSpeedHalden:
    case sBitHalden:
    case lBitHalden:
    case sStopBitHalden:
    case lStopBitHalden:
    case sParityHalden:
    case lParityHalden: return pSetPortHalden;
    // A control that is not named above lands in the outer box, so a new control of an inner box
    // needs its own case.
    default: return pHalden;
    }
}

} // namespace

THaldenPanelLogic::THaldenPanelLogic(TAppCore& app) : TPanelControls(hc::kCount, ParentOf), App(app)
{
    RegisterHaldenSecrets();
    m_read = kDefaultSettingsHalden;
    m_new = kDefaultSettingsHalden;
    // Each setting's caption as its row gives it; the headings and buttons are the panel's own.
    for (const THaldenRow& r : HaldenRows().Rows())
        if (r.Caption >= 0)
            m_c[r.Caption].Text = QString::fromUtf8(HaldenRows().Desc(r).Caption);
    m_c[Label10].Text = QStringLiteral("Настройки сетевого соединения");
    m_c[bReadSetHalden].Text = QStringLiteral("Определение настроек");
    m_c[bWriteSetHalden].Text = QStringLiteral("Запись настроек");
    m_c[cbModeHalden].Items = HaldenModes();
    m_c[cbChannelHalden].Items = {QStringLiteral("1) 864-865МГц"), QStringLiteral("2) 866-868МГц"),
                                  QStringLiteral("3) 868.7-869.2МГц")};
    m_c[ePowerHalden].Text = QStringLiteral("0");
    m_c[eAccessKeyHalden].MaxLength = kHaldenKeyMax;
    QStringList meters{QStringLiteral("Нажать для выбора прибора учета:")};
    // The prompt takes index 0 and table entry 0 is skipped, so list and table indexes agree: list
    // item 3 is MeterTable[3].
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    m_c[sDeviceHalden].Items = meters;
    m_c[sDeviceHalden].ItemIndex = 0;
    // Meter presets and the line-code functions address these lists by index, so the order carries
    // meaning: 9600 is index 5.
    m_c[sSpeedHalden].Items = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    m_c[sBitHalden].Items = {"7", "8"};
    m_c[sStopBitHalden].Items = {"1", "2"};
    m_c[sParityHalden].Items = {"None", "Odd", "Even"};
    // EnablePortControls later switches on the lists and the read button, ShowReadSettings the
    // boxes and their headings, and UpdateWriteButton the write button.
    for (int id : {int(Label10), int(pNetworkSetHalden), int(Label9), int(pSetPortHalden), int(sSpeedHalden),
                   int(sBitHalden), int(sStopBitHalden), int(sParityHalden), int(bReadSetHalden),
                   int(bWriteSetHalden)})
        m_c[id].Enabled = false;
}

// ---- input --------------------------------------------------------------------------

void THaldenPanelLogic::SetText(int editId, const QString& text)
{
    TUpdate u(*this);
    PutText(editId, text);
}

void THaldenPanelLogic::SelectItem(int listId, int index)
{
    TUpdate u(*this);
    THaldenControlState& c = m_c[listId];
    // An index outside the list becomes -1, no selection: in a list of three, 3 gives -1. The
    // handler still runs, so the flags follow.
    c.ItemIndex = index >= 0 && index < c.Items.size() ? index : -1;
    RunHandler(listId);
}

void THaldenPanelLogic::PutText(int id, const QString& text)
{
    m_c[id].Text = text;
    RunHandler(id);
}

void THaldenPanelLogic::RunHandler(int id)
{
    switch (id) {
    case sDeviceHalden: sDeviceHaldenChange(); break;
    case sSpeedHalden:
    case sBitHalden:
    case sStopBitHalden:
    case sParityHalden: advancedSettingsChange(); break;
    default:
        // A control without a row, or whose row has no change flag, has no rule to run.
        if (const THaldenRow* r = HaldenRows().OfControl(id); r && r->Changed)
            JudgeRow(*r);
        break;
    }
}

void THaldenPanelLogic::JudgeRow(const THaldenRow& r)
{
    TUpdate u(*this);
    // Judge gets the flags to update, and the write button depends on them, so the button is set
    // afterwards.
    HaldenRows().Judge(r, m_c, m_read, m_new, m_changed, m_invalid);
    UpdateWriteButton();
}

bool THaldenPanelLogic::eAccessKeyHaldenKeyPress(QChar key) { return IsAllowedKey(key, false); }

bool THaldenPanelLogic::ePowerHaldenKeyPress(QChar key, int from, int length)
{
    // Codes below 32 are control keys such as Backspace and must pass for editing to work.
    if (key.unicode() < 32 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return true;
    // The "-" goes to the very start of what stays once the selection is replaced.
    QString stays = m_c[ePowerHalden].Text;
    stays.remove(from, length);
    // With "-15" fully selected nothing stays, so a new "-" is accepted. With the cursor at the
    // start and no selection "-15" stays, and a second "-" is refused.
    if (key == QLatin1Char('-') && from == 0 && !stays.contains(QLatin1Char('-'))) {
        TUpdate u(*this);
        // Three characters leave room for the sign and two digits.
        m_c[ePowerHalden].MaxLength = 3;
        return true;
    }
    return false;
}

bool THaldenPanelLogic::cbChannelHaldenKeyPress(QChar key)
{
    return key.unicode() < 32 || (key >= QLatin1Char('1') && key <= QLatin1Char('7'));
}

// ---- change rules -------------------------------------------------------------------

void THaldenPanelLogic::SetMark(int label, bool on)
{
    m_c[label].Marked = on;
}

void THaldenPanelLogic::cbModeHaldenChange() { RunHandler(cbModeHalden); }
void THaldenPanelLogic::cbChannelHaldenChange() { RunHandler(cbChannelHalden); }
void THaldenPanelLogic::ePowerHaldenChange() { RunHandler(ePowerHalden); }
void THaldenPanelLogic::eAccessKeyHaldenChange() { RunHandler(eAccessKeyHalden); }

void THaldenPanelLogic::sDeviceHaldenChange()
{
    TUpdate u(*this);
    const int index = m_c[sDeviceHalden].ItemIndex;
    const bool advanced = index == MeterListCount() - 1;
    if (!advanced) {
        // No selection (-1) or an index above 100 falls back to entry 0, which keeps the table
        // index within 0 to 100.
        const TStructSetDevice& e = App.Meters.MeterTable[index >= 0 && index <= 100 ? index : 0];
        const int presets[4] = {e.SpeedIndex, e.DataBitsIndex, e.StopBitsIndex, e.ParityIndex};
        for (int i = 0; i < 4; ++i) {
            THaldenControlState& list = m_c[kPortLists[i]];
            // A preset that the list does not have leaves that list without a selection, which
            // CheckPortLists then marks invalid.
            list.ItemIndex = presets[i] >= 0 && presets[i] < list.Items.size() ? presets[i] : -1;
        }
    } else {
        // ShowReadPort would otherwise select the meter type of the read record and undo the
        // choice just made, so the flag is off for this one call.
        SyncMeterType = false;
        ShowReadPort();
        SyncMeterType = true;
    }
    bool allSelected = true;
    for (int id : kPortLists)
        allSelected = allSelected && m_c[id].ItemIndex >= 0;
    m_c[Label9].Enabled = index > 0 && !App.Link.SelectedPort().isEmpty() && allSelected;
    SetPortListsEnabled(advanced);
    // Choosing a meter type counts as a change even if its presets equal the port that was read.
    // The free entry shows the read port again, so there is nothing to write yet.
    m_changed.PortChanged = !advanced;
    SetMark(Label9, !advanced);
    // CheckPortLists looks at PortChanged and the write button at PortInvalid, so these steps must
    // keep this order.
    CheckPortLists();
    UpdateWriteButton();
}

void THaldenPanelLogic::advancedSettingsChange()
{
    TUpdate u(*this);
    // The meter type is part of the comparison, so equal line settings under another meter type
    // still count as a change.
    const bool same = m_c[sSpeedHalden].ItemIndex == SpeedToIndex(m_read.Speed)
                      && m_c[sBitHalden].ItemIndex == DataBitsToIndex(m_read.DataBits)
                      && m_c[sStopBitHalden].ItemIndex == StopBitsToIndex(m_read.StopBits)
                      && m_c[sParityHalden].ItemIndex == ParityToIndex(m_read.Parity)
                      && m_c[sDeviceHalden].ItemIndex == m_read.MeterIndex;
    m_changed.PortChanged = !same;
    SetMark(Label9, !same);
    CheckPortLists();
    UpdateWriteButton();
}

void THaldenPanelLogic::CheckPortLists()
{
    bool bad = false;
    for (int id : kPortLists) {
        // An empty list is invalid only while the port is due to be written; after a reset all
        // four are empty and none is marked.
        m_c[id].Invalid = m_changed.PortChanged && m_c[id].ItemIndex < 0;
        bad = bad || m_c[id].Invalid;
    }
    m_invalid.PortInvalid = bad;
}

bool THaldenPanelLogic::CanWrite() const
{
    // While the meter list shows its prompt, index 0, nothing can be written, not even a changed
    // radio setting.
    return m_c[sDeviceHalden].ItemIndex != 0 && m_changed.Any() && !m_invalid.Any();
}

void THaldenPanelLogic::UpdateWriteButton()
{
    m_c[bWriteSetHalden].Enabled = CanWrite();
}

// ---- operations ---------------------------------------------------------------------

void THaldenPanelLogic::ResetFrame()
{
    TUpdate u(*this);
    ClearSettings();
    // ClearSettings runs the edits' rules, so the marks are cleared after it.
    ResetHighlights();
    // The lists are set directly, not through SelectItem, so no port rule runs and PortChanged
    // stays false.
    for (int id : kPortLists)
        m_c[id].ItemIndex = -1;
    m_c[sDeviceHalden].ItemIndex = 0;
    SetPortListsEnabled(false);
    m_c[eImeiHalden].Text.clear();
    m_c[eVersionHalden].Text.clear();
}

void THaldenPanelLogic::ClearSettings()
{
    TUpdate u(*this);
    // Records and flags are reset before the edits are filled, because PutText runs rules that
    // compare with the read record.
    m_read = kDefaultSettingsHalden;
    m_new = kDefaultSettingsHalden;
    m_changed = THaldenChanges{};
    m_invalid = THaldenInvalids{};
    for (const THaldenRow& r : HaldenRows().Edited())
        m_c[r.Control].Invalid = false;
    for (int id : kPortLists)
        m_c[id].Invalid = false;
    m_c[cbModeHalden].ItemIndex = -1;
    m_c[cbChannelHalden].ItemIndex = -1;
    PutText(ePowerHalden, QStringLiteral("0"));
    PutText(eAccessKeyHalden, QString());
    m_c[eImeiHalden].Text.clear();
    m_c[eVersionHalden].Text.clear();
}

void THaldenPanelLogic::ShowHeld(const TSettingsHalden& held, const THaldenChanges& changed)
{
    TUpdate u(*this);
    // The radio settings, each judged again by its own rule against what
    // the device holds; then the port.
    for (const THaldenRow& r : HaldenRows().Edited())
        if (changed.*r.Changed)
            r.Put(m_read, r.Get(held));
    // Every edited row is judged, so a control that already agrees with the device is treated
    // alike whether or not it was just written.
    for (const THaldenRow& r : HaldenRows().Edited())
        JudgeRow(r);
    if (changed.PortChanged) {
        m_read.Speed = held.Speed;
        m_read.DataBits = held.DataBits;
        m_read.Parity = held.Parity;
        m_read.StopBits = held.StopBits;
        // The meter type is the panel's own choice: the device holds its line.
        m_read.MeterIndex = m_c[sDeviceHalden].ItemIndex;
        // The meter index now equals the list's own selection, so only the four line settings
        // decide whether the port still counts as changed.
        advancedSettingsChange();
    }
    UpdateWriteButton();
}

void THaldenPanelLogic::ResetHighlights()
{
    TUpdate u(*this);
    // Only the marks go. The change flags stay, so this alone does not alter what CanWrite
    // answers.
    for (const THaldenRow& r : HaldenRows().Rows())
        if (r.Changed && r.Caption >= 0)
            m_c[r.Caption].Marked = false;
}

void THaldenPanelLogic::EnablePortControls() { SetEnabled({sDeviceHalden, sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden, bReadSetHalden}, true); }

void THaldenPanelLogic::DisablePortControls() { SetEnabled({sDeviceHalden, sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden, bReadSetHalden}, false); }

void THaldenPanelLogic::SetPortListsEnabled(bool on) { SetEnabled({sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden}, on); }

void THaldenPanelLogic::LockPanel() { SetLocked(pHalden, App, true); }

void THaldenPanelLogic::UnlockPanel() { SetLocked(pHalden, App, false); }

void THaldenPanelLogic::DisableWriteButton() { SetEnabled({bWriteSetHalden}, false); }

void THaldenPanelLogic::ShowReadPort()
{
    TUpdate u(*this);
    if (SyncMeterType)
        m_c[sDeviceHalden].ItemIndex = m_read.MeterIndex >= 0 && m_read.MeterIndex < MeterListCount() ? m_read.MeterIndex : -1;
    const int speed = SpeedToIndex(m_read.Speed);
    // The list has ten speeds, so an index of 10 or more selects nothing.
    m_c[sSpeedHalden].ItemIndex = speed < m_c[sSpeedHalden].Items.size() ? speed : -1;
    m_c[sBitHalden].ItemIndex = DataBitsToIndex(m_read.DataBits);
    m_c[sParityHalden].ItemIndex = ParityToIndex(m_read.Parity);
    m_c[sStopBitHalden].ItemIndex = StopBitsToIndex(m_read.StopBits);
}

void THaldenPanelLogic::ShowReadSettings()
{
    TUpdate u(*this);
    // An edit set from the read runs its rule; a list does not.
    for (const THaldenRow& r : HaldenRows().Rows()) {
        if (r.How == TRowControl::None)
            continue;
        ShowValue(r.How, r.Get(m_read), m_c[r.Control]);
        if (r.How == TRowControl::Edit)
            RunHandler(r.Control);
    }
    for (int id : {Label10, Label9, pNetworkSetHalden, pSetPortHalden})
        m_c[id].Enabled = true;
    // A count above zero tells OpenWithoutDevice that the panel has already been filled.
    ++m_shownReads;
}

void THaldenPanelLogic::DisablePortPanel()
{
    TUpdate u(*this);
    // Only the box is disabled here; the lists inside keep their selections and their own enabled
    // state.
    m_c[pSetPortHalden].Enabled = false;
}

void THaldenPanelLogic::DisableNetworkPanel()
{
    TUpdate u(*this);
    m_c[pNetworkSetHalden].Enabled = false;
}

QString THaldenPanelLogic::BuildPortString() const
{
    // The indexes go in as data bits, parity, stop bits, which is not the order of kPortLists.
    return BuildMeterPortString(App.Meters, ListText(sSpeedHalden), m_c[sBitHalden].ItemIndex,
                                m_c[sParityHalden].ItemIndex, m_c[sStopBitHalden].ItemIndex,
                                m_c[sDeviceHalden].ItemIndex);
}

// ---- pop-up menu --------------------------------------------------------------------

THaldenMessage THaldenPanelLogic::SaveNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    // The values come from the controls, so edits not yet written to the device are saved too.
    return SavePanelSection(fileName, [&](TSettingsIniFile& ini) { HaldenRows().Save(ini, section, m_c); });
}

THaldenMessage THaldenPanelLogic::LoadNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    return LoadPanelSection(fileName, section, QString(), [&](const TSettingsIniFile& ini) {
        TUpdate u(*this);
        // Each row handed to the callback is judged like typed input, so loaded values are
        // compared with the read record and can be written.
        HaldenRows().Load(ini, section, m_c, [this](const THaldenRow& r) { JudgeRow(r); });
    });
}

void THaldenPanelLogic::miPrevNetworkSetHaldenClick()
{
    TUpdate u(*this);
    ShowReadSettings();
    // Lists shown from the read record do not run their rules, so the pending record and the flags
    // are handled here before the write button is decided.
    HaldenRows().Restore(m_c, m_new, m_changed, m_invalid);
    UpdateWriteButton();
}

} // namespace orven
