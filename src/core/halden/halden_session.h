#pragma once
#include "halden/halden_panel_logic.h"
#include "job/panel_session.h"
#include "shell/write_preview.h"

namespace orven {

// The Read and Write buttons of the Halden panel without a window: what the
// command line, the benchmark and the tests use. User-interface thread only.
class THaldenSession : public TPanelSession<THaldenPanelLogic> {
public:
    using TPanelSession::TPanelSession;

    // As the Read button (without the reboot-wait dialog): returns once the
    // read has been shown and the panel handed back (true; the job then
    // watches the link), or once the job has ended without that (false).
    bool Read();
    // As the Write button: stops the read job, writes, waits for the end.
    // True when the job reported success (a check after it, shown after the
    // success, does not change that).
    bool Write();
};

// One "FIELD=VALUE" of the command line (a writable field of
// HaldenSettingTable), applied as the panel's user would pick or type it:
// Mode (item text), Band (1 to 3), Power (-16 to 14), NetKey, Meter
// (meter-type index), Port (speed,data bits,parity,stop bits: chooses
// "Расширенные настройки" and sets the four lists). False with the reason
// when the panel would not take it.
bool ApplyHaldenField(THaldenPanelLogic& panel, const QString& field, const QString& value, QString& reason);
// Before anything is opened: the field exists (any letter case), the value
// has the table's syntax and passes its input guard, and what the table
// cannot say (a mode the device knows, a key that is not empty, a speed the
// panel lists). ApplyHaldenField runs it first.
bool CheckHaldenField(const QString& field, const QString& value, QString& reason);
// A settings file's text for `field` as the command line gives it: the band
// by its word in the panel's list as its number. False with the reason for
// a word the list lacks.
bool HaldenFileValue(const THaldenPanelLogic& panel, const QString& field, const QString& text, QString& value,
                     QString& reason);
// Why the panel marks the setting `field` invalid now (empty: it does not).
QString HaldenInvalidReason(const THaldenPanelLogic& panel, const QString& field);
// Why the panel would not write (each invalid mark, or no meter type chosen);
// empty when it would, or when only nothing changed.
QString HaldenWriteRefusal(const THaldenPanelLogic& panel);
// What a check after a write asks, for --help (one sentence).
QString HaldenVerifyNote();
// What the Write button would send now, from the write's own plan: one row
// per setting in the order it is sent, and the commands (the key masked).
TWritePreview HaldenWritePreview(THaldenPanelLogic& panel);
// Nothing refused and nothing changed: a write would send nothing.
bool HaldenNothingToWrite(const THaldenPanelLogic& panel);

} // namespace orven
