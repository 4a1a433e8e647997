/*
 * Compares the current port list with the one last seen and has the window rebuild its port menu
 * when they differ. Rescan() refreshes the system's ports and goes on to Poll(), which works from
 * that stored answer. Poll() and Chosen() both finish in ShowChosen(), which keeps the window
 * title in step.
 */
#include "port_watch.h"
#include "main.h"
#include <QDir>

namespace orven {

int TPortWatch::IntervalMs = 1000;

// The title is copied here and put back whenever the port is present, so the window needs its
// final title before this object is made.
TPortWatch::TPortWatch(TForm1& window) : QObject(&window), m_window(window), m_title(window.windowTitle())
{
    m_timer.setInterval(IntervalMs);
    // The first tick asks the system, unless a rescan or a choice already has; later ticks only
    // poll.
    connect(&m_timer, &QTimer::timeout, this, [this] { m_systemKnown ? Poll() : Rescan(); });
    m_timer.start();
    m_rescan.setSingleShot(true);
    m_rescan.setInterval(300);
    connect(&m_rescan, &QTimer::timeout, this, &TPortWatch::Rescan);
    if (QDir(QStringLiteral("/dev")).exists())
        m_devices.addPath(QStringLiteral("/dev"));
    connect(&m_devices, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A running timer is not restarted, so steady changes cannot put the rescan off: changes
        // at 0, 100 and 250 ms give one rescan at 300 ms.
        if (!m_rescan.isActive())
            m_rescan.start();
    });
}

QString TPortWatch::GoneCaption(const QString& title, const QString& port)
{
    return title + QStringLiteral(" — Сом-порт %1 отключён").arg(port);
}

void TPortWatch::Rescan()
{
    m_system = TPortRegistry::Instance().SystemPorts();
    // Set before Poll(), which otherwise would only store the list and leave the menu alone.
    m_systemKnown = true;
    Poll();
}

void TPortWatch::Poll()
{
    const TPortRegistry& registry = TPortRegistry::Instance();
    const QStringList ports = registry.Ports(m_system);
    if (!m_systemKnown)
        m_ports = ports;  // the menu is built from a fresh list when it opens
    else if (ports != m_ports) {
        m_ports = ports;
        m_window.miComPortClick();
    }
    ShowChosen();
}

void TPortWatch::Chosen()
{
    const TPortRegistry& registry = TPortRegistry::Instance();
    m_system = registry.SystemPorts();
    m_systemKnown = true;
    m_ports = registry.Ports(m_system);
    ShowChosen();
}

// Before the system has answered, a chosen name without a slash counts as present, while one like
// "/dev/ttyS0" is checked at once.
void TPortWatch::ShowChosen()
{
    const TPortRegistry& registry = TPortRegistry::Instance();
    const QString chosen = m_window.SelectedPort();
    // A system port is judged only once the system has been asked.
    const bool present = chosen.isEmpty() || (!m_systemKnown && !chosen.contains(QLatin1Char('/')))
                         || registry.Present(chosen, &m_system);
    // Each look ends here, so the title is touched only when the choice or its presence changed.
    if (chosen == m_chosen && present == m_chosenPresent)
        return;
    m_chosen = chosen;
    m_chosenPresent = present;
    m_window.setWindowTitle(present ? m_title : GoneCaption(m_title, chosen));
}

} // namespace orven
