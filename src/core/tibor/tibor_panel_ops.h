#pragma once
#include "job/job.h"
#include "tibor/tibor_config.h"

namespace orven {

// What the Tibor console jobs need from their panel. Every call is made on the
// user-interface thread (through the job's synchronised call), except
// RetryAbonent, which a failing add or edit job queues.
class ITiborPanelOps : public IPanelOps {
public:
    // The configuration the panel keeps; a job starts from a copy and hands
    // its copy back only when it succeeds.
    virtual TConfigTibor& Config() = 0;
    virtual void ShowConfig() = 0;
    virtual void ShowSysLog() = 0;
    // After a failed add or edit job: show the subscriber dialog again with
    // what the user entered; on confirm start a new add or edit job, else unlock.
    virtual void RetryAbonent() = 0;
    // An upload sent every block and had each acknowledged, but no EOT.
    virtual void NoteEndUnconfirmed() {}
    void DisableWriteButton() override {}
};

} // namespace orven
