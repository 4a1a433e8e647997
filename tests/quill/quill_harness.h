#pragma once
// Shared set-up of the Quill tests: an application core with a recording
// view, the headless Quill panel, its session and a simulated switch on an
// in-process port (or any port path given).
#include "clock.h"
#include "link/transport.h"
#include "quill/quill_model.h"
#include "quill/quill_session.h"
#include "recording_view.h"
#include <memory>

namespace orven::test {

struct TQuillBench {
    TQuillBench(std::shared_ptr<sim::TQuillModel> device, const QString& port)
        : Device(std::move(device)), Panel(std::make_shared<TQuillPanelLogic>(App)), Session(App, Panel)
    {
        App.SetView(&View);
        App.SelectedDevice = 1;
        if (Device && !port.startsWith(QLatin1Char('/')))
            TPortRegistry::Instance().AddVirtual(port, Device);
        App.Link.SetSelectedPort(port);
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }
    ~TQuillBench() { App.SetView(nullptr); }
    TAppCore App;
    TRecordingView View;
    std::shared_ptr<sim::TQuillModel> Device;
    std::shared_ptr<TQuillPanelLogic> Panel;
    TQuillSession Session;
};

// A port as the panel shows it after a read: the four list indexes and the
// last meter-type entry.
inline TQuillPortState ShownState(const TQuillPanelLogic& p, int port)
{
    const TQuillPortControls& c = p.Port(port);
    return {c.Lists[qlSpeed].ItemIndex, c.Lists[qlBit].ItemIndex, c.Lists[qlParity].ItemIndex,
            c.Lists[qlStopBit].ItemIndex, c.Lists[qlDevice].ItemIndex};
}

} // namespace orven::test
