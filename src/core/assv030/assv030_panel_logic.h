#pragma once
#include "assv030/assv030_panel_ops.h"
#include "job/app_core.h"
#include "shell/panel_state.h"
#include <QStringList>
#include <atomic>
#include <functional>

namespace orven {

// The controls of the ASSV030 core panel, by their component names.
namespace ac {
enum TControl : int {
    pAssv30, pNetworkSetAssv30, Image2, Label5,
    eApnAssv30, lApnAssv30, eServerAssv30, lServerAssv30, eLoginAssv30, lLoginAssv30,
    ePasswordAssv30, lPasswordAssv30, eKeepaliveAssv30, lKeepaliveAssv30, eCTimeountAssv30, lCTimeoutAssv30,
    eAbonentAssv30, lAbonentAssv30, eAbonentServerAssv30, lAbonentServerAssv30,
    eAbonentTimeAssv30, lAbonentTimeAssv30, cbOnOffSimpinAssv30, eSimpinAssv30, lSimpinAssv30,
    pSetAllPortsAssv30, Label6, sDevice1Assv30,
    sSpeed1Assv30, lSpeed1Assv30, sBit1Assv30, lBit1Assv30, sStopBit1Assv30, lStopBit1Assv30,
    sParity1Assv30, lParity1Assv30,
    Label7, Label8, eImeiAssv30, lImeiAssv30, eVersionAssv30, lVersionAssv30,
    bReadSetAssv30, bWriteSetAssv30,
    kCount
};
} // namespace ac

using TAssv30ControlState = TPanelControlState;

using TAssv30Message = TPanelMessage;

// The invalid marks: the nine of the panel, and two more for a login or
// password the input guard refuses (they are sent on every write).
struct TAssv30Invalids {
    bool ModemIdInvalid = false;
    bool ApnInvalid = false;
    bool ServerInvalid = false;
    bool KeepaliveInvalid = false;
    bool CTimeoutInvalid = false;
    bool SimPinInvalid = false;
    bool AbonentInvalid = false;
    bool AbonServerInvalid = false;
    bool AbonTimeInvalid = false;
    bool LoginInvalid = false;
    bool PasswordInvalid = false;
    bool Any() const
    {
        return ModemIdInvalid || ApnInvalid || ServerInvalid || KeepaliveInvalid || CTimeoutInvalid || SimPinInvalid
               || AbonentInvalid || AbonServerInvalid || AbonTimeInvalid || LoginInvalid || PasswordInvalid;
    }
};

// The ASSV030 core settings panel without widgets: every control's state, the
// settings records, change and invalid marks, and the event handlers. The
// window's panel shows this state and passes user input in; the command line
// and the tests drive it directly. User-interface thread only.
class TAssv030PanelLogic : public IAssv30PanelOps, public TPanelControls {
public:
    explicit TAssv030PanelLogic(TAppCore& app);


    // User input, as typed or picked: each runs the control's change rule.
    // A mask edit's text is first fitted to its mask, as the edit would show it.
    void SetText(int editId, const QString& text);
    void SetChecked(int boxId, bool on);
    void SelectItem(int listId, int index);

    // Key filter of the dispatcher-phone edit: digits and control keys only.
    static bool eAbonentAssv30KeyPress(QChar key);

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
    void DisablePortLists() override { SetPortListsEnabled(false); }
    void ShowReadPort() override;
    void ShowReadSettings() override;
    void ResetHighlights();
    void ShowHeld(const TSettingsASSV30& held, const TAssv30Changes& changed) override;
    void DisablePortPanel() override;
    void DisableNetworkPanel() override;
    QString BuildPortString() const override;
    int MeterListCount() const override { return m_c[ac::sDevice1Assv30].Items.size(); }
    bool FreePortChosen() const override { return m_c[ac::sDevice1Assv30].ItemIndex == MeterListCount() - 1; }
    TSettingsASSV30& ReadSettings() override { return m_read; }
    TSettingsASSV30& NewSettings() override { return m_new; }
    TAssv30Changes& Changed() override { return m_changed; }

    const TAssv30Invalids& Invalid() const { return m_invalid; }
    bool CanWrite() const;
    void ClearSettings();
    // Increased by every ShowReadSettings (a read has been shown).
    int ShownReads() const { return m_shownReads; }
    bool SyncMeterType = true;

    // Change rules (named after their controls).
    void eApnAssv30Change();
    void eServerAssv30Change();
    void eLoginAssv30Change();
    void ePasswordAssv30Change();
    void eKeepaliveAssv30Change();
    void eCTimeountAssv30Change();
    void eImeiAssv30Change();
    void eAbonentAssv30Change();
    void eAbonentServerAssv30Change();
    void eAbonentTimeAssv30Change();
    void eSimpinAssv30Change();
    void cbOnOffSimpinAssv30Change();
    void sDevice1Assv30Change();
    void advancedSettingsChange();

    // Pop-up menu: section "Network setting ASSV030" of a settings file.
    TAssv30Message SaveNetworkSettings(const QString& fileName);
    TAssv30Message LoadNetworkSettings(const QString& fileName);
    void miPrevNetworkSetASSV030Click() { ShowReadSettings(); }

    TAppCore& App;

private:
    void RunHandler(int id);
    void PutText(int id, const QString& text);
    bool Compare(int edit, int label, const QString& read, bool& changed, QString& pending);
    void ShowInvalid(int edit, bool& mark, bool invalid);
    void SetPortListsEnabled(bool on);
    void UpdateWriteButton();
    int SpeedItem(const QString& speed) const;
    // The meter type and the four port lists show what the read showed.
    bool PortShowsRead() const;

    TSettingsASSV30 m_read;
    TSettingsASSV30 m_new;
    TAssv30Changes m_changed;
    TAssv30Invalids m_invalid;
    std::atomic<bool> m_destroying{false};
    int m_shownReads = 0;
};

// A text as a mask edit holding it would show it: literals in place, digits
// in the free positions, a blank where nothing is. A text of the mask's
// layout (its trailing or leading blanks perhaps trimmed, as a settings file
// keeps it) is taken as it is; any other text gives its digits in order.
QString FitAbonentMask(const QString& text);
QString FitAbonServerMask(const QString& text);

} // namespace orven
