/*
 * Holds the verb table, the option parsing verbs can share, the exchange trace of a run, and two
 * verbs that list the ports and wait for a start-up banner. A run looks up its verb, has the trace
 * options taken out of its arguments, and then hands the rest to the verb's function. The open
 * trace is kept in file-level variables from OpenTrace until CloseTrace, so a process keeps one
 * trace at a time. CloseTrace comes after the verb and may turn its success into a failure.
 */
#include "cli_verbs.h"
#include "cli_host.h"
#include "cli_texts.h"
#include "job/detect_job.h"
#include "job/job_slot.h"
#include "link/exchange_log.h"
#include "link/transport.h"
#include "shell/detect.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <sys/stat.h>

namespace orven::cli {

QStringList TArgs::All(const QString& n) const
{
    QStringList v = values.values(n);
    std::reverse(v.begin(), v.end());  // QMultiMap gives the newest first
    return v;
}

// Stops at the first fault with one line in `err`; `parsed` then keeps what came before it, so it
// counts only after true. A value option may repeat, each value being added.
bool ParseArgs(const QStringList& args, const QStringList& flagNames, const QStringList& valueNames, TArgs& parsed,
               QTextStream& err)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--")) || a.size() == 2) {
            err << text::UnexpectedArgument(a) << "\n";
            return false;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // For --port=X the "=" is at 6, so four characters from 2 give "port"; with no "=" a
        // length of -1 takes the rest.
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        if (flagNames.contains(name)) {
            if (eq >= 0) {
                err << text::OptionWithoutValue(QStringLiteral("--") + name) << "\n";
                return false;
            }
            parsed.flags << name;
            continue;
        }
        if (!valueNames.contains(name)) {
            err << text::UnknownOption(QStringLiteral("--") + name) << "\n";
            return false;
        }
        if (eq >= 0) {
            parsed.values.insert(name, a.mid(eq + 1));
            continue;
        }
        if (i + 1 >= args.size()) {
            err << text::MissingValue(a) << "\n";
            return false;
        }
        parsed.values.insert(name, args[++i]);
    }
    return true;
}

bool AsksForHelp(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

std::vector<TVerbEntry> Verbs()
{
    std::vector<TVerbEntry> verbs = {
        {QStringLiteral("ports"), QString(), QStringLiteral("list serial ports, one per line"), QString(), &RunPorts},
        {QStringLiteral("detect"), QStringLiteral("--port PATH [--attempts N]"),
         QStringLiteral("wait for a device's start-up banner; prints its code and name"),
         QStringLiteral("--attempts: how many times to listen for the banner (default 145)\n"), &RunDetect},
    };
    for (TVerbEntry& v : ExtraVerbs())
        verbs.push_back(std::move(v));
    for (TVerbEntry& v : verbs)
        if (TalksToDevice(v)) {
            v.synopsis += QStringLiteral(" [--trace FILE [--trace-hex]] [--progress]");
            v.details += QStringLiteral("--trace FILE: record the exchange with the device in FILE (\"-\": standard "
                                        "error), secrets masked;\n--trace-hex: each line also in hex.\nThe trace may not name a file the "
                                        "command names otherwise, nor a device; when it cannot be written to the\n"
                                        "end, the run says so and exits with 1 if it would have exited with 0\n"
                                        "A prescribed pause of more than 2 s is counted down on standard error when it is a "
                                        "terminal;\n--progress: name each such pause on a line of its own otherwise too\n");
        }
    return verbs;
}

// The synopsis decides: a verb that does not spell out --port there gets neither the trace options
// nor --progress from main.
bool TalksToDevice(const TVerbEntry& verb) { return verb.synopsis.contains(QLatin1String("--port")); }

// Takes the trace options out of `args` so that the verb's parser does not meet them. A returned
// code means refused; std::nullopt means go on, with `request` set only if a trace was asked for.
// Of several --trace the last one wins.
std::optional<int> TakeTraceRequest(QStringList& args, std::optional<TTraceRequest>& request, QTextStream& err)
{
    QString path;
    bool trace = false;
    bool hex = false;
    request.reset();
    // No step in the loop head: after a removal the next word already stands at i.
    for (int i = 0; i < args.size();) {
        const QString& a = args[i];
        if (a == QLatin1String("--trace-hex")) {
            hex = true;
            args.removeAt(i);
        } else if (a == QLatin1String("--trace")) {
            if (i + 1 >= args.size()) {
                err << text::MissingValue(a) << "\n";
                return 2;
            }
            trace = true;
            path = args[i + 1];
            args.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--trace="))) {
            trace = true;
            // `a` refers into `args`, so the path is copied before the word is removed. 8 is the
            // length of "--trace=": --trace=x.log gives x.log.
            path = a.mid(8);
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    if (hex && !trace) {
        err << QStringLiteral("--trace-hex задаётся только вместе с --trace FILE\n");
        return 2;
    }
    if (!trace)
        return std::nullopt;
    if (path.isEmpty()) {
        err << QStringLiteral("--trace: нужно имя файла («-»: стандартный поток ошибок)\n");
        return 2;
    }
    request = TTraceRequest{path, hex};
    return std::nullopt;
}

namespace {
// The run's trace file, while it is open.
std::shared_ptr<TFileExchangeSink> g_trace;
QString g_tracePath;

QString TraceWhat(const QString& path) { return QStringLiteral("протокол обмена в ") + path; }

// Where `path` leads: its own identity when it exists, else the canonical
// folder and the name, so that two names of one file not yet made compare equal.
struct TFileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    QString canonical;
};

// stat follows links, so a symbolic link and its target get the same device and inode.
TFileId FileId(const QString& path)
{
    TFileId id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.mode = st.st_mode;
    }
    const QFileInfo info(path);
    const QString dir = info.absoluteDir().canonicalPath();
    // A missing folder has no canonical path; the cleaned absolute path then stands in, so
    // a/../x.log still equals x.log.
    id.canonical = dir.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : dir + QLatin1Char('/') + info.fileName();
    return id;
}
} // namespace

// Options are not known here, so words are tested instead: each word, and its part after the first
// "=", counts if such a file exists. --report=r.json adds r.json once that file is there.
QStringList NamedFiles(const QStringList& args)
{
    QStringList files;
    for (const QString& a : args) {
        QStringList candidates{a};
        if (const qsizetype eq = a.indexOf(QLatin1Char('=')); eq >= 0)
            candidates << a.mid(eq + 1);
        for (const QString& c : candidates)
            if (!c.isEmpty() && c != QLatin1String("-") && FileId(c).exists)
                files << c;
    }
    return files;
}

QString OutputRefusal(const QString& path, const QStringList& runFiles)
{
    if (path == QLatin1String("-"))
        return {};
    const TFileId out = FileId(path);
    if (out.exists && (S_ISCHR(out.mode) || S_ISBLK(out.mode)))
        return text::kOutputIsDevice;
    for (const QString& f : runFiles) {
        if (f.isEmpty() || f == QLatin1String("-"))
            continue;
        const TFileId in = FileId(f);
        // Device and inode also match two hard links of one file, which their paths would not
        // show; a file not yet made can be compared by path alone.
        const bool same = out.exists && in.exists ? out.dev == in.dev && out.ino == in.ino
                                                  : out.canonical == in.canonical;
        if (same)
            return text::kOutputIsRunFile;
    }
    return {};
}

std::optional<int> OpenTrace(const TTraceRequest& request, const QStringList& runFiles, bool tagPorts,
                             QTextStream& err)
{
    QString why = OutputRefusal(request.Path, runFiles);
    std::shared_ptr<TFileExchangeSink> sink;
    if (why.isEmpty())
        sink = TFileExchangeSink::Open(request.Path, request.Hex, &why);
    if (!sink) {
        err << text::CannotWrite(TraceWhat(request.Path), why) << "\n";
        return 2;
    }
    sink->SetTagSource(tagPorts);
    g_trace = sink;
    g_tracePath = request.Path;
    SetDefaultExchangeSink(std::move(sink));
    return std::nullopt;
}

std::optional<int> TakeTraceOptions(QStringList& args, QTextStream& err)
{
    std::optional<TTraceRequest> request;
    if (const std::optional<int> refused = TakeTraceRequest(args, request, err))
        return refused;
    if (!request)
        return std::nullopt;
    // The trace options are already gone from `args` here; otherwise an existing trace file would
    // be found among the run's own files and refused.
    return OpenTrace(*request, NamedFiles(args), false, err);
}

int CloseTrace(int code, QTextStream& err)
{
    // Detached first, so no new exchange is sent to a sink that is being closed.
    SetDefaultExchangeSink(nullptr);
    if (!g_trace)
        return code;
    // The move leaves g_trace empty, so a second call returns its code unchanged.
    const std::shared_ptr<TFileExchangeSink> trace = std::move(g_trace);
    if (trace->Close())
        return code;
    err << text::CannotWrite(TraceWhat(g_tracePath), trace->Failure()) << Qt::endl;
    // Only success is changed: 0 becomes 1, while 1 or 2 stays as the verb gave it.
    return code == 0 ? 1 : code;
}

const TVerbEntry* FindVerb(const std::vector<TVerbEntry>& verbs, const QString& name)
{
    for (const TVerbEntry& v : verbs)
        if (v.name == name)
            return &v;
    return nullptr;
}

QString VerbUsage(const TVerbEntry& verb)
{
    QString text = QStringLiteral("usage: orven-cli ") + verb.name;
    if (!verb.synopsis.isEmpty())
        text += QLatin1Char(' ') + verb.synopsis;
    return text + QLatin1Char('\n') + verb.summary + QLatin1Char('\n') + verb.details.Text();
}

int UsageError(const QString& verb, QTextStream& err)
{
    err << text::SeeHelp(verb) << Qt::endl;
    return 2;
}

int RunPorts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << text::UnexpectedArgument(args.first()) << "\n";
        return UsageError(QStringLiteral("ports"), err);
    }
    for (const QString& p : TPortRegistry::Instance().Ports())
        out << p << "\n";
    return 0;
}

int RunDetect(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!ParseArgs(args, {}, {"port", "attempts"}, a, err))
        return UsageError(QStringLiteral("detect"), err);
    if (!a.Has("port")) {
        err << text::OptionRequired(QStringLiteral("--port")) << "\n";
        return UsageError(QStringLiteral("detect"), err);
    }
    bool ok = true;
    // `ok` starts true for the default; text that is not a number makes toInt clear it, and 0 or
    // less fails the range check below.
    const int attempts = a.Has("attempts") ? a.Value("attempts").toInt(&ok) : 145;
    if (!ok || attempts < 1) {
        err << text::WholeNumberFromOne(QStringLiteral("--attempts")) << "\n";
        return 2;
    }
    TAppCore app;
    TCliView view(err, a.Value("port"));
    app.SetView(&view);
    app.Link.SetSelectedPort(a.Value("port"));
    THeadlessPanel panel;
    TJobSlot slot;
    auto* job = new TDetectJob(app, &panel, attempts);
    int code = 0;
    // Connected before the start, so no result can be missed; a direct connection runs the lambda
    // inside the signal, with no event queue to wait for.
    QObject::connect(job, &TDetectJob::Detected, &slot, [&code](int c) { code = c; }, Qt::DirectConnection);
    slot.Start(job);
    slot.Wait();
    // Still 0 when Detected never came or brought 0; both count as failure.
    if (code == 0)
        return 1;
    out << code << " " << DeviceCodeName(code) << Qt::endl;
    return 0;
}

} // namespace orven::cli
