#pragma once
// One device of a family without a window: what the command line's generic
// read, write, diff and settings-file verbs, the batch runner and the tests
// drive. Each family gives one, over its own headless panel logic and
// session, so the same read -> apply -> write (-> check) path serves them all.
#include "job/app_core.h"
#include "shell/setting_table.h"
#include "shell/write_preview.h"
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace orven {

class IFamilyDevice {
public:
    virtual ~IFamilyDevice() = default;

    // The family's settings, the same table for every device of the family.
    virtual TSettingTable Table() const = 0;

    // As the Read button, without a dialog (a banner wait included): true once
    // the read is shown; false when the job ended without it (status in App).
    virtual bool Read() = 0;
    // Ends a read job that goes on watching the link, without reporting it.
    virtual void Quiet() = 0;

    // A setting as the last read found it (invalid QVariant: not read).
    virtual QVariant DeviceValue(const TSettingDesc& s) const = 0;
    // A setting as the panel holds it now: what a write would send.
    virtual QVariant PanelValue(const TSettingDesc& s) const = 0;
    // The text of the panel's list entry a value of `s` stands for (a meter
    // type's name for its number); empty where the value is no list's entry.
    virtual QString EntryText(const TSettingDesc& s, const QVariant& value) const
    {
        Q_UNUSED(s);
        Q_UNUSED(value);
        return QString();
    }
    // Why the panel marks the setting invalid now (empty: it does not).
    virtual QString InvalidReason(const TSettingDesc& s) const = 0;

    // The settings-file section the panel loads and saves (empty: none).
    virtual QString IniSection() const = 0;
    // A settings file's text for `s` in the form the command line gives the
    // value (a list's word as its number); empty when nothing is left to
    // judge. False with the reason when the panel would not take the text.
    virtual bool FileValue(const TSettingDesc& s, const QString& text, QString& value, QString& reason) const
    {
        Q_UNUSED(s);
        Q_UNUSED(reason);
        value = text;
        return true;
    }
    // As the panel's "load settings" menu: empty when loaded, else the message.
    virtual QString LoadIni(const QString& path) = 0;
    // Opens the settings as the read of a blank device opens them, unless a
    // read is shown already: a settings file is then loaded, edited and saved
    // with no device and no port. Nothing for a family without a settings file.
    virtual void OpenWithoutDevice() {}
    // As the panel's "save settings" menu: empty when saved, else the message.
    virtual QString SaveIni(const QString& path) = 0;

    // One value of the command line, applied as the panel's user would type or
    // pick it; false with the reason when the panel would not take it.
    virtual bool Apply(const TSettingDesc& s, const QString& value, QString& reason) = 0;
    // Why the panel would not write now (empty: it would).
    virtual QString Refusal() const = 0;
    // Nothing refused and nothing changed: a write would send nothing.
    virtual bool NothingToWrite() const = 0;
    // What a write would send now, in order.
    virtual TWritePreview Preview() const = 0;

    // Why a write of this device cannot be checked afterwards without a
    // restart (empty: it can). Asked before anything is sent.
    virtual QString CannotVerify() const { return QString(); }
    // What --verify asks back, for --help (one line).
    virtual QString VerifyNote() const { return QString(); }
    // As the Write button. When App.VerifyWrites is set the write asks the
    // settings back and stores the report with App.SetVerifyReport. True when
    // the write succeeded (a failed check does not change that).
    virtual bool Write() = 0;
};

// A family's entry: its --device names, its table and how a device is made.
struct TFamilyDeviceInfo {
    QString Family;                 // the family's name, for docs and reports ("vanta")
    QStringList Devices;            // --device names, lower case
    TSettingTable Table;
    // A device of the family for `device` (one of Devices) over `app`, whose
    // port is already chosen and whose view is set.
    std::function<std::unique_ptr<IFamilyDevice>(TAppCore& app, const QString& device)> Make;
    // What the table cannot say about a value (a word among the device's own,
    // digits that must fit a mask), judged with the table's check before any
    // port opens: false with the reason. May be empty.
    std::function<bool(const QString& field, const QString& value, QString& reason)> Check;
    // The schema of the family's read when it prints more than the table
    // (empty: the table's).
    std::function<QJsonObject()> Schema;
    // What only the values given together can say (a character format the
    // modem lacks), judged after each value passed: the reason, or empty.
    // `values` by the table's field names. May be empty.
    std::function<QString(const QString& device, const QHash<QString, QString>& values)> CheckTogether;
    bool Valid() const { return !Devices.isEmpty() && bool(Make); }
};

// Every family that has one, in usage order.
std::vector<TFamilyDeviceInfo> FamilyDevices();
// The family whose --device names hold `device` (any letter case), or null.
const TFamilyDeviceInfo* FindFamilyDevice(const std::vector<TFamilyDeviceInfo>& families, const QString& device);

// Every family whose read prints JSON, the ones without a generic write
// (the Tibor console) included, in usage order.
std::vector<TFamilyDeviceInfo> SchemaFamilies();
// The JSON Schema of `orven-cli read --json` for the family (docs/schema/FAMILY.schema.json).
QJsonObject FamilySchema(const TFamilyDeviceInfo& family);

// Each family's entry, defined in the family's own folder (an invalid entry
// while a family has none).
TFamilyDeviceInfo VantaFamilyDevice();
TFamilyDeviceInfo SorelFamilyDevice();
TFamilyDeviceInfo QuillFamilyDevice();
TFamilyDeviceInfo HaldenFamilyDevice();
TFamilyDeviceInfo Assv30FamilyDevice();
TFamilyDeviceInfo TiborFamilyDevice();

} // namespace orven
