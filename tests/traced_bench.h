#pragma once
// Set-up the AT-modem family tests share: a view that traces the commands a
// simulated device received between progress reports, and an application
// core with a family's headless panel, its session and the device on a port.
#include "job/app_core.h"
#include "job/job.h"
#include "link/transport.h"
#include <QStringList>
#include <memory>

namespace orven::test {

// Commands the device received, without the link watch's "AT"s.
template <class TModel>
QStringList CommandsWithoutAt(const TModel& device)
{
    QStringList out;
    for (const QString& c : device.Received())
        if (c != QLatin1String("AT"))
            out << c;
    return out;
}

// Records status texts, and one trace of commands and progress positions of
// the write of `WriteSteps` steps ("P3") in the order they happened: progress
// is reported on this thread while the job waits, so every command the device
// got before it is already in its log.
template <class TModel, int WriteSteps>
class TTraceView : public IAppView {
public:
    void ShowStatusText(const QString& text) override { Statuses << text; }
    void ShowProgress(const TProgressState& s) override
    {
        TakeCommands();
        if (!s.Running && s.Maximum == WriteSteps)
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
    std::shared_ptr<TModel> Device;

private:
    int m_seen = 0;
};

// The application with the family's panel chosen by `menu`, its session and
// the device on `port`, set up as the main window does.
template <class TModel, class TLogic, class TSession, int WriteSteps>
struct TTracedBench {
    TTracedBench(std::shared_ptr<TModel> device, const QString& port, int menu)
        : Device(std::move(device)), Panel(std::make_shared<TLogic>(App)), Session(App, Panel)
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
    ~TTracedBench()
    {
        Session.Stop();
        App.SetView(nullptr);
    }
    QStringList Commands() const { return CommandsWithoutAt(*Device); }
    TAppCore App;
    TTraceView<TModel, WriteSteps> View;
    std::shared_ptr<TModel> Device;
    std::shared_ptr<TLogic> Panel;
    TSession Session;
};

} // namespace orven::test
