/*
 * Stands in for the window and the panel in job tests: callbacks become list entries or counters
 * that a test reads afterwards. Locking the panel is also passed on to TAppCore, so it is noted in
 * Ops and begins the core's busy state.
 */
#pragma once
// A user-interface side for job tests: records what the window would show.
#include "job/app_core.h"
#include "job/job.h"
#include <QStringList>

namespace orven::test {

class TRecordingView : public IAppView {
public:
    QStringList Statuses;
    QList<TProgressState> Progress;
    int WaitDialogCloses = 0;
    int BusyBegins = 0;
    int BusyEnds = 0;
    void ShowStatusText(const QString& text) override { Statuses << text; }
    void ShowProgress(const TProgressState& s) override { Progress << s; }
    void CloseWaitDialog() override { ++WaitDialogCloses; }
    void BeginBusy() override { ++BusyBegins; }
    void EndBusy() override { ++BusyEnds; }
};

class TRecordingPanel : public IPanelOps {
public:
    explicit TRecordingPanel(TAppCore& app) : m_app(app) {}
    QStringList Ops;
    bool Destroy = false;
    void LockPanel() override { Ops << "LockPanel"; m_app.BeginBusy(); }
    void UnlockPanel() override { Ops << "UnlockPanel"; m_app.EndBusy(); }
    void DisableWriteButton() override { Ops << "DisableWriteButton"; }
    bool Destroying() const override { return Destroy; }

private:
    // Held by reference, so the core has to outlive this panel.
    TAppCore& m_app;
};

} // namespace orven::test
