#pragma once
#include "sorel/async_sorel.h"

namespace orven {

// Reads the identifier, firmware version, network values and meter-port
// settings of an ASSV030 adapter that runs the alternative firmware, after its
// start-up banner.
class TReadConfAssv30FwThread : public TReadConfSorelThread {
public:
    using TReadConfSorelThread::TReadConfSorelThread;
    static constexpr int kAttemptLimit = 301;

protected:
    void Execute() override;
    // Opens the port at 115200 baud, 8N1; false when it could not (status shown).
    bool OpenPort();
    // The adapter's jobs stay at that line.
    bool ChangesLine() const override { return false; }
};

// Writes only the meter-port settings ("AT$VZLWRITE=").
class TWriteConfAssv30FwThread : public TReadConfAssv30FwThread {
public:
    using TReadConfAssv30FwThread::TReadConfAssv30FwThread;

protected:
    void Execute() override;
};

// The GSM signal test of the ASSV030 firmware: operator, level and errors.
class TTestSignalAssv30FwThread : public TReadConfAssv30FwThread {
public:
    using TReadConfAssv30FwThread::TReadConfAssv30FwThread;
    // The stop button (see TTestSignalSorelThread::RequestStop).
    void RequestStop() { m_stop = true; }

protected:
    void Execute() override;

private:
    std::atomic<bool> m_stop{false};
};

} // namespace orven
