#pragma once
// A real ser2net serving pseudo-terminals on the loopback: one RFC 2217
// accepter and one raw TCP accepter per terminal, from a YAML configuration
// written for the run. Tests and benchmarks reach the devices as
// rfc2217://127.0.0.1:PORT and tcp://127.0.0.1:PORT.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <memory>
#include <thread>

namespace orven::sim {

// A port on the loopback that nothing listens on now.
inline quint16 FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Something listens on 127.0.0.1:port, as the system's socket table shows it
// (a connect would make ser2net open the terminal behind it).
inline bool Listening(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1] == local && f[3] == "0A")
            return true;
    }
    return false;
}

class TSer2net {
public:
    struct TServed {
        QString Rfc2217;  // rfc2217://127.0.0.1:PORT
        QString Tcp;      // tcp://127.0.0.1:PORT
    };

    static QString Program()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
        if (!found.isEmpty())
            return found;
        return QFile::exists(QStringLiteral("/usr/sbin/ser2net")) ? QStringLiteral("/usr/sbin/ser2net") : QString();
    }

    ~TSer2net() { Stop(); }

    // Serves each of `terminals`; the RFC 2217 accepter's line starts at
    // `rfc2217Line` (a client sets its own), the raw one's stays at
    // `tcpLine`. False when ser2net did not start or listen within 10 s.
    bool Start(const QStringList& terminals, QList<TServed>& served, const QString& rfc2217Line = "9600n81",
               const QString& tcpLine = "115200n81")
    {
        if (!m_dir.isValid() || Program().isEmpty())
            return false;
        QString yaml;
        QList<quint16> ports;
        for (int i = 0; i < terminals.size(); ++i) {
            const quint16 telnet = FreeLoopbackPort(), raw = FreeLoopbackPort();
            if (!telnet || !raw || telnet == raw)
                return false;
            // One connector per accepter: ser2net opens the terminal when a
            // client connects and closes it when the client goes.
            // No wait for more characters before passing what came on.
            yaml += QStringLiteral("connection: &r%1\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                   "  connector: serialdev,%3,%4,local\n  options:\n    chardelay: false\n")
                        .arg(i).arg(telnet).arg(terminals[i], rfc2217Line);
            yaml += QStringLiteral("connection: &t%1\n  accepter: tcp,127.0.0.1,%2\n"
                                   "  connector: serialdev,%3,%4,local\n  options:\n    chardelay: false\n")
                        .arg(i).arg(raw).arg(terminals[i], tcpLine);
            served << TServed{QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnet),
                              QStringLiteral("tcp://127.0.0.1:%1").arg(raw)};
            ports << telnet << raw;
        }
        QFile file(m_dir.filePath(QStringLiteral("ser2net.yaml")));
        if (!file.open(QIODevice::WriteOnly) || file.write(yaml.toUtf8()) < 0)
            return false;
        file.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(Program(), {"-n", "-d", "-c", file.fileName(), "-P", m_dir.filePath("ser2net.pid")});
        if (!m_process->waitForStarted(5000))
            return false;
        // The last accepter is set up last.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Listening(ports.last())) {
            if (std::chrono::steady_clock::now() > deadline || m_process->state() != QProcess::Running)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    QString Output() const { return m_process ? QString::fromUtf8(m_process->readAll()) : QString(); }

    void Stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(3000);
        m_process.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace orven::sim
