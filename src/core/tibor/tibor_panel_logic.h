#pragma once
#include "job/job_slot.h"
#include "tibor/tibor_panel_ops.h"
#include <atomic>
#include <functional>
#include <memory>

namespace orven {

// The Tibor panel without widgets: the console's configuration, the values the
// jobs take, the panel lock, and the starting of the six console jobs. The
// window panel shows what it holds; the command line and tests drive it alone.
// User-interface thread only.
class TTiborPanelLogic : public ITiborPanelOps, public std::enable_shared_from_this<TTiborPanelLogic> {
public:
    explicit TTiborPanelLogic(TAppCore& app) : App(app) {}

    TConfigTibor& Config() override { return m_config; }
    const TConfigTibor& Config() const { return m_config; }
    void ShowConfig() override;
    void ShowSysLog() override;
    void RetryAbonent() override;
    void NoteEndUnconfirmed() override { m_endUnconfirmed = true; }
    void LockPanel() override;
    void UnlockPanel() override;
    bool Destroying() const override { return m_destroying; }
    void SetDestroying(bool on) { m_destroying = on; }
    bool Locked() const { return m_locked; }

    // Each locks the panel and starts its job (one at a time).
    void StartReadConfig();
    void StartSysLog();
    // With EditAbonent; `skipUnchanged`: nothing is written when the console
    // already holds that subscriber as it is (TAddEditAbonentThread::SkipUnchanged).
    void StartAddEdit(bool skipUnchanged = false);
    void StartDeleteAbonent();  // DeleteAbonentKey
    void StartDeleteDriver();   // DeleteDriverName
    void StartUpload(const QString& name, const QString& fileName);

    // The last upload's blocks were all acknowledged but its end was not:
    // the file went over whole, whether the console kept it is not known.
    bool EndUnconfirmed() const { return m_endUnconfirmed; }

    // Waits, serving events, until the running job has ended; true when it
    // ended with the success text `done`.
    bool WaitJob(const char* done);
    // Asks the running job to stop before its next command (it then ends with
    // TReadConfTiborThread::kStopped); nothing when none runs.
    void StopJob();
    // What the running (or last) job does, as "чтение конфигурации пульта".
    QString JobTitle() const { return m_jobTitle; }

    TAppCore& App;
    TAbonent EditAbonent;
    QString DeleteDriverName;
    QString DeleteAbonentKey;
    TJobSlot Job;

    // The window's views (empty: nothing shown).
    std::function<void()> OnShowConfig;
    std::function<void()> OnShowSysLog;
    std::function<void(bool locked)> OnLockChanged;
    // The retry after a failed add or edit job: shows the subscriber dialog
    // again and answers whether the user confirmed it. Without it the panel
    // is unlocked.
    std::function<bool()> OnRetry;
    int Retries = 0;

private:
    void Start(TJob* job, const char* title);
    TConfigTibor m_config;
    QString m_jobTitle;
    bool m_locked = false;
    bool m_endUnconfirmed = false;
    std::atomic<bool> m_destroying{false};  // read by the jobs on their threads
};

} // namespace orven
