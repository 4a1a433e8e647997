/*
 * Scales the pauses and time-outs that callers ask for, reports the unscaled values to observers,
 * and lets a stop request end a running pause. Sleep reports and scales, then hands over to Wait,
 * which sleeps on a condition variable shared by all waiting threads. Stop marks its target thread
 * and wakes them all.
 */
#include "clock.h"
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace orven {
namespace {
std::atomic<double> g_pauseScale{1.0};
std::atomic<double> g_timeoutScale{1.0};
std::mutex g_observerMutex;
std::function<void(int)> g_observer;
std::function<void(int)> g_waitObserver;
std::function<void(int)> g_timeoutObserver;
// Every waiting thread sleeps on this condition; a stop request wakes them all
// and each looks at its own flag.
std::mutex g_wakeMutex;
std::condition_variable g_wake;
}

bool Clock::Interrupted()
{
    QThread* thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

bool Clock::Wait(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(ms, 0));
    std::unique_lock lock(g_wakeMutex);
    // The predicate runs in the waiting thread, so a wake-up meant for another job sends this one
    // back to sleep.
    return !g_wake.wait_until(lock, deadline, [] { return Interrupted(); });
}

void Clock::Stop(QThread* thread)
{
    if (!thread)
        return;
    thread->requestInterruption();
    // The flag is set before the lock is taken, so a waiter that checked it
    // under the lock has gone to sleep and gets this notification.
    { std::lock_guard lock(g_wakeMutex); }
    g_wake.notify_all();
}

bool Clock::Sleep(int ms)
{
    if (ms <= 0)
        return !Interrupted();
    {
        // The observer runs with this non-recursive mutex held, so it must not call Sleep, Timeout
        // or an observer setter.
        std::lock_guard lock(g_observerMutex);
        if (g_observer)
            g_observer(ms);
    }
    const double scaled = ms * g_pauseScale.load();
    // At a scale of 0.25, 10 ms gives 2.5 and waits 3 ms; 3 ms gives 0.75 and waits 0 ms, which
    // still checks for a stop.
    return Wait(scaled >= 1.0 ? static_cast<int>(std::lround(scaled)) : 0);
}

int Clock::Timeout(int ms)
{
    {
        std::lock_guard lock(g_observerMutex);
        if (g_timeoutObserver)
            g_timeoutObserver(ms);
    }
    // Zero and negative values go back unscaled, after being reported.
    if (ms <= 0)
        return ms;
    const long scaled = std::lround(ms * g_timeoutScale.load());
    return scaled < 1 ? 1 : static_cast<int>(scaled);
}

void Clock::SetPauseScale(double scale) { g_pauseScale = scale; }
void Clock::SetTimeoutScale(double scale) { g_timeoutScale = scale; }
double Clock::PauseScale() { return g_pauseScale.load(); }

void Clock::SetPauseObserver(std::function<void(int)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

void Clock::NoteWait(int ms)
{
    std::lock_guard lock(g_observerMutex);
    if (g_waitObserver)
        g_waitObserver(ms);
}

void Clock::SetWaitObserver(std::function<void(int)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_waitObserver = std::move(observer);
}

void Clock::SetTimeoutObserver(std::function<void(int)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_timeoutObserver = std::move(observer);
}

} // namespace orven
