// The exchange log: its lines for each family's exchanges, the masking of
// every family's secrets (orven-cli --trace and orven-devsim --trace, host and
// device side), and its bounds against a flooding device.
#include "cli_process.h"
#include "job/app_core.h"
#include "job/detect_job.h"
#include "job/job_slot.h"
#include "link/exchange_log.h"
#include "link/serial_link.h"
#include "link/transport.h"
#include "assv030/assv030_model.h"
#include "halden/halden_model.h"
#include "quill/quill_model.h"
#include "quill/quill_packets.h"
#include "sorel/sorel_model.h"
#include "tibor/tibor_model.h"
#include "vanta/vanta_model.h"
#include "device_model.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <mutex>
#include <sys/resource.h>

using namespace orven;

namespace {

// Keeps the lines in memory.
class TMemorySink : public IExchangeSink {
public:
    // With hex on, the log adds a column of bytes to each text line; a test that only looks at the
    // text passes false.
    explicit TMemorySink(bool hex = true) : m_hex(hex) {}
    // The lock lets a log on one thread append while the test reads on another. m_hex needs none,
    // since it is set once in the constructor.
    void Append(const QStringList& lines) override
    {
        std::lock_guard lock(m_lock);
        m_lines += lines;
    }
    bool WithHex() const override { return m_hex; }
    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    QStringList Lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    // Mutable so that the const Lines can lock it.
    mutable std::mutex m_lock;
    QStringList m_lines;
    bool m_hex;
};

// The lines without their time column, after checking that every line but a
// "#" note has one and that the times never go back.
QStringList Untimed(const QStringList& lines)
{
    // Group 1 is the time, group 2 the rest from the arrow on. Group 2 is what the tests compare,
    // as times differ from run to run.
    static const QRegularExpression timed(QStringLiteral("^ *(\\d+) ((->|<-|--) .*)$"));
    QStringList out;
    qint64 last = 0;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1Char('#')))
            continue;
        const auto m = timed.match(l);
        if (!m.hasMatch()) {
            // A bad line is put into the result with a mark instead of ending the test here; the
            // caller's comparison then fails and shows the line itself.
            out << QStringLiteral("<no time column> ") + l;
            continue;
        }
        const qint64 t = m.captured(1).toLongLong();
        // Equal times are fine, since several lines can fall into one millisecond.
        if (t < last)
            out << QStringLiteral("<time went back> ") + l;
        // Taken over even after a step back, so one jump is marked once: of the times 5, 9, 7, 8
        // only the 7 is marked.
        last = t;
        out << m.captured(2);
    }
    return out;
}

// The bytes a text column stands for (the escapes undone).
QByteArray Unescaped(const QString& text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it stands.
        if (text[i] != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += char(text[i].unicode());
            continue;
        }
        const QChar c = text[++i];
        if (c == QLatin1Char('r'))
            out += '\r';
        else if (c == QLatin1Char('n'))
            out += '\n';
        else if (c == QLatin1Char('x')) {
            // Two hex digits follow the x: "\x1b[0m" gives the byte 1b and then "[0m" unchanged.
            // The index skips both digits here and the loop steps past the last one.
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += char(c.unicode());
    }
    return out;
}

using TExchange = std::function<void(TSerialLink&)>;

// The device is held as a function that makes it, so each row starts with a fresh model and no
// state from the row before. The expected lines are without their times and include the opening
// and closing of the port.
struct TFormatCase {
    const char* name;
    std::function<std::shared_ptr<IDeviceEndpoint>()> device;
    TExchange exchange;
    QStringList expected;
};

// An XMODEM-CRC block: three header bytes, 128 of data and two of CRC, 133 in all. The number is
// followed by its complement, so block 1 has 1 and 254. The CRC bytes keep the filler 0x1a, which
// does not match the data, and the device therefore refuses the block.
QByteArray XmodemBlockOf(uchar n)
{
    QByteArray b(133, '\x1a');
    b[0] = 0x01;
    b[1] = char(n);
    b[2] = char(255 - n);
    return b;
}

// The result of the send is dropped because these tests judge what was logged; a command that
// fails still leaves its lines.
QString Send(TSerialLink& link, const char* command, int line = 1)
{
    QString reply;
    link.SendCommand(QString::fromLatin1(command), line, 1000, reply);
    return reply;
}

// Every case begins with these two lines. They repeat the port name and line settings that
// format() uses, so a change there must be made here too.
const QStringList kOpened{"-- порт EXLOG открыт", "-- линия: 115200 бод, 8N1"};

// The list is built anew at each call: format_data takes the names and format() picks a case by
// its index, so the order must be the same both times. The expected texts are exact, and a change
// to a simulated device's answers shows up here as well.
std::vector<TFormatCase> FormatCases()
{
    // Takes any model's shared pointer and hands the same type back, so one helper serves all the
    // families whose banner is not under test.
    auto quiet = [](auto device) {
        // The banner comes at the open, and the first purge takes it.
        device->SetBannerDelay(0);
        device->SetBannerRepeat(0);
        return device;
    };
    return {
        {"vanta: banner, a read and a write",
         [] {
             auto d = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
             d->SetBannerDelay(100);  // comes during the first listening read
             d->SetBannerRepeat(0);
             return d;
         },
         [](TSerialLink& link) {
             // Detection purges the port and then listens for 200 ms. The banner set for 100 ms
             // falls inside that time, so it is logged as received and not lost in the purge.
             link.DetectDevice();
             Send(link, "AT$APN?");
             // The hex column is that of the masked text: the four stars stand there as 2a 2a 2a
             // 2a, and the password is in neither column.
             Send(link, "AT$PASSW=Sekr3t-1");
         },
         kOpened + QStringList{"-- очистка буферов порта",
                               "-- ожидание заставки устройства: до 65 байт, 200 мс",
                               "<- \\r\\n | 0d 0a",
                               "<- ORVEN-VANTA READY\\r\\n | 4f 52 56 45 4e 2d 56 41 4e 54 41 20 52 45 41 44 59 0d 0a",
                               "-- очистка буферов порта",
                               "-> AT$APN?\\r | 41 54 24 41 50 4e 3f 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- APN: internet\\r\\n | 41 50 4e 3a 20 69 6e 74 65 72 6e 65 74 0d 0a",
                               "<- \\r\\n | 0d 0a",
                               "<- OK\\r\\n | 4f 4b 0d 0a",
                               "-- очистка буферов порта",
                               "-> AT$PASSW=****\\r | 41 54 24 50 41 53 53 57 3d 2a 2a 2a 2a 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- OK\\r\\n | 4f 4b 0d 0a",
                               "-- порт закрыт"}},
        {"halden: the network key read back",
         [quiet] { return quiet(std::make_shared<sim::THaldenModel>()); },
         [](TSerialLink& link) { Send(link, "AT$NETKEY?"); },
         kOpened + QStringList{"-- очистка буферов порта",
                               "-> AT$NETKEY?\\r | 41 54 24 4e 45 54 4b 45 59 3f 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- NETKEY: ****\\r\\n | 4e 45 54 4b 45 59 3a 20 2a 2a 2a 2a 0d 0a",
                               "<- \\r\\n | 0d 0a",
                               "<- OK\\r\\n | 4f 4b 0d 0a",
                               "-- порт закрыт"}},
        {"assv030 core: a query answered ERROR",
         [quiet] { return quiet(std::make_shared<sim::TAssv030Model>()); },
         [](TSerialLink& link) { Send(link, "AT$NOSUCH?"); },
         kOpened + QStringList{"-- очистка буферов порта",
                               "-> AT$NOSUCH?\\r | 41 54 24 4e 4f 53 55 43 48 3f 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- ERROR\\r\\n | 45 52 52 4f 52 0d 0a",
                               "-- порт закрыт"}},
        {"sorel: a line change to the modem's own, the credentials written",
         [quiet] { return quiet(std::make_shared<sim::TSorelModel>(sim::TSorelModel::Sorel)); },
         [](TSerialLink& link) {
             // The port is already open at 115200, so this adds a second line entry to the log
             // before the command goes out.
             link.ConfigPort(9600, 8, 1, QLatin1Char('N'));
             // Everything behind the equals sign is hidden, the numbers around the credentials
             // included, as the login and password are only a part of the argument.
             Send(link, "AT%CGPCO=1,\"user,Pw-Sorel\",1");
         },
         kOpened + QStringList{"-- линия: 9600 бод, 8N1",
                               "-- очистка буферов порта",
                               "-> AT%CGPCO=****\\r | 41 54 25 43 47 50 43 4f 3d 2a 2a 2a 2a 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- OK\\r\\n | 4f 4b 0d 0a",
                               "-- порт закрыт"}},
        {"quill: a read packet and its reply",
         [quiet] { return quiet(std::make_shared<sim::TQuillModel>()); },
         [](TSerialLink& link) {
             // Packets go through ExchangeBuffer, which logs no purge in these cases. They are
             // shown as a byte count and hex, without a text column.
             QByteArray reply;
             link.ExchangeBuffer(QuillReadRequest(), reply, kQuillReadReplyLength, 1000);
         },
         kOpened + QStringList{"-> [4] a4 00 7b 70",
                               "<- [23] a4 01 07 08 01 4e 02 09 08 01 45 03 04 07 01 45 04 0d 08 02 4e 4b fe",
                               "-- порт закрыт"}},
        {"tibor: an upload's invitation, one XMODEM block (refused: its CRC is wrong), EOT",
         [quiet] { return quiet(std::make_shared<sim::TTiborModel>()); },
         [](TSerialLink& link) {
             Send(link, "AT");  // the banner purged
             QByteArray reply;
             // Only one byte is awaited, the C with which an XMODEM receiver asks for blocks with
             // a CRC. As no purge comes before it, a banner still waiting could be taken for that
             // byte, hence the plain AT first.
             link.ExchangeBuffer("AT$UPLOAD=M23X\r", reply, 1, 2000);
             // The block is logged as a summary and not as 133 bytes of hex. The answer 15 is a
             // NAK.
             link.ExchangeBuffer(XmodemBlockOf(1), reply, 1, 2000);
             // 04 ends the transfer and is acknowledged with 06, even though the only block was
             // refused.
             link.ExchangeBuffer(QByteArray(1, '\x04'), reply, 1, 2000);
         },
         kOpened + QStringList{"-- очистка буферов порта",
                               "-> AT\\r | 41 54 0d",
                               "<- \\r\\n | 0d 0a",
                               "<- OK\\r\\n | 4f 4b 0d 0a",
                               "-> AT$UPLOAD=M23X\\r | 41 54 24 55 50 4c 4f 41 44 3d 4d 32 33 58 0d",
                               "<- C | 43",
                               "-> XMODEM блок 1, 128 байт, CRC",
                               "<- [1] 15",
                               "-> [1] 04",
                               "<- [1] 06",
                               "-- порт закрыт"}},
    };
}

} // namespace

// The tests work on two levels. Some feed a TExchangeLog directly or through a link to a simulated
// device in this process; the others start orven-cli and orven-devsim from the folder named by
// ORVEN_BIN_DIR and read the files they leave. floodIsBounded does both.
class TestExchangeLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void format_data();
    void format();
    void textCutAndMasking_data();
    void textCutAndMasking();
    void logOffChangesNothing();
    void masking_data();
    void masking();
    void floodIsBounded_data();
    void floodIsBounded();
    void traceOptions_data();
    void traceOptions();
    void stampsAndLoss();
    void recordingEndsWithStatus();
    void outputsNeverOverwriteTheRun_data();
    void outputsNeverOverwriteTheRun();
    void unwritableTraceIsTold();
    void batchTraceTagsPorts();
};

// Qt Test calls this before every test and every data row. The registry is shared by the whole
// process, so the EXLOG port of the row before has to go before a new device takes the name.
void TestExchangeLog::init() { TPortRegistry::Instance().Clear(); }

void TestExchangeLog::format_data()
{
    // Only the index travels through the data table; the functions of a case stay in the list that
    // format() builds again.
    QTest::addColumn<int>("index");
    const auto cases = FormatCases();
    for (int i = 0; i < int(cases.size()); ++i)
        QTest::newRow(cases[size_t(i)].name) << i;
}

// A short exchange of each family through the link gives these lines (the
// time column checked only for being there and never going back), and each
// text's hex column holds the same bytes.
void TestExchangeLog::format()
{
    QFETCH(int, index);
    const TFormatCase c = FormatCases()[size_t(index)];
    TPortRegistry::Instance().AddVirtual(QStringLiteral("EXLOG"), c.device());
    auto sink = std::make_shared<TMemorySink>();
    {
        TSerialLink link;
        link.SetSelectedPort(QStringLiteral("EXLOG"));
        TExchangeLog log(sink, QStringLiteral("test"));
        // The link keeps a plain pointer to the log. The log is declared later and so destroyed
        // first, which is why the pointer is taken back before the block ends.
        link.SetExchangeLog(&log);
        QVERIFY(link.ConnectPort());
        QVERIFY(link.ConfigPort(115200, 8, 1, QLatin1Char('N')));
        c.exchange(link);
        // Closed while the log is still attached, or the closing line would be missing from the
        // expected end.
        link.ClosePort();
        link.SetExchangeLog(nullptr);
    }
    // Read only after the log is gone, so anything it writes on ending is included.
    const QStringList all = sink->Lines();
    QVERIFY2(all.first().startsWith(QStringLiteral("# Журнал обмена: test, начало 20")), qPrintable(all.first()));
    const QStringList lines = Untimed(all);
    // QCOMPARE names just the first entry that differs, so the whole log is printed first.
    if (lines != c.expected)
        qWarning().noquote() << lines.join(QLatin1Char('\n'));
    QCOMPARE(lines, c.expected);
    for (const QString& l : lines) {
        // Status lines and packets have no such column and are passed over. In "<- OK\r\n | 4f 4b
        // 0d 0a" the bar is found at 9: the text is the six characters from 3 on, which unescape
        // to four bytes, and the hex starts at 12.
        const qsizetype bar = l.indexOf(QLatin1String(" | "));
        if (bar > 0)
            QCOMPARE(QString::fromLatin1(Unescaped(l.mid(3, bar - 3)).toHex(' ')), l.mid(bar + 3));
    }
}

void TestExchangeLog::textCutAndMasking_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");  // received, in these pieces
    QTest::addColumn<QStringList>("expected");
    // The first piece ends in CR, so its line has to wait until the next piece shows whether LF
    // follows. The last piece has no line end at all and comes out when the answer ends.
    QTest::newRow("lines cut after each end, CR LF kept together")
        << QList<QByteArray>{"A\r", "\nB\rC\n", "D"} << QStringList{"<- A\\r\\n", "<- B\\r", "<- C\\n", "<- D"};
    // The 70 letters give a line of 64 and one of 6; the line end stays with the second and makes
    // no line of its own.
    QTest::newRow("a long line cut every 64 bytes")
        << QList<QByteArray>{QByteArray(70, 'x') + "\r\n"}
        << QStringList{"<- " + QString(64, 'x'), "<- xxxxxx\\r\\n"};
    // The length is given because the bytes contain a zero, at which a plain C string would end:
    // 1b, four printable characters with the backslash, 00, ff and LF are eight.
    QTest::newRow("control bytes escaped") << QList<QByteArray>{QByteArray("\x1b[0m\\\x00\xff\n", 8)}
                                           << QStringList{"<- \\x1b[0m\\\\\\x00\\xff\\n"};
    // Neither piece alone holds the name, so masking a piece as it arrives would let the password
    // through. The line is held until it can be judged whole.
    QTest::newRow("answer with a secret, split inside its name")
        << QList<QByteArray>{"PAS", "SW: Sekr3t-2\r\n"} << QStringList{"<- PASSW: ****\\r\\n"};
    // Only the value is replaced; the blanks and the letter case of the name stay as they came.
    QTest::newRow("secret answer in any letter case, after blanks")
        << QList<QByteArray>{"  netkey:   abcdefgh\r\n"} << QStringList{"<-   netkey:   ****\\r\\n"};
    QTest::newRow("echoed secret command") << QList<QByteArray>{"at$simpin=4821\r\n"}
                                           << QStringList{"<- at$simpin=****\\r\\n"};
    // The first piece is too long to be held and is written before its line has ended. The log has
    // to remember that it is still inside a secret, because the second piece carries no name that
    // would tell.
    QTest::newRow("a secret longer than the hold, every piece hidden")
        << QList<QByteArray>{"ABPARAMS: p=" + QByteArray(5000, '7'), QByteArray(100, '7') + "\r\n"}
        << QStringList{"<- ABPARAMS: ****", "<- ****\\r\\n"};
    // LOGIN is no secret name: it is the value, remembered from the line before, that gets hidden
    // here.
    QTest::newRow("a value once masked is masked wherever it shows again")
        << QList<QByteArray>{"PASSW: Sekr3t-3\r\n", "LOGIN: Sekr3t-3\r\n"}
        << QStringList{"<- PASSW: ****\\r\\n", "<- LOGIN: ****\\r\\n"};
    // If the value 0 were remembered like other secrets, 8080 would come out as 8****8**** and the
    // log would be useless.
    QTest::newRow("a switched-off PIN leaves other zeros alone")
        << QList<QByteArray>{"SMSPIN: 0\r\n", "TCPPORT: 8080\r\n"}
        << QStringList{"<- SMSPIN: ****\\r\\n", "<- TCPPORT: 8080\\r\\n"};
    // A name must match whole, so PASSW inside XPASSW hides nothing.
    QTest::newRow("no secret in a name that only contains one")
        << QList<QByteArray>{"XPASSW: visible\r\n"} << QStringList{"<- XPASSW: visible\\r\\n"};
    // Items are parted by commas or semicolons and may have blanks around the equals sign.
    // Password, pin and netkey are hidden; spin only ends in a secret name and stays visible, and
    // an empty passw has nothing to hide.
    QTest::newRow("a secret item amid a list of name=value items, wherever the list stands")
        << QList<QByteArray>{"apn=internet,login=user,Password=Pw-7x,server1=10.0.0.1\r\n",
                             "+VZL: stop=1, pin = 4821 ;netkey=K;spin=5;passw=\r\n"}
        << QStringList{"<- apn=internet,login=user,Password=****,server1=10.0.0.1\\r\\n",
                       "<- +VZL: stop=1, pin = **** ;netkey=****;spin=5;passw=\\r\\n"};
    // Values found inside a list are remembered in the same way as those of a line of their own.
    QTest::newRow("a list's secret item seen once is masked wherever it shows again")
        << QList<QByteArray>{"password=Pw-8y,stop=1\r\n", "ECHO Pw-8y\r\n"}
        << QStringList{"<- password=****,stop=1\\r\\n", "<- ECHO ****\\r\\n"};
}

// Received text is cut into lines and masked as a whole, however it comes in.
void TestExchangeLog::textCutAndMasking()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, expected);
    auto sink = std::make_shared<TMemorySink>(false);
    {
        TExchangeLog log(sink, QStringLiteral("test"));
        for (const QByteArray& p : pieces)
            log.Received(p);
        // Ends the answer, which lets out text still held for want of a line end, like the D of
        // the first row.
        log.EndReceive();
    }
    QCOMPARE(Untimed(sink->Lines()), expected);
}

// With no sink the jobs keep no log and the link is used as before.
void TestExchangeLog::logOffChangesNothing()
{
    TAppCore app;
    QVERIFY(!app.ExchangeSink());
    auto sink = std::make_shared<TMemorySink>();
    // An app core takes the default sink when it is made. The one built while the default is set
    // keeps it afterwards, and those built before and after have none.
    SetDefaultExchangeSink(sink);
    TAppCore traced;
    // Put back before the comparisons, so a failing one cannot leave the sink in place for the
    // tests that follow.
    SetDefaultExchangeSink(nullptr);
    // QCOMPARE wants the same type on both sides, hence the cast to the interface.
    QCOMPARE(traced.ExchangeSink(), std::static_pointer_cast<IExchangeSink>(sink));
    TAppCore after;
    QVERIFY(!after.ExchangeSink());
}

void TestExchangeLog::masking_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<QStringList>>("runs");  // orven-cli runs; PORT stands for the device's path
    // Texts that may stand nowhere in a trace. The firmware row gives "=pass" with its sign,
    // because a bare "pass" is also the start of the name "password", which stays visible.
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QStringList>("masked");  // lines that show the secrets were exchanged
    // The read is given --show-secrets, so the program may print the values for the user; the
    // trace has to hide them all the same.
    QTest::newRow("vanta: password, SIM and SMS PINs")
        << "vanta"
        << QList<QStringList>{{"write", "--device", "vanta", "--port", "PORT", "--set", "Password=Sekr3tPw", "--set",
                               "SimPinOn=1", "--set", "SimPin=4821", "--set", "SmsPinOn=1", "--set", "SmsPin=5937"},
                              {"read", "--device", "vanta", "--port", "PORT", "--show-secrets"}}
        << QStringList{"Sekr3tPw", "4821", "5937"}
        << QStringList{"-> AT$PASSW=****\\r", "-> AT$SIMPIN=****\\r", "-> AT$SMSPIN=****\\r", "<- PASSW: ****\\r\\n"};
    QTest::newRow("halden: network key")
        << "halden"
        << QList<QStringList>{{"write", "--device", "halden", "--port", "PORT", "--set", "NetKey=Kx9-netkey.Q"},
                              {"read", "--device", "halden", "--port", "PORT"}}
        << QStringList{"Kx9-netkey.Q"} << QStringList{"-> AT$NETKEY=****\\r", "<- NETKEY: ****\\r\\n"};
    QTest::newRow("assv030 core: password and SIM PIN")
        << "assv030"
        << QList<QStringList>{{"write", "--device", "assv030", "--port", "PORT", "--set", "Password=Zq7passw", "--set",
                               "SimPinOn=1", "--set", "SimPin=6152"},
                              {"read", "--device", "assv030", "--port", "PORT"}}
        << QStringList{"Zq7passw", "6152"}
        << QStringList{"-> AT$PASSW=****\\r", "-> AT$SIMPIN=****\\r", "<- PASSW: ****\\r\\n"};
    QTest::newRow("brill: password and SIM PIN")
        << "brill"
        << QList<QStringList>{{"write", "--device", "brill", "--port", "PORT", "--set", "Password=Br1llPw", "--set",
                               "SimPinOn=1", "--set", "SimPin=3719"},
                              {"read", "--device", "brill", "--port", "PORT", "--show-secrets"}}
        << QStringList{"Br1llPw", "3719"}
        << QStringList{"-> AT$PASSW=****\\r", "-> AT$SIMPIN=****\\r", "<- PASSW: ****\\r\\n"};
    // The arguments hold no secret here. The login and password come from the System.ini that
    // masking() writes, so this covers values which were never typed on the command line.
    QTest::newRow("sorel: the profile's login and password")
        << "sorel" << QList<QStringList>{{"write", "--device", "sorel", "--port", "PORT", "--meter", "1"}}
        << QStringList{"Mv4pr0fPw", "gsm-login-7"} << QStringList{"-> AT%CGPCO=****\\r"};
    QTest::newRow("enfora: the profile's login and password")
        << "enfora" << QList<QStringList>{{"write", "--device", "enfora", "--port", "PORT", "--meter", "1"}}
        << QStringList{"Mv4pr0fPw", "gsm-login-7"} << QStringList{"-> AT%CGPCO=****\\r"};
    // The firmware lists its password among the items of its settings reply
    // ("...,login=user,password=pass,..."): read, and a write that asks them
    // again for its check.
    QTest::newRow("assv030 firmware: the password in the settings reply")
        << "assv030-fw"
        << QList<QStringList>{{"read", "--device", "assv030-fw", "--port", "PORT", "--show-secrets"},
                              {"write", "--device", "assv030-fw", "--port", "PORT", "--line", "19200,8,E,1",
                               "--verify"}}
        << QStringList{"=pass"}
        << QStringList{"<- n=user,password=****,server1=010.040.001.010\\r\\n"};
    // Binary packets and no secret: the trace holds every packet whole.
    QTest::newRow("quill: nothing secret, nothing hidden")
        << "quill" << QList<QStringList>{{"read", "--device", "quill", "--port", "PORT"}} << QStringList{}
        << QStringList{"-> [4] a4 00 7b 70"};
    QTest::newRow("tibor: a subscriber's password")
        << "tibor"
        << QList<QStringList>{{"tibor", "abonent", "--port", "PORT", "--key", "42", "--name", "abc", "--driver", "m23x",
                               "--devid", "9", "--line", "9600,8,E,1", "--password", "918273"},
                              {"tibor", "read", "--port", "PORT", "--show-secrets"}}
        << QStringList{"918273"} << QStringList{"-> AT$ABPARAMS=****\\r", "<- ABPARAMS: ****\\r\\n"};
}

// Every family's secrets, written and read back, appear in neither the
// host's trace (orven-cli --trace --trace-hex) nor the device's (orven-devsim
// --trace --trace-hex), as text or as hex.
void TestExchangeLog::masking()
{
    QFETCH(QString, model);
    QFETCH(QList<QStringList>, runs);
    QFETCH(QStringList, secrets);
    QFETCH(QStringList, masked);
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath("System.ini");
    {
        // The block closes the file, so its text is on disk before a program reads it.
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nDefault=support\nAPN=internet\nKeep_Alive=60\nServer1=10.0.0.1\nServer2=10.0.0.2\n"
                "Login=gsm-login-7\nPassword=Mv4pr0fPw\nTcpPort=8080\n");
    }
    // Set before the programs are started, as they have to find the profile through their
    // environment.
    qputenv("ORVEN_PROFILE", profile.toLocal8Bit());
    QStringList traces{dir.filePath("device.log")};
    {
        test::TSimProcesses sims;
        const QString port = sims.StartWith(bin, {"--model", model, "--banner-delay", "50", "--trace",
                                                  traces.first(), "--trace-hex"});
        QVERIFY(!port.isEmpty());
        for (int i = 0; i < runs.size(); ++i) {
            QStringList args = runs[i];
            // The pattern is anchored so that only an argument which is exactly PORT is replaced,
            // never a part of a longer one.
            args.replaceInStrings(QRegularExpression("^PORT$"), port);
            // Each run gets a file of its own, or the read would overwrite the trace of the write
            // before it.
            traces << dir.filePath(QStringLiteral("host-%1.log").arg(i));
            const test::TCliRun r = test::RunCli(bin, args + QStringList{"--trace", traces.last(), "--trace-hex"});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
    }  // the simulator ends, and its trace with it
    qunsetenv("ORVEN_PROFILE");
    QStringList seen;
    for (const QString& path : traces) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray text = f.readAll();
        // Proves that there is a trace at all; an empty file would pass every check for absence
        // below.
        QVERIFY2(text.startsWith("# Журнал обмена: "), qPrintable(path));
        for (const QString& s : secrets) {
            QVERIFY2(!text.contains(s.toLatin1()), qPrintable(path + ": " + s));
            // The same spacing as the hex column: "4821" is looked for as "34 38 32 31". Masking
            // just the text would be caught here.
            QVERIFY2(!text.contains(s.toLatin1().toHex(' ')), qPrintable(path + ": hex of " + s));
        }
        // The lines of all traces are gathered together, so an expected masked line may come from
        // the host's side or the device's.
        seen += Untimed(QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        // With no secret in play a star mask would mean that harmless data was hidden.
        if (secrets.isEmpty())
            QVERIFY2(!text.contains("****"), qPrintable(path));
    }
    // Cuts off the hex column. A line without one gives -1, for which left returns the whole
    // string, so packets stay as they are.
    for (QString& l : seen)
        l = l.left(l.indexOf(QLatin1String(" | ")));
    // Without this the test would also pass if the secrets had never been exchanged: the masked
    // lines show that the commands and answers did take place.
    for (const QString& m : masked)
        QVERIFY2(seen.contains(m), qPrintable(m));
}

void TestExchangeLog::floodIsBounded_data()
{
    QTest::addColumn<bool>("bytes");  // endless bytes (else endless lines)
    QTest::addColumn<bool>("hex");    // --trace-hex given
    QTest::newRow("endless lines, text only") << false << false;
    QTest::newRow("endless bytes, with hex") << true << true;
}

// A device that floods every answer fills neither the pane (it keeps its
// last lines) nor the file (a recording stops at its line limit and says so).
void TestExchangeLog::floodIsBounded()
{
    QFETCH(bool, bytes);
    QFETCH(bool, hex);
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    const QString trace = dir.filePath("flood.log");
    test::TSimProcesses sims;
    // One switch sends lines without end, the other bytes with no line end, so both ways of
    // cutting lines are put under load.
    const QString port = sims.StartWith(bin, {"--model", "vanta", "--banner-delay", "50",
                                              bytes ? "--flood-bytes" : "--flood-lines"});
    QVERIFY(!port.isEmpty());
    QStringList args{"read", "--device", "vanta", "--port", port, "--trace", trace};
    if (hex)
        args << "--trace-hex";
    const test::TCliRun r = test::RunCli(bin, args);
    // A flooded answer fails the read, and the trace must still be complete to its end.
    QCOMPARE(r.code, 1);
    QFile f(trace);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The link itself ends a flooded answer; what it read is all logged, in
    // lines of at most 64 bytes, and the port is closed at the end.
    QCOMPARE(lines.filter(QStringLiteral(" -- ответ длиннее 262144 байт: остаток сброшен")).size(), 1);
    // The closing of the port is the last but one line, because the result of the job is written
    // after it.
    QVERIFY2(lines[lines.size() - 2].endsWith(QStringLiteral("-- порт закрыт")), qPrintable(lines.join('\n')));
    QVERIFY2(lines.last().contains(QStringLiteral(" -- итог: ")), qPrintable(lines.last()));
    // At 64 bytes a line the 262144 bytes kept make 4096 lines; shorter lines make more. The bound
    // leaves room for that and would still show a log that grows with the flood.
    QVERIFY(lines.size() < 20000);
    // The hex column only when asked for, on every line of bytes.
    const QStringList received = lines.filter(QStringLiteral(" <- "));
    // Makes sure there is something to count, since two empty lists would agree below.
    QVERIFY(received.size() > 100);
    QCOMPARE(received.filter(QStringLiteral(" | ")).size(), hex ? received.size() : 0);

    // A recording past its line limit: the note, then only the count at the end.
    auto sink = std::make_shared<TMemorySink>();
    {
        TExchangeLog log(sink, QStringLiteral("flood"));
        log.SetLineLimit(100);
        // Both kinds go far past the limit: 5000 pieces give either 5000 short lines or 500000
        // bytes, which is over 7800 lines of 64.
        for (int i = 0; i < 5000; ++i)
            log.Received(bytes ? QByteArray(100, 'z') : QByteArray("FLOOD\r\n"));
        log.EndReceive();
    }
    const QStringList kept = sink->Lines();
    // The header is entry 0 and does not count against the limit, the recorded lines are 1 to 100,
    // and the two notes are 101 and 102.
    QCOMPARE(kept.size(), 1 + 100 + 2);
    QCOMPARE(kept[101], QStringLiteral("# Предел журнала: 100 строк, дальше строки не записываются"));
    // Only the start is compared, as the number left out depends on which kind of flood was fed
    // in.
    QVERIFY2(kept[102].startsWith(QStringLiteral("# Не записано строк сверх предела: ")), qPrintable(kept[102]));
}

void TestExchangeLog::traceOptions_data()
{
    QTest::addColumn<QStringList>("args");
    // 2 means the command line was refused, so these rows need no real port; 1 means the run began
    // and failed.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("hex without a file") << QStringList{"detect", "--port", "NOPORT", "--trace-hex"} << 2
                                        << "--trace-hex задаётся только вместе с --trace FILE";
    QTest::newRow("no file name") << QStringList{"detect", "--port", "NOPORT", "--trace"} << 2
                                  << "нет значения параметра --trace";
    // The file is tried before the port: the message is about the trace, though NOPORT does not
    // exist either.
    QTest::newRow("unwritable file") << QStringList{"detect", "--port", "NOPORT", "--trace", "/nonexistent/dir/x.log"}
                                     << 2 << "не удалось записать протокол обмена в /nonexistent/dir/x.log";
    QTest::newRow("a verb without a device") << QStringList{"ports", "--trace", "x.log"} << 2
                                             << "лишний аргумент: --trace";
    // A dash sends the trace to standard error, which is why a line of the log itself is looked
    // for there. One attempt keeps the run short.
    QTest::newRow("standard error") << QStringList{"detect", "--port", "/nonexistent/port", "--attempts", "1",
                                                   "--trace", "-"}
                                    << 1 << "-- порт /nonexistent/port не открылся";
}

// --trace and --trace-hex belong to the verbs that talk to a device.
void TestExchangeLog::traceOptions()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, error);
    const test::TCliRun r = test::RunCli(qEnvironmentVariable("ORVEN_BIN_DIR"), args);
    QCOMPARE(r.code, code);
    // On a failure the whole of standard error is shown.
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
}

namespace {

// The time column of the first line that holds `text` after line `from`
// (its index in `at`), or -1.
qint64 StampOf(const QStringList& lines, const QString& text, qsizetype from = 0, qsizetype* at = nullptr)
{
    static const QRegularExpression timed(QStringLiteral("^ *(\\d+) "));
    // The search includes the line at from itself.
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].contains(text)) {
            // Left untouched when nothing is found, so the caller's starting value stays.
            if (at)
                *at = i;
            // A "#" note has no time and would give 0, not -1; the texts looked for should be ones
            // that stand on timed lines.
            return timed.match(lines[i]).captured(1).toLongLong();
        }
    return -1;
}

QStringList FileLines(const QString& path)
{
    // A file that cannot be opened gives an empty list, the same as an empty file, so callers have
    // to look for lines they expect.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // A file that is gone must not compare equal to an empty one, hence the marker text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure too, so a test never goes on with half an input file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// A command is stamped when it goes, its answer when it comes (a device that
// answers late shows the wait between them); an answer that a lost port cut
// short is logged as the loss, not as a time-out that never ran.
void TestExchangeLog::stampsAndLoss()
{
    constexpr int kDelayMs = 400;
    auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
    device->SetBannerDelay(0);
    device->SetBannerRepeat(0);
    sim::TFaults faults;
    // Every answer is held back by this much, which gives the two stamps a known least distance.
    faults.ReplyDelayMs = kDelayMs;
    faults.DropAfter = 1;  // the second command finds the link gone
    device->SetFaults(faults);
    TPortRegistry::Instance().AddVirtual(QStringLiteral("EXLOG"), device);
    auto sink = std::make_shared<TMemorySink>(false);
    {
        TSerialLink link;
        link.SetSelectedPort(QStringLiteral("EXLOG"));
        TExchangeLog log(sink, QStringLiteral("test"));
        link.SetExchangeLog(&log);
        QVERIFY(link.ConnectPort());
        Send(link, "AT$APN?");
        // The device has used up its one answer, so this command meets the lost link and puts the
        // loss into the log.
        Send(link, "AT$KEEPALIVE?");
        link.ClosePort();
        link.SetExchangeLog(nullptr);
    }
    const QStringList lines = sink->Lines();
    qsizetype sent = -1;
    const qint64 sentAt = StampOf(lines, QStringLiteral("-> AT$APN?\\r"), 0, &sent);
    // Starts from the line where the command was found, so only text logged after the sending can
    // count as its answer.
    const qint64 answeredAt = StampOf(lines, QStringLiteral("<- APN: internet"), sent);
    QVERIFY2(sentAt >= 0 && answeredAt >= 0, qPrintable(lines.join('\n')));
    // If both lines were stamped only once the exchange was over, the difference would be near 0
    // and not at least 400.
    QVERIFY2(answeredAt - sentAt >= kDelayMs, qPrintable(lines.join('\n')));
    QVERIFY2(StampOf(lines, QStringLiteral("-- связь с портом потеряна, ответа нет")) >= 0, qPrintable(lines.join('\n')));
    // This is the wording for an answer that ran out of time, which must not appear beside the
    // loss.
    QVERIFY2(lines.filter(QStringLiteral("ответ не завершён")).isEmpty(), qPrintable(lines.join('\n')));
}

// Every job's recording ends with the status it ended with, a job that lost
// its device included.
void TestExchangeLog::recordingEndsWithStatus()
{
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    const QString trace = dir.filePath("lost.log");
    test::TSimProcesses sims;
    // The link is lost in the middle of the read, after some commands have been answered, so the
    // job ends on a failure and not at its first step.
    const QString port = sims.StartWith(bin, {"--model", "vanta", "--banner-delay", "50", "--drop-after", "3"});
    QVERIFY(!port.isEmpty());
    const test::TCliRun r = test::RunCli(bin, {"read", "--device", "vanta", "--port", port, "--trace", trace});
    QCOMPARE(r.code, 1);
    const QStringList lines = FileLines(trace);
    QVERIFY2(!lines.filter(QStringLiteral(" -- связь с портом потеряна, ответа нет")).isEmpty(),
             qPrintable(lines.join('\n')));
    static const QRegularExpression end(QStringLiteral("^ *\\d+ -- итог: (.+)$"));
    // value gives an empty string when there are no lines at all, so an empty trace fails the
    // check below and does not crash the test.
    const auto m = end.match(lines.value(lines.size() - 1));
    QVERIFY2(m.hasMatch(), qPrintable(lines.join('\n')));
    // The status in the file has to be the one the user was told, so its captured text is looked
    // for in standard error.
    QVERIFY2(r.err.contains(m.captured(1)), qPrintable(m.captured(1) + "\n" + r.err));
}

void TestExchangeLog::outputsNeverOverwriteTheRun_data()
{
    // DIR stands for the test's folder, PORT for the device's path; the
    // folder holds vanta.ini, pw.txt, plan.csv (one line: PORT, vanta,
    // vanta.ini) and link.ini, a symbolic link to vanta.ini.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    // There are two kinds of refusal: an output that is another file of the same command, and an
    // output that is a device.
    const QString same = QStringLiteral("этот файл уже указан в этой же команде");
    const QString device = QStringLiteral("это устройство, а не файл");
    // The two paths have no file name in common, so comparing them as text finds nothing; the link
    // has to be followed.
    QTest::newRow("trace over the settings file, by another name")
        << QStringList{"write", "--device", "vanta", "--port", "PORT", "--load-ini", "DIR/vanta.ini", "--trace",
                       "DIR/link.ini"}
        << same;
    // The extra "./" makes the path text differ while the file is the same.
    QTest::newRow("trace over a secret's file")
        << QStringList{"write", "--device", "vanta", "--port", "PORT", "--set-file", "Password=DIR/pw.txt", "--trace",
                       "DIR/./pw.txt"}
        << same;
    // The joined form with an equals sign is used here, so the test has to replace PORT inside an
    // argument as well.
    QTest::newRow("trace into the port") << QStringList{"read", "--device", "vanta", "--port", "PORT", "--trace=PORT"}
                                         << device;
    QTest::newRow("batch: trace over the plan") << QStringList{"batch", "DIR/plan.csv", "--trace", "DIR/plan.csv"}
                                                << same;
    // The path leaves the folder and comes back by its name, one more spelling of the same file.
    QTest::newRow("batch: report over the plan") << QStringList{"batch", "DIR/plan.csv", "--report", "DIR/../"
                                                                "DIRNAME/plan.csv"}
                                                 << same;
    // The settings file is named only inside the plan, so the plan has to be read before the
    // report's path can be judged.
    QTest::newRow("batch: report over a line's settings file")
        << QStringList{"batch", "DIR/plan.csv", "--report", "DIR/link.ini"} << same;
    // Neither file exists yet, so the match cannot rest on comparing files on disk; the paths
    // themselves have to be brought to one form.
    QTest::newRow("batch: report and trace one new file")
        << QStringList{"batch", "DIR/plan.csv", "--trace", "DIR/out.log", "--report", "DIR/./out.log"} << same;
    QTest::newRow("batch: report into the port") << QStringList{"batch", "DIR/plan.csv", "--report", "PORT"}
                                                 << device;
}

// A trace or a report that names a file the same run reads or writes, or a
// device, is refused before anything is opened: every file stays as it was
// and the device is never spoken to.
void TestExchangeLog::outputsNeverOverwriteTheRun()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The simulator's own trace serves as the witness: it would show the host opening the port.
    const QString deviceLog = dir.filePath("device.log");
    test::TSimProcesses sims;
    const QString port = sims.StartWith(bin, {"--model", "vanta", "--banner-delay", "50", "--trace", deviceLog});
    QVERIFY(!port.isEmpty());
    // Kept in a map because the same contents are written before the run and compared after it.
    const QMap<QString, QByteArray> files{
        {"vanta.ini", "[Network setting Vanta]\nAPN=internet\n"},
        {"pw.txt", "Sekr3tPw\n"},
        {"plan.csv", "port,device,settings\n" + port.toUtf8() + ",vanta,vanta.ini\n"},
    };
    for (auto f = files.begin(); f != files.end(); ++f)
        QVERIFY(WriteFile(dir.filePath(f.key()), f.value()));
    QVERIFY(QFile::link(dir.filePath("vanta.ini"), dir.filePath("link.ini")));
    // DIRNAME has to go before DIR, which is its beginning; the other way round, "DIRNAME" would
    // turn into the folder's path followed by "NAME".
    args.replaceInStrings(QStringLiteral("DIRNAME"), QFileInfo(dir.path()).fileName());
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    args.replaceInStrings(QStringLiteral("PORT"), port);
    const test::TCliRun r = test::RunCli(bin, args);
    // 2 is the code for a refused command line, as in traceOptions, and not that of a run which
    // failed.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    for (auto f = files.begin(); f != files.end(); ++f)
        QCOMPARE(FileBytes(dir.filePath(f.key())), f.value());
    // The row where both outputs name one new file must not even create it.
    QVERIFY(!QFile::exists(dir.filePath("out.log")));
    // The simulator is ended first so that its trace is finished when it is read.
    sims.Stop();
    QVERIFY2(!FileBytes(deviceLog).contains("хост открыл порт"), FileBytes(deviceLog).constData());
}

// A trace that cannot be written to its end (here: no file of the run may
// grow past 1 KiB, which the port's lock file stays within) is not lost in
// silence: the run says so, and a run that would have ended with 0 ends
// with 1, the device's work done as it says.
void TestExchangeLog::unwritableTraceIsTold()
{
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    const QString trace = dir.filePath("trace.log");
    test::TSimProcesses sims;
    const QString port = sims.Start(bin, "vanta");
    QVERIFY(!port.isEmpty());
    const test::TCliRun r =
        test::RunProgram(bin + "/orven-cli", {"read", "--device", "vanta", "--port", port, "--trace", trace}, 90000,
                         test::CliEnvironment(), [] {
                             // By default this signal ends a process that writes past its file
                             // size limit. Ignored, it leaves the write to fail with an error,
                             // which the program can then report.
                             std::signal(SIGXFSZ, SIG_IGN);
                             // Both the soft and the hard limit are 1024 bytes. A trace of a whole
                             // read is longer than that, while the header and first lines still
                             // fit, so the failure comes during the run and not at the opening.
                             const rlimit small{1024, 1024};
                             setrlimit(RLIMIT_FSIZE, &small);
                         });
    // The read itself went well, so the 1 comes from the trace alone.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("(Apn): internet")), qPrintable(r.err));  // the device was read
    QVERIFY2(r.err.contains(QStringLiteral("не удалось записать протокол обмена в ") + trace), qPrintable(r.err));
}

// A batch's trace tags each line with its port, and holds only the run: the
// plan's check before it is not recorded.
void TestExchangeLog::batchTraceTagsPorts()
{
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QTemporaryDir dir;
    test::TSimProcesses sims;
    // Two families on two ports, so a line tagged with the wrong port could be told apart.
    const QStringList ports{sims.Start(bin, "vanta"), sims.Start(bin, "sorel")};
    QVERIFY(!ports[0].isEmpty() && !ports[1].isEmpty());
    const QString plan = dir.filePath("plan.csv");
    QVERIFY(WriteFile(plan, ("port,device,set\n" + ports[0] + ",vanta,Apn=batch.apn\n" + ports[1]
                             + ",sorel,Meter=1\n").toUtf8()));
    const QString trace = dir.filePath("batch.log");
    const test::TCliRun r = test::RunCli(bin, {"batch", plan, "--trace", trace});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The tag stands between the time and the arrow; group 1 is the port.
    static const QRegularExpression tagged(QStringLiteral("^ *\\d+ \\[([^\\]]+)\\] (->|<-|--) "));
    QSet<QString> seen;
    for (const QString& l : FileLines(trace)) {
        if (l.startsWith(QLatin1Char('#')))
            continue;
        const auto m = tagged.match(l);
        // A line with no tag, or with a name that is neither port, fails at once and is shown.
        QVERIFY2(m.hasMatch() && ports.contains(m.captured(1)), qPrintable(l));
        seen.insert(m.captured(1));
    }
    // Both ports must have lines of their own. This also fails on a missing or empty trace, for
    // which the loop above would check nothing.
    QCOMPARE(seen, QSet<QString>(ports.begin(), ports.end()));
}

// No widget is used here, so the macro creates an application without a GUI and the tests need no
// display.
QTEST_GUILESS_MAIN(TestExchangeLog)
#include "test_exchange_log.moc"
