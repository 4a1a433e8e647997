#pragma once
#include "shell/network_profile.h"
#include "shell/value_guard.h"
#include <QString>
#include <array>

namespace orven {

// What the panel knows of the modem's configuration; the jobs set and test it.
enum TSorelReadState : int {
    rsDefault = 0,        // the modem holds the network profile (also after every write)
    rsNotConfigured = 1,  // a read is under way, or the modem never was configured ("+IPR: 0")
    rsCustom = 2,         // the modem's network values differ from the profile
    rsNotRead = 3,        // nothing read since the panel was reset
};

// The settings a read found. The four port values are list indexes (speed
// 0..9 = 300..115200, data bits 0 = 7 / 1 = 8, stop bits 0 = 1 / 1 = 2,
// parity 0 none / 1 odd / 2 even); parity comes before stop bits here.
struct TReadSettingsSorel {
    qint32 SpeedIndex = 0;
    qint32 DataBitsIndex = 0;
    qint32 ParityIndex = 0;
    qint32 StopBitsIndex = 0;
    QString Apn;
    QString Server1;
    QString Server2;
    QString Port;
    QString Login;
    QString Password;
    QString Authentication;  // PPP authentication as read ("0": none)
    bool operator==(const TReadSettingsSorel&) const = default;
};

// One character format of the modem's port ("AT+ICF=").
struct TSetModem {
    QString FormatCode;
    qint32 DataBitsIndex = 0;
    qint32 StopBitsIndex = 0;
    bool Parity = false;
};

// The six formats of "+ICF", at indexes 1 to 6 (0 is unused).
using TModemFormats = std::array<TSetModem, 7>;
TModemFormats MakeModemFormats();
// The first format (1 to 6) for the port lists' data-bits, stop-bits and
// parity indexes, or 0 when none fits.
int FindModemFormat(const TModemFormats& formats, int dataBitsIndex, int stopBitsIndex, int parityIndex);
// The parity argument of "AT+ICF=": "0" for odd, "1" for none or even.
QString IcfParityCode(int parityIndex);

// The item indexes of the panel's four port lists (-1: no selection), handed
// to a job when the panel starts it.
struct TSorelPortChoice {
    int Speed = -1;
    int DataBits = -1;
    int StopBits = -1;
    int Parity = -1;
    bool operator==(const TSorelPortChoice&) const = default;
};

// One result of the signal test's polling cycle.
struct TTestSignalData {
    QString Operator;
    qint32 Level = 0;   // 0..31; 99 (no measurement) is kept as 0
    qint32 Errors = 0;  // 0..7; 99 is kept as 0
    QString IpAddress;  // empty for the ASSV030 firmware
    bool LevelUnknown = false;  // the modem answered 99 for the level (no measurement)
    bool operator==(const TTestSignalData&) const = default;
};

// Field n (from 1) of `text` cut at every single character of `delimiters`;
// a missing field is empty.
QString DelimitedField(const QString& text, int n, const QString& delimiters);

// Two APNs are the same when they differ in ASCII letter case only.
bool SameApn(const QString& a, const QString& b);

// The modem holds the profile: APN equal ignoring ASCII letter case, the two
// servers in either order, the port, and no PPP authentication.
bool HoldsProfile(const TReadSettingsSorel& read, const TNetworkProfile& profile);

// Values that reach the modem's commands.
enum class TSorelValue { Apn, Server1, Server2, Login, Password, TcpPort, Imei };
TFieldRule SorelValueRule(TSorelValue value);
// Empty when the value may be sent; otherwise why not (the guard's words,
// naming no character of the password). Values that go inside a quoted
// argument must hold no double quote either, the login and password no comma.
QString CheckSorelValue(TSorelValue value, const QString& text);
QString SorelValueName(TSorelValue value);
// The first value of the network profile that a write of a modem would
// refuse (what the write sends of it: APN, servers, port, and the login and
// password when both are set), as "name: reason" ("APN: символ «"» не
// передаётся устройству"); empty when the modem can take them all.
QString SorelProfileRefusal(const TNetworkProfile& profile);

// The Enfora 1318 refuses a modem whose IMEI holds this digit string.
inline const char* const kSorelImeiMark = "01152600";

// ---- ASSV030 firmware ------------------------------------------------------------

// The identifier reply must begin with the digit 8.
bool Assv30FwIdentityOk(const QString& reply);
// Fills the four port indexes, APN, Server1, login and password from the
// "AT$VZLREAD" reply (name=value items, names in any letter case; a value
// that fits no list gives -1).
void ParseVzlRead(const QString& reply, TReadSettingsSorel& settings);
// "AT$VZLWRITE=baudrate=...,charsize=...,parity=N|O|E,stop=..." for the lists.
QString VzlWriteCommand(const TSorelPortChoice& choice);

} // namespace orven
