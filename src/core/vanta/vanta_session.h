#pragma once
#include "job/panel_session.h"
#include "shell/write_preview.h"
#include "vanta/vanta_panel_logic.h"

namespace orven {

// The Read and Write buttons of the Vanta panel without a window: what the
// command line, the benchmark and the tests use. User-interface thread only.
class TVantaSession : public TPanelSession<TVantaPanelLogic> {
public:
    using TPanelSession::TPanelSession;

    // As the Read button (without the reboot-wait dialog): returns once the
    // read has been shown and the panel handed back (true), or once the job
    // has ended without that (false). The job then keeps the link alive.
    bool Read();
    // As the Write button: stops the read job, writes, waits for the end.
    // True when the job reported success (with App.VerifyWrites set, the
    // write then asks the settings back and stores the report in App).
    bool Write();
};

// What the Write button would send now, in order: a row per setting the
// commands carry (value read, value sent; a list's entry by number and name)
// and the commands themselves, secrets masked, "AT$SAVE" last.
TWritePreview VantaWritePreview(TVantaPanelLogic& panel);
// The panel's list entry a value of `field` stands for ("клиент" for DevMode
// 1); empty when the field is no list's or the value no entry's.
QString VantaEntryText(const TVantaPanelLogic& panel, const QString& field, const QString& value);

// The panel shows the row `field` open for the user to set.
bool VantaFieldSettable(const TVantaPanelLogic& panel, const QString& field);

// One "FIELD=VALUE" of the command line (a writable row of VantaSettingTable),
// applied as the panel's user would type or pick it; a PIN also ticks its
// box. False with the reason when the panel would not take it.
bool ApplyVantaField(TVantaPanelLogic& panel, const QString& field, const QString& value, QString& reason);
// Before anything is opened: the field exists (names in any letter case) and
// the value has the field's syntax and passes its input guard. False with the
// reason otherwise. ApplyVantaField runs the same check first.
bool CheckVantaField(const QString& field, const QString& value, QString& reason);
// A settings file's text for `s` as the command line gives it: the working
// mode's and the active port's words as their numbers (empty where the
// device's kind has no such list). False with the reason for a word the
// panel's list lacks.
bool VantaFileValue(const TVantaPanelLogic& panel, const TSettingDesc& s, const QString& text, QString& value,
                    QString& reason);
// The names ApplyVantaField knows: the table's writable fields.
// Opens the panel's settings as a read of a blank device of the panel's kind
// with current firmware opens them (every setting of the kind open): a
// settings file is then edited without a device.
void OpenVantaWithoutDevice(TAppCore& app, TVantaPanelLogic& panel);
QStringList VantaFieldNames();
// A row of the table as the last read found it (invalid: not given), as the
// panel holds it now, and why the panel marks it invalid (empty: it does not).
QVariant VantaDeviceValue(const TVantaPanelLogic& panel, const TSettingDesc& s);
QVariant VantaPanelValue(const TVantaPanelLogic& panel, const TSettingDesc& s);
QString VantaInvalidReason(const TVantaPanelLogic& panel, const TSettingDesc& s);
// After the values: why the panel would not write — each invalid field with
// its reason, or a port without a meter type (empty when it would write).
QString VantaWriteRefusal(const TVantaPanelLogic& panel);
// Nothing refused and nothing changed: a write would send nothing.
bool VantaNothingToWrite(const TVantaPanelLogic& panel);

} // namespace orven
