#pragma once
#include "job/job.h"
#include "quill/quill_packets.h"

namespace orven {

// What the Quill jobs need from their panel. Every call is made on the
// user-interface thread (through the job's synchronised call).
class IQuillPanelOps : public IPanelOps {
public:
    // What was last read from or written to the switch, port 1 at index 0.
    virtual TQuillPortStates& PortState() = 0;
    // The lists take the port states; marks off; port panels and writing as
    // the lists then say.
    virtual void ShowReadSettings() = 0;
    // After a write whose check found differences: the ports `differ` are
    // taken as read from `held`, the lists keeping what was written, so they
    // are marked changed and writing is on again.
    virtual void ShowHeld(const TQuillPortStates& held, const TQuillChangedFlags& differ) = 0;
};

} // namespace orven
