// orven-bench-quill: a read of the four ports of the simulated Quill switch
// and a write of all four, in-process and over a pseudo-terminal. The jobs
// end a receive as soon as a whole reply with a valid CRC has come; beside
// them the same two exchanges are timed under the plain rule (read until 64
// bytes or 1000 ms of silence), which waits out the silence after every reply.
#include "bench_common.h"
#include "bench_net.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "quill/quill_model.h"
#include "quill/quill_session.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <atomic>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-quill [ROUNDS] [--trace FILE] [--net]\n"
    "A read of the four ports of the simulated Quill switch and a write of all\n"
    "four, in process and over a pseudo-terminal, ROUNDS times each (default\n"
    "3), beside the same exchanges under the plain rule; exits with 1 when a\n"
    "run fails.\n";

// The write of four ports: a 100 ms pause after each port's confirmation.
constexpr qint64 kWritePausesMs = 400;

struct TRun {
    qint64 readMs = -1;                          // the read job (no prescribed wait)
    qint64 readDeviceUs = 0;
    bench::TPhase write;                         // the write job
    qint64 plainReadMs = -1, plainWriteMs = -1;  // the exchanges under the plain rule
    bool ok = false;
};

TRun RunOnce(const QString& name, bench::TPortKind kind, int round)
{
    auto device = std::make_shared<sim::TQuillModel>();
    std::unique_ptr<sim::TPtyServer> server;
    sim::TSer2net net;
    QString port = name;
    if (kind != bench::TPortKind::InProcess) {
        server = std::make_unique<sim::TPtyServer>(device);
        if (!server->Start())
            return {};
        port = bench::Reach(server->Path(), kind, net);
        if (port.isEmpty())
            return {};
    } else {
        TPortRegistry::Instance().AddVirtual(port, device);
    }
    TAppCore app;
    auto panel = std::make_shared<TQuillPanelLogic>(app);
    TQuillSession session(app, panel);
    app.SelectedDevice = 1;
    app.Link.SetSelectedPort(port);
    panel->ResetFrame();
    panel->EnablePortControls();

    TRun run;
    QElapsedTimer t;
    t.start();
    run.ok = session.Read();
    run.readMs = t.elapsed();
    run.readDeviceUs = device->AnswerTimeUs();
    // All four ports to new values (alternating, so every round changes them).
    const QString values = round % 2 ? QStringLiteral("38400,8,O,1") : QStringLiteral("57600,7,O,2");
    QString reason;
    for (int p = 1; p <= kQuillPorts; ++p)
        run.ok = run.ok && ApplyQuillField(*panel, QStringLiteral("Port%1").arg(p), values, reason);
    std::atomic<qint64> pauses{0};
    Clock::SetPauseObserver([&pauses](int ms) { pauses += ms; });
    const qint64 deviceWrite = device->AnswerTimeUs();
    t.restart();
    run.ok = run.ok && session.Write();
    run.write.totalMs = t.elapsed();
    run.write.deviceUs = device->AnswerTimeUs() - deviceWrite;
    Clock::SetPauseObserver({});
    run.write.pausesMs = pauses;

    // The plain rule: each exchange reads until 64 bytes or 1000 ms of silence.
    TQuillPortStates choice;
    choice.fill(TQuillPortState{9, 1, 2, 0, 52});
    int ports = 0;
    const QByteArray write = QuillWriteRequest(choice, {true, true, true, true}, ports, reason);
    if (app.Link.ConnectPort()) {
        app.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        QByteArray reply;
        t.restart();
        const bool readOk = app.Link.ExchangeBuffer(QuillReadRequest(), reply, kQuillBufferSize, 1000)
                            == kQuillReadReplyLength;
        run.plainReadMs = t.elapsed();
        t.restart();
        const bool writeOk =
            app.Link.ExchangeBuffer(write, reply, kQuillBufferSize, 1000) == QuillWriteReplyLength(ports);
        run.plainWriteMs = t.elapsed();
        run.ok = run.ok && readOk && writeOk;
        app.Link.ClosePort();
    }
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
            TRun r = RunOnce(QStringLiteral("BENCH-QUILL-%1").arg(i), kind, i);
            const QString link = bench::Label(kind);
            r.write.ok = r.ok;
            if (!bench::Report(out, link + QStringLiteral(" write 4 ports"), r.write, kWritePausesMs))
                ++failures;
            out << link << " read " << r.readMs << " ms (no prescribed wait; device " << (r.readDeviceUs + 500) / 1000
                << " ms); plain rule (each exchange waits out 1000 ms of silence): read " << r.plainReadMs
                << " ms, write " << r.plainWriteMs << " ms" << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
