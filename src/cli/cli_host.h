#pragma once
#include "job/app_core.h"
#include "job/job.h"
#include <QTextStream>

namespace orven::cli {

// The command line's side of the application: status texts go to stderr, one
// line each; there is no dialog and no busy window.
class TCliView : public IAppView {
public:
    explicit TCliView(QTextStream& err) : m_err(err) {}
    void ShowStatusText(const QString& text) override;
    void ShowProgress(const TProgressState&) override {}
    void CloseWaitDialog() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    QString LastStatus() const { return m_last; }

private:
    QTextStream& m_err;
    QString m_last;
};

// A panel with nothing to lock: the jobs of the command line run headless.
class THeadlessPanel : public IPanelOps {
public:
    void LockPanel() override {}
    void UnlockPanel() override {}
    void DisableWriteButton() override {}
};

} // namespace orven::cli
