#pragma once
// A subscriber of the console as one table: the values the subscriber
// command carries (as a read shows them) and the subscriber dialog's fields
// that build them; the preview of the subscriber command and the check of
// what the console holds afterwards.
#include "shell/setting_table.h"
#include "shell/write_preview.h"
#include "tibor/tibor_config.h"

namespace orven {

// Key, Name, Driver, DevId, Port and Params (the console's items, in the
// order the subscriber command sends them; Port and Params are built from
// the dialog's fields below them), then Line, Interval, Timeout, Password
// (secret), PasswordType, Address, ShowExtra and ViewPeriod.
TSettingTable TiborAbonentTable();
// A setting of the table by its field name (any letter case), or null.
const TSettingDesc* TiborAbonentSetting(const QString& field);

// The subscriber's console items, one row each, as the preview and the check
// name them: the field, and its value in `a` (the password in Params masked).
struct TAbonentItem {
    const TSettingDesc* Setting;
    QString Value;  // as shown
    QString Raw;    // as sent
};
QList<TAbonentItem> AbonentItems(const TAbonent& a);

// A parameter string with the password's value shown as ****.
QString MaskedParams(const QString& params);

// The commands the add or edit job sends for `a`, in order, from
// "AT$ABONENT=" to "AT$ABSAVE" (values in clear: the job's own list).
QStringList AbonentCommands(const TAbonent& a);

// The subscriber the configuration holds under `key`, or null.
const TAbonent* FindAbonent(const TConfigTibor& config, const QString& key);

// What the add or edit job will send for `sent`: one row per console item
// against `held` (the subscriber the console holds under the key; null: a
// new one), and the commands with the password masked.
TWritePreview AbonentPreview(const TAbonent* held, const TAbonent& sent);

// The subscriber `written` against the list read again after it was saved.
TVerifyReport AbonentVerifyReport(const TAbonent& written, const TConfigTibor& reread);

// The configuration as `orven-cli tibor read --json` prints it: identity and
// free space, the drivers ({Name, Size}) and the subscribers' console items,
// each typed by its table (null where the console's text is not a number);
// the password in Params masked unless `showSecrets`.
QJsonObject TiborConfigJson(const TConfigTibor& c, bool showSecrets);
// The JSON Schema of that object (docs/schema/tibor.schema.json).
QJsonObject TiborConfigSchema();

} // namespace orven
