// orven-bench-assv030: a full ASSV030 core read and write against the
// simulated core, with the core answering at once, in process and over a
// pseudo-terminal. Prints the time each took beside the sum of the waits the
// protocol prescribes (pauses, the 10 s after "AT$SAVE", and the banner
// read's listening time-out); the difference is the program's own cost (link,
// threads, synchronised calls). The read is timed until the panel shows it
// (the link watch that follows is not part of it); stopping the link watch
// before the write is timed on its own.
#include "bench_trace.h"
#include "assv030/assv030_model.h"
#include "assv030/assv030_session.h"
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

constexpr int kBannerDelayMs = 20;

struct TPart {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;
    qint64 waitsMs = 0;
};

struct TRun {
    TPart read;
    TPart write;
    qint64 stopMs = 0;
    bool ok = false;
};

TRun RunOnce(const QString& port, bool pty)
{
    auto device = std::make_shared<sim::TAssv030Model>();
    device->SetBannerDelay(kBannerDelayMs);  // the banner follows the open at once
    std::unique_ptr<sim::TPtyServer> server;
    QString path = port;
    if (pty) {
        server = std::make_unique<sim::TPtyServer>(device);
        if (!server->Start())
            return {};
        path = server->Path();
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
    std::atomic<qint64> readEnd{0};
    panel->OnChanged = [&] {
        if (!readDone && panel->ShownReads() > 0 && panel->Control(ac::pAssv30).Enabled) {
            readEnd = t.elapsed();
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
    run.read = {readEnd, readPauses, waits};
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
    QElapsedTimer w;
    w.start();
    run.ok = run.ok && session.Write();
    run.write = {w.elapsed(), writePauses, 0};
    Clock::SetPauseObserver({});
    Clock::SetWaitObserver({});
    panel->OnChanged = nullptr;
    return run;
}

QString Line(const char* what, const TPart& p, qint64 deviceMs)
{
    const qint64 prescribed = p.pausesMs + p.waitsMs;
    const qint64 own = p.totalMs - prescribed - deviceMs;
    const double overhead = prescribed > 0 ? 100.0 * double(own) / double(prescribed) : 0;
    return QStringLiteral("%1 %2 ms, prescribed %3 ms (pauses %4, listening time-outs %5), device %6 ms, overhead %7 ms = %8 %")
        .arg(QLatin1String(what))
        .arg(p.totalMs)
        .arg(prescribed)
        .arg(p.pausesMs)
        .arg(p.waitsMs)
        .arg(deviceMs)
        .arg(own)
        .arg(QString::number(overhead, 'f', 2));
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::TakeTraceOption(argc, argv))
        return 2;
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 2;
    int failures = 0;
    for (bool pty : {false, true}) {
        for (int i = 0; i < rounds; ++i) {
            const TRun r = RunOnce(QStringLiteral("BENCH-ASSV030-%1").arg(i), pty);
            if (!r.ok)
                ++failures;
            const char* mode = pty ? "pty       " : "in-process";
            // The core's banner delay runs inside the first listening time-out.
            out << mode << "  " << Line("read ", r.read, 0) << Qt::endl;
            out << mode << "  " << Line("write", r.write, 0) << (r.ok ? "" : "  (FAILED)") << Qt::endl;
            out << mode << "  link watch stopped in " << r.stopMs << " ms" << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
