/*
 * Shows one subscriber for editing or adding and turns the fields back into a subscriber record on
 * confirmation. The caller sets DialogMode, and EditAbonent for an edit, before the dialog is
 * shown; showing it runs FormShow, which fills the fields for that mode. The action button
 * collects the fields through Form and has BuildAbonent check them. A warning keeps the dialog
 * open, while success stores the result in EditAbonent and closes with kYes. The object is reused,
 * so values and stretched ranges carry over between showings.
 */
#include "form_abonent.h"
#include "panels/panel_widgets.h"
#include "window_look.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace orven {

namespace {

// A text that is not in the list gives index -1 and clears the selection. A stored speed of
// "14400" therefore shows as blank, and Form then returns an empty string for it.
void Select(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

// Shows `value` as it is: the range stretches to take a value beyond the
// limits for typing, and shrinks back to them once the value lies within.
void ShowStored(QSpinBox* box, int value, int low, int high)
{
    // The range has to be set first, since a spin box clamps its value to the current range. With
    // limits 10 to 200, a stored 250 gives the range 10 to 250; a later 50 brings it back to 10 to
    // 200.
    box->setRange(qMin(low, value), qMax(high, value));
    box->setValue(value);
}

} // namespace

// Creates the fields once, one grid row after another. The values set here are starting contents;
// FormShow decides at each showing which of them are replaced.
TFormAbonent::TFormAbonent(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Абонент"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont(13));
    ShowWarning = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok, this);
        box.exec();
    };

    auto* grid = new QGridLayout(this);
    int row = 0;
    // Adds one captioned row and hands the new label back through the reference. An extra widget
    // shares the cell with the field, which takes the spare width.
    auto add = [&](QLabel*& label, const char* caption, QWidget* field, QWidget* extra = nullptr) {
        label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(field, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, 1);
        } else {
            grid->addWidget(field, row, 1);
        }
        ++row;
    };
    auto list = [this](const QStringList& items) {
        auto* box = new QComboBox(this);
        box->addItems(items);
        return box;
    };

    edtKey = new QSpinBox(this);
    edtKey->setRange(0, kKeyMax);
    // Both the spin box and the line edit inside it are watched, so Enter is caught whichever of
    // them receives the key.
    edtKey->installEventFilter(this);
    if (auto* keyText = edtKey->findChild<QLineEdit*>())
        keyText->installEventFilter(this);
    add(lblKey, "Ключ", edtKey);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(16);
    add(lblName, "Название", edtName);
    selDriver = new QComboBox(this);
    // The list offers one name, but another driver name can be typed in; Form reads the current
    // text, not the index.
    selDriver->setEditable(true);
    selDriver->addItem(QStringLiteral("m23x"));
    add(lblDriver, "Драйвер", selDriver);
    edtDevId = new QLineEdit(this);
    edtDevId->setMaxLength(16);
    add(lblDevId, "№ прибора", edtDevId);
    edtSpeed = list({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    add(lblSpeed, "Скорость передачи", edtSpeed);
    edtBit = list({"7", "8"});
    add(lblBit, "Биты данных", edtBit);
    edtStopBit = list({"1", "2"});
    add(lblStopBit, "Стоп биты", edtStopBit);
    edtParity = list({"None", "Odd", "Even"});
    add(lblParity, "Чётность", edtParity);
    edtInterval = new QSpinBox(this);
    edtInterval->setRange(kIntervalMin, kIntervalMax);
    edtInterval->setValue(10);
    add(lblInterval, "Интервал", edtInterval);
    edtTimeOut = new QSpinBox(this);
    edtTimeOut->setRange(kTimeOutMin, kTimeOutMax);
    edtTimeOut->setValue(1000);
    add(lblTimeOut, "Время ожидания", edtTimeOut);
    edtPassword = new QLineEdit(this);
    edtPassword->setMaxLength(16);
    MakeSecretEdit(edtPassword);
    selTypePassword = list({"HEX", "ASCII", "NONE"});
    CaptionList(selTypePassword, QStringLiteral("Вид пароля администратора"));
    add(lblPassword, "Пароль администратора", edtPassword, selTypePassword);
    edtNetworkAddress = new QLineEdit(this);
    edtNetworkAddress->setMaxLength(15);
    add(lblPassword1, "Сетевой адрес", edtNetworkAddress);
    edtViewValue = new QSpinBox(this);
    edtViewValue->setRange(0, kViewMax);
    lblViewValueUnits = new QLabel(QStringLiteral("сек."), this);
    add(lblViewValue, "Отображение значений", edtViewValue, lblViewValueUnits);
    flAdd = new QCheckBox(QStringLiteral("Показывать дополнительные параметры"), this);
    grid->addWidget(flAdd, row++, 0, 1, 2);
    btnAction = new QPushButton(QStringLiteral("Добавить"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAction);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(btnAction, &QPushButton::clicked, this, &TFormAbonent::btnActionClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs at each showing, so a reused dialog is centred on its parent's window again and its fields
// are filled anew for the current mode.
void TFormAbonent::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QWidget* w = parentWidget()->window();
        move(w->geometry().center() - rect().center());
    }
    FormShow();
}

// Edit loads the stored subscriber, and Add resets just the key. Retry matches neither branch, so
// the user finds the fields exactly as they were sent and can correct them.
void TFormAbonent::FormShow()
{
    if (DialogMode == Edit) {
        btnAction->setText(QStringLiteral("Изменить"));
        // A key that is not a number converts to 0.
        ShowStored(edtKey, EditAbonent.Key.toInt(), 0, kKeyMax);
        edtName->setText(EditAbonent.Name);
        selDriver->setEditText(EditAbonent.Driver);
        edtDevId->setText(EditAbonent.DevId);
        TPortSettings port;
        if (ParsePortSettings(EditAbonent.Port, port)) {
            Select(edtSpeed, port.Speed);
            Select(edtBit, port.Bits);
            Select(edtStopBit, port.Stop);
            Select(edtParity, port.Parity);
            ShowStored(edtInterval, port.Interval, kIntervalMin, kIntervalMax);
            ShowStored(edtTimeOut, port.Timeout, kTimeOutMin, kTimeOutMax);
        } else {
            // With settings that cannot be parsed, the lists are blanked and the numbers go to
            // their minimum. Otherwise the port settings of the subscriber shown before would
            // appear to belong to this one.
            for (QComboBox* box : {edtSpeed, edtBit, edtStopBit, edtParity})
                box->setCurrentIndex(-1);
            ShowStored(edtInterval, kIntervalMin, kIntervalMin, kIntervalMax);
            ShowStored(edtTimeOut, kTimeOutMin, kTimeOutMin, kTimeOutMax);
        }
        // Taken before the parameter fields are overwritten, so ReadParams receives what they
        // still show along with the stored string.
        TAbonentParams shown = Form().Params;
        const TAbonentParams p = ReadParams(EditAbonent.Params, EditAbonent.Driver, shown);
        edtPassword->setText(p.Password);
        Select(selTypePassword, p.PasswordType);
        edtNetworkAddress->setText(p.Address);
        ShowStored(edtViewValue, p.ViewPeriod, 0, kViewMax);
        flAdd->setChecked(p.ShowExtra);
        edtName->setFocus();
    } else if (DialogMode == Add) {
        // Also undoes a range that an earlier edit stretched for a larger key.
        ShowStored(edtKey, 0, 0, kKeyMax);
        // The other fields keep what they showed; a range stretched for a
        // stored value goes back to the typing limits where the value allows.
        ShowStored(edtInterval, edtInterval->value(), kIntervalMin, kIntervalMax);
        ShowStored(edtTimeOut, edtTimeOut->value(), kTimeOutMin, kTimeOutMax);
        ShowStored(edtViewValue, edtViewValue->value(), 0, kViewMax);
        btnAction->setText(QStringLiteral("Добавить"));
        edtKey->setFocus();
    }
}

// Collects the fields as they stand and checks nothing; a list without a selection gives an empty
// string. FormShow uses it too, for the parameter values on screen.
TAbonentForm TFormAbonent::Form() const
{
    TAbonentForm f;
    f.Key = edtKey->value();
    f.Name = edtName->text();
    f.Driver = selDriver->currentText();
    f.DevId = edtDevId->text();
    f.Port.Speed = edtSpeed->currentText();
    f.Port.Bits = edtBit->currentText();
    f.Port.Parity = edtParity->currentText();
    f.Port.Stop = edtStopBit->currentText();
    f.Port.Interval = edtInterval->value();
    f.Port.Timeout = edtTimeOut->value();
    f.Params.Password = edtPassword->text();
    f.Params.PasswordType = selTypePassword->currentText();
    f.Params.Address = edtNetworkAddress->text();
    f.Params.ShowExtra = flAdd->isChecked();
    f.Params.ViewPeriod = edtViewValue->value();
    return f;
}

void TFormAbonent::btnActionClick()
{
    // Built in a local, so a refused form leaves EditAbonent as it was.
    TAbonent built;
    const QString warning = BuildAbonent(Form(), built);
    if (!warning.isEmpty()) {
        // Sets the result code without closing the dialog; the user stays in it after the warning.
        setResult(0);
        ShowWarning(warning);
        return;
    }
    EditAbonent = built;
    // Closes the dialog and makes exec return kYes, which differs from the codes of QDialog's own
    // accept and reject. Callers must compare with kYes.
    done(kYes);
}

bool TFormAbonent::eventFilter(QObject* watched, QEvent* event)
{
    // The second test recognises the spin box's inner line edit by its parent.
    const bool keyField = watched == edtKey || (watched && watched->parent() == edtKey);
    if (keyField && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on like Tab.
            focusNextChild();
            // Consumes the key. Passed on, Enter could reach the dialog and press its default
            // button while the user is still filling in the form.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orven
