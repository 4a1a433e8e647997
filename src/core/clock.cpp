#include "clock.h"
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
}

void Clock::Sleep(int ms)
{
    if (ms <= 0)
        return;
    {
        std::lock_guard lock(g_observerMutex);
        if (g_observer)
            g_observer(ms);
    }
    const double scaled = ms * g_pauseScale.load();
    if (scaled >= 1.0)
        QThread::msleep(static_cast<unsigned long>(std::lround(scaled)));
}

int Clock::Timeout(int ms)
{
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

} // namespace orven
