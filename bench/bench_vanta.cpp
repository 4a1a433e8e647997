// orven-bench-vanta: a full Vanta read and write against the simulated device,
// with the device answering at once. Prints the time taken beside the sum of
// the pauses the protocol prescribes; the difference is the program's own cost
// (link, threads, synchronised calls) plus the banner listening time-out.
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
    Clock::SetPauseObserver([&pauses](int ms) { pauses += ms; });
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
    run.pausesMs = pauses;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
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
            const double overhead = r.pausesMs > 0 ? 100.0 * double(r.totalMs - r.pausesMs) / double(r.pausesMs) : 0;
            // The banner comes 20 ms after the open; the listening read then
            // ends after its prescribed 200 ms without further data.
            const qint64 banner = 20 + 200;
            const double own = r.pausesMs > 0 ? 100.0 * double(r.totalMs - r.pausesMs - banner) / double(r.pausesMs) : 0;
            out << (pty ? "pty       " : "in-process") << "  read+write " << r.totalMs << " ms, prescribed pauses "
                << r.pausesMs << " ms, overhead " << QString::number(overhead, 'f', 1) << " % ("
                << QString::number(own, 'f', 1) << " % without the " << banner << " ms banner wait)"
                << (r.ok ? "" : "  (FAILED)") << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
