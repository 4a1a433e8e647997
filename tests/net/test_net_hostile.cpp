// Network ports whose server misbehaves, or is not there: garbage Telnet
// options, an IAC flood, a negotiation never answered, a close in the middle
// of a reply, a server that accepts and never sends, a refused connection, a
// name that does not resolve and a connect that never completes. Each run
// ends within its bound with exit 1, the port named with the reason, and the
// port closed; options the client does not take are refused once, never in
// a loop.
#include "cli_process.h"
#include "ser2net_server.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>

using orven::test::TCliRun;

namespace {

constexpr char kIac = char(255), kWill = char(251), kWont = char(252), kDo = char(253), kDont = char(254),
               kSb = char(250), kSe = char(240), kNop = char(241);
constexpr char kComPort = 44, kBinary = 0;

QByteArray Command(char verb, char option) { return QByteArray{} + kIac + verb + option; }

// What a hostile server does with the one client it accepts.
enum class TBehaviour {
    GarbageOptions,  // unknown options asked for again and again, broken subnegotiations; never agrees
    IacFlood,        // agrees, then sends nothing but Telnet NOPs
    NeverAnswers,    // reads what comes, answers nothing
    CloseMidReply,   // agrees, confirms the line, sends half a banner and closes
    Silent,          // a raw port that accepts and never sends
};

// A server on the loopback that accepts one client and behaves as told; it
// records what the client sent and whether the client closed first.
class THostileServer {
public:
    explicit THostileServer(TBehaviour b) : m_behaviour(b)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~THostileServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    quint16 Port() const { return m_port; }
    QByteArray Received() const
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    bool ClientClosed() const { return m_clientClosed; }

private:
    void Send(int fd, const QByteArray& bytes) { ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // Reads what has come within `ms`; false once the client has closed.
    bool Take(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            m_clientClosed = true;
            return false;
        }
        std::lock_guard lock(m_lock);
        m_received.append(buf, n);
        return true;
    }
    // Answers every Com Port command received so far with its value.
    void ConfirmLine(int fd, qsizetype& seen)
    {
        const QByteArray got = Received();
        for (qsizetype i = got.indexOf(QByteArray{} + kIac + kSb + kComPort, seen); i >= 0;
             i = got.indexOf(QByteArray{} + kIac + kSb + kComPort, i + 1)) {
            const qsizetype end = got.indexOf(QByteArray{} + kIac + kSe, i);
            if (end < 0)
                return;
            QByteArray answer = got.mid(i, end + 2 - i);
            answer[3] = char(uchar(answer[3]) + 100);
            Send(fd, answer);
            seen = end + 2;
        }
    }
    void Serve()
    {
        int fd = -1;
        while (!m_stop && fd < 0) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                fd = ::accept(m_listen, nullptr, nullptr);
        }
        if (fd < 0)
            return;
        const QByteArray agree = Command(kDo, kComPort) + Command(kDo, kBinary) + Command(kWill, kBinary);
        qsizetype seen = 0;
        bool open = true;
        switch (m_behaviour) {
        case TBehaviour::GarbageOptions:
            for (int i = 0; i < 200 && open && !m_stop; ++i) {
                Send(fd, Command(kDo, char(200)) + Command(kWill, char(201)) + Command(kWont, char(202))
                             + Command(kDont, char(203)) + QByteArray{} + kIac + kSb + char(99) + "junk" + kIac + kSe
                             + kIac + kSb + kComPort + char(106) + char(0) + kIac + kSe + kIac + char(17));
                open = Take(fd, 10);
            }
            break;
        case TBehaviour::IacFlood:
            Send(fd, agree);
            while (open && !m_stop) {
                Send(fd, QByteArray(4096, kIac).replace(QByteArray(1, kIac), QByteArray{} + kIac + kNop).left(4096));
                open = Take(fd, 1);
            }
            break;
        case TBehaviour::CloseMidReply:
            Send(fd, agree);
            for (int i = 0; i < 400 && open && !m_stop; ++i) {
                open = Take(fd, 10);
                ConfirmLine(fd, seen);
                if (Received().contains(QByteArray{} + kIac + kSb + kComPort + char(12))) {
                    Send(fd, "\r\nORVEN-VAN");
                    break;
                }
            }
            ::close(fd);
            return;
        case TBehaviour::NeverAnswers:
        case TBehaviour::Silent:
            break;
        }
        while (open && !m_stop)
            open = Take(fd, 20);
        ::close(fd);
    }

    TBehaviour m_behaviour;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_clientClosed{false};
    mutable std::mutex m_lock;
    QByteArray m_received;
};

} // namespace

class TestNetHostile : public QObject {
    Q_OBJECT

    QString m_bin;
    QTemporaryDir m_dir;

    // `detect` on `port` with its exchange traced; the run, its trace and its time.
    TCliRun Detect(const QString& port, QString& trace, qint64& ms)
    {
        const QString file = m_dir.filePath("trace.txt");
        QFile::remove(file);
        QElapsedTimer t;
        t.start();
        const TCliRun r = orven::test::RunCli(m_bin, {"detect", "--port", port, "--attempts", "3", "--trace", file});
        ms = t.elapsed();
        QFile f(file);
        trace = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        return r;
    }

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
        QVERIFY(m_dir.isValid());
    }

    void hostileServers_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("boundMs");  // the client's own bound, plus the run's start
        QTest::newRow("garbage options") << int(TBehaviour::GarbageOptions) << "rfc2217"
                                         << "сервер не ответил на согласование RFC 2217 за 3 с" << 3000;
        QTest::newRow("IAC flood") << int(TBehaviour::IacFlood) << "rfc2217"
                                   << "сервер не подтвердил настройки линии за 3 с" << 3000;
        QTest::newRow("negotiation never answered") << int(TBehaviour::NeverAnswers) << "rfc2217"
                                                    << "сервер не ответил на согласование RFC 2217 за 3 с" << 3000;
        QTest::newRow("close in the middle of a reply") << int(TBehaviour::CloseMidReply) << "rfc2217"
                                                        << "потеряно: сервер закрыл соединение" << 1000;
        QTest::newRow("accepts and never sends") << int(TBehaviour::Silent) << "tcp"
                                                 << "Не удалось подключиться к устройству" << 1000;
    }
    void hostileServers()
    {
        QFETCH(int, behaviour);
        QFETCH(QString, scheme);
        QFETCH(QString, reason);
        QFETCH(int, boundMs);
        THostileServer server{TBehaviour(behaviour)};
        const QString port = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(server.Port());
        QString trace;
        qint64 ms = 0;
        const TCliRun r = Detect(port, trace, ms);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        if (TBehaviour(behaviour) != TBehaviour::Silent)
            QVERIFY2(r.err.contains(port), qPrintable(r.err));
        // The bound, with room for the program's start on a loaded machine.
        QVERIFY2(ms < boundMs + 10000, qPrintable(QString::number(ms)));
        QVERIFY2(trace.contains("не открылся") || trace.contains("порт закрыт"), qPrintable(trace));
        QTRY_VERIFY(server.ClientClosed() || TBehaviour(behaviour) == TBehaviour::CloseMidReply);
        if (TBehaviour(behaviour) == TBehaviour::GarbageOptions) {
            // Asked 200 times, each refused once; refusals are never answered.
            const QByteArray sent = server.Received();
            QCOMPARE(sent.count(Command(kWont, char(200))), 1);
            QCOMPARE(sent.count(Command(kDont, char(201))), 1);
            for (const char o : {char(202), char(203)})
                for (const char verb : {kWill, kWont, kDo, kDont})
                    QVERIFY(!sent.contains(Command(verb, o)));
        }
        if (TBehaviour(behaviour) == TBehaviour::IacFlood)
            QVERIFY2(trace.contains("согласованы"), qPrintable(trace));
    }

    // No server at all: a port nothing listens on, a name that does not
    // resolve, a connect the server's full queue never completes.
    void noServer_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << QStringLiteral("rfc2217://127.0.0.1:%1").arg(orven::sim::FreeLoopbackPort())
                                 << "соединение отвергнуто";
        QTest::newRow("unknown name") << "tcp://no-such-host.invalid:2217" << "узел no-such-host.invalid не найден";
        QTest::newRow("malformed") << "rfc2217://127.0.0.1" << "rfc2217://УЗЕЛ:ПОРТ";
        QTest::newRow("connect never completes") << "FULL" << "нет соединения за 5 с";
    }
    void noServer()
    {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        // A listener whose queue is full drops further connects unanswered.
        int listener = -1;
        QList<int> fillers;
        if (port == "FULL") {
            listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
            QVERIFY(::listen(listener, 0) == 0);
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
            for (int i = 0; i < 2; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
                fillers << fd;
            }
            port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(ntohs(a.sin_port));
        }
        QString trace;
        qint64 ms = 0;
        const TCliRun r = Detect(port, trace, ms);
        for (const int fd : fillers)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(reason) && r.err.contains(port), qPrintable(r.err));
        QVERIFY2(ms < 5000 + 10000, qPrintable(QString::number(ms)));
        QVERIFY2(trace.contains("не открылся"), qPrintable(trace));
    }
};

QTEST_GUILESS_MAIN(TestNetHostile)
#include "test_net_hostile.moc"
