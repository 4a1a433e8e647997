#pragma once
// What a write is about to send, shown before it is sent, and what the device
// was found to hold when asked back afterwards.
#include "shell/setting_table.h"
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orven {

// One setting a write will send: its value as read from the device and the
// value the command carries. Secret values are masked by the preview's
// printers.
struct TPreviewRow {
    QString Field;    // the setting table's field name
    QString Caption;  // the panel's caption
    QString Device;   // as read from the device
    QString New;      // as the write sends it
    bool Secret = false;
    bool DeviceGiven = true;  // false: the device did not tell it (JSON null)
    // The list entry a number stands for, shown beside it (may be empty).
    QString DeviceName{};
    QString NewName{};
    // Sent again as the device holds it (a credential every write resends):
    // no change, and shown apart from the changes.
    bool Resent = false;
};

struct TWritePreview {
    QList<TPreviewRow> Rows;  // in the order the write sends them
    QStringList Commands;     // what will be sent, in order, secrets masked
    QString Always;           // a write that always sends a fixed block: what it holds (may be empty)
    // After the write, its result's line naming what of the fixed block it
    // sent and the values (secrets masked), such as "отправлен сетевой
    // профиль «orven»: APN ..."; empty when there is nothing to name.
    QString Sent;
    bool Empty() const { return Rows.isEmpty() && Always.isEmpty(); }
};

// "****" for a non-empty secret, the value otherwise.
QString PreviewValue(const TPreviewRow& row, const QString& value);
// One side of a row as the text and the window show it: masked, with the
// list entry beside its number ("99 (Расширенные настройки)").
QString PreviewShown(const TPreviewRow& row, bool device);
// The fields a write changes, and those it only sends again, in write order.
QStringList ChangedFields(const TWritePreview& preview);
QStringList ResentFields(const TWritePreview& preview);
// "Отправляются повторно, без изменений: Caption, Caption" for the resent
// rows; empty when there are none.
QString ResentText(const TWritePreview& preview);
// Text form: one line per changed row "Caption: device -> new", then "Always" and the
// commands, each on its own line after a heading; the resent rows as ResentText.
QString PreviewText(const TWritePreview& preview, bool withCommands = true);
// [{"Field","Device","New"}, ...] with each value typed by `table` as a read
// prints it (numbers, booleans, strings; null where the device did not tell
// it), secrets masked, for the changed rows; then {"Resent": ["Field", ...]}
// when rows are only sent again and {"Always": "..."} when a fixed block is sent.
QJsonArray PreviewJson(const TWritePreview& preview, TSettingTable table);

// A setting the device was found to hold differently after a write.
struct TVerifyMismatch {
    QString Field;
    QString Caption;
    QString Written;
    QString Held;
    bool Secret = false;
};

struct TVerifyReport {
    bool Ran = false;                // the settings were asked back
    QString Error;                   // why they could not be (the write itself succeeded)
    QList<TVerifyMismatch> Differ;   // empty: every setting compared is held as written
    QStringList Unchecked;           // fields written that the device cannot be asked (in write order)
    int Compared = 0;                // settings asked back and compared
    // Something written is known not to be held, or the check could not ask.
    bool Failed() const { return !Ran || !Error.isEmpty() || !Differ.isEmpty(); }
    // The device holds everything written: nothing differs and nothing was left unchecked.
    bool Passed() const { return !Failed() && Unchecked.isEmpty(); }
    // Names `field` unchecked once.
    void Uncheck(const QString& field)
    {
        if (!Unchecked.contains(field))
            Unchecked << field;
    }
};

inline constexpr const char* kVerifyPassed = "Проверка: устройство хранит записанные настройки";
// Held as written, as far as the device could be asked.
inline constexpr const char* kVerifyPassedChecked = "Проверка: устройство хранит проверенные настройки";
// Nothing written could be asked back.
inline constexpr const char* kVerifyNothingAsked = "Проверка: записанные настройки у устройства не запрашиваются";
// The status text of a check: kVerifyPassed, or "Проверка: устройство хранит
// другие значения: Caption (записано «a», в устройстве «b»); ..." with secrets
// masked, or "Проверка не выполнена: <Error>". Settings left unchecked are
// named after it ("; не проверено: SmsPin"), and a check that matched with
// some left unchecked says kVerifyPassedChecked (kVerifyNothingAsked when it
// compared none), never kVerifyPassed.
QString VerifyText(const TVerifyReport& report);
// {"Passed": bool, "Error": "...", "Differ": [{"Field","Caption","Written","Held"}],
//  "Unchecked": ["Field", ...]}; Passed as TVerifyReport::Passed.
QJsonObject VerifyJson(const TVerifyReport& report);

} // namespace orven
