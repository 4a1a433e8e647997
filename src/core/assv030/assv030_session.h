#pragma once
#include "assv030/assv030_panel_logic.h"
#include "assv030/async_assv30.h"
#include "job/panel_session.h"
#include "shell/write_preview.h"

namespace orven {

// The Read and Write buttons of the ASSV030 core panel without a window: what
// the command line, the benchmark and the tests use. User-interface thread only.
class TAssv030Session : public TPanelSession<TAssv030PanelLogic> {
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
// Assv30SettingTable), applied as the panel's user would
// type or pick it: ModemId, Apn, Server, Login, Password, Keepalive,
// CTimeout, Abonent and AbonServer (the digits typed into the mask, or
// empty), AbonTime, SimPinOn (1/0), SimPin, Meter (meter-type index), Port
// (speed,data bits,parity,stop bits: chooses "Расширенные настройки" and sets
// the four lists). False with the reason when the panel would not take it.
bool ApplyAssv30Field(TAssv030PanelLogic& panel, const QString& field, const QString& value, QString& reason);
// Before anything is opened: the field exists (any letter case), the value
// has the table's syntax and passes its input guard, and what the table
// cannot say (digits that fit a mask, a speed the panel lists).
// ApplyAssv30Field runs it first.
bool CheckAssv30Field(const QString& field, const QString& value, QString& reason);
// A settings file's text for `field` as the command line gives it. The file
// keeps a phone number and an address as their masks show them (so does a
// read's JSON): those are judged here as the panel judges its masks, and
// `value` is the digits typed into them. False with the reason.
bool Assv30FileValue(const QString& field, const QString& text, QString& value, QString& reason);
// Why the panel marks the setting `field` invalid now (empty: it does not).
QString Assv30InvalidReason(const TAssv030PanelLogic& panel, const QString& field);
// The same for the setting typed into the panel's edit `edit`.
QString Assv30EditInvalidReason(const TAssv030PanelLogic& panel, int edit);
// Why the panel would not write (each invalid mark, or no meter type chosen);
// empty when it would, or when only nothing changed.
QString Assv30WriteRefusal(const TAssv030PanelLogic& panel);
// What a check after a write asks, for --help (one sentence).
QString Assv30VerifyNote();
// What the Write button would send now, from the write's own plan: one row
// per setting in the order it is sent (the login and password sent back with
// every write included), and the commands (secrets masked).
TWritePreview Assv30WritePreview(TAssv030PanelLogic& panel);
// Nothing refused and nothing changed: a write would send nothing.
bool Assv30NothingToWrite(const TAssv030PanelLogic& panel);

} // namespace orven
