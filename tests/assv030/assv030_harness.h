#pragma once
// Shared set-up of the ASSV030 core tests: the traced bench with the headless
// panel, its session and the simulated core; the trace holds commands like
// "AT$APN=x" and the 15 steps of the write.
#include "assv030/assv030_model.h"
#include "assv030/assv030_session.h"
#include "clock.h"
#include "traced_bench.h"
#include <QStringList>
#include <memory>

namespace orven::test {

using TAssv030TraceView = TTraceView<sim::TAssv030Model, 15>;

struct TAssv030Bench : TTracedBench<sim::TAssv030Model, TAssv030PanelLogic, TAssv030Session, 15> {
    // menu: the device menu's index (7 ASSV030 core)
    TAssv030Bench(std::shared_ptr<sim::TAssv030Model> device, const QString& port, int menu = 7)
        : TTracedBench(std::move(device), port, menu)
    {
    }
    bool Apply(const QString& assignment)
    {
        QString reason;
        return ApplyAssv30Field(*Panel, assignment.section('=', 0, 0), assignment.section('=', 1), reason);
    }
};

inline std::shared_ptr<sim::TAssv030Model> MakeAssv030()
{
    auto d = std::make_shared<sim::TAssv030Model>();
    d->SetBannerDelay(40);
    return d;
}

// The read's queries, in order.
inline QStringList Assv030ReadQueries()
{
    return {"AT$MDMID?",  "AT$VERSION?", "AT$PROFILE1?", "AT$PORT1?",   "AT$APN?",     "AT$KEEPALIVE?",
            "AT$SERVER1?", "AT$CTIMEOUT?", "AT$SIMPIN?",   "AT$LOGIN?",  "AT$PASSW?",   "AT$ABONENT?",
            "AT$ABONSERVER?", "AT$ABONTIME?"};
}

} // namespace orven::test
