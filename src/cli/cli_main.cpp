// orven-cli: the configurator's jobs without a window, for scripts and batches.
#include "cli_host.h"
#include "cli_texts.h"
#include "cli_verbs.h"
#include "drawing_loader.h"
#include "shell_verbs.h"
#include "link/exchange_log.h"
#include "link/serial_transport.h"
#include "shell/quiet_start.h"
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <memory>
#include <unistd.h>

using namespace orven;

namespace {

void Usage(const std::vector<cli::TVerbEntry>& verbs, QTextStream& s)
{
    s << "usage: orven-cli VERB [options]\n"
         "       orven-cli help VERB | orven-cli VERB --help   the usage of one verb\n"
         "       orven-cli --version   the program's version\n"
         "verbs:\n";
    for (const auto& v : verbs)
        s << "  " << v.name << (v.synopsis.isEmpty() ? "" : " ") << v.synopsis << "\n      " << v.summary << "\n";
    s << "Options are given as \"--name value\" or \"--name=value\".\n"
         "Exit codes: 0 done (also a write that finds nothing to change), 1 the port or the device\n"
         "failed, 2 the command line or a value was refused (nothing was sent).\n";
    s.flush();
}

} // namespace

// Chooses once how pauses are shown, so ShowPausesAlways must be set before the view is built. A
// stream over a string has no device: the cast gives null and the view stays at kNoPauses.
cli::TCliView::TCliView(QTextStream& err, const QString& port) : m_err(err), m_port(port)
{
    // Only the process's own standard error (not a batch line's buffer).
    const auto* file = qobject_cast<QFile*>(err.device());
    if (file && file->handle() == 2)
        m_pauses = ::isatty(2) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb") ? kPauseCountdown
                   : ShowPausesAlways                                                       ? kPauseLines
                                                                                            : kNoPauses;
    // Five ticks a second keep the shown second close to the clock; DrawPause writes only when the
    // number changes.
    m_pauseTimer.setInterval(200);
    QObject::connect(&m_pauseTimer, &QTimer::timeout, [this] { DrawPause(); });
}

void cli::TCliView::ShowPause(const QString& command, int ms)
{
    if (m_pauses == kNoPauses)
        return;
    m_pauseCommand = command;
    m_pauseEnd = MonotonicMs() + ms;
    if (m_pauses == kPauseLines) {
        // Rounded up to whole seconds: 2500 ms gives (2500 + 999) / 1000 = 3.
        m_err << cli::text::Pause(command, (ms + 999) / 1000) << Qt::endl;
        return;
    }
    // Forgets the number drawn last, or a new pause that starts at the same second would not be
    // drawn at once.
    m_pauseShown = -1;
    DrawPause();
    m_pauseTimer.start();
}

void cli::TCliView::DrawPause()
{
    const qint64 left = m_pauseEnd - MonotonicMs();
    if (left <= 0) {
        WipePause();
        return;
    }
    // Rounded up, so the last moments show 1 and not 0: 1 ms left gives 1, 1001 ms gives 2.
    const int seconds = int((left + 999) / 1000);
    if (seconds == m_pauseShown)
        return;
    m_pauseShown = seconds;
    // The carriage return goes back to the line's start and the escape clears what a longer text
    // left behind, as when 10 becomes 9.
    m_err << "\r" << cli::text::Pause(m_pauseCommand, seconds) << "\x1b[K" << Qt::flush;
}

void cli::TCliView::WipePause()
{
    m_pauseTimer.stop();
    // Erases only a line that was drawn, so the destructor and each new status text may call this
    // with no pause running.
    if (m_pauseShown >= 0)
        m_err << "\r\x1b[K" << Qt::flush;
    m_pauseShown = -1;
}

void cli::TCliView::ShowStatusText(const QString& text)
{
    // A text equal to the last one is dropped, held or not, so a status repeated in a row is
    // printed once.
    if (text.isEmpty() || text == m_last)
        return;
    m_last = text;
    WipePause();  // the job has gone on
    if (m_hold) {
        m_held << text;
        return;
    }
    m_err << text << Qt::endl;
    // Every wait for a start-up banner begins with this text: the terminal
    // asks for the restart as the window's reboot-wait dialog does.
    if (text == cli::kBannerWaitText)
        m_err << cli::kRestartPrompt << Qt::endl;
    // Recognised by its exact wording: if the status text changes where it is shown, it must
    // change here too, or the reason is no longer printed.
    if (text == QStringLiteral("Соединение с COM портом не удалось")) {
        const QString why = TSerialTransport::OpenFailure(m_port);
        if (!why.isEmpty())
            m_err << cli::text::PortFault(m_port, why) << Qt::endl;
    }
}

int main(int argc, char** argv)
{
    InstallQuietStart();
    // Only the diagram export paints (text needs fonts): it alone loads the
    // drawing module and gets its GUI application, on the offscreen platform
    // unless one is chosen. Every other verb starts with Qt Core alone.
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    // Decided from the raw argv because the application object, which later supplies the
    // arguments, is what is being chosen. Help for `cable` draws nothing and so needs no drawing
    // module.
    const bool painting = argc > 1 && qstrcmp(argv[1], "cable") == 0 && !cli::AsksForHelp(words);
    if (painting && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (const cli::TDrawing* drawing = painting ? cli::Drawing() : nullptr)
        app.reset(drawing->application(argc, argv));
    else
        app = std::make_unique<QCoreApplication>(argc, argv);  // `cable` then says why it cannot draw
    QTextStream out(stdout);
    QTextStream err(stderr);
    const std::vector<cli::TVerbEntry> verbs = cli::Verbs();
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        Usage(verbs, err);
        return 2;
    }
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("--help") || verb == QLatin1String("-h")
        || (verb == QLatin1String("help") && args.isEmpty())) {
        Usage(verbs, out);
        return 0;
    }
    if (verb == QLatin1String("--version")) {
        out << "orven-cli " ORVEN_VERSION "\n";
        return 0;
    }
    if (verb == QLatin1String("help")) {
        const cli::TVerbEntry* v = cli::FindVerb(verbs, args.first());
        if (!v || args.size() > 1) {
            err << cli::text::UnknownVerb(args.join(QLatin1Char(' '))) << "\n";
            return cli::UsageError(QString(), err);
        }
        out << cli::VerbUsage(*v);
        return 0;
    }
    const cli::TVerbEntry* v = cli::FindVerb(verbs, verb);
    if (!v) {
        err << cli::text::UnknownVerb(verb) << "\n";
        return cli::UsageError(QString(), err);
    }
    // Looked for anywhere in the arguments, before the trace is opened or the verb runs: a
    // complete write command with --help added only prints the usage.
    if (cli::AsksForHelp(args)) {
        out << cli::VerbUsage(*v);
        return 0;
    }
    // Taken out of the arguments here, so the verb's own parser does not meet it as an unknown
    // option.
    if (cli::TalksToDevice(*v) && args.removeAll(QStringLiteral("--progress")) > 0)
        cli::TCliView::ShowPausesAlways = true;
    if (cli::TalksToDevice(*v))
        if (const std::optional<int> refused = cli::TakeTraceOptions(args, err)) {
            cli::UsageError(verb, err);
            return *refused;
        }
    const int code = v->run(args, out, err);
    // Flushed first, so the verb's output is out before CloseTrace may add its error line.
    out.flush();
    return cli::CloseTrace(code, err);  // the trace file is closed before the exit
}
