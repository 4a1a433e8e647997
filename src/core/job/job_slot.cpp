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
    // Both run on this thread once the job's thread has ended (TJob::Ended).
    connect(job, &TJob::Ended, this, [this, job] {
        if (m_job == job)
            m_job = nullptr;
        emit Finished();
    });
    // Tied to the job, not to this slot, so the job is freed even when the slot
    // has gone first.
    connect(job, &TJob::Ended, job, &QObject::deleteLater);
    job->start();
    // No thread (the system's memory or thread limit): Ended() never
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
