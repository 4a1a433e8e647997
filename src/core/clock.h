#pragma once
#include <QtGlobal>
#include <functional>

namespace orven {

// All prescribed pauses and time-outs go through here, so that tests can run
// the protocols faster while still checking the values the protocol asks for.
// Every wait is cut into slices of at most kWaitSliceMs, and a job thread that
// has been asked to stop leaves its wait after the current slice.
class Clock {
public:
    static constexpr int kWaitSliceMs = 100;

    // Sleep for a prescribed pause (scaled, and reported to the observer).
    // Returns early (false) when the calling job is asked to stop.
    static bool Sleep(int ms);
    // A prescribed time-out, scaled (never below 1 ms when ms > 0).
    static int Timeout(int ms);
    // The calling thread has been asked to stop (never on the main thread).
    static bool Interrupted();
    // Sleeps `ms` of real time (no scaling, not reported) in slices; false when
    // interrupted.
    static bool Wait(int ms);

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
