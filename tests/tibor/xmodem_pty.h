#pragma once
// lrzsz's `rx` as an independent XMODEM receiver on a pseudo-terminal: socat
// makes a terminal for this side and starts rx (in its own directory, with a
// bare file name, as rx requires) on another one once this side has opened
// its end, so rx's first invitation is not lost.
#include "tibor/xmodem.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orven::test {

// An XMODEM port over a raw terminal descriptor.
class TFdXmodemPort : public IXmodemPort {
public:
    explicit TFdXmodemPort(int fd = -1) : Fd(fd) {}
    QByteArray Exchange(const QByteArray& data, int length, int timeoutMs) override
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(Fd, data.constData() + done, size_t(data.size() - done));
            if (n <= 0)
                return QByteArray();
            done += n;
        }
        return Receive(length, timeoutMs);
    }
    QByteArray Receive(int length, int timeoutMs) override
    {
        QByteArray out;
        QDeadlineTimer deadline(timeoutMs);
        while (out.size() < length) {
            pollfd p{Fd, POLLIN, 0};
            const int left = int(deadline.remainingTime());
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::read(Fd, buf, size_t(qMin<int>(int(sizeof buf), length - int(out.size()))));
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }
    int Fd;
};

class TRxPeer {
public:
    // `command`: the receiving command line (default rx, -c for CRC mode).
    TRxPeer(const QString& dir, bool crc, QString command = QString())
        : m_dir(dir + QStringLiteral("/rx")), m_command(command.isEmpty() ? QStringLiteral("rx") + (crc ? " -c" : "") + " -q drv.bin" : command)
    {
        QDir().mkpath(m_dir);
    }
    ~TRxPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.kill();
            m_socat.waitForFinished(5000);
        }
    }
    bool Start()
    {
        m_socat.setWorkingDirectory(m_dir);
        m_socat.setProcessChannelMode(QProcess::SeparateChannels);
        m_socat.setReadChannel(QProcess::StandardError);
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("PTY,rawer,echo=0,wait-slave"),
                       QStringLiteral("EXEC:%1,pty,rawer,echo=0").arg(m_command)});
        if (!m_socat.waitForStarted(5000)) {
            m_error = QStringLiteral("socat did not start");
            return false;
        }
        // socat names its terminal on stderr: "... PTY is /dev/pts/N".
        QByteArray log;
        QDeadlineTimer deadline(10000);
        while (!log.contains("PTY is ") || !log.mid(log.indexOf("PTY is ")).contains('\n')) {
            if (deadline.hasExpired() || !m_socat.waitForReadyRead(int(deadline.remainingTime()))) {
                m_error = QStringLiteral("socat named no terminal: ") + QString::fromLocal8Bit(log);
                return false;
            }
            log += m_socat.readAllStandardError();
        }
        const QByteArray rest = log.mid(log.indexOf("PTY is ") + 7);
        const QByteArray path = rest.left(rest.indexOf('\n')).trimmed();
        m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
        if (m_fd < 0) {
            m_error = QStringLiteral("cannot open ") + QString::fromLocal8Bit(path);
            return false;
        }
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
        m_port.Fd = m_fd;
        return true;
    }
    IXmodemPort& Port() { return m_port; }
    int Fd() const { return m_fd; }
    // Waits for rx (and socat) to end.
    bool Finish(int ms = 30000)
    {
        if (!m_socat.waitForFinished(ms)) {
            m_error = QStringLiteral("rx did not end");
            return false;
        }
        return true;
    }
    QByteArray Received() const
    {
        QFile f(m_dir + QStringLiteral("/drv.bin"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Error() const { return m_error; }

private:
    QString m_dir;
    QString m_command;
    QProcess m_socat;
    int m_fd = -1;
    TFdXmodemPort m_port;
    QString m_error;
};

} // namespace orven::test
