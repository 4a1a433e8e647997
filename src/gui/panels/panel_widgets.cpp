#include "panel_widgets.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

namespace orven {

QFont PanelFont(int px, bool heading)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(px);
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
    for (int y : {6, 10, 14})
        g.drawLine(5, y, 15, y);
    return p;
}

int TStarPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPalette InvalidPalette(QPalette normal)
{
    normal.setColor(QPalette::Base, kInvalidBack);
    normal.setColor(QPalette::Button, kInvalidBack);
    normal.setColor(QPalette::Text, Qt::white);
    normal.setColor(QPalette::ButtonText, Qt::white);
    return normal;
}

int TypedAt(const QLineEdit* e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

void SetMaxLengthKeepingSelection(QLineEdit* e, int maxLength)
{
    const int caret = e->cursorPosition();
    const int start = e->selectionStart();
    const int length = int(e->selectedText().size());
    e->setMaxLength(maxLength);
    if (length == 0)
        e->setCursorPosition(caret);
    else if (caret == start)
        e->setSelection(start + length, -length);  // selected towards the start
    else
        e->setSelection(start, length);
}

void ShowComboState(QComboBox* c, const QStringList& items, int index)
{
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    const QSignalBlocker block(c);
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
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, marked ? kMarked : normalText);
    l->setPalette(p);
}

} // namespace orven
