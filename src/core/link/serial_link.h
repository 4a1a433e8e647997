#pragma once
#include "transport.h"
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orven {

class TExchangeLog;

// How the text of an AT command becomes bytes on the line.
enum class TCommandCharset { Ascii, Windows1251 };

// The one serial port of the program and its operations. Every operation holds
// the port lock for its whole duration and may be called from any thread; the
// port itself is opened on the thread of the job that calls ConnectPort.
class TSerialLink {
public:
    TSerialLink();
    ~TSerialLink();

    void SetSelectedPort(const QString& port);
    QString SelectedPort() const;

    // Called when an opened port does not report ready in time (rebuild the port list).
    void SetPortNotReadyHandler(std::function<void()> handler) { m_onNotReady = std::move(handler); }

    // The recorder of the calling job's exchange, or null (no log). Every
    // operation reports its bytes and events to it under the port lock.
    void SetExchangeLog(TExchangeLog* log);

    bool ConnectPort();
    // True when the port took the line settings (false: no port, or a format
    // the port cannot set).
    bool ConfigPort(qint32 baud, qint32 dataBits, qint32 stopBits, QChar parity);
    bool ConfigPortByIndex(qint32 speedIndex, qint32 dataBitsIndex, qint32 stopBitsIndex, qint32 parityIndex);
    void ClosePort();
    bool IsOpen() const;
    // The open port has gone (adapter unplugged, the other side of a
    // pseudo-terminal closed) since ConnectPort.
    bool PortLost() const;
    // The open port was lost because it has gone from the system (adapter
    // unplugged, a watched path removed). A port is often reported lost a
    // moment before the system drops it: the answer may wait up to
    // graceMs for that.
    bool PortVanished(int graceMs = 500) const;
    // Why the open port was lost, as its transport says (a network port: the
    // server closed the connection, did not answer); empty when it does not.
    QString LostReason() const;

    // One AT exchange. Line index -1 asks for the whole answer. The command is
    // sent byte for byte or not at all: in the ASCII charset it may hold only
    // printable characters (32-126); in Windows-1251 only characters that
    // charset has, none of them a control character (below 32 or 127).
    // Anything else is refused (false, nothing sent). The reply holds one
    // character per byte received (Latin-1), for the caller to decode.
    // The exchange ends at the latest kBoundFactor x the (scaled) time-out
    // after sending, holds at most kMaxReplyBytes of reply text (a longer one
    // is a garbled reply: false, the rest purged), and fails when the calling
    // job is asked to stop. A caller that expects a longer answer may allow
    // more with maxReplyBytes; the exchange's time bound then grows by the
    // time the line needs to carry the bytes allowed beyond kMaxReplyBytes.
    bool SendCommand(const QString& command, int lineIndex, int timeoutMs, QString& reply,
                     TCommandCharset charset = TCommandCharset::Ascii, qsizetype maxReplyBytes = kMaxReplyBytes);
    // The bytes SendCommand sends for a command (without the CR), or nothing
    // when the command cannot be sent byte for byte.
    static std::optional<QByteArray> EncodeCommand(const QString& command, TCommandCharset charset);

    static constexpr int kBoundFactor = 4;
    // The longest answers that are not garbage are the console's lists (up to
    // 1024 drivers) and its system log: 256 KiB holds them with room to spare
    // and still bounds what a babbling device can make the link keep.
    static constexpr qsizetype kMaxReplyBytes = 256 * 1024;
    // The most received text the link held at once during its last exchange
    // (answer lines plus bytes not yet cut into lines, or the block read).
    qsizetype PeakBuffered() const;

    // Block exchange: send, then read up to receiveLength. 0 when the block was
    // not sent completely. The read ends at the latest kBoundFactor x the
    // (scaled) time-out after sending, and when the calling job is asked to stop.
    int ExchangeBuffer(const QByteArray& send, QByteArray& receive, int receiveLength, int timeoutMs);
    int ReceiveBuffer(QByteArray& buffer, int length, int timeoutMs);

    // One listening attempt for a start-up banner: at most 65 bytes within the
    // attempt's 200 ms, however the bytes come; stores and gives the device code.
    int DetectDevice();

    std::atomic<int> DetectedDevice{0};
    // Default time-out of the AT exchange.
    static constexpr int kDefaultAtTimeout = 1000;

    // Read up to maxBytes, until that many came, nothing more arrives within
    // timeoutMs while waiting for the next piece, the deadline (monotonic ms;
    // -1: kBoundFactor x timeoutMs from now) has passed or the calling job is
    // asked to stop. Caller holds the port lock.
    QByteArray ReadBlock(int maxBytes, int timeoutMs, qint64 deadline = -1);

private:
    struct TAtResult {
        bool ok = false;
        bool garbled = false;  // more reply text than the link holds
        QString answer;
    };
    enum class TLineRead { Line, Ended, Overflow };
    TAtResult AtExchange(const QByteArray& command, int timeoutMs);
    // Next answer line; `kept` is the answer text already held.
    TLineRead ReadLine(QByteArray& line, int timeoutMs, qint64 deadline, qsizetype kept);
    // Waits for more data, at most timeoutMs and not past the deadline.
    bool WaitForData(int timeoutMs, qint64 deadline);
    void NoteBuffered(qsizetype bytes) { m_peakBuffered = qMax(m_peakBuffered, bytes); }
    // Purges the port (and says so in the exchange log).
    void PurgePort();
    // A block read, as one packet in the exchange log.
    void LogBlockRead(const QByteArray& got, int timeoutMs);
    // Why an answer did not come, for the exchange log: the port lost, a
    // stop, or else `timedOut`. Under the port lock.
    QString NoReplyText(const QString& timedOut) const;

    mutable std::mutex m_portLock;
    mutable std::mutex m_nameLock;
    QString m_selectedPort;
    std::unique_ptr<ITransport> m_port;
    bool m_portReady = false;
    QByteArray m_pending;       // received bytes not yet cut into lines
    char m_lastEnd = 0;         // last line end seen (to pair CR LF / LF CR)
    QStringList m_replyLines;
    qsizetype m_peakBuffered = 0;
    qsizetype m_replyLimit = kMaxReplyBytes;  // of the exchange under way
    TLineSettings m_line;                     // last taken by the port
    std::function<void()> m_onNotReady;
    TExchangeLog* m_log = nullptr;
};

} // namespace orven
