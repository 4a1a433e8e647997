// Where top-level windows open: centred on their screen, and never with a part
// of their frame (title bar above all) outside the screen's work area.
#pragma once

class QScreen;
class QWidget;

// The screen the window is on (or will open on): the one under its frame's
// centre, else the one Qt gives the widget, else the primary screen.
QScreen* ScreenOf(const QWidget* window);

// Moves the window so that its frame lies inside the available geometry of its
// screen. A frame larger than the work area keeps its top-left corner (and so
// the title bar) inside.
void KeepOnScreen(QWidget* window);

// Centres the window on its screen: left := (screen width - window width) / 2,
// top := (screen height - window height) / 2, both truncated towards zero.
void CentreOnScreen(QWidget* window);

// Moves (and where the room is short, narrows down to its minimum size hint)
// the window so that its frame lies beside `anchor`'s, on the side of the
// screen with more room, top edges level; kept on the screen, so it overlaps
// `anchor` only by what the screen lacks.
void PlaceBeside(QWidget* window, const QWidget* anchor);
