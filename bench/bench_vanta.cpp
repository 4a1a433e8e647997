// orven-bench-vanta: a full Vanta read and write against the simulated device,
// with the device answering at once. Prints the time taken beside the sum of
// the waits the protocol prescribes (pauses and the banner read's listening
// time-out); the difference is the program's own cost (link, threads,
// synchronised calls).
#include "bench_trace.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "vanta/vanta_model.h"
#include "vanta/vanta_session.h"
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

TRun RunOnce(const QString& port, const std::shared_ptr<sim::TVantaModel>& device, bool pty)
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
    auto panel = std::make_shared<TVantaPanelLogic>(app);
    TVantaSession session(app, panel);
    app.SelectedDevice = 3;
    panel->ResetFrame();
    panel->SetDeviceType(TVantaPanelLogic::Vanta);
    app.Link.SetSelectedPort(path);
    panel->EnablePortControls();

    std::atomic<qint64> pauses{0};
    std::atomic<qint64> waits{0};
    Clock::SetPauseObserver([&pauses](int ms) { pauses += ms; });
    Clock::SetWaitObserver([&waits](int ms) { waits += ms; });
    QElapsedTimer t;
    t.start();
    TRun run;
    run.ok = session.Read();
    QString reason;
    for (const auto& [field, value] : {std::pair{"Apn", "bench.apn"}, {"Server", "bench.srv"}, {"Keepalive", "30"},
                                       {"Port1Meter", "52"}, {"Port1", "19200,8,E,2"}})
        run.ok = run.ok && ApplyVantaField(*panel, field, value, reason);
    run.ok = run.ok && session.Write();
    run.totalMs = t.elapsed();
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
            auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
            device->SetBannerDelay(20);  // the banner follows the open at once
            const TRun r = RunOnce(QStringLiteral("BENCH-%1").arg(i), device, pty);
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
                << QString::number(overhead, 'f', 1) << " %"
                << (r.ok ? "" : "  (FAILED)") << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
