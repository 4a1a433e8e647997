#pragma once
#include "halden/halden_panel_ops.h"
#include "job/job.h"
#include <memory>

namespace orven {

struct TVerifyReport;

// Reads a Halden radio modem after its start-up banner, hands the settings to
// the panel, and then watches the link with "AT" until it is asked to stop or
// the link breaks.
class TReadConfHaldenThread : public TJob {
public:
    TReadConfHaldenThread(TAppCore& app, std::shared_ptr<IHaldenPanelOps> panel);

    static constexpr int kAttemptLimit = 145;

protected:
    void Execute() override;
    void Panel(const std::function<void(IHaldenPanelOps&)>& routine);
    // The panel, unless it is being destroyed.
    bool PanelAlive() const { return !HaldenPanel->Destroying(); }

    std::shared_ptr<IHaldenPanelOps> HaldenPanel;
};

// Writes the settings the panel marks changed, then "AT$SAVE".
class TWriteConfHaldenThread : public TReadConfHaldenThread {
public:
    using TReadConfHaldenThread::TReadConfHaldenThread;

protected:
    void Execute() override;

private:
    // Right after the write's last command: the written settings asked back
    // with the read's queries and compared with what was written.
    // What the device was found to hold goes into `held`.
    TVerifyReport AskWrittenBack(const TSettingsHalden& written, const THaldenChanges& changed, TSettingsHalden& held);
};

// One step of a Halden write: a command, or a progress position (of 6).
struct THaldenWriteStep {
    QString Command;  // empty: progress step
    int Progress = 0;
};

// The record as written: `next` with the port the port string sets.
TSettingsHalden HaldenWrittenRecord(const TSettingsHalden& next, const QString& portString);

// The write in its fixed order (HaldenWriteOrder), every value checked before
// anything is sent. `refused` names the first setting the device cannot take
// (the write then sends nothing).
QList<THaldenWriteStep> PlanHaldenWrite(const TSettingsHalden& next, const THaldenChanges& changed,
                                        const QString& portString, QString& refused);

} // namespace orven
