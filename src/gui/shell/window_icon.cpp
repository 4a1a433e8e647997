#include "window_icon.h"
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace orven {
namespace {

class TIconOnceShown : public QObject {
public:
    TIconOnceShown(QWindow* window, const QString& name) : QObject(window), m_name(name)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // After the expose is handled: its first paint goes out first.
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(QIcon::fromTheme(m_name));
                deleteLater();
            });
        }
        return false;
    }

private:
    QString m_name;
};

} // namespace

void SetIconOnceShown(QWidget& window, const QString& name)
{
    window.winId();  // makes sure the window exists
    new TIconOnceShown(window.windowHandle(), name);
}

} // namespace orven
