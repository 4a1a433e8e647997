#pragma once
#include "job/app_core.h"
#include "job/job.h"
#include <QTextStream>
#include <QTimer>

namespace orven::cli {

// The command line's side of the application: status texts go to stderr, one
// line each; there is no dialog and no busy window. A port that could not be
// opened gets a second line saying why. A long prescribed pause is counted
// down on one line rewritten in place when the view writes to the process's
// standard error and that is a terminal; with ShowPausesAlways (--progress)
// each such pause gets a line of its own elsewhere too.
class TCliView : public IAppView {
public:
    TCliView(QTextStream& err, const QString& port);
    ~TCliView() override { WipePause(); }
    void ShowStatusText(const QString& text) override;
    void ShowProgress(const TProgressState&) override {}
    void ShowPause(const QString& command, int ms) override;
    static inline bool ShowPausesAlways = false;
    void CloseWaitDialog() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    QString LastStatus() const { return m_last; }
    // While held, status texts are kept (LastStatus) but not printed: a verb
    // that prints a job's final status itself prints it once.
    void HoldStatus(bool hold)
    {
        m_hold = hold;
        if (hold)
            m_held.clear();
    }
    // The texts shown while held, in order.
    QStringList HeldStatus() const { return m_held; }

private:
    // The pause line: drawn with the seconds left, or wiped.
    void DrawPause();
    void WipePause();
    QTextStream& m_err;
    QString m_port;
    enum { kNoPauses, kPauseLines, kPauseCountdown } m_pauses = kNoPauses;
    QTimer m_pauseTimer;
    QString m_pauseCommand;
    qint64 m_pauseEnd = 0;  // MonotonicMs
    int m_pauseShown = -1;  // seconds drawn (-1: no line)
    QString m_last;
    bool m_hold = false;
    QStringList m_held;
};

// A panel with nothing to lock: the jobs of the command line run headless.
class THeadlessPanel : public IPanelOps {
public:
    void LockPanel() override {}
    void UnlockPanel() override {}
    void DisableWriteButton() override {}
};

} // namespace orven::cli
