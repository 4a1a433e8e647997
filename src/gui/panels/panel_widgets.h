#pragma once
// Widget pieces the device panels share: their fonts, the settings-file menu
// icon, the edit length limit, the star password style, the colours of an
// invalid value and a changed caption, and putting a control's state on a
// combo box or caption.
#include "shell/refusal_texts.h"
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringList>
#include <QValidator>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace orven {
struct TFieldRule;

// The panels' font at a pixel size; a heading is italic and underlined.
QFont PanelFont(int px = 13, bool heading = false);

// The icon that opens a panel's settings-file menu.
QPixmap MenuIcon();

// Background of a control whose value is not valid.
inline const QColor kInvalidBack(255, 62, 62);
// Text of a caption whose value differs from what was read.
inline const QColor kMarked(0, 125, 0);

// `normal` as a control whose value is not valid shows it: the invalid
// background and white text (edits and drop-down lists alike).
QPalette InvalidPalette(QPalette normal);

// Typing and pasting stop at the edit's limit; text put in by the program
// (a loaded settings file) is shown whole, so the panel can mark it invalid.
class TLengthValidator : public QValidator {
public:
    TLengthValidator(int max, QObject* parent) : QValidator(parent), m_max(max) {}
    State validate(QString& input, int&) const override { return input.size() > m_max ? Invalid : Acceptable; }

private:
    int m_max;
};

// Password edits show every character as "*".
class TStarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Where a key typed into `e` goes: the start of the selection, else the caret.
int TypedAt(const QLineEdit* e);

// Changes the edit's length limit while a key is on its way in: the change
// would drop the selection and move the caret to the end, and the key must
// still replace that selection or go in where the caret was.
void SetMaxLengthKeepingSelection(QLineEdit* e, int maxLength);
// A secret's edit (password, PIN, network key): shown as "*", with a button at
// its end that shows the text and hides it again. The edit's value is the same
// either way.
QAction* MakeSecretEdit(QLineEdit* e);
bool IsSecretEdit(const QWidget* w);

// Why a field is marked invalid (empty: it is not): its tool tip, and the
// status bar's message while the field has the focus.
void ShowInvalidReason(QWidget* w, const QString& reason);
// The reason shown on `w` or on the nearest box that holds it (empty: none).
QString InvalidReasonOf(const QWidget* w);
// The guard's reason for `text` in field `w` (a secret's reason names none of
// its characters); `otherwise` when the guard takes the value and the panel's
// own rule refuses it.
QString FieldReason(const QWidget* w, const TFieldRule& rule, const QString& text, const QString& otherwise);

// Reasons the panels' own rules give, in the core's words.
inline const QString kNoSelectionReason = reason::NothingChosen();
inline const QString kEmptyReason = reason::NotEmpty();
// A PIN that the panel refuses: the wrong length, or a code kept for the
// device itself (the reason does not repeat it).
inline QString PinReason(const QString& pin) { return reason::Pin(pin); }

// Puts the items and the chosen index on a combo box without emitting its
// signals; the list is rebuilt only when the items differ.
void ShowComboState(QComboBox* c, const QStringList& items, int index);

// A caption marked as changed is bold and green; otherwise plain in normalText.
// The caption keeps the width of its bold (marked) text whether marked or not,
// so marking it moves no other control.
void ShowMarkedCaption(QLabel* l, bool marked, const QColor& normalText);
void ReserveMarkedWidth(QLabel* l);

// What a screen reader announces for a meter-type list, which has no caption
// drawn beside it: "Тип прибора учета", after the caption of its port
// box when there is one ("Порт 1: тип прибора учета").
QString MeterTypeName(const QString& portCaption);
// Gives a list that has no caption beside it the caption a screen reader
// announces: a label tied to it that is not drawn. Returns the label.
QLabel* CaptionList(QComboBox* list, const QString& caption);
// Names an on/off box after the caption of the setting it switches (the box's
// own text, "Вкл./Выкл.", says nothing of what it switches).
void CaptionOnOffBox(QCheckBox* box, const QLabel* caption);

// Type-ahead in a long list (the meter types) that finds what is typed anywhere
// in an item's text, not only at its start ("941" finds "СПТ-941"), regardless
// of letter case; keys typed within the keyboard input interval add up. The
// items and their indexes stay as they are: a closed list chooses the item
// found as Qt's own type-ahead does (activated), an open one moves to it.
void SearchAnywhere(QComboBox* list);

// The icon that opens a panel's settings-file menu: a tool button that the
// keyboard reaches (Tab) and presses (Space), with a name a screen reader
// announces. The caller connects its clicked() to the menu's handler.
QToolButton* MakeMenuIcon(QWidget* parent, const char* name);
// Opens `menu` below `icon` (wherever the mouse pointer is: the keyboard may
// have pressed it).
void PopupBelow(QMenu* menu, QWidget* icon);

// A panel message (error, warning or information) in a modal box.
template <class TMessage>
void ShowPanelMessage(QWidget* parent, const TMessage& m)
{
    const QMessageBox::Icon icon = m.Kind == TMessage::Error     ? QMessageBox::Critical
                                   : m.Kind == TMessage::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
    QMessageBox box(icon, m.Caption, m.Text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace orven
