/*
 * Runs AT commands and binary block exchanges over one port, whatever transport the registry
 * creates for its name. ConnectPort opens the port and ConfigPort sets the line; SendCommand,
 * ExchangeBuffer, ReceiveBuffer and DetectDevice then each hold m_portLock for their whole
 * exchange, and the private helpers run under that lock without taking it. Received text passes
 * from the port through m_pending, which ReadLine cuts into lines, while block reads take their
 * bytes straight from the port. Reads are bounded twice: by a time-out for each wait and by a
 * deadline for the whole exchange.
 */
#include "serial_link.h"
#include "clock.h"
#include "exchange_log.h"
#include "line_codes.h"
#include "shell/detect.h"
#include <QStringEncoder>

namespace orven {

namespace {
const QString kEnforaBanner = QStringLiteral("AT-Command Interpreter ready");
}

TSerialLink::TSerialLink() = default;
TSerialLink::~TSerialLink() = default;

// The name has a lock of its own, so it can be set or read while a long exchange holds the port.
// An open port is not affected: the name is used when ConnectPort next opens one.
void TSerialLink::SetSelectedPort(const QString& port)
{
    std::lock_guard lock(m_nameLock);
    m_selectedPort = port;
}

QString TSerialLink::SelectedPort() const
{
    std::lock_guard lock(m_nameLock);
    return m_selectedPort;
}

// Waits for a running exchange to end, so after the return no operation of the link still writes
// to the former log.
void TSerialLink::SetExchangeLog(TExchangeLog* log)
{
    std::lock_guard lock(m_portLock);
    m_log = log;
}

// Needs a port, which the callers have checked. Text already moved to m_pending is not touched;
// callers clear that themselves.
void TSerialLink::PurgePort()
{
    m_port->Purge();
    if (m_log)
        m_log->Event(QStringLiteral("очистка буферов порта"));
}

bool TSerialLink::IsOpen() const
{
    std::lock_guard lock(m_portLock);
    return m_port && m_port->IsOpen();
}

bool TSerialLink::PortLost() const
{
    std::lock_guard lock(m_portLock);
    return m_port && m_port->Lost();
}

QString TSerialLink::LostReason() const
{
    std::lock_guard lock(m_portLock);
    return m_port && m_port->Lost() ? m_port->ErrorString() : QString();
}

// Tells a port that has gone from the system from one that was lost but is still present. No lock
// is held during the wait, so other threads can use the link meanwhile.
bool TSerialLink::PortVanished(int graceMs) const
{
    const QString name = SelectedPort();
    const TPortRegistry& ports = TPortRegistry::Instance();
    // A virtual port goes only when the program drops it: no waiting there.
    if (!PortLost() || !ports.Watched(name) || ports.VirtualDevice(name))
        return false;
    // The registry may notice the removal later than the port does, hence the grace time; with 0
    // ms the presence is checked once.
    const qint64 deadline = MonotonicMs() + graceMs;
    while (ports.Present(name)) {
        if (MonotonicMs() >= deadline || !Clock::Wait(20))
            return false;
    }
    return true;
}

bool TSerialLink::ConnectPort()
{
    std::unique_lock lock(m_portLock);
    // A port already open is kept as it is, even if another name has been selected since.
    if (m_port && m_port->IsOpen()) {
        m_portReady = true;
        return true;
    }
    m_portReady = false;
    const QString name = SelectedPort();
    if (name.isEmpty())
        return false;
    m_port = TPortRegistry::Instance().Create(name);
    // Called only within the link's operations, under the port lock.
    m_port->SetEventSink([this](const QString& text) {
        // Looks at m_log at the time of the event, so a log set after the port was opened receives
        // it too.
        if (m_log)
            m_log->Event(text);
    });
    if (!m_port->Open() || m_port->LastError() != 0) {
        if (m_log)
            m_log->Event(QStringLiteral("порт %1 не открылся: %2").arg(name, m_port->ErrorString()));
        // Dropped only after its error text was logged. With no port left, PortLost answers false
        // for a port that failed to open.
        m_port.reset();
        return false;
    }
    if (m_log)
        m_log->Event(QStringLiteral("порт %1 открыт").arg(name));
    // The port reports "connected" as soon as the open succeeds.
    m_portReady = m_port->IsOpen();
    // Checks readiness again after each of up to ten sleeps of 500 ms, then gives up.
    for (int sleeps = 0; !m_portReady; ++sleeps) {
        if (sleeps == 10) {
            m_port->Close();
            m_port.reset();
            // Released before the callback, which may call methods of this link that take the same
            // lock.
            lock.unlock();
            if (m_onNotReady)
                m_onNotReady();
            return false;
        }
        if (!Clock::Sleep(500)) {
            // The job was asked to stop while it waited.
            m_port->Close();
            m_port.reset();
            return false;
        }
        m_portReady = m_port->IsOpen();
    }
    // Text left from an earlier connection, or half of its CR LF pair, must not reach the first
    // answer of this one.
    m_pending.clear();
    m_lastEnd = 0;
    return true;
}

bool TSerialLink::ConfigPort(qint32 baud, qint32 dataBits, qint32 stopBits, QChar parity)
{
    std::lock_guard lock(m_portLock);
    if (!m_port)
        return false;
    TLineSettings s;
    s.Baud = baud;
    s.DataBits = dataBits;
    const char p = parity.toUpper().toLatin1();
    // 'e' is taken as 'E'; a parity other than odd or even becomes none, and a stop bit count
    // other than 2 becomes 1.
    s.Parity = (p == 'O' || p == 'E') ? p : 'N';
    s.StopBits = stopBits == 2 ? 2 : 1;
    const bool ok = m_port->Configure(s);
    if (m_log)
        m_log->Event(TExchangeLog::LineSettingsText(s.Baud, s.DataBits, s.Parity, s.StopBits)
                     + (ok ? QString() : QStringLiteral(" (порт не принял)")));
    if (!ok)
        return false;
    // Kept only once the port has accepted it, since AtExchange works out the time per byte from
    // it.
    m_line = s;
    return true;
}

bool TSerialLink::ConfigPortByIndex(qint32 speedIndex, qint32 dataBitsIndex, qint32 stopBitsIndex,
                                    qint32 parityIndex)
{
    return ConfigPort(IndexToSpeed(speedIndex), IndexToDataBits(dataBitsIndex), IndexToStopBits(stopBitsIndex),
                      IndexToParity(parityIndex));
}

// The port object goes too, and with it the reason of a loss: PortLost and LostReason have to be
// asked before this.
void TSerialLink::ClosePort()
{
    std::lock_guard lock(m_portLock);
    m_portReady = false;
    if (m_port) {
        m_port->Close();
        m_port.reset();
        if (m_log)
            m_log->Event(QStringLiteral("порт закрыт"));
    }
    m_pending.clear();
}

qsizetype TSerialLink::PeakBuffered() const
{
    std::lock_guard lock(m_portLock);
    return m_peakBuffered;
}

// Waits for the shorter of the time-out and what the deadline leaves: 1000 ms with 300 ms left
// waits 300. A stop during the wait gives false even if data came.
bool TSerialLink::WaitForData(int timeoutMs, qint64 deadline)
{
    if (!m_port || !m_port->IsOpen() || Clock::Interrupted())
        return false;
    const qint64 left = deadline - MonotonicMs();
    if (left <= 0)
        return false;
    return m_port->WaitForData(int(qMin<qint64>(timeoutMs, left))) && !Clock::Interrupted();
}

// The time-out bounds each silence, the deadline the whole read. A negative deadline is replaced
// by kBoundFactor time-outs from now. The result may be shorter than asked, or empty.
QByteArray TSerialLink::ReadBlock(int maxBytes, int timeoutMs, qint64 deadline)
{
    if (deadline < 0)
        deadline = MonotonicMs() + qint64(kBoundFactor) * timeoutMs;
    QByteArray out;
    if (!m_port)
        return out;
    while (out.size() < maxBytes) {
        // Reads before waiting, so bytes the port already holds are taken even when the time has
        // run out.
        out += m_port->Read(maxBytes - out.size());
        NoteBuffered(out.size());
        if (out.size() >= maxBytes)
            break;
        if (!WaitForData(timeoutMs, deadline))
            break;
    }
    return out;
}

// Gives one line without its end and leaves what follows in m_pending for the next call. `kept` is
// the size of the answer gathered so far, so the reply limit covers both.
TSerialLink::TLineRead TSerialLink::ReadLine(QByteArray& line, int timeoutMs, qint64 deadline, qsizetype kept)
{
    while (true) {
        // A line ends at CR, LF, CR LF or LF CR: the byte that completes a pair
        // with the previous line end is dropped.
        if (m_lastEnd && !m_pending.isEmpty()) {
            const char c = m_pending[0];
            if ((m_lastEnd == '\r' && c == '\n') || (m_lastEnd == '\n' && c == '\r'))
                m_pending.remove(0, 1);
            // Just one byte is checked against the last line end, so blank lines survive:
            // "A\r\r\nB" gives "A", an empty line and "B". If the pair is cut between two reads,
            // the check waits for the next byte.
            m_lastEnd = 0;
            continue;
        }
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const char c = m_pending[i];
            if (c == '\r' || c == '\n') {
                line = m_pending.left(i);
                m_pending.remove(0, i + 1);
                m_lastEnd = c;
                return TLineRead::Line;
            }
        }
        // No line end in what is held: read more, but never past the limit.
        const qsizetype room = m_replyLimit - kept - m_pending.size();
        // With a limit of 1000, 600 bytes kept and 300 held without a line end, at most 100 more
        // are read before this reports an overflow.
        if (room <= 0)
            return TLineRead::Overflow;
        if (!WaitForData(timeoutMs, deadline))
            return TLineRead::Ended;
        const QByteArray got = m_port->Read(qMin<qsizetype>(room, 4096));
        if (m_log)
            m_log->Received(got);
        m_pending += got;
        NoteBuffered(kept + m_pending.size());
    }
}

// Sends the command and gathers lines until one is exactly OK or ERROR. On ERROR, a time-out or an
// overflow `ok` stays false, but the lines that came are still in the answer.
TSerialLink::TAtResult TSerialLink::AtExchange(const QByteArray& command, int timeoutMs)
{
    TAtResult result;
    if (!m_port || !m_port->IsOpen())
        return result;
    // Bytes allowed beyond the usual limit get the time the line needs for them.
    const qint64 extraBytes = qMax<qint64>(0, m_replyLimit - kMaxReplyBytes);
    // Start bit, data, parity and stop bits: 10 for 8N1, 12 for 8E2.
    const int bitsPerByte = 1 + m_line.DataBits + (m_line.Parity == 'N' ? 0 : 1) + m_line.StopBits;
    // At 115200 baud 8N1, 11520 bytes beyond the usual limit add 11520 * 10 * 1000 / 115200 = 1000
    // ms. The lower bound of 1 keeps the division from failing on a speed of 0.
    const qint64 deadline = MonotonicMs() + qint64(kBoundFactor) * timeoutMs +
                            extraBytes * bitsPerByte * 1000 / qMax<qint32>(1, m_line.Baud);
    const QByteArray bytes = command + '\r';
    if (m_log)
        m_log->Sent(bytes);
    if (m_port->Write(bytes) != bytes.size()) {
        if (m_log)
            m_log->Event(NoReplyText(QStringLiteral("команда не отправлена")));
        return result;
    }
    QByteArray line;
    while (true) {
        TLineRead read = ReadLine(line, timeoutMs, deadline, result.answer.size());
        // A line is kept with CR LF, which may be one byte more than it came with.
        if (read == TLineRead::Line && result.answer.size() + line.size() + 2 > m_replyLimit)
            read = TLineRead::Overflow;
        if (read == TLineRead::Overflow) {
            result.garbled = true;
            if (m_log)
                m_log->Event(QStringLiteral("ответ длиннее %1 байт: остаток сброшен").arg(m_replyLimit));
            // The rest of the long answer would otherwise be read as the start of the next one;
            // the purge reaches the port alone, so the text held here is cleared as well.
            PurgePort();
            m_pending.clear();
            m_lastEnd = 0;
            return result;
        }
        if (read == TLineRead::Ended) {
            if (m_log)
                m_log->Event(NoReplyText(QStringLiteral("ответ не завершён за %1 мс").arg(timeoutMs)));
            return result;
        }
        if (line == command)
            continue;  // echo
        // Latin-1 makes one character of each byte, so the length of the answer can be counted
        // against the limit in bytes.
        result.answer += QString::fromLatin1(line) + QStringLiteral("\r\n");
        if (line == "OK") {
            result.ok = true;
            return result;
        }
        if (line == "ERROR")
            return result;
    }
}

std::optional<QByteArray> TSerialLink::EncodeCommand(const QString& command, TCommandCharset charset)
{
    QByteArray bytes;
    if (charset == TCommandCharset::Ascii) {
        bytes.reserve(command.size());
        for (const QChar c : command) {
            // Control characters are refused because a CR inside the text would end the command
            // early and make the device read the rest as another one.
            if (c.unicode() < 32 || c.unicode() > 126)
                return std::nullopt;
            bytes += char(c.unicode());
        }
        return bytes;
    }
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        return std::nullopt;
    // The conversion takes place on this assignment, not in encode() itself, so hasError() has a
    // result only after it.
    bytes = encoder.encode(command);
    if (encoder.hasError())
        return std::nullopt;
    // Cyrillic letters lie above 127 and pass; without the cast they could be negative and look
    // like control characters.
    for (const char c : bytes)
        if (uchar(c) < 32 || uchar(c) == 127)
            return std::nullopt;
    return bytes;
}

// For lineIndex -1 `reply` is the whole answer, otherwise that one line counted from 0; an index
// outside the answer clears it and fails. A command that cannot be encoded fails before anything
// is sent and leaves `reply` as it was.
bool TSerialLink::SendCommand(const QString& command, int lineIndex, int timeoutMs, QString& reply,
                              TCommandCharset charset, qsizetype maxReplyBytes)
{
    const std::optional<QByteArray> bytes = EncodeCommand(command, charset);
    if (!bytes)
        return false;
    std::lock_guard lock(m_portLock);
    m_replyLimit = maxReplyBytes;
    m_replyLines.clear();
    m_peakBuffered = 0;
    // What came before the command must not be taken for its answer.
    if (m_port && m_port->IsOpen()) {
        PurgePort();
        m_pending.clear();
    }
    const TAtResult r = AtExchange(*bytes, Clock::Timeout(timeoutMs));
    if (m_log)
        m_log->EndReceive();
    reply = r.answer;
    if (r.garbled)
        return false;
    // Tested before `ok`, so the banner counts as success without a final OK and whatever line was
    // asked for; m_replyLines stays empty then.
    if (reply.contains(kEnforaBanner)) {
        reply = kEnforaBanner;
        return true;
    }
    if (!r.ok)
        return false;
    m_replyLines = reply.split(QStringLiteral("\r\n"));
    if (!m_replyLines.isEmpty() && m_replyLines.last().isEmpty())
        m_replyLines.removeLast();  // after the final CR LF
    const int n = m_replyLines.size();
    if (lineIndex == -1 && n > 0)
        return true;
    if (lineIndex >= 0 && lineIndex < n) {
        reply = m_replyLines[lineIndex];
        // An answer often begins with an empty line: "\r\n+CSQ: 20\r\n\r\nOK\r\n" splits into "",
        // "+CSQ: 20", "" and "OK", so index 0 gives "+CSQ: 20".
        if (reply.isEmpty() && lineIndex + 1 < n)
            reply = m_replyLines[lineIndex + 1];
        return reply != QLatin1String("ERROR");
    }
    reply.clear();
    return false;
}

// Returns the number of bytes received, possibly fewer than asked. With no open port or a failed
// write it is 0 and `receive` is left as it was.
int TSerialLink::ExchangeBuffer(const QByteArray& send, QByteArray& receive, int receiveLength, int timeoutMs)
{
    std::lock_guard lock(m_portLock);
    m_peakBuffered = 0;
    if (!m_port || !m_port->IsOpen())
        return 0;
    const int timeout = Clock::Timeout(timeoutMs);
    // Set before the write, so the time spent sending comes off the same bound as the answer.
    const qint64 deadline = MonotonicMs() + qint64(kBoundFactor) * timeout;
    if (m_log)
        m_log->SentBlock(send);
    const qint64 written = m_port->Write(send);
    if (written != send.size() || m_port->LastError() != 0) {
        if (m_log)
            m_log->Event(QStringLiteral("блок не отправлен"));
        return 0;
    }
    receive = ReadBlock(receiveLength, timeout, deadline);
    LogBlockRead(receive, timeout);
    return receive.size();
}

// A loss is named before a stop, and `timedOut` is used when neither holds.
QString TSerialLink::NoReplyText(const QString& timedOut) const
{
    // A lost port and a stop end the wait before its time: said as what they are.
    if (m_port && m_port->Lost())
        return QStringLiteral("связь с портом потеряна, ответа нет");
    if (Clock::Interrupted())
        return QStringLiteral("ожидание ответа прервано");
    return timedOut;
}

void TSerialLink::LogBlockRead(const QByteArray& got, int timeoutMs)
{
    if (!m_log)
        return;
    if (got.isEmpty())
        m_log->Event(NoReplyText(QStringLiteral("нет ответа за %1 мс").arg(timeoutMs)));
    else
        m_log->ReceivedBlock(got);
}

int TSerialLink::ReceiveBuffer(QByteArray& buffer, int length, int timeoutMs)
{
    std::lock_guard lock(m_portLock);
    m_peakBuffered = 0;
    const int timeout = Clock::Timeout(timeoutMs);
    buffer = ReadBlock(length, timeout);
    LogBlockRead(buffer, timeout);
    return buffer.size();
}

int TSerialLink::DetectDevice()
{
    std::lock_guard lock(m_portLock);
    int code = 0;
    if (m_port && m_port->IsOpen()) {
        PurgePort();
        m_pending.clear();
        m_peakBuffered = 0;
        if (Clock::Sleep(10)) {
            // The attempt ends at its own time whatever arrives: a device that
            // drips a byte now and then must not stretch the banner wait.
            const int timeout = Clock::Timeout(200);
            if (m_log)
                m_log->Event(QStringLiteral("ожидание заставки устройства: до 65 байт, %1 мс").arg(timeout));
            // The deadline equals the single time-out: with 200 ms, a byte that comes after 190
            // leaves 10 ms for the rest.
            const QByteArray got = ReadBlock(65, timeout, MonotonicMs() + timeout);
            if (m_log) {
                // Logged as text, not as a block; ending the receive writes out a banner that has
                // no line end yet.
                m_log->Received(got);
                m_log->EndReceive();
            }
            // A full 65 bytes end the read early, so there was no time-out to note.
            if (got.size() < 65 && !Clock::Interrupted())
                Clock::NoteWait(200);  // the listening read ended in its time-out
            code = DeviceCodeFromBanner(got);
        }
    }
    // Set to 0 as well when the port is closed or the pause was broken off, so an earlier result
    // does not linger.
    DetectedDevice = code;
    return code;
}

} // namespace orven
