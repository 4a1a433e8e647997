#pragma once
#include "device_model.h"
#include "quill/quill_packets.h"
#include <QList>
#include <array>

namespace orven::sim {

// One port of the switch as it sends it: the five bytes of a port block.
struct TQuillPort {
    std::uint8_t SpeedCode = 7;  // 9600
    std::uint8_t DataBits = 8;
    std::uint8_t StopBits = 1;
    std::uint8_t Parity = 'N';
    bool operator==(const TQuillPort&) const = default;
};

// Faults of the simulated switch (every one off by default).
struct TQuillFaults {
    bool NoReply = false;        // hears requests, answers nothing
    int CutAfter = -1;           // the reply stops after this many bytes (-1: whole)
    bool BadCrc = false;         // the reply's CRC is wrong
    int WrongPortInBlock = 0;    // this block (1 to 4) of a read reply carries the wrong port number
    int RefusePort = 0;          // a write of this port (1 to 4) is answered with RefuseCode
    std::uint8_t RefuseCode = kQuillRefused;  // 2 (no such port) or 9 (settings refused)
    int ForeignCommand = -1;     // the reply starts with this byte instead of the request's
    int PieceBytes = 0;          // the reply comes in pieces of this many bytes ...
    int PieceGapMs = 0;          // ... this far apart
    QByteArray RawReply;         // answers every request with exactly these bytes
    int FaultsAfter = 0;         // this many requests are answered well before the faults start
};

// The Quill port switch: four ports with their line settings, a read request
// answered with all four blocks, a write request answered port by port
// (0xAA taken, 2 no such port, 9 settings it cannot take) and the taken ports
// applied. A request is a packet with a valid CRC: 0xA4 0x00 CRC, or 0xA7,
// one or more blocks, CRC; bytes that form neither are dropped once the line
// has been quiet for a while. It sends no banner.
class TQuillModel : public TDeviceModel {
public:
    TQuillModel();
    QByteArray Banner() const override { return QByteArray(); }
    QStringList KeptNames() const override;

    void SetPort(int port, const TQuillPort& value);
    TQuillPort Port(int port) const;
    void SetQuillFaults(const TQuillFaults& faults);
    TQuillFaults QuillFaults() const;
    // Every request received, whole, in order.
    QList<QByteArray> Requests() const;
    void ClearRequests();

    // The switch's answer to one request with the faults set (before the
    // reply's cut and pieces); applies the ports a write request carries.
    QByteArray Answer(const QByteArray& request);

    static constexpr int kQuietResetMs = 50;

protected:
    void OnBytes(const QByteArray& data) override;

private:
    QByteArray Build(const QByteArray& request, const TQuillFaults& f);
    void Reply(QByteArray reply, const TQuillFaults& f);
    std::array<TQuillPort, kQuillPorts> m_ports{};
    TQuillFaults m_quill;
    QByteArray m_in;
    qint64 m_lastByteMs = 0;
    QList<QByteArray> m_requests;
};

} // namespace orven::sim
