#pragma once
#include "link/exchange_log.h"
#include "link/serial_link.h"
#include "owner_queue.h"
#include "shell/meter_table.h"
#include "shell/network_profile.h"
#include "shell/write_preview.h"
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

namespace orven {

// What the progress bar shows.
struct TProgressState {
    int Maximum = 12;
    int Position = 0;
    bool Running = false;      // indeterminate, moving marker, no text
    bool TextVisible = false;
};

// The user-interface side of the application: the window, or the command line,
// or a test. Every call comes on the user-interface thread.
class IAppView {
public:
    virtual ~IAppView() = default;
    virtual void ShowStatusText(const QString& text) = 0;
    virtual void ShowProgress(const TProgressState& state) = 0;
    // A job begins a long prescribed pause after `command` (secrets masked):
    // `ms` of real time. The window's progress bar says enough; the command
    // line counts it down on a terminal.
    virtual void ShowPause(const QString& command, int ms)
    {
        Q_UNUSED(command);
        Q_UNUSED(ms);
    }
    virtual void CloseWaitDialog() = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
};

// What the main window owns and shares with panels and jobs: the link, the
// reporting state, the meter-type table, the network profile and the selection.
// Lives on the user-interface thread.
class TAppCore : public QObject {
    Q_OBJECT
public:
    explicit TAppCore(QObject* parent = nullptr);
    ~TAppCore() override;

    void SetView(IAppView* view) { m_view = view; }
    IAppView* View() const { return m_view; }

    TSerialLink Link;
    TMeterTable Meters;
    TNetworkProfile NetworkProfile;
    std::atomic<int> SelectedDevice{0};
    int DetectedDevice() const { return Link.DetectedDevice; }
    void SetDetectedDevice(int code) { Link.DetectedDevice = code; }

    // Any thread: where the jobs' exchange logs go (null: no log). A job takes
    // the sink at its start; a new core starts with the process default.
    void SetExchangeSink(std::shared_ptr<IExchangeSink> sink);
    std::shared_ptr<IExchangeSink> ExchangeSink() const;

    // Set before a write starts (window menu or --verify): the write asks the
    // settings back after its last command and stores what it found.
    std::atomic<bool> VerifyWrites{false};
    // Any thread: the last write's check, under the status lock.
    void SetVerifyReport(const TVerifyReport& report);
    TVerifyReport VerifyReport() const;

    // Any thread: store the status text under the status lock.
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // Any thread: store the progress values a job asks for.
    void StoreProgress(int maximum, int position);
    // Adds n to the stored maximum.
    void ExtendProgress(int n);

    // User-interface thread.
    void RefreshStatus();
    void RefreshProgress();
    void AdvanceProgress();
    void ShowPause(const QString& command, int ms)
    {
        if (m_view)
            m_view->ShowPause(command, ms);
    }
    // Enter and leave the busy state. A begin while busy and an end while not
    // busy change nothing on the view.
    void BeginBusy();
    void EndBusy();
    bool Busy() const { return m_busy; }
    TProgressState Progress() const { return m_progress; }
    void CloseWaitDialog();

    // Runs `routine` on the user-interface thread and waits for it.
    void Synchronize(const std::function<void()>& routine) { m_calls.Call(routine); }
    // Runs `routine` on the user-interface thread later, without waiting; in
    // order with the synchronised calls.
    void Queue(std::function<void()> routine) { m_calls.Post(std::move(routine)); }

private:
    IAppView* m_view = nullptr;
    mutable std::mutex m_statusLock;
    QString m_statusText;
    TVerifyReport m_verify;
    std::atomic<int> m_storedMax{0};
    std::atomic<int> m_storedPos{0};
    TProgressState m_progress;
    bool m_busy = false;
    mutable std::mutex m_sinkLock;
    std::shared_ptr<IExchangeSink> m_exchangeSink = DefaultExchangeSink();
    TOwnerQueue m_calls{this};
};

} // namespace orven
