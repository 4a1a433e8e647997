#pragma once
#include "job/app_core.h"
#include "job/job_slot.h"
#include <QCoreApplication>
#include <functional>
#include <memory>

namespace orven {

// Stops a panel's read job that watches the link after a button has locked
// the panel: the job's end leaves the panel locked and the window busy, so
// the job the button starts next holds them from the start to its own end.
template <class TPanel>
void StopReadKeepingLock(TPanel& panel, TJobSlot& readJob)
{
    panel.HoldLock(true);
    readJob.Stop();
    panel.HoldLock(false);
}

// The Read and Write buttons of a settings panel whose read job goes on
// watching the link once the read is shown: the jobs, their start and the
// waits, shared by the panels that work this way. User-interface thread only.
template <class TPanel>
class TPanelSession {
public:
    TPanelSession(TAppCore& app, std::shared_ptr<TPanel> panel) : App(app), Panel(std::move(panel)) {}
    ~TPanelSession()
    {
        Stop();
        WriteJob.Wait();
    }
    TPanelSession(const TPanelSession&) = delete;
    TPanelSession& operator=(const TPanelSession&) = delete;

    // Stops the read job's link watch and waits for its end.
    void Stop() { ReadJob.Stop(); }

    TAppCore& App;
    std::shared_ptr<TPanel> Panel;
    TJobSlot ReadJob;
    TJobSlot WriteJob;

protected:
    // Locks the panel, lets the view show it, stops the running read and
    // starts the job `makeJob` gives. Returns once the read has been shown
    // and the panel (control `root`) handed back (true; the job then watches
    // the link), or once the job has ended without that (false).
    bool RunRead(int root, const std::function<TJob*()>& makeJob)
    {
        Panel->LockPanel();
        QCoreApplication::processEvents();
        StopReadKeepingLock(*Panel, ReadJob);
        const int shown = Panel->ShownReads();
        ReadJob.Start(makeJob());
        ServeEventsUntil(
            [&] { return !ReadJob.Running() || (Panel->ShownReads() > shown && Panel->Control(root).Enabled); });
        return Panel->ShownReads() > shown && ReadJob.Running();
    }

    // Locks the panel, lets the view show it, stops the running read, writes
    // and waits for the end. True when the job reported success.
    bool RunWrite(const std::function<TJob*()>& makeJob)
    {
        Panel->LockPanel();
        QCoreApplication::processEvents();
        StopReadKeepingLock(*Panel, ReadJob);
        WriteJob.Start(makeJob());
        WriteJob.Wait();
        return App.StatusText().startsWith(QStringLiteral("Запись настроек завершилась успешно"));
    }
};

} // namespace orven
