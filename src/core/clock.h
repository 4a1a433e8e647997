#pragma once
#include <QtGlobal>
#include <functional>

class QThread;

namespace orven {

// All prescribed pauses and time-outs go through here, so that tests can run
// the protocols faster while still checking the values the protocol asks for.
// A pause sleeps to its deadline on a condition that a stop request (Stop)
// signals, so it ends on time and a job asked to stop leaves it at once.
class Clock {
public:
    // A wait for data on a serial port cannot be woken by a stop request; it
    // is cut into slices of at most this length and checks between them.
    static constexpr int kWaitSliceMs = 100;

    // Sleep for a prescribed pause (scaled, and reported to the observer).
    // Returns early (false) when the calling job is asked to stop.
    static bool Sleep(int ms);
    // A prescribed time-out, scaled (never below 1 ms when ms > 0).
    static int Timeout(int ms);
    // The calling thread has been asked to stop (never on the main thread).
    static bool Interrupted();
    // Sleeps `ms` of real time (no scaling, not reported); false when
    // interrupted.
    static bool Wait(int ms);
    // Asks `thread` to stop and wakes its waits. Every stop request goes
    // through here: a bare QThread::requestInterruption() would leave a
    // running pause to its deadline.
    static void Stop(QThread* thread);

    static void SetPauseScale(double scale);
    static void SetTimeoutScale(double scale);
    static double PauseScale();
    // Observer of every prescribed pause (value before scaling); empty to remove.
    static void SetPauseObserver(std::function<void(int)> observer);
    // A prescribed listening time-out that ran out as the protocol expects (the
    // banner read), reported to its own observer (value before scaling).
    static void NoteWait(int ms);
    static void SetWaitObserver(std::function<void(int)> observer);
    // Observer of every prescribed time-out as it is asked for (value before
    // scaling); empty to remove.
    static void SetTimeoutObserver(std::function<void(int)> observer);
};

} // namespace orven
