// The Quill packet layer and jobs: the CRC and known frames, the read reply
// decoder and its error texts, the write request, the write reply walker,
// replies of every awkward length, the jobs against the simulated switch
// (in-process and over a pseudo-terminal) with each of its faults, and a fuzz
// run of the decoders.
#include "pty_server.h"
#include "quill/async_quill.h"
#include "quill_harness.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <mutex>
#include <vector>

using namespace orven;
using namespace orven::test;
using sim::TQuillFaults;
using sim::TQuillModel;
using sim::TQuillPort;

// The data column of faults() stores its values in QVariant, so the fault set has to be known to
// the meta-type system. The macro must stand outside every namespace, hence above the unnamed one.
Q_DECLARE_METATYPE(TQuillFaults)

namespace {

// fromHex skips characters that are not hex digits, so a space may separate the pairs, as in
// "a70109 02aa".
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Takes its argument by value, so the caller's bytes stay without a CRC and can be reused. It
// relies on the code under test for the CRC; the fixed numbers in crc() and knownFrames() are what
// tie that CRC to known values.
QByteArray WithCrc(QByteArray packet)
{
    QuillAppendCrc(packet);
    return packet;
}

// A read reply of the four given blocks (5 bytes each), with its CRC.
QByteArray ReadReply(const QList<QByteArray>& blocks)
{
    // One command byte, four blocks of 5 and two CRC bytes make 23 bytes. The cut-off cases rely
    // on this length: 22 bytes is the reply without its last byte.
    QByteArray r(1, char(kQuillReadCommand));
    for (const QByteArray& b : blocks)
        r += b;
    return WithCrc(r);
}

// The numbers go out as raw byte values and the parity as an ASCII letter. Stop bits come before
// parity here, while TQuillPortState holds parity before stop bits.
QByteArray Block(int port, int speed, int bits, int stop, char parity)
{
    // The empty array has to come first: without it, char + char would be an integer addition and
    // the bytes would be summed instead of joined.
    return QByteArray{} + char(port) + char(speed) + char(bits) + char(stop) + parity;
}

// The four ports differ from one another, so a block decoded into the wrong place shows up.
// decodeRead() holds the same settings as list indexes, and the two must be changed together:
// block 4 (13, 8, 2, 'N') is {13, 1, 0, 1, 52} there.
const QList<QByteArray> kGoodBlocks = {Block(1, 7, 8, 1, 'N'), Block(2, 9, 8, 1, 'E'), Block(3, 4, 7, 1, 'E'),
                                       Block(4, 13, 8, 2, 'N')};

// The port argument picks the position, counted from 1 to 4, and not the number written in the
// block. BlocksWith(3, Block(4, ...)) puts a block that calls itself port 4 in third place.
QList<QByteArray> BlocksWith(int port, const QByteArray& block)
{
    QList<QByteArray> b = kGoodBlocks;
    b[port - 1] = block;
    return b;
}

// Records every prescribed pause while alive.
class TPauseLog {
public:
    TPauseLog()
    {
        // The lambda keeps a pointer to this object, so the log must not outlive its place in
        // memory and the destructor has to take the observer out. The lock allows pauses to be
        // reported from another thread than the one that reads the list.
        Clock::SetPauseObserver([this](int ms) {
            std::lock_guard g(m_lock);
            m_pauses << ms;
        });
    }
    ~TPauseLog() { Clock::SetPauseObserver({}); }
    QList<int> Pauses() const
    {
        // A copy is returned under the lock, so the caller can compare it while further pauses
        // arrive.
        std::lock_guard g(m_lock);
        return m_pauses;
    }

private:
    mutable std::mutex m_lock;
    QList<int> m_pauses;
};

int g_port = 0;
// Each call gives a fresh name, starting with SIM-QUILL-T1, so that one bench does not meet the
// port of another.
QString NextPort() { return QStringLiteral("SIM-QUILL-T%1").arg(++g_port); }

// What a port holds in the simulated switch, as panel list indexes.
TQuillPortState AsState(const TQuillPort& p, int meter)
{
    // Wire values become list indexes: 7 or 8 data bits become 0 or 1, 1 or 2 stop bits become 0
    // or 1, and N, O, E become 0, 1, 2. A port {9, 7, 2, 'O'} with meter 52 gives {9, 0, 1, 1,
    // 52}. The switch holds no meter type, so the caller supplies it.
    return {p.SpeedCode, p.DataBits == 8 ? 1 : 0, p.Parity == 'N' ? 0 : p.Parity == 'O' ? 1 : 2,
            p.StopBits == 2 ? 1 : 0, meter};
}

// The panel of a bench after a read; false when the read failed.
bool ReadOk(TQuillBench& b) { return b.Session.Read(); }

// Port 2 to meter type 8 (СПТ-941, 2400 8N1 in the table) and port 4 set by
// hand to 19200 7O2.
void ChangeTwoPorts(TQuillPanelLogic& p)
{
    // Choosing a meter type fills in the other lists of that port: type 8 brings speed index 4 and
    // 8N1, so the write request later carries the block (2, 4, 8, 1, 'N').
    p.SelectItem(2, qlDevice, 8);
    // Here the lists are set one by one: speed index 9 is 19200, bit index 0 is 7 bits, parity
    // index 1 is 'O' and stop index 1 is 2 stop bits. On the wire that is (4, 9, 7, 2, 'O').
    p.SelectItem(4, qlSpeed, 9);
    p.SelectItem(4, qlBit, 0);
    p.SelectItem(4, qlParity, 1);
    p.SelectItem(4, qlStopBit, 1);
}

} // namespace

// Qt Test calls the private slots in their order of declaration, and a slot with a partner ending
// in _data runs once for each row of that partner. A failed QVERIFY or QCOMPARE returns from the
// slot at once. The slots share the clock scales, so a test that changes one has to set it back.
class TestQuillProtocol : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Pauses take no time, but an observer is still told their full length:
        // readChangeWriteReadBack() expects 100 from the log. Time-outs shrink to 0.3, so a
        // silence of 1000 ms is over after 300 ms.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.3);
    }

    // ---- packet layer ---------------------------------------------------------------

    void crc_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        // 0x4B37 is the published check value of the Modbus CRC-16 for these nine digits.
        QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
        QTest::newRow("modbus read holding registers") << Hex("01030000000a") << 0xCDC5;
        // The same two bytes open the request in knownFrames(): 0x707B is sent low byte first,
        // which makes a4007b70.
        QTest::newRow("read request body") << Hex("a400") << 0x707B;
        // With no data the CRC is its start value, 0xFFFF. This is why the two bytes ffff would
        // pass a plain comparison and need the length rule tested in crcAcceptance().
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
    }
    void crc()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(QuillCrc16(QuillBytes(data), data.size())), crc);
    }

    void knownFrames()
    {
        QCOMPARE(QuillReadRequest(), Hex("a4007b70"));
        // Low byte first, and accepted as a received packet.
        const QByteArray frame = Hex("01030000000ac5cd");
        QVERIFY(QuillCrcAccepted(QuillBytes(frame), frame.size()));
        // One byte less shifts the place where the CRC is looked for: 0a c5 would be taken as the
        // CRC of the first five bytes, and that does not match.
        QVERIFY(!QuillCrcAccepted(QuillBytes(frame), frame.size() - 1));
    }

    void crcAcceptance_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0 bytes") << QByteArray() << false;
        QTest::newRow("1 byte") << Hex("a7") << false;
        // Two bytes would "match" the CRC of nothing (0xFFFF), and are still refused.
        QTest::newRow("2 bytes, CRC of nothing") << Hex("ffff") << false;
        QTest::newRow("3 bytes, valid") << WithCrc(Hex("a7")) << true;
        QTest::newRow("3 bytes, wrong") << Hex("a7fffa") << false;
        // 62 bytes and a CRC fill the 64 bytes that the receive buffer holds.
        QByteArray full(62, '\x55');
        QTest::newRow("64 bytes, valid") << WithCrc(full) << true;
        QByteArray cut = WithCrc(full);
        cut.chop(1);
        QTest::newRow("63 of 64 bytes") << cut << false;
        QTest::newRow("read reply") << ReadReply(kGoodBlocks) << true;
        QByteArray flipped = ReadReply(kGoodBlocks);
        // Byte 7 is the speed of block 2: one command byte, five bytes of block 1 and the port
        // number come before it. The flip turns code 9 into 8, which is still a legal speed, so
        // the CRC alone can reveal the damage.
        flipped[7] = char(flipped[7] ^ 1);
        QTest::newRow("read reply, one bit flipped") << flipped << false;
    }
    void crcAcceptance()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, accepted);
        // The packet alone on the heap: a read past its end is caught.
        std::vector<std::uint8_t> bytes(packet.begin(), packet.end());
        QCOMPARE(QuillCrcAccepted(bytes.data(), qsizetype(bytes.size())), accepted);
    }

    void decodeRead_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        // The number of ports stored before the failure, which is the failing block's position
        // less one.
        QTest::addColumn<int>("decoded");
        QTest::newRow("four ports") << ReadReply(kGoodBlocks) << QString() << 4;
        // Block n must carry port number n. The error names the position, 3, and not the number
        // found there, 4; the two blocks before it stay decoded.
        QTest::newRow("block 3 starts with 4") << ReadReply(BlocksWith(3, Block(4, 4, 7, 1, 'E')))
                                               << QStringLiteral("некорректный порт: 3") << 2;
        QTest::newRow("block 1 port 0") << ReadReply(BlocksWith(1, Block(0, 7, 8, 1, 'N')))
                                        << QStringLiteral("некорректный порт: 1") << 0;
        QTest::newRow("speed 15") << ReadReply(BlocksWith(2, Block(2, 15, 8, 1, 'N')))
                                  << QStringLiteral("неверная скорость порт №2") << 1;
        QTest::newRow("data bits 6") << ReadReply(BlocksWith(1, Block(1, 7, 6, 1, 'N')))
                                     << QStringLiteral("неверное кол-во бит порт №1") << 0;
        QTest::newRow("stop bits 3") << ReadReply(BlocksWith(4, Block(4, 7, 8, 3, 'N')))
                                     << QStringLiteral("неверное кол-во стоп-бит порт №4") << 3;
        QTest::newRow("parity lower case") << ReadReply(BlocksWith(3, Block(3, 7, 8, 1, 'e')))
                                           << QStringLiteral("неверная четность порт №3") << 2;
        // Port number first, then speed, data bits, stop bits, parity.
        QTest::newRow("everything wrong, port first") << ReadReply(BlocksWith(2, Block(9, 99, 9, 9, 'X')))
                                                      << QStringLiteral("некорректный порт: 2") << 1;
        QTest::newRow("speed before bits") << ReadReply(BlocksWith(2, Block(2, 99, 9, 9, 'X')))
                                           << QStringLiteral("неверная скорость порт №2") << 1;
        QTest::newRow("bits before stop bits") << ReadReply(BlocksWith(2, Block(2, 1, 9, 9, 'X')))
                                               << QStringLiteral("неверное кол-во бит порт №2") << 1;
        QTest::newRow("stop bits before parity") << ReadReply(BlocksWith(2, Block(2, 1, 7, 9, 'X')))
                                                 << QStringLiteral("неверное кол-во стоп-бит порт №2") << 1;
        // A short packet with a valid CRC: what is missing reads as zeros.
        QTest::newRow("3 bytes with a valid CRC") << WithCrc(Hex("a4")) << QStringLiteral("некорректный порт: 1") << 0;
        QByteArray two = Hex("a4") + Block(1, 7, 8, 1, 'N');
        QTest::newRow("one block and CRC") << WithCrc(two) << QStringLiteral("некорректный порт: 2") << 1;
        // The decoder does not judge the CRC: an empty reply is reported as a wrong port 1 and not
        // as a CRC error. Checking the CRC is the caller's step.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("некорректный порт: 1") << 0;
    }
    void decodeRead()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QFETCH(int, decoded);
        std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
        TQuillPortStates states;
        // The count starts at a value the decoder cannot give, so a path that forgets to set it
        // fails the comparison.
        int n = -1;
        // A reply carries no meter type. The 52 passed here is stored in each port that is
        // decoded.
        QCOMPARE(QuillDecodeReadReply(bytes.data(), qsizetype(bytes.size()), 52, states, n), error);
        QCOMPARE(n, decoded);
        const TQuillPortState expected[] = {{7, 1, 0, 0, 52}, {9, 1, 2, 0, 52}, {4, 0, 2, 0, 52}, {13, 1, 0, 1, 52}};
        // The rows replace just the failing block, so the ports before it still hold the values of
        // kGoodBlocks.
        for (int i = 0; i < decoded; ++i)
            QCOMPARE(states[i], expected[i]);
        // From the failing port on nothing may be stored, not even its good fields. With "stop
        // bits 3" in block 4 the speed and data bits are legal, yet states[3] must stay at its
        // defaults.
        for (int i = decoded; i < kQuillPorts; ++i)
            QCOMPARE(states[i], TQuillPortState{});
    }

    void lastSpeedCodeIsTaken()
    {
        const QByteArray reply = ReadReply(BlocksWith(2, Block(2, 14, 8, 1, 'N')));
        TQuillPortStates states;
        int n = 0;
        QCOMPARE(QuillDecodeReadReply(QuillBytes(reply), reply.size(), 52, states, n), QString());
        // 14 is the highest legal code, as the list has 15 entries counted from 0; decodeRead()
        // shows that 15 is refused. A new speed in the list moves both limits.
        QCOMPARE(states[1].SpeedIndex, 14);
        QCOMPARE(QuillSpeeds()[14], 230400);
        QCOMPARE(QuillSpeedItems().size(), 15);
    }

    void writeRequest_data()
    {
        QTest::addColumn<QList<bool>>("changed");
        QTest::addColumn<QByteArray>("body");  // without the CRC; empty: refused
        QTest::addColumn<int>("ports");
        // Changed ports are sent in rising order and the others are left out. Port 2 goes from the
        // indexes {9, 0, 1, 1} to the wire values 9, 7, 2, 'O'. The meter type is not sent.
        QTest::newRow("ports 2 and 4") << QList<bool>{false, true, false, true}
                                       << Hex("a7") + Block(2, 9, 7, 2, 'O') + Block(4, 14, 8, 1, 'E') << 2;
        QTest::newRow("all four") << QList<bool>{true, true, true, true}
                                  << Hex("a7") + Block(1, 0, 7, 1, 'N') + Block(2, 9, 7, 2, 'O')
                                         + Block(3, 7, 8, 1, 'N') + Block(4, 14, 8, 1, 'E')
                                  << 4;
        // The builder does not refuse an empty change: it returns the command byte and its CRC.
        // Holding such a packet back is the job's task, tested in nothingChangedSendsNothing().
        QTest::newRow("none") << QList<bool>{false, false, false, false} << Hex("a7") << 0;
    }
    void writeRequest()
    {
        QFETCH(QList<bool>, changed);
        QFETCH(QByteArray, body);
        QFETCH(int, ports);
        const TQuillPortStates choice = {TQuillPortState{0, 0, 0, 0, 52}, TQuillPortState{9, 0, 1, 1, 52},
                                         TQuillPortState{7, 1, 0, 0, 3}, TQuillPortState{14, 1, 2, 0, 52}};
        TQuillChangedFlags flags{};
        for (int i = 0; i < kQuillPorts; ++i)
            flags[i] = changed[i];
        int n = -1;
        QString refused;
        const QByteArray packet = QuillWriteRequest(choice, flags, n, refused);
        QCOMPARE(refused, QString());
        QCOMPARE(n, ports);
        QCOMPARE(packet, WithCrc(body));
        // One command byte, two of CRC and five for each port: 13 bytes for two ports, 23 for
        // four, 3 for none.
        QCOMPARE(packet.size(), 5 * ports + 3);
    }

    void writeRequestRefusesValuesOutsideTheLists_data()
    {
        QTest::addColumn<TQuillPortState>("port3");
        // Each row spoils one field and leaves the rest legal, so a check missing for that field
        // cannot hide behind another. The value -1 is a list with nothing chosen.
        QTest::newRow("no speed") << TQuillPortState{-1, 1, 0, 0, 52};
        QTest::newRow("speed 15") << TQuillPortState{15, 1, 0, 0, 52};
        QTest::newRow("data bits 2") << TQuillPortState{7, 2, 0, 0, 52};
        QTest::newRow("parity 3") << TQuillPortState{7, 1, 3, 0, 52};
        QTest::newRow("stop bits -1") << TQuillPortState{7, 1, 0, -1, 52};
    }
    void writeRequestRefusesValuesOutsideTheLists()
    {
        QFETCH(TQuillPortState, port3);
        TQuillPortStates choice = {TQuillPortState{7, 1, 0, 0, 52}, TQuillPortState{7, 1, 0, 0, 52}, port3,
                                   TQuillPortState{7, 1, 0, 0, 52}};
        int n = -1;
        QString refused;
        // An empty packet is the sign of refusal and the text gives the reason. The bad port
        // stands between good ones, so the number in the text has to be its own and not simply the
        // first or last port.
        QVERIFY(QuillWriteRequest(choice, {true, true, true, true}, n, refused).isEmpty());
        QCOMPARE(refused, QStringLiteral("неверные настройки порта №3"));
        // Unchanged, the same port is not judged: it is not sent.
        QVERIFY(!QuillWriteRequest(choice, {true, true, false, true}, n, refused).isEmpty());
        QCOMPARE(n, 3);
    }

    void walkWriteReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("reconfigured");
        QTest::addColumn<int>("detail");  // failed port or command byte
        using O = TQuillWriteOutcome;
        // After the command byte come pairs of port and code: 02 aa says that port 2 was taken and
        // 04 09 that port 4 was refused. Ports taken before a failure stay in the list.
        QTest::newRow("2 taken, 4 refused") << WithCrc(Hex("a702aa0409")) << int(O::Refused) << QList<int>{2} << 4;
        QTest::newRow("all taken") << WithCrc(Hex("a701aa02aa03aa04aa")) << int(O::Done) << QList<int>{1, 2, 3, 4}
                                   << 0;
        // Code 02 says that the port does not exist; port 1, taken before it, is still reported.
        QTest::newRow("no such port") << WithCrc(Hex("a701aa0502")) << int(O::NoSuchPort) << QList<int>{1} << 5;
        // The pair 02 aa after the refusal is not looked at, so port 2 is missing from the list
        // although its code means success.
        QTest::newRow("refusal stops the walk") << WithCrc(Hex("a70109 02aa")) << int(O::Refused) << QList<int>{}
                                                << 1;
        // Codes 55 and 00 neither count as taken nor end the walk, so ports 1 and 3 are left out
        // while port 2 is listed and the outcome is Done.
        QTest::newRow("other codes are passed over") << WithCrc(Hex("a7015502aa0300")) << int(O::Done)
                                                     << QList<int>{2} << 0;
        // 164 is 0xA4, the read command. The CRC is good here, and the command byte is judged
        // before the pairs: port 2 is not listed.
        QTest::newRow("answer to another command") << WithCrc(Hex("a402aa")) << int(O::WrongCommand) << QList<int>{}
                                                   << 164;
        QTest::newRow("no pairs") << WithCrc(Hex("a7")) << int(O::Done) << QList<int>{} << 0;
        // An odd byte before the CRC is no pair.
        QTest::newRow("half a pair") << WithCrc(Hex("a702aa04")) << int(O::Done) << QList<int>{2} << 0;
        QByteArray cut = WithCrc(Hex("a702aa04aa"));
        // With the CRC gone, the pair 04 aa stands in its place and does not match a7 02 aa. A
        // reply that fails here yields no ports at all, not even those that arrived whole.
        cut.chop(2);
        QTest::newRow("cut off") << cut << int(O::CrcFailed) << QList<int>{} << 0;
        QTest::newRow("empty") << QByteArray() << int(O::CrcFailed) << QList<int>{} << 0;
        QTest::newRow("2 bytes") << Hex("ffff") << int(O::CrcFailed) << QList<int>{} << 0;
    }
    void walkWriteReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, end);
        QFETCH(QList<int>, reconfigured);
        QFETCH(int, detail);
        std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
        const TQuillWriteOutcome out = QuillWalkWriteReply(bytes.data(), qsizetype(bytes.size()));
        QCOMPARE(int(out.End), end);
        QCOMPARE(out.Reconfigured, reconfigured);
        // The detail column means the command byte for one outcome and the failed port for the
        // others, where 0 states that no port failed.
        if (end == TQuillWriteOutcome::WrongCommand)
            QCOMPARE(out.CommandByte, detail);
        else
            QCOMPARE(out.FailedPort, detail);
    }

    void statusTextsAreCutWhole()
    {
        const QString shortText = QStringLiteral("Настройка завершена.");
        QCOMPARE(TReadConfQuillThread::CutStatus(shortText), shortText);
        // The limit counts UTF-8 bytes and not characters. This letter takes two, so 127 of them
        // give 254 bytes and a 128th would not fit.
        const QString longText = QString(200, QChar(0x0416));  // 400 bytes of UTF-8
        const QString cut = TReadConfQuillThread::CutStatus(longText);
        QCOMPARE(cut.toUtf8().size(), 254);  // 255 would split a character
        QCOMPARE(cut, longText.left(127));
    }

    // ---- jobs against the simulated switch ------------------------------------------

    void readChangeWriteReadBack_data()
    {
        QTest::addColumn<bool>("pty");
        QTest::newRow("in-process") << false;
        QTest::newRow("pseudo-terminal") << true;
    }
    void readChangeWriteReadBack()
    {
        QFETCH(bool, pty);
        auto device = std::make_shared<TQuillModel>();
        // Declared before the bench, so it is destroyed after it: the pseudo-terminal is still
        // there while the bench shuts down.
        std::unique_ptr<sim::TPtyServer> server;
        QString port = NextPort();
        if (pty) {
            server = std::make_unique<sim::TPtyServer>(device);
            QVERIFY(server->Start());
            // The bench opens the terminal by its path, so the same steps run over a real serial
            // device file, with the same model behind it.
            port = server->Path();
        }
        TQuillBench b(device, port);
        // The log covers the read as well as the write, so the two pauses of 100 ms checked below
        // are the total for both jobs.
        TPauseLog pauses;
        QVERIFY2(ReadOk(b), qPrintable(b.View.Statuses.join(QLatin1Char('|'))));
        QCOMPARE(b.View.Statuses, (QStringList{"Ожидание соединения с com портом...", "Чтение конфигурации...",
                                               "Считывание настроек портов завершено."}));
        QCOMPARE(device->Requests(), QList<QByteArray>{Hex("a4007b70")});
        for (int i = 1; i <= kQuillPorts; ++i) {
            // Expected values come from the model, so the test does not depend on its default
            // settings. The lists on show and the stored state are checked apart, because a failed
            // read can change one without the other.
            QCOMPARE(ShownState(*b.Panel, i), AsState(device->Port(i), 52));
            QCOMPARE(b.Panel->State()[i - 1], AsState(device->Port(i), 52));
            QVERIFY(b.Panel->IsEnabled(i, qlSpeed));
        }
        // Right after a read no port differs from the switch, so there is nothing to write.
        QVERIFY(!b.Panel->CanWrite());
        QCOMPARE(b.App.Progress().Maximum, 1);
        QCOMPARE(b.App.Progress().Position, 1);
        QCOMPARE(b.View.BusyEnds, 1);

        ChangeTwoPorts(*b.Panel);
        QVERIFY(b.Panel->CanWrite());
        // Drops the read request, so that the list below holds the write alone.
        device->ClearRequests();
        b.View.Statuses.clear();
        QVERIFY2(b.Session.Write(), qPrintable(b.View.Statuses.join(QLatin1Char('|'))));
        // One packet carries both changed ports, and ports 1 and 3 do not appear in it.
        QCOMPARE(device->Requests(),
                 QList<QByteArray>{WithCrc(Hex("a7") + Block(2, 4, 8, 1, 'N') + Block(4, 9, 7, 2, 'O'))});
        QCOMPARE(b.View.Statuses,
                 (QStringList{"Ожидание соединения с com портом...", "Запись настроек...",
                              "Перенастройка 2 порта завершилась успешно.",
                              "Перенастройка 4 порта завершилась успешно.", "Настройка завершена."}));
        QCOMPARE(pauses.Pauses(), (QList<int>{100, 100}));
        QCOMPARE(device->Port(2), (TQuillPort{4, 8, 1, 'N'}));
        QCOMPARE(device->Port(4), (TQuillPort{9, 7, 2, 'O'}));
        // The written values are the new state; no mark is left.
        QCOMPARE(b.Panel->State()[1], (TQuillPortState{4, 1, 0, 0, 8}));
        for (int i = 1; i <= kQuillPorts; ++i)
            QVERIFY(!b.Panel->Port(i).Changed);
        QVERIFY(!b.Panel->CanWrite());

        // The switch cannot report a meter type: port 2 was stored with type 8 after the write,
        // and reading it back brings 52 again with the same line settings.
        QVERIFY(ReadOk(b));
        QCOMPARE(ShownState(*b.Panel, 2), (TQuillPortState{4, 1, 0, 0, 52}));
        QCOMPARE(ShownState(*b.Panel, 4), (TQuillPortState{9, 0, 1, 1, 52}));
        // Port 1 was not in the request and must still hold its first settings.
        QCOMPARE(ShownState(*b.Panel, 1), AsState(TQuillPort{7, 8, 1, 'N'}, 52));
    }

    void faults_data()
    {
        QTest::addColumn<TQuillFaults>("faults");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QStringList>("tail");  // the last status texts
        const QString noReply = QStringLiteral("нет ответа от коммутатора (считывание настроек портов)");
        const QString readCrc = QStringLiteral("не совпала контрольная сумма (считывание настроек портов)");
        const QString writeCrc = QStringLiteral("Не совпала контрольная сумма");
        // Starts from a fault set with its defaults and lets the row switch on what it needs.
        auto f = [](auto set) {
            TQuillFaults x;
            set(x);
            return x;
        };
        QTest::newRow("read: no reply") << f([](TQuillFaults& x) { x.NoReply = true; }) << false
                                        << QStringList{noReply};
        QTest::newRow("read: cut after 10") << f([](TQuillFaults& x) { x.CutAfter = 10; }) << false
                                            << QStringList{readCrc};
        // 22 of 23 bytes: just the last CRC byte is missing, which still counts as a CRC error and
        // not as a missing reply.
        QTest::newRow("read: cut after 22") << f([](TQuillFaults& x) { x.CutAfter = 22; }) << false
                                            << QStringList{readCrc};
        QTest::newRow("read: corrupted CRC") << f([](TQuillFaults& x) { x.BadCrc = true; }) << false
                                             << QStringList{readCrc};
        QTest::newRow("read: wrong port in block 3") << f([](TQuillFaults& x) { x.WrongPortInBlock = 3; }) << false
                                                     << QStringList{"При чтении настроек произошла ошибка: "
                                                                    "некорректный порт: 3"};
        // A reply too short to hold a CRC is reported as a CRC error. The text about no reply is
        // kept for complete silence.
        QTest::newRow("read: 1 byte") << f([](TQuillFaults& x) { x.RawReply = Hex("a4"); }) << false
                                       << QStringList{readCrc};
        QTest::newRow("read: 2 bytes") << f([](TQuillFaults& x) { x.RawReply = Hex("ffff"); }) << false
                                       << QStringList{readCrc};
        QTest::newRow("read: 3 bytes, valid CRC") << f([](TQuillFaults& x) { x.RawReply = WithCrc(Hex("a4")); })
                                                  << false
                                                  << QStringList{"При чтении настроек произошла ошибка: "
                                                                 "некорректный порт: 1"};
        // The buffer holds 64 bytes: a longer reply is judged over those.
        QTest::newRow("read: 80 bytes") << f([](TQuillFaults& x) { x.RawReply = WithCrc(QByteArray(78, '\x01')); })
                                        << false << QStringList{readCrc};

        // A write does not tell silence from damage: both end with the CRC text, unlike a read.
        QTest::newRow("write: no reply") << f([](TQuillFaults& x) { x.NoReply = true; }) << true
                                         << QStringList{writeCrc};
        QTest::newRow("write: cut after 4") << f([](TQuillFaults& x) { x.CutAfter = 4; }) << true
                                            << QStringList{writeCrc};
        QTest::newRow("write: corrupted CRC") << f([](TQuillFaults& x) { x.BadCrc = true; }) << true
                                              << QStringList{writeCrc};
        QTest::newRow("write: another command") << f([](TQuillFaults& x) { x.ForeignCommand = 0xA4; }) << true
                                                << QStringList{"Пришёл ответ не на ту команду 164"};
        // Port 2 is walked first and reported as done, then port 4 stops the job. The tail needs
        // both lines to show that a partial success is announced.
        QTest::newRow("write: port 4 refused")
            << f([](TQuillFaults& x) { x.RefusePort = 4; }) << true
            << QStringList{"Перенастройка 2 порта завершилась успешно.", "Неверные настройки: 4-го порта"};
        // The failure comes with the first pair, so no success line may stand between the start of
        // the write and the error.
        QTest::newRow("write: no port 2") << f([](TQuillFaults& x) {
            x.RefusePort = 2;
            x.RefuseCode = kQuillNoSuchPort;
        }) << true << QStringList{"Запись настроек...", "Неверный номер порта: 2"};
        // The reply has a good CRC, so the command byte is what gives it away.
        QTest::newRow("write: a read reply") << f([](TQuillFaults& x) { x.RawReply = ReadReply(kGoodBlocks); })
                                             << true << QStringList{"Пришёл ответ не на ту команду 164"};
    }
    void faults()
    {
        QFETCH(TQuillFaults, faults);
        QFETCH(bool, write);
        QFETCH(QStringList, tail);
        auto device = std::make_shared<TQuillModel>();
        TQuillBench b(device, NextPort());
        if (write) {
            // A write needs a good read and some changes first. The faults are set after this, so
            // they strike the job under test and not the preparation.
            QVERIFY(ReadOk(b));
            ChangeTwoPorts(*b.Panel);
        }
        // Taken after the changes, so the comparisons below expect the user's unsaved choices to
        // survive the failed job.
        const TQuillPortStates state = b.Panel->State();
        const TQuillPortStates shown = b.Panel->Choice();
        const TQuillChangedFlags marks = b.Panel->ChangedFlags();
        const int shownReads = b.Panel->ShownReads;
        device->SetQuillFaults(faults);
        b.View.Statuses.clear();
        QVERIFY(!(write ? b.Session.Write() : b.Session.Read()));
        // Just the end of the list is compared, since the earlier lines are the usual progress
        // texts.
        QCOMPARE(b.View.Statuses.mid(b.View.Statuses.size() - tail.size()), tail);
        // Ended in every case: full bar, panel handed back, port closed.
        QCOMPARE(b.App.Progress().Position, 1);
        QCOMPARE(b.App.Progress().Maximum, 1);
        QVERIFY(b.Panel->PanelEnabled());
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
        // The panel shows what it showed before the job.
        QCOMPARE(b.Panel->ShownReads, shownReads);
        QCOMPARE(b.Panel->Choice(), shown);
        QCOMPARE(b.Panel->ChangedFlags(), marks);
        // The stored state is compared for a write alone: a failed read may store the ports it
        // decoded before the error. A failed write keeps the old state and all marks, even when
        // port 2 was reported as taken, so both ports are sent again on the next try.
        if (write) {
            QCOMPARE(b.Panel->State(), state);
            QVERIFY(b.Panel->CanWrite());
        } else {
            for (int i = 1; i <= kQuillPorts; ++i)
                QCOMPARE(b.Panel->Port(i).Lists[qlDevice].ItemIndex, 0);
        }
    }

    void failedReadStoresThePortsBeforeTheFailure()
    {
        auto device = std::make_shared<TQuillModel>();
        // Code 20 lies beyond the last speed index, 14, so decoding stops at port 3 with ports 1
        // and 2 already stored.
        device->SetPort(3, TQuillPort{20, 8, 1, 'N'});
        TQuillBench b(device, NextPort());
        QVERIFY(!ReadOk(b));
        QCOMPARE(b.App.StatusText(), QStringLiteral("При чтении настроек произошла ошибка: неверная скорость порт №3"));
        QCOMPARE(b.Panel->State()[0], AsState(device->Port(1), 52));
        QCOMPARE(b.Panel->State()[1], AsState(device->Port(2), 52));
        QCOMPARE(b.Panel->State()[2], TQuillPortState{});
        // The two stored ports are not put on show: the lists still have no choice (-1) and the
        // meter list stays at its first entry, as before any read.
        QCOMPARE(b.Panel->ShownReads, 0);
        QCOMPARE(ShownState(*b.Panel, 1), (TQuillPortState{-1, -1, -1, -1, 0}));
    }

    void repliesInPiecesAreWaitedFor_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void repliesInPiecesAreWaitedFor()
    {
        QFETCH(bool, write);
        auto device = std::make_shared<TQuillModel>();
        TQuillBench b(device, NextPort());
        QVERIFY(ReadOk(b));
        ChangeTwoPorts(*b.Panel);
        TQuillFaults f;
        // The 23 bytes of a read reply come in eight pieces and the 7 bytes of this write reply in
        // three, so a receive that stopped at the first gap would see a broken packet.
        f.PieceBytes = 3;
        f.PieceGapMs = 40;  // well inside the (scaled) 300 ms time-out
        device->SetQuillFaults(f);
        if (write) {
            QVERIFY(b.Session.Write());
            QCOMPARE(device->Port(4), (TQuillPort{9, 7, 2, 'O'}));
        } else {
            QVERIFY(ReadOk(b));
            QCOMPARE(ShownState(*b.Panel, 3), AsState(device->Port(3), 52));
        }
    }

    void wholeReplyFollowedByMore()
    {
        // A whole read reply with its CRC ends the receive; what follows it
        // is not part of the reply.
        auto device = std::make_shared<TQuillModel>();
        TQuillFaults f;
        // 23 bytes and 57 more make 80, beyond the 64-byte buffer. The same length fails in
        // faults(), where no whole read reply stands at the front.
        f.RawReply = ReadReply(kGoodBlocks) + WithCrc(QByteArray(55, '\0'));
        device->SetQuillFaults(f);
        TQuillBench b(device, NextPort());
        QVERIFY(ReadOk(b));
        QCOMPARE(ShownState(*b.Panel, 4), (TQuillPortState{13, 1, 0, 1, 52}));
    }

    void nothingChangedSendsNothing()
    {
        auto device = std::make_shared<TQuillModel>();
        TQuillBench b(device, NextPort());
        QVERIFY(ReadOk(b));
        device->ClearRequests();
        b.View.Statuses.clear();
        TQuillPortStates choice = b.Panel->Choice();
        // The job is built by hand to reach its own check for an empty change. The panel is locked
        // first because the job hands it back at its end, which is checked below.
        auto* job = new TWriteConfQuillThread(b.App, b.Panel, choice, TQuillChangedFlags{});
        b.Panel->LockPanel();
        b.Session.WriteJob.Start(job);
        // The job's texts and its effect on the panel may be looked at only after this wait.
        b.Session.WriteJob.Wait();
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Не выбраны настройки для записи"));
        QVERIFY(device->Requests().isEmpty());
        QVERIFY(b.Panel->PanelEnabled());

        // A changed port with a value outside its list: refused before a byte is sent.
        choice[0].SpeedIndex = -1;
        b.Panel->LockPanel();
        b.Session.WriteJob.Start(new TWriteConfQuillThread(b.App, b.Panel, choice, {true, false, false, false}));
        b.Session.WriteJob.Wait();
        QCOMPARE(b.View.Statuses.last(),
                 QStringLiteral("При записи настроек произошла ошибка: неверные настройки порта №1"));
        QVERIFY(device->Requests().isEmpty());
    }

    void portThatCannotBeOpened()
    {
        // There is no model behind this path, so the open itself fails. The job must still end
        // like the others, with a full bar and the panel handed back.
        TQuillBench b(nullptr, QStringLiteral("/nonexistent/quill"));
        QVERIFY(!ReadOk(b));
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Соединение с COM портом не удалось"));
        QVERIFY(b.Panel->PanelEnabled());
        QCOMPARE(b.App.Progress().Position, 1);
    }

    // A whole reply ends the receive at once; the 1000 ms silence is waited
    // for only when the reply is not whole.
    void wholeReplyEndsTheReceive()
    {
        // Real time-outs are needed here, as the test measures the 1000 ms themselves.
        Clock::SetTimeoutScale(1);
        auto device = std::make_shared<TQuillModel>();
        TQuillBench b(device, NextPort());
        QElapsedTimer t;
        t.start();
        QVERIFY(ReadOk(b));
        const qint64 whole = t.elapsed();
        TQuillFaults f;
        // One byte short of a whole reply, so the receive cannot tell that it is over and waits
        // out the silence.
        f.CutAfter = 22;
        device->SetQuillFaults(f);
        t.restart();
        QVERIFY(!ReadOk(b));
        const qint64 cut = t.elapsed();
        // Set back before the timings are judged, so a failed comparison does not leave the later
        // tests with long time-outs.
        Clock::SetTimeoutScale(0.3);
        // Waiting for the silence after a whole reply would alone take 1000 ms. The lower limit
        // for the cut reply leaves 100 ms for the coarseness of timers.
        QVERIFY2(whole < 1000, qPrintable(QString::number(whole)));
        QVERIFY2(cut >= 900, qPrintable(QString::number(cut)));  // a silence of about 1000 ms
    }

    // ---- fuzz ------------------------------------------------------------------------

    void fuzzDecoders()
    {
        // A fixed seed makes each run use the same packets, so a failure can be repeated.
        QRandomGenerator rng(20261215);
        const QByteArray seeds[] = {ReadReply(kGoodBlocks), WithCrc(Hex("a701aa02aa03aa04aa")),
                                    WithCrc(Hex("a702aa0409")), QuillReadRequest()};
        for (int round = 0; round < 20000; ++round) {
            QByteArray reply;
            const int length = int(rng.bounded(65));
            // Even rounds are pure noise, which seldom has a matching CRC. Odd rounds start from a
            // real packet and damage it, to get past the first checks.
            if (round % 2 == 0) {
                reply.resize(length);
                for (char& c : reply)
                    c = char(rng.bounded(256));
            } else {
                reply = seeds[rng.bounded(int(std::size(seeds)))];
                const int flips = int(rng.bounded(4));
                for (int i = 0; i < flips && !reply.isEmpty(); ++i)
                    reply[rng.bounded(int(reply.size()))] = char(rng.bounded(256));
                // Cuts the packet at a random length; left() returns it whole when the length is
                // beyond its end.
                reply = reply.left(length);
                // The last two bytes are replaced by a fitting CRC, so damaged contents pass the
                // CRC check. From a packet of 2 bytes this makes ffff, which must still be
                // refused.
                if (rng.bounded(2) && reply.size() >= 2) {
                    reply.chop(2);
                    QuillAppendCrc(reply);  // deep into the decoders
                }
            }
            std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
            // An empty packet is passed as a null pointer with length 0, which the decoders have
            // to accept.
            const std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();
            const qsizetype n = qsizetype(bytes.size());
            const bool accepted = QuillCrcAccepted(data, n);
            QVERIFY(!accepted || n >= 3);
            TQuillPortStates states;
            int decoded = -1;
            const QString error = QuillDecodeReadReply(data, n, 52, states, decoded);
            QVERIFY(decoded >= 0 && decoded <= kQuillPorts);
            // No error and four decoded ports must go together: neither a silent stop nor an error
            // after the last port is allowed.
            QCOMPARE(error.isEmpty(), decoded == kQuillPorts);
            const TQuillWriteOutcome out = QuillWalkWriteReply(data, n);
            QCOMPARE(out.End == TQuillWriteOutcome::CrcFailed, !accepted);
            // Three bytes are the command and the CRC, and each pair takes two: 23 bytes allow 10
            // ports at most. qMax covers packets below 3 bytes, where the division can give a
            // negative number.
            QVERIFY(out.Reconfigured.size() <= qMax<qsizetype>(0, (n - 3) / 2));
            // Complete means both a good CRC and the exact length, so a shorter packet with a
            // valid CRC does not end the receive of a read reply.
            QCOMPARE(QuillReplyComplete(reply, kQuillReadReplyLength), accepted && n == kQuillReadReplyLength);
        }
    }

    void fuzzSimulatedSwitch()
    {
        // Whatever arrives, the switch answers only whole requests and keeps
        // its ports within their lists.
        QRandomGenerator rng(7);
        TQuillModel device;
        // The model is driven without a bench or a job: the test itself opens the line and feeds
        // the bytes.
        device.HostOpened();
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes(int(rng.bounded(70)), '\0');
            for (char& c : bytes)
                c = char(rng.bounded(256));
            // Every third round begins with a real command and every fifth gets a CRC, so every
            // fifteenth has both and gets furthest into the switch. The command must be set before
            // the CRC is appended, or it would spoil it.
            if (round % 3 == 0 && !bytes.isEmpty())
                bytes[0] = char(rng.bounded(2) ? kQuillReadCommand : kQuillWriteCommand);
            if (round % 5 == 0)
                QuillAppendCrc(bytes);
            device.FromHost(bytes);
        }
        // The list may hold only packets with a good CRC, so noise must not be recorded as a
        // request.
        for (const QByteArray& r : device.Requests())
            QVERIFY(QuillCrcAccepted(QuillBytes(r), r.size()));
        for (int i = 1; i <= kQuillPorts; ++i) {
            const TQuillPort p = device.Port(i);
            // A write request made of random bytes must not leave a port with a speed or data bits
            // that the lists do not have.
            QVERIFY(p.SpeedCode < kQuillSpeedCount);
            QVERIFY(p.DataBits == 7 || p.DataBits == 8);
        }
    }
};

// The panel logic is tested without widgets, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestQuillProtocol)
#include "test_quill_protocol.moc"
