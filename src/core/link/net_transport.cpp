/*
 * Moves a serial line's bytes over a TCP socket, either as they are or wrapped in Telnet with the
 * Com Port Control option. Open connects and, for RFC 2217, negotiates; Configure and Purge then
 * talk to the server, while Write and Read carry the device's bytes. No thread reads in the
 * background: the server's bytes are taken in by Pump, which the waits and reads call, and Decode
 * parts the Telnet traffic from the device bytes gathered in m_data. A failure while opening goes
 * through Fail, a connection that breaks in use through Drop, which sets m_lost.
 */
#include "net_transport.h"
#include "clock.h"
#include "exchange_log.h"
#include "shell/refusal_texts.h"
#include <QRegularExpression>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orven {

namespace {

const QString kRfc2217Scheme = QStringLiteral("rfc2217://");
const QString kTcpScheme = QStringLiteral("tcp://");

// Telnet (RFC 854) and its options used here.
constexpr uchar kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
// Option numbers index the per-option tables of 256 flags directly, so whatever byte a server
// sends as an option has a slot.
constexpr uchar kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// Com Port Control (RFC 2217): client commands; the server answers each with
// the command + 100 and the value it holds.
constexpr uchar kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kPurgeData = 12;
// An answer to kSetBaud (1) thus comes as 101, and one to kPurgeData (12) as 112.
constexpr uchar kServerOffset = 100;
constexpr uchar kPurgeBoth = 3;
// Options this client takes when the server offers or asks for them.
bool WeTake(uchar option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }
// Com Port is left out here: this client offers it with WILL and the server agrees with DO. A
// server that itself says WILL for it is answered DONT.
bool ServerMay(uchar option) { return option == kBinary || option == kSuppressGoAhead; }
// A server's subnegotiation longer than this is garbage and is dropped.
constexpr qsizetype kMaxSub = 64;

// Appends byte by byte, so zeros inside a sequence, such as the option kBinary or the high bytes
// of a speed, are kept.
QByteArray Bytes(std::initializer_list<uchar> bytes)
{
    QByteArray out;
    for (const uchar b : bytes)
        out += char(b);
    return out;
}

// Rounds up for messages: 3000 ms gives 3, 3001 ms gives 4, and a bound under a second is not
// shown as 0.
int Seconds(int ms) { return (ms + 999) / 1000; }

// A host name looked up on a thread of its own, so that a resolver that does
// not answer leaves the job within its bound (the look-up then ends alone).
struct TLookup {
    // Guards the fields below. Connect and the look-up thread each hold a share of this object, so
    // neither depends on the other still running.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* result = nullptr;
    // Runs when the last holder lets go. If Connect has given up by then, that is the look-up
    // thread, and an answer that came too late is freed here.
    ~TLookup()
    {
        if (result)
            freeaddrinfo(result);
    }
};

} // namespace

QString TNetAddress::Name() const
{
    const QString host = Host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(Host) : Host;
    return (Kind == TKind::Rfc2217 ? kRfc2217Scheme : kTcpScheme) + host + QLatin1Char(':') + QString::number(Port);
}

bool IsNetPort(const QString& port)
{
    return port.startsWith(kRfc2217Scheme, Qt::CaseInsensitive) || port.startsWith(kTcpScheme, Qt::CaseInsensitive);
}

std::optional<TNetAddress> ParseNetPort(const QString& port)
{
    // A host without brackets may hold no colon, so an IPv6 address has to be bracketed. One slash
    // after the port is let pass.
    static const QRegularExpression form(QStringLiteral(R"(^(rfc2217|tcp)://(\[[0-9A-Fa-f:.]+\]|[^\s:/\[\]]+):(\d{1,5})/?$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(port);
    if (!m.hasMatch())
        return std::nullopt;
    // Five digits reach 99999, so the form alone does not keep the range: 70000 matches it and is
    // turned away here, as is 0.
    const uint number = m.captured(3).toUInt();
    if (number == 0 || number > 65535)
        return std::nullopt;
    TNetAddress a;
    a.Kind = m.captured(1).compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0 ? TNetAddress::TKind::RawTcp
                                                                                    : TNetAddress::TKind::Rfc2217;
    a.Host = m.captured(2);
    // The look-up wants the bare address: "[::1]" becomes "::1".
    if (a.Host.startsWith(QLatin1Char('[')))
        a.Host = a.Host.mid(1, a.Host.size() - 2);
    a.Port = quint16(number);
    return a;
}

bool CarriesLineSettings(const QString& port)
{
    return !port.startsWith(kTcpScheme, Qt::CaseInsensitive);
}

// A name that does not parse is no error yet: m_address stays empty, and Open reports the wrong
// form.
TNetTransport::TNetTransport(const QString& port) : m_name(port), m_address(ParseNetPort(port)) {}

TNetTransport::~TNetTransport() { Close(); }

void TNetTransport::Event(const QString& text) const
{
    if (m_events)
        m_events(text);
}

// Returns false so that a caller can end with "return Fail(...)". Close leaves m_error alone,
// which lets Negotiate pass m_error itself as the reason.
bool TNetTransport::Fail(const QString& why)
{
    Close();
    m_error = why;
    NotePortOpenFailure(m_name, why);
    return false;
}

// Only the first reason counts: once the socket is gone, further calls return at once. Unlike
// Close, this keeps m_data, so bytes that came before the break can still be read.
void TNetTransport::Drop(const QString& why)
{
    if (m_fd < 0)
        return;
    m_lost = true;
    m_error = why;
    Event(reason::ConnectionLost(m_name, why));
    ::close(m_fd);
    m_fd = -1;
}

// m_lost and m_error outlive the closing, so the reason can still be asked for; Open resets them.
void TNetTransport::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_data.clear();
}

bool TNetTransport::Open()
{
    Close();
    m_lost = false;
    m_error.clear();
    m_state = TState::Data;
    // A new connection starts with the options off on both sides. Flags left from the last one
    // would make OnOption take the server's requests as already settled and leave them unanswered.
    m_us = m_him = m_usAsked = m_himAsked = m_refused = {};
    m_comPortRefused = m_binaryRefused = m_purgeUnanswered = false;
    m_awaited = m_answered = {};
    // With no confirmed line known, the first Configure sends all four settings.
    m_line.reset();
    if (!m_address)
        return Fail(reason::NetPortForm());
    if (!Connect(*m_address))
        return false;
    if (m_address->Kind == TNetAddress::TKind::Rfc2217 && !Negotiate())
        return false;
    NotePortOpenFailure(m_name, QString());
    return true;
}

bool TNetTransport::Connect(const TNetAddress& address)
{
    // One deadline covers the look-up and all the addresses tried: after a look-up of 4 s, the
    // connects share the 1 s left.
    const qint64 deadline = MonotonicMs() + kConnectMs;
    auto lookup = std::make_shared<TLookup>();
    {
        const QByteArray host = address.Host.toUtf8(), service = QByteArray::number(address.Port);
        // The blocking look-up cannot be called off, so the thread is detached and takes its own
        // copies of the host, the service and the share in the result; it may outlive this call.
        std::thread([lookup, host, service] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            const int status = getaddrinfo(host.constData(), service.constData(), &hints, &result);
            std::lock_guard lock(lookup->lock);
            lookup->status = status;
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    }
    addrinfo* found = nullptr;
    {
        std::unique_lock lock(lookup->lock);
        // Waits in short slices, because a stop of the job does not signal this condition; the
        // flag is tested again after each wake-up.
        while (!lookup->finished) {
            const qint64 left = deadline - MonotonicMs();
            if (left <= 0 || Clock::Interrupted())
                return Fail(reason::NetNoConnect(Seconds(kConnectMs)));
            lookup->done.wait_for(lock, std::chrono::milliseconds(qMin<qint64>(left, Clock::kWaitSliceMs)));
        }
        if (lookup->status != 0 || !lookup->result)
            return Fail(reason::NetHostUnknown(address.Host));
        // The list still belongs to the TLookup, which this function's share keeps alive through
        // the loop below.
        found = lookup->result;
    }
    int lastErrno = 0;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        // Non-blocking, so that connect returns at once and can be bounded; SendRaw and Pump later
        // rely on it too. Close-on-exec keeps the socket from child processes.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            while (true) {
                const qint64 left = deadline - MonotonicMs();
                // Running out of time ends the whole attempt, not just this address, as the
                // deadline is common to them.
                if (left <= 0 || Clock::Interrupted()) {
                    ::close(fd);
                    return Fail(reason::NetNoConnect(Seconds(kConnectMs)));
                }
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, int(qMin<qint64>(left, Clock::kWaitSliceMs))) > 0)
                    break;
            }
            // The socket turns writable when the connect ends either way; SO_ERROR tells whether
            // it succeeded.
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            rc = soError == 0 ? 0 : -1;
            // Puts the outcome where a connect that failed at once leaves it, so the code below
            // treats both alike.
            errno = soError;
        }
        if (rc == 0) {
            // Commands are short, and the device's answer is waited for: without this option a
            // small write could be held back until earlier data is acknowledged.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_fd = fd;
            Event(QStringLiteral("соединение с %1:%2 установлено").arg(address.Host).arg(address.Port));
            return true;
        }
        // Saved before the close, which may change errno. The reason reported in the end is that
        // of the last address tried.
        lastErrno = errno;
        ::close(fd);
    }
    if (lastErrno == ECONNREFUSED)
        return Fail(reason::NetRefused());
    return Fail(QString::fromLocal8Bit(strerror(lastErrno)));
}

// Sends all the bytes, in as many parts as the socket takes, within one bound of kAnswerMs. False
// means a broken connection or time run out; m_lost tells which.
bool TNetTransport::SendRaw(const QByteArray& bytes)
{
    qsizetype off = 0;
    const qint64 deadline = MonotonicMs() + kAnswerMs;
    while (off < bytes.size() && m_fd >= 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; the SIGPIPE sent otherwise
        // would by default end the program.
        const ssize_t n = ::send(m_fd, bytes.constData() + off, size_t(bytes.size() - off), MSG_NOSIGNAL);
        if (n > 0) {
            off += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Drop(errno == EPIPE || errno == ECONNRESET ? reason::NetClosedByServer()
                                                       : QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        // The server does not take more now: wait (bounded) until it does.
        const qint64 left = deadline - MonotonicMs();
        if (left <= 0 || Clock::Interrupted())
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, Clock::kWaitSliceMs)));
    }
    return off == bytes.size();
}

// Does one receive of up to 4096 bytes. True says that something came, perhaps only Telnet
// traffic, so callers test their own condition again.
bool TNetTransport::Pump(int ms)
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A negative time would make poll wait without end, hence the lower bound of 0.
    if (::poll(&p, 1, qMax(0, ms)) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    // A receive of 0 bytes is the server's orderly end of the connection, not an empty read.
    if (n == 0) {
        Drop(reason::NetClosedByServer());
        return false;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return false;
        Drop(errno == ECONNRESET ? reason::NetClosedByServer() : QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // On a raw port 0xFF is a byte like the others, so nothing is decoded.
    if (m_address && m_address->Kind == TNetAddress::TKind::RawTcp)
        m_data.append(buf, n);
    else
        Decode(buf, n);
    return true;
}

// The state lives in members, as a sequence may be cut between two receives: FF at the end of one
// and FF at the start of the next still give one byte FF.
void TNetTransport::Decode(const char* bytes, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(bytes[i]);
        switch (m_state) {
        case TState::Data:
            if (c == kIac)
                m_state = TState::Iac;
            else
                m_data += char(c);  // binary both ways: CR NUL and CR LF are the device's own
            break;
        case TState::Iac:
            if (c == kIac) {
                m_data += char(c);
                m_state = TState::Data;
            } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
                m_verb = c;
                m_state = TState::Verb;
            } else if (c == kSb) {
                m_sub.clear();
                m_subOverflow = false;
                m_state = TState::Sub;
            } else {
                m_state = TState::Data;  // NOP, GA, a stray SE and the like carry nothing here
            }
            break;
        case TState::Verb:
            OnOption(m_verb, c);
            m_state = TState::Data;
            break;
        case TState::Sub:
            // Past kMaxSub bytes are no longer stored, but the state runs on to the closing IAC
            // SE; leaving earlier would let the rest through as device bytes.
            if (c == kIac)
                m_state = TState::SubIac;
            else if (m_sub.size() < kMaxSub)
                m_sub += char(c);
            else
                m_subOverflow = true;
            break;
        case TState::SubIac:
            if (c == kSe) {
                if (!m_subOverflow)
                    OnSubnegotiation();
                m_state = TState::Data;
            } else if (c == kIac) {
                // A doubled 0xFF stands for one inside a value too, so m_sub holds plain values
                // that Configure can compare.
                if (m_sub.size() < kMaxSub)
                    m_sub += char(c);
                else
                    m_subOverflow = true;
                m_state = TState::Sub;
            } else {
                m_state = TState::Data;  // a broken subnegotiation: dropped
            }
            break;
        }
    }
}

// DO and DONT concern this client's side (m_us), WILL and WONT the server's (m_him). The asked
// flags tell an answer from a request: an answer to our own offer gets no reply, a request that
// changes the state does.
void TNetTransport::OnOption(uchar verb, uchar option)
{
    auto reply = [this](uchar answer, uchar opt) {
        SendRaw(Bytes({uchar(kIac), uchar(answer), uchar(opt)}));
    };
    // Only a change of state is answered, and an option this client does not
    // take is refused once: no request and no flood of them makes a loop.
    auto refuse = [&](uchar answer) {
        if (m_refused[option])
            return;
        m_refused[option] = true;
        reply(answer, option);
    };
    switch (verb) {
    case kDo:
        if (!WeTake(option))
            return refuse(kWont);
        // A DO for Suppress Go Ahead, which was not offered, is answered WILL once; the same DO
        // again finds the flag set and is passed over.
        if (!m_us[option]) {
            m_us[option] = true;
            if (!m_usAsked[option])
                reply(kWill, option);
        }
        m_usAsked[option] = false;
        break;
    case kDont:
        // Our offer was turned down. Negotiate watches these two flags to stop waiting early.
        if (m_usAsked[option]) {
            m_usAsked[option] = false;
            m_comPortRefused |= option == kComPort;
            m_binaryRefused |= option == kBinary;
        } else if (m_us[option]) {
            m_us[option] = false;
            reply(kWont, option);
        }
        m_us[option] = false;
        break;
    case kWill:
        if (!ServerMay(option))
            return refuse(kDont);
        if (!m_him[option]) {
            m_him[option] = true;
            if (!m_himAsked[option])
                reply(kDo, option);
        }
        m_himAsked[option] = false;
        break;
    case kWont:
        if (m_himAsked[option]) {
            m_himAsked[option] = false;
            // Shares its flag with a DONT for binary: the negotiation needs both directions, so
            // either refusal ends it.
            m_binaryRefused |= option == kBinary;
        } else if (m_him[option]) {
            m_him[option] = false;
            reply(kDont, option);
        }
        m_him[option] = false;
        break;
    default: break;
    }
}

void TNetTransport::OnSubnegotiation()
{
    // Only the server's answers to the Com Port commands asked for count;
    // line-state and modem-state notices, and anything else, are let pass.
    if (m_sub.size() < 2 || uchar(m_sub[0]) != kComPort)
        return;
    // 101 gives 1, the speed. A code below 100 turns negative and one above 112 falls outside the
    // table; both are dropped, as are answers nobody waits for.
    const int command = int(uchar(m_sub[1])) - kServerOffset;
    if (command < 0 || command >= int(m_awaited.size()) || !m_awaited[command])
        return;
    m_answered[command] = m_sub.mid(2);
    // What the device sent before the server purged its buffers came before
    // this answer; what follows is new.
    if (command == kPurgeData)
        m_data.clear();
}

// Tests the condition before reading, so what is already there needs no time and still counts
// after the connection broke. The slices let a stop of the job be noticed.
bool TNetTransport::WaitUntil(int ms, const std::function<bool()>& done)
{
    const qint64 deadline = MonotonicMs() + ms;
    while (!done()) {
        const qint64 left = deadline - MonotonicMs();
        if (m_fd < 0 || left <= 0 || Clock::Interrupted())
            return false;
        Pump(int(qMin<qint64>(left, Clock::kWaitSliceMs)));
    }
    return true;
}

bool TNetTransport::Negotiate()
{
    // The option, and binary transmission both ways: CR NUL, CR LF and 0xFF
    // are the device's bytes, never Telnet's line ends.
    for (const uchar option : {kComPort, kBinary}) {
        // Marked as asked before the answers are read; otherwise OnOption would take the server's
        // DO for a new request and reply to it.
        m_usAsked[option] = true;
        SendRaw(Bytes({uchar(kIac), uchar(kWill), uchar(option)}));
    }
    m_himAsked[kBinary] = true;
    SendRaw(Bytes({uchar(kIac), uchar(kDo), uchar(kBinary)}));
    const bool agreed = WaitUntil(kAnswerMs, [this] {
        return (m_us[kComPort] && m_us[kBinary] && m_him[kBinary]) || m_comPortRefused || m_binaryRefused;
    });
    // A loss comes first, as its reason says more than the missing agreement that follows from it.
    if (m_fd < 0 && m_lost)
        return Fail(m_error);
    if (m_comPortRefused)
        return Fail(reason::NetNoRfc2217());
    if (m_binaryRefused)
        return Fail(reason::NetNoBinary());
    if (!agreed)
        return Fail(reason::NetNoAnswer(Seconds(kAnswerMs)));
    Event(QStringLiteral("RFC 2217: управление портом и двоичная передача согласованы"));
    return true;
}

// Frames one command: a speed of 115200 goes out as FF FA 2C 01 00 01 C2 00 FF F0. A 0xFF in the
// value is doubled, or the server would read it as the start of a Telnet command.
void TNetTransport::SendComPort(uchar command, const QByteArray& value)
{
    QByteArray bytes = Bytes({kIac, kSb, kComPort, command});
    for (const char c : value) {
        bytes += c;
        if (uchar(c) == kIac)
            bytes += c;
    }
    bytes += char(kIac);
    bytes += char(kSe);
    // Opens OnSubnegotiation for this command and forgets an older answer. The value is kept
    // without doubling, as answers are compared after decoding.
    m_awaited[command] = value;
    m_answered[command].reset();
    SendRaw(bytes);
}

bool TNetTransport::Configure(const TLineSettings& s)
{
    if (m_fd < 0)
        return false;
    if (!m_address || m_address->Kind == TNetAddress::TKind::RawTcp) {
        Event(QStringLiteral("скорость и формат линии задаёт сервер"));
        return true;
    }
    const quint32 baud = quint32(s.Baud);
    const uchar parity = s.Parity == 'O' ? 2 : s.Parity == 'E' ? 3 : 1;
    // Only what differs from the line the server confirmed last is sent, all
    // at once; the answers come in any order.
    QList<uchar> asked;
    // When nothing differs, the list stays empty, the wait below ends at once and the line counts
    // as confirmed without any traffic.
    auto ask = [&](uchar command, const QByteArray& value, bool same) {
        if (same)
            return;
        SendComPort(command, value);
        asked << command;
    };
    const bool known = m_line.has_value();
    // Four bytes, highest first: 9600 is 00 00 25 80.
    ask(kSetBaud, Bytes({uchar(baud >> 24), uchar(baud >> 16), uchar(baud >> 8), uchar(baud)}),
        known && m_line->Baud == s.Baud);
    ask(kSetDataSize, QByteArray(1, char(s.DataBits)), known && m_line->DataBits == s.DataBits);
    ask(kSetParity, QByteArray(1, char(parity)), known && m_line->Parity == s.Parity);
    ask(kSetStopSize, QByteArray(1, char(s.StopBits == 2 ? 2 : 1)), known && m_line->StopBits == s.StopBits);
    const bool answered = WaitUntil(kAnswerMs, [&] {
        for (const uchar c : asked)
            if (!m_answered[c])
                return false;
        return true;
    });
    // The server answers with the value it holds, so an answer that differs from the one asked is
    // a refusal.
    bool taken = answered;
    for (const uchar c : asked) {
        taken = taken && m_answered[c] == m_awaited[c];
        // Done for every command asked, even after a mismatch, so that a late answer is not taken
        // for one to a later request.
        m_awaited[c].reset();
    }
    if (!answered) {
        // A server that does not answer is not there for the job any more.
        if (m_fd >= 0 && !Clock::Interrupted())
            Drop(reason::NetLineUnconfirmed(Seconds(kAnswerMs)));
        return false;
    }
    if (!taken) {
        m_line.reset();  // what the server holds now is not known
        Event(QStringLiteral("RFC 2217: сервер не принял настройки линии"));
        return false;
    }
    m_line = s;
    Event(QStringLiteral("RFC 2217: сервер подтвердил %1")
              .arg(TExchangeLog::LineSettingsText(s.Baud, s.DataBits, s.Parity, s.StopBits)));
    return true;
}

void TNetTransport::Purge()
{
    if (m_fd < 0)
        return;
    m_data.clear();
    if (m_address && m_address->Kind == TNetAddress::TKind::Rfc2217 && !m_purgeUnanswered) {
        // What came before the server's answer is dropped as it comes.
        SendComPort(kPurgeData, QByteArray(1, char(kPurgeBoth)));
        // The wait receives and decodes; OnSubnegotiation empties m_data at the answer, so bytes
        // after it, even from the same receive, are kept as new.
        const bool answered = WaitUntil(kAnswerMs, [this] { return m_answered[kPurgeData].has_value(); });
        m_awaited[kPurgeData].reset();
        if (!answered && m_fd >= 0 && !Clock::Interrupted()) {
            // From now until the next Open, purges take the local way below; otherwise each would
            // cost the full kAnswerMs.
            m_purgeUnanswered = true;
            Event(QStringLiteral("RFC 2217: сервер не подтверждает очистку буферов, она больше не запрашивается"));
            m_data.clear();
        }
    } else {
        // What has come is dropped; a server that keeps sending does not
        // keep the purge going.
        for (int reads = 0; reads < 64 && Pump(0); ++reads) {
        }
        // At most 64 reads of 4096 bytes, 262144 in all, are dropped by one purge.
        m_data.clear();
    }
}

// Gives -1 for a lost or closed port and 0 when the bytes were not all taken in time. Success
// gives the caller's own count, not the longer one after doubling, since TSerialLink compares it
// with what it passed.
qint64 TNetTransport::Write(const QByteArray& data)
{
    if (m_fd < 0 || m_lost)
        return -1;
    QByteArray bytes = data;
    if (m_address && m_address->Kind == TNetAddress::TKind::Rfc2217)
        bytes.replace(QByteArray(1, char(kIac)), QByteArray(2, char(kIac)));
    if (!SendRaw(bytes))
        return m_lost ? -1 : 0;
    return data.size();
}

bool TNetTransport::WaitForData(int ms)
{
    // A server's Telnet traffic is no data: the wait goes on to its end.
    Pump(0);
    return !m_data.isEmpty() || (WaitUntil(ms, [this] { return !m_data.isEmpty(); }) && !m_data.isEmpty());
}

// Takes what is there without waiting; what exceeds maxBytes stays for the next call.
QByteArray TNetTransport::Read(qint64 maxBytes)
{
    Pump(0);
    const QByteArray out = m_data.left(maxBytes);
    m_data.remove(0, out.size());
    return out;
}

} // namespace orven
