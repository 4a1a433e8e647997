#pragma once
#include <QtGlobal>
#include <functional>

namespace orven {

// All prescribed pauses and time-outs go through here, so that tests can run
// the protocols faster while still checking the values the protocol asks for.
class Clock {
public:
    // Sleep for a prescribed pause (scaled, and reported to the observer).
    static void Sleep(int ms);
    // A prescribed time-out, scaled (never below 1 ms when ms > 0).
    static int Timeout(int ms);

    static void SetPauseScale(double scale);
    static void SetTimeoutScale(double scale);
    static double PauseScale();
    // Observer of every prescribed pause (value before scaling); empty to remove.
    static void SetPauseObserver(std::function<void(int)> observer);
    // A prescribed listening time-out that ran out as the protocol expects (the
    // banner read), reported to its own observer (value before scaling).
    static void NoteWait(int ms);
    static void SetWaitObserver(std::function<void(int)> observer);
};

} // namespace orven
