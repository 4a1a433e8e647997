// orven-devsim: serves a simulated device on a pseudo-terminal and prints the
// path of its device side.
#include "models.h"
#include "pty_server.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace orven::sim;

namespace {
// The handler only sets a flag, since little else is allowed inside a signal handler; the loop in
// main reads it and goes on to the normal shutdown, which removes the link.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// --background: the simulator goes on in a child process of its own session;
// the program returns once the child's port and link are ready, printing the
// path, or with the child's exit code when it could not make them.
class TBackground {
public:
    // In the program: the exit code to return. In the child: nullopt.
    std::optional<int> Split()
    {
        // Made before the fork so that both processes hold it: the child writes the path, the
        // program waits for it.
        if (::pipe2(m_ready, O_CLOEXEC) != 0) {
            ::perror("orven-devsim: pipe");
            return 1;
        }
        // fork carries only the calling thread over, so Split has to run before the process starts
        // others.
        const pid_t child = ::fork();
        if (child < 0) {
            ::perror("orven-devsim: fork");
            return 1;
        }
        if (child == 0) {
            ::close(m_ready[0]);
            ::setsid();
            return std::nullopt;
        }
        ::close(m_ready[1]);
        // The read gives 0 once all write ends are closed, which is why the program closed its own
        // copy above. A child that exits early closes its copy too, so a failure arrives as an
        // empty path and not as an endless wait.
        QByteArray path;
        char buf[256];
        for (ssize_t n; (n = ::read(m_ready[0], buf, sizeof buf)) != 0;)
            if (n > 0)
                path.append(buf, n);
            else if (errno != EINTR)
                break;
        ::close(m_ready[0]);
        if (!path.isEmpty()) {
            QTextStream(stdout) << path << Qt::flush;
            return 0;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // No path came, so this is a failure even if the child exited with 0: exit code 2 is
        // passed on as 2, while 0 or death by a signal becomes 1.
        return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1;
    }
    // In the child, once the port and its link are made: the path to the
    // program, and the standard streams let go (all but standard error when
    // `keepErr`), so that a caller reading the output sees its end.
    void Ready(const QString& path, bool keepErr)
    {
        const QByteArray line = path.toLocal8Bit() + '\n';
        [[maybe_unused]] const ssize_t n = ::write(m_ready[1], line.constData(), size_t(line.size()));
        ::close(m_ready[1]);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            if (null >= 0 && (fd != 2 || !keepErr))
                ::dup2(null, fd);
        // If a standard stream was already closed, open may have returned its number; closing that
        // would undo the redirection.
        if (null > 2)
            ::close(null);
    }

private:
    int m_ready[2] = {-1, -1};
};
}

// Returns 2 for a refused option value, a missing companion option or a trace file that cannot be
// opened, and 1 when the port, the link, the split or writing the trace fails. Options are checked
// before the split, so a bad one is reported without starting a child.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orven-devsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEN_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated ORVEN device on a pseudo-terminal."));
    p.addHelpOption();
    p.addVersionOption();
    // value() returns the default when an option is absent, so the numbers below need no isSet
    // check; drop-after falls back to -1, which switches the fault off.
    p.addOptions({
        {"model", "Device model: " + ModelNames().join(", ") + ".", "name", "generic"},
        {"banner", "Start-up banner of the generic model.", "text"},
        {"banner-delay", "Milliseconds from the host's open to the banner.", "ms", "300"},
        {"banner-repeat", "Repeat the banner this often until the first command (0: once).", "ms", "1000"},
        {"echo", "Echo commands."},
        {"silent", "Send and answer nothing."},
        {"garbage", "Bytes sent before the banner.", "text"},
        {"error-on", "Answer this command with ERROR.", "command"},
        {"reply-delay", "Milliseconds before every reply.", "ms", "0"},
        {"drop-after", "Drop the link after this many commands.", "n", "-1"},
        {"flood-lines", "Answer every command with endless lines, never OK or ERROR."},
        {"flood-bytes", "Answer every command with endless bytes, never a line end."},
        {"drip", "From the host's open, send one byte of garbage every MS ms.", "ms", "0"},
        {"keeps-old", "Answer a change of this setting (such as APN, or PORT2 for the switch; any letter case) as done and keep the old value.", "name"},
        {"link", "Also make a symbolic link to the device side at this path.", "path"},
        {"background", "Return once the port and its --link are ready, printing the path; the simulator goes on "
                       "in the background until its link is removed (or it gets SIGTERM)."},
        {"trace", "Record every session's exchange, from the device's side, in this file (\"-\": standard error).",
         "file"},
        {"trace-hex", "With --trace: each line also in hex."},
    });
    p.process(app);
    QTextStream err(stderr);
    auto model = CreateModel(p.value("model"), p.value("banner"));
    if (!model) {
        err << "unknown model: " << p.value("model") << "\n";
        return 2;
    }
    TFaults faults;
    faults.Silent = p.isSet("silent");
    faults.GarbageBeforeBanner = p.value("garbage").toLatin1();
    faults.ErrorOn = p.value("error-on");
    faults.ReplyDelayMs = p.value("reply-delay").toInt();
    faults.DropAfter = p.value("drop-after").toInt();
    faults.FloodLines = p.isSet("flood-lines");
    faults.FloodBytes = p.isSet("flood-bytes");
    faults.DripMs = p.value("drip").toInt();
    faults.KeepsOld = p.value("keeps-old");
    // SetFaults ends the process with qFatal for a name the model lacks, so the name is tested
    // here first and refused with a plain message.
    if (!faults.KeepsOld.isEmpty() && !model->CanKeep(faults.KeepsOld)) {
        const QStringList known = model->KeptNames();
        err << "unknown setting for --keeps-old: " << faults.KeepsOld << " (model " << p.value("model") << " keeps "
            << (known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", "))) << ")\n";
        return 2;
    }
    model->SetFaults(faults);
    model->SetBannerDelay(p.value("banner-delay").toInt());
    model->SetBannerRepeat(p.value("banner-repeat").toInt());
    if (auto at = std::dynamic_pointer_cast<TAtDeviceModel>(model))
        at->SetEcho(p.isSet("echo"));
    if (p.isSet("trace-hex") && !p.isSet("trace")) {
        err << "--trace-hex needs --trace FILE\n";
        return 2;
    }
    const bool background = p.isSet("background");
    if (background && !p.isSet("link")) {
        err << "--background needs --link PATH: removing the link stops the simulator\n";
        return 2;
    }
    TBackground daemon;
    if (background) {
        // Text still buffered at the fork would exist in both processes and could be printed
        // twice.
        err.flush();
        // The original program gets a code and leaves here. The child gets nullopt and runs
        // everything below, so port, trace and link are made in the child alone.
        if (const std::optional<int> code = daemon.Split())
            return *code;
    }
    TPtyServer server(model);
    QString error;
    std::shared_ptr<orven::TFileExchangeSink> trace;
    if (p.isSet("trace")) {
        trace = orven::TFileExchangeSink::Open(p.value("trace"), p.isSet("trace-hex"), &error);
        if (!trace) {
            err << "cannot write the trace to " << p.value("trace") << ": " << error << "\n";
            return 2;
        }
        server.SetExchangeSink(trace, QStringLiteral("устройство %1").arg(p.value("model")),
                               p.value("model") == QLatin1String("quill"));
    }
    if (!server.Start(&error)) {
        err << "cannot create a pseudo-terminal: " << error << "\n";
        return 1;
    }
    // Handled before the path is printed, so a stop right after still removes the link.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    TPtyLink link;
    // The link needs the path that Start has set up. When this fails in the background, the child
    // exits without calling Ready and the waiting program returns the same code 1.
    if (p.isSet("link") && !link.Make(server.Path(), p.value("link"), &error)) {
        err << "cannot create link " << p.value("link") << ": " << error << "\n";
        return 1;
    }
    // Last step of the setup, because a caller may use the printed path at once. Standard error
    // stays open when the trace is written to it.
    if (background)
        daemon.Ready(server.Path(), p.value("trace") == QLatin1String("-"));
    else
        QTextStream(stdout) << server.Path() << Qt::endl;
    // Looks about every 20 ms for a signal, a stopped server or, in the background only, a link
    // that has gone.
    while (!g_stop && server.Running() && (!background || link.Present()))
        ::usleep(20000);
    server.Stop();
    link.Remove();
    // Closed after the server stops, since the server shares the sink; a failed write turns an
    // otherwise good run into exit code 1.
    if (trace && !trace->Close()) {
        err << "the trace could not be written to " << p.value("trace") << ": " << trace->Failure() << "\n";
        return 1;
    }
    return 0;
}
