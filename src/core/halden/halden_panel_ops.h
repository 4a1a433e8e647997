#pragma once
#include "halden/settings_halden.h"
#include "job/job.h"

namespace orven {

// What the Halden read and write jobs need from their panel. Every call is
// made on the user-interface thread (through the job's synchronised call).
class IHaldenPanelOps : public IPanelOps {
public:
    virtual void EnablePortLists() = 0;
    virtual void ShowReadPort() = 0;
    virtual void ShowReadSettings() = 0;
    virtual void ResetHighlights() = 0;
    // After a write whose check found differences: the settings `changed`
    // are taken as read from `held` (what the device was asked back), so those
    // it holds otherwise are marked changed against what the panel still
    // shows as written, Write on.
    virtual void ShowHeld(const TSettingsHalden& held, const THaldenChanges& changed) = 0;
    virtual void DisablePortPanel() = 0;
    virtual void DisableNetworkPanel() = 0;
    // The argument of "AT$PORT1=", from the port selectors and the meter row.
    virtual QString BuildPortString() const = 0;
    // Item count of the meter-type list (its last entry is "Расширенные настройки").
    virtual int MeterListCount() const = 0;

    // The records the jobs fill and take (only while the panel is locked).
    virtual TSettingsHalden& ReadSettings() = 0;
    virtual TSettingsHalden& NewSettings() = 0;
    virtual THaldenChanges& Changed() = 0;
};

} // namespace orven
