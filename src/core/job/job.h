#pragma once
#include "app_core.h"
#include "owner_queue.h"
#include <QThread>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace orven {

// The panel operations every job may run (on the user-interface thread).
// A family's panel interface extends it with its own operations.
class IPanelOps {
public:
    virtual ~IPanelOps() = default;
    virtual void LockPanel() = 0;
    virtual void UnlockPanel() = 0;
    virtual void DisableWriteButton() = 0;
    // Set while the panel is being destroyed: a job then leaves it alone.
    virtual bool Destroying() const { return false; }
};

// A required command failed; the message is the command text.
class TCommandFailed : public std::runtime_error {
public:
    explicit TCommandFailed(const QString& command)
        : std::runtime_error(command.toStdString()), Command(command) {}
    QString Command;
};

// Base of every device job: runs on its own thread, reports through the
// application core and reaches its panel only through synchronised calls.
// A read's query of one setting: the command, the mark its reply line
// carries, and how that line fills the record.
template <class TRecord>
struct TReadQuery {
    const char* Command;
    const char* Mark;
    void (*Take)(const QString& reply, TRecord& record);
};

class TJob : public QThread {
    Q_OBJECT
public:
    TJob(TAppCore& app, IPanelOps* panel);

    // Asks the job to stop and wakes it from a pause at once (hides
    // QThread's own, which would leave the pause to run to its end).
    void requestInterruption();

    QString StatusText;
    QString LastCommand;
    static const char* const kPortGoneText;
    // The port did not open.
    static const char* const kOpenFailedText;
    // The system gave no thread (its memory or thread limit).
    static const char* const kNoThreadText;
    // Ends a job whose thread did not start, on the calling (user-interface)
    // thread, as its own end would: kNoThreadText shown, the panel handed back.
    void EndUnstarted();

    // Shows `text` (or the previous text when none), optionally followed by the
    // last command. The first text shown after a required command failed
    // because the port was lost says so at its end. Once the port has gone
    // from the system (see TSerialLink::PortVanished), every text shown is
    // kPortGoneText instead.
    void ShowStatus(const std::optional<QString>& text, bool withCommand = false);
    void ShowStatus(const char* text) { ShowStatus(QString::fromUtf8(text)); }
    void SetProgress(int maximum, int position);
    void StepProgress();
    void ExtendProgress(int n);
    bool RunCommand(const QString& command, int lineIndex, bool abortOnFailure, bool showCommand,
                    int timeoutMs, bool step, int pauseMs, QString& reply);
    // A prescribed pause longer than this is shown to the view as it begins.
    static constexpr int kLongPauseMs = 2000;
    // Line 1, 5000 ms, abort on failure, command not shown, one step, 100 ms pause.
    bool RunCommand(const QString& command, QString& reply);
    // One query of a read, as RunCommand's default form (`step`: one progress
    // step): its reply, when it holds the query's mark, goes into `record`
    // (true). A failed query aborts (throws).
    template <class TRecord>
    bool Ask(const TReadQuery<TRecord>& query, TRecord& record, bool step = true)
    {
        QString reply;
        RunCommand(QLatin1String(query.Command), 1, true, false, 5000, step, 100, reply);
        if (!reply.contains(QLatin1String(query.Mark)))
            return false;
        query.Take(reply, record);
        return true;
    }
    void EndJob();

    // Runs a routine on the user-interface thread and waits for it.
    void Sync(const std::function<void()>& routine) { App.Synchronize(routine); }
    bool Terminated() const { return isInterruptionRequested(); }
    void CloseWaitDialog();

    // Shows "Ожидание соединения с com портом...", opens the port and sets the
    // configuration line (115200, 8N1). When the port does not open: the wait
    // dialog closed when `closeWaitDialog`, "Соединение с COM портом не
    // удалось" shown, false.
    bool OpenConfigPort(bool closeWaitDialog);
    // After a read: polls the device with "AT" every second, which keeps it in
    // configuration mode, until the job is stopped or the device stops answering.
    void WatchLink();
    // The wait for the device's start-up banner, after ConnectPort and
    // ConfigPort. False when the job must end (status already shown).
    bool WaitForDevice(int attemptLimit);
    // Shows "Выбрано некорректное устройство" when the recognised device is not
    // one of `accepted`; false then.
    bool CheckDevice(std::initializer_list<int> accepted);
    // The common clean-up: port closed, full bar, panel handed back (skipped
    // while the panel is being destroyed).
    void CleanUp();

    TAppCore& App;
    IPanelOps* Panel;

signals:
    // On the thread the job object lives on, once the job's thread has
    // ended; all the job did there is then handed over (see run()).
    void Ended();

protected:
    virtual void Execute() = 0;
    // The job changes the line's speed or format once the port is open (a
    // port scan): refused at once, before the port opens, on a port that
    // carries no line settings.
    virtual bool ChangesLine() const { return false; }
    // Text shown for an exception other than a failed command.
    static QString DescribeException(const std::exception& e);

private:
    void run() final;
    bool m_portLostUntold = false;
    bool m_portGone = false;
    QString m_shownStatus;  // the last status the job showed, as shown
    TOwnerQueue m_ownerCalls{this};
};

} // namespace orven
