#pragma once
#include "job/job.h"
#include "sorel/settings_sorel.h"

namespace orven {

// What the Sorel, Enfora 1318 and ASSV030 firmware jobs need from their panel.
// Every call is made on the user-interface thread (through the job's
// synchronised call).
class ISorelPanelOps : public IPanelOps {
public:
    // The records the jobs fill and take (only while the panel is locked or a
    // job is running).
    virtual int& ReadState() = 0;
    virtual TReadSettingsSorel& ReadSettings() = 0;
    // Stores the identifier (IMEI, or for the ASSV030 firmware its identifier
    // and version) and shows it in the IMEI field.
    virtual void ShowImei(const QString& imei) = 0;
    // The ASSV030 firmware's identifier and version: the IMEI field shows
    // them together, each is kept on its own.
    virtual void ShowFirmware(const QString& id, const QString& version)
    {
        ShowImei(id + QStringLiteral(", ПО: ") + version);
    }
    // A configured modem was read: the last meter-type entry, the four port
    // lists from the read settings, writing and the signal test on.
    virtual void ShowReadSettings() = 0;
    // The modem never was configured: the meter-type list and the port panel
    // on, the signal test off.
    virtual void ShowNotConfigured() = 0;
    // Back to the look of a panel just shown (the ASSV030 firmware read on a
    // wrong device).
    virtual void ResetFrame() = 0;
    // A modal information box ("Внимание"); returns when the user closed it.
    virtual void ShowInfo(const QString& text) = 0;
    // One result of the signal test.
    virtual void ShowSignal(const TTestSignalData& data) = 0;
    // The signal test has ended.
    virtual void SignalTestEnded() = 0;
};

} // namespace orven
