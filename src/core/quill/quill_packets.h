#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace orven {

// The Quill port switch speaks two binary request/reply packets, each closed
// by a CRC-16/MODBUS stored low byte first. Everything here works on plain
// bytes: no port, no window. Decoders take a byte view and its length and
// never read past it.

constexpr int kQuillPorts = 4;
// The packet buffer of a job: requests are built in it, replies received into it.
constexpr int kQuillBufferSize = 64;
constexpr int kQuillReadReplyLength = 23;
constexpr int kQuillSpeedCount = 15;
constexpr std::uint8_t kQuillReadCommand = 0xA4;
constexpr std::uint8_t kQuillWriteCommand = 0xA7;
// Result codes of a write reply.
constexpr std::uint8_t kQuillPortDone = 0xAA;
constexpr std::uint8_t kQuillNoSuchPort = 2;
constexpr std::uint8_t kQuillRefused = 9;

// The panel's speed list; a speed code is a position in it.
const std::array<qint32, kQuillSpeedCount>& QuillSpeeds();
QStringList QuillSpeedItems();

// One port as the panel holds it: list indexes (speed 0..14, data bits 0 = 7
// and 1 = 8, parity 0 none / 1 odd / 2 even, stop bits 0 = 1 and 1 = 2) and
// the meter-type index. A port never read holds -1, -1, -1, -1, 0.
struct TQuillPortState {
    qint32 SpeedIndex = -1;
    qint32 DataBitsIndex = -1;
    qint32 ParityIndex = -1;
    qint32 StopBitsIndex = -1;
    qint32 MeterIndex = 0;
    bool operator==(const TQuillPortState&) const = default;
};
using TQuillPortStates = std::array<TQuillPortState, kQuillPorts>;
using TQuillChangedFlags = std::array<bool, kQuillPorts>;

// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR.
std::uint16_t QuillCrc16(const std::uint8_t* data, qsizetype length);
// A received packet of `length` bytes is accepted when the CRC over all but
// its last two bytes equals those two bytes (low byte first); a packet
// shorter than 3 bytes never is.
bool QuillCrcAccepted(const std::uint8_t* data, qsizetype length);
// Appends the CRC of `packet` to it.
void QuillAppendCrc(QByteArray& packet);
// The bytes received so far form a whole reply of `expected` bytes with a valid CRC.
bool QuillReplyComplete(const QByteArray& received, int expected);

inline const std::uint8_t* QuillBytes(const QByteArray& a)
{
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

// Read request: 0xA4, 0x00, CRC.
QByteArray QuillReadRequest();

// Decodes the four port blocks of a read reply whose CRC was accepted. The
// states of the ports decoded before a failure are in `states[0..decoded-1]`;
// the result is empty on success, else the error text ("некорректный порт: 3",
// "неверная скорость порт №2", ...). Bytes past `length` read as 0, the way
// a cleared packet buffer holds them. A decoded port gets `advancedMeterIndex`
// as its meter type (the values are shown as hand-set ones).
QString QuillDecodeReadReply(const std::uint8_t* data, qsizetype length, qint32 advancedMeterIndex,
                             TQuillPortStates& states, int& decoded);

// The write request for the changed ports, in ascending port order:
// 0xA7, one block per port, CRC. `ports` is set to the number of blocks. An
// index outside its list is never sent: `refused` then names the port and
// the request is empty.
QByteArray QuillWriteRequest(const TQuillPortStates& choice, const TQuillChangedFlags& changed, int& ports,
                             QString& refused);
// Length of the reply to a write of `ports` ports.
constexpr int QuillWriteReplyLength(int ports) { return 3 + 2 * ports; }

// What a write reply says, walked pair by pair.
struct TQuillWriteOutcome {
    enum TEnd { CrcFailed, WrongCommand, NoSuchPort, Refused, Done } End = CrcFailed;
    int CommandByte = 0;       // WrongCommand: byte 0 of the reply
    QList<int> Reconfigured;   // port bytes of the 0xAA pairs before the end, in order
    int FailedPort = 0;        // NoSuchPort / Refused: the pair's port byte
};
TQuillWriteOutcome QuillWalkWriteReply(const std::uint8_t* data, qsizetype length);

} // namespace orven
