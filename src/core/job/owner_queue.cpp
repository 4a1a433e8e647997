#include "owner_queue.h"
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>

namespace orven {

TOwnerQueue::TOwnerQueue(QObject* owner) : QObject(owner) {}

// Routines still waiting are dropped unrun; a waiting Call is released.
TOwnerQueue::~TOwnerQueue() = default;

void TOwnerQueue::Post(std::function<void()> routine)
{
    std::lock_guard lock(m_lock);
    m_routines.push_back(std::move(routine));
    WakeUp();
}

void TOwnerQueue::WakeUp()
{
    // Under m_lock. One wake-up at a time is enough: it serves everything
    // queued until then and after. Posted under the lock, so even Qt's own
    // record of the call is handed over through it.
    if (m_wakeUpPending)
        return;
    m_wakeUpPending = true;
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void TOwnerQueue::RunPosted()
{
    {
        std::lock_guard lock(m_lock);
        m_wakeUpPending = false;
    }
    for (;;) {
        std::function<void()> routine;
        {
            std::lock_guard lock(m_lock);
            if (m_routines.empty())
                return;
            routine = std::move(m_routines.front());
            m_routines.pop_front();
            // A routine may serve events itself (a dialog, a wait for a job):
            // the ones behind it are then served from there.
            if (!m_routines.empty())
                WakeUp();
        }
        routine();
    }
}

void TOwnerQueue::Call(const std::function<void()>& routine)
{
    if (QThread::currentThread() == thread()) {
        routine();
        return;
    }
    struct TDone {
        std::mutex Lock;
        std::condition_variable Signal;
        bool Finished = false;
    };
    // Goes with the posted routine, run or dropped unrun, on the owner's thread.
    struct TRelease {
        std::shared_ptr<TDone> Done;
        ~TRelease()
        {
            std::lock_guard lock(Done->Lock);
            Done->Finished = true;
            Done->Signal.notify_all();
        }
    };
    auto done = std::make_shared<TDone>();
    auto release = std::make_shared<TRelease>();
    release->Done = done;
    Post([release = std::move(release), &routine] { routine(); });
    std::unique_lock lock(done->Lock);
    done->Signal.wait(lock, [&] { return done->Finished; });
}

} // namespace orven
