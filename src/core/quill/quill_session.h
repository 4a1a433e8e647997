#pragma once
#include "job/job_slot.h"
#include "quill/quill_panel_logic.h"
#include <memory>

namespace orven {

// The Read and Write buttons of the Quill panel without a window, started
// the way the panel starts them. What the command line and the tests use.
// User-interface thread only.
class TQuillSession {
public:
    TQuillSession(TAppCore& app, std::shared_ptr<TQuillPanelLogic> panel);
    ~TQuillSession();

    // "Определить": waits for the job's end; true when all four ports were read.
    bool Read();
    // "Записать": does nothing (false) while no port is changed; otherwise
    // waits for the job's end. True when the switch took every port.
    bool Write();

    TAppCore& App;
    std::shared_ptr<TQuillPanelLogic> Panel;
    TJobSlot ReadJob;
    TJobSlot WriteJob;
};

// Values for the command line's --set FIELD=VALUE:
//   PortN=BAUD,BITS,PARITY,STOP  (N 1 to 4; BAUD one of the 15 speeds, BITS 7
//                                 or 8, PARITY N, O or E, STOP 1 or 2)
//   PortNMeter=INDEX             (a meter type of the panel's list, 1 to its last)
// CheckQuillField judges a value alone (before the port opens): true, or false
// with the reason. ApplyQuillField puts a checked value into the panel's
// lists as a user would choose it; a meter type the port's list already
// shows is left as it is.
bool CheckQuillField(const TQuillPanelLogic& panel, const QString& field, const QString& value, QString& reason);
bool ApplyQuillField(TQuillPanelLogic& panel, const QString& field, const QString& value, QString& reason);
// The port a field names (1 to 4) and whether it is the meter form; 0 when
// the name is none of them. Names are taken in any letter case.
int QuillFieldPort(const QString& field, bool& meter);

} // namespace orven
