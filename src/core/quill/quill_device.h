#pragma once
// The switch's settings as one table, the preview of a write and the check
// of what the switch holds afterwards.
#include "job/family_device.h"
#include "quill/quill_packets.h"

namespace orven {

class TQuillPanelLogic;

// PortN (a port's line by hand, BAUD,BITS,PARITY,STOP) and PortNMeter (the
// meter type of the port's list), port by port.
TSettingTable QuillSettingTable();

// A port's line as the command line gives it ("19200,8,E,1"); empty while
// one of its four indexes is outside its list.
QString QuillLineText(const TQuillPortState& port);

// What a write started now would send: one row per changed port, in port
// order, the switch's line against the new one, and the write packet in hex.
TWritePreview QuillWritePreview(const TQuillPanelLogic& panel);

// The ports a write sent (`written`, `changed`) against what the switch
// gives back when read again (`held`, all four ports decoded).
TVerifyReport QuillVerifyReport(const TQuillPortStates& written, const TQuillChangedFlags& changed,
                                const TQuillPortStates& held);

// Bytes as "A7 02 09 08 01 45 ...".
QString QuillHex(const QByteArray& packet);

} // namespace orven
