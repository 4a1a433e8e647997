// orven-cli batch: one plan, many devices on many ports, written in parallel.
#include "batch_verb.h"
#include "batch_runner.h"
#include "cli_texts.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orven::cli {

namespace {

// One decimal, with a dot whatever the locale: 12340 ms gives "12.3 с". SummaryJson does not use
// this and keeps the milliseconds.
QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" с"); }

QString Who(const TLineState& s) { return s.Line.Port + QLatin1Char(' ') + s.Line.Device; }

// The changed fields as the text outputs show them; a dry run's with their
// values before and after, as `write --dry-run` shows them.
QString ChangedText(const TLineState& s)
{
    // OnFinished fills Shown for a dry run only, so a real write falls through to the names alone.
    // A dry run whose preview names no field falls through too, and can still show the fixed block
    // text.
    if (!s.Shown.isEmpty())
        return s.Shown.join(QStringLiteral(", "));
    return s.FixedBlockOnly ? text::kFixedBlockOnly : s.Changed.join(QStringLiteral(", "));
}

// The changed fields and the reason of an ended line.
QString Detail(const TLineState& s)
{
    // Unlike Outcome, this leaves out the result and the time, because the board's row has columns
    // of its own for them.
    QString text;
    if (const QString changed = ChangedText(s); !changed.isEmpty())
        text += QStringLiteral("(") + changed + QStringLiteral(") ");
    return text + s.Reason;
}

// How a line ended, in one line: result, fields, time and reason.
QString Outcome(const TLineState& s)
{
    QString text = ResultText(s.Result);
    if (const QString changed = ChangedText(s); !changed.isEmpty())
        text += QStringLiteral(" (") + changed + QLatin1Char(')');
    text += QStringLiteral(", ") + Seconds(s.ElapsedMs);
    if (!s.Reason.isEmpty())
        text += QStringLiteral(": ") + s.Reason;
    return text;
}

// Not on a terminal: one line per event, as it comes.
class TEventDisplay : public IBatchDisplay {
public:
    TEventDisplay(const TBatchRunner& runner, QTextStream& err) : m_runner(runner), m_err(err) {}
    // Qt::endl flushes as well as ending the line, so a log or a pipe gets each event when it
    // happens and not when the stream's buffer fills.
    void Started(int i) override { m_err << Who(Line(i)) << QStringLiteral(": запущено") << Qt::endl; }
    void Event(int i, const QString& text) override { m_err << Who(Line(i)) << ": " << text << Qt::endl; }
    void Ended(int i) override { m_err << Who(Line(i)) << ": " << Outcome(Line(i)) << Qt::endl; }
    void Notice(const QString& text) override { m_err << "batch: " << text << Qt::endl; }

private:
    // The runner fills its vector in its constructor and never resizes it, so a reference into it
    // stays good for the whole run.
    const TLineState& Line(int i) const { return m_runner.Lines()[size_t(i)]; }
    const TBatchRunner& m_runner;
    QTextStream& m_err;
};

// On a terminal: one line per port, redrawn in place: device, phase,
// commands sent, time, and the last status or the outcome.
class TLiveDisplay : public IBatchDisplay {
public:
    TLiveDisplay(const TBatchRunner& runner, QTextStream& err) : m_runner(runner), m_err(err)
    {
        // The port column is sized once, from the whole plan, so the columns do not shift as lines
        // start and end.
        for (const TLineState& s : runner.Lines())
            m_portWidth = qMax(m_portWidth, int(s.Line.Port.size()));
    }
    void Started(int) override { Draw(); }
    // The runner has already stored the text in the line's Last, so nothing is drawn here: the
    // next Tick shows it, and a burst of statuses costs one redraw.
    void Event(int, const QString&) override { m_dirty = true; }
    void Ended(int) override { Draw(); }
    void Notice(const QString& text) override
    {
        // The message takes the place of the erased board and the board is drawn again below it.
        // Since Clear sets the row count back to 0, later redraws go up over the board only and
        // the message stays on the screen.
        Clear();
        m_err << "batch: " << text << "\n";
        Draw();
    }
    void Tick() override { Draw(); }
    // The board as it stands at the end stays on the screen.
    void Finish() { Draw(); }

private:
    void Clear()
    {
        // Moves the cursor up over the rows drawn last time, returns to the first column and
        // erases to the end of the screen. With nothing drawn the sequence must be skipped, since
        // terminals take a count of 0 as 1 and would erase the row above.
        if (m_drawn > 0)
            m_err << "\x1b[" << m_drawn << "A\r\x1b[J";
        m_drawn = 0;
    }
    void Draw()
    {
        Clear();
        winsize ws{};
        // The width is asked for at every redraw, so a resized window is followed. When it cannot
        // be told, or is 20 columns or less, 100 is used.
        const int width = ::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20 ? ws.ws_col : 100;
        for (const TLineState& s : m_runner.Lines()) {
            // Result leaves Waiting only when the line has ended, so it decides whether the row
            // shows the phase and last status or the result and its details. A line stopped before
            // its start counts as ended here, with 0 commands and 0.0 s.
            const bool ended = s.Result != TLineResult::Waiting;
            QString row = s.Line.Port.leftJustified(m_portWidth + 1) + s.Line.Device.leftJustified(11)
                          + (ended ? ResultText(s.Result) : PhaseText(s.Phase)).leftJustified(17)
                          + QStringLiteral("%1 ком. ").arg(s.Commands, 4) + Seconds(s.ElapsedMs).rightJustified(8)
                          + QStringLiteral("  ") + (ended ? Detail(s) : s.Last);
            // The cut keeps each row to one screen line: at 80 columns at most 79 characters go
            // out. A row that wrapped would take two screen lines but count as one in m_drawn, and
            // the next Clear would stop short and leave old rows behind.
            m_err << row.left(width - 1) << "\n";
            ++m_drawn;
        }
        m_err.flush();
        m_dirty = false;
    }
    const TBatchRunner& m_runner;
    QTextStream& m_err;
    int m_portWidth = 4;
    int m_drawn = 0;
    bool m_dirty = false;
};

// The summary: one row per line, columns aligned.
QString SummaryTable(const std::vector<TLineState>& lines)
{
    QList<QStringList> rows{{QStringLiteral("порт"), QStringLiteral("устройство"), QStringLiteral("результат"),
                             QStringLiteral("изменено"), QStringLiteral("время"), QStringLiteral("причина")}};
    for (const TLineState& s : lines)
        rows << QStringList{s.Line.Port, s.Line.Device, ResultText(s.Result), ChangedText(s), Seconds(s.ElapsedMs),
                            s.Reason};
    // Each column is as wide as its longest cell, the heading included, plus a gap of two. With
    // "/dev/ttyUSB0" (12 characters) as the longest port, the first column takes 14. The last
    // column is not padded, and trimmed() drops the spaces left by an empty reason.
    QList<qsizetype> width(rows.first().size(), 0);
    for (const QStringList& r : rows)
        for (qsizetype c = 0; c < r.size(); ++c)
            width[c] = qMax(width[c], r[c].size());
    QString text;
    for (const QStringList& r : rows) {
        QString line;
        for (qsizetype c = 0; c < r.size(); ++c)
            line += c + 1 < r.size() ? r[c].leftJustified(width[c] + 2) : r[c];
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

// One compact array on a single line, in plan order. It uses ResultName's English words and not
// ResultText's, because scripts match on them, so changing a key or a word here changes what they
// read.
QString SummaryJson(const std::vector<TLineState>& lines)
{
    QJsonArray array;
    for (const TLineState& s : lines) {
        QJsonObject line{{QStringLiteral("Line"), s.Line.Number},
                          {QStringLiteral("Port"), s.Line.Port},
                          {QStringLiteral("Device"), s.Line.Device},
                          {QStringLiteral("Result"), ResultName(s.Result)},
                          // A write of the fixed block alone, as scripts have always read it.
                          {QStringLiteral("Changed"),
                           QJsonArray::fromStringList(s.FixedBlockOnly
                                                          ? QStringList{QStringLiteral("the fixed block only")}
                                                          : s.Changed)},
                          {QStringLiteral("Seconds"), double(s.ElapsedMs) / 1000.0},
                          {QStringLiteral("Reason"), s.Reason}};
        // A dry run's values before and after, as `write --dry-run --json` gives them.
        if (s.Result == TLineResult::DryRun)
            line.insert(QStringLiteral("Changes"), s.Changes);
        array.append(line);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// SIGINT and SIGTERM reach the runner through this pipe. The first one stops
// the batch; the handler then steps aside, so a second Ctrl-C ends the
// program at once.
int g_stopPipe[2] = {-1, -1};

// Runs in signal context, where few functions may be called, so it only writes a byte to wake the
// event loop; the display and the runner are reached later, from the notifier. The byte's value is
// not used. Either signal resets both, so a SIGTERM after a Ctrl-C also ends the program at once.
extern "C" void OnBatchStopSignal(int sig)
{
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// Holds the signal handlers for as long as it lives. The handler can reach only globals, so the
// pipe is global and there must be no more than one of these at a time.
class TStopSignals {
public:
    explicit TStopSignals(const std::function<void()>& onStop)
    {
        // Non-blocking at both ends: the handler must not hang on a full pipe, and the read loop
        // below ends when the pipe is empty. If no pipe can be made, no handler is installed and
        // the signals keep their former effect.
        if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
        // onStop is captured by copy, because the parameter may refer to a temporary that is gone
        // once the constructor returns.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onStop] {
            char byte;
            // The pipe is emptied first: a byte left in it would activate the notifier again and
            // repeat the stop message.
            while (::read(g_stopPipe[0], &byte, 1) > 0) {
            }
            onStop();
        });
        struct sigaction action{};
        action.sa_handler = OnBatchStopSignal;
        sigemptyset(&action.sa_mask);
        // The handlers go in last, when the pipe and its notifier are ready. A signal that comes
        // before Run serves events waits in the pipe until it does.
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~TStopSignals()
    {
        if (!m_notifier)
            return;
        // The former handlers come back before the pipe closes, so no signal can write to a closed
        // or reused descriptor. The notifier goes before the descriptor it watches.
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        m_notifier.reset();
        ::close(g_stopPipe[0]);
        ::close(g_stopPipe[1]);
        g_stopPipe[0] = g_stopPipe[1] = -1;
    }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt{};
    struct sigaction m_oldTerm{};
};

// The plan's name: the one word that is neither an option nor an option's value.
bool TakePlan(QStringList& args, QString& plan, QTextStream& err)
{
    // The values of these options must be stepped over: in "--jobs 4 plan.csv" the 4 would
    // otherwise be taken as the plan. A new option with a value has to be added here as well as to
    // the ParseArgs call in RunBatch.
    const QStringList valued{QStringLiteral("--jobs"), QStringLiteral("--report")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (valued.contains(args[i])) {
            ++i;
            continue;
        }
        if (args[i].startsWith(QLatin1String("--")))
            continue;
        if (!plan.isEmpty()) {
            err << QStringLiteral("можно указать только один план (лишний: %1)\n").arg(args[i]);
            return false;
        }
        // The plan is taken out so that ParseArgs sees only options. Removing it moves the next
        // word into its place, so the index steps back to keep the loop from missing that word.
        plan = args.takeAt(i--);
    }
    if (plan.isEmpty()) {
        err << QStringLiteral("нужен файл плана\n");
        return false;
    }
    return true;
}

// Why the report cannot be written at `path`, found before any port opens;
// empty when it can (or none is asked for).
QString ReportFault(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("это папка");
    // The folder is tested and not the file, because QSaveFile writes a temporary file beside the
    // report and renames it. A folder that does not exist fails this test too.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("нет права записи в папку %1").arg(info.absolutePath());
    return QString();
}

} // namespace

// Exits with 2 for faults found before any line starts, and with 1 when a line or the report fails
// afterwards.
int RunBatch(const QStringList& words, QTextStream& out, QTextStream& err)
{
    QStringList args = words;
    QString planPath;
    TArgs a;
    std::optional<TTraceRequest> trace;
    // The trace options come first because TakePlan does not know that --trace has a value and
    // would take its file for the plan.
    if (TakeTraceRequest(args, trace, err))
        return UsageError(QStringLiteral("batch"), err);
    if (!TakePlan(args, planPath, err) || !ParseArgs(args, {"dry-run", "verify", "json"}, {"jobs", "report"}, a, err))
        return UsageError(QStringLiteral("batch"), err);
    TBatchOptions options;
    options.DryRun = a.flags.contains("dry-run");
    options.Verify = a.flags.contains("verify");
    const bool json = a.flags.contains("json");
    if (a.Has("jobs")) {
        bool ok = false;
        options.Jobs = a.Value("jobs").toInt(&ok);
        // An explicit 0 is refused because 0 in TBatchOptions means that --jobs was not given, and
        // the runner then uses kDefaultJobs.
        if (!ok || options.Jobs < 1) {
            err << text::WholeNumberFromOne(QStringLiteral("--jobs")) << "\n";
            return UsageError(QStringLiteral("batch"), err);
        }
    }
    const QString report = a.Value("report");
    if (const QString why = ReportFault(report); !why.isEmpty()) {
        err << text::CannotWrite(QStringLiteral("отчёт ") + report, why) << "\n";
        return 2;
    }
    // The whole plan is judged before any port opens.
    QList<TPlanLine> lines;
    QStringList errors;
    // Only a plan that could be read is checked; otherwise the reading errors stand. A dry run
    // writes nothing to verify, so --verify does not count in its check.
    if (ReadPlan(planPath, lines, errors))
        errors = CheckPlan(lines, options.Verify && !options.DryRun);
    if (!errors.isEmpty()) {
        for (const QString& e : errors)
            err << planPath << ": " << e << "\n";
        err << QStringLiteral("ничего не отправлено") << Qt::endl;
        return 2;
    }
    // Neither output may go over a file of the run or into a device; the
    // trace opens only now, so the plan's check is not in it.
    QStringList runFiles{planPath};
    for (const TPlanLine& line : lines)
        runFiles << line.Settings << line.Port;
    if (!report.isEmpty()) {
        // The report is compared with the trace's path here, and the trace with the report's path
        // below, so the two cannot share a file.
        const QString why = OutputRefusal(report, runFiles + (trace ? QStringList{trace->Path} : QStringList()));
        if (!why.isEmpty()) {
            err << text::CannotWrite(QStringLiteral("отчёт ") + report, why) << Qt::endl;
            return 2;
        }
    }
    if (trace && OpenTrace(*trace, runFiles + QStringList{report}, true, err))
        return 2;

    TBatchRunner runner(lines, options);
    // The board is redrawn in place, so it must fit the terminal.
    winsize ws{};
    // Rows that have scrolled off the top cannot be reached by moving the cursor up, so the board
    // needs spare rows: on a 24-row terminal 21 lines fit (23 < 24) and 22 do not. A height that
    // cannot be told counts as fitting.
    const bool fits = ::ioctl(2, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || int(lines.size()) + 2 < ws.ws_row;
    const bool live = ::isatty(2) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb") && fits;
    std::unique_ptr<IBatchDisplay> display;
    // Does not own the display; it is kept because Finish is not part of IBatchDisplay.
    TLiveDisplay* board = nullptr;
    if (live)
        display.reset(board = new TLiveDisplay(runner, err));
    else
        display = std::make_unique<TEventDisplay>(runner, err);
    runner.SetDisplay(display.get());
    // Declared after the runner and the display, which its callback uses by reference, so it is
    // destroyed before them. The notice goes out before Stop, which reports the lines that were
    // never started.
    TStopSignals stopSignals([&] {
        display->Notice(QStringLiteral("остановка: каждая строка завершится на следующей команде, начатая запись "
                                       "будет закончена (повторное Ctrl-C завершает сразу)"));
        runner.Stop();
    });
    runner.Run();
    if (board)
        board->Finish();
    // The display is declared after the runner and so is destroyed first; the runner must not keep
    // a pointer to it.
    runner.SetDisplay(nullptr);

    const QString summary = json ? SummaryJson(runner.Lines()) : SummaryTable(runner.Lines());
    out << summary << Qt::flush;
    bool allDone = true;
    // Refused, failed and stopped lines all make the exit code 1.
    for (const TLineState& s : runner.Lines())
        allDone = allDone && (s.Result == TLineResult::Written || s.Result == TLineResult::NothingToWrite
                              || s.Result == TLineResult::DryRun);
    if (!report.isEmpty()) {
        // QSaveFile replaces an existing report only at commit, so a failure leaves the old one
        // whole. The summary is already on standard output by then.
        QSaveFile file(report);
        if (!file.open(QIODevice::WriteOnly) || file.write(summary.toUtf8()) < 0 || !file.commit()) {
            err << text::CannotWrite(QStringLiteral("отчёт ") + report, file.errorString()) << Qt::endl;
            return 1;
        }
    }
    return allDone ? 0 : 1;
}

TVerbEntry BatchVerb()
{
    return {QStringLiteral("batch"), QStringLiteral("PLAN [--jobs N] [--dry-run] [--verify] [--report FILE] [--json] [--trace FILE [--trace-hex]]"),
            QStringLiteral("write many devices on many ports at once, as a plan file lists them"),
            QStringLiteral(
                "PLAN: CSV with the header port,device,settings,set (a spreadsheet's UTF-8 export with \",\" or \";\"\n"
                "between columns), or JSON lines with the same keys. settings: a settings file (relative names are\n"
                "found beside the plan); set: FIELD=VALUE pairs separated by \";\". Each line is written the way\n"
                "orven-cli write --device DEVICE --port PORT --load-ini SETTINGS --set FIELD=VALUE ... writes it,\n"
                "on its own port, in parallel with the others.\n"
                "The whole plan is checked before any port opens: a fault exits with 2, naming its line.\n"
                "--jobs N: at most N lines at once (default: all, up to %1); devices that restart before a read\n"
                "wait for it together, so the bench is power-cycled once. --dry-run, --verify: as for write.\n"
                "Blank lines and lines that start with \"#\" are comments. A line whose thread the system does not\n"
                "give (its memory or thread limit) fails with that reason.\n"
                "At the end a summary (port, device, result, changed fields, time, reason); --json prints it as an\n"
                "array, --report FILE also writes it to FILE. Results: written, nothing to write, dry run, refused,\n"
                "failed, stopped. Exit 0 when every line is done, 1 when any is not. Ctrl-C ends every line at its\n"
                "next command, lets a write under way finish and prints the summary.\n"
                "--trace FILE, --trace-hex: every line's exchange in one file, each of its lines tagged with its port\n"
                "([PORT] after the time); the plan's check before the run is not recorded. Neither the trace nor\n"
                "the report may name the plan, a settings file, a port or each other.\n")
                .arg(kDefaultJobs),
            &RunBatch};
}

} // namespace orven::cli
