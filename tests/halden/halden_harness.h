#pragma once
// Shared set-up of the Halden tests: an application core whose view traces
// the commands the simulated modem received between progress reports, the
// headless Halden panel and its session, and the modem on a port.
#include "clock.h"
#include "halden/halden_model.h"
#include "halden/halden_session.h"
#include "link/transport.h"
#include <QStringList>
#include <memory>

namespace orven::test {

// Records status texts, and one trace of commands ("AT$MODE=RS485") and
// progress positions of the six-step write ("P3") in the order they happened:
// progress is reported on this thread while the job waits, so every command
// the device got before it is already in its log.
class THaldenTraceView : public IAppView {
public:
    void ShowStatusText(const QString& text) override { Statuses << text; }
    void ShowProgress(const TProgressState& s) override
    {
        TakeCommands();
        if (!s.Running && s.Maximum == 6)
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
    std::shared_ptr<sim::THaldenModel> Device;

private:
    int m_seen = 0;
};

struct THaldenBench {
    // menu: the device menu's index (6 Halden)
    THaldenBench(std::shared_ptr<sim::THaldenModel> device, const QString& port, int menu = 6)
        : Device(std::move(device)), Panel(std::make_shared<THaldenPanelLogic>(App)), Session(App, Panel)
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
    ~THaldenBench()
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
        return ApplyHaldenField(*Panel, assignment.section('=', 0, 0), assignment.section('=', 1), reason);
    }
    TAppCore App;
    THaldenTraceView View;
    std::shared_ptr<sim::THaldenModel> Device;
    std::shared_ptr<THaldenPanelLogic> Panel;
    THaldenSession Session;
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
