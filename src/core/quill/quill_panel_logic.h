#pragma once
#include "job/app_core.h"
#include "quill/quill_panel_ops.h"
#include <QStringList>
#include <functional>

namespace orven {

// The five drop-down lists of one port of the Quill panel.
enum TQuillList : int { qlDevice, qlSpeed, qlBit, qlStopBit, qlParity, kQuillListCount };

struct TQuillListState {
    QStringList Items;
    int ItemIndex = -1;  // -1: no selection
    bool Enabled = false;
};

// One port column: its lists, its port panel (the four value lists), its
// caption and its changed mark.
struct TQuillPortControls {
    TQuillListState Lists[kQuillListCount];
    bool OtherEnabled = false;  // pOtherSetPortNQuill
    bool Changed = false;       // caption green, bold and italic
    // Changed while one of its four value lists has no selection (a port
    // never read, or after a failed read): it cannot be written, and Write
    // stays off. The empty lists are shown invalid.
    bool Invalid = false;
    QString Caption;
};

// The Quill panel without widgets: the four port columns, the port states
// and the rules that mark changed ports. The window's panel shows this state
// and passes user input in; the command line and the tests drive it directly.
// User-interface thread only.
class TQuillPanelLogic : public IQuillPanelOps {
public:
    explicit TQuillPanelLogic(TAppCore& app);

    // Called after every change of the controls' state.
    std::function<void()> OnChanged;

    // Ports are numbered 1 to 4.
    const TQuillPortControls& Port(int port) const { return m_ports[port - 1]; }
    bool PanelEnabled() const { return m_panelEnabled; }        // pQuill
    bool ReadButtonEnabled() const { return m_readEnabled; }    // bReadSetQuill
    bool WriteButtonEnabled() const { return m_writeEnabled; }  // bWriteSetQuill
    // The list can be used: its own flag, its port panel (value lists) and pQuill.
    bool IsEnabled(int port, TQuillList list) const;
    // The write button would start a write.
    bool CanWrite() const { return m_panelEnabled && m_writeEnabled; }
    bool CanRead() const { return m_panelEnabled && m_readEnabled; }
    // Index of "Расширенные настройки", the last meter-type entry.
    int AdvancedIndex() const;

    // Operations of the main window.
    void ResetFrame();
    void EnablePortControls();
    void DisablePortControls();

    // User input: picks an item of a port's list (an index outside the list
    // leaves no selection). The meter-type list runs sDeviceChange, the others
    // onSettingsChange.
    void SelectItem(int port, TQuillList list, int index);
    void sDeviceChange(int port);
    void EncoderIndexDevice(int index, int port);
    void onSettingsChange();

    // What a write job is handed at its start: every port's list indexes and
    // its changed flag.
    TQuillPortStates Choice() const;
    TQuillChangedFlags ChangedFlags() const;

    // IQuillPanelOps / IPanelOps
    void LockPanel() override;
    void UnlockPanel() override;
    void DisableWriteButton() override;
    TQuillPortStates& PortState() override { return m_state; }
    void ShowReadSettings() override;
    void ShowHeld(const TQuillPortStates& held, const TQuillChangedFlags& differ) override;

    const TQuillPortStates& State() const { return m_state; }
    // Calls of ShowReadSettings so far.
    int ShownReads = 0;

private:
    void Changed();
    TAppCore& App;
    TQuillPortControls m_ports[kQuillPorts];
    TQuillPortStates m_state;
    bool m_panelEnabled = true;
    bool m_readEnabled = false;
    bool m_writeEnabled = false;
};

} // namespace orven
