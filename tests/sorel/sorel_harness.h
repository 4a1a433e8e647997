#pragma once
// Shared set-up of the Sorel tests: an application core with a recording view,
// the headless Sorel panel of a chosen device type, and a simulated device on
// an in-process port.
#include "clock.h"
#include "link/transport.h"
#include "recording_view.h"
#include "sorel/sorel_model.h"
#include "sorel/sorel_session.h"
#include <memory>

namespace orven::test {

// The network profile the tests store ("custom": not the built-in one).
inline TNetworkProfile TestProfile()
{
    TNetworkProfile p;
    p.ProfileName = QStringLiteral("custom");
    p.Apn = QStringLiteral("m2m.test");
    p.Server1 = QStringLiteral("010.001.001.001");
    p.Server2 = QStringLiteral("010.002.002.002");
    p.TcpPort = QStringLiteral("6502");
    return p;
}

struct TSorelBench {
    // menu: 0 Enfora 1318, 2 Sorel, 8 ASSV030 firmware
    TSorelBench(std::shared_ptr<sim::TDeviceModel> device, int menu, const QString& port)
        : Device(std::move(device)), Panel(std::make_shared<TSorelPanelLogic>(App)), Session(App, Panel)
    {
        App.SetView(&View);
        App.SelectedDevice = menu;
        App.NetworkProfile = TestProfile();
        if (Device)
            TPortRegistry::Instance().AddVirtual(port, Device);
        App.Link.SetSelectedPort(port);
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }
    ~TSorelBench() { App.SetView(nullptr); }
    TAppCore App;
    TRecordingView View;
    std::shared_ptr<sim::TDeviceModel> Device;
    std::shared_ptr<TSorelPanelLogic> Panel;
    TSorelSession Session;
};

} // namespace orven::test
