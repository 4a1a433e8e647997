#pragma once
#include "job/app_core.h"
#include "vanta/vanta_panel_ops.h"
#include "shell/panel_state.h"
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>

namespace orven {

// The controls of the Vanta panel, by their component names.
namespace vc {
enum TControl : int {
    pVanta, pNetworkSetVanta, pSetAllPortsVanta,
    pSetPort1Vanta, pOtherSetPort1Vanta, pSetPort2Vanta, pOtherSetPort2Vanta,
    cbDevmodeVanta, lDevmodeVanta,
    eApnVanta, lApnVanta, eServer1Vanta, lServer1Vanta, eTCPportVanta, lTCPportVanta,
    eLoginVanta, lLoginVanta, ePasswordVanta, lPasswordVanta, eKeepaliveVanta, lKeepaliveVanta,
    eCTimeountVanta, lCTimeoutVanta, eWpwrupVanta, lWpwrupVanta, eInittimeVanta, lInittimeVanta,
    ePwrdntimeVanta, lPwrdntimeVanta,
    cbActiveportVanta, lActiveportVanta,
    cbOnOffSmspinVanta, eSmspinVanta, lSmspinVanta,
    cbOnOffSimpinVanta, eSimpinVanta, lSimpinVanta,
    cbOnOffMonitorVanta, lOnOffMonitorVanta,
    lSetPort1Vanta, sDevice1Vanta, sSpeed1Vanta, sBit1Vanta, sStopBit1Vanta, sParity1Vanta,
    lSetPort2Vanta, sDevice2Vanta, sSpeed2Vanta, sBit2Vanta, sStopBit2Vanta, sParity2Vanta,
    eImeiVanta, eVersionVanta, bReadSetVanta, bWriteSetVanta,
    kCount
};
} // namespace vc

using TVantaControlState = TPanelControlState;

using TVantaMessage = TPanelMessage;

// The Vanta settings panel without widgets: every control's state, the
// settings records, change and invalid marks, and the event handlers. The
// window's panel shows this state and passes user input in; the command line
// and the tests drive it directly. User-interface thread only.
class TVantaPanelLogic : public IVantaPanelOps, public TPanelControls {
public:
    enum TDeviceType { Vanta, VantaLite, Brill };

    explicit TVantaPanelLogic(TAppCore& app);

    // The edits that typing limits (APN: Latin letters, digits, "-", "."; keep-alive: digits).
    static bool KeyAllowed(int editId, QChar key);
    // The input guard's rule of an edit: however a value arrives (typed,
    // pasted, loaded, command line), it is judged by this rule.
    static TFieldRule FieldRule(int editId);
    // Why the value behind an invalid mark is refused (empty when not marked).
    QString InvalidReason(int invalid) const;

    // User input, as typed or clicked: each runs the control's handler.
    void SetText(int editId, const QString& text);
    void SetChecked(int boxId, bool on);
    void SelectItem(int listId, int index);

    // Main-window operations.
    void SetDeviceType(TDeviceType kind);
    TDeviceType DeviceType() const { return m_type; }
    void ResetFrame();
    void EnablePortControls();
    void DisablePortControls();

    // Panel operations of the jobs.
    void LockPanel() override;
    void UnlockPanel() override;
    void DisableWriteButton() override;
    void EnableWriteButton();
    bool Destroying() const override { return m_destroying; }
    void SetDestroying(bool on) { m_destroying = on; }
    void ResetPorts() override;
    void DisablePort1Lists() override { SetPortListsEnabled(1, false); }
    void EnablePort1Lists() override { SetPortListsEnabled(1, true); }
    void ShowReadPort1() override { ShowReadPort(1); }
    void DisablePort2Lists() override { SetPortListsEnabled(2, false); }
    void EnablePort2Lists() override { SetPortListsEnabled(2, true); }
    void ShowReadPort2() override { ShowReadPort(2); }
    void ShowReadSettings() override;
    void ResetHighlights() override;
    void DisablePortPanel() override;
    void DisableNetworkPanel() override;
    QString BuildPortString(int port) const override;
    int MeterListIndex(int port) const override;
    int MeterListCount(int port) const override;
    TSettingsVanta& ReadSettings() override { return m_read; }
    TSettingsVanta& NewSettings() override { return m_new; }
    TVantaChanges& Changed() override { return m_changed; }
    int& FirmwareCompare() override { return m_firmwareCompare; }
    const TSettingsVanta& ReadSettings() const { return m_read; }
    int FirmwareCompare() const { return m_firmwareCompare; }

    const TVantaInvalids& Invalid() const { return m_invalid; }
    bool CanWrite() const;
    // Done by the Read button before the read job starts.
    void ClearSettings();
    // After a write whose check found differences: the settings written are
    // taken as read, except those the device was found to hold otherwise (a
    // text or a PIN's on/off state), which stay as written and are marked
    // changed, Write on. (Defined beside the table's bindings.)
    void ShowHeld(const TVerifyReport& report) override;
    // The same with the differing controls already found: an edit or a PIN
    // box with the value asked back ("1"/"0" for a box).
    void ShowHeldControls(const QList<QPair<int, QString>>& held);
    // Increased by every ShowReadSettings (a read has been shown).
    int ShownReads() const { return m_shownReads; }

    // Handlers (named after their controls).
    void eApnVantaChange() { TextChange(0); }
    void eServer1VantaChange() { TextChange(1); }
    void eTCPportVantaChange() { TextChange(2); }
    void eLoginVantaChange() { TextChange(3); }
    void ePasswordVantaChange() { TextChange(4); }
    void eKeepaliveVantaChange() { TextChange(5); }
    void eCTimeountVantaChange() { TextChange(6); }
    void eWpwrupVantaChange() { TextChange(7); }
    void eInittimeVantaChange() { TextChange(8); }
    void ePwrdntimeVantaChange() { TextChange(9); }
    void cbOnOffSmspinVantaChange() { PinBoxChange(true); }
    void eSmspinVantaChange() { PinEditChange(true); }
    void cbOnOffSimpinVantaChange() { PinBoxChange(false); }
    void eSimpinVantaChange() { PinEditChange(false); }
    void cbOnOffMonitorVantaChange();
    void cbDevmodeVantaChange();
    void cbActiveportVantaChange();
    void sDevice1VantaChange() { DeviceChange(1); }
    void sDevice2VantaChange() { DeviceChange(2); }
    void advancedSettingsPort1Change() { AdvancedSettingsChange(1); }
    void advancedSettingsPort2Change() { AdvancedSettingsChange(2); }
    void EncoderIndexDevice(int port, int index);
    void EnableSettingsByType();

    // Network-settings file ("Network setting Vanta"): the message to show.
    static QString NetworkSection();
    TVantaMessage SaveNetworkSettings(const QString& fileName);
    TVantaMessage LoadNetworkSettings(const QString& fileName);
    // "Восстановить считанные настройки".
    void miPrevNetworkSetVantaClick() { ShowReadSettings(); }

    TAppCore& App;

private:
    void TextChange(int rule);
    void PinBoxChange(bool sms);
    void PinEditChange(bool sms);
    void DeviceChange(int port);
    void AdvancedSettingsChange(int port);
    void ShowReadPort(int port);
    void SetPortListsEnabled(int port, bool on);
    void SetMark(int label, int change, bool on);
    void PutText(int id, const QString& text);
    void PutChecked(int id, bool on);
    void RunHandler(int id);
    void UpdateWriteButton();
    // The four lists and the meter type of a port show what the read showed.
    bool PortShowsRead(int port) const;
    // A changed port whose lists lack a selection is invalid.
    void CheckPortLists(int port);
    bool VantaLRef() const;

    TSettingsVanta m_read;
    TSettingsVanta m_new;
    TVantaChanges m_changed{};
    TVantaInvalids m_invalid{};
    int m_firmwareCompare = 0;
    bool SyncMeterType1 = true;
    bool SyncMeterType2 = true;
    std::atomic<bool> m_destroying{false};
    TDeviceType m_type = Vanta;
    int m_shownReads = 0;
};

// Number rules of the edits: A is 1 to 65535, B is 0 to 65535; the text must
// be decimal digits only.
bool VantaNumberRuleA(const QString& text);
bool VantaNumberRuleB(const QString& text);
// A PIN the panel refuses: fewer than 4 characters, or "7394".
bool VantaPinRefused(const QString& pin);

} // namespace orven
