// orven-bench-vanta: a full Vanta read and write against the simulated device,
// with the device answering at once. Prints the time taken beside the sum of
// the waits the protocol prescribes (pauses and the banner read's listening
// time-out); the difference is the program's own cost (link, threads,
// synchronised calls) with the device's, which it reports and is shown apart.
#include "bench_common.h"
#include "bench_net.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "vanta/vanta_model.h"
#include "vanta/vanta_session.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-vanta [ROUNDS] [--trace FILE] [--net]\n"
    "A full Vanta read and write against the simulated device, in process and\n"
    "over a pseudo-terminal, ROUNDS times each (default 3). Prints each beside\n"
    "the waits the protocol prescribes; exits with 1 when a run fails.\n";

// The read and the write of the fields below: 35 pauses of 100 ms, the
// banner read's 10 ms pause and its 200 ms listening time-out.
constexpr qint64 kFloorMs = 3710;

bench::TPhase RunOnce(const QString& port, const std::shared_ptr<sim::TVantaModel>& device, bench::TPortKind kind)
{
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
    auto panel = std::make_shared<TVantaPanelLogic>(app);
    TVantaSession session(app, panel);
    app.SelectedDevice = 3;
    panel->ResetFrame();
    panel->SetDeviceType(TVantaPanelLogic::Vanta);
    app.Link.SetSelectedPort(path);
    panel->EnablePortControls();

    // The read and the write are timed; the link watch between them (which a
    // stop request cuts short) is not part of either.
    bench::TWaitCounter counter;
    QElapsedTimer t;
    t.start();
    bench::TPhase run;
    const qint64 deviceBefore = device->AnswerTimeUs();
    run.ok = session.Read();
    counter.Counting = false;
    run.totalMs = t.elapsed();
    run.deviceUs = device->AnswerTimeUs() - deviceBefore;
    QString reason;
    for (const auto& [field, value] : {std::pair{"Apn", "bench.apn"}, {"Server", "bench.srv"}, {"Keepalive", "30"},
                                       {"Port1Meter", "52"}, {"Port1", "19200,8,E,2"}})
        run.ok = run.ok && ApplyVantaField(*panel, field, value, reason);
    session.Stop();
    counter.Counting = true;
    const qint64 deviceWrite = device->AnswerTimeUs();
    t.restart();
    run.ok = run.ok && session.Write();
    run.totalMs += t.elapsed();
    run.deviceUs += device->AnswerTimeUs() - deviceWrite;
    run.pausesMs = counter.Pauses;
    run.waitsMs = counter.Waits;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const bool net = bench::TakeNetOption(argc, argv);
    const int rounds = bench::Rounds(argc, argv, kUsage, 3);
    QCoreApplication a(argc, argv);
    QTextStream out(stdout);
    int failures = 0;
    for (const bench::TPortKind kind : bench::PortKinds(net)) {
        for (int i = 0; i < rounds; ++i) {
            auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
            device->SetBannerDelay(bench::kBannerDelayMs);
            const bench::TPhase r = RunOnce(QStringLiteral("BENCH-%1").arg(i), device, kind);
            if (!bench::Report(out, bench::Label(kind) + QStringLiteral(" read+write"),
                               r, kFloorMs))
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
