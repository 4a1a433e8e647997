/*
 * Builds the two requests and interprets their replies, on bytes alone and with no state kept
 * between calls. Both requests are closed by QuillAppendCrc. The write walk checks the CRC of its
 * reply itself, while the read decoder leaves that to its caller. Decoding turns the switch's
 * codes into list indexes and the write request turns them back, so a change to one mapping needs
 * the same change in the other.
 */
#include "quill_packets.h"

namespace orven {

namespace {

// Byte `i` of a received packet; bytes past its end read as a cleared buffer does.
std::uint8_t At(const std::uint8_t* data, qsizetype length, qsizetype i)
{
    // A missing port byte thus reads as 0, which matches none of the ports 1 to 4, and the decoder
    // stops there with an error.
    return i >= 0 && i < length ? data[i] : 0;
}

QString Number(int n) { return QString::number(n); }

} // namespace

const std::array<qint32, kQuillSpeedCount>& QuillSpeeds()
{
    // The position itself travels as the speed byte (9600 is code 7), so inserting or reordering
    // entries would change what is sent and how replies are read.
    static const std::array<qint32, kQuillSpeedCount> speeds{300,   600,   1200,  1800,  2400,
                                                             4800,  7200,  9600,  14400, 19200,
                                                             28800, 38400, 57600, 115200, 230400};
    return speeds;
}

QStringList QuillSpeedItems()
{
    QStringList items;
    for (qint32 s : QuillSpeeds())
        items << QString::number(s);
    return items;
}

std::uint16_t QuillCrc16(const std::uint8_t* data, qsizetype length)
{
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        // The byte enters at the low end and is shifted out to the right; each 1 that drops out
        // folds the polynomial in. With no bytes the result stays 0xFFFF.
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

bool QuillCrcAccepted(const std::uint8_t* data, qsizetype length)
{
    // Three bytes are one byte of content and the CRC. Without this limit the two bytes FF FF
    // would pass, as the CRC of nothing is 0xFFFF.
    if (!data || length < 3)
        return false;
    const std::uint16_t stored = std::uint16_t(data[length - 2] | (data[length - 1] << 8));
    return QuillCrc16(data, length - 2) == stored;
}

void QuillAppendCrc(QByteArray& packet)
{
    // Taken before the first append, which would otherwise become part of the sum. A CRC of 0x1234
    // goes out as 34 12.
    const std::uint16_t crc = QuillCrc16(QuillBytes(packet), packet.size());
    packet += char(crc & 0xFF);
    packet += char(crc >> 8);
}

bool QuillReplyComplete(const QByteArray& received, int expected)
{
    return received.size() == expected && QuillCrcAccepted(QuillBytes(received), received.size());
}

QByteArray QuillReadRequest()
{
    QByteArray packet;
    packet += char(kQuillReadCommand);
    packet += char(0);
    QuillAppendCrc(packet);
    return packet;
}

QString QuillDecodeReadReply(const std::uint8_t* data, qsizetype length, qint32 advancedMeterIndex,
                             TQuillPortStates& states, int& decoded)
{
    decoded = 0;
    for (int port = 1; port <= kQuillPorts; ++port) {
        // Blocks of five bytes follow the command byte, starting at 1, 6, 11 and 16. The last ends
        // at byte 20, and the CRC in bytes 21 and 22 makes up the 23.
        const qsizetype at = 5 * port - 4;
        if (At(data, length, at) != port)
            return QStringLiteral("некорректный порт: ") + Number(port);
        TQuillPortState s;
        const int speed = At(data, length, at + 1);
        if (speed >= kQuillSpeedCount)
            return QStringLiteral("неверная скорость порт №") + Number(port);
        s.SpeedIndex = speed;
        switch (At(data, length, at + 2)) {
        case 7: s.DataBitsIndex = 0; break;
        case 8: s.DataBitsIndex = 1; break;
        default: return QStringLiteral("неверное кол-во бит порт №") + Number(port);
        }
        // On the wire the stop bits come before the parity, the reverse of their order in
        // TQuillPortState.
        switch (At(data, length, at + 3)) {
        case 1: s.StopBitsIndex = 0; break;
        case 2: s.StopBitsIndex = 1; break;
        default: return QStringLiteral("неверное кол-во стоп-бит порт №") + Number(port);
        }
        switch (At(data, length, at + 4)) {
        case 'N': s.ParityIndex = 0; break;
        case 'O': s.ParityIndex = 1; break;
        case 'E': s.ParityIndex = 2; break;
        default: return QStringLiteral("неверная четность порт №") + Number(port);
        }
        s.MeterIndex = advancedMeterIndex;
        // Stored only after all four values passed, so a bad port leaves its entry in `states`
        // untouched and `decoded` at the port before it.
        states[port - 1] = s;
        decoded = port;
    }
    return QString();
}

QByteArray QuillWriteRequest(const TQuillPortStates& choice, const TQuillChangedFlags& changed, int& ports,
                             QString& refused)
{
    static const char kParity[] = {'N', 'O', 'E'};
    ports = 0;
    refused.clear();
    QByteArray packet;
    packet += char(kQuillWriteCommand);
    for (int i = 0; i < kQuillPorts; ++i) {
        if (!changed[i])
            continue;
        const TQuillPortState& c = choice[i];
        // The check also keeps the kParity subscript in range. One bad index drops the whole
        // request, including blocks already built for lower ports.
        if (c.SpeedIndex < 0 || c.SpeedIndex >= kQuillSpeedCount || c.DataBitsIndex < 0 || c.DataBitsIndex > 1
            || c.StopBitsIndex < 0 || c.StopBitsIndex > 1 || c.ParityIndex < 0 || c.ParityIndex > 2) {
            refused = QStringLiteral("неверные настройки порта №") + Number(i + 1);
            ports = 0;
            return QByteArray();
        }
        // Port 2 set to 19200,8,E,1 becomes 02 09 08 01 45.
        packet += char(i + 1);
        packet += char(c.SpeedIndex);
        packet += char(c.DataBitsIndex == 1 ? 8 : 7);
        packet += char(c.StopBitsIndex == 1 ? 2 : 1);
        packet += kParity[c.ParityIndex];
        ++ports;
    }
    QuillAppendCrc(packet);
    return packet;
}

TQuillWriteOutcome QuillWalkWriteReply(const std::uint8_t* data, qsizetype length)
{
    TQuillWriteOutcome out;
    // Must come first: a packet that passes has at least 3 bytes, so data[0] below exists.
    if (!QuillCrcAccepted(data, length)) {
        out.End = TQuillWriteOutcome::CrcFailed;
        return out;
    }
    if (data[0] != kQuillWriteCommand) {
        out.End = TQuillWriteOutcome::WrongCommand;
        out.CommandByte = data[0];
        return out;
    }
    // The command and the CRC take 3 bytes, the rest are pairs of port and result: a 7-byte reply
    // holds 2 pairs.
    const qsizetype pairs = (length - 3) / 2;
    for (qsizetype j = 0; j < pairs; ++j) {
        const int port = data[1 + 2 * j];
        switch (data[2 + 2 * j]) {
        case kQuillPortDone: out.Reconfigured << port; break;
        // The first failing pair ends the walk and later pairs are not looked at. The pairs 01 AA
        // 03 09 give Reconfigured = {1}, End = Refused and FailedPort = 3.
        case kQuillNoSuchPort:
            out.End = TQuillWriteOutcome::NoSuchPort;
            out.FailedPort = port;
            return out;
        case kQuillRefused:
            out.End = TQuillWriteOutcome::Refused;
            out.FailedPort = port;
            return out;
        default: break;  // a code the switch uses for something else
        }
    }
    out.End = TQuillWriteOutcome::Done;
    return out;
}

} // namespace orven
