// What every window of the program shares in look and keys: the text font,
// and Esc closing a window that has no buttons to close it.
#pragma once

#include <QFont>

class QWidget;

// The program's text font at a pixel size: a sans family as the menus and
// dialogs draw, the first of those installed (Debian's fonts-dejavu-core and
// fonts-liberation carry the first two).
QFont WindowFont(int px);

// Esc closes (and so hides) `window`, wherever the focus is inside it.
void CloseOnEscape(QWidget* window);
