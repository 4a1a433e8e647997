#pragma once
#include "shell/setting_table.h"
#include "shell/value_guard.h"
#include <QString>
#include <stdexcept>

namespace orven {

// One configuration of a Vzljot ASSV030 core. Every field is text except the
// meter index; the read record holds what the device reported, the pending
// record the values to write.
struct TSettingsASSV30 {
    QString ModemId;
    QString Version;
    qint32 MeterIndex = 0;
    QString Profile;
    QString Speed;
    QString DataBits;
    QString Parity;
    QString StopBits;
    QString Apn;
    QString Server;
    QString Keepalive;
    QString Login;
    QString Password;
    QString CTimeout;
    QString SimPin;       // pending record: a 4-character PIN, or "0" to switch the check off
    QString SimPinState;  // read record: "ENABLED", "DISABLED" or "UNKNOWN"
    QString Abonent;      // as the phone mask shows it: "+7(000)111-22-33"
    QString AbonServer;   // four groups of three digits: "192.168.001.005"
    QString AbonTime;

    bool operator==(const TSettingsASSV30&) const = default;
};

// Every fresh record starts as a copy of this one.
extern const TSettingsASSV30 kDefaultSettingsASSV30;

// The twelve change flags of the panel; the write job takes a copy.
// The profile of free port settings (the meter list's last entry).
inline constexpr int kAssv30FreeProfile = 99;

struct TAssv30Changes {
    bool ModemIdChanged = false;
    bool PortChanged = false;
    bool ApnChanged = false;
    bool ServerChanged = false;
    bool KeepaliveChanged = false;
    bool LoginChanged = false;
    bool PasswordChanged = false;
    bool CTimeoutChanged = false;
    bool SimPinChanged = false;
    bool AbonentChanged = false;
    bool AbonServerChanged = false;
    bool AbonTimeChanged = false;

    bool Any() const
    {
        return ModemIdChanged || PortChanged || ApnChanged || ServerChanged || KeepaliveChanged || LoginChanged
               || PasswordChanged || CTimeoutChanged || SimPinChanged || AbonentChanged || AbonServerChanged
               || AbonTimeChanged;
    }
    bool operator==(const TAssv30Changes&) const = default;
};

// The texts of the two mask edits with nothing typed: a blank in every free position.
extern const QString kAbonentEmptyMask;     // "+7(   )   -  -  "
extern const QString kAbonServerEmptyMask;  // "   .   .   .   "

// "AT$ABONENT?" piece: exactly 12 characters become "+7(c3c4c5)c6c7c8-c9c10-c11c12"; else empty.
QString AbonentFromDevice(const QString& piece);
// "AT$ABONSERVER?" piece: four non-empty dot-separated groups, each padded
// with "0" to three characters; else empty.
QString AbonServerFromDevice(const QString& piece);
// The argument of "AT$ABONENT=": "-", "(", ")" and blanks deleted; a bare "+7" is empty.
QString AbonentToDevice(const QString& maskText);
// The argument of "AT$ABONSERVER=": blanks become "0"; "000.000.000.000" is empty.
QString AbonServerToDevice(const QString& maskText);
// What a mask edit shows for a value: the value itself, or the empty mask for none.
QString AbonentMaskText(const QString& value);
QString AbonServerMaskText(const QString& value);
// Digits typed into a mask in order (the command line's form): free positions
// left over stay blank. False when `digits` holds anything but digits or too many.
bool FillAbonentMask(const QString& digits, QString& maskText);
bool FillAbonServerMask(const QString& digits, QString& maskText);
// The validity rules of the two mask edits.
bool AbonentMaskValid(const QString& maskText);
bool AbonServerMaskValid(const QString& maskText);

// A profile or port value that must be a decimal integer but is not.
class TConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// `text` as a decimal integer; throws TConvertError (naming the text) otherwise.
qint32 StrToIntAssv30(const QString& text);
// True when `text` is a decimal integer (optional sign, digits, nothing else).
bool IsDecimalInteger(const QString& text, qint32* value = nullptr);

// The input guard's rule of each text field bound for the device or a
// settings file, by its command-line name ("Apn", "Server", "Login",
// "Password", "Keepalive", "CTimeout", "ModemId", "AbonTime", "SimPin",
// "Abonent", "AbonServer").
TFieldRule Assv30ValueRule(const QString& field);
inline QString CheckAssv30Value(const QString& field, const QString& text)
{
    return CheckFieldValue(Assv30ValueRule(field), text);
}

// Every setting an ASSV030 core read shows and a write sets, once: the
// command line's fields, the JSON keys, the settings-file keys and the
// captions. Each field's rule is Assv30ValueRule's.
TSettingTable Assv30SettingTable();
// The setting `field` of the table as the record holds it: numbers as
// numbers (a text that is none stays text; empty: invalid), the port as
// "speed,data bits,parity,stop bits", Meter as the meter-type list's index.
// DetectedDevice is not in the record.
QVariant Assv30RecordValue(const QString& field, const TSettingsASSV30& s);

// The limits of the panel's edits.
constexpr int kAssv30TextMax = 64;
constexpr int kAssv30NumberMax = 5;
constexpr int kAssv30ModemIdMax = 8;

} // namespace orven
