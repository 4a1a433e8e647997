#pragma once
// Every benchmark takes "--trace FILE" anywhere among its arguments: its jobs
// then keep the exchange log (with the hex column) in FILE, as orven-cli
// --trace --trace-hex does, so that the figures with and without the log can
// be set side by side.
#include "link/exchange_log.h"
#include <QTextStream>
#include <cstring>

namespace orven::bench {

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

} // namespace orven::bench
