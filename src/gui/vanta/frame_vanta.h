/*
 * Declares a settings panel that keeps the widgets and the menu, while write permission, locking
 * and network settings files go straight to the shared TVantaPanelLogic object. Text for the user
 * leaves through the replaceable ShowMessage function, including what is passed to
 * ShowFileMessage. The inline overrides dereference Logic without a check, so it has to be set
 * before a caller reaches them.
 */
#pragma once
#include "panels/device_panel.h"
#include "vanta/vanta_panel_logic.h"
#include <QMenu>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class QLineEdit;
class QPushButton;

namespace orven {

// Settings panel of the Vanta family (Vanta, Vanta Lite, Brill). The rules
// live in TVantaPanelLogic; this panel shows its state and passes input in.
class TFrameVanta : public TDevicePanel {
    Q_OBJECT
public:
    enum TDeviceType { Vanta, VantaLite, Brill };

    TFrameVanta(TPanelHost& host, QWidget* parent);
    ~TFrameVanta() override;

    void SetDeviceType(TDeviceType kind);
    void ResetFrame() override;
    void EnablePortControls() override;
    void DisablePortControls() override;
    void ResetHighlights() override;
    void StopReadThread() override;
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }
    void DisableWriteButton() override { Logic->DisableWriteButton(); }
    bool CanWrite() const { return Logic->CanWrite(); }
    void OpenWithoutDevice() override;
    // The outcome comes back as a message for the caller to show; unlike ShowFileMessage, this
    // call shows nothing itself.
    TPanelMessage LoadFileNamed(const QString& path) override { return Logic->LoadNetworkSettings(path); }
    TPanelMessage SaveFileNamed(const QString& path) override { return Logic->SaveNetworkSettings(path); }
    void TakeShownAsRead() override;
    // An empty ShowMessage makes this call throw std::bad_function_call, so a replacement has to
    // be callable.
    void ShowFileMessage(const TPanelMessage& message) override { ShowMessage(message); }

    std::shared_ptr<TVantaPanelLogic> Logic;

    // Message boxes go through here (tests replace it).
    std::function<void(const TVantaMessage&)> ShowMessage;

    // Controls, by their component names.
    QWidget* Control(int id) const { return m_widgets[id]; }
    // These pointers have no initialiser, unlike m_widgets, so none may be read before it has been
    // assigned.
    QWidget *pVanta, *pNetworkSetVanta, *pSetAllPortsVanta;
    QToolButton* Image1;
    QComboBox *cbDevmodeVanta, *cbActiveportVanta;
    QLineEdit *eApnVanta, *eServer1Vanta, *eTCPportVanta, *eLoginVanta, *ePasswordVanta, *eKeepaliveVanta,
        *eCTimeountVanta, *eWpwrupVanta, *eInittimeVanta, *ePwrdntimeVanta, *eSmspinVanta, *eSimpinVanta,
        *eImeiVanta, *eVersionVanta;
    QCheckBox *cbOnOffSmspinVanta, *cbOnOffSimpinVanta, *cbOnOffMonitorVanta;
    QComboBox *sDevice1Vanta, *sSpeed1Vanta, *sBit1Vanta, *sStopBit1Vanta, *sParity1Vanta;
    QComboBox *sDevice2Vanta, *sSpeed2Vanta, *sBit2Vanta, *sStopBit2Vanta, *sParity2Vanta;
    QLabel *lSetPort1Vanta, *lSetPort2Vanta;
    QPushButton *bReadSetVanta, *bWriteSetVanta;
    QMenu* PopupMenu1;
    QAction *miSaveNetworkSetVanta, *miLoadNetworkSetVanta, *miPrevNetworkSetVanta;

public slots:
    void bReadSetVantaClick();
    void bWriteSetVantaClick();
    void Image1Click();
    void miSaveNetworkSetVantaClick();
    void miLoadNetworkSetVantaClick();
    void miPrevNetworkSetVantaClick();

protected:
    QWidget* OuterBox() override { return pVanta; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Refresh();
    // Why the value of an edit marked invalid is refused.
    QString ReasonOf(int id, const QString& text) const;
    // Starts out filled with null pointers, so Control() gives null for an id not yet filled in.
    // Control() does not check its index: an id must lie between 0 and vc::kCount - 1.
    QWidget* m_widgets[vc::kCount] = {};
};

} // namespace orven
