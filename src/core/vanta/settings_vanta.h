#pragma once
#include "shell/setting_table.h"
#include "shell/value_guard.h"
#include <QString>
#include <array>
#include <mutex>

namespace orven {

// One configuration of a Vanta, Vanta Lite or Brill.
struct TSettingsVanta {
    QString ModemId;
    QString Version;
    qint32 MeterIndex1 = -1;
    qint32 Profile1 = -1;
    qint32 Speed1 = -1;
    qint32 DataBits1 = -1;
    qint32 StopBits1 = -1;
    qint32 Interval1 = -1;
    qint32 WaitTime1 = -1;
    QString Parity1;
    qint32 MeterIndex2 = -1;
    qint32 Profile2 = -1;
    qint32 Speed2 = -1;
    qint32 DataBits2 = -1;
    qint32 StopBits2 = -1;
    qint32 Interval2 = -1;
    qint32 WaitTime2 = -1;
    QString Parity2;
    QString Apn;
    QString Server;
    QString Keepalive;
    QString Login;
    QString Password;
    QString CTimeout;
    QString TcpPort;
    QString DevMode;
    QString Wpwrup;
    QString Inittime;
    QString Pwrdntime;
    QString SmsPin;
    QString SmsPinState;
    QString SimPin;
    QString SimPinState;
    QString ActivePort;
    QString Monitor;

    bool operator==(const TSettingsVanta&) const = default;
};

// Every fresh record starts as a copy of this one: texts empty, numbers -1.
extern const TSettingsVanta kDefaultSettingsVanta;
// The record the panel blanks to: texts empty, numbers 0.
TSettingsVanta BlankSettingsVanta();

// The 17 change marks, in the order the write job takes them.
enum TVantaChange : int {
    chPort1, chPort2, chApn, chServer, chKeepalive, chLogin, chPassword, chCTimeout, chTcpPort,
    chDevMode, chWpwrup, chInittime, chPwrdntime, chSmsPin, chSimPin, chActivePort, chMonitor,
    kVantaChangeCount
};
using TVantaChanges = std::array<bool, kVantaChangeCount>;

// The invalid-value marks: the ten of the number and text rules, the two
// credentials (which only the input guard can refuse), and the two ports (a
// changed port whose lists lack a selection cannot be written).
enum TVantaInvalid : int {
    ivApn, ivServer, ivKeepalive, ivCTimeout, ivTcpPort, ivWpwrup, ivInittime, ivPwrdntime, ivSmsPin, ivSimPin,
    ivLogin, ivPassword, ivPort1, ivPort2,
    kVantaInvalidCount
};
using TVantaInvalids = std::array<bool, kVantaInvalidCount>;

// The rule a value of a changed setting must pass before it goes to the
// device or into a settings file: the same for the panel's edits, the
// settings-file load, the command line and the write job's last check.
TFieldRule VantaValueRule(TVantaChange change);
// Empty when the pending value of `change` may be sent; else why not. A PIN
// may also be "0" (switch the PIN off).
QString CheckVantaValue(TVantaChange change, const QString& value);
// True for a port string the device takes: speed,data bits,parity,stop bits,interval,wait.
bool IsVantaPortString(const QString& text);

// Every setting of the family, once: what a read prints (read-only rows for
// the identity, the port parameters one by one and the PIN states) and what a
// write can set, in the order a read prints them.
TSettingTable VantaSettingTable();

// Firmware version of the device last read: four numbers kept across jobs,
// 0.0.0.0 at program start.
struct TFirmwareVersion {
    std::array<qint32, 4> Numbers{0, 0, 0, 0};
};
TFirmwareVersion DeviceFirmwareVersion();
void SetDeviceFirmwareVersion(const TFirmwareVersion& version);

// Reference version of a detected device code ("" for a Brill, or unknown).
QString ReferenceVersion(int detectedDevice);
// -1, 0 or 1: the device's version against the reference of its kind. A Brill
// (and any kind without a reference) always gives 1.
int CompareFirmware(int detectedDevice, const TFirmwareVersion& version);

} // namespace orven
