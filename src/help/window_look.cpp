/*
 * Supplies the shared text font and the Esc shortcut.
 */
#include "window_look.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

QFont WindowFont(int px)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(px);
    return f;
}

void CloseOnEscape(QWidget* window)
{
    // The window is the shortcut's parent and deletes it, so no pointer needs to be kept.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    esc->setObjectName(QStringLiteral("CloseKey"));
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
}
