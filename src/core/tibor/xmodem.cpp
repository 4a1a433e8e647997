/*
 * Builds XMODEM packets and runs the sending side of a transfer over a port interface. Run waits
 * for the receiver's invitation, sends the file in 128-byte blocks that must each be acknowledged
 * before the next, and closes with EOT. The invitation byte settles once, for the whole transfer,
 * which check the packets carry. The counters Run leaves behind give Message its block number.
 */
#include "xmodem.h"
#include "clock.h"

namespace orven {

namespace xmodem {

quint16 Crc16(const QByteArray& data)
{
    quint16 crc = 0;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

quint8 Checksum(const QByteArray& data)
{
    quint8 sum = 0;
    for (const char byte : data)
        sum = quint8(sum + quint8(byte));
    return sum;
}

// Counts one more than the packets sent when the size is an exact multiple of 128: 300 bytes give
// 3 for 3 packets, 256 bytes give 3 for 2.
int BlockCount(qint64 size) { return int(size / kBlockSize + 1); }

// Index 0 gives 1, 254 gives 255 and 255 gives 1 again; 0 is never used as a number.
quint8 BlockNumber(int index) { return quint8(index % 255 + 1); }

QByteArray Packet(quint8 number, const QByteArray& data, bool crc)
{
    QByteArray block = data.left(kBlockSize);
    // The cut above keeps this count from going negative; the check below covers the padding too.
    block.append(kBlockSize - block.size(), kFiller);
    QByteArray packet;
    packet.reserve(kBlockSize + 5);
    packet += kSoh;
    packet += char(number);
    packet += char(255 - number);
    packet += block;
    if (crc) {
        const quint16 c = Crc16(block);
        packet += char(c >> 8);
        packet += char(c & 0xFF);
    } else {
        packet += char(Checksum(block));
    }
    return packet;
}

} // namespace xmodem

using namespace xmodem;

QByteArray TXmodemSender::Answer(const QByteArray& data)
{
    Clock::Wait(kAnswerGapMs);
    return m_port.Exchange(data, 1, kTimeoutMs);
}

TXmodemSender::TResult TXmodemSender::Run(const QByteArray& request)
{
    m_sent = 0;
    m_failedBlock = 0;
    m_resends = 0;
    // The invitation: the first byte after the request is taken whatever it is;
    // without one, NAK or "C" is waited for.
    QByteArray invite;
    if (!request.isEmpty())
        invite = m_port.Exchange(request, 1, kTimeoutMs);
    for (int miss = 0; invite.isEmpty() && miss < kInviteTries; ++miss) {
        if (Stop())
            return TResult::Stopped;
        const QByteArray got = m_port.Receive(1, kTimeoutMs);
        if (!got.isEmpty() && (got[0] == kNak || got[0] == kCrcInvite))
            invite = got;
    }
    if (invite.isEmpty())
        return TResult::NoInvitation;
    // Any first byte other than "C" selects the one-byte checksum.
    m_crc = invite[0] == kCrcInvite;
    Step(1);
    Step(2);

    for (qint64 offset = 0; offset < m_file.size(); offset += kBlockSize) {
        const int index = int(offset / kBlockSize);
        const QByteArray packet = Packet(BlockNumber(index), m_file.mid(offset, kBlockSize), m_crc);
        bool acked = false;
        // Silence and any answer but ACK are treated alike: the same packet goes out again, three
        // sends in all.
        for (int send = 0; send < kBlockSends && !acked; ++send) {
            if (Stop())
                return TResult::Stopped;
            if (send > 0)
                ++m_resends;
            const QByteArray answer = Answer(packet);
            acked = !answer.isEmpty() && answer[0] == kAck;
        }
        if (!acked) {
            m_failedBlock = index + 1;
            return TResult::BlockFailed;
        }
        ++m_sent;
        Step(m_sent + 2);
    }

    // A 300-byte file passes positions 1 to 5, then 7, which is BlockCount + 4.
    Step(m_sent + 4);
    for (int attempt = 0; attempt < kEotTries; ++attempt) {
        if (Stop())
            return TResult::Stopped;
        const QByteArray answer = Answer(QByteArray(1, kEot));
        if (!answer.isEmpty() && answer[0] == kAck)
            return TResult::Done;
    }
    return TResult::EndUnconfirmed;
}

QString TXmodemSender::Message(TResult result) const
{
    switch (result) {
    case TResult::Done: return QString();
    case TResult::NoInvitation: return QStringLiteral("Приёмник не присылает байты приглашения");
    case TResult::BlockFailed:
        return QStringLiteral("Ошибка записи блока %1 из %2").arg(m_failedBlock).arg(BlockCount());
    case TResult::EndUnconfirmed: return QStringLiteral("Ошибка отправки  EOT");
    case TResult::Stopped: return QStringLiteral("Ожидание прервано");
    }
    return QString();
}

} // namespace orven
