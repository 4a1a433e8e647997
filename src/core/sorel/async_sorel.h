#pragma once
#include "job/job.h"
#include "shell/write_preview.h"
#include "sorel/sorel_panel_ops.h"
#include <QList>
#include <atomic>
#include <memory>

namespace orven {

// Reads the configuration of a Sorel or Enfora 1318 modem: finds the speed and
// character format it answers at, reads its IMEI and compares its network
// values with the network profile.
class TReadConfSorelThread : public TJob {
public:
    // `choice` is the panel's four port lists as they were when the panel
    // started the job (used by the write and the signal test).
    TReadConfSorelThread(TAppCore& app, std::shared_ptr<ISorelPanelOps> panel, TSorelPortChoice choice = {});

    // Reply time-out of one port-scan step at `baud`.
    static int ScanTimeout(int baud) { return 275000 / baud + 10; }
    static constexpr int kScanSettleMs = 50;

protected:
    void Execute() override;
    // The read and the write scan the port's speeds and formats.
    bool ChangesLine() const override { return true; }
    void Panel(const std::function<void(ISorelPanelOps&)>& routine);
    // End of a read or write: panel handed back, full bar, port closed.
    void Finish();
    // The read's port scan: the first speed and character format at which the
    // modem answers "AT+IPR?" goes into `found`, the answer into `ipr`; false
    // when it answers at none. `quiet`: no status texts.
    bool ScanPort(TReadSettingsSorel& found, QString& ipr, bool quiet);
    // The read's queries of the network values (each aborts on failure).
    void ReadNetwork(TReadSettingsSorel& values);
    // "AT+IPR?" was answered with a real answer (not a bare "OK").
    static bool IprAnswered(bool ok, const QString& reply);

    std::shared_ptr<ISorelPanelOps> SorelPanel;
    TSorelPortChoice Choice;
};

// One step of a Sorel write, planned before anything is sent.
struct TSorelStep {
    // ModemId: "AT$MDMID=" with the IMEI this write has read (Text is empty).
    enum TKind { Command, Status, Progress, Config, Imei, ModemId } Kind = Command;
    QString Text;  // command or status text
    int Line = 1;
    int TimeoutMs = 5000;
    int PauseMs = 500;
    bool Step = true;
    bool Abort = true;
    int Maximum = 0, Position = 0;  // Progress
    TReadSettingsSorel Port;        // Config: the four indexes to set
};

// What a Sorel write starts from.
struct TSorelWriteInput {
    TReadSettingsSorel Read;  // the panel's read settings
    int ReadState = rsNotRead;
    TSorelPortChoice Choice;
    TNetworkProfile Profile;
    int SelectedDevice = 0;
    int FormatIndex = 0;  // the "+ICF" format for the port lists (1 to 6)
};

// The whole write in order. Every value bound for the modem is checked first:
// a value it cannot take leaves `refused` naming it (nothing may be sent then).
QList<TSorelStep> PlanSorelWrite(const TSorelWriteInput& in, QString& refused);

// Stores the network profile in the modem when it differs or is unconfigured,
// and always the serial-port settings the user chose for the meter.
class TWriteConfSorelThread : public TReadConfSorelThread {
public:
    // The modem identifier the write stores is the IMEI the write itself reads
    // ("AT+CGSN"), never the panel's IMEI field, which "Очистить" and the
    // signal test empty: the field's text is taken by callers but not used.
    TWriteConfSorelThread(TAppCore& app, std::shared_ptr<ISorelPanelOps> panel, TSorelPortChoice choice,
                          const QString& imeiField = {});
    static constexpr int kAttemptLimit = 146;
    // After its restart the modem is first asked this many times at the
    // settings just written (5 s each) before the port is scanned.
    static constexpr int kVerifyAttempts = 3;

protected:
    void Execute() override;
    // The modem read again after the write's restart, compared with what the
    // write stored (the network values only when `network`); what it was
    // found to hold goes into `held` (as written where it was not asked).
    TVerifyReport CheckWritten(const TReadSettingsSorel& written, bool network, TReadSettingsSorel& held);
};

// The GSM signal test of a Sorel or Enfora 1318: operator, level, errors and
// IP address, polled until a stop is requested or a command fails.
class TTestSignalSorelThread : public TReadConfSorelThread {
public:
    using TReadConfSorelThread::TReadConfSorelThread;
    // The stop button: the cycle under way finishes and shows its result,
    // then the test ends. (Interrupting the job ends it at once.)
    void RequestStop() { m_stop = true; }

private:
    std::atomic<bool> m_stop{false};

protected:
    void Execute() override;
    // The test stays at the line the panel's lists give.
    bool ChangesLine() const override { return false; }
};

} // namespace orven

namespace orven {

// The polling of the signal test, shared by the Sorel and the ASSV030 firmware
// tests: cycles until StopRequested() or the job is interrupted, or a command
// fails (status shown). The stop is seen before a cycle, so a cycle under way
// finishes and shows its result first.
class TSignalPoller {
public:
    explicit TSignalPoller(TJob& job, ISorelPanelOps& panel) : m_job(job), m_panel(panel) {}
    // False when the test ended on a failed command.
    bool Run(bool withIp, const std::function<bool()>& stopRequested);
    // Level or errors from the "+CSQ" reply: field `n` cut at "," and ":",
    // trimmed; empty gives 0, 99 gives 0; anything but a whole number throws.
    static qint32 CsqValue(const QString& reply, int n);

private:
    TJob& m_job;
    ISorelPanelOps& m_panel;
};

} // namespace orven
