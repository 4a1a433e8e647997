#pragma once
// The read jobs of every family as the fuzzer runs them (fuzz_replies.cpp) and
// as the seed recorder runs them against the simulated devices (make_seeds.cpp).
#include "assv030/assv030_session.h"
#include "fuzz_common.h"
#include "halden/halden_session.h"
#include "sorel/sorel_session.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_panel_logic.h"
#include "vanta/vanta_session.h"
#include <memory>

namespace orven::fuzz::families {


// A reply that never ends costs one time-out: 1 ms while reading.
inline constexpr double kReadTimeoutScale = 0.0002;
inline constexpr double kWriteTimeoutScale = 0.05;

inline const QString kPort = QStringLiteral("FUZZ-DEVICE");
inline const QString kWritten = QStringLiteral("Запись настроек завершилась успешно");

class TQuietView : public IAppView {
public:
    void ShowStatusText(const QString&) override {}
    void ShowProgress(const TProgressState&) override {}
    void CloseWaitDialog() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
};

struct TFamily {
    const char* Banner;
    int Menu;
    const char* Model;  // the simulated device the seeds come from
};

// One device per selector value: its banner and the device menu's index.
inline constexpr TFamily kFamilies[] = {
    {"ORVEN-VANTA READY", 3, "vanta"},         {"ORVEN-VANTALITE READY", 4, "vanta-lite"},
    {"ORVEN-VANTAL READY", 4, "vantal"},       {"ORVEN-BRILL READY", 5, "brill"},
    {"ORVEN-HALDENA READY", 6, "halden"},      {"ORVEN-VZLET_ASSV030 READY", 7, "assv030"},
    {"", sdSorel, "sorel"},                    {"", sdEnfora, "enfora"},
    {"\r\nREADY\r\n", sdAssv30Fw, "assv030-fw"}, {"ORVEN-TIBOR READY", 9, "tibor"},
    {"ORVEN-TIBOR READY", 9, "tibor"},
};
constexpr int kFamilyCount = int(sizeof(kFamilies) / sizeof(kFamilies[0]));

// A device that takes every command of a write (no banner: the read kept it awake).
inline void AcceptingDevice()
{
    auto device = std::make_shared<TScriptedDevice>();
    device->AfterReplies = "\r\nOK\r\n";
    TPortRegistry::Instance().AddVirtual(kPort, device);
}

inline void Ended(TAppCore& app, const char* what)
{
    Require(!app.Link.IsOpen(), "a job ends with the port closed", QString::fromUtf8(what));
    Require(!app.Busy(), "a job ends with the application idle", QString::fromUtf8(what));
}

// After one valid edit: a panel that would write, writes.
template <class TSession, class TLogic>
inline void WriteWhatIsOffered(TSession& session, TLogic& panel, const QString& refusal)
{
    if (!panel.CanWrite() || !refusal.isEmpty())
        return;
    AcceptingDevice();
    // The accepting device answers at once: a long time-out costs nothing
    // here and keeps a loaded machine from cutting an exchange short.
    FastClock(kWriteTimeoutScale);
    const bool written = session.Write();
    FastClock(kReadTimeoutScale);
    Ended(session.App, "write");
    Require(written, "a panel that offers Write never holds a value the write refuses", session.App.StatusText());
}

template <class TSession, class TLogic>
inline void ReadFamily(TAppCore& app, bool write, const std::function<void(TLogic&)>& prepare,
                const std::function<void(TLogic&)>& edit, const std::function<QString(const TLogic&)>& refusal)
{
    auto panel = std::make_shared<TLogic>(app);
    TSession session(app, panel);
    panel->ResetFrame();
    prepare(*panel);
    app.Link.SetSelectedPort(kPort);
    panel->EnablePortControls();
    const bool shown = session.Read();
    session.Stop();
    Ended(app, "read");
    if (!shown || !write)
        return;
    edit(*panel);
    WriteWhatIsOffered(session, *panel, refusal(*panel));
}

// A different valid text from the one an edit holds.
inline QString Other(const QString& now, const char* a, const char* b)
{
    return now == QLatin1String(a) ? QLatin1String(b) : QLatin1String(a);
}


// Runs the read of family `which` against whatever device is on kPort; with
// `write`, then the write of one valid edit when the panel offers it.
inline void RunFamily(int which, bool write)
{
    const TFamily& family = kFamilies[which];
    TAppCore app;
    TQuietView view;
    app.SetView(&view);
    app.SelectedDevice = family.Menu;
    switch (which) {
    case 0:
    case 1:
    case 2:
    case 3: {
        using namespace vc;
        const auto type = which == 0 ? TVantaPanelLogic::Vanta : which == 3 ? TVantaPanelLogic::Brill : TVantaPanelLogic::VantaLite;
        ReadFamily<TVantaSession, TVantaPanelLogic>(
            app, write, [type](TVantaPanelLogic& p) { p.SetDeviceType(type); },
            [](TVantaPanelLogic& p) { p.SetText(eApnVanta, Other(p.Control(eApnVanta).Text, "fuzz.apn", "fuzz.net")); },
            [](const TVantaPanelLogic& p) { return VantaWriteRefusal(p); });
        break;
    }
    case 4:
        ReadFamily<THaldenSession, THaldenPanelLogic>(
            app, write, [](THaldenPanelLogic&) {},
            [](THaldenPanelLogic& p) { p.SetText(hc::ePowerHalden, Other(p.Control(hc::ePowerHalden).Text, "5", "6")); },
            [](const THaldenPanelLogic& p) { return HaldenWriteRefusal(p); });
        break;
    case 5:
        ReadFamily<TAssv030Session, TAssv030PanelLogic>(
            app, write, [](TAssv030PanelLogic&) {},
            [](TAssv030PanelLogic& p) {
                p.SetText(ac::eKeepaliveAssv30, Other(p.Control(ac::eKeepaliveAssv30).Text, "61", "62"));
            },
            [](const TAssv030PanelLogic& p) { return Assv30WriteRefusal(p); });
        break;
    case 6:
    case 7:
    case 8: {
        auto panel = std::make_shared<TSorelPanelLogic>(app);
        TSorelSession session(app, panel);
        app.Link.SetSelectedPort(kPort);
        panel->ResetFrame();
        panel->EnablePortControls();
        session.Read();
        Ended(app, "read");
        break;
    }
    default: {
        auto panel = std::make_shared<TTiborPanelLogic>(app);
        app.Link.SetSelectedPort(kPort);
        if (which == 9) {
            panel->StartReadConfig();
            panel->WaitJob(TReadConfTiborThread::kReadDone);
        } else {
            panel->StartSysLog();
            panel->WaitJob(TReadSysLogTiborThread::kDone);
        }
        Ended(app, "console job");
        break;
    }
    }
    app.SetView(nullptr);
}

} // namespace orven::fuzz::families
