#include "clock.h"
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <mutex>
#include <cmath>

namespace orven {
namespace {
std::atomic<double> g_pauseScale{1.0};
std::atomic<double> g_timeoutScale{1.0};
std::mutex g_observerMutex;
std::function<void(int)> g_observer;
std::function<void(int)> g_waitObserver;
std::function<void(int)> g_timeoutObserver;
}

bool Clock::Interrupted()
{
    QThread* thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

bool Clock::Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (Interrupted())
            return false;
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, kWaitSliceMs)));
    }
}

bool Clock::Sleep(int ms)
{
    if (ms <= 0)
        return !Interrupted();
    {
        std::lock_guard lock(g_observerMutex);
        if (g_observer)
            g_observer(ms);
    }
    const double scaled = ms * g_pauseScale.load();
    return Wait(scaled >= 1.0 ? static_cast<int>(std::lround(scaled)) : 0);
}

int Clock::Timeout(int ms)
{
    {
        std::lock_guard lock(g_observerMutex);
        if (g_timeoutObserver)
            g_timeoutObserver(ms);
    }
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
