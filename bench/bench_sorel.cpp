// orven-bench-sorel: the port scan of a Sorel modem that listens at 300 baud
// (the last speed the scan tries) and a full write of the network profile and
// a meter's port, against the simulated modem answering at once, in process
// and over a pseudo-terminal. Prints the time taken beside the floor the
// protocol prescribes: for the scan, by its own rule, a settle pause and a
// reply time-out for every speed and character format the port takes before
// the modem's own; for the write, its pauses. The difference is the
// program's own cost.
#include "bench_common.h"
#include "bench_net.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/serial_link.h"
#include "link/transport.h"
#include "pty_server.h"
#include "sorel/sorel_model.h"
#include "sorel/sorel_device.h"
#include "sorel/sorel_session.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <array>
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
// The formats in the scan's order: data bits 7, 8; within them stop bits 1,
// 2; within them parity none, odd, even. The modem's own, 8N1, is the 7th.
constexpr int kFormats = 12;
constexpr int kModemFormat = 6;
constexpr int kSpeeds = 10;
using TTaken = std::array<std::array<bool, kFormats>, kSpeeds>;

// Which formats a port takes at each speed: every one on the in-process
// link; otherwise what a port of the run's kind (a pseudo-terminal, or
// ser2net in front of one) takes, asked of it here through the link the scan
// uses (the scan skips a format its port refuses).
TTaken TakenFormats(bench::TPortKind kind)
{
    TTaken taken;
    for (auto& speed : taken)
        speed.fill(kind == bench::TPortKind::InProcess);
    if (kind == bench::TPortKind::InProcess)
        return taken;
    sim::TPtyServer server(std::make_shared<sim::TSorelModel>(sim::TSorelModel::Sorel));
    sim::TSer2net net;
    if (!server.Start())
        return taken;
    TSerialLink link;
    link.SetSelectedPort(bench::Reach(server.Path(), kind, net));
    if (!link.ConnectPort())
        return taken;
    // In the scan's order: what a server confirms may hang on the line before.
    for (int speed = kSpeeds - 1; speed >= 0; --speed)
        for (int i = 0; i < kFormats; ++i)
            taken[size_t(speed)][size_t(i)] = link.ConfigPortByIndex(speed, i / 6, (i / 3) % 2, i % 3);
    link.ClosePort();
    return taken;
}

// The scan's floor by its own rule: each format the port takes at each speed
// from 115200 down, a settle pause and the reply time-out; at 300 baud the
// formats before the modem's own, then the settle pause of the try it answers.
qint64 ScanFloor(const TTaken& taken, int& tries)
{
    qint64 floor = 0;
    tries = 0;
    for (int speed = kSpeeds - 1; speed >= 0; --speed)
        for (int i = 0; i < kFormats; ++i) {
            if (!taken[size_t(speed)][size_t(i)])
                continue;
            ++tries;
            if (speed == 0 && i == kModemFormat)
                return floor + kSettleMs;
            floor += kSettleMs + kScanTimeoutMs[speed];
        }
    return floor;
}

struct TPhase {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;
    int settles = 0;  // scan settle pauses seen
    bool ok = false;
};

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
    out << "link        phase                total ms  floor ms (by the rule)                 over the floor ms      %  tries seen\n";
    for (const bench::TPortKind kind : bench::PortKinds(net, false)) {
        int tries = 0;
        const qint64 scanFloor = ScanFloor(TakenFormats(kind), tries);
        for (int i = 0; i < rounds; ++i) {
            TPhase scan, write;
            RunOnce(QStringLiteral("BENCH-SOREL-%1").arg(i), kind, scan, write);
            // The scan keeps its floor when it tried as many formats as the
            // rule gives; the write when it paused as prescribed. The read
            // after the scan (IMEI, settings) adds its own pauses.
            scan.ok = scan.ok && scan.settles == tries;
            const qint64 readPauses = scan.pausesMs - qint64(scan.settles) * kSettleMs;
            const struct {
                const char* name;
                const TPhase* p;
                qint64 floor;
                QString how;
            } phases[] = {{"scan to 300 baud", &scan, scanFloor + readPauses,
                           QStringLiteral("%1 tries + %2 read pauses").arg(tries).arg(readPauses)},
                          {"full write", &write, kWritePausesMs, QStringLiteral("pauses")}};
            for (const auto& ph : phases) {
                if (!ph.p->ok)
                    ++failures;
                const qint64 over = ph.p->totalMs - ph.floor;
                out << QString::asprintf("%-11s %-20s %8lld  %-38s %17lld %6.2f  %s%s\n",
                                         qPrintable(bench::Label(kind).trimmed()),
                                         ph.name, ph.p->totalMs,
                                         qPrintable(QStringLiteral("%1 (%2)").arg(ph.floor).arg(ph.how)), over,
                                         ph.floor > 0 ? 100.0 * double(over) / double(ph.floor) : 0.0,
                                         ph.p->settles > 0 ? qPrintable(QString::number(ph.p->settles)) : "-",
                                         ph.p->ok ? "" : "  (FAILED)");
            }
            out.flush();
        }
    }
    return failures == 0 ? 0 : 1;
}
