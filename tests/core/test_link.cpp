// The serial link against a scripted device on a real pseudo-terminal (and on
// the in-process link where line settings matter).
#include "clock.h"
#include "link/serial_link.h"
#include "pty_server.h"
#include "scripted_peer.h"
#include <QElapsedTimer>
#include <QTest>

using namespace orven;
using namespace orven::test;

// Runs TSerialLink against a TScriptedPeer, which answers each scripted command with pieces of
// bytes sent after set delays, and checks the result, the reply text and what the peer received.
// Every test, and each data row, starts with a fresh peer and link. The test scripts the peer
// first, then connects, either through a pseudo-terminal with StartPty or OpenPty, or through a
// name added to TPortRegistry. The peer is shared between the test and whatever serves it, so it
// can be inspected while the link is in use. The declaration here lets TCommandCharset travel
// through a data column.
Q_DECLARE_METATYPE(orven::TCommandCharset)

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void atExchange_data();
    void atExchange();
    void timeoutIsPerWait();
    void hostileDeviceEndsExchange_data();
    void hostileDeviceEndsExchange();
    void longListReceivedWhole();
    void commandRefused_data();
    void commandRefused();
    void windows1251Command();
    void deviceVanishesMidExchange();
    void connectPort();
    void lineSettingsReachDevice();
    void blockExchange();
    void detectDevice();

private:
    std::shared_ptr<TScriptedPeer> m_peer;
    // Stays null in the tests that reach the peer through TPortRegistry.
    std::unique_ptr<sim::TPtyServer> m_server;
    std::unique_ptr<TSerialLink> m_link;
    void OpenPty();
    void StartPty();
};

// Qt Test calls this before every data row too, so no script, banner setting or received command
// carries over from one row to the next.
void TestLink::init()
{
    m_peer = std::make_shared<TScriptedPeer>();
    m_peer->SetBannerDelay(0);
    m_peer->SetBannerRepeat(0);
    m_link = std::make_unique<TSerialLink>();
}

void TestLink::cleanup()
{
    if (m_link)
        m_link->ClosePort();
    // The link goes before the server, so it never outlives the pseudo-terminal it was opened on.
    m_link.reset();
    m_server.reset();
    // The registry is a singleton: without this, the name "SIM-X" would still lead to the previous
    // test's peer.
    TPortRegistry::Instance().Clear();
}

// Connects without reading anything, so a banner is left for the test itself to receive. The line
// settings are applied after ConnectPort, on the open port.
void TestLink::StartPty()
{
    m_server = std::make_unique<sim::TPtyServer>(m_peer);
    QVERIFY(m_server->Start());
    m_link->SetSelectedPort(m_server->Path());
    QVERIFY(m_link->ConnectPort());
    m_link->ConfigPort(115200, 8, 1, QLatin1Char('N'));
}

void TestLink::OpenPty()
{
    StartPty();
    // The banner the device sends on open is read before the test speaks.
    const QByteArray banner = m_peer->Banner();
    // An empty banner means nothing to wait for; asking for exactly its size keeps later bytes out
    // of this read.
    if (!banner.isEmpty()) {
        QByteArray got;
        QCOMPARE(m_link->ReceiveBuffer(got, int(banner.size()), 5000), int(banner.size()));
        QCOMPARE(got, banner);
    }
}

void TestLink::atExchange_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("reply");
    const QByteArray info = "\r\nAPN: internet\r\n\r\nOK\r\n";
    QTest::newRow("information reply") << info << false << 1 << true << "APN: internet";
    QTest::newRow("echo dropped") << info << true << 1 << true << "APN: internet";
    QTest::newRow("LF line ends") << QByteArray("\nAPN: internet\n\nOK\n") << false << 1 << true << "APN: internet";
    QTest::newRow("CR line ends") << QByteArray("\rAPN: internet\r\rOK\r") << false << 1 << true << "APN: internet";
    QTest::newRow("LF CR line ends") << QByteArray("\n\rAPN: internet\n\r\n\rOK\n\r") << false << 1 << true
                                     << "APN: internet";
    QTest::newRow("whole answer") << info << true << -1 << true << "\r\nAPN: internet\r\n\r\nOK\r\n";
    QTest::newRow("line 0 of info") << info << false << 0 << true << "APN: internet";
    QTest::newRow("only OK, line 1") << QByteArray("OK\r\n") << false << 1 << false << "";
    QTest::newRow("only OK, line 0") << QByteArray("OK\r\n") << false << 0 << true << "OK";
    QTest::newRow("empty line 1 then OK") << QByteArray("\r\n\r\nOK\r\n") << false << 1 << true << "OK";
    QTest::newRow("past the end") << info << false << 7 << false << "";
    // On ERROR the call fails, but the reply still carries the raw answer, line ends included.
    QTest::newRow("ERROR") << QByteArray("\r\nERROR\r\n") << false << 1 << false << "\r\nERROR\r\n";
    QTest::newRow("ERROR after text") << QByteArray("\r\nAPN: x\r\nERROR\r\n") << false << 1 << false
                                      << "\r\nAPN: x\r\nERROR\r\n";
    // The interpreter banner counts as success even with ERROR behind it, and in the next row with
    // no OK and fewer lines than the index asked for.
    QTest::newRow("banner with ERROR") << QByteArray("\r\nAT-Command Interpreter ready\r\nERROR\r\n") << false << 1
                                       << true << "AT-Command Interpreter ready";
    QTest::newRow("banner without OK") << QByteArray("AT-Command Interpreter ready\r\n") << false << 3 << true
                                       << "AT-Command Interpreter ready";
    // Only text closed by a line end is handed back: the unfinished "APN: x" is dropped and the
    // leading CR LF remains.
    QTest::newRow("no line end before silence") << QByteArray("\r\nAPN: x") << false << 1 << false << "\r\n";
    QTest::newRow("silence") << QByteArray() << false << 1 << false << "";
    QTest::newRow("lower-case ok is no OK") << QByteArray("\r\nok\r\n") << false << 1 << false << "\r\nok\r\n";
}

void TestLink::atExchange()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, echo);
    QFETCH(int, line);
    QFETCH(bool, result);
    QFETCH(QString, reply);
    m_peer->SetEcho(echo);
    // The silence row leaves the command without a script, so the exchange has to run into its
    // time-out.
    if (!answer.isEmpty())
        m_peer->SetScript("AT$APN?", {{0, answer}});
    OpenPty();
    // Filled beforehand so that a call which leaves the reply alone fails, notably in the rows
    // that expect an empty string.
    QString got = "untouched";
    QCOMPARE(m_link->SendCommand("AT$APN?", line, 300, got), result);
    QCOMPARE(got, reply);
    // One entry also shows that the command is not sent again after a failure or a time-out.
    QCOMPARE(m_peer->Received(), QStringList{"AT$APN?"});
    // The next exchange is not disturbed by what the last one left behind.
    m_peer->SetScript("AT", {{0, "\r\nOK\r\n"}});
    QVERIFY(m_link->SendCommand("AT", 0, 300, got));
}

void TestLink::timeoutIsPerWait()
{
    // Pieces 200 ms apart: a 300 ms time-out per wait is enough although the
    // whole answer takes 800 ms; a 120 ms one is not.
    m_peer->SetScript("AT$VERSION?", {{200, "\r\nVERSION"}, {200, ": 1.2.3.4\r\n"}, {200, "\r\n"}, {200, "OK\r\n"}});
    OpenPty();
    QString reply;
    QElapsedTimer t;
    t.start();
    QVERIFY(m_link->SendCommand("AT$VERSION?", 1, 300, reply));
    QCOMPARE(reply, QStringLiteral("VERSION: 1.2.3.4"));
    // The last piece is due after 4 x 200 = 800 ms; the 50 ms less allow for timer tolerance,
    // while still showing that the call waited for OK.
    QVERIFY(t.elapsed() >= 750);
    // The first piece comes after 200 ms, so the very first wait of 120 ms already runs out.
    QVERIFY(!m_link->SendCommand("AT$VERSION?", 1, 120, reply));
}

// Crosses seven behaviours with three ways of using the link, 21 rows in all. The strings are
// matched literally in the test, where any behaviour not named in the chain is treated as the
// pulled link.
void TestLink::hostileDeviceEndsExchange_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("kind");
    for (const char* behaviour : {"silence", "garbage", "ERROR", "endless lines", "byte flood", "slow drip",
                                  "link pulled mid-reply"})
        for (const char* kind : {"AT exchange", "block exchange", "banner detection"})
            QTest::addRow("%s, %s", behaviour, kind) << QString(behaviour) << QString(kind);
}

// Whatever the device does, each kind of exchange must end within its time bound, report failure
// or a limited amount of data, and keep its buffer under kMaxReplyBytes.
void TestLink::hostileDeviceEndsExchange()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, kind);
    // What the device sends: the answer to the command, or for banner
    // detection its banner, repeated until spoken to.
    QByteArray bytes;
    sim::TFaults faults;
    bool pulled = false;
    if (behaviour == "silence")
        faults.Silent = true;
    else if (behaviour == "garbage")
        bytes = "\x13\x7f\xfe\x01 garbage";
    else if (behaviour == "ERROR")
        bytes = "\r\nERROR\r\n";
    else if (behaviour == "endless lines")
        faults.FloodLines = true;
    else if (behaviour == "byte flood")
        faults.FloodBytes = true;
    else if (behaviour == "slow drip")
        faults.DripMs = 50;  // well inside every wait for the next piece
    else {
        // The line is left unfinished; 100 ms later a piece with its third field set takes the
        // device away.
        bytes = "\r\nAPN: inter";
        pulled = true;
    }
    m_peer->SetFaults(faults);
    const QList<TPiece> pieces = pulled ? QList<TPiece>{{0, bytes}, {100, {}, true}} : QList<TPiece>{{0, bytes}};
    const bool detection = kind == "banner detection";
    // Outside detection the banner is emptied, so that only the answer to the command reaches the
    // link.
    m_peer->SetBanner(detection ? bytes : QByteArray());
    if (detection) {
        m_peer->SetBannerRepeat(50);
        // Detection sends no command that could start a script, so the disconnection is timed from
        // the opening of the port.
        if (pulled)
            m_peer->SetOnOpen({{100, {}, true}});
    } else {
        // Both commands get the same pieces; the kind decides below which of them is sent.
        m_peer->SetScript("AT$HOSTILE?", pieces);
        m_peer->SetScript("BLK", pieces);
    }
    // OpenPty would not do here: it would consume the banner that DetectDevice has to listen for.
    StartPty();
    if (detection && (faults.FloodLines || faults.FloodBytes)) {
        // A flooding device is flooding already when detection begins.
        QByteArray none;
        // Asking for 0 bytes only sends the command. The wait for it to arrive comes before the
        // timer starts, so it does not count against the bound.
        QCOMPARE(m_link->ExchangeBuffer("AT\r", none, 0, 10), 0);
        QTRY_COMPARE(m_peer->Received(), QStringList{"AT"});
    }

    constexpr int kTimeout = 500;
    constexpr int kBlock = 4096;
    QElapsedTimer t;
    t.start();
    qint64 bound = 0;
    if (kind == "AT exchange") {
        bound = TSerialLink::kBoundFactor * kTimeout;
        QString reply;
        QVERIFY(!m_link->SendCommand("AT$HOSTILE?", 1, kTimeout, reply));
        QVERIFY(reply.size() <= TSerialLink::kMaxReplyBytes);
    } else if (kind == "block exchange") {
        bound = TSerialLink::kBoundFactor * kTimeout;
        QByteArray in;
        const int got = m_link->ExchangeBuffer("BLK\r", in, kBlock, kTimeout);
        const bool flood = faults.FloodLines || faults.FloodBytes;
        // A flood may fill the block but not exceed it. The others must fall short: at 50 ms a
        // drip, 4096 bytes would take over 200 seconds.
        QVERIFY2(flood ? got <= kBlock : got < kBlock, qPrintable(QString::number(got)));
    } else {
        bound = 10 + 200;  // settle pause, then the listening read, which ends at its own time
        QCOMPARE(m_link->DetectDevice(), 0);
        // Whatever comes, the attempt keeps only what arrives within its
        // 200 ms (here at most one byte per 50 ms, a few more at the edges).
        const qsizetype kept = m_link->PeakBuffered();
        // With a 50 ms drip the limit is 200 / 50 + 2 = 6 bytes.
        if (faults.DripMs > 0)
            QVERIFY2(kept <= 200 / faults.DripMs + 2, qPrintable(QString::number(kept)));
    }
    const qint64 elapsed = t.elapsed();
    qInfo("%s, %s: ended after %lld ms (bound %lld ms), held at most %lld bytes", qPrintable(behaviour),
          qPrintable(kind), elapsed, bound, qint64(m_link->PeakBuffered()));
    // The extra 2000 ms absorb scheduling delays on a busy machine; an exchange that never ended
    // would still be caught.
    QVERIFY2(elapsed <= bound + 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(m_link->PeakBuffered() <= TSerialLink::kMaxReplyBytes);
}

// The console lists up to 1024 drivers in one answer: far longer than any
// other reply, and no garbage, so the bounds must let it through whole.
void TestLink::longListReceivedWhole()
{
    QByteArray answer = "\r\n";
    // Each entry is 35 bytes, so 1024 of them with the opening line end and the OK line make 35846
    // bytes, above the 32768 checked below.
    for (int i = 0; i < 1024; ++i)
        answer += QStringLiteral("DRIVER%1.BIN 1234567 12.03.2026\r\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    answer += "OK\r\n";
    QVERIFY(answer.size() > 32 * 1024);
    m_peer->SetScript("AT$DRVLIST", {{0, answer}});
    StartPty();
    QString reply;
    QVERIFY(m_link->SendCommand("AT$DRVLIST", -1, 5000, reply));
    QVERIFY(reply.contains(QStringLiteral("DRIVER0000.BIN")));
    // The last entry directly followed by OK shows that the end of the list was not cut off.
    QVERIFY(reply.contains(QStringLiteral("DRIVER1023.BIN 1234567 12.03.2026\r\nOK")));
}

// Two reasons for refusal: a control character, or a character the chosen charset cannot encode. A
// CR or LF let through would split the text, and "AT$SAVE" would reach the device as a command of
// its own.
void TestLink::commandRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<TCommandCharset>("charset");
    const auto ascii = TCommandCharset::Ascii;
    const auto cp1251 = TCommandCharset::Windows1251;
    QTest::newRow("ESC") << QString("AT$APN=a\x1b") << ascii;
    QTest::newRow("Ctrl-Z") << QString("AT$APN=a\x1a") << ascii;
    QTest::newRow("CR") << QString("AT$APN=a\rAT$SAVE") << ascii;
    QTest::newRow("LF") << QString("AT$APN=a\nAT$SAVE") << ascii;
    QTest::newRow("DEL") << QString("AT$APN=a\x7f") << ascii;
    // Joined from parts because a NUL inside the literal would end the string there.
    QTest::newRow("NUL") << QString("AT$APN=a") + QChar(0) + "b" << ascii;
    QTest::newRow("Cyrillic") << QString("AT$LOGIN=пользователь") << ascii;
    QTest::newRow("Latin-1 letter") << QString("AT$LOGIN=Müller") << ascii;
    QTest::newRow("1251: ESC") << QString("AT$ABNAME=Иван\x1b") << cp1251;
    QTest::newRow("1251: CR") << QString("AT$ABNAME=Иван\rAT$ABSAVE") << cp1251;
    QTest::newRow("1251: DEL") << QString("AT$ABNAME=Иван\x7f") << cp1251;
    // The Cyrillic name fits Windows-1251, the last character does not; one such character refuses
    // the whole command.
    QTest::newRow("1251: no such character") << QString("AT$ABNAME=Иван 漢") << cp1251;
}

void TestLink::commandRefused()
{
    QFETCH(QString, command);
    QFETCH(TCommandCharset, charset);
    m_peer->SetScript("AT", {{0, "\r\nOK\r\n"}});
    OpenPty();
    QString reply = "x";
    QVERIFY(!m_link->SendCommand(command, 1, 300, reply, charset));
    // A refusal leaves the link usable, and this exchange gives the peer something to record, so
    // the list below would show any earlier bytes.
    QVERIFY(m_link->SendCommand("AT", 0, 300, reply));
    QCOMPARE(m_peer->Received(), QStringList{"AT"});  // nothing else was sent
}

void TestLink::windows1251Command()
{
    // The console takes subscriber names in Windows-1251, and echoes them.
    const QByteArray encoded = "AT$ABNAME=\xc0\xe1\xee\xed\xe5\xed\xf2 \xb9\x31";
    m_peer->SetEcho(true);
    // Latin-1 maps each byte to the character of the same value, so the encoded command survives
    // as a QString key, and toLatin1 below gives the same bytes back.
    m_peer->SetScript(QString::fromLatin1(encoded), {{0, "\r\nOK\r\n"}});
    OpenPty();
    QString reply;
    QVERIFY(m_link->SendCommand("AT$ABNAME=Абонент №1", -1, 300, reply, TCommandCharset::Windows1251));
    QCOMPARE(reply, QStringLiteral("\r\nOK\r\n"));  // the echo was recognised
    QCOMPARE(m_peer->Received().size(), 1);
    QCOMPARE(m_peer->Received().first().toLatin1(), encoded);
}

void TestLink::deviceVanishesMidExchange()
{
    // Delays run from the previous piece: the device goes after 150 ms, and the rest, which would
    // complete the answer, is not due until 2000 ms later.
    m_peer->SetScript("AT$APN?", {{0, "\r\nAPN"}, {150, {}, true}, {2000, ": x\r\n\r\nOK\r\n"}});
    OpenPty();
    QString reply;
    QElapsedTimer t;
    t.start();
    QVERIFY(!m_link->SendCommand("AT$APN?", 1, 5000, reply));
    QVERIFY2(t.elapsed() < 3000, "a vanished device ends the exchange at once");
    // The link closes itself when the device is lost; the test has not called ClosePort.
    QVERIFY(!m_link->IsOpen());
    // Later exchanges fail at once too.
    QVERIFY(!m_link->SendCommand("AT", 1, 5000, reply));
    QByteArray block;
    QCOMPARE(m_link->ExchangeBuffer("x", block, 4, 100), 0);
}

// Counts how often the peer is opened, to tell a real reconnection from a call that finds the port
// already open.
void TestLink::connectPort()
{
    QVERIFY(!m_link->ConnectPort());  // no port chosen
    m_link->SetSelectedPort("/dev/orven-no-such-port");
    QVERIFY(!m_link->ConnectPort());
    QVERIFY(!m_link->IsOpen());
    TPortRegistry::Instance().AddVirtual("SIM-X", m_peer);
    m_link->SetSelectedPort("SIM-X");
    QVERIFY(m_link->ConnectPort());
    QVERIFY(m_link->ConnectPort());  // already open: not reopened
    QCOMPARE(m_peer->Opens(), 1);
    m_link->ClosePort();
    m_link->ClosePort();  // harmless when closed
    QVERIFY(m_link->ConnectPort());
    QCOMPARE(m_peer->Opens(), 2);
}

// The two argument orders differ: ConfigPort takes stop bits before parity, TLineSettings parity
// before stop bits.
void TestLink::lineSettingsReachDevice()
{
    TPortRegistry::Instance().AddVirtual("SIM-X", m_peer);
    m_link->SetSelectedPort("SIM-X");
    QVERIFY(m_link->ConnectPort());
    m_link->ConfigPort(9600, 7, 2, QLatin1Char('e'));
    QCOMPARE(m_peer->HostSettings(), (TLineSettings{9600, 7, 'E', 2}));
    // Values that are not supported fall back: 3 stop bits become 1, and parity 'x' becomes 'N'.
    m_link->ConfigPort(2400, 8, 3, QLatin1Char('x'));
    QCOMPARE(m_peer->HostSettings(), (TLineSettings{2400, 8, 'N', 1}));
    m_link->ConfigPortByIndex(5, 0, 1, 1);
    QCOMPARE(m_peer->HostSettings(), (TLineSettings{9600, 7, 'O', 2}));
    // The last index, 7, is out of range and must not fail: the result is no parity and one stop
    // bit.
    m_link->ConfigPortByIndex(12, 1, 0, 7);
    QCOMPARE(m_peer->HostSettings(), (TLineSettings{230400, 8, 'N', 1}));
}

// The peer sends back the raw bytes it gets, so the count asked for can be set against a known 6
// bytes.
void TestLink::blockExchange()
{
    m_peer->SetBlockEcho(true);
    m_peer->SetBanner({});
    OpenPty();
    QByteArray in;
    // The explicit length is needed because the packet contains zero bytes; without it the array
    // would stop after the first two.
    const QByteArray packet("\x01\x03\x00\x10\xff\x00", 6);
    QCOMPARE(m_link->ExchangeBuffer(packet, in, 6, 300), 6);
    QCOMPARE(in, packet);
    // Asking for more than comes: what came, after the time-out.
    QCOMPARE(m_link->ExchangeBuffer(packet, in, 10, 100), 6);
    // Asking for less: the rest stays for the next read.
    QCOMPARE(m_link->ExchangeBuffer(packet, in, 4, 300), 4);
    // 6 - 4 = 2 bytes are still waiting, so the read returns those after its time-out, and the
    // next one finds nothing.
    QCOMPARE(m_link->ReceiveBuffer(in, 10, 100), 2);
    QCOMPARE(in, packet.right(2));
    QCOMPARE(m_link->ReceiveBuffer(in, 10, 50), 0);
}

// The port is opened directly, since OpenPty would read the banner away before detection could see
// it.
void TestLink::detectDevice()
{
    m_peer->SetBanner("\r\nORVEN-VANTAL READY\r\n");
    m_peer->SetBannerDelay(100);
    m_peer->SetBannerRepeat(0);
    m_server = std::make_unique<sim::TPtyServer>(m_peer);
    QVERIFY(m_server->Start());
    m_link->SetSelectedPort(m_server->Path());
    QVERIFY(m_link->ConnectPort());
    int code = 0;
    // The banner starts 100 ms late and may miss or straddle one listening read, so up to ten
    // attempts are allowed; the first code other than 0 ends the loop.
    for (int i = 0; i < 10 && code == 0; ++i)
        code = m_link->DetectDevice();
    QCOMPARE(code, 6);
    QCOMPARE(m_link->DetectedDevice.load(), 6);
    // Nothing more comes: the next attempt gives 0 after its 200 ms read.
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_link->DetectDevice(), 0);
    QVERIFY(t.elapsed() >= 190);
    // A failed attempt also clears the stored code, so an earlier detection does not linger.
    QCOMPARE(m_link->DetectedDevice.load(), 0);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLink)
#include "test_link.moc"
