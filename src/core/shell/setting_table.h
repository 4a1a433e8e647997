#pragma once
// Each family describes its settings once, as a table the code reads: the
// command line's field names and help, the JSON keys and types, the settings
// file's keys, the guard's rules, which values are secrets, and the captions
// a write preview or a check after a write names them by.
#include "shell/value_guard.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>
#include <span>

namespace orven {

// How a setting's value is given, compared and shown.
enum class TSettingKind {
    Text,    // a string, taken whole (JSON string)
    Number,  // a whole number, optionally within [Min, Max] (JSON integer)
    Flag,    // "1" or "0" (JSON boolean)
    Choice,  // the number of a list's entry, within [Min, Max] when Max > Min (JSON integer)
    Line,    // speed,data bits,parity,stop bits such as 19200,8,E,2 (JSON string)
};

struct TSettingDesc {
    const char* Field = nullptr;    // command-line and JSON name (any letter case is taken)
    const char* Caption = nullptr;  // as the panel's caption shows it (UTF-8)
    const char* IniKey = nullptr;   // settings-file key, or null when the file does not hold it
    TSettingKind Kind = TSettingKind::Text;
    TFieldRule Rule{};              // the guard's rule for a Text value
    bool Secret = false;            // shown as ****; may come from standard input or a file
    bool Writable = true;           // false: a read shows it, nothing sets it
    const char* Help = nullptr;     // what a value looks like, for --help (may be null)
    int Min = 0;                    // Number / Choice bounds, used when Max > Min
    int Max = 0;
};
using TSettingTable = std::span<const TSettingDesc>;

// The setting called `field` (any letter case), or null.
const TSettingDesc* FindSetting(TSettingTable table, const QString& field);
// The fields in table order; only those a write can set when `writableOnly`.
QStringList SettingFields(TSettingTable table, bool writableOnly = false);
// Empty when `value` has the setting's syntax, lies in its range and passes
// the guard; otherwise the reason in the guard's words, naming the field
// ("Apn: не более 32 символов") and never a character of a secret.
QString CheckSettingValue(const TSettingDesc& s, const QString& value);
// A value as text and JSON print it: secrets as **** (when not empty) unless
// `showSecrets`; a Flag as 1/0.
QString ShownSettingValue(const TSettingDesc& s, const QVariant& value, bool showSecrets = false);
// A value as JSON holds it, typed by its kind (secrets masked unless `showSecrets`).
QJsonValue SettingJsonValue(const TSettingDesc& s, const QVariant& value, bool showSecrets = false);
// Whether two values of the setting are the same (Text compares exactly,
// numbers and flags by value).
bool SameSettingValue(const TSettingDesc& s, const QVariant& a, const QVariant& b);
// One line per writable field for --help: "  Field: help (secret: ...)".
QString SettingsHelpText(TSettingTable table);
// The JSON Schema (draft 2020-12) of a read's JSON object: every field of the
// table with its type, or null where the device did not give it; `extra` adds
// properties the read prints beside the table.
QJsonObject SettingsJsonSchema(TSettingTable table, const QString& title, const QJsonObject& extra = {});

} // namespace orven
