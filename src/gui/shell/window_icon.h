#pragma once
#include <QString>

class QWidget;

namespace orven {

// Gives the application the icon `name` of the icon theme once `window` is
// first on the screen. Finding an icon in the theme goes through every size
// folder of the theme, which costs more than building the whole main window,
// so the first window does not wait for it. `window` must have been shown.
void SetIconOnceShown(QWidget& window, const QString& name);

} // namespace orven
