#pragma once
#include "job.h"

namespace orven {

// Opens the selected port at 115200 8N1 and waits for a device's start-up
// banner; reports the recognised device code (0 when none).
class TDetectJob : public TJob {
    Q_OBJECT
public:
    TDetectJob(TAppCore& app, IPanelOps* panel, int attempts) : TJob(app, panel), m_attempts(attempts) {}

signals:
    void Detected(int code);

protected:
    void Execute() override;

private:
    int m_attempts;
};

} // namespace orven
