// Command-line verbs of the Tibor console: read its configuration and log,
// add, edit and delete subscribers, delete and upload drivers, the way its
// panel does.
#include "cli_host.h"
#include "cli_texts.h"
#include "cli_verbs.h"
#include "clock.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_panel_logic.h"
#include "tibor/tibor_device.h"
#include "shell/field_text.h"
#include "table_verbs.h"
#include "tibor/xmodem.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>
#include <utility>

namespace orven::cli {

namespace {

constexpr int kTiborMenu = 9;  // the device menu's index

// Status texts to stderr; the upload's progress as one line rewritten in
// place when stderr is a terminal.
class TTiborCliView : public TCliView {
public:
    TTiborCliView(QTextStream& err, const QString& port) : TCliView(err, port), m_err(err) {}
    qint64 UploadSize = -1;  // of the file being uploaded; -1: no progress line
    void ShowProgress(const TProgressState& s) override
    {
        // Only the transfer's bar, whose maximum is the job's block count (size
        // div 128 + 1, one more than is sent for a size that 128 divides) + 4;
        // the count shown is of the blocks sent, and the bar's last steps (the
        // end of the transfer, the exit command) come after the last of them.
        if (UploadSize < 0 || !m_tty || s.Maximum != xmodem::BlockCount(UploadSize) + 4)
            return;
        // Rounds up to the blocks sent: with 128-byte blocks, a 300-byte file gives 3 and a
        // 256-byte file gives 2, though the bar's maximum is 7 for both.
        const int blocks = int((UploadSize + xmodem::kBlockSize - 1) / xmodem::kBlockSize);
        // The clamp keeps the count within 0 and the block total: with 3 blocks, positions up to 2
        // show 0, position 5 shows 3, and the closing steps 6 and 7 stay at 3.
        m_err << QStringLiteral("\rблок %1 из %2   ").arg(qBound(0, s.Position - 2, blocks)).arg(blocks);
        // The text has no line end, so without the flush it could sit in the stream's buffer while
        // the upload goes on.
        m_err.flush();
        // Tells Show that the cursor stands at the end of an unfinished line, which has to be
        // closed before a status text is printed.
        m_shown = true;
    }
    void ShowStatusText(const QString& text) override
    {
        // For texts A, B, C, A is only stored, B's arrival prints A, C's arrival prints B, and C
        // stays for TakeLast. An empty text, or a repeat of the one held, changes nothing.
        if (HoldLast) {
            // Each text goes out once the next one comes: the verb takes the
            // job's last and prints it in its own place.
            if (text.isEmpty() || text == m_pending)
                return;
            const QString previous = std::exchange(m_pending, text);
            if (previous.isEmpty())
                return;
            Show(previous);
            return;
        }
        Show(text);
    }
    // With HoldLast: the last text, not yet printed.
    bool HoldLast = false;
    // Empties the held text as it returns it, so a second call gives an empty string, as does a
    // job that reported no text.
    QString TakeLast() { return std::exchange(m_pending, QString()); }
    // Prints at once whatever HoldLast says, which lets a verb print a text it has taken with
    // TakeLast. A progress line still open is ended first, so that the status starts on a line of
    // its own.
    void Show(const QString& text)
    {
        if (m_shown) {
            m_err << "\n";
            m_shown = false;
        }
        // The base class must be named here: a plain ShowStatusText call would reach the override
        // above, which calls Show again without end.
        TCliView::ShowStatusText(text);
    }

private:
    // Empty means that no text is held; ShowStatusText relies on this by never storing an empty
    // one.
    QString m_pending;
    QTextStream& m_err;
    // Asked once, for descriptor 2 (stderr). When stderr goes to a file or a pipe, ShowProgress
    // writes nothing, so no carriage returns end up there.
    bool m_tty = ::isatty(2) == 1;
    bool m_shown = false;
};

// The application core, the view and the panel logic for one run of a verb. Member order matters:
// Panel is built from App, so App must be declared before it, and destruction runs in reverse,
// with App going last. The verbs create this object only after their own checks of the options
// have passed.
struct TCliTibor {
    TCliTibor(QTextStream& err, const QString& port) : View(err, port), Panel(std::make_shared<TTiborPanelLogic>(App))
    {
        // Simulated devices need no pauses; a test run may shorten them.
        bool scaled = false;
        // An unset variable or text that is no number leaves `scaled` false, and a number outside
        // 0 to 1 is passed over as well, so the pauses can be shortened this way but not
        // lengthened.
        const double scale = qEnvironmentVariable("ORVEN_PAUSE_SCALE").toDouble(&scaled);
        if (scaled && scale >= 0 && scale <= 1)
            Clock::SetPauseScale(scale);
        App.SetView(&View);
        App.SelectedDevice = kTiborMenu;
        App.Link.SetSelectedPort(port);
        // No dialog to show again after a failed subscriber job.
        Panel->OnRetry = [] { return false; };
    }
    // The wait comes first, so that the job is over before its view is detached and the members
    // are destroyed. This also covers the verbs that return early.
    ~TCliTibor()
    {
        Panel->Job.Wait();
        App.SetView(nullptr);
    }
    TAppCore App;
    TTiborCliView View;
    std::shared_ptr<TTiborPanelLogic> Panel;
};

// Returns 2, the exit code for "nothing sent", so that a caller can print the reason and leave in
// one statement. Callers use it before they create a TCliTibor.
int Refused(const QString& reason, QTextStream& err)
{
    err << text::kRefused << reason << Qt::endl;
    return 2;
}

// Prints the configuration as one compact JSON line or as "Name: value" lines. `secrets` governs
// both forms: the JSON builder receives it, and the text form masks Params unless it is set.
void PrintConfig(const TConfigTibor& c, bool json, bool secrets, QTextStream& out)
{
    if (json) {
        out << QJsonDocument(TiborConfigJson(c, secrets)).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
    // The serial number appears twice, first as ShownSerialNumber renders it and then, in
    // parentheses, as the configuration holds it.
    out << "SerialNumber: " << ShownSerialNumber(c.SerialNumber) << " (" << c.SerialNumber << ")\n"
        << "Version: " << c.Version << "\nFreeSpace: " << c.FreeSpace << " kB\n";
    // DriverCount, not the size of the arrays, bounds the loop. A size of -1 stands for one that
    // is not known and is printed as "?".
    for (int i = 0; i < c.DriverCount; ++i)
        out << "Driver: " << c.DriverNames[i] << " "
            << (c.DriverSizes[i] == -1 ? QStringLiteral("?") : QString::number(c.DriverSizes[i])) << "\n";
    for (int i = 0; i < c.AbonentCount; ++i) {
        const TAbonent& a = c.Abonents[i];
        out << "Abonent: " << a.Key << " | " << a.Name << " | " << a.Driver << " | " << a.DevId << " | " << a.Port
            << " | " << (secrets ? a.Params : MaskedParams(a.Params)) << "\n";
    }
    // The lines above end in "\n", which does not flush a QTextStream, so the text is pushed out
    // here.
    out.flush();
}

// An integer option within the dialog's limits.
bool IntOption(const TArgs& a, const char* name, int low, int high, int fallback, int& value, QString& reason)
{
    // The fallback is not checked against the limits, so a caller may pass one outside them for an
    // option it has already required, as delete-abonent does with 0.
    if (!a.Has(QLatin1String(name))) {
        value = fallback;
        return true;
    }
    bool ok = false;
    // Base 10 takes no prefix, so "0x10" and "12a" both fail. `value` is overwritten even then, so
    // a caller must not use it after a false return.
    value = a.Value(QLatin1String(name)).toInt(&ok, 10);
    if (!ok || value < low || value > high) {
        reason = text::WholeNumberBetween(QStringLiteral("--") + QLatin1String(name), low, high);
        return false;
    }
    return true;
}

// --line SPEED,BITS,PARITY,STOP into the dialog's lists.
bool LineOption(const QString& text, TPortSettings& port, QString& reason)
{
    // "9600,8,N,1" gives exactly four parts. A trailing comma gives a fifth, and spaces are not
    // trimmed, so "9600, 8,N,1" is refused too.
    const QStringList parts = text.split(QLatin1Char(','));
    static const QStringList speeds{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    // Set before any check, so that each early return below already carries the full explanation;
    // it is cleared again on success.
    reason = QStringLiteral("--line задаётся как SPEED,BITS,PARITY,STOP, например 9600,8,N,1 (скорости %1; битов "
                            "данных 7 или 8; чётность N, O или E; стоповых битов 1 или 2)")
                 .arg(speeds.join(QLatin1Char(' ')));
    if (parts.size() != 4 || !speeds.contains(parts[0]) || (parts[1] != "7" && parts[1] != "8") ||
        (parts[3] != "1" && parts[3] != "2"))
        return false;
    const QString p = parts[2].toUpper();
    // Takes the letter or the whole word in any case and yields the word the port settings use:
    // "e" and "even" both become "Even". An empty result marks an unknown parity.
    const QString parity = p == "N" || p == "NONE" ? "None" : p == "O" || p == "ODD" ? "Odd" : p == "E" || p == "EVEN" ? "Even" : "";
    if (parity.isEmpty())
        return false;
    // The port is changed only once all four parts have passed, so a refused line leaves it as it
    // was. Interval and Timeout are not touched, since they have options of their own.
    port.Speed = parts[0];
    port.Bits = parts[1];
    port.Parity = parity;
    port.Stop = parts[3];
    reason.clear();
    return true;
}

// The option of a subscriber field: "PasswordType" is --password-type. The
// one-word spelling (--passwordtype, --devid) is taken as well.
QString OptionOf(const TSettingDesc& s)
{
    QString option;
    const QString field = QLatin1String(s.Field);
    // A hyphen goes only where a capital follows a small letter: "DevId" becomes "dev-id", while a
    // run of capitals stays together.
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (i > 0 && field[i].isUpper() && field[i - 1].isLower())
            option += QLatin1Char('-');
        option += field[i].toLower();
    }
    return option;
}

// The value given for a field, under either spelling of its option.
bool GivenValue(const TArgs& a, const TSettingDesc& s, QString& value)
{
    // The hyphenated spelling is looked up first and wins when both are given. When neither is,
    // `value` keeps what it held.
    for (const QString& option : {OptionOf(s), QString::fromLatin1(s.Field).toLower()})
        if (a.Has(option)) {
            value = a.Value(option);
            return true;
        }
    return false;
}

// The subscriber options of the table, and the options of the write itself.
void AbonentOptions(QStringList& flags, QStringList& values)
{
    // `flags` collects options without a value and `values` those with one. Both are appended to,
    // so what the caller has already put there, such as "port", stays.
    flags << "dry-run" << "verify" << "json";
    values << "password-file" << "set-file";
    for (const TSettingDesc& s : TiborAbonentTable()) {
        if (!s.Writable)
            continue;
        QStringList& list = s.Kind == TSettingKind::Flag ? flags : values;
        list << OptionOf(s);
        // A one-word field such as "Name" has the same option in both spellings and is listed
        // once; "DevId" is listed as "dev-id" and "devid".
        if (!list.contains(QString::fromLatin1(s.Field).toLower()))
            list << QString::fromLatin1(s.Field).toLower();
    }
}

// "abonent" in --help: every option from the table.
QString AbonentUsage()
{
    // Walks the same table as AbonentOptions and AbonentForm and skips the same fields that cannot
    // be written, so the help follows the table when a field is added.
    QString text = QStringLiteral("  abonent [--dry-run] [--verify] [--json]   add or edit a subscriber, checked as the "
                                  "subscriber dialog does;\n"
                                  "          a subscriber the console already holds as given is not sent again:\n");
    for (const TSettingDesc& s : TiborAbonentTable()) {
        if (!s.Writable)
            continue;
        // The three texts are filled in by one arg call: chained calls would search text already
        // inserted, and a "%1" inside a help text would then be replaced.
        text += QStringLiteral("            --%1%2: %3\n")
                    .arg(OptionOf(s), s.Kind == TSettingKind::Flag ? QString() : QStringLiteral(" VALUE"),
                         QString::fromUtf8(s.Help));
        if (s.Secret)
            text += QStringLiteral("            --%1-file FILE (or --set-file %2=FILE): the same from the file's "
                                   "first line (\"-\": standard input), out of sight of the process list\n")
                        .arg(OptionOf(s), QLatin1String(s.Field));
    }
    text += QStringLiteral("          --dry-run: read the console, print the subscriber's items as held and as they "
                           "would be sent, and the commands\n"
                           "          (the password masked), send nothing more (--json: an array of {Field, Device, New},\n"
                           "          typed as read --json types them, Device null for a new subscriber)\n"
                           "          --verify: after the save, compare the subscriber in the list read again with "
                           "what was sent; a difference exits with 1\n"
                           "          (every item sent is compared: none is left unchecked)\n"
                           "          --json: {Status, Text, Verify} on standard output, Status written, nothing to "
                           "write or failed\n");
    return text;
}

// The table's own limits, in the options' words, before the dialog's checks.
bool CheckGiven(const TSettingDesc& s, const QString& value, QString& reason)
{
    // Only numbers and texts with a length limit are judged here. Other kinds, and a text whose
    // MaxLength is 0, pass on to the checks in AbonentForm and BuildAbonent.
    if (s.Kind == TSettingKind::Number) {
        int n = 0;
        if (!WholeNumberText(value, n) || n < s.Min || n > s.Max) {
            reason = text::WholeNumberBetween(QStringLiteral("--") + OptionOf(s), s.Min, s.Max);
            return false;
        }
    } else if (s.Kind == TSettingKind::Text && s.Rule.MaxLength > 0 && value.size() > s.Rule.MaxLength) {
        reason = QStringLiteral("--%1: %2").arg(OptionOf(s), FieldValueReason(s.Rule, value, s.Secret));
        return false;
    }
    return true;
}

// The dialog's form from the options: the table's fields with the dialog's
// defaults where an option is not given.
bool AbonentForm(const TArgs& a, TAbonentForm& f, QString& reason)
{
    // Set before the table is walked, so that a given --timeout or --view-period overwrites these
    // defaults.
    f.Port.Timeout = 1000;
    f.Params.ViewPeriod = 0;
    // Without this refusal the file's value would silently replace the one on the command line. It
    // covers --set-file as well, which RunTibor has turned into password-file by now.
    if (a.Has("password") && a.Has("password-file")) {
        reason = QStringLiteral("--password и --password-file вместе не задаются");
        return false;
    }
    for (const TSettingDesc& s : TiborAbonentTable()) {
        if (!s.Writable)
            continue;
        const QString field = QLatin1String(s.Field);
        QString value;
        bool given = GivenValue(a, s, value);
        // A secret may come from its file option alone. `given` is then set by hand, because
        // GivenValue looks only for the option that carries the value itself.
        if (s.Secret && a.Has(OptionOf(s) + QStringLiteral("-file"))) {
            if (!ReadSecretFile(a.Value(OptionOf(s) + QStringLiteral("-file")), value, reason)) {
                reason = QStringLiteral("--%1-file: %2").arg(OptionOf(s), reason);
                return false;
            }
            given = true;
        }
        // A field that is not given keeps the form's default; BuildAbonent judges the finished
        // form afterwards.
        if (!given)
            continue;
        if (s.Kind != TSettingKind::Flag && !CheckGiven(s, value, reason))
            return false;
        // Each writable field of the table needs a branch in this chain. One without it would be
        // accepted and checked on the command line, yet its value would never reach the form.
        if (field == QLatin1String("Key"))
            f.Key = value.toInt();
        else if (field == QLatin1String("Name"))
            f.Name = value;
        else if (field == QLatin1String("Driver"))
            f.Driver = value;
        else if (field == QLatin1String("DevId"))
            f.DevId = value;
        else if (field == QLatin1String("Line")) {
            if (!LineOption(value, f.Port, reason))
                return false;
        } else if (field == QLatin1String("Interval"))
            f.Port.Interval = value.toInt();
        else if (field == QLatin1String("Timeout"))
            f.Port.Timeout = value.toInt();
        else if (field == QLatin1String("Password"))
            f.Params.Password = value;
        else if (field == QLatin1String("PasswordType")) {
            // Stored in capitals, so "hex" and "Hex" both reach the form as "HEX" and the
            // comparison below needs only one spelling.
            f.Params.PasswordType = value.toUpper();
            if (f.Params.PasswordType != "HEX" && f.Params.PasswordType != "ASCII" && f.Params.PasswordType != "NONE") {
                reason = QStringLiteral("--password-type: hex, ascii или none");
                return false;
            }
        } else if (field == QLatin1String("Address"))
            f.Params.Address = value;
        else if (field == QLatin1String("ShowExtra"))
            f.Params.ShowExtra = true;
        else if (field == QLatin1String("ViewPeriod"))
            f.Params.ViewPeriod = value.toInt();
    }
    return true;
}

// Builds the subscriber from the options before the port is used, then either reads the console
// and prints a preview or runs the add/edit job. Results go to `out` and remarks to `err`, so with
// --json standard output carries only the JSON. Exit codes: 0 for written, unchanged or previewed,
// 1 for a failed job or a difference found by the check, 2 for refused options.
int Abonent(const TArgs& a, QTextStream& out, QTextStream& err)
{
    QString reason;
    TAbonentForm f;
    if (!AbonentForm(a, f, reason))
        return Refused(reason, err);
    TAbonent built;
    // An empty warning means that `built` is complete; any other text is the reason for refusing,
    // and nothing has been sent yet.
    const QString warning = BuildAbonent(f, built);
    if (!warning.isEmpty())
        return Refused(warning, err);
    const bool json = a.flags.contains("json");
    TCliTibor cli(err, a.Value("port"));
    if (a.flags.contains("dry-run")) {
        // The subscriber as the console holds it, from a read of its list.
        cli.Panel->StartReadConfig();
        if (!cli.Panel->WaitJob(TReadConfTiborThread::kReadDone))
            return 1;
        // Null when the console's list has no subscriber with this key; the preview then shows a
        // new one.
        const TAbonent* held = FindAbonent(cli.Panel->Config(), built.Key);
        // All of the subscriber is compared, not just its key. With --json an empty array is still
        // printed, so a reader of standard output always gets valid JSON here.
        if (held && *held == built) {
            err << text::kNothingToWrite << Qt::endl;
            if (json)
                out << "[]" << Qt::endl;
            return 0;
        }
        const TWritePreview preview = AbonentPreview(held, built);
        if (json)
            out << QJsonDocument(PreviewJson(preview, TiborAbonentTable())).toJson(QJsonDocument::Compact) << Qt::endl;
        else
            out << PreviewText(preview) << Qt::flush;
        err << text::kDryRun << Qt::endl;
        return 0;
    }
    const bool verify = a.flags.contains("verify");
    // The check, the subscriber and the holding of texts are all set before StartAddEdit, because
    // the job may use them as soon as it runs.
    cli.App.VerifyWrites = verify;
    cli.Panel->EditAbonent = built;
    // The subscriber the console holds is read first: the same one is not
    // sent again. The job's last status is the check's with --verify: it is
    // printed once, as the result.
    cli.View.HoldLast = true;
    cli.Panel->StartAddEdit(true);
    const bool done = cli.Panel->WaitJob(TAddEditAbonentThread::kDone);
    cli.View.HoldLast = false;
    const QString last = cli.View.TakeLast();
    // An unchanged subscriber ends the job without kDone, so it looks like a failure to WaitJob;
    // only the job's last text tells the two apart.
    const bool unchanged = !done && last == QString::fromUtf8(TAddEditAbonentThread::kUnchanged);
    const TVerifyReport report = cli.App.VerifyReport();
    const bool checked = done && verify;
    const QString checkText = checked ? VerifyText(report) : QString();
    // After a check the job's last text is normally the check's own, which is reported on standard
    // output below. Any other last text goes to stderr here; without a check `checkText` is empty,
    // so whatever text there is gets shown.
    if (last != checkText)
        cli.View.Show(last);
    if (unchanged)
        err << text::kNothingToWrite << Qt::endl;
    // With a check, `last` holds the check's text, so Text is given the job's plain success text
    // and the outcome of the check goes into Verify.
    if (json) {
        QJsonObject o{{QStringLiteral("Status"), done        ? QStringLiteral("written")
                                                 : unchanged ? QStringLiteral("nothing to write")
                                                             : QStringLiteral("failed")},
                      {QStringLiteral("Text"), checked ? QString::fromUtf8(TAddEditAbonentThread::kDone) : last}};
        if (checked)
            o.insert(QStringLiteral("Verify"), VerifyJson(report));
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else if (checked) {
        out << checkText << Qt::endl;
    }
    if (unchanged)
        return 0;
    if (!done)
        return 1;
    // A save that went through still exits with 1 when the check found a difference; without
    // --verify the report is not looked at.
    return checked && report.Failed() ? 1 : 0;
}

// Parses and checks the options of one verb, then runs its job through a TCliTibor. The options
// are judged in full before that object is created, so a refusal costs no contact with the
// console.
int RunTibor(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string for an empty list, so a missing verb is handled together with
    // an unknown one.
    const QString verb = args.value(0);
    static const QStringList verbs{"read", "log", "abonent", "delete-abonent", "delete-driver", "upload"};
    if (!verbs.contains(verb)) {
        err << (verb.isEmpty() ? text::kVerbRequired : text::UnknownVerb(verb))
            << " (" << verbs.join(QLatin1Char('|')) << ")\n";
        return UsageError(QStringLiteral("tibor"), err);
    }
    TArgs a;
    QStringList flags = verb == "read" ? QStringList{"json", "show-secrets"} : QStringList{};
    QStringList values{"port"};
    if (verb == "abonent")
        AbonentOptions(flags, values);
    else if (verb == "delete-abonent")
        values << "key";
    else if (verb == "delete-driver")
        values << "name";
    else if (verb == "upload")
        values << "name" << "file";
    if (!ParseArgs(args.mid(1), flags, values, a, err))
        return UsageError(QStringLiteral("tibor"), err);
    // "--set-file Password=FILE", the secret convention of the write verbs,
    // is the same as --password-file.
    for (const QString& pair : a.All(QStringLiteral("set-file"))) {
        // compare gives 0 for equal texts, hence the negation. "password=a=b.txt" is taken with
        // the file "a=b.txt", as only the first "=" separates. A second --set-file, or one beside
        // --password-file, finds the option already there and is refused.
        if (!pair.section(QLatin1Char('='), 0, 0).compare(QLatin1String("Password"), Qt::CaseInsensitive)
            && pair.contains(QLatin1Char('=')) && !a.Has("password-file")) {
            a.values.insert(QStringLiteral("password-file"), pair.section(QLatin1Char('='), 1));
            continue;
        }
        err << QStringLiteral("--set-file задаётся один раз как Password=FILE (единственный секрет абонента)\n");
        return UsageError(QStringLiteral("tibor"), err);
    }
    a.values.remove(QStringLiteral("set-file"));
    // For `abonent` only the port is required here; which subscriber fields must be given is left
    // to BuildAbonent.
    QStringList required{"port"};
    if (verb == "delete-abonent")
        required << "key";
    else if (verb == "delete-driver" || verb == "upload")
        required << "name";
    if (verb == "upload")
        required << "file";
    for (const QString& r : required)
        if (!a.Has(r)) {
            err << text::OptionRequired(QStringLiteral("--") + r) << "\n";
            return UsageError(QStringLiteral("tibor"), err);
        }

    if (verb == "abonent")
        return Abonent(a, out, err);
    if (verb == "delete-abonent") {
        int key = 0;
        QString reason;
        // The upper limit is 2^24 - 1. The fallback 0 is not reached, since --key was required
        // above.
        if (!IntOption(a, "key", 1, 16777215, 0, key, reason))
            return Refused(reason, err);
        TCliTibor cli(err, a.Value("port"));
        // The key goes back to text from the parsed number, so "007" is sent to the job as "7".
        cli.Panel->DeleteAbonentKey = QString::number(key);
        cli.Panel->StartDeleteAbonent();
        return cli.Panel->WaitJob(TDeleteAbonentThread::kDone) ? 0 : 1;
    }
    if (verb == "delete-driver") {
        const QString name = a.Value("name");
        // Checked against a rule with default settings. An empty name is tested separately and
        // gets its own wording.
        const QString reason = FieldValueReason(TFieldRule{}, name);
        if (name.isEmpty() || !reason.isEmpty())
            return Refused(QStringLiteral("--name: ") + (name.isEmpty() ? QStringLiteral("пустое имя") : reason), err);
        TCliTibor cli(err, a.Value("port"));
        cli.Panel->DeleteDriverName = name;
        cli.Panel->StartDeleteDriver();
        return cli.Panel->WaitJob(TDeleteDriverTiborThread::kDone) ? 0 : 1;
    }
    if (verb == "upload") {
        const QString refused = TWriteDriverThread::CheckDriverName(a.Value("name"));
        if (!refused.isEmpty())
            return Refused(refused, err);
        // Opened only to report an unreadable file with the system's reason and to take its size.
        // It is closed again before the check and the upload, which are both given the path.
        QFile file(a.Value("file"));
        if (!file.open(QIODevice::ReadOnly))
            return Refused(text::CannotRead(QStringLiteral("файл драйвера ") + a.Value("file"), file.errorString()), err);
        const qint64 size = file.size();
        file.close();
        const QString unfit = TWriteDriverThread::CheckDriverFile(a.Value("file"));
        if (!unfit.isEmpty())
            return Refused(unfit, err);
        TCliTibor cli(err, a.Value("port"));
        // Must be set before the upload starts: while it is -1, ShowProgress prints nothing.
        cli.View.UploadSize = size;
        cli.Panel->StartUpload(a.Value("name"), a.Value("file"));
        if (cli.Panel->WaitJob(TWriteDriverThread::kDone))
            return 0;
        // Separates an upload that failed from one whose blocks were all acknowledged but whose
        // end was not. The second exits with 3, so that a script can tell them apart.
        if (!cli.Panel->EndUnconfirmed())
            return 1;
        err << text::kEndUnconfirmed << Qt::endl;
        return 3;
    }
    // Only `log` and `read` get this far, and neither has options left to judge.
    TCliTibor cli(err, a.Value("port"));
    if (verb == "log") {
        cli.Panel->StartSysLog();
        if (!cli.Panel->WaitJob(TReadSysLogTiborThread::kDone))
            return 1;
        out << cli.Panel->Config().SysLog << Qt::endl;
        return 0;
    }
    cli.Panel->StartReadConfig();
    if (!cli.Panel->WaitJob(TReadConfTiborThread::kReadDone))
        return 1;
    PrintConfig(cli.Panel->Config(), a.flags.contains("json"), a.flags.contains("show-secrets"), out);
    return 0;
}

int RunTiborRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // "read --device tibor ...": the same as "tibor read ...".
    QStringList rest;
    // Drops "--device NAME" and "--device=NAME", which RunTibor does not list among its options:
    // "--device tibor --port P" becomes "read --port P". A trailing --device without a name just
    // ends the loop.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--device")) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QLatin1String("--device=")))
            rest << args[i];
    }
    return RunTibor(QStringList{"read"} + rest, out, err);
}

// Refuses without looking at the arguments and points to the verbs that do change the console.
int RunTiborWrite(const QStringList&, QTextStream&, QTextStream& err)
{
    err << QStringLiteral("у консоли нет настроек для записи: используйте orven-cli tibor "
                          "abonent|delete-abonent|delete-driver|upload\n");
    return UsageError(QStringLiteral("tibor"), err);
}

// Built during static initialisation, so AbonentUsage and the table it walks must work before main
// runs. The "%1" in the verbs' text is the place for that usage; another percent sign followed by
// a digit there would be taken for a marker by arg.
const TFamilyRegistration kTiborFamily({
    60,
    {QStringLiteral("tibor")},
    QStringLiteral("--port PATH [--json] [--show-secrets]"),
    QStringLiteral("  The same as orven-cli tibor read.\n"),
    &RunTiborRead,
    QString(),
    QStringLiteral("The Tibor console (tibor) has no settings to write: see orven-cli help tibor.\n"),
    &RunTiborWrite,
    {{QStringLiteral("tibor"),
      QStringLiteral("VERB --port PATH [options]"),
      QStringLiteral("manage a Tibor console: configuration, log, subscribers, drivers"),
      QStringLiteral(
          "Verbs:\n"
          "  read [--json] [--show-secrets]   identity, free space, drivers and subscribers (the administrator\n"
          "                                   password in Params is shown as **** unless --show-secrets)\n"
          "  log                              the system log\n"
          "%1"
          "  delete-abonent --key K\n"
          "  delete-driver --name NAME        (\"m23x.bin\" deletes M23X)\n"
          "  upload --name NAME --file FILE   XMODEM upload of a regular file of at most 16 MiB; a progress\n"
          "                                   line on stderr when it is a terminal\n"
          "Exit codes: 0 done, 1 the console or the port failed (status text on stderr) or --verify found\n"
          "a difference, 2 refused (nothing sent), 3 upload: every block acknowledged, the end (EOT) not.\n").arg(AbonentUsage()),
      &RunTibor}},
});

} // namespace
} // namespace orven::cli
