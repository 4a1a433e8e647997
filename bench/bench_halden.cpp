// orven-bench-halden: a full Halden read and write against the simulated
// modem, with the modem answering at once. Prints the time taken beside the
// sum of the waits the protocol prescribes (pauses and the banner read's
// listening time-out); the difference is the program's own cost (link,
// threads, synchronised calls).
#include "bench_trace.h"
#include "clock.h"
#include "halden/halden_model.h"
#include "halden/halden_session.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <atomic>

using namespace orven;

namespace {

struct TRun {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;
    qint64 waitsMs = 0;
    bool ok = false;
};

TRun RunOnce(const QString& port, const std::shared_ptr<sim::THaldenModel>& device, bool pty)
{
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
    auto panel = std::make_shared<THaldenPanelLogic>(app);
    THaldenSession session(app, panel);
    app.SelectedDevice = 6;
    panel->ResetFrame();
    app.Link.SetSelectedPort(path);
    panel->EnablePortControls();

    // The read and the write are timed; the link watch between them (which a
    // stop request cuts short) is not part of either.
    std::atomic<qint64> pauses{0};
    std::atomic<qint64> waits{0};
    std::atomic<bool> counting{true};
    Clock::SetPauseObserver([&](int ms) {
        if (counting)
            pauses += ms;
    });
    Clock::SetWaitObserver([&](int ms) {
        if (counting)
            waits += ms;
    });
    QElapsedTimer t;
    t.start();
    TRun run;
    run.ok = session.Read();
    counting = false;
    run.totalMs = t.elapsed();
    QString reason;
    for (const auto& [field, value] : {std::pair{"Mode", "RS485"}, {"Band", "3"}, {"Power", "-5"},
                                       {"NetKey", "bench.key"}, {"Port", "19200,8,E,2"}})
        run.ok = run.ok && ApplyHaldenField(*panel, field, value, reason);
    session.Stop();
    counting = true;
    t.restart();
    run.ok = run.ok && session.Write();
    run.totalMs += t.elapsed();
    Clock::SetPauseObserver({});
    Clock::SetWaitObserver({});
    run.pausesMs = pauses;
    run.waitsMs = waits;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::TakeTraceOption(argc, argv))
        return 2;
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 3;
    int failures = 0;
    for (bool pty : {false, true}) {
        for (int i = 0; i < rounds; ++i) {
            auto device = std::make_shared<sim::THaldenModel>();
            device->SetBannerDelay(20);  // the banner follows the open at once
            const TRun r = RunOnce(QStringLiteral("BENCH-HALDEN-%1").arg(i), device, pty);
            if (!r.ok)
                ++failures;
            // Prescribed: the protocol's pauses and the banner read's listening
            // time-out; the device itself takes its 20 ms banner delay.
            const qint64 prescribed = r.pausesMs + r.waitsMs;
            const qint64 deviceMs = 20;
            const double overhead =
                prescribed > 0 ? 100.0 * double(r.totalMs - prescribed - deviceMs) / double(prescribed) : 0;
            out << (pty ? "pty       " : "in-process") << "  read+write " << r.totalMs << " ms, prescribed "
                << prescribed << " ms (pauses " << r.pausesMs << ", listening time-outs " << r.waitsMs
                << "), device " << deviceMs << " ms, overhead " << r.totalMs - prescribed - deviceMs << " ms = "
                << QString::number(overhead, 'f', 1) << " %" << (r.ok ? "" : "  (FAILED)") << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
