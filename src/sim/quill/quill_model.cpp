/*
 * Simulates a port switch that speaks binary packets closed by a CRC. OnBytes collects the
 * incoming bytes and takes whole requests off the front with the help of RequestLength. Build
 * makes the answer and applies the ports that a write carries, and Reply cuts or splits it before
 * sending. The faults set by a test act at several points of this path.
 */
#include "quill_model.h"

namespace orven::sim {

namespace {

bool ValidPort(const TQuillPort& p)
{
    return p.SpeedCode < kQuillSpeedCount && (p.DataBits == 7 || p.DataBits == 8)
           && (p.StopBits == 1 || p.StopBits == 2) && (p.Parity == 'N' || p.Parity == 'O' || p.Parity == 'E');
}

// Length of the request at the start of `in`, or 0 while it is not whole.
qsizetype RequestLength(const QByteArray& in)
{
    if (in.isEmpty())
        return 0;
    const auto* b = QuillBytes(in);
    // A read request with a wrong CRC also gives 0, so OnBytes has to judge by the size whether
    // waiting still makes sense.
    if (b[0] == kQuillReadCommand)
        return in.size() >= 4 && QuillCrcAccepted(b, 4) ? 4 : 0;
    // The packet holds no block count, so the CRC decides where it ends: command, blocks of 5 and
    // two CRC bytes make 8, 13, 18 or 23 bytes for one to four blocks. The shortest length whose
    // CRC fits is taken.
    if (b[0] == kQuillWriteCommand)
        for (qsizetype n = 8; n <= in.size() && n <= kQuillBufferSize; n += 5)
            if (QuillCrcAccepted(b, n))
                return n;
    return 0;
}

} // namespace

QStringList TQuillModel::KeptNames() const
{
    // These must be the names Build passes to KeepsOld, PORT1 and so on.
    QStringList names;
    for (int port = 1; port <= kQuillPorts; ++port)
        names << QStringLiteral("PORT%1").arg(port);
    return names;
}

TQuillModel::TQuillModel()
{
    // A binary device sends no banner; its (empty) one must not hold back the
    // first reply.
    SetBannerRepeat(0);
    SetBannerDelay(0);
    // Four meters on the ports: 9600 8N1, 19200 8E1, 2400 7E1, 115200 8N2.
    m_ports = {TQuillPort{7, 8, 1, 'N'}, TQuillPort{9, 8, 1, 'E'}, TQuillPort{4, 7, 1, 'E'},
               TQuillPort{13, 8, 2, 'N'}};
}

void TQuillModel::SetPort(int port, const TQuillPort& value)
{
    std::lock_guard lock(m_lock);
    if (port >= 1 && port <= kQuillPorts)
        m_ports[port - 1] = value;
}

TQuillPort TQuillModel::Port(int port) const
{
    std::lock_guard lock(m_lock);
    // A port number out of range gives the default port, 9600 8N1.
    return port >= 1 && port <= kQuillPorts ? m_ports[port - 1] : TQuillPort{};
}

void TQuillModel::SetQuillFaults(const TQuillFaults& faults)
{
    std::lock_guard lock(m_lock);
    m_quill = faults;
}

TQuillFaults TQuillModel::QuillFaults() const
{
    std::lock_guard lock(m_lock);
    return m_quill;
}

QList<QByteArray> TQuillModel::Requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

void TQuillModel::ClearRequests()
{
    std::lock_guard lock(m_lock);
    // This also starts the FaultsAfter count anew, since OnBytes counts by the size of this list.
    m_requests.clear();
    ClearReceived();
}

QByteArray TQuillModel::Answer(const QByteArray& request)
{
    std::lock_guard lock(m_lock);
    return Build(request, m_quill);
}

QByteArray TQuillModel::Build(const QByteArray& request, const TQuillFaults& f)
{
    QByteArray reply;
    const auto* b = QuillBytes(request);
    if (request.isEmpty())
        return reply;
    if (b[0] == kQuillReadCommand) {
        reply += char(kQuillReadCommand);
        for (int i = 0; i < kQuillPorts; ++i) {
            const TQuillPort& p = m_ports[i];
            // The wrong number is the next port's, wrapping at the end: block 2 says 3, block 4
            // says 1.
            const int number = i + 1 == f.WrongPortInBlock ? (i + 1) % kQuillPorts + 1 : i + 1;
            reply += char(number);
            reply += char(p.SpeedCode);
            reply += char(p.DataBits);
            reply += char(p.StopBits);
            reply += char(p.Parity);
        }
    } else {
        reply += char(kQuillWriteCommand);
        // The last two bytes are the CRC. A request of 13 bytes has blocks at 1 and 6; at 11 the
        // loop ends.
        for (qsizetype at = 1; at + 5 <= request.size() - 2; at += 5) {
            const int port = b[at];
            const TQuillPort value{b[at + 1], b[at + 2], b[at + 3], b[at + 4]};
            // The set refusal is tested first and so wins over the real checks. Each block gets
            // its own code, and a refused one does not stop those after it.
            std::uint8_t code = kQuillPortDone;
            if (port == f.RefusePort)
                code = f.RefuseCode;
            else if (port < 1 || port > kQuillPorts)
                code = kQuillNoSuchPort;
            else if (!ValidPort(value))
                code = kQuillRefused;
            else if (!KeepsOld(QStringLiteral("PORT%1").arg(port)))
                m_ports[port - 1] = value;
            // else: taken as done, and the port keeps its old line
            reply += char(port);
            reply += char(code);
        }
    }
    // Replaced before the CRC is added, so the packet is valid apart from its command byte.
    if (f.ForeignCommand >= 0)
        reply[0] = char(f.ForeignCommand);
    QuillAppendCrc(reply);
    // XOR with a value other than 0 changes the byte whatever it was.
    if (f.BadCrc)
        reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
    return reply;
}

void TQuillModel::Reply(QByteArray reply, const TQuillFaults& f)
{
    if (f.CutAfter >= 0)
        reply.truncate(f.CutAfter);
    if (f.PieceBytes <= 0) {
        Send(reply);
        return;
    }
    // A read reply has 23 bytes; with pieces of 10 and a gap of 20 ms it goes out as 10, 10 and 3
    // bytes at 0, 20 and 40 ms.
    int delay = 0;
    for (qsizetype at = 0; at < reply.size(); at += f.PieceBytes) {
        Send(reply.mid(at, f.PieceBytes), delay);
        delay += f.PieceGapMs;
    }
}

void TQuillModel::OnBytes(const QByteArray& data)
{
    const qint64 now = MonotonicMs();
    // Bytes that never formed a request are dropped once the line is quiet.
    if (!m_in.isEmpty() && now - m_lastByteMs > kQuietResetMs)
        m_in.clear();
    m_lastByteMs = now;
    m_in += data;
    while (!m_in.isEmpty()) {
        const auto first = std::uint8_t(m_in[0]);
        const qsizetype n = RequestLength(m_in);
        if (n == 0) {
            // Not the start of a request, or one that cannot become whole: skip a byte.
            const bool hopeless = (first != kQuillReadCommand && first != kQuillWriteCommand)
                                  || (first == kQuillReadCommand && m_in.size() >= 4)
                                  || m_in.size() >= kQuillBufferSize;
            if (!hopeless)
                break;
            m_in.remove(0, 1);
            continue;
        }
        const QByteArray request = m_in.left(n);
        m_in.remove(0, n);
        m_requests << request;
        if (!NoteCommand(QString::fromLatin1(request.toHex(' '))))
            continue;
        // The request at hand is already in the list: with FaultsAfter 2, the first and second are
        // answered well and the third gets the faults.
        const TQuillFaults f = m_requests.size() > m_quill.FaultsAfter ? m_quill : TQuillFaults{};
        if (f.NoReply)
            continue;
        // A raw reply bypasses Build, so a write request then changes no port; the cut and the
        // pieces still apply.
        Reply(f.RawReply.isEmpty() ? Build(request, f) : f.RawReply, f);
    }
}

} // namespace orven::sim
