#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QScreen* ScreenOf(const QWidget* window)
{
    if (QScreen* s = QGuiApplication::screenAt(window->frameGeometry().center()))
        return s;
    if (QScreen* s = window->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

void KeepOnScreen(QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint topLeft = frame.topLeft();
    // Right and bottom edges first, then left and top, so that the title bar
    // wins when the frame is larger than the work area.
    if (frame.right() > area.right())
        topLeft.rx() -= frame.right() - area.right();
    if (frame.bottom() > area.bottom())
        topLeft.ry() -= frame.bottom() - area.bottom();
    topLeft.setX(qMax(topLeft.x(), area.left()));
    topLeft.setY(qMax(topLeft.y(), area.top()));
    // move() places a window by its frame.
    if (topLeft != frame.topLeft())
        window->move(topLeft);
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect g = screen->geometry();
    window->move(g.left() + (g.width() - window->width()) / 2, g.top() + (g.height() - window->height()) / 2);
}

void PlaceBeside(QWidget* window, const QWidget* anchor)
{
    const QScreen* screen = ScreenOf(anchor);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect beside = anchor->frameGeometry();
    // What the window's frame adds to its size (nothing before it was first shown).
    const QSize extra = window->frameGeometry().size() - window->size();
    const int roomRight = area.right() - beside.right() - extra.width();
    const int roomLeft = beside.left() - area.left() - extra.width();
    const bool right = roomRight >= roomLeft;
    const int room = right ? roomRight : roomLeft;
    // Narrowed to the room there is, down to its smallest useful width; a
    // screen without even that much room gets the least overlap.
    if (room < window->width())
        window->resize(qMax(room, window->minimumSizeHint().width()), window->height());
    const int width = window->width() + extra.width();
    window->move(right ? beside.right() + 1 : beside.left() - width, beside.top());
    KeepOnScreen(window);
}
