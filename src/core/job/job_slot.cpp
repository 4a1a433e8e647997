#include "job_slot.h"
#include <QCoreApplication>
#include <QThread>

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

void TJobSlot::Stop(int pollMs)
{
    if (!m_job)
        return;
    m_job->requestInterruption();
    Wait(pollMs);
}

void TJobSlot::Wait(int pollMs)
{
    while (m_job) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_job)
            QThread::msleep(pollMs);
    }
}

} // namespace orven
