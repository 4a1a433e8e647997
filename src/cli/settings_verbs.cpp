// Settings files and settings tables without a write: a file's section as the
// panel would load it, a device against a file, and the JSON Schema of a
// family's read.
#include "settings_verbs.h"
#include "cli_host.h"
#include "cli_texts.h"
#include "family_cli.h"
#include "job/family_device.h"
#include "job/write_values.h"
#include "shell/settings_ini.h"
#include "table_verbs.h"
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

namespace orven::cli {

namespace {

// Exit code of `diff` when the device or the port failed (1 is "differs").
constexpr int kDiffFailed = 3;

// A JSON document holds an array or an object at its top. A value of another kind would come out
// as "{}", so pass one of those two.
void PrintJson(const QJsonValue& v, QTextStream& out)
{
    out << (v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject())).toJson(QJsonDocument::Compact)
        << Qt::endl;
}

// The family of --device, or null with the reason and the usage written.
const TFamilyDeviceInfo* FamilyOf(const std::vector<TFamilyDeviceInfo>& families, const QString& device,
                                  const QString& verb, QTextStream& err)
{
    // The result points into `families`, which the caller must keep as long as it uses the family.
    const TFamilyDeviceInfo* family = FindFamilyDevice(families, device);
    if (!family) {
        QStringList names;
        for (const TFamilyDeviceInfo& f : families)
            names += f.Devices;
        err << text::UnknownDevice(device, names.join(QLatin1Char('|'))) << "\n";
        UsageError(verb, err);
    }
    return family;
}

// The settings file judged as a write would load it; nullopt with the
// reason written when it cannot be loaded at all.
std::optional<TSettingsFileJudgement> JudgeIniFile(const TFamilyDeviceInfo& family, const IFamilyDevice& device,
                                                   const QString& path, QTextStream& err)
{
    // Two kinds of trouble are kept apart. A Fault means the file cannot be used as a whole and
    // ends here; single invalid values stay in the result for the caller to show beside their
    // settings.
    TSettingsFileJudgement judged = JudgeSettingsFile(family, device, path);
    if (!judged.Fault.isEmpty()) {
        err << judged.Fault << "\n";
        return std::nullopt;
    }
    return judged;
}

// Why the file's value of `s` is invalid, in the panel's words (without the
// field's name in front); empty when it is valid.
QString InvalidInFile(const TSettingsFileJudgement& judged, const IFamilyDevice& device, const TSettingDesc& s)
{
    // The judgement's reason may begin with the field's name, which the callers print themselves:
    // for a field Baud, "Baud: too high" becomes "too high".
    QString why = judged.ReasonFor(s);
    const QString named = QLatin1String(s.Field) + QStringLiteral(": ");
    if (why.startsWith(named))
        why = why.mid(named.size());
    // With no reason from the file's judgement, the device's check of its present panel value
    // decides. The file must therefore be loaded into the device before this is called.
    return why.isEmpty() ? device.InvalidReason(s) : why;
}

// `ini set FILE ...`: the file's section with the given values, each judged
// as a write judges it; the file is saved only when every value passed.
int RunIniSet(const TFamilyDeviceInfo& family, const QString& path, const TArgs& a, QTextStream& out,
              QTextStream& err)
{
    // Works on a panel without a device: take the given values, judge the file, load it, apply the
    // values, list what changed, save. Saving comes last, so a refusal on the way returns before
    // SaveIni is reached.
    const QString verb = QStringLiteral("ini");
    if (!a.Has("set") && !a.Has("set-file")) {
        err << text::OptionRequired(QStringLiteral("--set")) << "\n";
        return UsageError(verb, err);
    }
    // No port and no read: the panel opens as for a blank device.
    TAppCore app;
    // The name is lowered because --device is taken in any letter case.
    const QString name = a.Value("device").toLower();
    const std::unique_ptr<IFamilyDevice> device = family.Make(app, name);
    if (device->IniSection().isEmpty())
        return NotWritten(text::kNoSettingsFile, err);
    QList<TGiven> given;
    // A code comes back when the given values were refused, and it becomes the verb's exit code.
    // Otherwise `given` holds each value with a pointer to its setting, which the steps below
    // compare by address.
    if (auto code = TakeGivenValues(family, a, verb, true, given, err))
        return *code;
    // The file as it stands: a value it holds that the panel would not take
    // is refused unless this command replaces it. A file without the section
    // is loaded as one whose section is empty.
    bool hasSection = false;
    // A file that does not exist is no error: hasSection stays false and the save at the end
    // creates it. One that exists but cannot be opened is refused with 2.
    if (QFileInfo::exists(path)) {
        TSettingsIniFile ini;
        QString error;
        if (!ini.Open(path, true, error))
            return NotWritten(reason::SettingsFile(path, error), err);
        hasSection = ini.HasSection(device->IniSection());
    }
    if (hasSection) {
        const TSettingsFileJudgement judged = JudgeSettingsFile(family, *device, path);
        if (!judged.Fault.isEmpty())
            return NotWritten(judged.Fault, err);
        // If the file holds invalid values for A and B and the command sets A, only B is a reason
        // to refuse. The reasons are collected first, so one message names them together.
        QStringList refused;
        for (const TFileValueFault& f : judged.Invalid)
            if (std::none_of(given.begin(), given.end(), [&](const TGiven& g) { return g.Setting == f.Setting; }))
                refused << reason::SettingsFile(path, f.Reason);
        if (!refused.isEmpty())
            return NotWritten(refused.join(QStringLiteral("; ")), err);
    }
    // LoadIni needs a file to read, so a missing section is stood in for by a file holding just
    // its header. The directory is removed when `blank` goes out of scope, and so must outlive the
    // load.
    QTemporaryDir blank;
    const QString from = hasSection ? path : blank.filePath(QStringLiteral("blank.ini"));
    if (!hasSection) {
        // The block ends the life of `f`, which closes the file and puts its text on disk before
        // LoadIni opens it.
        QFile f(from);
        if (!f.open(QIODevice::WriteOnly) || f.write(QStringLiteral("[%1]\n").arg(device->IniSection()).toUtf8()) < 0) {
            err << text::CannotWrite(from, f.errorString()) << "\n";
            return 1;
        }
    }
    // The panel has to be open before the file is loaded into it, and the file loaded before the
    // given values go on top; in another order the file would overwrite them.
    device->OpenWithoutDevice();
    if (const QString why = device->LoadIni(from); !why.isEmpty())
        return NotWritten(why, err);
    // Taken after the load and before the given values, in the table's order, so before[i] belongs
    // to table[i]. An invalid QVariant marks a setting with no old value: the section is new or
    // the setting has no key in the file.
    const TSettingTable table = device->Table();
    QList<QVariant> before;
    for (const TSettingDesc& s : table)
        before << (hasSection && s.IniKey ? device->PanelValue(s) : QVariant());
    // Each value is checked twice: Apply may refuse to take it, and InvalidReason may object to
    // what the panel then holds. The second message gets the field's name put in front.
    for (const TGiven& g : given) {
        QString why;
        if (!device->Apply(*g.Setting, g.Value, why))
            return NotWritten(why, err);
        why = device->InvalidReason(*g.Setting);
        if (!why.isEmpty())
            return NotWritten(reason::Of(QLatin1String(g.Setting->Field), why), err);
    }
    // Goes over the whole table and not just the given values, so a setting that moved along with
    // a given one is listed too.
    QJsonArray changes;
    for (size_t i = 0; i < table.size(); ++i) {
        const TSettingDesc& s = table[i];
        const QVariant now = device->PanelValue(s);
        // Settings without a key in the file are passed over, as are those whose old value is
        // known and equal to the new one.
        if (!s.IniKey || (before[i].isValid() && SameSettingValue(s, before[i], now)))
            continue;
        // With no old value to compare, only what the command line gave counts as a change. For a
        // new section and one --set, the list has one row, however many settings the table holds.
        if (!before[i].isValid() && std::none_of(given.begin(), given.end(), [&](const TGiven& g) { return g.Setting == &s; }))
            continue;
        changes.append(QJsonObject{{QStringLiteral("Field"), QLatin1String(s.Field)},
                                   {QStringLiteral("Old"), SettingJsonValue(s, before[i])},
                                   {QStringLiteral("New"), SettingJsonValue(s, now)}});
        if (!a.flags.contains("json"))
            out << s.Field << ": " << ShownSettingValue(s, before[i]) << " -> " << ShownSettingValue(s, now) << "\n";
    }
    if (a.flags.contains("json"))
        PrintJson(QJsonObject{{QStringLiteral("File"), path}, {QStringLiteral("Changes"), changes}}, out);
    out.flush();
    // An existing section that already holds the values is not written again, and the run still
    // ends with 0. A new section goes on to the save even when the list is empty.
    if (hasSection && changes.isEmpty()) {
        err << text::kFileUnchanged << Qt::endl;
        return 0;
    }
    // The list of changes is already on `out` by now, so a failed save is told by `err` and exit
    // code 1.
    if (const QString why = device->SaveIni(path); !why.isEmpty()) {
        err << why << Qt::endl;
        return 1;
    }
    err << text::kSaved << path << Qt::endl;
    return 0;
}

// Serves both `ini show` and `ini set`. The words are taken by position, first the command and
// then the file, and the rest is parsed as options. `set` branches off to RunIniSet once the
// family is known; `show` is done here.
int RunIni(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty text when there are no words, which ends in the usage error below.
    const QString sub = args.value(0);
    if (sub != QLatin1String("show") && sub != QLatin1String("set")) {
        err << QStringLiteral("ini: нужна команда show или set\n");
        return UsageError(QStringLiteral("ini"), err);
    }
    const bool set = sub == QLatin1String("set");
    QStringList rest = args.mid(1);
    // The file must stand right after the command: "ini show --json FILE" is refused because an
    // option stands in its place.
    if (rest.isEmpty() || rest.first().startsWith(QLatin1String("--"))) {
        err << QStringLiteral("ini %1: нужен файл настроек\n").arg(sub);
        return UsageError(QStringLiteral("ini"), err);
    }
    const QString path = rest.takeFirst();
    TArgs a;
    // The two commands take different options, so `show` refuses --set and `set` refuses
    // --show-secrets.
    const QStringList flags = set ? QStringList{"json"} : QStringList{"json", "show-secrets"};
    const QStringList options = set ? QStringList{"device", "set", "set-file"} : QStringList{"device"};
    if (!ParseArgs(rest, flags, options, a, err) || !a.Has("device")) {
        if (!a.Has("device"))
            err << text::OptionRequired(QStringLiteral("--device")) << "\n";
        return UsageError(QStringLiteral("ini"), err);
    }
    const std::vector<TFamilyDeviceInfo> families = FamilyDevices();
    const TFamilyDeviceInfo* family = FamilyOf(families, a.Value("device"), QStringLiteral("ini"), err);
    if (!family)
        return 2;
    if (set)
        return RunIniSet(*family, path, a, out, err);
    TAppCore app;
    const std::unique_ptr<IFamilyDevice> device = family->Make(app, a.Value("device").toLower());
    // Judged first and loaded second. Both are needed below: the printed values come from the
    // loaded panel, the reasons from the judgement and, where it has none, from the panel.
    const std::optional<TSettingsFileJudgement> judged = JudgeIniFile(*family, *device, path, err);
    if (!judged)
        return 2;
    const QString why = device->LoadIni(path);
    if (!why.isEmpty()) {
        err << why << "\n";
        return 2;
    }
    const bool secrets = a.flags.contains("show-secrets");
    QJsonObject values, invalid;
    for (const TSettingDesc& s : device->Table()) {
        if (!s.IniKey)
            continue;
        const QVariant v = device->PanelValue(s);
        const QString reason = InvalidInFile(*judged, *device, s);
        // An invalid value is still printed. In the JSON it stands under Settings, and its reason
        // under the same field name in Invalid.
        values.insert(QLatin1String(s.Field), SettingJsonValue(s, v, secrets));
        if (!reason.isEmpty())
            invalid.insert(QLatin1String(s.Field), reason);
        if (!a.flags.contains("json")) {
            out << s.Field << ": " << ShownSettingValue(s, v, secrets);
            if (!reason.isEmpty())
                out << "  (недопустимое значение: " << reason << ")";
            out << "\n";
        }
    }
    if (a.flags.contains("json"))
        PrintJson(QJsonObject{{QStringLiteral("Settings"), values}, {QStringLiteral("Invalid"), invalid}}, out);
    out.flush();
    // 1 means the file was read but holds an invalid value; a file that could not be loaded has
    // already returned 2.
    return invalid.isEmpty() ? 0 : 1;
}

// Judges the file, reads the device, then compares setting by setting. The file comes first so
// that a refused one costs no exchange with the device. A settings file is compared through the
// panel it is loaded into, a backup directly by the values it lists.
int RunDiff(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"json", "show-secrets"}, {"device", "port", "ini", "json-file"},
                           QStringLiteral("diff"), a, err))
        return 2;
    // Equal when both options are given or neither is, so just one of them passes.
    if (a.Has("ini") == a.Has("json-file")) {
        err << text::OptionRequired(QStringLiteral("--ini FILE | --json-file FILE")) << "\n";
        return UsageError(QStringLiteral("diff"), err);
    }
    const std::vector<TFamilyDeviceInfo> families = FamilyDevices();
    const TFamilyDeviceInfo* family = FamilyOf(families, a.Value("device"), QStringLiteral("diff"), err);
    if (!family)
        return 2;
    // Set before the device is made and read, so that the read's pauses already use it.
    ApplyPauseScaleFromEnvironment();
    TAppCore app;
    TCliView view(err, a.Value("port"));
    app.SetView(&view);
    app.Link.SetSelectedPort(a.Value("port"));
    const std::unique_ptr<IFamilyDevice> device = family->Make(app, a.Value("device").toLower());
    // Everything about the file is judged before the port opens.
    std::optional<TSettingsFileJudgement> judged;
    QList<TGivenValue> backup;
    if (a.Has("ini")) {
        judged = JudgeIniFile(*family, *device, a.Value("ini"), err);
        if (!judged)
            return 2;
    } else {
        // The backup's masked fields come back in a list of their own; they are named on `err` and
        // left out of the comparison.
        QStringList masked;
        QString why;
        if (!ReadBackupFile(*device, a.Value("json-file"), backup, masked, why)) {
            err << why << "\n";
            return 2;
        }
        // A backup is held to the rules of a write. The refusals are printed one per line before
        // the run ends, so the user sees them in one go.
        const QStringList refused = JudgeWrite(*family, a.Value("device"), backup);
        for (const QString& r : refused)
            err << r << "\n";
        if (!refused.isEmpty())
            return 2;
        if (!masked.isEmpty())
            err << text::MaskedNotCompared(masked) << "\n";
    }
    // `view` is declared after `app` and so destroyed before it: the pointer has to be taken out
    // of `app` first. Called on the failed read as well as after the load, hence a lambda.
    auto quiet = [&] {
        app.SetView(nullptr);
        device->Quiet();
    };
    // A failed read has a code of its own because 1 already says that the two sides differ.
    if (!device->Read()) {
        quiet();
        return kDiffFailed;
    }
    // The settings file is loaded over what was read, as the panel loads it;
    // nothing more is sent.
    const QString why = judged ? device->LoadIni(a.Value("ini")) : QString();
    quiet();
    // Empty for a backup, which is not loaded into the panel at all.
    if (!why.isEmpty()) {
        err << why << "\n";
        return 2;
    }
    const bool secrets = a.flags.contains("show-secrets");
    QJsonArray rows;
    // Writable settings that have no key in the settings file. They are named at the end, so that
    // a result without differences is not taken to cover them.
    QStringList leftOut;
    auto compare = [&](const TSettingDesc& s, const QVariant& wanted, const QString& invalid) {
        // DeviceValue is the device's side of the comparison. PanelValue cannot serve for it,
        // since the settings file has been loaded over the panel by now.
        const QVariant held = device->DeviceValue(s);
        // A secret the device never gives back (a PIN) is compared by its
        // on/off setting, which has a row of its own.
        const bool unreported = s.Secret && !held.isValid();
        // A backup's text is in the command line's form: so is the device's for the comparison.
        QVariant heldForm = held;
        // Done for a backup's text settings alone. If FileValue cannot convert the reported text,
        // heldForm stays as the device gave it.
        QString form, why;
        if (!judged && s.Kind == TSettingKind::Text && held.isValid() && device->FileValue(s, held.toString(), form, why))
            heldForm = form;
        // A row is left out only when the file's value is valid and also matches or cannot be
        // compared. An invalid value is listed even if the device holds the same one.
        if (invalid.isEmpty() && (unreported || SameSettingValue(s, heldForm, wanted)))
            return;
        QJsonObject row{{QStringLiteral("Field"), QLatin1String(s.Field)},
                        {QStringLiteral("Device"), SettingJsonValue(s, held, secrets)},
                        {QStringLiteral("File"), SettingJsonValue(s, wanted, secrets)}};
        // The key is present only in rows with a reason, so a reader of the JSON can test for its
        // presence.
        if (!invalid.isEmpty())
            row.insert(QStringLiteral("Invalid"), invalid);
        rows.append(row);
        if (!a.flags.contains("json")) {
            out << SettingName(s) << ": «" << ShownSettingValue(s, held, secrets)
                << "» в устройстве, «" << ShownSettingValue(s, wanted, secrets) << "» в файле";
            if (!invalid.isEmpty())
                out << "  (недопустимое значение: " << invalid << ")";
            out << "\n";
        }
    };
    // A settings file is compared over the whole table, a backup only over the fields it holds.
    if (judged) {
        for (const TSettingDesc& s : device->Table()) {
            if (s.IniKey)
                compare(s, device->PanelValue(s), InvalidInFile(*judged, *device, s));
            else if (s.Writable)
                leftOut << SettingName(s);
        }
    } else {
        // No reason is passed because JudgeWrite has already refused a backup with a bad value.
        // The pointer is used unchecked, which relies on ReadBackupFile taking only fields of this
        // device's table.
        for (const TGivenValue& v : backup)
            compare(*FindSetting(device->Table(), v.Field), v.Value, QString());
    }
    // The JSON form prints the rows even when there are none, as "[]", so its output can be parsed
    // in both cases. The sentence about equal settings belongs to the text form.
    if (a.flags.contains("json"))
        PrintJson(rows, out);
    else if (rows.isEmpty())
        out << text::kDeviceHoldsFile << "\n";
    if (!a.flags.contains("json") && !leftOut.isEmpty())
        out << text::NotCompared(leftOut) << "\n";
    out.flush();
    // Settings left out of the comparison do not change the code: 0 says that nothing compared
    // differs and nothing was invalid.
    return rows.isEmpty() ? 0 : 1;
}

// Prints one family's schema, or with --all writes a file for each family into the directory given
// as the option's value. No port is opened and no device is made here.
int RunSchema(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    // The equality refuses both options together as well as neither. The test is repeated inside
    // so that its message does not follow some other parsing error.
    if (!ParseArgs(args, {}, {"device", "all"}, a, err) || a.Has("device") == a.Has("all")) {
        if (a.Has("device") == a.Has("all"))
            err << QStringLiteral("нужен один из параметров --device и --all\n");
        return UsageError(QStringLiteral("schema"), err);
    }
    const std::vector<TFamilyDeviceInfo> families = SchemaFamilies();
    if (a.Has("all")) {
        // One file per family, each written whole or not at all.
        for (const TFamilyDeviceInfo& f : families) {
            // With --all out, a family whose Family is "abc" goes to out/abc.schema.json.
            const QString path = QDir(a.Value("all")).filePath(f.Family + QStringLiteral(".schema.json"));
            QSaveFile file(path);
            // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure
            // keeps an older schema intact. The first failure ends the run, but files committed
            // before it stay.
            if (!file.open(QIODevice::WriteOnly)
                || file.write(QJsonDocument(FamilySchema(f)).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
                err << text::CannotWrite(path, file.errorString()) << "\n";
                return 1;
            }
            // Printed after the commit, so the paths on `out` name files that are complete.
            out << path << "\n";
        }
        return 0;
    }
    const TFamilyDeviceInfo* family = FamilyOf(families, a.Value("device"), QStringLiteral("schema"), err);
    if (!family)
        return 2;
    out << QJsonDocument(FamilySchema(*family)).toJson(QJsonDocument::Indented) << Qt::flush;
    return 0;
}

} // namespace

// The functions above are private to this file and are reached through these entries. The exit
// codes and options in the texts are written by hand: a change to RunIni, RunIniSet, RunDiff or
// RunSchema has to be carried over here.
std::vector<TVerbEntry> SettingsVerbs()
{
    return {
        {QStringLiteral("ini"),
         QStringLiteral("show FILE --device DEVICE [--json] [--show-secrets] | set FILE --device DEVICE "
                        "[--set FIELD=VALUE ...] [--set-file FIELD=FILE ...] [--json]"),
         QStringLiteral("print a settings file's section as the device's panel would load it, or set values in it "
                        "(no device needed)"),
         QStringLiteral("show: invalid values are named with their reason. Exit codes: 0 every value valid, 1 some "
                        "value invalid, 2 the file or the command line was refused.\n"
                        "set: every value is judged as `write` judges it; the file's other sections and keys stay as "
                        "they are, a new file gets just the section. Prints each change as \"Field: old -> new\" "
                        "(secrets masked; --json: {\"File\", \"Changes\": [{\"Field\", \"Old\", \"New\"}]}).\n"
                        "  --set-file FIELD=FILE: a secret from the file's first line (\"-\": standard input).\n"
                        "  Exit codes: 0 saved (or already held), 1 the file could not be written, 2 refused (the file "
                        "is left untouched).\n"),
         &RunIni},
        {QStringLiteral("diff"),
         QStringLiteral("--device DEVICE --port PATH (--ini FILE | --json-file FILE) [--json] [--show-secrets]"),
         QStringLiteral("read a device and list where it differs from a settings file or a backup; sends nothing else"),
         QStringLiteral("A value of the file the device's panel would not take is named with its reason. A PIN, "
                        "which the device never reports, is compared by its on/off setting.\n"
                        "--json-file FILE: compare every writable field of a backup, the object `read --json "
                        "--show-secrets`\nprints (line and meter included); its values are checked as `write "
                        "--from-json` checks them.\n"
                        "Exit codes: 0 the device holds the file's settings, 1 they differ or the file holds an "
                        "invalid value, 2 refused (nothing sent), 3 the port or the device failed.\n"),
         &RunDiff},
        {QStringLiteral("schema"), QStringLiteral("--device DEVICE | --all DIR"),
         QStringLiteral("print the JSON Schema of `read --json` for a device's family"),
         QStringLiteral("--all DIR: write every family's schema to DIR/FAMILY.schema.json\n"), &RunSchema},
    };
}

} // namespace orven::cli
