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
    connect(job, &QThread::finished, this, [this, job] {
        if (m_job == job)
            m_job = nullptr;
        emit Finished();
    });
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    job->start();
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
