/*
 * Collects the small helpers that the device panels share: fonts and drawn icons, secret fields,
 * invalid and changed marks, captions for screen readers, and searching in lists. What has to be
 * remembered about a widget, such as its plain tooltip or that it is secret, is kept as dynamic
 * properties on the widget, so the helpers need no table. Event filter objects are children of the
 * widget they serve and go away with it. Most helpers can be called again on each refresh, and
 * several return early or skip work when nothing has changed.
 */
#include "panel_widgets.h"
#include "shell/value_guard.h"
#include "window_look.h"
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStatusTipEvent>

namespace orven {

// Italic and underline are set both ways, so a plain font does not inherit them from WindowFont.
QFont PanelFont(int px, bool heading)
{
    QFont f = WindowFont(px);
    f.setItalic(heading);
    f.setUnderline(heading);
    return f;
}

QPixmap MenuIcon()
{
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 70, 140), 1.5));
    g.setBrush(QColor(210, 225, 250));
    g.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    g.setPen(QPen(QColor(40, 70, 140), 2));
    // Three bars 4 pixels apart, centred on y = 10 in the 20-pixel icon.
    for (int y : {6, 10, 14})
        g.drawLine(5, y, 15, y);
    return p;
}

// Replaces just the password character and leaves other hints to the proxied style.
int TStarPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Works on a copy. setColor without a colour group changes the active, inactive and disabled
// groups together, so a disabled field still looks invalid. The Button roles cover widgets that do
// not paint with Base.
QPalette InvalidPalette(QPalette normal)
{
    normal.setColor(QPalette::Base, kInvalidBack);
    normal.setColor(QPalette::Button, kInvalidBack);
    normal.setColor(QPalette::Text, Qt::white);
    normal.setColor(QPalette::ButtonText, Qt::white);
    return normal;
}

// A typed character replaces the selection, so it lands at the selection's start wherever the
// caret is. With "23" selected in "1234" the result is 1, whether the caret stands at 1 or 3.
int TypedAt(const QLineEdit* e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

void SetMaxLengthKeepingSelection(QLineEdit* e, int maxLength)
{
    // Read before setMaxLength, which can drop the selection and move the caret.
    const int caret = e->cursorPosition();
    const int start = e->selectionStart();
    const int length = int(e->selectedText().size());
    e->setMaxLength(maxLength);
    // The direction is restored too. For characters 1 and 2 selected backwards, caret and start
    // are both 1 and the length is 2, so setSelection(3, -2) puts the caret back at 1.
    if (length == 0)
        e->setCursorPosition(caret);
    else if (caret == start)
        e->setSelection(start + length, -length);  // selected towards the start
    else
        e->setSelection(start, length);
}

namespace {
const char* const kReasonProperty = "orvenInvalidReason";
const char* const kPlainTipProperty = "orvenPlainToolTip";
const char* const kSecretProperty = "orvenSecret";

// An eye; crossed out while the text is shown; framed while its button has
// the keyboard focus (the edit's icon button draws nothing but its icon).
QIcon EyeIcon(bool crossed, bool focused = false)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (focused) {
        g.setPen(QPen(QApplication::palette().color(QPalette::Highlight), 1, Qt::DotLine));
        g.drawRect(QRectF(0.5, 0.5, 15, 15));
    }
    g.setPen(QPen(QColor(60, 60, 60), 1.3));
    // Two curves mirrored about y = 8. Their control points lie at y = 1 and 15, but a quadratic
    // curve goes halfway towards its control point, so the lid spans y = 4.5 to 11.5.
    QPainterPath lid;
    lid.moveTo(1.5, 8);
    lid.quadTo(8, 1, 14.5, 8);
    lid.quadTo(8, 15, 1.5, 8);
    g.drawPath(lid);
    g.setBrush(QColor(60, 60, 60));
    g.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (crossed) {
        g.setPen(QPen(QColor(60, 60, 60), 1.6));
        g.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    return QIcon(p);
}

const QString kShowText = QStringLiteral("Показать");
const QString kHideText = QStringLiteral("Скрыть");

// Redraws the eye of a secret's button as it takes and loses the focus.
class TEyeFocus : public QObject {
public:
    TEyeFocus(QAction* show, QObject* parent) : QObject(parent), m_show(show) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event type decides the frame, while the crossing line comes from the action's
        // checked state.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_show->setIcon(EyeIcon(m_show->isChecked(), event->type() == QEvent::FocusIn));
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* m_show;
};
} // namespace

// Turns an ordinary edit into a masked one with a button that shows the text, and returns the
// button's action. Call it once per edit, since each call adds another action.
QAction* MakeSecretEdit(QLineEdit* e)
{
    auto* star = new TStarPasswordStyle();
    // setStyle does not take ownership, so the edit is made the style's parent to have it deleted
    // along with the edit.
    star->setParent(e);
    e->setStyle(star);
    e->setEchoMode(QLineEdit::Password);
    e->setProperty(kSecretProperty, true);
    QAction* show = e->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    show->setObjectName(QStringLiteral("ShowText"));
    show->setCheckable(true);
    show->setToolTip(kShowText);
    // The edit shows the action as a button of its own: the keyboard reaches
    // it after the edit (Tab) and presses it (Space), and a screen reader
    // announces it by name with its state (pressed: the text is shown). A
    // click leaves the focus in the edit.
    for (QToolButton* b : e->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->defaultAction() == show) {
            // The toggled handler below finds the button again by this name.
            b->setObjectName(QStringLiteral("ShowTextButton"));
            b->setAccessibleName(kShowText);
            b->setFocusPolicy(Qt::TabFocus);
            b->installEventFilter(new TEyeFocus(show, b));
            QWidget::setTabOrder(e, b);
        }
    QObject::connect(show, &QAction::toggled, e, [e, show](bool shown) {
        e->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        const auto* b = e->findChild<QToolButton*>(QStringLiteral("ShowTextButton"));
        // The icon is drawn anew on each toggle, so the focus frame has to be worked out again. If
        // no button was found, it is drawn without a frame.
        show->setIcon(EyeIcon(shown, b && b->hasFocus()));
        show->setToolTip(shown ? kHideText : kShowText);
    });
    return show;
}

bool IsSecretEdit(const QWidget* w) { return w && w->property(kSecretProperty).toBool(); }

// Puts the reason in the tooltip, and in the status bar if the field has the focus. An empty
// reason brings back the plain tooltip.
void ShowInvalidReason(QWidget* w, const QString& reason)
{
    if (w->property(kReasonProperty).toString() == reason)
        return;
    // The plain tooltip is saved once, before the first reason replaces it. Saving it again later
    // would store a reason as the plain text. Set a widget's own tooltip before its first reason.
    if (!w->property(kPlainTipProperty).isValid())
        w->setProperty(kPlainTipProperty, w->toolTip());
    w->setProperty(kReasonProperty, reason);
    w->setToolTip(reason.isEmpty() ? w->property(kPlainTipProperty).toString() : reason);
    // Typing into the field changes its reason while it has the focus.
    const QWidget* focus = QApplication::focusWidget();
    // The focus may sit in an inner widget, such as the text field of a spin box. An empty reason
    // sent here clears the status text.
    if (focus && (focus == w || w->isAncestorOf(focus))) {
        QStatusTipEvent tip(reason);
        QCoreApplication::sendEvent(w, &tip);
    }
}

// Climbs from the widget to the nearest ancestor with a reason, so an inner text field answers
// with the reason of its spin box. The climb ends at the window; a null widget gives an empty
// string.
QString InvalidReasonOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QString reason = w->property(kReasonProperty).toString();
        if (!reason.isEmpty() || w->isWindow())
            return reason;
    }
    return QString();
}

// A reason from the field's own rule wins over the one passed in. The secret flag goes along so
// that FieldValueReason knows the text is masked.
QString FieldReason(const QWidget* w, const TFieldRule& rule, const QString& text, const QString& otherwise)
{
    const QString reason = FieldValueReason(rule, text, IsSecretEdit(w));
    return reason.isEmpty() ? otherwise : reason;
}

void ShowComboState(QComboBox* c, const QStringList& items, int index)
{
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    // Filling the list from code must not look like a pick by the user, so its signals stay
    // blocked until the function returns.
    const QSignalBlocker block(c);
    // The items are rebuilt just when their texts differ. Rebuilding moves the current index,
    // which is why the index is set last; -1 selects nothing.
    if (shown != items) {
        c->clear();
        c->addItems(items);
    }
    c->setCurrentIndex(index);
}

void ShowMarkedCaption(QLabel* l, bool marked, const QColor& normalText)
{
    QFont f = l->font();
    f.setBold(marked);
    l->setFont(f);
    // The width is reserved for the bold font whether or not the mark is on, so the layout does
    // not shift when a mark appears.
    ReserveMarkedWidth(l);
    // A change mark stays green on a disabled panel; an unmarked caption
    // turns grey with its panel, as every other caption does.
    QPalette p = l->palette();
    const QColor text = marked ? kMarked : normalText;
    p.setColor(QPalette::Active, QPalette::WindowText, text);
    p.setColor(QPalette::Inactive, QPalette::WindowText, text);
    p.setColor(QPalette::Disabled, QPalette::WindowText,
               marked ? kMarked : QApplication::palette(l).color(QPalette::Disabled, QPalette::WindowText));
    l->setPalette(p);
}

void ReserveMarkedWidth(QLabel* l)
{
    QFont bold = l->font();
    bold.setBold(true);
    const QMargins m = l->contentsMargins();
    // Adds the contents margins, the label's margin on both sides and one spare pixel: a text 80
    // pixels wide in bold with a margin of 2 gives 85.
    const int width = QFontMetrics(bold).horizontalAdvance(l->text()) + m.left() + m.right() + 2 * l->margin() + 1;
    if (l->minimumWidth() != width)
        l->setMinimumWidth(width);
}

// With a port caption "A" the result is "A: тип прибора учета"; without one, the name stands alone
// and starts with a capital.
QString MeterTypeName(const QString& portCaption)
{
    static const QString kName = QStringLiteral("тип прибора учета");
    if (portCaption.isEmpty())
        return kName.at(0).toUpper() + kName.mid(1);
    return portCaption + QStringLiteral(": ") + kName;
}

QLabel* CaptionList(QComboBox* list, const QString& caption)
{
    // A list is announced by the label whose buddy it is (on Linux its name
    // is the item shown); the caption is not drawn, the panel keeps its look.
    auto* l = new QLabel(caption, list->parentWidget());
    // Built from the list's object name, so that must be set before the call.
    l->setObjectName(list->objectName() + QStringLiteral("Caption"));
    l->setBuddy(list);
    l->hide();
    list->setAccessibleName(caption);
    return l;
}

void CaptionOnOffBox(QCheckBox* box, const QLabel* caption)
{
    box->setAccessibleName(caption->text() + QStringLiteral(": ") + box->text());
}

namespace {

// Lets typing in a list find items that contain the text anywhere, not just at their start. It
// filters keys on both the closed box and its open view, and swallows the characters it handles so
// that the built-in search does not act on them as well.
class TAnywhereSearch : public QObject {
public:
    explicit TAnywhereSearch(QComboBox* list) : QObject(list), m_list(list)
    {
        list->installEventFilter(this);
        // Made now, the open list's own handler of its keys sees them after this one.
        list->view()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !m_list->isEnabled())
            return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        const QString text = k->text();
        // Shift is not among the excluded modifiers, so capital letters still search.
        if (text.isEmpty() || !text.at(0).isPrint()
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // isValid is false until the first character has started the timer, and elapsed has no
        // meaning before that.
        const bool goesOn = m_typed.isValid() && m_typed.elapsed() < QApplication::keyboardInputInterval();
        if (text == QLatin1String(" ") && !goesOn)
            return false;  // Space opens the list, as before
        // "4" and then "8" typed quickly search for "48"; after a pause the "8" starts a new
        // search.
        m_search = goesOn ? m_search + text : text;
        m_typed.start();
        QAbstractItemView* view = m_list->view();
        const bool open = watched == view;
        const int current = open ? view->currentIndex().row() : m_list->currentIndex();
        // A search that goes on may stay on the item it found; a new one moves on.
        const int found = Find(goesOn ? current : current + 1);
        // Without a new match the selection stays, but the key is still swallowed.
        if (found < 0 || found == current)
            return true;
        if (open) {
            // In the open list just the highlight moves; the user still has to confirm the item.
            view->setCurrentIndex(m_list->model()->index(found, m_list->modelColumn(), m_list->rootModelIndex()));
            return true;
        }
        // setCurrentIndex does not emit activated, so both signals are sent by hand to make
        // listeners treat this as a user's pick.
        m_list->setCurrentIndex(found);
        emit m_list->activated(found);
        emit m_list->textActivated(m_list->itemText(found));
        return true;
    }

private:
    // Searches once round the list and skips disabled items. With 5 items and the last one
    // current, a new search starts at 5, which wraps to row 0. A start of -1 is raised to 0, and
    // an empty list never reaches the modulo.
    int Find(int from) const
    {
        const int n = m_list->count();
        for (int i = 0; i < n; ++i) {
            const int row = (qMax(from, 0) + i) % n;
            const auto flags = m_list->model()->flags(m_list->model()->index(row, m_list->modelColumn(), m_list->rootModelIndex()));
            if ((flags & Qt::ItemIsEnabled) && m_list->itemText(row).contains(m_search, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    }

    QComboBox* m_list;
    QString m_search;
    QElapsedTimer m_typed;
};

} // namespace

void SearchAnywhere(QComboBox* list) { new TAnywhereSearch(list); }

QToolButton* MakeMenuIcon(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(MenuIcon()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(20, 20);
    b->setAutoRaise(true);
    // StrongFocus lets both Tab and a click reach the icon; the dotted border in the style sheet
    // then shows where the focus is.
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"
                                    "QToolButton:focus { border: 1px dotted palette(highlight); }"));
    b->setAccessibleName(QStringLiteral("Файл сетевых настроек"));
    b->setToolTip(b->accessibleName());
    return b;
}

void PopupBelow(QMenu* menu, QWidget* icon)
{
    // popup returns at once, without waiting for a choice; the menu's actions report it later.
    menu->popup(icon->mapToGlobal(QPoint(0, icon->height())));
}

} // namespace orven
