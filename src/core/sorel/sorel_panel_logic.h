#pragma once
#include "job/app_core.h"
#include "sorel/sorel_panel_ops.h"
#include "shell/panel_state.h"
#include <QStringList>
#include <functional>

namespace orven {

// The controls of the Sorel panel, by their component names.
namespace sc {
enum TControl : int {
    pSorel, pSetPortSorel, sDeviceSorel, pOtherSetPortSorel,
    lSpeedSorel, sSpeedSorel, lBitSorel, sBitSorel, lStopBitSorel, sStopBitSorel, lParitySorel, sParitySorel,
    lImeiSorel, eImeiSorel, bReadSetSorel, bWriteSetSorel,
    pSingalSorel, lOperatorSorel, iRegistrationSorel,
    lSignalLevelSorel, pbSignalLevelSorel, lSignalErrorsSorel, pbSignalErrorsSorel,
    lIpAddressSorel, eIpAddressSorel, bClearIpSorel, bSignalDiagStartSorel, bSignalDiagStopSorel,
    kCount
};
} // namespace sc

using TSorelControlState = TPanelControlState;

// The device types the panel serves (the main window's device-menu indexes).
enum TSorelDevice : int { sdEnfora = 0, sdSorel = 2, sdAssv30Fw = 8 };

// The Sorel / Enfora 1318 / ASSV030 firmware panel without widgets: every
// control's state, the read state and read settings, the IMEI and the signal
// data, and the rules of the controls. The window's panel shows this state
// and passes user input in; the command line and the tests drive it directly.
// User-interface thread only.
class TSorelPanelLogic : public ISorelPanelOps, public TPanelControls {
public:
    explicit TSorelPanelLogic(TAppCore& app);

    // Shows an information box ("Внимание"); without it the text is only kept.
    std::function<void(const QString&)> OnInfo;


    // Operations of the main window.
    void ResetFrame() override;
    void EnablePortControls();
    void DisablePortControls();

    // User input: picks an item of a drop-down list (sDeviceSorel runs
    // sDeviceChange; the four port lists have no handler).
    void SelectItem(int listId, int index);
    void sDeviceChange();
    void EncoderIndexDevice(int index);
    void VerifyChangePort();
    // The write button would start a write.
    bool CanWrite() const;
    // The signal-test button would start a test.
    bool CanTestSignal() const;
    // The item indexes of the four port lists, handed to a job at its start.
    TSorelPortChoice PortChoice() const;

    // The signal test's button handlers (the session starts and stops the job).
    // False when the test must not start (nothing read yet).
    bool bSignalDiagStartSorelClick();
    void bSignalDiagStopSorelClick();
    void bClearIpSorelClick();

    // ISorelPanelOps / IPanelOps
    void LockPanel() override;
    void UnlockPanel() override;
    void DisableWriteButton() override;
    int& ReadState() override { return m_readState; }
    TReadSettingsSorel& ReadSettings() override { return m_read; }
    void ShowImei(const QString& imei) override;
    void ShowFirmware(const QString& id, const QString& version) override;
    void ShowReadSettings() override;
    void ShowNotConfigured() override;
    void ShowInfo(const QString& text) override;
    void ShowSignal(const TTestSignalData& data) override;
    void SignalTestEnded() override;

    int ReadStateValue() const { return m_readState; }
    QString Imei() const { return m_imei; }
    // The ASSV030 firmware's identifier and version as the last read found
    // them (empty for the modems).
    QString FirmwareId() const { return m_firmwareId; }
    QString FirmwareVersion() const { return m_firmwareVersion; }
    const TReadSettingsSorel& ReadValues() const { return m_read; }
    const TTestSignalData& SignalData() const { return m_signal; }
    const TModemFormats& ModemFormats() const { return m_formats; }
    // Information texts shown so far.
    QStringList Infos;
    // Results shown by ShowSignal, in order.
    QList<TTestSignalData> Signals;
    // Counts of ShowReadSettings / ShowNotConfigured calls.
    int ShownReads = 0;
    int ShownNotConfigured = 0;

    static QString LevelCaption(int level);
    static QString ErrorsCaption(int errors);

private:
    void ClearSignalLook();
    void SetListsFrom(const TReadSettingsSorel& s);

    TAppCore& App;
    int m_readState = rsNotRead;
    TReadSettingsSorel m_read;
    QString m_imei;
    QString m_firmwareId, m_firmwareVersion;
    TTestSignalData m_signal;
    TModemFormats m_formats;
};

} // namespace orven
