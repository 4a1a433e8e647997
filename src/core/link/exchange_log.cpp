/*
 * Turns the bytes of an exchange into timed log lines and masks secrets before the lines reach a
 * sink. Bytes wait per direction until a line is complete, then the line is masked, cut into
 * pieces and handed to Line(), which applies the line limit. New bytes in one direction first push
 * out what the other still holds, so the log keeps the order of the exchange. Values hidden once
 * are remembered and masked in later lines and binary blocks too. The file sink locks its own
 * state, but the recorder takes no lock, so calls on one recorder must not overlap.
 */
#include "exchange_log.h"
#include "job/secrets.h"
#include "transport.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>

namespace orven {

namespace {

// Held around every use of DefaultSink(), which does no locking itself.
std::mutex g_defaultLock;
std::shared_ptr<IExchangeSink>& DefaultSink()
{
    static std::shared_ptr<IExchangeSink> sink;
    return sink;
}

// The same length for every value, so the mask does not show how long the secret is.
const QByteArray kMask = "****";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Printable characters and line ends only: a block shown as text.
bool IsText(const QByteArray& bytes)
{
    for (const char ch : bytes)
        if (!IsLineEnd(ch) && (uchar(ch) < 32 || uchar(ch) >= 127))
            return false;
    return true;
}

// Bytes kept of a line that does not end, before they are written anyway.
constexpr qsizetype kHoldLimit = 4096;

// Where the line's end bytes (CR, LF) begin.
qsizetype ContentEnd(const QByteArray& line)
{
    qsizetype end = line.size();
    while (end > 0 && IsLineEnd(line[end - 1]))
        --end;
    return end;
}

qsizetype FindNoCase(const QByteArray& hay, const QByteArray& needle, qsizetype from)
{
    // Signed on purpose: a needle longer than the hay makes this negative and the loop does not
    // run.
    const qsizetype last = hay.size() - needle.size();
    for (qsizetype i = from; i <= last; ++i)
        if (qstrnicmp(hay.constData() + i, needle.constData(), needle.size()) == 0)
            return i;
    return -1;
}

// The name a device answers a secret command's query with: "AT$PASSW=" is
// answered "PASSW: ...", "AT%CGPCO=" "%CGPCO: ...".
QByteArray AnswerKey(const QString& command)
{
    QByteArray key = command.toLatin1();
    if (key.startsWith("AT") || key.startsWith("at"))
        key.remove(0, 2);
    if (key.startsWith('$'))
        key.remove(0, 1);
    if (key.endsWith('='))
        key.chop(1);
    return key + ':';
}

bool IsNameChar(char c) { return std::isalnum(uchar(c)) || c == '_'; }

} // namespace

// ---- sinks -------------------------------------------------------------------------

std::shared_ptr<TFileExchangeSink> TFileExchangeSink::Open(const QString& path, bool withHex, QString* error)
{
    std::shared_ptr<TFileExchangeSink> sink(new TFileExchangeSink);
    sink->m_withHex = withHex;
    if (path != QLatin1String("-"))
        sink->m_file.setFileName(path);
    // The path "-" stands for standard error; any other path is a file whose earlier content is
    // dropped.
    const bool ok = path == QLatin1String("-")
                        ? sink->m_file.open(stderr, QIODevice::WriteOnly)
                        : sink->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (!ok) {
        if (error)
            *error = sink->m_file.errorString();
        return nullptr;
    }
    return sink;
}

void TFileExchangeSink::Append(const QStringList& lines)
{
    // The text is built before the lock is taken and written in one go, so the lines of one call
    // stay together when several threads append.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + '\n';
    std::lock_guard lock(m_lock);
    // After the first failure, or once closed, lines are dropped silently; Failure() and Close()
    // report it.
    if (!m_failure.isEmpty() || !m_file.isOpen())
        return;
    if (m_file.write(bytes) != bytes.size()) {
        Fail();
        return;
    }
    const qint64 now = MonotonicMs();
    // Flushing happens at most once per kFlushMs and only on an append, so the last lines may stay
    // buffered until the next append, Flush() or Close().
    if (now - m_lastFlushMs >= kFlushMs) {
        FlushLocked();
        m_lastFlushMs = now;
    }
}

// Called with m_lock held and straight after the failed write or flush, while errno still tells
// the reason.
void TFileExchangeSink::Fail()
{
    // The system's reason, which the file's own error text does not always keep.
    const int error = errno;
    m_failure = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : m_file.errorString();
    // What is still buffered would fail again at the close: it is let go.
    m_file.close();
}

// The caller holds m_lock, which is not recursive; that is why Append() and Close() use this and
// not Flush().
void TFileExchangeSink::FlushLocked()
{
    if (m_failure.isEmpty() && m_file.isOpen() && !m_file.flush())
        Fail();
}

void TFileExchangeSink::Flush()
{
    std::lock_guard lock(m_lock);
    FlushLocked();
}

QString TFileExchangeSink::Failure() const
{
    std::lock_guard lock(m_lock);
    return m_failure;
}

bool TFileExchangeSink::Close()
{
    std::lock_guard lock(m_lock);
    FlushLocked();
    if (m_file.isOpen())
        m_file.close();
    return m_failure.isEmpty();
}

void SetDefaultExchangeSink(std::shared_ptr<IExchangeSink> sink)
{
    // A replaced sink that nobody else holds is destroyed under this lock, so its destructor must
    // not call these two functions.
    std::lock_guard lock(g_defaultLock);
    DefaultSink() = std::move(sink);
}

std::shared_ptr<IExchangeSink> DefaultExchangeSink()
{
    std::lock_guard lock(g_defaultLock);
    return DefaultSink();
}

// ---- the recorder ------------------------------------------------------------------

TExchangeLog::TExchangeLog(std::shared_ptr<IExchangeSink> sink, const QString& title, const QString& source)
    : m_sink(std::move(sink)), m_startMs(MonotonicMs())
{
    m_withHex = m_sink && m_sink->WithHex();
    if (m_sink && m_sink->TagsSource() && !source.isEmpty())
        m_tag = QStringLiteral(" [%1]").arg(source);
    // The list is taken once, here: a command added later is not known to this log. "AT$PASSW="
    // yields the answer "PASSW:" and the item "PASSW"; "AT%CGPCO=" yields "%CGPCO:" and "CGPCO".
    for (const QString& command : SecretCommands()) {
        m_rules.append({command.toLatin1(), AnswerKey(command)});
        // "PASSW" of "AT$PASSW=" names the same secret in a list of items.
        QByteArray name = m_rules.last().answer;
        name.chop(1);
        while (!name.isEmpty() && !IsNameChar(name[0]))
            name.remove(0, 1);
        if (!name.isEmpty())
            m_secretItems.append(name);
    }
    for (const QString& name : SecretItemNames())
        m_secretItems.append(name.toLatin1());
    if (m_sink)
        m_sink->Append({QStringLiteral("# Журнал обмена: %1, начало %2")
                            .arg(title, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))});
}

TExchangeLog::~TExchangeLog()
{
    // Held bytes go first, because writing them may still raise m_dropped. The count is then
    // appended directly to the sink, since Line() would drop it past the limit.
    FlushHeld();
    if (!m_sink)
        return;
    if (m_dropped > 0)
        m_sink->Append({QStringLiteral("# Не записано строк сверх предела: %1").arg(m_dropped)});
    m_sink->Flush();
}

QString TExchangeLog::LineSettingsText(qint32 baud, int dataBits, char parity, int stopBits)
{
    return QStringLiteral("линия: %1 бод, %2%3%4").arg(baud).arg(dataBits).arg(QLatin1Char(parity)).arg(stopBits);
}

// The backslash is doubled so that a real CR, shown as \r, differs from a backslash followed by
// "r". Other bytes outside 32 to 126 become two hex digits, such as \x1b.
QString TExchangeLog::Escaped(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const uchar c = uchar(ch);
        if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\\')
            out += QLatin1String("\\\\");
        else if (c >= 32 && c < 127)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString TExchangeLog::Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Goes by size and header alone: block 5 must carry 250 next to it, as the two add up to 255. The
// checksum or CRC is not verified. Empty when the bytes are no such block.
QString TExchangeLog::XmodemBlock(const QByteArray& bytes)
{
    // SOH, number, its complement, 128 data bytes, a checksum byte or a CRC.
    if ((bytes.size() != 132 && bytes.size() != 133) || bytes[0] != 0x01 || uchar(bytes[1]) + uchar(bytes[2]) != 255)
        return {};
    return QStringLiteral("XMODEM блок %1, 128 байт, %2")
        .arg(uchar(bytes[1]))
        .arg(bytes.size() == 133 ? QStringLiteral("CRC") : QStringLiteral("контрольная сумма"));
}

void TExchangeLog::AddSecretValue(const QByteArray& value)
{
    // A very short value would match inside ordinary text, so it is hidden where it was found but
    // not remembered. The upper bound limits the work, as the whole set is searched for each line.
    if (value.size() >= kMinSecretValue && m_secretValues.size() < kMaxSecretValues)
        m_secretValues.insert(value);
}

QByteArray TExchangeLog::Hide(QByteArray bytes, TParts parts, bool learn)
{
    // Sorted, so that overlapping or touching parts join: {3, 8} and {6, 12} become {3, 12} and
    // get a single mask. Empty parts fall away.
    std::sort(parts.begin(), parts.end());
    TParts merged;
    for (const auto& p : parts) {
        if (!merged.isEmpty() && p.first <= merged.last().second)
            merged.last().second = qMax(merged.last().second, p.second);
        else if (p.first < p.second)
            merged.append(p);
    }
    // From the back, because a mask may differ in length from its value and would shift the
    // positions of parts still to be replaced.
    for (qsizetype i = merged.size() - 1; i >= 0; --i) {
        const auto [begin, end] = merged[i];
        if (learn)
            AddSecretValue(bytes.mid(begin, end - begin));
        bytes.replace(begin, end - begin, kMask);
    }
    return bytes;
}

QByteArray TExchangeLog::MaskKnownValues(const QByteArray& bytes)
{
    if (m_secretValues.isEmpty())
        return bytes;
    // A secret's own name stays readable ("password" holds the password "pass").
    TParts names;
    for (const QByteArray& n : m_secretItems)
        for (qsizetype at = FindNoCase(bytes, n, 0); at >= 0; at = FindNoCase(bytes, n, at + 1))
            names.append({at, at + n.size()});
    // An occurrence is spared only when it lies wholly inside a name: with "pass" remembered,
    // "password=pass" becomes "password=****". The search steps by one byte to catch overlapping
    // occurrences.
    TParts parts;
    for (const QByteArray& v : m_secretValues)
        for (qsizetype at = bytes.indexOf(v); at >= 0; at = bytes.indexOf(v, at + 1)) {
            const bool inName = std::any_of(names.begin(), names.end(), [&](const auto& n) {
                return at >= n.first && at + v.size() <= n.second;
            });
            if (!inName)
                parts.append({at, at + v.size()});
        }
    // Nothing is learned here: two known values that overlap would be stored as one joined value.
    return Hide(bytes, parts, false);
}

// Masks one line and keeps its end bytes, so "AT$PASSW=abcd" with a CR becomes "AT$PASSW=****"
// with the CR. `open` reports a value that reaches the end of the content and may go on in the
// next piece.
QByteArray TExchangeLog::Masked(const QByteArray& line, bool* open)
{
    const qsizetype end = ContentEnd(line);
    QByteArray content = line.left(end);
    // Where a secret value begins: after a secret command, or after the name
    // of the answer that carries it (at the start of a line).
    qsizetype from = -1;
    qsizetype lead = 0;
    while (lead < content.size() && (content[lead] == ' ' || content[lead] == '+'))
        ++lead;
    // A command is looked for anywhere in the line, an answer's name only at its start after
    // blanks and plus signs. The earliest value found wins, because everything from there to the
    // end is hidden.
    for (const TSecretRule& rule : m_rules) {
        const qsizetype at = FindNoCase(content, rule.command, 0);
        if (at >= 0 && (from < 0 || at + rule.command.size() < from))
            from = at + rule.command.size();
        if (content.size() - lead >= rule.answer.size()
            && qstrnicmp(content.constData() + lead, rule.answer.constData(), rule.answer.size()) == 0) {
            qsizetype v = lead + rule.answer.size();
            while (v < content.size() && content[v] == ' ')
                ++v;
            if (from < 0 || v < from)
                from = v;
        }
    }
    TParts hidden;
    if (from >= 0)
        hidden.append({from, content.size()});
    // A secret's item in a list: its name (not part of a longer name), "=",
    // and the value up to the next item.
    for (const QByteArray& name : m_secretItems) {
        // In "pin=1234 ,apn=net" the value runs from 4 to the comma at 9, and the trailing blank
        // is given back, leaving {4, 8}. A name inside a longer one, or one without "=" after it,
        // is passed over.
        for (qsizetype at = FindNoCase(content, name, 0); at >= 0; at = FindNoCase(content, name, at + 1)) {
            if (at > 0 && IsNameChar(content[at - 1]))
                continue;
            qsizetype v = at + name.size();
            while (v < content.size() && content[v] == ' ')
                ++v;
            if (v >= content.size() || content[v] != '=')
                continue;
            ++v;
            while (v < content.size() && content[v] == ' ')
                ++v;
            qsizetype stop = v;
            while (stop < content.size() && content[stop] != ',' && content[stop] != ';')
                ++stop;
            while (stop > v && content[stop - 1] == ' ')
                --stop;
            if (stop > v)
                hidden.append({v, stop});
        }
    }
    // A command with nothing after it yet counts as open too, since its value may come with the
    // next bytes.
    if (open)
        *open = from >= 0 || std::any_of(hidden.begin(), hidden.end(), [&](const auto& h) {
                    return h.first < h.second && h.second == content.size();
                });
    // Hide() runs first and learns the values, so a value repeated elsewhere in this same line is
    // masked as well, if it is long enough to be remembered.
    return MaskKnownValues(Hide(content, hidden, true)) + line.mid(end);
}

void TExchangeLog::Line(TDir dir, const QString& text, const QByteArray& hexOf, qint64 atMs)
{
    if (!m_sink)
        return;
    if (m_lines >= m_lineLimit) {
        // The increment makes the notice appear once: with a limit of 3, the fourth line brings
        // the notice and is counted as dropped, and the fifth is only counted.
        if (m_lines++ == m_lineLimit)
            m_sink->Append({QStringLiteral("# Предел журнала: %1 строк, дальше строки не записываются").arg(m_lineLimit)});
        ++m_dropped;
        return;
    }
    ++m_lines;
    // Indexed by the number of TDir, so the order must follow the enumeration.
    static const QString kDirs[] = {QStringLiteral("->"), QStringLiteral("<-"), QStringLiteral("--")};
    const qint64 at = atMs < 0 ? MonotonicMs() : atMs;
    // The last three texts go in with one arg() call, so a "%1" inside the logged text is not
    // taken for a place to fill.
    QString line = QStringLiteral("%1%2 %3 %4").arg(at - m_startMs, 8).arg(m_tag, kDirs[int(dir)], text);
    if (m_withHex && !hexOf.isEmpty())
        line += QLatin1String(" | ") + Hex(hexOf);
    m_sink->Append({line});
}

void TExchangeLog::TextLines(TDir dir, const QByteArray& masked, qint64 atMs)
{
    // The hex column is made from the masked bytes too, so it shows the mask and not the value.
    // All pieces of a line carry the same time.
    for (qsizetype at = 0; at < masked.size(); at += kBytesPerLine) {
        const QByteArray piece = masked.mid(at, kBytesPerLine);
        Line(dir, Escaped(piece), piece, atMs);
    }
}

void TExchangeLog::Hold(TDir dir, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    THeld& held = m_held[int(dir)];
    held.pending += bytes;
    // The size and arrival time of each portion let TakeLines() find when a line's first byte
    // came.
    held.pieces.append({bytes.size(), MonotonicMs()});
}

void TExchangeLog::Event(const QString& text)
{
    FlushHeld();
    Line(TDir::Event, text, {});
}

// Sent() and Received() each empty the other direction before holding bytes, so at most one of the
// two has something to write.
void TExchangeLog::FlushHeld()
{
    TakeLines(TDir::Sent, true);
    TakeLines(TDir::Received, true);
}

// Writes the complete lines held for `dir`; with `all`, the unfinished rest as well. A received CR
// at the very end waits, because its LF may come with the next bytes.
void TExchangeLog::TakeLines(TDir dir, bool all)
{
    THeld& held = m_held[int(dir)];
    while (!held.pending.isEmpty()) {
        // A line ends after LF, after CR LF, or after a CR that something
        // other than LF follows; a command the host sends ends with its CR.
        QByteArray& p = held.pending;
        qsizetype cut = -1;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i] == '\n') {
                cut = i + 1;
                break;
            }
            if (p[i] == '\r' && i + 1 == p.size() && dir == TDir::Sent) {
                cut = i + 1;
                break;
            }
            if (p[i] == '\r' && i + 1 < p.size()) {
                cut = p[i + 1] == '\n' ? i + 2 : i + 1;
                break;
            }
        }
        // Without a line end the bytes stay held, unless everything is asked for or kHoldLimit is
        // reached; then all of them go out as one piece.
        if (cut < 0) {
            if (!all && p.size() < kHoldLimit)
                return;
            cut = p.size();
        }
        const QByteArray line = p.left(cut);
        p.remove(0, cut);
        // The line's time is that of its first byte.
        const qint64 atMs = held.pieces.isEmpty() ? -1 : held.pieces.first().second;
        // Uses up the portions the line was made of. With 5 bytes from time 100 and 10 from time
        // 130, a line of 8 removes the first and leaves 7 of the second, so the next line is
        // stamped 130.
        for (qsizetype left = cut; left > 0 && !held.pieces.isEmpty();) {
            auto& first = held.pieces.first();
            const qsizetype used = qMin(left, first.first);
            first.first -= used;
            left -= used;
            if (first.first == 0)
                held.pieces.removeFirst();
        }
        const qsizetype end = ContentEnd(line);
        QByteArray masked;
        if (held.inSecret) {
            // The rest of a secret's value that came in an earlier piece.
            masked = (end > 0 ? kMask : QByteArray()) + line.mid(end);
            // The value goes on until a piece brings a line end: after "AT$PASSW=" was written out
            // early, "abcd" with a CR gives "****" with the CR and ends the secret.
            held.inSecret = end == line.size();
        } else {
            bool open = false;
            masked = Masked(line, &open);
            held.inSecret = open && end == line.size();
        }
        TextLines(dir, masked, atMs);
    }
}

void TExchangeLog::Sent(const QByteArray& bytes)
{
    // Recognised only when the whole block comes in one call; its data is not logged, just its
    // number and kind of check.
    const QString xmodem = XmodemBlock(bytes);
    if (!xmodem.isEmpty()) {
        FlushHeld();
        Line(TDir::Sent, xmodem, {});
        return;
    }
    // What was received before is written out first, even without a line end, to keep the order of
    // the exchange.
    TakeLines(TDir::Received, true);
    Hold(TDir::Sent, bytes);
    TakeLines(TDir::Sent, false);
}

void TExchangeLog::Received(const QByteArray& bytes)
{
    TakeLines(TDir::Sent, true);
    Hold(TDir::Received, bytes);
    TakeLines(TDir::Received, false);
}

// Lets out what would otherwise wait for more bytes, such as a prompt without a line end or a
// final CR.
void TExchangeLog::EndReceive() { FlushHeld(); }

void TExchangeLog::SentBlock(const QByteArray& bytes) { Block(TDir::Sent, bytes); }

void TExchangeLog::ReceivedBlock(const QByteArray& bytes) { Block(TDir::Received, bytes); }

void TExchangeLog::Block(TDir dir, const QByteArray& bytes)
{
    // A block of plain text (a command sent as a block, a one-letter
    // invitation) reads best as text.
    if (IsText(bytes)) {
        // The flush keeps a block from joining the text that follows it.
        dir == TDir::Sent ? Sent(bytes) : Received(bytes);
        FlushHeld();
        return;
    }
    FlushHeld();
    const QString xmodem = XmodemBlock(bytes);
    if (!xmodem.isEmpty()) {
        Line(dir, xmodem, {});
        return;
    }
    // Binary data has no lines to search for commands, so only remembered values are masked. The
    // size shown is that of the masked bytes: 10 bytes holding a 6-byte value are logged as [8].
    const QByteArray masked = MaskKnownValues(bytes);
    Line(dir, QStringLiteral("[%1] ").arg(masked.size()) + Hex(masked), {});
}

} // namespace orven
