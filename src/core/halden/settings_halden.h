#pragma once
#include "shell/setting_table.h"
#include "shell/value_guard.h"
#include <QString>
#include <QStringList>

namespace orven {

// One configuration of a Halden radio modem.
struct TSettingsHalden {
    QString ModemId;
    QString Version;
    QString Mode;
    qint32 Band = -1;
    qint32 Power = 0;
    QString NetKey;
    qint32 MeterIndex = 0;
    qint32 Speed = -1;
    qint32 DataBits = -1;
    qint32 StopBits = -1;
    QString Parity;

    bool operator==(const TSettingsHalden&) const = default;
};

// Every fresh record starts as a copy of this one.
extern const TSettingsHalden kDefaultSettingsHalden;

// The change flags of the Halden panel; the write job takes a copy.
struct THaldenChanges {
    bool ModeChanged = false;
    bool BandChanged = false;
    bool PowerChanged = false;
    bool KeyChanged = false;
    bool PortChanged = false;

    bool Any() const { return ModeChanged || BandChanged || PowerChanged || KeyChanged || PortChanged; }
    bool operator==(const THaldenChanges&) const = default;
};

// The working modes a Halden knows, in the order of the mode list.
const QStringList& HaldenModes();
// Lowest and highest transmit power, dBm.
constexpr int kHaldenPowerMin = -16;
constexpr int kHaldenPowerMax = 14;
constexpr int kHaldenKeyMax = 60;

// The input guard's rules of the two texts that reach the device: the access
// key (at most 60 Latin letters, digits, "-" and ".") and the mode.
TFieldRule HaldenKeyRule();
TFieldRule HaldenModeRule();
// Empty when the value may be sent; else why not (the value itself is never
// named, so the key stays hidden).
QString CheckHaldenKey(const QString& key);
QString CheckHaldenMode(const QString& mode);
// True for the argument of "AT$PORT1=": speed,data bits,parity,stop bits,interval,wait time.
bool IsHaldenPortString(const QString& text);

// Registers "AT$NETKEY=" as a secret command (idempotent).
void RegisterHaldenSecrets();

// Every setting a Halden read shows and a write sets, once: the command
// line's fields, the JSON keys, the settings-file keys and the captions.
TSettingTable HaldenSettingTable();
// The first four parts of an "AT$PORT1" value into the record.
void TakeHaldenPort(const QString& value, TSettingsHalden& s);

} // namespace orven
