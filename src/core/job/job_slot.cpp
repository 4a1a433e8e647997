#include "job_slot.h"
#include <QCoreApplication>

namespace orven {

TJobSlot::~TJobSlot()
{
    if (m_job) {
        // Nobody will clear the reference any more; let the job free itself.
        m_job->requestInterruption();
        disconnect(m_job, nullptr, this, nullptr);
    }
}

void TJobSlot::Start(TJob* job)
{
    m_job = job;
    // The job's thread emits finished() on its way out and still uses the job
    // object after it (for its own meta-object and state); both handlers run
    // on the user-interface thread and wait for the thread to be done first,
    // which takes no more than the last steps of the thread's exit.
    connect(job, &QThread::finished, this, [this, job] {
        job->Join();
        if (m_job == job)
            m_job = nullptr;
        emit Finished();
    });
    // Tied to the job, not to this slot, so the job is freed even when the slot
    // has gone first.
    connect(job, &QThread::finished, job, [job] {
        job->Join();
        job->deleteLater();
    });
    job->start();
    // No thread (the system's memory or thread limit): finished() never
    // comes, so the job ends here as its own end would.
    if (!job->isRunning() && !job->isFinished()) {
        disconnect(job, nullptr, this, nullptr);
        job->EndUnstarted();
        job->deleteLater();
        m_job = nullptr;
        QMetaObject::invokeMethod(this, [this] { emit Finished(); }, Qt::QueuedConnection);
    }
}

void TJobSlot::Stop()
{
    if (!m_job)
        return;
    m_job->requestInterruption();
    Wait();
}

void TJobSlot::Wait()
{
    ServeEventsUntil([this] { return m_job == nullptr; });
}

void ServeEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace orven
