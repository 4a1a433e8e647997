#pragma once
#include "tibor/tibor_config.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orven {

// The subscriber dialog: edits one subscriber and builds its port-settings and
// parameter strings. Created once and reused: fields a mode does not set keep
// their last contents.
class TFormAbonent : public QDialog {
    Q_OBJECT
public:
    enum TMode { Edit = 0, Add = 1, Retry = 2 };
    // The result of a confirmed dialog.
    static constexpr int kYes = 6;
    // What the spin edits let the user type. A stored value beyond them is
    // shown and sent back as it is, never clamped.
    static constexpr int kKeyMax = 16777215;
    static constexpr int kIntervalMin = 10, kIntervalMax = 200;
    static constexpr int kTimeOutMin = 200, kTimeOutMax = 5000;
    static constexpr int kViewMax = 600;

    explicit TFormAbonent(QWidget* parent = nullptr);

    int DialogMode = Add;
    // In: the subscriber to edit (edit mode). Out: the subscriber built on confirm.
    TAbonent EditAbonent;

    // Warning boxes go through here (tests replace it).
    std::function<void(const QString&)> ShowWarning;

    // The dialog's values as its checks see them.
    TAbonentForm Form() const;

    QLabel *lblKey, *lblName, *lblDriver, *lblDevId, *lblSpeed, *lblBit, *lblStopBit, *lblParity, *lblInterval,
        *lblTimeOut, *lblPassword, *lblPassword1, *lblViewValue, *lblViewValueUnits;
    QSpinBox *edtKey, *edtInterval, *edtTimeOut, *edtViewValue;
    QLineEdit *edtName, *edtDevId, *edtPassword, *edtNetworkAddress;
    QComboBox *selDriver, *edtSpeed, *edtBit, *edtStopBit, *edtParity, *selTypePassword;
    QCheckBox* flAdd;
    QPushButton *btnAction, *btnCancel;

public slots:
    void FormShow();
    void btnActionClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace orven
