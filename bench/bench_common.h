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
    qint64 deviceUs = 0;   // the simulated device's own time before its answers (it reports it)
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

// The share of `part` in `whole`, as "12.34 %".
inline QString Percent(qint64 part, qint64 whole)
{
    return QString::number(whole > 0 ? 100.0 * double(part) / double(whole) : 0.0, 'f', 2) + QStringLiteral(" %");
}

// Prints "<what> <total> ms, floor <floor> ms (...): over the floor <raw> ms
// = <%>; device <d> ms, net <ms> = <%>". `floorMs` is the figure the protocol
// prescribes, written out in each bench so that the floor does not come from
// the code it measures; when the pauses and time-outs the jobs took differ
// from it, the line says so and the phase counts as failed. The headline is
// the raw figure (total - floor), an upper bound of the program's own cost;
// the net one also takes off the time the simulated device says it spent
// before its answers. Returns whether the phase passed.
inline bool Report(QTextStream& out, const QString& what, const TPhase& p, qint64 floorMs)
{
    const qint64 observed = p.pausesMs + p.waitsMs;
    const qint64 raw = p.totalMs - floorMs;
    const qint64 deviceMs = (p.deviceUs + 500) / 1000;
    out << what << " " << p.totalMs << " ms, floor " << floorMs << " ms (pauses " << p.pausesMs
        << ", listening time-outs " << p.waitsMs << "): over the floor " << raw << " ms = " << Percent(raw, floorMs)
        << "; device " << deviceMs << " ms, net " << raw - deviceMs << " ms = " << Percent(raw - deviceMs, floorMs);
    const bool floorKept = observed == floorMs;
    if (!floorKept)
        out << "  (FAILED: the jobs took " << observed << " ms of prescribed waits)";
    else if (!p.ok)
        out << "  (FAILED)";
    out << Qt::endl;
    return floorKept && p.ok;
}

} // namespace orven::bench
