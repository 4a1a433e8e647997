/*
 * Keeps the lists, marks and enabled flags of four port columns, and works out from them whether a
 * write is possible. Most input ends in onSettingsChange, which compares each column's list
 * indexes with m_state and derives the marks and the write flag from the result. ResetFrame clears
 * both sides, ShowReadSettings copies m_state into the lists, and ShowHeld replaces parts of
 * m_state while the lists stay. Port arguments count from 1, but m_ports and m_state are indexed
 * from 0.
 */
#include "quill_panel_logic.h"
#include "line_codes.h"

namespace orven {

TQuillPanelLogic::TQuillPanelLogic(TAppCore& app) : App(app)
{
    QStringList meters{QStringLiteral("Нажать для выбора прибора учета:")};
    // Starts at 1 because the prompt takes the place of table entry 0. A list index is therefore
    // also a MeterTable index, which sDeviceChange relies on when it passes ItemIndex on.
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    static const char* const kCaptions[kQuillPorts] = {"1-й порт", "2-й порт", "3-й порт", "4-й порт"};
    for (int i = 0; i < kQuillPorts; ++i) {
        TQuillPortControls& p = m_ports[i];
        p.Caption = QString::fromUtf8(kCaptions[i]);
        p.Lists[qlDevice].Items = meters;
        p.Lists[qlSpeed].Items = QuillSpeedItems();
        p.Lists[qlBit].Items = {QStringLiteral("7"), QStringLiteral("8")};
        p.Lists[qlStopBit].Items = {QStringLiteral("1"), QStringLiteral("2")};
        p.Lists[qlParity].Items = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")};
    }
    // Created as ResetFrame leaves it, the lists off until a COM port is chosen.
    ResetFrame();
}

// Port 1 can answer for all four, since the constructor gives them the same items. With a
// MeterCount of 5 the list holds the prompt and four names, so the result is 4.
int TQuillPanelLogic::AdvancedIndex() const { return int(m_ports[0].Lists[qlDevice].Items.size()) - 1; }

bool TQuillPanelLogic::IsEnabled(int port, TQuillList list) const
{
    // Port() subtracts 1 without a range check, so the caller must pass 1 to 4.
    const TQuillPortControls& p = Port(port);
    return m_panelEnabled && p.Lists[list].Enabled && (list == qlDevice || p.OtherEnabled);
}

void TQuillPanelLogic::Changed()
{
    if (OnChanged)
        OnChanged();
}

void TQuillPanelLogic::ResetFrame()
{
    for (int i = 0; i < kQuillPorts; ++i) {
        TQuillPortControls& p = m_ports[i];
        m_state[i] = TQuillPortState{};
        p.Lists[qlDevice].ItemIndex = 0;
        // The prompt stays selected in the meter list while the value lists go empty. The lists'
        // Enabled flags and m_readEnabled are not touched, so a reset before a read does not
        // switch the controls off.
        for (int l = qlSpeed; l < kQuillListCount; ++l)
            p.Lists[l].ItemIndex = -1;
        p.Changed = false;
        p.Invalid = false;
        p.OtherEnabled = false;
    }
    m_writeEnabled = false;
    Changed();
}

void TQuillPanelLogic::EnablePortControls()
{
    // This alone does not open the value lists: IsEnabled also wants OtherEnabled, which
    // onSettingsChange sets for the last meter type only.
    for (TQuillPortControls& p : m_ports)
        for (TQuillListState& l : p.Lists)
            l.Enabled = true;
    m_readEnabled = true;
    Changed();
}

void TQuillPanelLogic::DisablePortControls()
{
    for (TQuillPortControls& p : m_ports)
        for (TQuillListState& l : p.Lists)
            l.Enabled = false;
    m_readEnabled = false;
    Changed();
}

void TQuillPanelLogic::SelectItem(int port, TQuillList list, int index)
{
    // A port such as 0 or 5, or a list outside the enum, is dropped without a call to OnChanged.
    if (port < 1 || port > kQuillPorts || list < 0 || list >= kQuillListCount)
        return;
    TQuillListState& l = m_ports[port - 1].Lists[list];
    l.ItemIndex = index >= 0 && index < l.Items.size() ? index : -1;
    if (list == qlDevice)
        sDeviceChange(port);
    else
        onSettingsChange();
}

void TQuillPanelLogic::sDeviceChange(int port)
{
    // "Расширенные настройки" (the last entry) opens the port's lists as they
    // stand; any other meter type brings its own port settings.
    const TQuillListState& meters = m_ports[port - 1].Lists[qlDevice];
    // An ItemIndex of -1 also passes this test, but EncoderIndexDevice turns it away and the value
    // lists keep their selections.
    if (meters.ItemIndex != meters.Items.size() - 1)
        EncoderIndexDevice(meters.ItemIndex, port);
    // Has to follow the table fill, because it judges the indexes that fill has just set.
    onSettingsChange();
}

void TQuillPanelLogic::EncoderIndexDevice(int index, int port)
{
    if (index < 0 || index >= App.Meters.MeterCount || port < 1 || port > kQuillPorts)
        return;
    const TStructSetDevice& e = App.Meters.MeterTable[index];
    TQuillPortControls& p = m_ports[port - 1];
    // The speed is matched by its text, not by using SpeedIndex as a list position; a speed the
    // list lacks leaves no selection.
    p.Lists[qlSpeed].ItemIndex = int(p.Lists[qlSpeed].Items.indexOf(QString::number(IndexToSpeed(e.SpeedIndex))));
    auto set = [&p](TQuillList list, int value) {
        p.Lists[list].ItemIndex = value >= 0 && value < p.Lists[list].Items.size() ? value : -1;
    };
    set(qlBit, e.DataBitsIndex);
    set(qlStopBit, e.StopBitsIndex);
    set(qlParity, e.ParityIndex);
}

void TQuillPanelLogic::onSettingsChange()
{
    bool any = false;
    bool invalid = false;
    const int advanced = AdvancedIndex();
    for (int i = 0; i < kQuillPorts; ++i) {
        TQuillPortControls& p = m_ports[i];
        const int meter = p.Lists[qlDevice].ItemIndex;
        // Parity comes before stop bits here, the reverse of their order in TQuillList, so the
        // indexes cannot be copied in a plain loop over the lists.
        const TQuillPortState shown{p.Lists[qlSpeed].ItemIndex, p.Lists[qlBit].ItemIndex,
                                    p.Lists[qlParity].ItemIndex, p.Lists[qlStopBit].ItemIndex, meter};
        // Entry 0 is the prompt, so a column resting on it is never marked, even when its value
        // lists differ from m_state.
        p.Changed = meter != 0 && shown != m_state[i];
        p.Invalid = p.Changed && (shown.SpeedIndex < 0 || shown.DataBitsIndex < 0 || shown.ParityIndex < 0
                                  || shown.StopBitsIndex < 0);
        p.OtherEnabled = meter == advanced;
        any = any || p.Changed;
        invalid = invalid || p.Invalid;
    }
    // One incomplete port holds back the write for all. If port 1 is changed and complete but port
    // 3 is changed with no speed, any and invalid are both true and writing stays off.
    m_writeEnabled = any && !invalid;
    Changed();
}

TQuillPortStates TQuillPanelLogic::Choice() const
{
    TQuillPortStates out;
    for (int i = 0; i < kQuillPorts; ++i) {
        const TQuillPortControls& p = m_ports[i];
        out[i] = {p.Lists[qlSpeed].ItemIndex, p.Lists[qlBit].ItemIndex, p.Lists[qlParity].ItemIndex,
                  p.Lists[qlStopBit].ItemIndex, p.Lists[qlDevice].ItemIndex};
    }
    return out;
}

TQuillChangedFlags TQuillPanelLogic::ChangedFlags() const
{
    TQuillChangedFlags out{};
    for (int i = 0; i < kQuillPorts; ++i)
        out[i] = m_ports[i].Changed;
    return out;
}

void TQuillPanelLogic::LockPanel()
{
    // Masks the read and write flags instead of clearing them, so UnlockPanel brings back whatever
    // they hold by then.
    m_panelEnabled = false;
    App.BeginBusy();
    Changed();
}

void TQuillPanelLogic::UnlockPanel()
{
    m_panelEnabled = true;
    App.EndBusy();
    Changed();
}

void TQuillPanelLogic::DisableWriteButton()
{
    m_writeEnabled = false;
    Changed();
}

void TQuillPanelLogic::ShowHeld(const TQuillPortStates& held, const TQuillChangedFlags& differ)
{
    // If port 2 shows speed index 5 and held has 3, m_state[1] takes the 3 while the list keeps 5,
    // and the pass below marks the port as changed.
    for (int i = 0; i < kQuillPorts; ++i)
        if (differ[size_t(i)])
            m_state[size_t(i)] = held[size_t(i)];
    onSettingsChange();
}

void TQuillPanelLogic::ShowReadSettings()
{
    for (int i = 0; i < kQuillPorts; ++i) {
        TQuillPortControls& p = m_ports[i];
        const TQuillPortState& s = m_state[i];
        auto set = [&p](TQuillList list, int value) {
            p.Lists[list].ItemIndex = value >= 0 && value < p.Lists[list].Items.size() ? value : -1;
        };
        set(qlDevice, s.MeterIndex);
        set(qlSpeed, s.SpeedIndex);
        set(qlBit, s.DataBitsIndex);
        set(qlStopBit, s.StopBitsIndex);
        set(qlParity, s.ParityIndex);
        p.Changed = false;
    }
    // Raised before onSettingsChange so that an OnChanged handler already sees the new count.
    // TQuillSession::Write compares this counter to tell whether its job succeeded.
    ++ShownReads;
    onSettingsChange();
}

} // namespace orven
