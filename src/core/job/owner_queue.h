#pragma once
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace orven {

// Routines handed from any thread to the thread its owner lives on, and run
// there in the order they were handed over. They wait in a queue of our own
// under a standard mutex, and the queued call that wakes the owner's thread
// carries nothing: a routine and all it holds pass between the threads
// through locks that thread checkers follow. (A functor queued through Qt
// passes through Qt's own locks, which they cannot see, and may even be
// freed by the thread that queued it after the owner has run it.)
class TOwnerQueue : public QObject {
    Q_OBJECT
public:
    // Lives on `owner`'s thread and goes with it.
    explicit TOwnerQueue(QObject* owner);
    ~TOwnerQueue() override;

    // Any thread: runs `routine` on the owner's thread later, without
    // waiting. The routine is destroyed there too, once it has run.
    void Post(std::function<void()> routine);
    // Any thread: runs `routine` on the owner's thread and waits for it (on
    // the owner's thread: at once). The wait also ends when the queue goes
    // with the routine unrun.
    void Call(const std::function<void()>& routine);

private:
    Q_INVOKABLE void RunPosted();
    void WakeUp();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_routines;
    bool m_wakeUpPending = false;
};

} // namespace orven
