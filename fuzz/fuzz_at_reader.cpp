// The AT answer reader: one command sent, the device's bytes (cut into pieces
// of a fuzzed size) read back as lines. The answer must be the one the rules
// of the AT exchange give, worked out here from the same bytes: lines end at
// CR, LF, CR LF or LF CR; the echo is dropped; "OK" ends with success,
// "ERROR" with failure; the Enfora banner anywhere wins; the chosen line, or
// the next one when it is empty. Besides, the link never holds more than its
// limit: an answer longer than that is refused, whatever else it holds.
// Mode byte: bits 0-2 the line asked for (-1 to 6), bits 3-4 the command,
// bits 5-7 all set: filler lines up to near the limit; then the piece size;
// then the bytes.
#include "fuzz_common.h"
#include "link/serial_link.h"
#include <memory>

using namespace orven;
using namespace orven::fuzz;

namespace {

const char* const kCommands[] = {"AT", "AT$VERSION?", "AT$ABLIST", "AT$PORT1?"};
const QString kBanner = QStringLiteral("AT-Command Interpreter ready");

struct TExpected {
    bool Ended = false;  // "OK" or "ERROR" came
    bool Ok = false;
    QString Answer;      // lines kept, each with CR LF
    qsizetype Longest = 0;  // the answer text as it grew, at its largest
};

// The answer the exchange rules give for `stream` (unlimited).
TExpected Reference(const QByteArray& stream, const QByteArray& command)
{
    TExpected e;
    QByteArray line;
    char lastEnd = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const char c = stream[i];
        if (lastEnd) {
            const char prev = lastEnd;
            lastEnd = 0;
            if ((prev == '\r' && c == '\n') || (prev == '\n' && c == '\r'))
                continue;
        }
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lastEnd = c;
        if (line != command) {
            e.Answer += Latin1(line) + QStringLiteral("\r\n");
            e.Longest = e.Answer.size();
            if (line == "OK" || line == "ERROR") {
                e.Ended = true;
                e.Ok = line == "OK";
                return e;
            }
        }
        line.clear();
    }
    return e;
}

// What SendCommand gives for an answer within the limit.
bool Pick(const TExpected& e, int lineIndex, QString& reply)
{
    reply = e.Answer;
    if (reply.contains(kBanner)) {
        reply = kBanner;
        return true;
    }
    if (!e.Ok)
        return false;
    QStringList lines = reply.split(QStringLiteral("\r\n"));
    lines.removeLast();
    const int n = lines.size();
    if (lineIndex == -1)
        return true;
    if (lineIndex < n) {
        reply = lines[lineIndex];
        if (reply.isEmpty() && lineIndex + 1 < n)
            reply = lines[lineIndex + 1];
        return reply != QLatin1String("ERROR");
    }
    reply.clear();
    return false;
}

} // namespace

ORVEN_FUZZ_TARGET(at_reader)
{
    EnsureApp();
    // Time-outs long enough that a loaded machine never cuts an exchange
    // short; the device drops the link after its last byte, so no exchange
    // waits for them.
    FastClock(0.05);
    TBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    const int lineIndex = (mode & 7) - 1;
    const QByteArray command = kCommands[(mode >> 3) & 3];
    const bool nearLimit = (mode & 0xE0) == 0xE0;  // one input in eight: slow
    const int chunk = in.Byte() % 33;
    QByteArray stream;
    if (nearLimit) {
        // Lines that bring the answer close to the limit, so that the rest
        // crosses it somewhere.
        const QByteArray filler = QByteArray(126, 'x') + "\r\n";
        const qsizetype lines = (TSerialLink::kMaxReplyBytes - 512) / filler.size();
        stream.reserve(lines * filler.size() + qsizetype(in.Left()));
        for (qsizetype i = 0; i < lines; ++i)
            stream += filler;
    }
    stream += in.Rest();

    auto device = std::make_shared<TScriptedDevice>();
    device->Replies = {stream};
    device->Chunk = nearLimit ? 0 : chunk;
    device->DropWhenDone = true;
    TPortRegistry::Instance().AddVirtual(QStringLiteral("FUZZ-AT"), device);
    TSerialLink link;
    link.SetSelectedPort(QStringLiteral("FUZZ-AT"));
    Require(link.ConnectPort(), "the scripted port opens");
    QString reply = QStringLiteral("untouched");
    const bool result = link.SendCommand(QString::fromLatin1(command), lineIndex, 5000, reply);
    const qsizetype peak = link.PeakBuffered();
    link.ClosePort();

    const TExpected e = Reference(stream, command);
    const QString detail = QStringLiteral("line %1, result %2, reply %3 bytes").arg(lineIndex).arg(result).arg(reply.size());
    Require(peak <= TSerialLink::kMaxReplyBytes, "the link holds at most its limit", detail);
    Require(reply.size() <= TSerialLink::kMaxReplyBytes, "a reply is never longer than the limit", detail);
    for (QChar c : reply)
        Require(c.unicode() < 256, "a reply holds one character per byte", detail);
    if (e.Longest > TSerialLink::kMaxReplyBytes) {
        Require(!result, "an answer longer than the limit is refused", detail);
        return 0;
    }
    QString expected;
    const bool expectedResult = Pick(e, lineIndex, expected);
    // Within the limit, and far enough from it that no read may have gone
    // past it, the answer is exactly the reference's.
    if (e.Longest + 8192 < TSerialLink::kMaxReplyBytes || result) {
        Require(result == expectedResult, "the exchange's result follows the rules", detail);
        Require(reply == expected, "the reply follows the rules",
                detail + QStringLiteral("\nexpected %1 bytes").arg(expected.size()));
    }
    return 0;
}
