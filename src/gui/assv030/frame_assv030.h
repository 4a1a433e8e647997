/*
 * Declares the ASSV030 settings panel as a thin layer over TAssv030PanelLogic. Calls from the host
 * pass straight to the logic, user input reaches it through the slots and the connections made in
 * Build, and Refresh shows the result. The logic is shared with the running jobs, while the
 * widgets belong to Qt's parent tree.
 */
#pragma once
#include "assv030/assv030_panel_logic.h"
#include "panels/device_panel.h"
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

// Settings panel of the Vzljot ASSV030 core. The rules live in
// TAssv030PanelLogic; this panel shows its state and passes input in.
class TFrameAssv030 : public TDevicePanel {
    Q_OBJECT
public:
    // The host must outlive the panel, which goes on using it for dialogs and for starting jobs.
    TFrameAssv030(TPanelHost& host, QWidget* parent);
    ~TFrameAssv030() override;

    void ResetFrame() override { Logic->ResetFrame(); }
    void EnablePortControls() override { Logic->EnablePortControls(); }
    void DisablePortControls() override { Logic->DisablePortControls(); }
    void ResetHighlights() override { Logic->ResetHighlights(); }
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }
    void DisableWriteButton() override { Logic->DisableWriteButton(); }
    bool CanWrite() const { return Logic->CanWrite(); }
    void OpenWithoutDevice() override
    {
        // The reset comes first, so that ShowReadSettings starts from a cleared panel and not from
        // what an earlier device left.
        Logic->ResetFrame();
        Logic->ShowReadSettings();
    }
    // Loads straight through the logic and returns the message to the caller, with no file dialog
    // and no message box, unlike the menu's load.
    TPanelMessage LoadFileNamed(const QString& path) override { return Logic->LoadNetworkSettings(path); }
    TPanelMessage SaveFileNamed(const QString& path) override { return Logic->SaveNetworkSettings(path); }
    void TakeShownAsRead() override { Logic->ShowHeld(Logic->NewSettings(), Logic->Changed()); }
    void ShowFileMessage(const TPanelMessage& message) override { ShowMessage(message); }

    // Shared because a read or write job may still hold it when the panel is destroyed; the
    // destructor detaches the panel from it.
    std::shared_ptr<TAssv030PanelLogic> Logic;

    // Message boxes go through here (tests replace it).
    std::function<void(const TAssv30Message&)> ShowMessage;

    // Controls, by their component names.
    QWidget* Control(int id) const { return m_widgets[id]; }
    // Plain pointers that Build sets and Qt's parent objects delete; the destructor must not free
    // them.
    QWidget *pAssv30, *pNetworkSetAssv30, *pSetAllPortsAssv30;
    QToolButton* Image2;
    QLabel *Label5, *Label6, *Label7, *Label8;
    QLineEdit *eApnAssv30, *eServerAssv30, *eLoginAssv30, *ePasswordAssv30, *eKeepaliveAssv30, *eCTimeountAssv30;
    QLineEdit *eAbonentAssv30, *eAbonentServerAssv30, *eAbonentTimeAssv30, *eSimpinAssv30;
    QLineEdit *eImeiAssv30, *eVersionAssv30;
    QCheckBox* cbOnOffSimpinAssv30;
    QComboBox *sDevice1Assv30, *sSpeed1Assv30, *sBit1Assv30, *sStopBit1Assv30, *sParity1Assv30;
    QPushButton *bReadSetAssv30, *bWriteSetAssv30;
    QMenu* PopupMenu2;
    QAction *miSaveNetworkSetASSV030, *miLoadNetworkSetASSV030, *miPrevNetworkSetASSV030;

public slots:
    void bReadSetAssv30Click();
    void bWriteSetAssv30Click();
    void Image2Click();
    void miSaveNetworkSetASSV030Click();
    void miLoadNetworkSetASSV030Click();
    void miPrevNetworkSetASSV030Click() { Logic->miPrevNetworkSetASSV030Click(); }

protected:
    QWidget* OuterBox() override { return pAssv30; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Refresh();
    // Indexed by control id. The null start value is what lets Refresh skip ids that Build never
    // registered.
    QWidget* m_widgets[ac::kCount] = {};
};

} // namespace orven
