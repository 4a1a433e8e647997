// orven-bench-batch: orven-cli batch over 16 simulated devices of mixed
// families with the prescribed pauses, against each device written alone.
// A batch should take no longer than its slowest device alone; the program's
// CPU time and peak memory show what each further port costs.
#include "bench_common.h"
#include "bench_net.h"
#include "models.h"
#include "pty_server.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <vector>

using namespace orven;

namespace {

// Runs orven-cli as a child process against simulated devices on pseudo-terminals and compares a
// batch with its slowest device alone. First each kind is written alone and the median of its
// rounds is kept; those medians then give the baselines for the batch runs. Before every run the
// devices are served afresh, then the command line or plan file is built from their current ports,
// and the child is started and measured. A child that exits with anything but 0 counts as a
// failure, while devices or a plan file that cannot be set up end the bench at once.
const char* kUsage =
    "Usage: orven-bench-batch [ROUNDS] [--trace FILE] [--net]\n"
    "orven-cli batch over 1, 4 and 16 simulated devices of mixed families on\n"
    "pseudo-terminals, with the prescribed pauses, ROUNDS times each (default 3),\n"
    "and each device kind written alone by orven-cli write, as many times. Prints\n"
    "the batch's wall time beside the slowest of its devices alone, each alone\n"
    "taken as the median of its rounds (goal: within 5 %), its\n"
    "CPU time and peak memory (goal: under 100 MB); exits with 1 when a run fails.\n"
    "With --trace the batch runs keep their exchange log in FILE; with --net every\n"
    "device is reached through one ser2net, as rfc2217://.\n";

// A device of the bench: the simulator's model, the --device name and the
// change written.
struct TKind {
    const char* Model;
    const char* Device;
    // Field changes separated by semicolons; a value may itself hold commas, as the quill entry
    // does.
    const char* Set;
};
// The order matters: a batch of n takes the first n entries and starts over after the last, so 4
// ports use the first four kinds only.
const TKind kKinds[] = {
    {"vanta", "vanta", "Apn=bench.apn;Server=10.9.8.7"},
    {"halden", "halden", "Mode=RS485;Power=-5"},
    {"assv030", "assv030", "Apn=bench.apn"},
    {"quill", "quill", "Port3=9600,8,N,1"},
    {"vanta-lite", "vanta-lite", "Apn=bench.apn"},
    {"brill", "brill", "Keepalive=45"},
    {"sorel", "sorel", "Meter=8"},
    {"assv030-fw", "assv030-fw", "Meter=8"},
};
// With 8 kinds, 16 ports hold each kind twice: device 11 is kind 11 % 8 = 3, quill.
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// One run of a child process.
struct TChild {
    // Stays -1 when the child could not be started or waited for, or was ended by a signal.
    int Code = -1;
    qint64 WallMs = 0;
    qint64 CpuMs = 0;      // user + system
    qint64 PeakKb = 0;     // peak resident memory
};

// Starts the program, waits for it to end and takes its figures from wait4, which reports the
// usage of this one child rather than a sum over all children so far.
TChild RunChild(const QString& program, const QStringList& args)
{
    // Owns the bytes that argv points into, so it has to stay alive and unchanged until execv.
    // Both vectors are filled before the fork, which leaves the child only system calls to make.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    TChild r;
    QElapsedTimer t;
    // Started before the fork, so the wall time includes the start of the process, for single
    // writes and batches alike.
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's stdout and stderr are discarded to keep them out of the bench's own report.
        // If execv fails, the child leaves with 127, which the caller counts as a failed run.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || ::wait4(pid, &status, 0, &use) != pid)
        return r;
    r.WallMs = t.elapsed();
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The microseconds of both times are added before the division, so their sum may pass a
    // second: 700000 + 600000 gives 1300 ms.
    r.CpuMs = qint64(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000
              + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
    // Linux gives ru_maxrss in kilobytes, which Mb() expects.
    r.PeakKb = use.ru_maxrss;
    return r;
}

// Fresh simulated devices, so that every run has something to write.
class TBench {
public:
    // Devices 0 .. n-1 cycle through the kinds; with `net` behind one ser2net.
    bool Serve(int n, bool net)
    {
        // ser2net is stopped before the terminals behind it go away. Clearing m_served also
        // matters without the network, since Port() takes an empty list to mean that the terminals
        // are used directly.
        m_net.Stop();
        m_served.clear();
        m_servers.clear();
        for (int i = 0; i < n; ++i) {
            auto model = sim::CreateModel(QString::fromLatin1(kKinds[i % kKindCount].Model));
            model->SetBannerDelay(bench::kBannerDelayMs);
            auto server = std::make_unique<sim::TPtyServer>(model);
            if (!server->Start())
                return false;
            m_servers.push_back(std::move(server));
        }
        QStringList terminals;
        for (const auto& server : m_servers)
            terminals << server->Path();
        // The terminals are passed in device order, and Port() looks up the served entries by the
        // same index.
        return !net || m_net.Start(terminals, m_served, QStringLiteral("115200n81"));
    }
    QString Port(int i) const { return m_served.isEmpty() ? m_servers[size_t(i)]->Path() : m_served[i].Rfc2217; }

private:
    // Declared before m_net and therefore destroyed after it, so the terminals outlast the ser2net
    // in front of them.
    std::vector<std::unique_ptr<sim::TPtyServer>> m_servers;
    sim::TSer2net m_net;
    QList<sim::TSer2net::TServed> m_served;
};

QString Mb(qint64 kb) { return QString::number(double(kb) / 1024.0, 'f', 1) + QStringLiteral(" MB"); }

} // namespace

int main(int argc, char** argv)
{
    // The trace goes to the batch runs; the bench itself keeps none.
    QString trace;
    // Has to run before Rounds(), which removes the option and its value from argv.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--trace") == 0)
            trace = QString::fromLocal8Bit(argv[i + 1]);
    const bool net = bench::TakeNetOption(argc, argv);
    const int rounds = bench::Rounds(argc, argv, kUsage, 3);
    // Rounds() has installed a sink for the trace file in this process; it is dropped here, and
    // the batch children get the file name on their command line instead.
    SetDefaultExchangeSink(nullptr);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/orven-cli");
    if (!QFile::exists(cli)) {
        out << "orven-cli is not beside the bench: " << cli << Qt::endl;
        return 1;
    }
    // The prescribed pauses, unscaled.
    qunsetenv("ORVEN_PAUSE_SCALE");
    QTemporaryDir dir;
    TBench bench;
    int failures = 0;

    // Each kind alone, as orven-cli write writes it: the median of the rounds.
    qint64 alone[kKindCount] = {};
    for (int k = 0; k < kKindCount; ++k) {
        QList<qint64> times;
        for (int round = 0; round < rounds; ++round) {
            // Devices are numbered by kind, so reaching kind k takes k + 1 of them; only the last
            // one is written.
            if (!bench.Serve(k + 1, net))
                return 1;
            QStringList args{QStringLiteral("write"), QStringLiteral("--device"), QString::fromLatin1(kKinds[k].Device),
                             QStringLiteral("--port"), bench.Port(k)};
            // orven-cli write gets one --set for each field: "Mode=RS485;Power=-5" becomes two.
            // The batch plan carries the same string whole.
            for (const QString& pair : QString::fromLatin1(kKinds[k].Set).split(QLatin1Char(';')))
                args << QStringLiteral("--set") << pair;
            const TChild r = RunChild(cli, args);
            if (r.Code != 0)
                ++failures;
            times << r.WallMs;
            out << "alone  " << QString::fromLatin1(kKinds[k].Device).leftJustified(11) << r.WallMs << " ms, CPU "
                << r.CpuMs << " ms, peak " << Mb(r.PeakKb) << (r.Code == 0 ? "" : "  (FAILED)") << Qt::endl;
        }
        std::sort(times.begin(), times.end());
        // Rounds() ends the program for a count below 1, so the list is not empty. With 3 rounds
        // this is the middle time, with 2 the slower one.
        alone[k] = times[times.size() / 2];
        if (rounds > 1)
            out << "alone  " << QString::fromLatin1(kKinds[k].Device).leftJustified(11) << "median " << alone[k]
                << " ms of " << rounds << " rounds" << Qt::endl;
    }

    for (int n : {1, 4, 16}) {
        qint64 slowest = 0, oneByOne = 0;
        for (int i = 0; i < n; ++i) {
            // The baseline covers only the kinds present in this batch size; the sum beside it
            // counts a kind once for each device of it.
            slowest = qMax(slowest, alone[i % kKindCount]);
            oneByOne += alone[i % kKindCount];
        }
        for (int round = 0; round < rounds; ++round) {
            if (!bench.Serve(n, net))
                return 1;
            // The set column is quoted because values such as "Port3=9600,8,N,1" contain the
            // column separator.
            QByteArray plan("port,device,set\n");
            for (int i = 0; i < n; ++i)
                plan += QStringLiteral("%1,%2,\"%3\"\n")
                            .arg(bench.Port(i), QString::fromLatin1(kKinds[i % kKindCount].Device),
                                 QString::fromLatin1(kKinds[i % kKindCount].Set))
                            .toUtf8();
            const QString path = dir.filePath(QStringLiteral("plan-%1.csv").arg(n));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(plan) != plan.size())
                return 1;
            // Closing flushes the buffered plan to disk before orven-cli opens it.
            f.close();
            QStringList args{QStringLiteral("batch"), path};
            if (!trace.isEmpty())
                args << QStringLiteral("--trace") << trace << QStringLiteral("--trace-hex");
            const TChild r = RunChild(cli, args);
            // Example: 2100 ms against 2000 ms alone gives +5.0 %. The figure is only printed; a
            // missed goal does not count as a failure.
            const double over = slowest > 0 ? 100.0 * double(r.WallMs - slowest) / double(slowest) : 0;
            const bool ok = r.Code == 0;
            if (!ok)
                ++failures;
            out << "batch " << QString::number(n).rightJustified(2) << " ports: " << r.WallMs << " ms, slowest alone "
                << slowest << " ms (" << (over >= 0 ? "+" : "") << QString::number(over, 'f', 1) << " %), CPU "
                << r.CpuMs << " ms, peak " << Mb(r.PeakKb) << ", one after another " << oneByOne << " ms"
                << (ok ? "" : "  (FAILED)") << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
