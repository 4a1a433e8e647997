#pragma once
#include "assv030/assv030_panel_ops.h"
#include "job/job.h"
#include "shell/write_preview.h"
#include <memory>
#include <optional>

namespace orven {

using TAssv30Query = TReadQuery<TSettingsASSV30>;
struct TAssv30WriteInput;

// Reads an ASSV030 core after its start-up banner, hands the settings to the
// panel, and then watches the link with "AT" until it is asked to stop or the
// link breaks.
class TReadConfAssv30Thread : public TJob {
public:
    TReadConfAssv30Thread(TAppCore& app, std::shared_ptr<IAssv30PanelOps> panel);

    static constexpr int kAttemptLimit = 145;

protected:
    void Execute() override;
    void Panel(const std::function<void(IAssv30PanelOps&)>& routine);
    // The panel, unless it is being destroyed.
    bool PanelAlive() const { return !Assv30Panel->Destroying(); }

    std::shared_ptr<IAssv30PanelOps> Assv30Panel;
};

// One step of a write: a command, or a progress position (of 15).
struct TAssv30WriteStep {
    QString Command;  // empty: progress step
    int Progress = 0;
};

// Writes the settings the panel marks changed, with the login and password,
// then "AT$SAVE" and its 10-second pause.
class TWriteConfAssv30Thread : public TReadConfAssv30Thread {
public:
    using TReadConfAssv30Thread::TReadConfAssv30Thread;

    static constexpr int kSavePauseMs = 10000;

protected:
    void Execute() override;

private:
    void RunWrite(const QList<TAssv30WriteStep>& steps, const QStringList& notResent, const TAssv30WriteInput& in);
    // After AT$SAVE and its pause: the written settings asked back with the
    // read's queries and compared with what was written; what the device
    // holds goes into `held`.
    TVerifyReport AskWrittenBack(const QList<TAssv30WriteStep>& steps, const TAssv30WriteInput& in,
                                 TSettingsASSV30& held);
    // The check's outcome, for the panel once the job has handed it back.
    std::optional<TVerifyReport> m_report;
    TSettingsASSV30 m_held;
};

// What the write takes from the panel when it starts.
struct TAssv30WriteInput {
    TSettingsASSV30 Next;      // NewSettings
    TAssv30Changes Changed;
    QString ReadLogin;         // ReadSettings.Login
    QString ReadPassword;      // ReadSettings.Password
    QString ReadSimPinState;   // ReadSettings.SimPinState
    QString PortString;        // BuildPortString, when the port changed
    bool FreePort = false;     // meter selector on "Расширенные настройки"
};

// What the write takes from the panel when it starts.
TAssv30WriteInput Assv30WriteInputOf(IAssv30PanelOps& panel);

// A setting a write sends: the table's field that names it and the field
// whose value the device gives back (the PIN check's state for the PIN, the
// profile for the meter type).
struct TAssv30WrittenSetting {
    QString Field;
    QString Value;
};
// The settings the write of `in` sends, in its order (a login or password
// that "AT$PPPCLR" clears included).
QList<TAssv30WrittenSetting> Assv30WrittenSettings(const TAssv30WriteInput& in);
// The record as written, in the forms the read gives back.
TSettingsASSV30 Assv30WrittenRecord(const TAssv30WriteInput& in);

// The write in its fixed order, every value checked before anything is sent.
// `refused` names the first setting the device cannot take (the write then
// sends nothing); `notResent` gets the unchanged login or password read that
// cannot go back to the device as it is, and is left out.
QList<TAssv30WriteStep> PlanAssv30Write(const TAssv30WriteInput& in, QString& refused,
                                        QStringList* notResent = nullptr);

} // namespace orven
