// orven-bench-sorel: the port scan of a Sorel modem that listens at 300 baud
// (the last speed the scan tries) and a full write of the network profile and
// a meter's port, against the simulated modem answering at once, in process
// and over a pseudo-terminal. Prints the time taken beside the sum of the
// waits the protocol prescribes: its pauses (observed) and, for the scan, the
// reply time-outs of every speed and character format tried before the
// modem's own; the difference is the program's own cost.
#include "bench_common.h"
#include "bench_net.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "sorel/sorel_model.h"
#include "sorel/sorel_device.h"
#include "sorel/sorel_session.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <atomic>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-sorel [ROUNDS] [--trace FILE] [--net]\n"
    "The port scan of a simulated Sorel modem at 300 baud and a full write, in\n"
    "process and over a pseudo-terminal, ROUNDS times each (default 1; about\n"
    "80 s a round). Prints each beside the waits the protocol prescribes; exits\n"
    "with 1 when a run fails.\n";

// The full write's pauses: 100 ms after each command, 8000 ms after "AT&W"
// and 500 ms after "AT$RESET".
constexpr qint64 kWritePausesMs = 53100;

// The reply time-out of one scan try at each speed, 300 to 115200 baud, as
// the protocol gives it (275000 div baud + 10 ms), written out so that the
// floor does not come from the code it measures.
const int kScanTimeoutMs[10] = {926, 468, 239, 124, 67, 38, 24, 17, 14, 12};
// The settle pause before each try.
constexpr int kSettleMs = 50;

struct TPhase {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;
    qint64 timeoutsMs = 0;
    int settles = 0;  // scan settle pauses seen
    bool ok = false;
};

// The reply time-outs that run out before a modem at 300 baud answers. Each
// format the port takes is tried after a settle pause, so the observed settle
// pauses count the attempts: the same formats at each of the nine higher
// speeds, then those before the modem's own at 300 (on a pseudo-terminal the
// port takes fewer formats than an in-process link).
qint64 ScanTimeouts(int attempts)
{
    const int perSpeed = (attempts - 1) / 9;
    const int before = (attempts - 1) % 9;
    qint64 sum = qint64(before) * kScanTimeoutMs[0];
    for (int i = 1; i < 10; ++i)
        sum += qint64(perSpeed) * kScanTimeoutMs[i];
    return sum;
}

struct TBench {
    TAppCore App;
    std::shared_ptr<TSorelPanelLogic> Panel = std::make_shared<TSorelPanelLogic>(App);
    TSorelSession Session{App, Panel};
};

template <typename F>
TPhase Timed(F&& run)
{
    std::atomic<qint64> pauses{0};
    std::atomic<int> settles{0};
    Clock::SetPauseObserver([&](int ms) {
        pauses += ms;
        if (ms == kSettleMs)
            ++settles;
    });
    QElapsedTimer t;
    t.start();
    TPhase p;
    p.ok = run();
    p.totalMs = t.elapsed();
    Clock::SetPauseObserver({});
    p.pausesMs = pauses;
    p.settles = settles;
    return p;
}

void RunOnce(const QString& port, bench::TPortKind kind, TPhase& scan, TPhase& write)
{
    auto modem = std::make_shared<sim::TSorelModel>(sim::TSorelModel::Sorel);
    modem->SetLine(300, 3);  // 8N1
    std::unique_ptr<sim::TPtyServer> server;
    sim::TSer2net net;
    QString path = port;
    if (kind != bench::TPortKind::InProcess) {
        server = std::make_unique<sim::TPtyServer>(modem);
        if (!server->Start())
            return;
        path = bench::Reach(server->Path(), kind, net);
        if (path.isEmpty())
            return;
    } else {
        TPortRegistry::Instance().AddVirtual(port, modem);
    }
    TBench b;
    b.App.SelectedDevice = sdSorel;
    b.App.Link.SetSelectedPort(path);
    b.Panel->ResetFrame();
    b.Panel->EnablePortControls();

    scan = Timed([&] { return b.Session.Read() && b.Panel->ReadStateValue() == rsCustom; });
    scan.timeoutsMs = ScanTimeouts(scan.settles);
    // A meter at 9600 baud, 8N1 (the first entry of the list).
    b.Panel->SelectItem(sc::sDeviceSorel, 1);
    // As the window writes: the preview built from the write's plan first.
    write = Timed([&] {
        return b.Panel->CanWrite() && !SorelWritePreview(b.App, *b.Panel).Commands.isEmpty() && b.Session.Write();
    });
    // The write's floor is the protocol's figure: pauses that differ from it
    // fail the run.
    write.ok = write.ok && write.pausesMs == kWritePausesMs;
}

} // namespace

int main(int argc, char** argv)
{
    const bool net = bench::TakeNetOption(argc, argv);
    const int rounds = bench::Rounds(argc, argv, kUsage, 1);
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    int failures = 0;
    out << "link        phase                 total ms  prescribed ms (pauses + time-outs)  overhead ms     %\n";
    for (const bench::TPortKind kind : bench::PortKinds(net, false)) {
        for (int i = 0; i < rounds; ++i) {
            TPhase scan, write;
            RunOnce(QStringLiteral("BENCH-SOREL-%1").arg(i), kind, scan, write);
            const QPair<const char*, TPhase*> phases[] = {{"scan to 300 baud", &scan}, {"full write", &write}};
            for (const auto& [name, p] : phases) {
                if (!p->ok)
                    ++failures;
                const qint64 prescribed = p->pausesMs + p->timeoutsMs;
                const qint64 overhead = p->totalMs - prescribed;
                QString sum = QStringLiteral("%1 (%2 + %3)").arg(prescribed).arg(p->pausesMs).arg(p->timeoutsMs);
                if (p->settles > 0)
                    sum += QStringLiteral(" %1 tries").arg(p->settles);
                out << QString::asprintf("%-11s %-20s %9lld  %-36s %11lld %5.1f%s\n", qPrintable(bench::Label(kind).trimmed()),
                                         name, p->totalMs, qPrintable(sum), overhead,
                                         prescribed > 0 ? 100.0 * double(overhead) / double(prescribed) : 0.0,
                                         p->ok ? "" : "  (FAILED)");
            }
            out.flush();
        }
    }
    return failures == 0 ? 0 : 1;
}
