#pragma once
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace orven {

class TForm1;

// Keeps the window's port menu in step with the ports while the program runs,
// and says in the window's caption when the chosen port has gone. The choice
// is kept, so the port is chosen again when it comes back; a job that was
// using it ends by itself (see TJob::kPortGoneText).
//
// Asking the system for its serial ports takes tens of milliseconds, too long
// to repeat on the user-interface thread: it is asked again only when a device
// node comes or goes under /dev (and once, a moment after the start). The rest
// (registered paths, virtual ports, whether the chosen port is there) is
// cheap and looked at on a timer.
class TPortWatch : public QObject {
    Q_OBJECT
public:
    explicit TPortWatch(TForm1& window);
    // How often paths and the chosen port are looked at (tests make it shorter).
    static int IntervalMs;
    // Asks the system for its ports again, then looks.
    void Rescan();
    // A port was chosen in the menu, which was built from the list as it is
    // now: the list is taken as seen (the menu is left as it is) and the
    // caption follows the choice.
    void Chosen();
    // Looks now, with the system's ports as last asked.
    void Poll();
    // The chosen port was there at the last look (true when none is chosen).
    bool ChosenPresent() const { return m_chosenPresent; }
    // The caption while the chosen port is gone.
    static QString GoneCaption(const QString& title, const QString& port);

private:
    void ShowChosen();
    TForm1& m_window;
    QString m_title;
    QTimer m_timer;
    QTimer m_rescan;  // gathers a burst of changes under /dev into one look
    QFileSystemWatcher m_devices;
    bool m_systemKnown = false;
    QStringList m_system;
    QStringList m_ports;
    QString m_chosen;
    bool m_chosenPresent = true;
};

} // namespace orven
