#pragma once
#include "panels/device_panel.h"
#include "sorel/sorel_panel_logic.h"
#include <QPixmap>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orven {

// Settings panel of the Enfora 1318, the Sorel modem and the ASSV030 adapter
// with its alternative firmware: the meter-facing port of the modem and the
// GSM signal test. The rules live in TSorelPanelLogic; this panel shows its
// state and passes input in. The buttons pick their jobs from the device type
// chosen in the main window at the moment of the click.
class TFrameSorel : public TDevicePanel {
    Q_OBJECT
public:
    TFrameSorel(TPanelHost& host, QWidget* parent);
    ~TFrameSorel() override;

    void ResetFrame() override { Logic->ResetFrame(); }
    void EnablePortControls() override { Logic->EnablePortControls(); }
    void DisablePortControls() override { Logic->DisablePortControls(); }
    // Stops the read job and a running signal test (both hold the port).
    void StopReadThread() override;
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }
    void DisableWriteButton() override { Logic->DisableWriteButton(); }

    // The main window's menu handlers use these through the logic.
    void sDeviceChange() { Logic->sDeviceChange(); }
    void EncoderIndexDevice(int index) { Logic->EncoderIndexDevice(index); }
    void VerifyChangePort() { Logic->VerifyChangePort(); }

    std::shared_ptr<TSorelPanelLogic> Logic;
    TJobSlot SignalJob;

    // Information boxes ("Внимание") go through here (tests replace it).
    std::function<void(const QString&)> ShowMessage;

    // The reboot-wait text of the ASSV030 firmware read.
    static const char* const kFirmwareWaitText;
    static constexpr int kFirmwareWaitSeconds = 60;
    // The level bar's tool tip for a shown level: dBm, or "нет измерения".
    static QString LevelToolTip(const TTestSignalData& data);
    // The level in words next to the bar, with its dBm: "хороший (-81 dBm)".
    static QString LevelWords(const TTestSignalData& data);
    // The registration pictures (0 not registered, 1 registered), 100 by 50.
    static QPixmap RegistrationPicture(int image);

    // Controls, by their component names.
    QWidget* Control(int id) const { return m_widgets[id]; }
    QWidget *pSorel, *pSetPortSorel, *pOtherSetPortSorel, *pSingalSorel;
    QComboBox *sDeviceSorel, *sSpeedSorel, *sBitSorel, *sStopBitSorel, *sParitySorel;
    QLabel *lSpeedSorel, *lBitSorel, *lStopBitSorel, *lParitySorel, *lImeiSorel;
    QLineEdit *eImeiSorel, *eIpAddressSorel;
    QPushButton *bReadSetSorel, *bWriteSetSorel, *bClearIpSorel, *bSignalDiagStartSorel, *bSignalDiagStopSorel;
    QLabel *lOperatorSorel, *iRegistrationSorel, *lSignalLevelSorel, *lSignalErrorsSorel, *lIpAddressSorel;
    QProgressBar *pbSignalLevelSorel, *pbSignalErrorsSorel;
    QLabel* lSignalWordsSorel;

public slots:
    void bReadSetSorelClick();
    void bWriteSetSorelClick();
    void bSignalDiagStartSorelClick();
    void bSignalDiagStopSorelClick();
    void bClearIpSorelClick();

protected:
    QWidget* OuterBox() override { return pSorel; }

private:
    void Build();
    void Refresh();
    QWidget* m_widgets[sc::kCount] = {};
    int m_shownImage = -2;
};

} // namespace orven
