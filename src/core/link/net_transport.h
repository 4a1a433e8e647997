#pragma once
#include "transport.h"
#include <array>
#include <optional>

namespace orven {

// A serial line brought to the network by a serial server: "rfc2217://HOST:PORT"
// (Telnet with the Com Port Control option: the client sets the line) or
// "tcp://HOST:PORT" (a plain byte pipe; the server's line is fixed). An IPv6
// host is written in brackets.
struct TNetAddress {
    enum class TKind { Rfc2217, RawTcp };
    TKind Kind = TKind::Rfc2217;
    QString Host;
    quint16 Port = 0;
    // The address as a port name.
    QString Name() const;
};

// The address a port name gives, or nothing when the name is not one.
std::optional<TNetAddress> ParseNetPort(const QString& port);
// The name is meant as a network port (it starts with "rfc2217://" or
// "tcp://"), whether it is well formed or not.
bool IsNetPort(const QString& port);
// A job may change the line's speed and format on the port: every port but
// a raw TCP one.
bool CarriesLineSettings(const QString& port);

// The transport of a network port, on plain sockets. Created, used and closed
// on one job thread, as the serial one; every wait is bounded and is left soon
// when the job is asked to stop.
class TNetTransport : public ITransport {
public:
    // The longest the name look-up and the connect take together, and the
    // longest the server takes to answer a negotiation, a line setting or a
    // purge (real time: prescribed time-outs are scaled, a network is not).
    static constexpr int kConnectMs = 5000;
    static constexpr int kAnswerMs = 3000;

    explicit TNetTransport(const QString& port);
    ~TNetTransport() override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    bool Configure(const TLineSettings& settings) override;
    void Purge() override;
    qint64 Write(const QByteArray& data) override;
    bool WaitForData(int ms) override;
    QByteArray Read(qint64 maxBytes) override;
    bool Lost() const override { return m_lost; }
    int LastError() const override { return m_error.isEmpty() ? 0 : 1; }
    QString ErrorString() const override { return m_error; }
    void SetEventSink(std::function<void(const QString&)> sink) override { m_events = std::move(sink); }

private:
    bool Fail(const QString& why);
    void Drop(const QString& why);
    void Event(const QString& text) const;
    bool Connect(const TNetAddress& address);
    bool Negotiate();
    // Receives what has come within `ms` (0: only what is there) and decodes it.
    bool Pump(int ms);
    void Decode(const char* bytes, qsizetype n);
    void OnOption(uchar verb, uchar option);
    void OnSubnegotiation();
    bool SendRaw(const QByteArray& bytes);
    // Waits until `done` holds, the port is lost or `ms` have passed.
    bool WaitUntil(int ms, const std::function<bool()>& done);
    void SendComPort(uchar command, const QByteArray& value);

    QString m_name;
    std::optional<TNetAddress> m_address;
    int m_fd = -1;
    bool m_lost = false;
    QString m_error;
    QByteArray m_data;  // device bytes received and not yet read
    std::function<void(const QString&)> m_events;

    // Telnet state (RFC 2217 only).
    enum class TState { Data, Iac, Verb, Sub, SubIac };
    TState m_state = TState::Data;
    uchar m_verb = 0;
    QByteArray m_sub;
    bool m_subOverflow = false;
    // Per option: on for us (we WILL) and for the server (it WILL), and a
    // request of ours awaiting its answer.
    std::array<bool, 256> m_us{}, m_him{}, m_usAsked{}, m_himAsked{};
    std::array<bool, 256> m_refused{};  // unsupported options already refused
    bool m_comPortRefused = false;
    bool m_binaryRefused = false;
    // Answers awaited from the server: Com Port command -> the value asked.
    std::array<std::optional<QByteArray>, 13> m_awaited{};
    std::array<std::optional<QByteArray>, 13> m_answered{};
    bool m_purgeUnanswered = false;  // the server never confirms a purge
    std::optional<TLineSettings> m_line;  // the line the server confirmed
};

} // namespace orven
