#pragma once
#include "job/job.h"
#include "vanta/vanta_panel_ops.h"
#include <QRegularExpression>
#include <memory>

namespace orven {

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
};

} // namespace orven
