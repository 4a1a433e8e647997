#pragma once
#include "panels/device_panel.h"
#include "quill/quill_panel_logic.h"
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace orven {

// Settings panel of the Quill port switch: its four serial ports side by
// side, each set from the meter-type list or by hand, the changed ports
// marked, and only those written. The rules live in TQuillPanelLogic; this
// panel shows its state and passes input in.
class TFrameQuill : public TDevicePanel {
    Q_OBJECT
public:
    TFrameQuill(TPanelHost& host, QWidget* parent);
    ~TFrameQuill() override;

    void ResetFrame() override { Logic->ResetFrame(); }
    void EnablePortControls() override { Logic->EnablePortControls(); }
    void DisablePortControls() override { Logic->DisablePortControls(); }
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }
    void DisableWriteButton() override { Logic->DisableWriteButton(); }
    void ShowReadSettings() { Logic->ShowReadSettings(); }

    // The port lists' handlers; `sender` is one of the meter-type lists.
    void sDeviceChange(QComboBox* sender);
    void EncoderIndexDevice(int index, QComboBox* sender);
    void onSettingsChange() { Logic->onSettingsChange(); }
    // What was last read from or written to the switch, port 1 at index 0.
    const TQuillPortStates& PortState() const { return Logic->State(); }

    std::shared_ptr<TQuillPanelLogic> Logic;

    // Controls of one port, by the component names (N = 1 to 4).
    struct TPortControls {
        QLabel* lblCaptionPort = nullptr;
        QFrame* pSetPortQuill = nullptr;
        QComboBox* sDeviceQuill = nullptr;
        QFrame* pOtherSetPortQuill = nullptr;
        QLabel *lSpeedQuill = nullptr, *lBitQuill = nullptr, *lStopBitQuill = nullptr, *lParityQuill = nullptr;
        QComboBox *sSpeedQuill = nullptr, *sBitQuill = nullptr, *sStopBitQuill = nullptr, *sParityQuill = nullptr;
        QComboBox* List(TQuillList list) const;
    };
    const TPortControls& PortControls(int port) const { return m_ports[port - 1]; }
    QFrame* pQuill = nullptr;
    QPushButton* bReadSetQuill = nullptr;
    QPushButton* bWriteSetQuill = nullptr;

public slots:
    void bReadSetQuillClick();
    void bWriteSetQuillClick();

protected:
    QWidget* OuterBox() override { return pQuill; }

private:
    void Build();
    void Refresh();
    int PortOf(QComboBox* sender) const;
    TPortControls m_ports[kQuillPorts];
};

} // namespace orven
