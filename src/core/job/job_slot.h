#pragma once
#include "job.h"
#include <QObject>
#include <functional>

namespace orven {

// A panel's reference to one running job. The job frees itself once its
// thread has ended; its end handler (TJob::Ended) clears this reference on the
// user-interface thread, so no reference to a freed job remains.
class TJobSlot : public QObject {
    Q_OBJECT
public:
    explicit TJobSlot(QObject* parent = nullptr) : QObject(parent) {}
    ~TJobSlot() override;

    // Starts `job` (free-on-terminate) and keeps the reference.
    void Start(TJob* job);
    TJob* Job() const { return m_job; }
    bool Running() const { return m_job != nullptr; }
    // Asks the job to stop and waits, serving user-interface events (the job's
    // synchronised calls among them), until the end handler has run.
    void Stop();
    // Waits the same way for the job to end by itself.
    void Wait();

signals:
    void Finished();

private:
    TJob* m_job = nullptr;
};

// Serves user-interface events as they come until `done()` holds. Meant for
// waits on a job: every step a job reports, and its end, is an event.
void ServeEventsUntil(const std::function<bool()>& done);

} // namespace orven
