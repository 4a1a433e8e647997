// orven-bench-tibor: (1) the configuration read of a console holding 1024
// subscribers, against the simulated console, in process and over a
// pseudo-terminal, beside the pauses the protocol prescribes (100 ms after each
// of its 3000-odd commands); (2) the upload of a 30 KB driver (240 blocks) to
// lrzsz's rx by `orven-cli tibor upload`, as a user runs it, alternating with
// lrzsz's sx sending the same file the same way: each sender on a
// pseudo-terminal, rx on another, every byte through a relay that counts
// packets, resends, NAKs, ACKs and EOTs and times the invitation to the EOT
// (the part that does not depend on how each program starts).
//
// The read runs with the pauses removed unless --real is given: its time less
// the banner listening that ran out is then the program's own cost over the
// pauses, printed as a share of the prescribed pause sum.
#include "bench_common.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_model.h"
#include "tibor/tibor_panel_logic.h"
#include "tibor/xmodem.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-tibor [--real] [--uploads N] [--cli NAME=PATH ...] [--trace FILE]\n"
    "(1) The configuration read of a simulated console with 1024 subscribers,\n"
    "in process and over a pseudo-terminal, with the pauses removed (--real:\n"
    "kept). (2) The upload of a 240-block driver to lrzsz rx by orven-cli tibor\n"
    "upload, N times (default 3) alternating with lrzsz sx, both through a relay\n"
    "that counts the transfer. --cli adds an orven-cli to compare (the one beside\n"
    "the bench when none is given). Needs lrzsz. Exits with 1 when a run fails.\n";

struct TReadResult {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;   // prescribed, before scaling
    qint64 listenMs = 0;   // banner listening that ran out, before scaling
    int commands = 0;
    bool ok = false;
};

TReadResult ReadLarge(bool pty)
{
    auto device = sim::MakeTiborWithSubscribers(1024);
    std::unique_ptr<sim::TPtyServer> server;
    TAppCore app;
    auto panel = std::make_shared<TTiborPanelLogic>(app);
    if (pty) {
        server = std::make_unique<sim::TPtyServer>(device);
        server->Start();
        app.Link.SetSelectedPort(server->Path());
    } else {
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-BenchTibor"), device);
        app.Link.SetSelectedPort(QStringLiteral("SIM-BenchTibor"));
    }
    std::atomic<qint64> pauses{0}, listen{0};
    Clock::SetPauseObserver([&](int ms) { pauses += ms; });
    Clock::SetWaitObserver([&](int ms) { listen += ms; });
    QElapsedTimer t;
    t.start();
    panel->StartReadConfig();
    TReadResult r;
    r.ok = panel->WaitJob(TReadConfTiborThread::kReadDone) && panel->Config().AbonentCount == 1024;
    r.totalMs = t.elapsed();
    Clock::SetPauseObserver({});
    Clock::SetWaitObserver({});
    r.pausesMs = pauses;
    r.listenMs = listen;
    r.commands = int(device->Received().size());
    return r;
}

QByteArray DriverFile()
{
    QByteArray d(240 * 128 - 1, 0);  // 240 blocks
    for (int i = 0; i < d.size(); ++i)
        d[i] = char((i * 31 + 7) % 251);
    return d;
}

// ---- The uploads: two senders on the path a user runs, through a counting relay ----

// A sender's side of the relay and lrzsz rx on the other, each on its own
// pseudo-terminal; every byte passes through this process, which reads the
// XMODEM stream both ways as it goes. For orven-cli the relay is the console
// too: a simulated console answers its commands until "AT$UPLOAD=" and again
// once rx has ended ("AT$EXIT").
class TConsoleFront : public sim::TTiborModel {
public:
    std::atomic<bool> UploadAsked{false};

protected:
    void OnCommand(const QString& command) override
    {
        if (command.startsWith(QLatin1String("AT$UPLOAD=")))
            UploadAsked = true;
        else
            TTiborModel::OnCommand(command);
    }
};

// What went through the relay during one upload.
struct TRelayCount {
    int Packets = 0;
    int Resends = 0;  // packets carrying the same number as the one before
    int Naks = 0;     // after the first packet
    int Acks = 0;
    int Cans = 0;
    int Eots = 0;
    qint64 InviteUs = -1;    // the first invitation passed to the sender
    qint64 FirstEotUs = -1;  // the sender's first EOT
    qint64 EotAckUs = -1;    // rx's ACK after an EOT, passed to the sender
};

qint64 NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

class TRelay {
public:
    TRelay(const QString& rxDir, bool console) : m_rxDir(rxDir), m_console(console) {}
    ~TRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_host, m_rx})
            if (fd >= 0)
                ::close(fd);
        if (m_rxPid > 0) {
            ::kill(m_rxPid, SIGKILL);
            ::waitpid(m_rxPid, nullptr, 0);
        }
    }
    bool Start()
    {
        m_host = OpenMaster(m_hostPath);
        if (m_host < 0)
            return false;
        m_thread = std::thread([this] { Loop(); });
        return true;
    }
    QString HostPath() const { return m_hostPath; }
    bool RxEnded() const { return m_rxEnded; }
    // Waits until rx has ended, at most `ms`.
    bool WaitRx(int ms) const
    {
        QDeadlineTimer deadline(ms);
        while (!m_rxEnded && !deadline.hasExpired())
            QThread::msleep(5);
        return m_rxEnded;
    }
    TRelayCount Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    static int OpenMaster(QString& path)
    {
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0)
            return -1;
        path = QString::fromLocal8Bit(::ptsname(fd));
        // Raw from the start; opened once, so that the master shows a hang-up
        // until the other side opens it.
        const int slave = ::open(::ptsname(fd), O_RDWR | O_NOCTTY);
        if (slave >= 0) {
            termios t{};
            ::tcgetattr(slave, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
            ::close(slave);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }
    void StartRx()
    {
        QString path;
        m_rx = OpenMaster(path);
        if (m_rx < 0)
            return;
        const QByteArray slave = path.toLocal8Bit();
        const QByteArray dir = m_rxDir.toLocal8Bit();
        m_rxPid = ::fork();
        if (m_rxPid == 0) {
            ::setsid();
            const int fd = ::open(slave.constData(), O_RDWR);
            const int null = ::open("/dev/null", O_WRONLY);
            if (fd < 0 || null < 0 || ::chdir(dir.constData()) != 0)
                ::_exit(127);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(null, 2);
            ::execlp("rx", "rx", "-c", "-q", "drv.bin", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    static void WriteAll(int fd, const char* data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n > 0) {
                data += n;
                size -= n;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                return;
            pollfd w{fd, POLLOUT, 0};
            ::poll(&w, 1, 5);
        }
    }
    // The sender's bytes: packets (SOH, number, its complement, 128 bytes,
    // CRC) and EOTs.
    void FromSender(const char* data, qsizetype size)
    {
        std::lock_guard lock(m_mutex);
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (m_packetLeft > 0) {
                if (m_packetLeft == 132) {
                    const int number = quint8(c);
                    m_count.Resends += number == m_lastNumber ? 1 : 0;
                    m_lastNumber = number;
                }
                --m_packetLeft;
                continue;
            }
            if (c == xmodem::kSoh) {
                ++m_count.Packets;
                m_packetLeft = 132;
            } else if (c == xmodem::kEot) {
                ++m_count.Eots;
                if (m_count.FirstEotUs < 0)
                    m_count.FirstEotUs = NowUs();
            }
        }
    }
    void FromReceiver(const char* data, qsizetype size)
    {
        std::lock_guard lock(m_mutex);
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (m_count.Packets == 0 && m_count.Eots == 0) {
                if ((c == xmodem::kCrcInvite || c == xmodem::kNak) && m_count.InviteUs < 0)
                    m_count.InviteUs = NowUs();
                continue;
            }
            if (c == xmodem::kAck) {
                ++m_count.Acks;
                if (m_count.Eots > 0 && m_count.EotAckUs < 0)
                    m_count.EotAckUs = NowUs();
            } else if (c == xmodem::kNak) {
                ++m_count.Naks;
            } else if (c == xmodem::kCan) {
                ++m_count.Cans;
            }
        }
    }
    void Loop()
    {
        bool hostOpen = false;
        bool relaying = false;
        qint64 openedAt = 0;
        char buf[4096];
        while (!m_stop) {
            pollfd p[2] = {{m_host, POLLIN, 0}, {m_rx, POLLIN, 0}};
            const int n = relaying ? 2 : 1;
            int wait = relaying ? 50 : 1;
            const int r = ::poll(p, nfds_t(n), wait);
            if (r < 0)
                continue;
            const bool hangUp = p[0].revents & POLLHUP;
            if (!hostOpen && !hangUp) {
                hostOpen = true;
                openedAt = MonotonicMs();
                if (m_console)
                    m_front->HostOpened();
            }
            // Without the console, rx starts once the sender has had its
            // moment to set its line up (it could flush rx's first invitation).
            if (!m_console && hostOpen && m_rx < 0 && MonotonicMs() - openedAt >= 200) {
                StartRx();
                relaying = true;
            }
            if (p[0].revents & POLLIN) {
                const ssize_t got = ::read(m_host, buf, sizeof buf);
                // Once rx has acknowledged the EOT, what orven-cli sends next
                // ("AT$EXIT") is for the console, though rx may not have gone yet.
                const bool transferEnded = m_console && Count().EotAckUs >= 0;
                if (got > 0) {
                    if (relaying && !transferEnded) {
                        FromSender(buf, got);
                        WriteAll(m_rx, buf, got);
                    } else if (m_console && m_rx < 0) {
                        m_front->FromHost(QByteArray(buf, int(got)));
                        if (m_front->UploadAsked) {
                            StartRx();
                            relaying = true;
                        }
                    } else if (m_console) {
                        // After rx: the sender's further EOTs go unanswered.
                        QByteArray rest(buf, int(got));
                        FromSender(rest.constData(), rest.size());
                        rest.replace(char(xmodem::kEot), QByteArray());
                        m_front->FromHost(rest);
                    }
                }
            } else if (hangUp) {
                ::usleep(2000);
            }
            if (relaying && (p[1].revents & POLLIN)) {
                const ssize_t got = ::read(m_rx, buf, sizeof buf);
                if (got > 0) {
                    FromReceiver(buf, got);
                    WriteAll(m_host, buf, got);
                }
            } else if (relaying && (p[1].revents & (POLLHUP | POLLERR))) {
                // Nothing left to read and no one on rx's side: ended once rx
                // has (before it opens its terminal the hang-up shows too).
                if (::waitpid(m_rxPid, nullptr, WNOHANG) == m_rxPid) {
                    m_rxPid = -1;
                    relaying = false;
                    m_rxEnded = true;
                } else {
                    ::usleep(1000);
                }
            }
            if (m_console && hostOpen) {
                const QByteArray out = m_front->TakeDue(MonotonicMs());
                if (!out.isEmpty())
                    WriteAll(m_host, out.constData(), out.size());
            }
        }
    }

    QString m_rxDir;
    bool m_console;
    std::shared_ptr<TConsoleFront> m_front = std::make_shared<TConsoleFront>();
    QString m_hostPath;
    int m_host = -1;
    int m_rx = -1;
    pid_t m_rxPid = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_rxEnded{false};
    mutable std::mutex m_mutex;
    TRelayCount m_count;
    int m_packetLeft = 0;
    int m_lastNumber = -1;
};

// A sender of the comparison: orven-cli (this build's or another given) or sx.
struct TSender {
    QString Name;
    QString Program;  // orven-cli's path; empty: lrzsz sx
};

struct TUploadRun {
    TRelayCount Count;
    int Code = -1;           // the sender's exit code; -1: killed (it did not end)
    bool Intact = false;     // rx holds the whole file
    qint64 TotalMs = 0;      // the sender's start to its end
};

// Runs one upload of `data` by `sender` to rx through the relay.
TUploadRun Upload(const TSender& sender, const QByteArray& data)
{
    TUploadRun run;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drv.src"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return run;
    f.close();
    const QString rxDir = dir.filePath(QStringLiteral("rx"));
    QDir().mkpath(rxDir);
    const bool console = !sender.Program.isEmpty();
    TRelay relay(rxDir, console);
    if (!relay.Start())
        return run;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVEN_PAUSE_SCALE"), QStringLiteral("0"));  // the console's own pauses
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    if (console) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(sender.Program, {QStringLiteral("tibor"), QStringLiteral("upload"), QStringLiteral("--port"),
                                 relay.HostPath(), QStringLiteral("--name"), QStringLiteral("drv"),
                                 QStringLiteral("--file"), file});
    } else {
        p.setStandardInputFile(relay.HostPath());
        p.setStandardOutputFile(relay.HostPath());
        p.start(QStringLiteral("sx"), {QStringLiteral("-q"), file});
    }
    // Each sender ends by itself; once rx has ended, one that still waits
    // for the last ACK is given 10 s (orven-cli's four EOTs take 8 s; sx
    // would wait minutes).
    bool ended = false;
    for (bool last = false; !ended && !last;) {
        last = relay.RxEnded() || t.elapsed() > 300000;
        ended = p.waitForFinished(last ? 10000 : 100);
    }
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    run.TotalMs = t.elapsed();
    run.Code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    relay.WaitRx(15000);
    run.Count = relay.Count();
    QFile got(rxDir + QStringLiteral("/drv.bin"));
    run.Intact = got.open(QIODevice::ReadOnly) && got.readAll().left(data.size()) == data;
    return run;
}

// "done": the sender said so and rx holds the file; "end unconfirmed": rx
// holds the file but the sender had no ACK for its EOT (orven-cli exits 3);
// anything else failed.
QString Outcome(const TUploadRun& r)
{
    if (r.Intact && r.Code == 0 && r.Count.EotAckUs >= 0)
        return QStringLiteral("done");
    if (r.Intact && r.Count.EotAckUs < 0)
        return QStringLiteral("end unconfirmed");
    return QStringLiteral("FAILED");
}

QString Ms(qint64 us) { return us < 0 ? QStringLiteral("-") : QString::number(double(us) / 1000.0, 'f', 1); }

int RunUploads(QTextStream& out, const QList<TSender>& senders, int uploads)
{
    const QByteArray data = DriverFile();
    out << "\nUpload of " << data.size() << " bytes (240 blocks, CRC) to lrzsz rx, each sender on a pseudo-terminal,\n"
        << "rx on another, every byte through a relay that counts them; " << uploads << " alternating runs\n";
    out << "sender              run  result            exit  packets resends  NAKs  ACKs  EOTs  invitation->EOT ms  EOT->ACK ms  total ms\n";
    struct TSum {
        int done = 0, unconfirmed = 0, failed = 0, withResend = 0, resends = 0, naks = 0;
        QList<qint64> blockUs;
    };
    QList<TSum> sums(senders.size());
    for (int round = 0; round < uploads; ++round) {
        for (int s = 0; s < senders.size(); ++s) {
            const TUploadRun r = Upload(senders[s], data);
            const QString outcome = Outcome(r);
            TSum& sum = sums[s];
            sum.done += outcome == QLatin1String("done");
            sum.unconfirmed += outcome == QLatin1String("end unconfirmed");
            sum.failed += outcome == QLatin1String("FAILED");
            sum.withResend += r.Count.Resends > 0;
            sum.resends += r.Count.Resends;
            sum.naks += r.Count.Naks;
            const qint64 blockUs = r.Count.InviteUs >= 0 && r.Count.FirstEotUs >= 0 ? r.Count.FirstEotUs - r.Count.InviteUs : -1;
            if (blockUs >= 0)
                sum.blockUs << blockUs;
            out << QStringLiteral("%1 %2  %3 %4 %5 %6 %7 %8 %9")
                       .arg(senders[s].Name.leftJustified(18))
                       .arg(round + 1, 4)
                       .arg(outcome.leftJustified(16))
                       .arg(r.Code, 5)
                       .arg(r.Count.Packets, 8)
                       .arg(r.Count.Resends, 7)
                       .arg(r.Count.Naks, 5)
                       .arg(r.Count.Acks, 5)
                       .arg(r.Count.Eots, 5)
                << QStringLiteral(" %1 %2 %3\n")
                       .arg(Ms(blockUs), 19)
                       .arg(Ms(r.Count.EotAckUs >= 0 && r.Count.FirstEotUs >= 0 ? r.Count.EotAckUs - r.Count.FirstEotUs : -1), 12)
                       .arg(r.TotalMs, 9);
            out.flush();
        }
    }
    out << "\nsender              done  end unconfirmed  failed  runs with a resend  resends  NAKs  invitation->EOT ms: median (min-max)\n";
    int failures = 0;
    for (int s = 0; s < senders.size(); ++s) {
        TSum& sum = sums[s];
        std::sort(sum.blockUs.begin(), sum.blockUs.end());
        const QString spread = sum.blockUs.isEmpty() ? QStringLiteral("-")
                                                     : QStringLiteral("%1 (%2-%3)")
                                                           .arg(Ms(sum.blockUs[sum.blockUs.size() / 2]), Ms(sum.blockUs.first()),
                                                                Ms(sum.blockUs.last()));
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7  %8\n")
                   .arg(senders[s].Name.leftJustified(18))
                   .arg(sum.done, 5)
                   .arg(sum.unconfirmed, 16)
                   .arg(sum.failed, 7)
                   .arg(sum.withResend, 19)
                   .arg(sum.resends, 8)
                   .arg(sum.naks, 5)
                   .arg(spread);
        if (!senders[s].Program.isEmpty())
            failures += sum.failed;
    }
    out.flush();
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::TakeTraceOption(argc, argv))
        return 2;
    bool real = false;
    int uploads = 3;
    QList<TSender> senders;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(bench::kTraceHelp, stdout);
            return 0;
        }
        if (arg == "--real")
            real = true;
        else if (arg == "--uploads" && i + 1 < argc)
            uploads = QByteArray(argv[++i]).toInt(&ok);
        else if (arg == "--cli" && i + 1 < argc && QByteArray(argv[i + 1]).contains('=')) {
            const QString given = QString::fromLocal8Bit(argv[++i]);
            senders << TSender{given.section(QLatin1Char('='), 0, 0), given.section(QLatin1Char('='), 1)};
        } else
            ok = false;
        if (!ok || uploads < 1) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    int failures = 0;
    Clock::SetPauseScale(real ? 1.0 : 0.0);
    out << "Configuration read, 1024 subscribers (" << (real ? "real pauses" : "pauses removed") << ")\n";
    out << "where           ok  commands  total ms  prescribed pauses ms  listening ms  own cost ms  own cost / pauses\n";
    for (const bool pty : {false, true}) {
        const TReadResult r = ReadLarge(pty);
        failures += r.ok ? 0 : 1;
        const qint64 own = r.totalMs - r.listenMs - (real ? r.pausesMs : 0);
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %\n")
                   .arg(pty ? "pseudo-terminal" : "in process     ")
                   .arg(r.ok ? "yes" : "NO ", 3)
                   .arg(r.commands, 9)
                   .arg(r.totalMs, 9)
                   .arg(r.pausesMs, 21)
                   .arg(r.listenMs, 13)
                   .arg(own, 12)
                   .arg(100.0 * double(own) / double(qMax<qint64>(1, r.pausesMs)), 10, 'f', 2);
        out.flush();
    }
    if (senders.isEmpty())
        senders << TSender{QStringLiteral("orven-cli"), QCoreApplication::applicationDirPath() + QStringLiteral("/orven-cli")};
    senders << TSender{QStringLiteral("lrzsz sx"), QString()};
    failures += RunUploads(out, senders, uploads);
    return failures == 0 ? 0 : 1;
}
