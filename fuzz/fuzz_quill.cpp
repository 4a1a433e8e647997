// The Quill switch's packets: the CRC test, the read reply's four port
// blocks and the write reply's result pairs, each against the packet layout
// worked out here, on a buffer exactly as long as what was received (reading
// past it is a finding). Round trips: a write request built from ports decodes
// back to those ports, and a read reply holding ports decodes to them.
#include "fuzz_common.h"
#include "quill/quill_packets.h"
#include <vector>

using namespace orven;
using namespace orven::fuzz;

namespace {

std::uint16_t Crc(const std::uint8_t* p, qsizetype n)
{
    // CRC-16/MODBUS, a byte at a time through a table.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            std::uint16_t c = std::uint16_t(i);
            // Eight shift steps turn an index into its table entry: index 1 becomes 0xA001 after
            // the first step and 0xC0C1 after the eighth.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? std::uint16_t((c >> 1) ^ 0xA001) : std::uint16_t(c >> 1);
            t[i] = c;
        }
        return t;
    }();
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i)
        crc = std::uint16_t((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

bool CrcOk(const std::uint8_t* p, qsizetype n)
{
    // The length test comes first, so a null or too short buffer is not read. The low byte is
    // stored first: final bytes 0x34 0x12 stand for 0x1234.
    return n >= 3 && Crc(p, n - 2) == std::uint16_t(p[n - 2] | (p[n - 1] << 8));
}

const char* const kErrors[] = {"некорректный порт: ", "неверная скорость порт №", "неверное кол-во бит порт №",
                               "неверное кол-во стоп-бит порт №", "неверная четность порт №"};

// The read reply's blocks: ports decoded before the first bad field, and that field's error.
QString ReadReference(const std::vector<std::uint8_t>& p, TQuillPortStates& states, int& decoded)
{
    // Bytes past the end count as 0, so a cut reply fails at the first field where 0 is not
    // allowed: a block ending after its port number passes as speed 0 and fails on the data bits.
    auto at = [&](std::size_t i) -> int { return i < p.size() ? p[i] : 0; };
    decoded = 0;
    for (int port = 1; port <= 4; ++port) {
        // Blocks follow one leading byte, which is not checked here: port 1 starts at 1, and port
        // 4 at 16, ending at 20.
        const std::size_t o = std::size_t(5 * port - 4);
        const int fields[] = {at(o), at(o + 1), at(o + 2), at(o + 3), at(o + 4)};
        int bad = -1;
        if (fields[0] != port)
            bad = 0;
        else if (fields[1] > 14)
            bad = 1;
        else if (fields[2] != 7 && fields[2] != 8)
            bad = 2;
        else if (fields[3] != 1 && fields[3] != 2)
            bad = 3;
        else if (QByteArray("NOE").indexOf(char(fields[4])) < 0)
            bad = 4;
        if (bad >= 0)
            return QString::fromUtf8(kErrors[bad]) + QString::number(port);
        // The packet has stop bits before parity, the state parity before stop bits. A block 1, 3,
        // 8, 1, 'N' becomes {3, 1, 0, 0, 99}; 99 is the meter index the target passes to the
        // decoder.
        states[port - 1] = {fields[1], fields[2] - 7, int(QByteArray("NOE").indexOf(char(fields[4]))), fields[3] - 1, 99};
        decoded = port;
    }
    return QString();
}

// QByteArray keeps a null byte after its data, which would hide a read one past the end; the
// vector adds none.
std::vector<std::uint8_t> Exact(const QByteArray& a)
{
    return std::vector<std::uint8_t>(a.begin(), a.end());
}

} // namespace

// Bit 0 of the first byte picks the half to run: odd builds packets from fuzzed ports and decodes
// them back, even treats the rest as received bytes. Empty input reads as mode 0 and so tests the
// decoders on an empty buffer.
ORVEN_FUZZ_TARGET(quill)
{
    TBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    if (mode & 1) {
        // Ports chosen by the fuzzer (indexes may be off their lists).
        TQuillPortStates choice;
        TQuillChangedFlags changed{};
        for (int i = 0; i < 4; ++i) {
            // Bits 1 to 4 mark ports 1 to 4 as changed: mode 0x0B marks ports 1 and 3.
            changed[i] = (mode >> (i + 1)) & 1;
            // Each range reaches past both ends of its valid list: pick(17) gives -1 to 15 where 0
            // to 14 are valid. Once the input is used up, a pick gives -1.
            const auto pick = [&](int span) { return int(in.Byte() % span) - 1; };
            choice[i] = {pick(17), pick(4), pick(5), pick(4), 0};
        }
        int ports = -1;
        QString refused;
        const QByteArray request = QuillWriteRequest(choice, changed, ports, refused);
        int firstBad = 0;
        // Only a changed port can make the request fail, and the lowest such port is the one the
        // refusal must name.
        for (int i = 0; i < 4 && !firstBad; ++i) {
            const TQuillPortState& c = choice[i];
            if (changed[i] && (c.SpeedIndex < 0 || c.SpeedIndex > 14 || c.DataBitsIndex < 0 || c.DataBitsIndex > 1
                               || c.ParityIndex < 0 || c.ParityIndex > 2 || c.StopBitsIndex < 0 || c.StopBitsIndex > 1))
                firstBad = i + 1;
        }
        if (firstBad) {
            Require(request.isEmpty() && ports == 0 && refused.endsWith(QString::number(firstBad)),
                    "an index off its list is never sent, and the port is named");
            return 0;
        }
        Require(refused.isEmpty(), "valid ports are not refused");
        const std::vector<std::uint8_t> p = Exact(request);
        Require(CrcOk(p.data(), qsizetype(p.size())) && p[0] == kQuillWriteCommand
                    && p.size() == std::size_t(5 * ports + 3),
                "the write request is 0xA7, a block per port and its CRC");
        int k = 0;
        for (int i = 0; i < 4; ++i) {
            if (!changed[i])
                continue;
            // Blocks are packed without gaps, so k counts changed ports: with ports 1 and 3
            // changed, the blocks start at 1 and 6.
            const std::uint8_t* b = &p[1 + 5 * k++];
            const TQuillPortState& c = choice[i];
            Require(b[0] == i + 1 && b[1] == c.SpeedIndex && b[2] == (c.DataBitsIndex ? 8 : 7)
                        && b[3] == (c.StopBitsIndex ? 2 : 1) && b[4] == "NOE"[c.ParityIndex],
                    "the write request decodes back to its ports", QStringLiteral("port %1").arg(i + 1));
        }
        Require(k == ports, "one block per changed port");

        // The same ports in a read reply decode back to themselves.
        QByteArray reply(1, char(mode));
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            const TQuillPortState& c = choice[i];
            all = all && c.SpeedIndex >= 0 && c.SpeedIndex <= 14 && c.DataBitsIndex >= 0 && c.DataBitsIndex <= 1
                  && c.ParityIndex >= 0 && c.ParityIndex <= 2 && c.StopBitsIndex >= 0 && c.StopBitsIndex <= 1;
            // The reply needs all four ports valid, changed or not; leaving here also keeps an
            // off-list parity index from reaching the string below.
            if (!all)
                break;
            reply += char(i + 1);
            reply += char(c.SpeedIndex);
            reply += char(c.DataBitsIndex ? 8 : 7);
            reply += char(c.StopBitsIndex ? 2 : 1);
            reply += "NOE"[c.ParityIndex];
        }
        if (all) {
            QuillAppendCrc(reply);
            const std::vector<std::uint8_t> r = Exact(reply);
            Require(r.size() == std::size_t(kQuillReadReplyLength) && QuillCrcAccepted(r.data(), qsizetype(r.size())),
                    "a read reply is 23 bytes with its CRC");
            TQuillPortStates states;
            int decoded = 0;
            Require(QuillDecodeReadReply(r.data(), qsizetype(r.size()), 7, states, decoded).isEmpty() && decoded == 4,
                    "a read reply of valid ports decodes");
            for (int i = 0; i < 4; ++i) {
                TQuillPortState want = choice[i];
                // The packet carries no meter index, so the decoder must put the one it was given
                // into each port.
                want.MeterIndex = 7;
                Require(states[i] == want, "a read reply decodes back to its ports");
            }
        }
        return 0;
    }

    // Received bytes, in a buffer exactly their length.
    const std::vector<std::uint8_t> p = Exact(in.Rest());
    const std::uint8_t* bytes = p.empty() ? nullptr : p.data();
    const qsizetype n = qsizetype(p.size());
    Require(QuillCrcAccepted(bytes, n) == CrcOk(bytes, n), "the CRC test is CRC-16/MODBUS, low byte first");

    TQuillPortStates states, expectedStates;
    int decoded = -1, expectedDecoded = -1;
    // Runs whether or not the CRC holds, so the layout is compared on arbitrary bytes too.
    const QString error = QuillDecodeReadReply(bytes, n, 99, states, decoded);
    const QString expectedError = ReadReference(p, expectedStates, expectedDecoded);
    Require(error == expectedError && decoded == expectedDecoded, "the read reply decodes by its layout",
            error + QStringLiteral(" / ") + expectedError);
    for (int i = 0; i < decoded; ++i)
        Require(states[i] == expectedStates[i], "a decoded port holds its block's values");

    const TQuillWriteOutcome out = QuillWalkWriteReply(bytes, n);
    if (!CrcOk(bytes, n)) {
        Require(out.End == TQuillWriteOutcome::CrcFailed, "a write reply failing its CRC is refused");
    } else if (p[0] != kQuillWriteCommand) {
        Require(out.End == TQuillWriteOutcome::WrongCommand && out.CommandByte == p[0], "an answer to another command");
    } else {
        QList<int> done;
        TQuillWriteOutcome::TEnd end = TQuillWriteOutcome::Done;
        int failed = 0;
        // Pairs of port and code lie between the command byte and the CRC: n = 7 gives two, and n
        // = 8 also two, its odd byte ignored. A refusal ends the walk but keeps the ports done
        // before it; other codes are passed over.
        for (qsizetype j = 0; j < (n - 3) / 2 && end == TQuillWriteOutcome::Done; ++j) {
            const int code = p[std::size_t(2 + 2 * j)];
            if (code == kQuillPortDone)
                done << p[std::size_t(1 + 2 * j)];
            else if (code == kQuillNoSuchPort || code == kQuillRefused) {
                end = code == kQuillNoSuchPort ? TQuillWriteOutcome::NoSuchPort : TQuillWriteOutcome::Refused;
                failed = p[std::size_t(1 + 2 * j)];
            }
        }
        Require(out.End == end && out.Reconfigured == done && out.FailedPort == failed,
                "the write reply is walked pair by pair");
    }
    return 0;
}
