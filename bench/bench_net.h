#pragma once
// The benchmarks' network runs: with "--net" a bench runs its pseudo-terminal
// jobs again through a real ser2net in front of the terminal, once through its
// RFC 2217 accepter and once through its raw TCP one.
#include "ser2net_server.h"
#include <QList>
#include <QString>
#include <cstring>

namespace orven::bench {

enum class TPortKind { InProcess, Pty, Rfc2217, Tcp };

constexpr const char* kNetHelp = "--net: also run the pseudo-terminal jobs through ser2net (rfc2217:// and tcp://).\n";

// Takes "--net" out of argv; whether it was there.
inline bool TakeNetOption(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--net") != 0)
            continue;
        for (int j = i; j + 1 <= argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

// The kinds of port a bench runs on: in process and a pseudo-terminal, and
// with --net both network kinds (the raw one only for jobs whose line is fixed).
inline QList<TPortKind> PortKinds(bool net, bool fixedLine = true)
{
    QList<TPortKind> kinds{TPortKind::InProcess, TPortKind::Pty};
    if (net) {
        kinds << TPortKind::Rfc2217;
        if (fixedLine)
            kinds << TPortKind::Tcp;
    }
    return kinds;
}

inline QString Label(TPortKind kind)
{
    switch (kind) {
    case TPortKind::InProcess: return QStringLiteral("in-process ");
    case TPortKind::Pty: return QStringLiteral("pty        ");
    case TPortKind::Rfc2217: return QStringLiteral("rfc2217    ");
    case TPortKind::Tcp: return QStringLiteral("tcp        ");
    }
    return {};
}

// The port a job opens for the device on the terminal `pty`: the terminal, or
// the accepter of `server` (started here) in front of it; empty on failure.
inline QString Reach(const QString& pty, TPortKind kind, sim::TSer2net& server)
{
    if (kind != TPortKind::Rfc2217 && kind != TPortKind::Tcp)
        return pty;
    QList<sim::TSer2net::TServed> served;
    if (!server.Start({pty}, served, QStringLiteral("115200n81")))
        return {};
    return kind == TPortKind::Rfc2217 ? served[0].Rfc2217 : served[0].Tcp;
}

} // namespace orven::bench
