// The read and write verbs of every family with a settings table.
#include "table_verbs.h"
#include "cli_host.h"
#include "cli_texts.h"
#include "family_cli.h"
#include "job/write_values.h"
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

namespace orven::cli {

namespace {

// The application, the view and the chosen port, as the main window sets
// them up, and the family's device over them.
struct TCliDevice {
    // The view and the port are set before Make, which gets App by reference. Make may return null
    // for a name it does not know, which is why Quiet checks Device.
    TCliDevice(const TFamilyDeviceInfo& family, const QString& device, const QString& port, QTextStream& err)
        : View(err, port)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.Link.SetSelectedPort(port);
        Device = family.Make(App, device.toLower());
    }
    // The watch is ended while App and View still exist. The write verb may have called Quiet
    // before, so calling it again must do no harm.
    ~TCliDevice() { Quiet(); }
    // Ends the read's link watch without reporting it.
    void Quiet()
    {
        if (!Device)
            return;
        // With no view attached, a status set while the watch ends is not shown. The view is put
        // back at once, so a write that follows reports normally.
        App.SetView(nullptr);
        Device->Quiet();
        App.SetView(&View);
    }
    TAppCore App;
    TCliView View;
    std::unique_ptr<IFamilyDevice> Device;
};

void PrintJson(const QJsonValue& v, QTextStream& out)
{
    // A value that is neither an array nor an object would come out as an empty object.
    out << (v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject())).toJson(QJsonDocument::Compact)
        << Qt::endl;
}

} // namespace

// Collects --set, then --set-file, then --from-json into `given`, one entry for each setting, and
// judges them together. No result means go on; a number is the exit code, with the reason already
// written to `err`.
std::optional<int> TakeGivenValues(const TFamilyDeviceInfo& family, const TArgs& a, const QString& verb, bool inFile,
                                   QList<TGiven>& given, QTextStream& err)
{
    const TSettingTable table = family.Table;
    const QStringList fields = SettingFields(table, true);
    auto split = [&](const QString& pair, const char* option, TGiven& g) -> std::optional<int> {
        // The first '=' divides the pair, so "Password=a=b" sets Password to "a=b". A missing '='
        // and an empty name are both refused, while an empty value such as "Login=" passes here
        // and is left to the later checks.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err << text::PairRequired(QStringLiteral("--") + QLatin1String(option),
                                      qstrcmp(option, "set") == 0 ? QStringLiteral("FIELD=VALUE")
                                                                  : QStringLiteral("FIELD=FILE"))
                << "\n";
            return UsageError(verb, err);
        }
        const QString name = pair.left(eq);
        g.Setting = FindSetting(table, name);
        // A read-only field gets the same answer as an unknown one, and the list shown with it
        // names the fields that can be written.
        if (!g.Setting || !g.Setting->Writable)
            return NotWritten(text::UnknownField(name, fields), err);
        if (inFile && !g.Setting->IniKey)
            return NotWritten(text::NotInSettingsFile(QLatin1String(g.Setting->Field)), err);
        // Settings are compared by their table entry, not by the name typed, so another spelling
        // of the same field counts as a repeat. Because `given` is shared, --set and --set-file
        // for one field clash too.
        if (std::any_of(given.begin(), given.end(), [&](const TGiven& o) { return o.Setting == g.Setting; }))
            return NotWritten(text::FieldTwice(QLatin1String(g.Setting->Field)), err);
        g.Value = pair.mid(eq + 1);
        return std::nullopt;
    };
    for (const QString& pair : a.All(QStringLiteral("set"))) {
        TGiven g;
        if (auto code = split(pair, "set", g))
            return code;
        given << g;
    }
    bool stdinTaken = false;
    for (const QString& pair : a.All(QStringLiteral("set-file"))) {
        TGiven g;
        if (auto code = split(pair, "set-file", g))
            return code;
        if (!g.Setting->Secret)
            return NotWritten(QStringLiteral("--set-file задаёт только секретные поля; %1 задаётся через --set")
                                  .arg(QLatin1String(g.Setting->Field)),
                              err);
        // Standard input can be read through only once, so a second "-" is refused before anything
        // tries to read it.
        if (g.Value == QLatin1String("-")) {
            if (stdinTaken)
                return NotWritten(QStringLiteral("из стандартного ввода читается только один секрет"), err);
            stdinTaken = true;
        }
        QString reason;
        if (!ReadSecretFile(g.Value, g.Value, reason))
            return NotWritten(QStringLiteral("%1: %2").arg(QLatin1String(g.Setting->Field), reason), err);
        given << g;
    }
    if (a.Has("from-json")) {
        QList<TGivenValue> backup;
        QStringList masked;
        QString reason;
        TAppCore app;
        // A device over a throwaway TAppCore, with no port chosen: it is needed only for its table
        // and for converting a backup's text values.
        const std::unique_ptr<IFamilyDevice> device = family.Make(app, a.Value("device").toLower());
        if (!device || !ReadBackupFile(*device, a.Value("from-json"), backup, masked, reason))
            return NotWritten(reason, err);
        for (const TGivenValue& v : backup) {
            // The last member marks the value as coming from a backup, which lets RunTableWrite
            // pass over it when the panel already shows the same value.
            TGiven g{FindSetting(table, v.Field), v.Value, true};
            if (std::any_of(given.begin(), given.end(), [&](const TGiven& o) { return o.Setting == g.Setting; }))
                return NotWritten(text::FieldTwice(v.Field), err);
            given << g;
        }
        // Masked secrets are only reported: the remaining values of the backup are still written.
        if (!masked.isEmpty())
            err << text::MaskedNotWritten(masked) << Qt::endl;
    }
    // The values and the settings file, judged as the batch and the window
    // judge them.
    QList<TGivenValue> values;
    for (const TGiven& g : given)
        values.append({QLatin1String(g.Setting->Field), g.Value});
    // Unlike the checks above, which end at the first fault, this prints every reason before
    // returning 2.
    const QStringList refused = JudgeWrite(family, a.Value("device"), values, a.Value("load-ini"));
    for (const QString& why : refused)
        err << text::kNotWritten << why << "\n";
    err.flush();
    if (!refused.isEmpty())
        return 2;
    return std::nullopt;
}

// Takes the first line of the file, or of standard input for "-", as the secret. An empty file
// gives an empty secret, which is not an error here.
bool ReadSecretFile(const QString& path, QString& value, QString& reason)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        reason = text::CannotRead(path == QLatin1String("-") ? text::kStdin : path, file.errorString());
        return false;
    }
    // A secret is one short line; more than this is not a secret file.
    constexpr qint64 kMost = 4096;
    // One byte more than the limit is asked for, so that a line that is too long can be told from
    // one that just fits. The line end counts: 4095 bytes and '\n' pass, 4096 bytes and '\n' do
    // not.
    QByteArray line = file.readLine(kMost + 1);
    if (line.size() > kMost) {
        reason = QStringLiteral("строка секрета длиннее %1 байт").arg(kMost);
        return false;
    }
    // One line end is removed, '\n' before '\r', so that "\r\n" goes completely. Spaces are kept,
    // as they may belong to the secret.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Assigned last on purpose: TakeGivenValues passes the same string as `path` and `value`, so
    // an earlier assignment would overwrite the path while it is still needed.
    value = QString::fromUtf8(line);
    return true;
}

namespace {

// A backup's value of `s` as --set takes it.
enum class TBackupUse {
    Given,    // `text` holds the value
    Untold,   // null: the device did not give it; nothing to write
    Masked,   // a secret the read showed as ****: not known
    Refused,  // not of the setting's JSON type; `text` holds the reason
};

// `text` has two meanings: the value after Given, the reason after Refused. After the other
// results the caller must not use it.
TBackupUse BackupText(const IFamilyDevice& device, const TSettingDesc& s, const QJsonValue& value, QString& text)
{
    if (value.isNull())
        return TBackupUse::Untold;
    bool typed = false;
    switch (s.Kind) {
    case TSettingKind::Number:
    case TSettingKind::Choice: {
        const double n = value.toDouble();
        typed = value.isDouble() && std::abs(n) < 1e15 && n == std::trunc(n);
        text = typed ? QString::number(qint64(n)) : QString();
        break;
    }
    case TSettingKind::Flag:
        // Only a JSON true or false counts; 1 or "1" for a flag is refused.
        typed = value.isBool();
        text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case TSettingKind::Text:
    case TSettingKind::Line:
        typed = value.isString();
        text = value.toString();
        break;
    }
    if (!typed) {
        // The expected type is found by converting the sample "1" as a read would, so the message
        // names the type a backup really holds.
        text = text::NotReadJsonType(QLatin1String(s.Field), SettingJsonValue(s, QStringLiteral("1")).type());
        return TBackupUse::Refused;
    }
    // A secret the read masked reads as its own mask.
    if (s.Secret && !text.isEmpty() && ShownSettingValue(s, text) == text)
        return TBackupUse::Masked;
    // A text as the panel shows it (a mask's), in the command line's form.
    QString reason;
    // Only Text settings go through FileValue; a Line value stays as the file has it. A failed
    // conversion refuses the value, with the device's reason in place of the text.
    if (s.Kind == TSettingKind::Text && !device.FileValue(s, value.toString(), text, reason)) {
        text = reason;
        return TBackupUse::Refused;
    }
    return TBackupUse::Given;
}

} // namespace

// Works in two passes: the first checks each key of the file, the second walks the table.
// QJsonObject keeps its keys sorted by name, so the second pass is what puts `values` in table
// order, the order in which the write applies them. On false, `values` may be partly filled and
// should not be used.
bool ReadBackupFile(const IFamilyDevice& device, const QString& path, QList<TGivenValue>& values,
                    QStringList& masked, QString& reason)
{
    const TSettingTable table = device.Table();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = text::CannotRead(path, file.errorString());
        return false;
    }
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parsed);
    // Broken JSON leaves an empty document, which fails this test as well. The parser's error
    // tells it from valid JSON of another shape, such as an array.
    if (!doc.isObject()) {
        reason = text::NotReadJson(path, parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                                                 : QStringLiteral("не объект"));
        return false;
    }
    const QJsonObject o = doc.object();
    QHash<const TSettingDesc*, QJsonValue> found;
    for (auto it = o.begin(); it != o.end(); ++it) {
        // The lookup covers the whole table, so a read-only field is recognised here and dropped
        // in the second pass. A key the table does not have refuses the whole file.
        const TSettingDesc* s = FindSetting(table, it.key());
        if (!s) {
            reason = text::UnknownField(it.key(), SettingFields(table, true));
            return false;
        }
        // Catches two keys that differ as text but lead to the same setting, such as one name in
        // different letter cases.
        if (found.contains(s)) {
            reason = text::FieldTwice(QLatin1String(s->Field));
            return false;
        }
        found.insert(s, it.value());
    }
    for (const TSettingDesc& s : table) {
        if (!s.Writable || !found.contains(&s))
            continue;
        QString value;
        switch (BackupText(device, s, found.value(&s), value)) {
        case TBackupUse::Given:
            values.append({QLatin1String(s.Field), value});
            break;
        case TBackupUse::Untold:
            break;
        case TBackupUse::Masked:
            masked << QLatin1String(s.Field);
            break;
        case TBackupUse::Refused:
            // For this result `value` holds the reason, not a value.
            reason = value;
            return false;
        }
    }
    return true;
}

QString BackupHelp()
{
    return QStringLiteral(
        "  A backup is the object `read --json --show-secrets` prints: every setting, line and meter included\n"
        "  (without --show-secrets its secrets are ****, and such a secret is neither written nor compared).\n"
        "  Read-only fields and null values in it are passed over; a field the device has not is refused.\n");
}

QString TableReadOptions() { return QStringLiteral("--port PATH [--json] [--show-secrets] [--save-ini FILE]"); }

QString TableWriteOptions()
{
    return QStringLiteral("--port PATH [--load-ini FILE] [--from-json FILE] [--set FIELD=VALUE ...] "
                          "[--set-file FIELD=FILE ...] [--dry-run] [--verify] [--json]");
}

QString TableWriteDetails(const TFamilyDeviceInfo& family)
{
    QString text = QStringLiteral("  Fields (any letter case):\n") + SettingsHelpText(family.Table);
    text += QStringLiteral("  Every value is checked before the port is opened; a refused value exits with 2 and "
                           "nothing is sent.\n"
                           "  Settings the device already holds are not written again: exit 0.\n"
                           "  --dry-run: read, apply, print what would change and the commands, send nothing more.\n"
                           "  --from-json FILE: write every writable field of a backup (see below), each checked as --set\n"
                           "  checks it; a field also given by --set or --set-file is refused.\n")
            + BackupHelp();
    // The check after a write, as the family's device describes it.
    TAppCore app;
    // Built only to ask what the check after a write can do, using the family's first device name.
    // If Make returns null, both texts stay empty and the general --verify help is shown.
    const std::unique_ptr<IFamilyDevice> device = family.Make(app, family.Devices.value(0));
    const QString note = device ? device->VerifyNote() : QString();
    const QString cannot = device ? device->CannotVerify() : QString();
    if (!cannot.isEmpty())
        text += QStringLiteral("  --verify: not available (%1).\n").arg(cannot);
    else
        text += text::kVerifyHelp + (note.isEmpty() ? QString() : QStringLiteral("\n  ") + note) + QLatin1Char('\n');
    return text;
}

// Returns 2 for refused arguments, 1 for a failed read, and 2 again when the settings file cannot
// be saved; in that last case the values have already been printed.
int RunTableRead(const TFamilyDeviceInfo& family, const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"json", "show-secrets"}, {"device", "port", "save-ini"}, QStringLiteral("read"), a,
                           err))
        return 2;
    TCliDevice cli(family, a.Value("device"), a.Value("port"), err);
    if (!cli.Device->Read())
        return 1;
    // The values are in the device object by now, so the link watch can end before anything is
    // printed.
    cli.Quiet();
    const bool secrets = a.flags.contains("show-secrets");
    const TSettingTable table = cli.Device->Table();
    if (a.flags.contains("json")) {
        QJsonObject o;
        for (const TSettingDesc& s : table)
            o.insert(QLatin1String(s.Field), SettingJsonValue(s, cli.Device->DeviceValue(s), secrets));
        PrintJson(o, out);
    } else {
        // As the panel shows each setting (a list's entry beside its number),
        // with the field's name for scripts.
        for (const TSettingDesc& s : table) {
            const QVariant v = cli.Device->DeviceValue(s);
            // With a number 5 shown and the entry "9600" the line ends in "5 (9600)". An entry
            // beginning with "5)" would be printed without the number in front, and an empty entry
            // leaves the number alone.
            const QString entry = cli.Device->EntryText(s, v);
            const QString shown = ShownSettingValue(s, v, secrets);
            // An entry that starts with its own number ("2) 866-868МГц") stands alone.
            if (!entry.isEmpty() && entry.startsWith(shown + QLatin1Char(')')))
                out << SettingName(s) << ": " << entry;
            else if (!entry.isEmpty())
                out << SettingName(s) << ": " << shown << " (" << entry << ")";
            else
                out << SettingName(s) << ": " << shown;
            out << "\n";
        }
        out.flush();
    }
    if (a.Has("save-ini")) {
        const QString why = cli.Device->SaveIni(a.Value("save-ini"));
        if (!why.isEmpty()) {
            err << why << Qt::endl;
            return 2;
        }
        // Goes to `err`, so that standard output holds nothing but the settings, also with --json.
        err << text::kSaved << a.Value("save-ini") << Qt::endl;
    }
    return 0;
}

// Judges the values, reads the device, lays the values over what it holds, then previews or
// writes. Returns 0 when written or when there is nothing to write, 1 when the read, the write or
// the check fails, and 2 for a refusal.
int RunTableWrite(const TFamilyDeviceInfo& family, const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"dry-run", "verify", "json"},
                           {"device", "port", "load-ini", "from-json", "set", "set-file"},
                           QStringLiteral("write"), a, err))
        return 2;
    const bool json = a.flags.contains("json");
    const bool dryRun = a.flags.contains("dry-run");
    const bool verify = a.flags.contains("verify");
    // Everything that can be judged without the device is judged before the
    // port is opened: a refused command line sends nothing.
    QList<TGiven> given;
    if (auto code = TakeGivenValues(family, a, QStringLiteral("write"), false, given, err))
        return *code;
    TCliDevice cli(family, a.Value("device"), a.Value("port"), err);
    IFamilyDevice& dev = *cli.Device;
    const TSettingTable table = dev.Table();
    // Asked before the read, so a device that cannot be checked is refused with the port unopened.
    // A dry run writes nothing to check, so --verify is let through there.
    if (verify && !dryRun) {
        const QString cannot = dev.CannotVerify();
        if (!cannot.isEmpty()) {
            err << text::CannotVerify(cannot) << Qt::endl;
            return 2;
        }
    }
    if (!dev.Read())
        return 1;
    // Refusals after the read go through here, so that the end of the link watch is not reported
    // beside the reason.
    auto refuse = [&](const QString& reason) {
        cli.Quiet();
        return NotWritten(reason, err);
    };
    // The file is loaded before the single values, so a --set for a field the file also holds
    // wins.
    if (a.Has("load-ini")) {
        const QString why = dev.LoadIni(a.Value("load-ini"));
        if (!why.isEmpty())
            return refuse(why);
    }
    for (const TGiven& g : given) {
        // A backup's value the panel already shows (a port's line that the
        // meter type before it set) is restored already: setting it again
        // could undo that choice, or be refused as set by the meter type.
        if (g.FromBackup && SameSettingValue(*g.Setting, dev.PanelValue(*g.Setting), g.Value))
            continue;
        QString reason;
        // Values go in one at a time and the first refusal ends the run. Those applied before it
        // have changed only the panel's state, as Write has not been called.
        if (!dev.Apply(*g.Setting, g.Value, reason))
            return refuse(reason);
    }
    // Asked after the last value is in, because values accepted one by one may still not go
    // together.
    const QString refusal = dev.Refusal();
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (dev.NothingToWrite()) {
        cli.Quiet();
        err << text::kNothingToWrite << Qt::endl;
        // An empty array, so that a script reading a JSON dry run gets a valid document when
        // nothing differs.
        if (dryRun && json)
            PrintJson(QJsonArray(), out);
        return 0;
    }
    // Taken once, before the write, and used again for the report after it, so "Changes" tells
    // what differed beforehand.
    const TWritePreview preview = dev.Preview();
    if (dryRun) {
        cli.Quiet();
        if (json)
            PrintJson(PreviewJson(preview, table), out);
        else
            out << PreviewText(preview) << Qt::flush;
        err << text::kDryRun << Qt::endl;
        return 0;
    }
    const QStringList changed = ChangedFields(preview), resent = ResentFields(preview);
    err << text::kChanged
        << (changed.isEmpty() ? QLatin1Char('(') + text::kFixedBlockOnly + QLatin1Char(')')
                              : changed.join(QStringLiteral(", ")))
        << Qt::endl;
    if (!resent.isEmpty())
        err << text::kResent << resent.join(QStringLiteral(", ")) << Qt::endl;
    // The read job keeps the link alive until the write takes over; its end
    // is not news here.
    cli.Quiet();
    // Set before Write, which has to find the flag in place to run the check as part of its work.
    cli.App.VerifyWrites = verify;
    // Statuses are held during the write so that the right one can be picked afterwards from the
    // whole sequence.
    cli.View.HoldStatus(true);
    const bool ok = dev.Write();
    cli.View.HoldStatus(false);
    const TVerifyReport report = cli.App.VerifyReport();
    // The report is used only when a check was asked for and the write succeeded; after a failed
    // write it is ignored.
    const bool checked = verify && ok;
    // A setting left unchecked is named, but is no failure of the check.
    const bool differs = checked && report.Failed();
    // The write's own status is the last one shown before the check's.
    const QString checkText = checked ? VerifyText(report) : QString();
    QString status = cli.App.StatusText();
    const QStringList held = cli.View.HeldStatus();
    // Searches backwards for the last status that is not the check's own text: with "A", "B" and
    // then the check's text held, "B" is taken. Without a check the text is empty, so empty
    // statuses are passed over. If nothing fits, App's current status stands.
    for (qsizetype i = held.size() - 1; i >= 0; --i)
        if (held[i] != checkText) {
            status = held[i];
            break;
        }
    // The JSON object is printed for a failed write as well, with "failed" and the status text;
    // the error stream then repeats that status.
    if (json) {
        QJsonObject o{{QStringLiteral("Status"), ok ? QStringLiteral("written") : QStringLiteral("failed")},
                      {QStringLiteral("Text"), status},
                      {QStringLiteral("Changes"), PreviewJson(preview, table)}};
        if (ok && !preview.Sent.isEmpty())
            o.insert(QStringLiteral("Sent"), preview.Sent);
        if (checked)
            o.insert(QStringLiteral("Verify"), VerifyJson(report));
        PrintJson(o, out);
    } else if (ok) {
        out << status << Qt::endl;
        if (checked)
            out << checkText << Qt::endl;
    }
    if (!ok) {
        err << status << Qt::endl;
        return 1;
    }
    // Beside "изменено:", what the fixed block sent (the result's status
    // stays alone on standard output).
    if (!preview.Sent.isEmpty())
        err << preview.Sent << Qt::endl;
    // A check that found a difference gives 1, the same code as a failed write. The output tells
    // them apart, as here the write itself is reported as done.
    return differs ? 1 : 0;
}

} // namespace orven::cli
