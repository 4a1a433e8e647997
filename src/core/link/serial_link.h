#pragma once
#include "transport.h"
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace orven {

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

    bool ConnectPort();
    void ConfigPort(qint32 baud, qint32 dataBits, qint32 stopBits, QChar parity);
    void ConfigPortByIndex(qint32 speedIndex, qint32 dataBitsIndex, qint32 stopBitsIndex, qint32 parityIndex);
    void ClosePort();
    bool IsOpen() const;

    // One AT exchange. Line index -1 asks for the whole answer. A command that
    // holds CR or LF is refused (false, nothing sent).
    bool SendCommand(const QString& command, int lineIndex, int timeoutMs, QString& reply);

    // Block exchange: send, then read up to receiveLength. 0 when the block was
    // not sent completely.
    int ExchangeBuffer(const QByteArray& send, QByteArray& receive, int receiveLength, int timeoutMs);
    int ReceiveBuffer(QByteArray& buffer, int length, int timeoutMs);

    // One listening attempt for a start-up banner; stores and gives the device code.
    int DetectDevice();

    std::atomic<int> DetectedDevice{0};
    // Default time-out of the AT exchange.
    static constexpr int kDefaultAtTimeout = 1000;

    // Read up to maxBytes, until that many came or nothing more arrives within
    // timeoutMs while waiting for the next piece. Caller holds the port lock.
    QByteArray ReadBlock(int maxBytes, int timeoutMs);

private:
    struct TAtResult {
        bool ok = false;
        QString answer;
    };
    TAtResult AtExchange(const QString& command, int timeoutMs);
    bool ReadLine(QString& line, int timeoutMs);

    mutable std::mutex m_portLock;
    mutable std::mutex m_nameLock;
    QString m_selectedPort;
    std::unique_ptr<ITransport> m_port;
    bool m_portReady = false;
    QByteArray m_pending;       // received bytes not yet cut into lines
    char m_lastEnd = 0;         // last line end seen (to pair CR LF / LF CR)
    QStringList m_replyLines;
    std::function<void()> m_onNotReady;
};

} // namespace orven
