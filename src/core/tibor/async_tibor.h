#pragma once
#include "tibor/tibor_panel_ops.h"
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

protected:
    void Execute() override;
    // Opens and configures the port and waits for any banner; throws with the
    // step's text when it cannot.
    void OpenConsole();
    // A whole-answer exchange with the usual options.
    QString Ask(const QString& command);
    void ReadDrivers();
    void ReadAbonents();
    // Hands the job's configuration to the panel and shows it.
    void HandBack(bool sysLog = false);
    void Panel(const std::function<void(ITiborPanelOps&)>& routine);
    bool PanelAlive() const { return !TiborPanel->Destroying(); }
    void ShowFailure(const char* prefix, const std::exception& e);

    std::shared_ptr<ITiborPanelOps> TiborPanel;
    TConfigTibor Config;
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

protected:
    void Execute() override;
    QString Name;
    QString FileName;
};

} // namespace orven
