// The XMODEM sender against a hostile receiver: every byte the receiver
// answers (or its silence) comes from the fuzzer. Whatever it answers, the
// sender sends only well-formed packets of the file in order (block numbers
// 1..255 and then 1 again, the check of its mode), resends a block at most
// three times, sends EOT at most four times, waits for the invitation at
// most six times, moves its progress forward only, and its result says what
// happened.
#include "fuzz_common.h"
#include "tibor/xmodem.h"

using namespace orven;
using namespace orven::fuzz;

namespace {

// Computed bit by bit, high bit first, from a zero start and with no final XOR, so the packets are
// checked without the sender's own routine. For the single byte 0x01 the register starts at
// 0x0100, seven shifts bring it to 0x8000, and the eighth drops the top bit and leaves 0x1021.
quint16 CrcXmodem(const QByteArray& data)
{
    quint16 crc = 0;
    for (const char c : data) {
        crc = quint16(crc ^ (quint8(c) << 8));
        for (int i = 0; i < 8; ++i)
            crc = quint16(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Both calls append exactly one entry to Sent and one to Answers, so answers[i] is the reply to
// sent[i]. The walk in the target rests on this pairing; an empty entry in Sent marks a wait.
class THostileReceiver : public IXmodemPort {
public:
    explicit THostileReceiver(TBytes& in) : m_in(in) {}
    QByteArray Exchange(const QByteArray& data, int length, int timeoutMs) override
    {
        Require(length == 1 && timeoutMs == xmodem::kTimeoutMs, "one byte is read within 2000 ms");
        Sent << data;
        return Answer();
    }
    QByteArray Receive(int length, int timeoutMs) override
    {
        Require(length == 1 && timeoutMs == xmodem::kTimeoutMs, "one byte is read within 2000 ms");
        ++Receives;
        Sent << QByteArray();  // a wait without sending
        return Answer();
    }
    QList<QByteArray> Sent;
    QList<QByteArray> Answers;
    int Receives = 0;

private:
    // The byte 0xFE can therefore never reach the sender as data. Once the input runs out every
    // answer is empty, so the run has to end by the sender's own limits.
    QByteArray Answer()
    {
        // Past its script the receiver is silent; 0xFE stands for silence.
        const std::uint8_t b = m_in.Left() ? m_in.Byte() : 0xFE;
        const QByteArray a = b == 0xFE ? QByteArray() : QByteArray(1, char(b));
        Answers << a;
        return a;
    }
    // A reference, so the answers continue from the byte where the target stopped reading its
    // settings.
    TBytes& m_in;
};

} // namespace

ORVEN_FUZZ_TARGET(xmodem)
{
    TBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    // Sizes run from 0 to 39999. The largest makes 313 blocks of 128 bytes, enough for the block
    // number to pass 255 and start again.
    const int fileSize = (in.Byte() << 8 | in.Byte()) % 40000;
    const int stopAfter = (mode & 0x80) ? in.Byte() : -1;
    QByteArray file(fileSize, '\0');
    // The step of 31 makes each byte differ by 128 from the one a block earlier, so a packet
    // holding the neighbouring block's data fails the payload comparison.
    for (int i = 0; i < fileSize; ++i)
        file[i] = char(i * 31 + 7);
    const QByteArray request = (mode & 1) ? QByteArray("AT$UPLOAD=M23X\r") : QByteArray();

    THostileReceiver receiver(in);
    TXmodemSender sender(receiver, file);
    QList<int> progress;
    sender.Progress = [&](int p) { progress << p; };
    int asked = 0;
    // With stopAfter 2 the first two questions get false, the third and all later ones true. With
    // -1 the answer is always false.
    sender.StopRequested = [&] { return stopAfter >= 0 && asked++ >= stopAfter; };
    const TXmodemSender::TResult result = sender.Run(request);

    const int blocks = xmodem::BlockCount(file.size());
    for (int i = 1; i < progress.size(); ++i)
        Require(progress[i] >= progress[i - 1], "progress only moves forward");
    for (int p : progress)
        Require(p >= 0 && p <= blocks + 4, "progress stays within its maximum");

    // Walk what was sent.
    const QList<QByteArray>& sent = receiver.Sent;
    const QList<QByteArray>& answers = receiver.Answers;
    int i = 0;
    QByteArray invite;
    // Any byte that answers the request counts as the invitation, while the waits below accept
    // only NAK or "C". Silence here leads on to those waits.
    if (!request.isEmpty()) {
        Require(!sent.isEmpty() && sent[0] == request, "the request goes first");
        invite = answers[0];
        i = 1;
    }
    int waits = 0;
    // An unsuitable byte is dropped, but its wait still counts towards the limit.
    while (invite.isEmpty() && i < sent.size() && sent[i].isEmpty()) {
        ++waits;
        const QByteArray a = answers[i++];
        if (!a.isEmpty() && (a[0] == xmodem::kNak || a[0] == xmodem::kCrcInvite))
            invite = a;
    }
    Require(waits <= xmodem::kInviteTries, "at most six waits for the invitation");
    if (invite.isEmpty()) {
        Require(result == TXmodemSender::TResult::NoInvitation || result == TXmodemSender::TResult::Stopped,
                "no invitation, no transfer");
        Require(i == sent.size(), "nothing is sent without an invitation");
        return 0;
    }
    const bool crc = invite[0] == xmodem::kCrcInvite;
    if (i > 0 || result != TXmodemSender::TResult::Stopped)
        Require(sender.CrcMode() == crc, "\"C\" chooses CRC mode, anything else the checksum");

    // `block` is the zero-based index of the first block not yet acknowledged, and `sends` counts
    // its packets so far.
    int block = 0, sends = 0;
    bool eot = false;
    int eots = 0;
    for (; i < sent.size(); ++i) {
        const QByteArray& p = sent[i];
        if (p == QByteArray(1, xmodem::kEot)) {
            // A 300-byte file needs three acknowledged blocks (384 >= 300); an empty file may get
            // EOT at once.
            Require(block * xmodem::kBlockSize >= file.size(), "EOT only after the whole file");
            eot = true;
            ++eots;
            Require(eots <= xmodem::kEotTries, "EOT at most four times");
            continue;
        }
        Require(!eot, "nothing but EOT after EOT");
        Require(p.size() == (crc ? 133 : 132), "a packet is 132 or 133 bytes", QString::number(p.size()));
        // Index 0 gives 1, 254 gives 255, and 255 gives 1 again; 0 is never used.
        const quint8 n = quint8(block % 255 + 1);
        Require(p[0] == xmodem::kSoh && quint8(p[1]) == n && quint8(p[2]) == 255 - n, "SOH, n, 255 - n",
                QStringLiteral("block %1").arg(block));
        QByteArray payload = file.mid(qsizetype(block) * xmodem::kBlockSize, xmodem::kBlockSize);
        // Only a short last block grows: 300 bytes leave 44 in the third block, so 84 fillers
        // follow.
        payload.append(xmodem::kBlockSize - payload.size(), xmodem::kFiller);
        Require(p.mid(3, xmodem::kBlockSize) == payload, "a packet carries its block, filled with 26");
        if (crc) {
            const quint16 c = CrcXmodem(payload);
            Require(quint8(p[131]) == c >> 8 && quint8(p[132]) == (c & 0xFF), "CRC-16/XMODEM, high byte first");
        } else {
            quint8 sum = 0;
            for (char c : payload)
                sum = quint8(sum + quint8(c));
            Require(quint8(p[131]) == sum, "the checksum of the block");
        }
        ++sends;
        Require(sends <= xmodem::kBlockSends, "a block is sent at most three times");
        // Any other answer, or silence, leaves `block` alone, so the next packet must carry the
        // same block again.
        if (!answers[i].isEmpty() && answers[i][0] == xmodem::kAck) {
            ++block;
            sends = 0;
        }
    }
    Require(sender.BlocksSent() == block, "the blocks acknowledged are the blocks sent");
    switch (result) {
    case TXmodemSender::TResult::Done:
        // Nothing may follow EOT but another EOT, so the last answer belongs to the last EOT.
        Require(eots > 0 && !answers.last().isEmpty() && answers.last()[0] == xmodem::kAck
                    && block * xmodem::kBlockSize >= file.size(),
                "done only when the EOT was acknowledged");
        break;
    case TXmodemSender::TResult::BlockFailed:
        // An acknowledgement resets `sends`, so three here means the third send failed too. The
        // reported block number counts from 1.
        Require(sends == xmodem::kBlockSends && sender.FailedBlock() == block + 1
                    && sender.Message(result) == QStringLiteral("Ошибка записи блока %1 из %2").arg(block + 1).arg(blocks),
                "a failed block after three sends, named");
        break;
    case TXmodemSender::TResult::EndUnconfirmed:
        Require(eots == xmodem::kEotTries, "EOT failed after four tries");
        break;
    case TXmodemSender::TResult::Stopped:
        Require(stopAfter >= 0, "stopped only when asked");
        break;
    case TXmodemSender::TResult::NoInvitation:
        Require(false, "an invitation came");
        break;
    }
    return 0;
}
