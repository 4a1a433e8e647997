#pragma once
// The Sorel family's settings table, its write preview, the check after a
// write, and the headless device the generic verbs drive.
#include "job/family_device.h"
#include "sorel/sorel_session.h"
#include <functional>

namespace orven {

// Every setting a read of an Enfora 1318, a Sorel or an ASSV030 firmware
// shows and every one a write sets. The network values come from the network
// profile, so only the meter type and the port towards the meter are set.
TSettingTable SorelSettingTable();

// A setting of the table as `read` holds it (invalid: not held, such as the
// meter type or a port value outside the lists).
QVariant SorelRecordValue(const TReadSettingsSorel& read, const TSettingDesc& s);

// Why `value` is no value of the port field `s` (Baud, DataBits, Parity,
// StopBits) the panel's lists hold; empty when it is one, or for any other
// field. Judged without the device.
QString SorelPortValueReason(const TSettingDesc& s, const QString& value);

// Why a write of device type `menu` with the port lists `c` (an index of -1:
// not known yet) and the network profile would be refused before anything is
// sent; empty when it would not.
QString SorelWriteRefusal(int menu, const TSorelPortChoice& c, const TNetworkProfile& profile);

// What a modem reports of its port line when asked after a write.
struct TModemLineTold {
    QString Speed;        // the "+IPR" value as reported ("0": automatic; empty: none)
    bool Format = false;  // "+ICF" was reported: the character format is known
};
// The "+IPR: N" reply `ipr` and the "+ICF: F,P" reply `icf` into the port
// indexes of `held` (-1 where a value is not reported or fits no list).
TModemLineTold TakeModemLine(const QString& ipr, const QString& icf, TReadSettingsSorel& held);

// The check after a write: what the write stored against what the device was
// found to hold. The four port values (the character format only when `told`
// says the device reported it; otherwise its three values are named
// unchecked), and with `network` the network values the modem was given (the
// APN in any letter case, as a read compares it); the login and password a
// modem cannot report are named unchecked when they were sent.
TVerifyReport SorelVerifyReport(const TReadSettingsSorel& written, const TReadSettingsSorel& held, bool network,
                                const TModemLineTold& told);

// After a check that found differences: the panel's read values become what
// the device was found to hold (its lists keep what was written, so the next
// write sends it again); a network value found different makes the next
// write send the network profile again.
void TakeHeld(ISorelPanelOps& panel, const TVerifyReport& report, const TReadSettingsSorel& held);

// What the Write button would send now for the panel's device type: the port
// rows that change, the commands of the write's own plan (secrets masked,
// the modem identifier as the last read found it), and in Always the block
// every write sends.
TWritePreview SorelWritePreview(const TAppCore& app, const TSorelPanelLogic& panel);

// One modem or adapter of the family over the headless panel and session.
class TSorelFamilyDevice : public IFamilyDevice {
public:
    // `menu`: the device menu's index (sdEnfora, sdSorel, sdAssv30Fw).
    TSorelFamilyDevice(TAppCore& app, int menu);

    // What the window asks of the user with a dialog or a message box: the
    // restart before a read or a write that waits for a banner, and the
    // information boxes of the jobs.
    std::function<void(const QString&)> OnNotice;

    TSettingTable Table() const override { return SorelSettingTable(); }
    bool Read() override;
    void Quiet() override {}
    QVariant DeviceValue(const TSettingDesc& s) const override;
    QVariant PanelValue(const TSettingDesc& s) const override;
    QString EntryText(const TSettingDesc& s, const QVariant& value) const override;
    QString InvalidReason(const TSettingDesc& s) const override;
    QString IniSection() const override { return QString(); }
    QString LoadIni(const QString& path) override;
    QString SaveIni(const QString& path) override;
    bool Apply(const TSettingDesc& s, const QString& value, QString& reason) override;
    QString Refusal() const override;
    // Every write sends its fixed block (the port settings and the storing).
    bool NothingToWrite() const override { return false; }
    TWritePreview Preview() const override;
    QString VerifyNote() const override;
    bool Write() override;

    TSorelPanelLogic& Panel() { return *m_panel; }
    TSorelSession& Session() { return m_session; }

private:
    void Notice(const char* text) const;

    TAppCore& App;
    std::shared_ptr<TSorelPanelLogic> m_panel;
    TSorelSession m_session;
};

// What --verify asks back, for --help.
QString SorelVerifyNote();

// The device menu's index of a --device name of the family, or -1.
int SorelDeviceMenu(const QString& device);

} // namespace orven
