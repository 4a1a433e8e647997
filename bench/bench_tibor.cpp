// orven-bench-tibor: (1) the configuration read of a console holding 1024
// subscribers, against the simulated console, in process and over a
// pseudo-terminal, beside the pauses the protocol prescribes (100 ms after each
// of its 3000-odd commands); (2) the upload of a 30 KB driver (240 blocks)
// over a pseudo-terminal to lrzsz's rx, beside lrzsz's sx sending the same
// file to rx the same way.
//
// The read runs with the pauses removed unless --real is given: its time less
// the banner listening that ran out is then the program's own cost over the
// pauses, printed as a share of the prescribed pause sum.
#include "../tests/tibor/xmodem_pty.h"
#include "bench_common.h"
#include "clock.h"
#include "job/app_core.h"
#include "link/transport.h"
#include "pty_server.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_model.h"
#include "tibor/tibor_panel_logic.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace orven;

namespace {

const char* kUsage =
    "Usage: orven-bench-tibor [--real] [--uploads N] [--trace FILE]\n"
    "(1) The configuration read of a simulated console with 1024 subscribers,\n"
    "in process and over a pseudo-terminal, with the pauses removed (--real:\n"
    "kept). (2) The upload of a 240-block driver to lrzsz rx over a\n"
    "pseudo-terminal, N times (default 3) alternating with lrzsz sx sending the\n"
    "same file. Needs socat and lrzsz. Exits with 1 when a run fails.\n";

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

struct TUploadResult {
    qint64 totalMs = 0;   // until rx has ended
    qint64 sendMs = 0;    // the sender's own part (ours only)
    qint64 inviteMs = 0;  // until the invitation came
    qint64 blocksMs = 0;  // until the last block was acknowledged
    int resends = 0;
    TXmodemSender::TResult result = TXmodemSender::TResult::Stopped;
    bool ok = false;
};

const char* ResultName(TXmodemSender::TResult result)
{
    switch (result) {
    case TXmodemSender::TResult::Done: return "done";
    case TXmodemSender::TResult::NoInvitation: return "no invitation";
    case TXmodemSender::TResult::BlockFailed: return "block failed";
    case TXmodemSender::TResult::EotFailed: return "EOT unacknowledged";
    case TXmodemSender::TResult::Stopped: return "not run";
    }
    return "";
}

TUploadResult OursToRx(const QByteArray& data)
{
    TUploadResult r;
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    test::TRxPeer rx(dir.path(), true);
    if (!rx.Start())
        return r;
    TXmodemSender s(rx.Port(), data);
    QElapsedTimer send;
    send.start();
    s.Progress = [&](int position) {
        if (position == 1)
            r.inviteMs = send.elapsed();
        if (position == s.BlockCount() + 3 || position == s.BlockCount() + 4)
            r.blocksMs = send.elapsed();
    };
    const TXmodemSender::TResult result = s.Run(QByteArray());
    r.sendMs = send.elapsed();
    r.resends = s.Resends();
    const bool finished = rx.Finish();
    r.totalMs = t.elapsed();
    // rx often loses its last ACK (it ends about 1 s after the EOT), so an
    // unacknowledged EOT after a whole file is shown but is no failure.
    r.result = result;
    r.ok = finished && (result == TXmodemSender::TResult::Done || result == TXmodemSender::TResult::EotFailed)
           && rx.Received().left(data.size()) == data;
    return r;
}

TUploadResult SxToRx(const QByteArray& data)
{
    TUploadResult r;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("src.bin"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return r;
    f.close();
    QDir().mkpath(dir.filePath(QStringLiteral("rx")));
    QProcess socat;
    socat.setWorkingDirectory(dir.filePath(QStringLiteral("rx")));
    QElapsedTimer t;
    t.start();
    socat.start(QStringLiteral("socat"), {QStringLiteral("EXEC:sx -q %1,pty,rawer,echo=0").arg(file),
                                          QStringLiteral("EXEC:rx -c -q drv.bin,pty,rawer,echo=0")});
    r.ok = socat.waitForFinished(120000);
    r.totalMs = t.elapsed();
    QFile got(dir.filePath(QStringLiteral("rx/drv.bin")));
    r.ok = r.ok && got.open(QIODevice::ReadOnly) && got.readAll().left(data.size()) == data;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::TakeTraceOption(argc, argv))
        return 2;
    bool real = false;
    int uploads = 3;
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
        else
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
    const QByteArray data = DriverFile();
    out << "\nUpload of " << data.size() << " bytes (240 blocks, CRC) over a pseudo-terminal to lrzsz rx\n";
    out << "sender              ok   total ms (until rx ends)  sending ms  resends  invitation at  blocks done at  result\n";
    QList<qint64> oursMs, sxMs;
    int oursResent = 0, oursFailed = 0, sxFailed = 0;
    for (int round = 0; round < uploads; ++round) {
        const TUploadResult ours = OursToRx(data);
        oursMs << ours.totalMs;
        oursResent += ours.resends > 0 ? 1 : 0;
        oursFailed += ours.ok ? 0 : 1;
        out << QStringLiteral("orven (run %1)     %2 %3 %4 %5")
                   .arg(round + 1, 2)
                   .arg(ours.ok ? "yes" : "NO ", 4)
                   .arg(ours.totalMs, 25)
                   .arg(ours.sendMs, 11)
                   .arg(ours.resends, 8) +
                   QStringLiteral(" %1 %2  %3\n").arg(ours.inviteMs, 14).arg(ours.blocksMs, 15).arg(ResultName(ours.result));
        const TUploadResult sx = SxToRx(data);
        sxMs << sx.totalMs;
        sxFailed += sx.ok ? 0 : 1;
        out << QStringLiteral("lrzsz sx (run %1)  %2 %3 %4 %5\n")
                   .arg(round + 1, 2)
                   .arg(sx.ok ? "yes" : "NO ", 4)
                   .arg(sx.totalMs, 25)
                   .arg(QStringLiteral("-"), 11)
                   .arg(QStringLiteral("-"), 8);
        out.flush();
    }
    const auto median = [](QList<qint64> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0 : v[v.size() / 2];
    };
    out << "\norven: median " << median(oursMs) << " ms, runs with a resend " << oursResent << " of " << uploads
        << ", failed " << oursFailed << "\n";
    out << "sx:    median " << median(sxMs) << " ms, failed " << sxFailed << Qt::endl;
    failures += oursFailed;
    return failures == 0 ? 0 : 1;
}
