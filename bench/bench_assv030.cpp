// orven-bench-assv030: a full ASSV030 core read and write against the
// simulated core, with the core answering at once, in process and over a
// pseudo-terminal. Prints the time each took beside the sum of the waits the
// protocol prescribes (pauses, the 10 s after "AT$SAVE", and the banner
// read's listening time-out); the difference is the program's own cost (link,
// threads, synchronised calls). The read is timed until the panel shows it
// (the link watch that follows is not part of it); stopping the link watch
// before the write is timed on its own.
#include "assv030/assv030_model.h"
#include "assv030/assv030_session.h"
#include "bench_common.h"
#include "bench_net.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <atomic>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-assv030 [ROUNDS] [--trace FILE] [--net]\n"
    "A full ASSV030 core read and write against the simulated core, in process\n"
    "and over a pseudo-terminal, ROUNDS times each (default 2). Prints each\n"
    "beside the waits the protocol prescribes; exits with 1 when a run fails.\n";

// The read: 1600 ms of pauses, the banner read's 10 ms pause and its 200 ms
// listening time-out. The write of the fields below: 1000 ms of pauses and
// the 10 s after "AT$SAVE".
constexpr qint64 kReadFloorMs = 1810;
constexpr qint64 kWriteFloorMs = 11000;

struct TRun {
    bench::TPhase read;
    bench::TPhase write;
    qint64 stopMs = 0;
    bool ok = false;
};

TRun RunOnce(const QString& port, bench::TPortKind kind)
{
    auto device = std::make_shared<sim::TAssv030Model>();
    device->SetBannerDelay(bench::kBannerDelayMs);
    std::unique_ptr<sim::TPtyServer> server;
    sim::TSer2net net;
    QString path = port;
    if (kind != bench::TPortKind::InProcess) {
        server = std::make_unique<sim::TPtyServer>(device);
        if (!server->Start())
            return {};
        path = bench::Reach(server->Path(), kind, net);
        if (path.isEmpty())
            return {};
    } else {
        TPortRegistry::Instance().AddVirtual(port, device);
    }
    TAppCore app;
    auto panel = std::make_shared<TAssv030PanelLogic>(app);
    TAssv030Session session(app, panel);
    app.SelectedDevice = 7;
    panel->ResetFrame();
    app.Link.SetSelectedPort(path);
    panel->EnablePortControls();

    // The read ends when the panel is handed back with the values shown; the
    // job waits for that synchronised call, so every pause it takes later
    // belongs to the link watch.
    QElapsedTimer t;
    std::atomic<bool> readDone{false};
    std::atomic<qint64> readEnd{0}, readDeviceUs{0};
    panel->OnChanged = [&] {
        if (!readDone && panel->ShownReads() > 0 && panel->Control(ac::pAssv30).Enabled) {
            readEnd = t.elapsed();
            readDeviceUs = device->AnswerTimeUs();
            readDone = true;
        }
    };
    std::atomic<qint64> readPauses{0}, writePauses{0}, waits{0};
    std::atomic<bool> writing{false};
    Clock::SetPauseObserver([&](int ms) {
        if (writing)
            writePauses += ms;
        else if (!readDone)
            readPauses += ms;
    });
    Clock::SetWaitObserver([&waits](int ms) { waits += ms; });
    TRun run;
    t.start();
    run.ok = session.Read();
    run.read = {readEnd, readPauses, waits, run.ok, readDeviceUs};
    QString reason;
    for (const auto& [field, value] : {std::pair{"Apn", "bench.apn"}, {"Server", "bench.srv"}, {"Keepalive", "30"},
                                       {"Password", "bench-pw"}, {"Abonent", "9161234567"},
                                       {"AbonServer", "010000000001"}, {"Port", "19200,8,E,2"}})
        run.ok = run.ok && ApplyAssv30Field(*panel, field, value, reason);
    QElapsedTimer s;
    s.start();
    session.Stop();
    run.stopMs = s.elapsed();
    writing = true;
    const qint64 deviceWrite = device->AnswerTimeUs();
    QElapsedTimer w;
    w.start();
    run.ok = run.ok && session.Write();
    run.write = {w.elapsed(), writePauses, 0, run.ok, device->AnswerTimeUs() - deviceWrite};
    Clock::SetPauseObserver({});
    Clock::SetWaitObserver({});
    panel->OnChanged = nullptr;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const bool net = bench::TakeNetOption(argc, argv);
    const int rounds = bench::Rounds(argc, argv, kUsage, 2);
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    int failures = 0;
    for (const bench::TPortKind kind : bench::PortKinds(net)) {
        for (int i = 0; i < rounds; ++i) {
            const TRun r = RunOnce(QStringLiteral("BENCH-ASSV030-%1").arg(i), kind);
            const QString mode = bench::Label(kind) + QLatin1Char(' ');
            const bool readOk = bench::Report(out, mode + QStringLiteral("read "), r.read, kReadFloorMs);
            const bool writeOk = bench::Report(out, mode + QStringLiteral("write"), r.write, kWriteFloorMs);
            if (!readOk || !writeOk)
                ++failures;
            out << mode << "link watch stopped in " << r.stopMs << " ms" << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
