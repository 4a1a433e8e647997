#pragma once
// What the benchmarks share: the command line (--help, --trace FILE, the number
// of rounds), the simulated banner's timing, and the line that sets a run beside
// its floor.
#include "clock.h"
#include "link/exchange_log.h"
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>

namespace orven::bench {

// Each opening of the port restarts a simulated device: it sends its banner
// this long after the open (so that the purge right after the open cannot
// take it) and answers nothing before it.
constexpr int kBannerDelayMs = 20;
// The device's own share of a read: the banner read starts after its own
// 10 ms pause, which runs inside the banner delay.
constexpr int kReadDeviceMs = kBannerDelayMs - 10;
// ... and of a job that opens the port without waiting for the banner (a
// write): its first command's answer comes after the banner.
constexpr int kWriteDeviceMs = kBannerDelayMs;

// Every benchmark takes "--trace FILE" anywhere among its arguments: its jobs
// then keep the exchange log (with the hex column) in FILE, as orven-cli
// --trace --trace-hex does, so that the figures with and without the log can
// be set side by side.
constexpr const char* kTraceHelp = "--trace FILE: keep the jobs' exchange log (text and hex) in FILE.\n";

// Takes the option out of argv; false (with the reason on stderr) when the
// file cannot be written or the name is missing.
inline bool TakeTraceOption(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") != 0)
            continue;
        QTextStream err(stderr);
        if (i + 1 >= argc) {
            err << "missing value for --trace\n";
            return false;
        }
        const QString path = QString::fromLocal8Bit(argv[i + 1]);
        for (int j = i; j + 2 <= argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        QString why;
        auto sink = TFileExchangeSink::Open(path, true, &why);
        if (!sink) {
            err << "cannot write the trace to " << path << ": " << why << "\n";
            return false;
        }
        SetDefaultExchangeSink(std::move(sink));
        return true;
    }
    return true;
}

// Reads the command line: `--help` (or -h) prints `usage` and ends the program
// with 0 before anything runs; `--trace FILE` (taken out of argv); an optional
// number of rounds (default `rounds`); anything else prints the usage to stderr
// and ends with 2.
inline int Rounds(int& argc, char** argv, const char* usage, int rounds)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            std::fputs(kTraceHelp, stdout);
            std::exit(0);
        }
    }
    if (!TakeTraceOption(argc, argv))
        std::exit(2);
    if (argc == 1)
        return rounds;
    bool ok = false;
    const int n = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (argc > 2 || !ok || n < 1) {
        std::fputs(usage, stderr);
        std::exit(2);
    }
    return n;
}

// One timed phase against the waits its protocol prescribes.
struct TPhase {
    qint64 totalMs = 0;
    qint64 pausesMs = 0;   // prescribed pauses the jobs asked for (observed)
    qint64 waitsMs = 0;    // listening time-outs that ran out as expected (observed)
    bool ok = false;
};

// Adds up the prescribed pauses and the listening time-outs that ran out,
// while Counting is set, for as long as it lives.
struct TWaitCounter {
    std::atomic<qint64> Pauses{0};
    std::atomic<qint64> Waits{0};
    std::atomic<bool> Counting{true};
    TWaitCounter()
    {
        Clock::SetPauseObserver([this](int ms) {
            if (Counting)
                Pauses += ms;
        });
        Clock::SetWaitObserver([this](int ms) {
            if (Counting)
                Waits += ms;
        });
    }
    ~TWaitCounter()
    {
        Clock::SetPauseObserver({});
        Clock::SetWaitObserver({});
    }
    TWaitCounter(const TWaitCounter&) = delete;
    TWaitCounter& operator=(const TWaitCounter&) = delete;
};

// Prints "<what> <total> ms, floor <floor> ms (...), device <d> ms, overhead
// <ms> = <%>". `floorMs` is the figure the protocol prescribes, written out in
// each bench so that the floor does not come from the code it measures; when
// the pauses and time-outs the jobs took differ from it, the line says so and
// the phase counts as failed. Returns whether the phase passed.
inline bool Report(QTextStream& out, const QString& what, const TPhase& p, qint64 floorMs, qint64 deviceMs)
{
    const qint64 observed = p.pausesMs + p.waitsMs;
    const qint64 own = p.totalMs - floorMs - deviceMs;
    const double share = floorMs > 0 ? 100.0 * double(own) / double(floorMs) : 0;
    out << what << " " << p.totalMs << " ms, floor " << floorMs << " ms (pauses " << p.pausesMs
        << ", listening time-outs " << p.waitsMs << "), device " << deviceMs << " ms, overhead " << own
        << " ms = " << QString::number(share, 'f', 2) << " %";
    const bool floorKept = observed == floorMs;
    if (!floorKept)
        out << "  (FAILED: the jobs took " << observed << " ms of prescribed waits)";
    else if (!p.ok)
        out << "  (FAILED)";
    out << Qt::endl;
    return floorKept && p.ok;
}

} // namespace orven::bench
