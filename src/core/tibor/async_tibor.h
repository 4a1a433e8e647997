#pragma once
#include "tibor/tibor_panel_ops.h"
#include <atomic>
#include <memory>

namespace orven {

// Base of the console jobs: the opening of the console, the driver and
// subscriber list readings, and the panel reached through synchronised calls.
class TReadConfTiborThread : public TJob {
public:
    TReadConfTiborThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel);

    // Listening attempts for the console's banner.
    static constexpr int kAttemptLimit = 5;

    // Status texts of success, one per job.
    static const char* const kReadDone;
    // The status text of a job stopped on request.
    static const char* const kStopped;

    // Any thread: asks the job to stop before its next command. An exchange
    // under way is never cut short; the console is then told "AT$EXIT" and the
    // panel keeps what it had.
    void AskStop() { m_stopAsked = true; }

protected:
    void Execute() override;
    // Opens and configures the port and waits for any banner; throws with the
    // step's text when it cannot.
    void OpenConsole();
    // How a command goes out (the usual options unless said otherwise).
    struct TSend {
        int Line = 1;
        bool Abort = true;
        TCommandCharset Charset = TCommandCharset::Ascii;
        qsizetype MaxReply = TSerialLink::kMaxReplyBytes;
    };
    // One command: 5000 ms, one progress step, a 100 ms pause; first ends the
    // job when a stop was asked.
    bool Command(const QString& command, QString& reply, const TSend& how);
    bool Command(const QString& command, QString& reply) { return Command(command, reply, TSend{}); }
    // A whole-answer exchange with the usual options.
    QString Ask(const QString& command);
    // What every job does: runs `body`; a failure shows `prefix` and the
    // error's message, a stop its own text after "AT$EXIT". True when `body`
    // ran to its end; `stopped` tells a stop from a failure.
    bool Guarded(const char* prefix, const std::function<void()>& body, bool* stopped = nullptr);
    // Ends the job (through Guarded) when a stop was asked.
    void CheckStop() const;
    void ReadDrivers();
    void ReadAbonents();
    // Hands the job's configuration to the panel and shows it.
    void HandBack(bool sysLog = false);
    void Panel(const std::function<void(ITiborPanelOps&)>& routine);
    bool PanelAlive() const { return !TiborPanel->Destroying(); }
    void ShowFailure(const char* prefix, const std::exception& e);

    std::shared_ptr<ITiborPanelOps> TiborPanel;
    TConfigTibor Config;

private:
    std::atomic<bool> m_stopAsked{false};
};

// Deletes the subscriber `key`, then re-reads the subscriber list.
class TDeleteAbonentThread : public TReadConfTiborThread {
public:
    TDeleteAbonentThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString key);
    static const char* const kDone;

protected:
    void Execute() override;
    QString Key;
};

// Adds or edits one subscriber (the same commands), then re-reads the list.
// On failure it queues the panel's RetryAbonent.
class TAddEditAbonentThread : public TReadConfTiborThread {
public:
    TAddEditAbonentThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, TAbonent abonent);
    static const char* const kDone;
    // The status text when the console already holds the subscriber as it is.
    static const char* const kUnchanged;

    // Reads the subscriber the console holds under the key first ("AT$ABVIEW"
    // after "AT$ABLOAD") and, when it is the same, writes nothing and ends
    // with kUnchanged. Off for the panel, which sends what the dialog built.
    bool SkipUnchanged = false;

protected:
    void Execute() override;
    TAbonent Abonent;
};

// Deletes a driver ("m23x.bin" is sent as "M23X"), then re-reads the driver list.
class TDeleteDriverTiborThread : public TReadConfTiborThread {
public:
    TDeleteDriverTiborThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString name);
    static const char* const kDone;
    // The name the console is told: upper case, every ".BIN" removed.
    static QString ConsoleName(const QString& name);

protected:
    void Execute() override;
    QString Name;
};

// Reads the system log.
class TReadSysLogTiborThread : public TReadConfTiborThread {
public:
    using TReadConfTiborThread::TReadConfTiborThread;
    static const char* const kDone;
    // The longest log answer taken: four times what the link takes of any
    // other answer.
    static constexpr qsizetype kMaxLogBytes = 4 * TSerialLink::kMaxReplyBytes;

protected:
    void Execute() override;
};

// Uploads a driver file by XMODEM after "AT$UPLOAD=" + name.
class TWriteDriverThread : public TReadConfTiborThread {
public:
    TWriteDriverThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString name, QString fileName);
    static const char* const kDone;
    // Why the name cannot be sent (empty when it can).
    static QString CheckDriverName(const QString& name);
    // The largest driver file taken. A driver image is kilobytes; this much
    // would keep the line busy for some 25 minutes at 115200 baud.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // Why the file cannot be uploaded, naming it (empty when it can): it must
    // be a readable regular file of at most kMaxFileBytes. Judged before a
    // byte of it is read.
    static QString CheckDriverFile(const QString& fileName);

protected:
    void Execute() override;
    QString Name;
    QString FileName;
};

} // namespace orven
