#pragma once
// Shared set-up of the Vanta tests: an application core with a recording view,
// the panel logic of a chosen device type, and a simulated device on a port.
#include "clock.h"
#include "link/transport.h"
#include "traced_bench.h"
#include "vanta/vanta_session.h"
#include "vanta/vanta_model.h"
#include <QStringList>
#include <memory>

namespace orven::test {

class TRecordingView : public IAppView {
public:
    void ShowStatusText(const QString& text) override { Statuses << text; }
    void ShowProgress(const TProgressState&) override {}
    void CloseWaitDialog() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    QStringList Statuses;
};

struct TVantaBench {
    // menu: 3 Vanta, 4 Vanta Lite, 5 Brill
    TVantaBench(std::shared_ptr<sim::TVantaModel> device, int menu, const QString& port)
        : Device(std::move(device)), Panel(std::make_shared<TVantaPanelLogic>(App)), Session(App, Panel)
    {
        App.SetView(&View);
        App.SelectedDevice = menu;
        Panel->ResetFrame();
        Panel->SetDeviceType(menu == 3   ? TVantaPanelLogic::Vanta
                             : menu == 4 ? TVantaPanelLogic::VantaLite
                                         : TVantaPanelLogic::Brill);
        if (Device)
            TPortRegistry::Instance().AddVirtual(port, Device);
        App.Link.SetSelectedPort(port);
        Panel->EnablePortControls();
    }
    ~TVantaBench()
    {
        Session.Stop();
        App.SetView(nullptr);
    }
    // Commands the device received, without the keep-alive "AT"s.
    QStringList Commands() const { return CommandsWithoutAt(*Device); }
    TAppCore App;
    TRecordingView View;
    std::shared_ptr<sim::TVantaModel> Device;
    std::shared_ptr<TVantaPanelLogic> Panel;
    TVantaSession Session;
};

inline std::shared_ptr<sim::TVantaModel> MakeDevice(sim::TVantaModel::TKind kind, const QString& version = {})
{
    auto d = std::make_shared<sim::TVantaModel>(kind, version);
    d->SetBannerDelay(40);
    return d;
}

// "AT$" + each name.
inline QStringList At(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << QStringLiteral("AT$") + n;
    return out;
}

} // namespace orven::test
