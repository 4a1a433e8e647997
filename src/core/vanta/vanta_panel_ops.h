#pragma once
#include "shell/write_preview.h"
#include "job/job.h"
#include "vanta/settings_vanta.h"

namespace orven {

// What the Vanta read and write jobs need from their panel. Every call is made
// on the user-interface thread (through the job's synchronised call).
class IVantaPanelOps : public IPanelOps {
public:
    virtual void ResetPorts() = 0;
    virtual void DisablePort1Lists() = 0;
    virtual void EnablePort1Lists() = 0;
    virtual void ShowReadPort1() = 0;
    virtual void DisablePort2Lists() = 0;
    virtual void EnablePort2Lists() = 0;
    virtual void ShowReadPort2() = 0;
    virtual void ShowReadSettings() = 0;
    virtual void ResetHighlights() = 0;
    // After a write whose check found differences (see TVantaPanelLogic).
    virtual void ShowHeld(const TVerifyReport& report) = 0;
    virtual void DisablePortPanel() = 0;
    virtual void DisableNetworkPanel() = 0;
    // The argument of "AT$PORT1=" / "AT$PORT2=", from the port's controls.
    virtual QString BuildPortString(int port) const = 0;
    // Selected index and item count of a port's meter-type list.
    virtual int MeterListIndex(int port) const = 0;
    virtual int MeterListCount(int port) const = 0;

    // The records the jobs fill and take (only while the panel is locked).
    virtual TSettingsVanta& ReadSettings() = 0;
    virtual TSettingsVanta& NewSettings() = 0;
    virtual TVantaChanges& Changed() = 0;
    virtual int& FirmwareCompare() = 0;
};

} // namespace orven
