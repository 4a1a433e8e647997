/*
 * Runs a device model behind the master side of a pseudo-terminal and can keep a symbolic link to
 * the slave side. Start opens the terminal and starts the thread that runs Loop; there the host's
 * bytes and line settings go to the model, and what the model has due is written back. A host
 * counts as present while poll reports no hang-up. Stop and Pull reach the loop through atomic
 * flags. The descriptor is closed either by the loop, when the link drops, or by Stop after the
 * join.
 */
#include "pty_server.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cstdlib>

namespace orven::sim {

namespace {

// On Linux the termios speed constants are codes, not rates (B9600 is 13), so a table translates
// them. A speed outside the table gives 0.
qint32 BaudOf(speed_t speed)
{
    static const struct {
        speed_t code;
        qint32 baud;
    } kBauds[] = {{B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                  {B9600, 9600},   {B19200, 19200}, {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
                  {B230400, 230400}};
    for (const auto& b : kBauds)
        if (b.code == speed)
            return b.baud;
    return 0;
}

} // namespace

TPtyServer::TPtyServer(std::shared_ptr<TDeviceModel> model) : m_model(std::move(model)) {}

// The thread works on this object, and destroying a std::thread that is still joinable ends the
// program, so the join in Stop has to come first.
TPtyServer::~TPtyServer() { Stop(); }

bool TPtyServer::Start(QString* error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        // The message is taken from errno before this close, which could change it.
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        return false;
    }
    char name[128] = {};
    ptsname_r(m_master, name, sizeof name);
    // Writes must not block: a host that stops reading would stall the device.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_path = QString::fromLocal8Bit(name);
    // Open and close the device side once, so that "no host" shows as a hang-up
    // on our side from now on; leave it raw so nothing is echoed back.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            // Raw mode also turns off line editing and CR/NL translation, so binary packets pass
            // unchanged.
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        ::close(slave);
    }
    // Set before the thread starts: set afterwards, it could overwrite the false that a quickly
    // ending Loop leaves.
    m_running = true;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

// Can be called again: a joined thread is no longer joinable, and m_master is then -1. The join
// comes before the close, so Loop never polls or writes a descriptor closed here.
void TPtyServer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void TPtyServer::SetExchangeSink(std::shared_ptr<IExchangeSink> sink, const QString& title, bool blocks)
{
    // Loop reads these three members on its own thread without a lock, so they must not change
    // once it runs.
    m_sink = std::move(sink);
    m_title = title;
    m_blocks = blocks;
}

void TPtyServer::Loop()
{
    bool hostOpen = false;
    char buf[4096];
    std::unique_ptr<TExchangeLog> log;  // of the session under way
    TLineSettings lastSettings{0, 0, 0, 0};
    while (!m_stop) {
        if (m_pull || m_model->Dropped()) {
            ::close(m_master);
            // Keeps Stop from closing the same number again, which may by then belong to another
            // file.
            m_master = -1;
            break;
        }
        pollfd p{m_master, POLLIN, 0};
        const qint64 due = m_model->NextDue();
        // The wait is at most 5 ms, so that the flags are noticed soon. Output due in 3 ms gives
        // 3, in 40 ms gives 5, overdue gives 0; a negative due time leaves 5.
        int wait = 5;
        if (due >= 0)
            wait = int(qBound(qint64(0), due - MonotonicMs(), qint64(5)));
        const int r = ::poll(&p, 1, wait);
        // poll reports POLLHUP without being asked for it in events.
        const bool hangUp = r > 0 && (p.revents & POLLHUP);
        if (hangUp) {
            if (hostOpen) {
                hostOpen = false;
                m_model->HostClosed();
                if (log)
                    log->Event(QStringLiteral("хост закрыл порт"));
                log.reset();
            }
            // Drain what the closed host left, then idle.
            ::usleep(5000);
            continue;
        }
        // A plain timeout gets here too, so an opened port is noticed before the host has sent a
        // byte.
        if (!hostOpen) {
            hostOpen = true;
            m_model->HostOpened();
            if (m_sink) {
                log = std::make_unique<TExchangeLog>(m_sink, m_title);
                log->Event(QStringLiteral("хост открыл порт %1").arg(m_path));
                // No real settings have 0 stop bits, so the first ones of a session differ from
                // this and are logged.
                lastSettings = TLineSettings{0, 0, 0, 0};
            }
        }
        if (r > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                // The terminal's settings are the host's (the master shows the
                // slave's); a terminal holds speed and stop bits, 8N only.
                termios t{};
                if (tcgetattr(m_master, &t) == 0) {
                    TLineSettings s;
                    s.Baud = BaudOf(cfgetispeed(&t));
                    s.DataBits = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
                    s.Parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
                    s.StopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
                    // Passed on before the bytes themselves, so the model knows the line they were
                    // sent with.
                    m_model->HostLineSettings(s);
                    if (log && !(s == lastSettings))
                        log->Event(TExchangeLog::LineSettingsText(s.Baud, s.DataBits, s.Parity, s.StopBits));
                    lastSettings = s;
                }
                const QByteArray in(buf, int(n));
                if (log)
                    m_blocks ? log->SentBlock(in) : log->Sent(in);
                m_model->FromHost(in);
            }
        }
        const QByteArray out = m_model->TakeDue(MonotonicMs());
        if (log && !out.isEmpty())
            m_blocks ? log->ReceivedBlock(out) : log->Received(out);
        // A write may take only part: of 100 bytes it may accept 60, and the next round sends from
        // offset 60. Waiting in steps of 5 ms keeps the stop and pull flags in view while the host
        // does not read.
        qsizetype off = 0;
        while (off < out.size() && !m_stop && !m_pull) {
            const ssize_t n = ::write(m_master, out.constData() + off, size_t(out.size() - off));
            if (n > 0) {
                off += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                break;
            // The host is not reading: wait until it does, stop when it has gone.
            pollfd w{m_master, POLLOUT, 0};
            if (::poll(&w, 1, 5) > 0 && (w.revents & (POLLHUP | POLLERR)))
                break;
        }
    }
    m_running = false;
}

namespace {

// The target of the symbolic link at `path`, or nothing when it is none.
bool ReadLink(const QByteArray& path, QByteArray& target)
{
    QByteArray buf(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buf.data(), size_t(buf.size()));
    // readlink cuts a long target without an error, so a completely filled buffer counts as
    // failure.
    if (n < 0 || n >= buf.size())
        return false;
    target = buf.left(n);
    return true;
}

} // namespace

bool TPtyLink::Make(const QString& target, const QString& path, QString* error)
{
    Remove();
    const QByteArray p = QFile::encodeName(path), t = QFile::encodeName(target);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The first attempt may meet a stale link and remove it; the second then makes the new one. A
    // link to /dev/pts/7 is replaced, one to /dev/ttyUSB0 is refused. If the path is taken again
    // in between, the method gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::symlink(t.constData(), p.constData()) == 0) {
            struct stat st {};
            // lstat looks at the link itself; its device and inode are what Present later
            // compares.
            if (::lstat(p.constData(), &st) != 0)
                return fail(QString::fromLocal8Bit(strerror(errno)));
            m_path = p, m_target = t, m_dev = st.st_dev, m_ino = st.st_ino, m_made = true;
            return true;
        }
        if (errno != EEXIST)
            return fail(QString::fromLocal8Bit(strerror(errno)));
        QByteArray old;
        if (!ReadLink(p, old))
            return fail(QStringLiteral("the path exists and is not a symbolic link; it is left as it is"));
        if (!old.startsWith("/dev/pts/"))
            return fail(QStringLiteral("the path is a symbolic link to %1, not to a pseudo-terminal; it is left as it is")
                            .arg(QFile::decodeName(old)));
        ::unlink(p.constData());  // a stale link of an earlier run
    }
    return fail(QStringLiteral("the path keeps being taken"));
}

bool TPtyLink::Present() const
{
    struct stat st {};
    QByteArray now;
    // An inode number can be used again after a deletion, so the target is compared as well.
    return m_made && ::lstat(m_path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_dev == m_dev
           && st.st_ino == m_ino && ReadLink(m_path, now) && now == m_target;
}

void TPtyLink::Remove()
{
    if (Present())
        ::unlink(m_path.constData());
    m_made = false;
}

} // namespace orven::sim
