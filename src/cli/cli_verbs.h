#pragma once
#include <QMultiMap>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>
#include <vector>

namespace orven::cli {

using TVerb = std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)>;

// One verb of orven-cli. Exit codes of every verb: 0 done, 1 the device or
// the port failed, 2 the command line or the values were refused (nothing
// was sent).
// A text made only when it is shown: some verbs' details take work to build
// (a family's device is asked about its check), which a run of the verb
// itself should not pay.
class TLaterText {
public:
    TLaterText() = default;
    TLaterText(QString text) : m_tail(std::move(text)) {}
    TLaterText(std::function<QString()> make) : m_make(std::move(make)) {}
    TLaterText& operator+=(const QString& more)
    {
        m_tail += more;
        return *this;
    }
    QString Text() const { return (m_make ? m_make() : QString()) + m_tail; }

private:
    std::function<QString()> m_make;
    QString m_tail;
};

struct TVerbEntry {
    QString name;
    QString synopsis;    // the options, after "orven-cli NAME"
    QString summary;     // one line: what the verb does
    TLaterText details;  // more lines for `orven-cli help NAME` (may be empty)
    TVerb run;
};

int RunPorts(const QStringList& args, QTextStream& out, QTextStream& err);
int RunDetect(const QStringList& args, QTextStream& out, QTextStream& err);

// Every verb, in the order the usage lists them; those that talk to a device
// list the trace options too.
std::vector<TVerbEntry> Verbs();
// Verbs of the device families and of the help windows.
std::vector<TVerbEntry> ExtraVerbs();
// The verb called `name`, or null.
const TVerbEntry* FindVerb(const std::vector<TVerbEntry>& verbs, const QString& name);
// "usage: orven-cli NAME SYNOPSIS", the summary and the details.
QString VerbUsage(const TVerbEntry& verb);
// After a refused command line (its reason already written): one line
// naming `orven-cli help VERB`; returns 2.
int UsageError(const QString& verb, QTextStream& err);

// Whether the verb opens a port (it takes --port).
bool TalksToDevice(const TVerbEntry& verb);
// --trace FILE and --trace-hex as the command line gave them.
struct TTraceRequest {
    QString Path;
    bool Hex = false;
};
// Takes --trace FILE (or --trace=FILE) and --trace-hex out of the words;
// `request` is left empty when there is no trace. An exit code (2, with the
// reason on `err`) when they are wrong. Opens nothing.
std::optional<int> TakeTraceRequest(QStringList& args, std::optional<TTraceRequest>& request, QTextStream& err);
// Makes every job of the run record its exchange in the requested file, each
// line tagged with its port where `tagPorts`. An exit code (2, with the
// reason on `err`) when the file cannot be written or is one of `runFiles`
// or a device; then nothing has been opened.
std::optional<int> OpenTrace(const TTraceRequest& request, const QStringList& runFiles, bool tagPorts,
                             QTextStream& err);
// Both of the above for a device verb, whose files are those its words name.
std::optional<int> TakeTraceOptions(QStringList& args, QTextStream& err);
// Ends the run's trace: the file closed, and when not all of it could be
// written, the reason on `err` and the run's code made 1 if it was 0 (the
// record that was asked for is missing). Returns the run's code.
int CloseTrace(int code, QTextStream& err);
// The files the words name: each word, the value of "--option=value" and of
// "FIELD=FILE", where such a file (or device) exists.
QStringList NamedFiles(const QStringList& args);
// Why an output of the run (the trace, a report) may not go to `path`: it is
// a device, or the same file as one of `runFiles` (the run's inputs and its
// other outputs); empty when it may.
QString OutputRefusal(const QString& path, const QStringList& runFiles);

// True when the words ask for help ("--help" or "-h" where an option name stands).
bool AsksForHelp(const QStringList& args);

// Parses "--name value" and "--name=value" pairs and bare "--flag"s; repeated
// options keep every value. False (with a message) on a stray argument, an
// option that is neither in `flagNames` nor in `valueNames`, a flag given a
// value or an option without one.
struct TArgs {
    QMultiMap<QString, QString> values;
    QStringList flags;
    bool Has(const QString& n) const { return values.contains(n) || flags.contains(n); }
    QString Value(const QString& n) const { return values.value(n); }
    QStringList All(const QString& n) const;
};
bool ParseArgs(const QStringList& args, const QStringList& flagNames, const QStringList& valueNames, TArgs& parsed,
               QTextStream& err);

// The Vanta family's --device names ("vanta|vanta-lite|brill"); any letter case
// is taken.
QString VantaDeviceChoice();

// A device family's part of the command line. The `read` and `write` verbs
// pick the family by --device and hand it the whole command line; a family
// may add verbs of its own. Each family fills its entry from its own file
// with a static TFamilyRegistration, so shared verb code never names one.
struct TFamilyVerbs {
    int order = 0;             // place in the usage text (lower first)
    QStringList devices;       // --device names, lower case (any letter case is taken)
    QString readOptions;       // read's options after "--device NAME"
    QString readDetails;       // more lines for `orven-cli help read` (may be empty)
    TVerb read;
    QString writeOptions;
    QString writeDetails;
    TVerb write;
    std::vector<TVerbEntry> verbs;  // the family's own further verbs
};
// Every registered family, in usage order.
std::vector<TFamilyVerbs> Families();
struct TFamilyRegistration {
    explicit TFamilyRegistration(TFamilyVerbs family);
};
// Every family's --device names, joined by "|".
QString DeviceChoice();
// The family whose --device names hold `name` (any letter case), or null.
const TFamilyVerbs* FindFamily(const std::vector<TFamilyVerbs>& families, const QString& name);

} // namespace orven::cli
