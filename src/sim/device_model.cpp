/*
 * Answers a host through a timed output queue. FromHost hands incoming bytes to OnBytes, where the
 * AT variant cuts them into commands, logs them with NoteCommand and passes them to OnCommand,
 * whose replies go through Send into m_out. They leave when the host side calls TakeDue with the
 * current time; NextDue tells it when that is worth doing. Banner repeats, garbage drips and
 * floods are timed by fields beside the queue. The lock is recursive because methods that hold it
 * call others that take it again.
 */
#include "device_model.h"
#include <chrono>

namespace orven::sim {

namespace {
qint64 NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TDeviceModel::TDeviceModel() = default;
TDeviceModel::~TDeviceModel() = default;

void TDeviceModel::HostOpened()
{
    std::lock_guard lock(m_lock);
    // A dropped link stays dropped when the port is opened again; Reconnect clears the flag.
    if (m_faults.Silent || m_dropped)
        return;
    m_out.clear();
    m_flooding = false;
    const qint64 now = MonotonicMs();
    m_nextDrip = m_faults.DripMs > 0 ? now + m_faults.DripMs : -1;
    ScheduleBanner(now + m_bannerDelay);
}

// Repeats are counted from the planned time, not from when the banner was collected: delay 300 and
// repeat 1000 give banners at 300, 1300 and 2300 ms after the open.
void TDeviceModel::ScheduleBanner(qint64 at)
{
    m_out.push_back({at, m_faults.GarbageBeforeBanner + Banner(), false, true});
    m_nextBanner = m_bannerRepeat > 0 ? at + m_bannerRepeat : -1;
}

void TDeviceModel::CancelBanner()
{
    std::erase_if(m_out, [](const TOut& o) { return o.banner; });
    m_nextBanner = -1;
}

void TDeviceModel::HostClosed()
{
    std::lock_guard lock(m_lock);
    m_out.clear();
    m_nextBanner = -1;
    m_flooding = false;
    m_nextDrip = -1;
}

void TDeviceModel::Restart()
{
    std::lock_guard lock(m_lock);
    if (m_faults.Silent || m_dropped)
        return;
    ScheduleBanner(MonotonicMs());
}

void TDeviceModel::HostLineSettings(const TLineSettings& settings)
{
    std::lock_guard lock(m_lock);
    m_settings = settings;
}

TLineSettings TDeviceModel::HostSettings() const
{
    std::lock_guard lock(m_lock);
    return m_settings;
}

void TDeviceModel::FromHost(const QByteArray& data)
{
    std::lock_guard lock(m_lock);
    if (m_dropped || m_faults.Silent)
        return;
    if (!AcceptsLine(m_settings))
        return;
    // Send stamps this time on whatever OnBytes queues. Putting it back to -1 marks output queued
    // outside this call as unasked.
    m_askedUs = NowUs();
    OnBytes(data);
    m_askedUs = -1;
}

QByteArray TDeviceModel::TakeDue(qint64 nowMs)
{
    std::lock_guard lock(m_lock);
    if (m_nextBanner >= 0 && m_nextBanner <= nowMs && !m_dropped && !m_faults.Silent)
        ScheduleBanner(m_nextBanner);
    QByteArray out;
    while (!m_out.empty() && m_out.front().due <= nowMs) {
        // What was collected before the drop is still returned; what was queued behind it is lost.
        if (m_out.front().drop) {
            m_dropped = true;
            m_out.clear();
            break;
        }
        if (m_out.front().askedUs >= 0) {
            // Answers held together (an echo and its reply) count once.
            const qint64 now = NowUs();
            // Time counts from the later of the request and the previous answer. Asked at 1000,
            // with the echo out at 1500 and the reply at 1510, this adds 500 and then 10, not 500
            // and 510.
            m_answerUs += qMax<qint64>(0, now - qMax(m_out.front().askedUs, m_answeredUs));
            m_answeredUs = now;
        }
        out += m_out.front().data;
        m_out.pop_front();
    }
    if (m_dropped)
        return out;
    if (m_flooding)
        out += FloodPiece();
    if (m_nextDrip >= 0 && m_nextDrip <= nowMs) {
        out += '#';
        // Counted from this call, so a late caller gets one byte and no backlog: with DripMs 100,
        // a byte due at 1000 but taken at 1250 is followed by one at 1350.
        m_nextDrip = nowMs + m_faults.DripMs;
    }
    return out;
}

QByteArray TDeviceModel::FloodPiece()
{
    // About 1 KiB per call: the host's reads pace the flood.
    QByteArray out;
    // Bytes win when both flood faults are set. The counter runs on between calls, so the letters
    // continue: after 1024 bytes from A the next piece starts with K.
    if (m_faults.FloodBytes) {
        out.reserve(1024);
        for (int i = 0; i < 1024; ++i)
            out += char('A' + (m_floodCount++ % 26));
        return out;
    }
    while (out.size() < 1024)
        out += "+NOISE: " + QByteArray::number(m_floodCount++) + "\r\n";
    return out;
}

// Gives the earliest of queue front, banner repeat and drip, or -1 when nothing is planned. A
// flooding device has output at any time, so its answer is now.
qint64 TDeviceModel::NextDue() const
{
    std::lock_guard lock(m_lock);
    if (m_flooding && !m_dropped)
        return MonotonicMs();
    qint64 due = m_out.empty() ? -1 : m_out.front().due;
    if (m_nextBanner >= 0 && (due < 0 || m_nextBanner < due))
        due = m_nextBanner;
    if (m_nextDrip >= 0 && (due < 0 || m_nextDrip < due))
        due = m_nextDrip;
    return due;
}

bool TDeviceModel::Dropped() const
{
    std::lock_guard lock(m_lock);
    return m_dropped;
}

// The command count starts again too, otherwise a DropAfter already used up would drop the link at
// the next command.
void TDeviceModel::Reconnect()
{
    std::lock_guard lock(m_lock);
    m_dropped = false;
    m_commands = 0;
}

namespace {

// A setting's name as KeepsOld compares it: "$FRIEND", "friend" and "FRIEND" meet.
QString BareName(const QString& name)
{
    const bool sign = name.startsWith(QLatin1Char('+')) || name.startsWith(QLatin1Char('$'))
                      || name.startsWith(QLatin1Char('%'));
    return (sign ? name.mid(1) : name).toUpper();
}

} // namespace

bool TDeviceModel::CanKeep(const QString& name) const
{
    const QString bare = BareName(name);
    for (const QString& known : KeptNames())
        if (BareName(known) == bare)
            return true;
    return false;
}

bool TDeviceModel::KeepsOld(const QString& name) const
{
    const QString kept = Faults().KeepsOld;
    return !kept.isEmpty() && BareName(kept) == BareName(name);
}

void TDeviceModel::SetFaults(const TFaults& faults)
{
    if (!faults.KeepsOld.isEmpty() && !CanKeep(faults.KeepsOld))
        qFatal("KeepsOld: this model keeps no setting named %s (it keeps: %s)", qPrintable(faults.KeepsOld),
               qPrintable(KeptNames().join(QStringLiteral(", "))));
    std::lock_guard lock(m_lock);
    m_faults = faults;
}

TFaults TDeviceModel::Faults() const
{
    std::lock_guard lock(m_lock);
    return m_faults;
}

void TDeviceModel::SetBannerDelay(int ms)
{
    std::lock_guard lock(m_lock);
    m_bannerDelay = ms;
}

void TDeviceModel::SetBannerRepeat(int ms)
{
    std::lock_guard lock(m_lock);
    m_bannerRepeat = ms;
}

qint64 TDeviceModel::AnswerTimeUs() const
{
    std::lock_guard lock(m_lock);
    return m_answerUs;
}

QStringList TDeviceModel::Received() const
{
    std::lock_guard lock(m_lock);
    // A list of the caller's own: a shared one, released by the caller later,
    // would let the device's next command grow the buffer in place, a
    // hand-over through Qt's reference count that thread checkers cannot see.
    return QStringList(m_received.cbegin(), m_received.cend());
}

void TDeviceModel::ClearReceived()
{
    std::lock_guard lock(m_lock);
    m_received.clear();
}

void TDeviceModel::Send(const QByteArray& data, int extraDelayMs)
{
    // A reply ready at 1050 behind a banner due at 1300 is moved to 1300, so a host that speaks
    // early gets its answer after the banner.
    qint64 due = MonotonicMs() + m_faults.ReplyDelayMs + extraDelayMs;
    if (!m_out.empty() && m_out.back().due > due)
        due = m_out.back().due;  // keep the order of output
    m_out.push_back({due, data, false, false, m_askedUs});
}

void TDeviceModel::SendDrop(int extraDelayMs)
{
    Send(QByteArray(), extraDelayMs);
    m_out.back().drop = true;
}

bool TDeviceModel::NoteCommand(const QString& command)
{
    m_received << command;
    m_nextBanner = -1;  // spoken to: no more banners
    ++m_commands;
    // The count already includes this command: with DropAfter 2 the first two are answered and the
    // third drops the link, taking replies not yet collected with it. A negative value turns the
    // fault off.
    if (m_faults.DropAfter >= 0 && m_commands > m_faults.DropAfter) {
        m_dropped = true;
        m_out.clear();
        return false;
    }
    if (m_faults.FloodLines || m_faults.FloodBytes) {
        m_flooding = true;
        return false;
    }
    return true;
}

// ---- AT devices ---------------------------------------------------------------------

void TAtDeviceModel::SetEcho(bool on)
{
    std::lock_guard lock(m_lock);
    m_echo = on;
}

void TAtDeviceModel::OnBytes(const QByteArray& data)
{
    // m_line outlives the call, so a command split over several writes is joined: "A" and then "T"
    // with CR gives AT.
    for (char c : data) {
        if (c == '\n')
            continue;
        if (c != '\r') {
            m_line += c;
            continue;
        }
        const QByteArray raw = m_line;
        const QString command = QString::fromLatin1(raw);
        m_line.clear();
        if (command.isEmpty())
            continue;
        if (!NoteCommand(command)) {
            // After a drop the rest of the data is ignored; while flooding, further commands are
            // still logged but get no answer.
            if (Dropped())
                return;
            continue;
        }
        if (m_echo)
            Send(raw + '\r');
        if (!m_faults.ErrorOn.isEmpty() && command == m_faults.ErrorOn) {
            ReplyError();
            continue;
        }
        OnCommand(command);
    }
}

void TAtDeviceModel::ReplyOk() { Send("\r\nOK\r\n"); }
void TAtDeviceModel::ReplyError() { Send("\r\nERROR\r\n"); }

void TAtDeviceModel::ReplyInfo(const QString& value)
{
    Send("\r\n" + Encode(value) + "\r\n\r\nOK\r\n");
}

void TAtDeviceModel::ReplyLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += Encode(l) + "\r\n";
    Send(out);
}

void TGenericModel::OnCommand(const QString& command)
{
    // The whole command must match: "at" gets OK, "ATI" gets ERROR.
    if (command.compare(QLatin1String("AT"), Qt::CaseInsensitive) == 0)
        ReplyOk();
    else
        ReplyError();
}

} // namespace orven::sim
