#pragma once
// What a write is given, judged without the device. The command line's
// write, a batch plan's check, `ini show`, `diff` and the window's
// settings-file menu all ask these, so a value is refused the same way
// whichever way it came, and before any port opens.
#include "job/family_device.h"
#include "shell/panel_state.h"
#include <QList>
#include <QStringList>

namespace orven {

// One FIELD=VALUE a write is given (the field in any letter case; a secret
// already read from its file).
struct TGivenValue {
    QString Field;
    QString Value;
};

// A settings file's value the panel would not take, and why ("Field: reason").
struct TFileValueFault {
    const TSettingDesc* Setting = nullptr;
    QString Reason;
};

// The device's section of a settings file, judged as a load would take it.
struct TSettingsFileJudgement {
    QString Path;
    // Why the file as a whole cannot be loaded (no settings file for the
    // device, unreadable, no section of the device's, not UTF-8); empty
    // when it can.
    QString Fault;
    // The values a write could not send, in table order.
    QList<TFileValueFault> Invalid;
    bool Good() const { return Fault.isEmpty() && Invalid.isEmpty(); }
    // The fault, or one reason per invalid value, each naming the file.
    QStringList Reasons() const;
    // The reason given for `s`, or empty.
    QString ReasonFor(const TSettingDesc& s) const;
};

// Every value of `device`'s section in the file `path`: a missing or empty
// key is passed over (a load leaves its control empty, and the panel's own
// marks judge it); any other text is turned into the command line's form by
// the device and judged by the table, the guard and the family's own check.
TSettingsFileJudgement JudgeSettingsFile(const TFamilyDeviceInfo& family, const IFamilyDevice& device,
                                         const QString& path);
// The same for the device named `device` (a --device name of `family`).
TSettingsFileJudgement JudgeSettingsFile(const TFamilyDeviceInfo& family, const QString& device,
                                         const QString& path);

// Every reason a write of `device` with the values `given` and the settings
// file `settingsFile` (empty: none) is refused without reading the device:
// unknown or read-only fields, values the table, the guard or the family's
// own check refuse, and the settings file's faults and invalid values.
// Empty when nothing can be refused before the device is read.
QStringList JudgeWrite(const TFamilyDeviceInfo& family, const QString& device, const QList<TGivenValue>& given,
                       const QString& settingsFile = QString());

// The window's "load settings" menu: a file holding a value the panel would
// not take is refused whole (an error box naming each such value and why,
// nothing changed); any other file goes to `load`, the panel's own loading,
// which gives its own messages.
TPanelMessage LoadSettingsFile(const TFamilyDeviceInfo& family, const QString& device, const QString& path,
                               const std::function<TPanelMessage()>& load);

} // namespace orven
