#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

namespace orven {

// The byte stream an XMODEM transfer runs over.
class IXmodemPort {
public:
    virtual ~IXmodemPort() = default;
    // Sends `data`, then reads up to `length` bytes within `timeoutMs`.
    virtual QByteArray Exchange(const QByteArray& data, int length, int timeoutMs) = 0;
    // Reads up to `length` bytes within `timeoutMs`.
    virtual QByteArray Receive(int length, int timeoutMs) = 0;
};

namespace xmodem {
constexpr char kSoh = 1;
constexpr char kEot = 4;
constexpr char kAck = 6;
constexpr char kNak = 21;
constexpr char kCan = 24;
constexpr char kCrcInvite = 'C';
constexpr char kFiller = 26;
constexpr int kBlockSize = 128;
constexpr int kTimeoutMs = 2000;
constexpr int kInviteTries = 6;
constexpr int kBlockSends = 3;
constexpr int kEotTries = 4;
// The sender lets this much time pass after each byte of the receiver before
// it answers with a packet or EOT: a receiver may flush its input right after
// it sends its ACK, NAK or invitation, and would lose a packet that came at
// once (and wait out its time-out for the resend).
constexpr int kAnswerGapMs = 2;

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
quint16 Crc16(const QByteArray& data);
// Sum of the bytes modulo 256.
quint8 Checksum(const QByteArray& data);
// The block count used for progress and messages: size div 128 + 1.
int BlockCount(qint64 size);
// The number a block carries: 1, 2, ... 255, then 1 again (the console counts so).
quint8 BlockNumber(int index);
// One packet: SOH, n, 255 - n, the 128 data bytes (padded with 26), the check
// (CRC high byte first, or the one-byte checksum).
QByteArray Packet(quint8 number, const QByteArray& data, bool crc);
} // namespace xmodem

// The sending side of an XMODEM transfer, free of any window or port.
class TXmodemSender {
public:
    // EndUnconfirmed: every block was acknowledged, no EOT was: the file went
    // over whole, but whether the receiver kept it is not known.
    enum class TResult { Done, NoInvitation, BlockFailed, EndUnconfirmed, Stopped };

    TXmodemSender(IXmodemPort& port, QByteArray file) : m_port(port), m_file(std::move(file)) {}

    // Sends `request` (the line that makes the receiver start; may be empty),
    // waits for the invitation, sends the blocks and the EOT.
    TResult Run(const QByteArray& request);

    // Progress positions (of BlockCount + 4), as the transfer passes them.
    std::function<void(int position)> Progress;
    // Asked between steps; true ends the transfer (TResult::Stopped).
    std::function<bool()> StopRequested;

    bool CrcMode() const { return m_crc; }
    int FailedBlock() const { return m_failedBlock; }
    int BlocksSent() const { return m_sent; }
    int Resends() const { return m_resends; }
    int BlockCount() const { return xmodem::BlockCount(m_file.size()); }
    // The status text of a transfer that did not end with Done.
    QString Message(TResult result) const;

private:
    void Step(int position)
    {
        if (Progress)
            Progress(position);
    }
    bool Stop() const { return StopRequested && StopRequested(); }
    // Sends `data` after the answer gap and reads the receiver's one-byte reply.
    QByteArray Answer(const QByteArray& data);
    IXmodemPort& m_port;
    QByteArray m_file;
    bool m_crc = false;
    int m_failedBlock = 0;
    int m_sent = 0;
    int m_resends = 0;
};

} // namespace orven
