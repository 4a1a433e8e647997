#pragma once
// Shared set-up of the ASSV030 core tests: an application core whose view
// traces the commands the simulated core received between progress reports,
// the headless panel and its session, and the core on a port.
#include "assv030/assv030_model.h"
#include "assv030/assv030_session.h"
#include "clock.h"
#include "link/transport.h"
#include <QStringList>
#include <memory>

namespace orven::test {

// Records status texts, and one trace of commands ("AT$APN=x") and progress
// positions of the 15-step write ("P3") in the order they happened: progress
// is reported on this thread while the job waits, so every command the
// device got before it is already in its log.
class TAssv030TraceView : public IAppView {
public:
    void ShowStatusText(const QString& text) override { Statuses << text; }
    void ShowProgress(const TProgressState& s) override
    {
        TakeCommands();
        if (!s.Running && s.Maximum == 15)
            Trace << QStringLiteral("P%1").arg(s.Position);
    }
    void CloseWaitDialog() override { ++WaitDialogCloses; }
    void BeginBusy() override {}
    void EndBusy() override {}
    void TakeCommands()
    {
        if (!Device)
            return;
        const QStringList all = Device->Received();
        for (int i = m_seen; i < all.size(); ++i)
            if (all[i] != QLatin1String("AT"))
                Trace << all[i];
        m_seen = all.size();
    }
    void Restart()
    {
        Trace.clear();
        m_seen = Device ? Device->Received().size() : 0;
    }
    QStringList Statuses;
    QStringList Trace;
    int WaitDialogCloses = 0;
    std::shared_ptr<sim::TAssv030Model> Device;

private:
    int m_seen = 0;
};

struct TAssv030Bench {
    // menu: the device menu's index (7 ASSV030 core)
    TAssv030Bench(std::shared_ptr<sim::TAssv030Model> device, const QString& port, int menu = 7)
        : Device(std::move(device)), Panel(std::make_shared<TAssv030PanelLogic>(App)), Session(App, Panel)
    {
        View.Device = Device;
        App.SetView(&View);
        App.SelectedDevice = menu;
        Panel->ResetFrame();
        if (Device)
            TPortRegistry::Instance().AddVirtual(port, Device);
        App.Link.SetSelectedPort(port);
        Panel->EnablePortControls();
    }
    ~TAssv030Bench()
    {
        Session.Stop();
        App.SetView(nullptr);
    }
    // Commands the device received, without the link watch's "AT"s.
    QStringList Commands() const
    {
        QStringList out;
        for (const QString& c : Device->Received())
            if (c != QLatin1String("AT"))
                out << c;
        return out;
    }
    bool Apply(const QString& assignment)
    {
        QString reason;
        return ApplyAssv30Field(*Panel, assignment.section('=', 0, 0), assignment.section('=', 1), reason);
    }
    TAppCore App;
    TAssv030TraceView View;
    std::shared_ptr<sim::TAssv030Model> Device;
    std::shared_ptr<TAssv030PanelLogic> Panel;
    TAssv030Session Session;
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
