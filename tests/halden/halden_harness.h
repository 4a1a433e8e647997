#pragma once
// Shared set-up of the Halden tests: the traced bench with the headless
// Halden panel, its session and the simulated modem; the trace holds commands
// like "AT$MODE=RS485" and the six steps of the write.
#include "clock.h"
#include "halden/halden_model.h"
#include "halden/halden_session.h"
#include "traced_bench.h"
#include <QStringList>
#include <memory>

namespace orven::test {

using THaldenTraceView = TTraceView<sim::THaldenModel, 6>;

struct THaldenBench : TTracedBench<sim::THaldenModel, THaldenPanelLogic, THaldenSession, 6> {
    // menu: the device menu's index (6 Halden)
    THaldenBench(std::shared_ptr<sim::THaldenModel> device, const QString& port, int menu = 6)
        : TTracedBench(std::move(device), port, menu)
    {
    }
    bool Apply(const QString& assignment)
    {
        QString reason;
        return ApplyHaldenField(*Panel, assignment.section('=', 0, 0), assignment.section('=', 1), reason);
    }
};

inline std::shared_ptr<sim::THaldenModel> MakeHalden(bool bannerA = true)
{
    auto d = std::make_shared<sim::THaldenModel>(bannerA);
    d->SetBannerDelay(40);
    return d;
}

// The read's queries, in order.
inline QStringList HaldenReadQueries()
{
    return {"AT$MDMID?", "AT$VERSION?", "AT$PORT1?", "AT$MODE?", "AT$BAND?", "AT$POWER?", "AT$NETKEY?"};
}

} // namespace orven::test
