#pragma once
#include "job/job.h"
#include "shell/write_preview.h"
#include "vanta/vanta_panel_ops.h"
#include <QRegularExpression>
#include <memory>

namespace orven {

// What the panel hands a write: the pending and the read records, the change
// marks and each port's string and meter-list selection.
struct TVantaWriteInput {
    TSettingsVanta Next, Read;
    TVantaChanges Changed{};
    QString PortString[2];
    int MeterIndex[2] = {0, 0};
    int MeterCount[2] = {0, 0};
};
// On the user-interface thread (or in the job's synchronised call).
TVantaWriteInput GatherVantaWriteInput(IVantaPanelOps& panel);

// One step of a write: a command, or a new progress position (no command and
// no field), or a setting that the command before it also carries (no command).
struct TVantaWriteStep {
    QString Command{};
    int Progress = 0;
    const char* Field = nullptr;  // the settings table's row the command carries (null: none)
    QString Device{};               // the row's value as read
    QString New{};                  // the row's value as sent
    // Asking it back after the write: the read's own query (empty: the read
    // does not ask it of this device), its reply pattern, what it must report.
    QString Query{};
    QString Pattern{};
    QString Expected{};
    enum THow { Value, PinState, ProfilePiece, PortLine } How = Value;
    bool Whole = false;                  // the reply's rest, whole (login, password)
    const char* PreviewField = nullptr;  // the row a preview shows, when not Field
    int Port = 0;                        // PortLine: which port
    bool ValueUntold = false;            // PinState: the state was already so, the value is not checked
    bool Resent = false;                 // a credential sent again as read: no change of its own
    QString ShownField() const;
};

// A write's commands in their fixed order, each value checked before anything
// is sent: a value the device cannot take leaves Refused naming the setting,
// and nothing of the write goes out. NotResent names credentials read that
// cannot go back unchanged (left alone in the device).
struct TVantaWritePlan {
    QList<TVantaWriteStep> Steps;
    QString Refused;
    QStringList NotResent;
};
// `device`: the detected device code; `compare`: its firmware against the
// reference of its kind (which queries the read asks).
TVantaWritePlan PlanVantaWrite(const TVantaWriteInput& in, int device, int compare);

// The settings a write can send that the check after it cannot ask back of a
// device of the kind `device` with firmware `compare`d against its reference
// (named unchecked when written), in the write's order.
QStringList VantaUncheckedFields(int device, int compare);

// Reads the configuration of a Vanta, Vanta Lite or Brill after the device's
// start-up banner, hands it to the panel, and then keeps the device in
// configuration mode until it is asked to stop or the link breaks.
class TReadConfVantanewThread : public TJob {
public:
    TReadConfVantanewThread(TAppCore& app, std::shared_ptr<IVantaPanelOps> panel);

    // Searches `text` for `pattern` (letter case ignored); on a match, value :=
    // group 1 without characters of codes 0 to 32 at either end.
    bool ParseValue(const QString& pattern, const QString& text, QString& value);
    // The device's firmware version against the reference of DetectedDevice.
    int CompareFirmware() const;
    // The six values of a "PORTn: speed,bits,parity,stop,interval,wait" reply.
    bool MatchPort(int port, const QString& reply, QStringList& values);

    static constexpr int kAttemptLimit = 145;

protected:
    void Execute() override;
    // Runs `command` and parses its reply into `field`.
    void Ask(const QString& command, const QString& pattern, QString& field);
    void Panel(const std::function<void(IVantaPanelOps&)>& routine);

    std::shared_ptr<IVantaPanelOps> VantaPanel;
    QRegularExpression Matcher;

private:
    // Port profile and parameters of one port (steps of the read for ports 1 and 2).
    void ReadPort(int port, TSettingsVanta& local);
};

// Writes the changed settings in a fixed order and makes the device store them.
class TWriteConfVantanewThread : public TReadConfVantanewThread {
public:
    using TReadConfVantanewThread::TReadConfVantanewThread;

protected:
    void Execute() override;

private:
    void Send(const QString& command);
    // Asks back every setting the steps carried, with the read's queries,
    // while the device is still in configuration mode.
    TVerifyReport CheckWritten(const QList<TVantaWriteStep>& steps);
};

} // namespace orven
