/*
 * Declares the Halden panel as a thin shell around a shared THaldenPanelLogic. The operations that
 * the main window and the jobs call through TDevicePanel are forwarded to that object, and a
 * binder carries its state to the widgets. Widgets can be reached by member name or by control id,
 * and both ways lead to the same objects.
 */
#pragma once
#include "halden/halden_panel_logic.h"
#include "panels/device_panel.h"
#include "panels/row_binder.h"
#include <QMenu>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QToolButton;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orven {

// Settings panel of the Halden radio modem. The rules live in
// THaldenPanelLogic; this panel shows its state and passes input in.
class TFrameHalden : public TDevicePanel {
    Q_OBJECT
public:
    TFrameHalden(TPanelHost& host, QWidget* parent);
    ~TFrameHalden() override;

    void ResetFrame() override { Logic->ResetFrame(); }
    void EnablePortControls() override { Logic->EnablePortControls(); }
    void DisablePortControls() override { Logic->DisablePortControls(); }
    void ResetHighlights() override { Logic->ResetHighlights(); }
    // Locking bypasses the base versions, which switch OuterBox and call BeginBusy and EndBusy
    // themselves. Here the lock is left to Logic.
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }
    void DisableWriteButton() override { Logic->DisableWriteButton(); }
    bool CanWrite() const { return Logic->CanWrite(); }
    void OpenWithoutDevice() override
    {
        // The reset comes first, so that what was shown before does not carry over into the
        // settings opened next.
        Logic->ResetFrame();
        Logic->ShowReadSettings();
    }
    TPanelMessage LoadFileNamed(const QString& path) override { return Logic->LoadNetworkSettings(path); }
    TPanelMessage SaveFileNamed(const QString& path) override { return Logic->SaveNetworkSettings(path); }
    // Hands the current new settings back to Logic as the held ones, together with its present
    // Changed value.
    void TakeShownAsRead() override { Logic->ShowHeld(Logic->NewSettings(), Logic->Changed()); }
    void ShowFileMessage(const TPanelMessage& message) override { ShowMessage(message); }

    // Shared because the read and write jobs are given this pointer too and may still be running
    // when the panel is destroyed.
    std::shared_ptr<THaldenPanelLogic> Logic;

    // Message boxes go through here (tests replace it).
    std::function<void(const THaldenMessage&)> ShowMessage;

    // Controls, by their component names.
    QWidget* Control(int id) const { return m_widgets[id]; }
    // Plain pointers set in Build; the Qt parent of each widget owns it.
    QWidget *pHalden, *pNetworkSetHalden, *pSetPortHalden;
    QToolButton* Image3;
    QLabel *Label10, *Label9;
    QComboBox *cbModeHalden, *cbChannelHalden;
    QSpinBox* ePowerHalden;
    QLineEdit *eAccessKeyHalden, *eImeiHalden, *eVersionHalden;
    QComboBox *sDeviceHalden, *sSpeedHalden, *sBitHalden, *sStopBitHalden, *sParityHalden;
    QPushButton *bReadSetHalden, *bWriteSetHalden;
    QMenu* PopupMenu3;
    QAction *miSaveNetworkSetHalden, *miLoadNetworkSetHalden, *miPrevNetworkSetHalden;

public slots:
    void bReadSetHaldenClick();
    void bWriteSetHaldenClick();
    void Image3Click();
    void miSaveNetworkSetHaldenClick();
    void miLoadNetworkSetHaldenClick();
    void miPrevNetworkSetHaldenClick() { Logic->miPrevNetworkSetHaldenClick(); }

protected:
    QWidget* OuterBox() override { return pHalden; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Refresh();
    QLineEdit* m_powerText = nullptr;  // the spin box's own text field
    // Indexed by hc id, which must be below kCount. An id that Build did not register stays null.
    QWidget* m_widgets[hc::kCount] = {};
    // Declared after Logic, which its callbacks use, and so destroyed before it.
    TRowBinder m_binder;
};

} // namespace orven
