#pragma once
// The read and write verbs every family with a settings table shares: one
// body over IFamilyDevice, the options read from the family's table.
#include "cli_verbs.h"
#include "job/family_device.h"
#include "job/write_values.h"

namespace orven::cli {

// orven-cli read --device D --port P [--json] [--show-secrets] [--save-ini FILE]
// Prints every field of the table as the read found it (DeviceValue), in
// table order: "Caption (Field): value" lines (a list's entry beside its
// number, as the panel shows it), or one JSON object typed by the table.
int RunTableRead(const TFamilyDeviceInfo& family, const QStringList& args, QTextStream& out, QTextStream& err);

// orven-cli write --device D --port P [--load-ini FILE] [--set FIELD=VALUE ...]
//     [--set-file FIELD=FILE ...] [--dry-run] [--verify] [--json]
// Everything that can be judged without the device (fields, values, secrets
// from files, the settings file's section, --verify where the device cannot
// be asked back) is judged before the port opens: exit 2, nothing sent. Then
// read, load the file, apply the values, and either print the preview
// (--dry-run, exit 0) or write, print the final status once, and with
// --verify the check (exit 1 when the device holds something else).
// Before writing, one line "изменено: Field, Field" goes to stderr, and
// "отправлены повторно: Field, ..." for settings only sent again as read;
// after it, the fixed block's own line (TWritePreview::Sent) when it has one.
int RunTableWrite(const TFamilyDeviceInfo& family, const QStringList& args, QTextStream& out, QTextStream& err);

// A family whose TFamilyVerbs leaves `read` or `write` empty gets these
// bodies, and its usage lines and details from the options below.
// The read and write options' usage lines and details for a family's entry.
QString TableReadOptions();
QString TableWriteOptions();
QString TableWriteDetails(const TFamilyDeviceInfo& family);

// One FIELD=VALUE of the command line, judged against the table.
struct TGiven {
    const TSettingDesc* Setting = nullptr;
    QString Value;
    bool FromBackup = false;  // --from-json: the panel may already hold it
};

// The --set and --set-file values of `a` (and its --load-ini file), each
// judged before any port opens by the table, the guard and the family's own
// checks; `inFile`: a field the settings file does not hold is refused too.
// An exit code when one is refused (the reasons and, for a malformed pair,
// the usage of `verb` written).
std::optional<int> TakeGivenValues(const TFamilyDeviceInfo& family, const TArgs& a, const QString& verb, bool inFile,
                                   QList<TGiven>& given, QTextStream& err);

// A backup, the JSON object `read --json` prints: every writable field's
// value as --set takes it (a text as the panel shows it turned by the
// device's FileValue), in table order. Fields a read shows but a write
// cannot set, and values the device did not give (null), are passed over; a
// secret the read masked is named in `masked` and not taken. False with the
// reason: a file that cannot be read or is no JSON object, a field the table
// has not, a field twice (in any letter case), a value of the wrong type.
bool ReadBackupFile(const IFamilyDevice& device, const QString& path, QList<TGivenValue>& values,
                    QStringList& masked, QString& reason);
// The --from-json FILE and --json-file FILE options' help.
QString BackupHelp();

// A secret given by --set-file FIELD=FILE: the file's first line ("-":
// standard input), without its line end. False with the reason.
bool ReadSecretFile(const QString& path, QString& value, QString& reason);

} // namespace orven::cli
