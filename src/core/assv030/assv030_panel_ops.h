#pragma once
#include "assv030/settings_assv30.h"
#include "job/job.h"

namespace orven {

// What the ASSV030 core read and write jobs need from their panel. Every call
// is made on the user-interface thread (through the job's synchronised call).
class IAssv30PanelOps : public IPanelOps {
public:
    virtual void EnablePortLists() = 0;
    virtual void DisablePortLists() = 0;
    virtual void ShowReadPort() = 0;
    virtual void ShowReadSettings() = 0;
    virtual void DisablePortPanel() = 0;
    virtual void DisableNetworkPanel() = 0;
    // The argument of "AT$PORT1=", from the port selectors and the meter row.
    virtual QString BuildPortString() const = 0;
    // Item count of the meter-type list (its last entry is "Расширенные настройки").
    virtual int MeterListCount() const = 0;
    // The meter selector is on its last entry (free port settings).
    virtual bool FreePortChosen() const = 0;
    // After a write whose check found differences: the settings `changed`
    // are taken as read from `held` (what the device was asked back), so those
    // it holds otherwise are marked changed against what the panel still
    // shows as written, Write on.
    virtual void ShowHeld(const TSettingsASSV30& held, const TAssv30Changes& changed) = 0;

    // The records the jobs fill and take (only while the panel is locked).
    virtual TSettingsASSV30& ReadSettings() = 0;
    virtual TSettingsASSV30& NewSettings() = 0;
    virtual TAssv30Changes& Changed() = 0;
};

} // namespace orven
