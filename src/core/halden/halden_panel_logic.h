#pragma once
#include "halden/halden_panel_ops.h"
#include "job/app_core.h"
#include "settings/setting_row.h"
#include "shell/panel_state.h"
#include <QStringList>
#include <atomic>
#include <functional>

namespace orven {

// The controls of the Halden panel, by their component names.
namespace hc {
enum TControl : int {
    pHalden, Label10, pNetworkSetHalden,
    cbModeHalden, lModeHalden, cbChannelHalden, lChannelHalden,
    ePowerHalden, lPowerHalden, eAccessKeyHalden, lAccessKeyHalden,
    Label9, pSetPortHalden, sDeviceHalden,
    sSpeedHalden, lSpeedHalden, sBitHalden, lBitHalden, sStopBitHalden, lStopBitHalden, sParityHalden, lParityHalden,
    eImeiHalden, lImeiHalden, eVersionHalden, lVersionHalden,
    bReadSetHalden, bWriteSetHalden,
    kCount
};
} // namespace hc

using THaldenControlState = TPanelControlState;

using THaldenMessage = TPanelMessage;

// The invalid marks.
struct THaldenInvalids {
    bool BandInvalid = false;
    bool KeyInvalid = false;
    // Beyond the two marks every Halden panel has: a changed mode without a
    // selection, a power that is not a whole number from -16 to 14, and a
    // changed port whose selectors lack a selection cannot be written either.
    bool ModeInvalid = false;
    bool PowerInvalid = false;
    bool PortInvalid = false;
    bool Any() const { return BandInvalid || KeyInvalid || ModeInvalid || PowerInvalid || PortInvalid; }
};

using THaldenRow = TSettingRow<TSettingsHalden, THaldenChanges, THaldenInvalids>;

// The Halden settings panel without widgets: every control's state, the
// settings records, change and invalid marks, and the event handlers. The
// window's panel shows this state and passes user input in; the command line
// and the tests drive it directly. User-interface thread only.
class THaldenPanelLogic : public IHaldenPanelOps, public TPanelControls {
public:
    explicit THaldenPanelLogic(TAppCore& app);


    // User input, as typed or picked: each runs the control's change rule.
    void SetText(int editId, const QString& text);
    void SelectItem(int listId, int index);

    // Key filters: false drops the key. In the power box the key replaces the
    // `length` characters selected from `from` (none: it goes in at the caret
    // `from`); accepting "-" there limits the box to 3 characters.
    static bool eAccessKeyHaldenKeyPress(QChar key);
    bool ePowerHaldenKeyPress(QChar key, int from, int length = 0);
    static bool cbChannelHaldenKeyPress(QChar key);

    // Main-window operations.
    void ResetFrame();
    void EnablePortControls();
    void DisablePortControls();

    // Panel operations of the jobs.
    void LockPanel() override;
    void UnlockPanel() override;
    void DisableWriteButton() override;
    bool Destroying() const override { return m_destroying; }
    void SetDestroying(bool on) { m_destroying = on; }
    void EnablePortLists() override { SetPortListsEnabled(true); }
    void DisablePortLists() { SetPortListsEnabled(false); }
    void ShowReadPort() override;
    void ShowReadSettings() override;
    void ResetHighlights() override;
    void ShowHeld(const TSettingsHalden& held, const THaldenChanges& changed) override;
    void DisablePortPanel() override;
    void DisableNetworkPanel() override;
    QString BuildPortString() const override;
    int MeterListCount() const override { return m_c[hc::sDeviceHalden].Items.size(); }
    TSettingsHalden& ReadSettings() override { return m_read; }
    TSettingsHalden& NewSettings() override { return m_new; }
    THaldenChanges& Changed() override { return m_changed; }

    const THaldenInvalids& Invalid() const { return m_invalid; }
    // Every control's state, for the rows' generic code.
    const std::vector<THaldenControlState>& Controls() const { return m_c; }
    bool CanWrite() const;
    void ClearSettings();
    // Increased by every ShowReadSettings (a read has been shown).
    int ShownReads() const { return m_shownReads; }
    bool SyncMeterType = true;

    // Change rules (named after their controls): each judges its row.
    void cbModeHaldenChange();
    void cbChannelHaldenChange();
    void ePowerHaldenChange();
    void eAccessKeyHaldenChange();
    void sDeviceHaldenChange();
    void advancedSettingsChange();

    // Pop-up menu: section "Network setting Halden" of a settings file.
    THaldenMessage SaveNetworkSettings(const QString& fileName);
    THaldenMessage LoadNetworkSettings(const QString& fileName);
    void miPrevNetworkSetHaldenClick();

    TAppCore& App;

private:
    void RunHandler(int id);
    void JudgeRow(const THaldenRow& r);
    void PutText(int id, const QString& text);
    void SetMark(int label, bool on);
    void SetPortListsEnabled(bool on);
    void UpdateWriteButton();
    void CheckPortLists();

    TSettingsHalden m_read;
    TSettingsHalden m_new;
    THaldenChanges m_changed;
    THaldenInvalids m_invalid;
    std::atomic<bool> m_destroying{false};
    int m_shownReads = 0;
};

} // namespace orven
