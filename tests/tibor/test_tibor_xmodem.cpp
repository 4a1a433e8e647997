// The XMODEM sender on its own: packet layout, CRC and checksum modes, the
// block numbering, resends and the three failures, against a scripted
// receiver; and against lrzsz's `rx` as an independent receiver over a real
// pseudo-terminal.
#include "tibor/xmodem.h"
#include "xmodem_pty.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::xmodem;

namespace {

// A receiver that answers by a script and keeps every packet.
class TScriptedReceiver : public IXmodemPort {
public:
    // An empty QByteArray stands for silence here and in WaitAnswers, just as a port returns
    // nothing when its timeout passes.
    QByteArray RequestAnswer;              // the reply to the request line
    QList<QByteArray> WaitAnswers;         // successive answers while waiting for the invitation
    // The index counts acknowledged packets, so all resends of one packet share an entry. A packet
    // without an entry gets its ACK at once.
    QMap<int, int> NakTimes;               // packet index (from 0) -> NAKs before the ACK
    bool AckEot = true;
    QList<QByteArray> Packets;             // every packet sent, resends included
    // Counts repeats too: with AckEot false each EOT goes unanswered and the sender's tries add up
    // here.
    int Eots = 0;
    int Waits = 0;
    QByteArray Request;
    // Like lrzsz rx: the input is flushed this long after each answer, so what
    // comes sooner is lost (and the sender hears nothing). 0: never.
    int FlushMs = 0;
    // Sends that fell into the flush time. They are not recorded in Packets, Eots or Request.
    int Lost = 0;

    // Tells the three kinds of traffic apart by content: a lone EOT, a framed packet, and anything
    // else, which is taken as the request line. The flush check comes first because a flushed
    // receiver would not see the bytes at all.
    QByteArray Exchange(const QByteArray& data, int length, int timeoutMs) override
    {
        // Holds the sender to one-byte answers and a two-second wait on every call. A build
        // without Qt assertions does not check this.
        Q_ASSERT(length == 1 && timeoutMs == 2000);
        // The timer is not valid before the first answer, so the request line cannot be lost.
        // Nanoseconds keep the limit exact: with FlushMs = 1 a send after 0.9 ms is lost and one
        // after 1.1 ms is taken. A lost send leaves the timer running from the last answer.
        if (FlushMs > 0 && m_answered.isValid() && m_answered.nsecsElapsed() < qint64(FlushMs) * 1000000) {
            ++Lost;
            return QByteArray();
        }
        m_answered.start();
        if (data == QByteArray(1, kEot)) {
            ++Eots;
            return AckEot ? QByteArray(1, kAck) : QByteArray();
        }
        // 132 bytes is a packet with a one-byte checksum, 133 one with a two-byte CRC.
        if (data.startsWith(kSoh) && (data.size() == 132 || data.size() == 133)) {
            Packets << data;
            const int index = m_taken;
            // With NakTimes {1: 2}, packet 1 is refused at counts 0 and 1 and acknowledged on its
            // third send. Only the ACK moves m_taken on, so a resend is matched with the same
            // entry.
            if (m_naks[index] < NakTimes.value(index)) {
                ++m_naks[index];
                return QByteArray(1, kNak);
            }
            ++m_taken;
            return QByteArray(1, kAck);
        }
        Request = data;
        return RequestAnswer;
    }
    // Hands out one scripted answer per wait and stays silent once the script is used up. It does
    // not start the flush timer, which follows answers to Exchange only.
    QByteArray Receive(int length, int timeoutMs) override
    {
        Q_ASSERT(length == 1 && timeoutMs == 2000);
        ++Waits;
        return WaitAnswers.isEmpty() ? QByteArray() : WaitAnswers.takeFirst();
    }

private:
    int m_taken = 0;
    QMap<int, int> m_naks;
    QElapsedTimer m_answered;
};

// Repeatable test data. Value 26 does occur inside it, first at index 75 (75 * 7 + 3 = 528, less
// 502), so a size of 76 or 327 would end in it, and againstRx would then strip a data byte along
// with the filler.
QByteArray Pattern(int size)
{
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + 3) % 251);  // never ends in 26 for the sizes used
    return data;
}

} // namespace

class TestTiborXmodem : public QObject {
    Q_OBJECT
private slots:
    void checks()
    {
        QCOMPARE(Crc16("123456789"), quint16(0x31C3));  // the CRC-16/XMODEM check value
        QCOMPARE(Crc16(QByteArray()), quint16(0));
        // 0xFF + 0x02 + 0x10 = 0x111, and only the low byte is kept.
        QCOMPARE(Checksum(QByteArray("\xff\x02\x10", 3)), quint8(0x11));
    }

    void packet_data()
    {
        QTest::addColumn<bool>("crc");
        QTest::addColumn<int>("dataBytes");
        QTest::newRow("crc, full") << true << 128;
        QTest::newRow("crc, one byte") << true << 1;
        QTest::newRow("checksum, full") << false << 128;
        QTest::newRow("checksum, 100 bytes") << false << 100;
    }
    void packet()
    {
        QFETCH(bool, crc);
        QFETCH(int, dataBytes);
        const QByteArray data = Pattern(dataBytes);
        const QByteArray p = Packet(200, data, crc);
        QCOMPARE(p.size(), crc ? 133 : 132);
        QCOMPARE(p[0], kSoh);
        QCOMPARE(quint8(p[1]), quint8(200));
        // The third byte is the complement of the block number: 255 - 200 = 55.
        QCOMPARE(quint8(p[2]), quint8(55));
        const QByteArray block = p.mid(3, 128);
        // The block is always 128 bytes on the wire; with one data byte, 127 fillers follow.
        QCOMPARE(block, data + QByteArray(128 - dataBytes, kFiller));
        if (crc) {
            const quint16 c = Crc16(block);
            // The CRC covers the padded block, without the three header bytes, and goes high byte
            // first.
            QCOMPARE(quint8(p[131]), quint8(c >> 8));
            QCOMPARE(quint8(p[132]), quint8(c & 0xFF));
        } else {
            QCOMPARE(quint8(p[131]), Checksum(block));
        }
    }

    void blockNumbers()
    {
        // Numbers run from 1 to 255 and then start at 1 again, so 0 is never used.
        QCOMPARE(BlockNumber(0), quint8(1));
        QCOMPARE(BlockNumber(254), quint8(255));
        QCOMPARE(BlockNumber(255), quint8(1));  // the 256th block
        QCOMPARE(BlockNumber(509), quint8(255));
        QCOMPARE(BlockNumber(510), quint8(1));
        // BlockCount is size / 128 + 1, so a file that fills its last block counts one more than
        // the packets sent for it.
        QCOMPARE(BlockCount(128), 2);
        QCOMPARE(BlockCount(127), 1);
        QCOMPARE(BlockCount(0), 1);
    }

    void transfer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("requestAnswer");
        QTest::addColumn<QList<QByteArray>>("waitAnswers");
        QTest::addColumn<bool>("crcMode");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("waits");
        using L = QList<QByteArray>;
        QTest::newRow("128 bytes, C") << 128 << QByteArray("C") << L{} << true << 1 << 0;
        QTest::newRow("129 bytes, NAK") << 129 << QByteArray(1, kNak) << L{} << false << 2 << 0;
        // As the reply to the request any byte other than C selects checksum mode, while the next
        // row shows that a stray byte during the later waits is passed over.
        QTest::newRow("any first byte: checksum") << 10 << QByteArray("x") << L{} << false << 1 << 0;
        QTest::newRow("late C after misses") << 10 << QByteArray() << L{{}, "x", "C"} << true << 1 << 3;
        // The sixth wait is the last one that can still succeed; failures() checks that the sender
        // gives up after six.
        QTest::newRow("late NAK on the 6th wait") << 10 << QByteArray() << L{{}, {}, {}, {}, {}, QByteArray(1, kNak)} << false << 1 << 6;
        QTest::newRow("256 blocks") << 256 * 128 - 5 << QByteArray("C") << L{} << true << 256 << 0;
        // No data packet is sent, yet the transfer still ends with an EOT.
        QTest::newRow("empty file") << 0 << QByteArray("C") << L{} << true << 0 << 0;
    }
    void transfer()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, requestAnswer);
        QFETCH(QList<QByteArray>, waitAnswers);
        QFETCH(bool, crcMode);
        QFETCH(int, blocks);
        QFETCH(int, waits);
        TScriptedReceiver r;
        r.RequestAnswer = requestAnswer;
        r.WaitAnswers = waitAnswers;
        const QByteArray data = Pattern(size);
        TXmodemSender s(r, data);
        QList<int> progress;
        s.Progress = [&](int p) { progress << p; };
        QCOMPARE(s.Run("AT$UPLOAD=M23X\r"), TXmodemSender::TResult::Done);
        QCOMPARE(r.Request, QByteArray("AT$UPLOAD=M23X\r"));
        QCOMPARE(s.CrcMode(), crcMode);
        QCOMPARE(r.Waits, waits);
        QCOMPARE(r.Packets.size(), blocks);
        QCOMPARE(r.Eots, 1);
        QByteArray received;
        for (int i = 0; i < r.Packets.size(); ++i) {
            // Nothing is refused in this test, so the packet's position in the list is also its
            // block index.
            QCOMPARE(r.Packets[i], Packet(BlockNumber(i), data.mid(i * 128, 128), crcMode));
            received += r.Packets[i].mid(3, 128);
        }
        QCOMPARE(received.left(size), data);
        QVERIFY(received.mid(size).count(char(kFiller)) == received.size() - size);
        if (blocks == 256)
            QCOMPARE(quint8(r.Packets[255][1]), quint8(1));
        // Positions of (B + 4): 1, 2, one per block from 3, then K + 4.
        QList<int> expected{1, 2};
        // For 128 bytes, B is 2 and one block is sent: the positions are 1, 2, 3 and 5, one short
        // of the maximum 6. For 10 bytes, B is 1 and the same positions end on the maximum 5.
        for (int k = 1; k <= blocks; ++k)
            expected << k + 2;
        expected << blocks + 4;
        QCOMPARE(progress, expected);
        QCOMPARE(s.BlockCount(), size / 128 + 1);
    }

    void failures_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("requestAnswer");
        QTest::addColumn<int>("nakPacket");
        QTest::addColumn<int>("naks");
        QTest::addColumn<bool>("ackEot");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sends");
        QTest::newRow("no invitation") << 300 << QByteArray() << -1 << 0 << true << int(TXmodemSender::TResult::NoInvitation)
                                       << "Приёмник не присылает байты приглашения" << 0;
        // 300 bytes make three packets; the second is sent three times, which gives 5 sends.
        QTest::newRow("two resends taken") << 300 << QByteArray("C") << 1 << 2 << true << int(TXmodemSender::TResult::Done) << ""
                                           << 5;
        // Packets 0 and 1 go once and packet 2 three times, again 5 sends. The message counts
        // blocks from 1.
        QTest::newRow("third send fails") << 300 << QByteArray("C") << 2 << 3 << true
                                          << int(TXmodemSender::TResult::BlockFailed) << "Ошибка записи блока 3 из 3" << 5;
        QTest::newRow("EOT never acknowledged") << 300 << QByteArray(1, kNak) << -1 << 0 << false
                                                << int(TXmodemSender::TResult::EndUnconfirmed) << "Ошибка отправки  EOT" << 3;
    }
    void failures()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, requestAnswer);
        QFETCH(int, nakPacket);
        QFETCH(int, naks);
        QFETCH(bool, ackEot);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(int, sends);
        TScriptedReceiver r;
        r.RequestAnswer = requestAnswer;
        // Rows without refusals use key -1, which no packet index matches.
        r.NakTimes[nakPacket] = naks;
        r.AckEot = ackEot;
        TXmodemSender s(r, Pattern(size));
        const TXmodemSender::TResult got = s.Run("AT$UPLOAD=X\r");
        QCOMPARE(int(got), result);
        QCOMPARE(s.Message(got), message);
        QCOMPARE(r.Packets.size(), sends);
        if (got == TXmodemSender::TResult::NoInvitation)
            QCOMPARE(r.Waits, 6);
        // The first EOT and three repeats.
        if (got == TXmodemSender::TResult::EndUnconfirmed)
            QCOMPARE(r.Eots, 4);
        // After a failed block the sender must not send EOT, which would tell the receiver that
        // the file is complete.
        if (got == TXmodemSender::TResult::BlockFailed)
            QCOMPARE(r.Eots, 0);
    }

    // A receiver that flushes its input right after each of its answers (as
    // rx does) loses nothing: the sender never answers at once.
    void answersAfterReceiversFlush()
    {
        TScriptedReceiver r;
        r.RequestAnswer = "C";
        r.NakTimes[3] = 1;
        // The shortest flush time that can be set; an immediate send after an answer would fall
        // inside it and count in Lost.
        r.FlushMs = 1;
        const QByteArray data = Pattern(20 * 128);
        TXmodemSender s(r, data);
        QCOMPARE(int(s.Run("AT$UPLOAD=X\r")), int(TXmodemSender::TResult::Done));
        QCOMPARE(r.Lost, 0);
        QCOMPARE(s.Resends(), 1);  // the NAK's only
        QCOMPARE(r.Eots, 1);
    }

    // Interoperability with lrzsz's `rx`. rx expects the block after 255 to be
    // numbered 0 and cancels the transfer on the console's 1, so only files of
    // up to 255 blocks can be compared with it.
    void againstRx_data()
    {
        QTest::addColumn<bool>("crc");
        QTest::addColumn<int>("size");
        QTest::newRow("checksum, 1 block") << false << 100;
        QTest::newRow("crc, 128 bytes") << true << 128;
        QTest::newRow("crc, 129 bytes") << true << 129;
        QTest::newRow("checksum, 40 blocks") << false << 40 * 128 - 1;
        // One byte under 255 whole blocks, so the last packet carries a single filler and the
        // numbering stops just before it wraps.
        QTest::newRow("crc, 255 blocks") << true << 255 * 128 - 1;
    }
    void againstRx()
    {
        QFETCH(bool, crc);
        QFETCH(int, size);
        if (QStandardPaths::findExecutable("rx").isEmpty() || QStandardPaths::findExecutable("socat").isEmpty())
            QSKIP("lrzsz rx or socat not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray data = Pattern(size);
        // Declared after dir, so it is destroyed first: socat is stopped before its working
        // directory is removed.
        test::TRxPeer rx(dir.path(), crc);
        QVERIFY2(rx.Start(), qPrintable(rx.Error()));
        TXmodemSender s(rx.Port(), data);
        // No request line is needed, since rx sends its invitation by itself.
        const TXmodemSender::TResult result = s.Run(QByteArray());
        // rx often loses its last ACK (it waits after EOT): the file tells.
        QVERIFY2(result == TXmodemSender::TResult::Done || result == TXmodemSender::TResult::EndUnconfirmed,
                 qPrintable(s.Message(result)));
        QCOMPARE(s.CrcMode(), crc);
        // The file is read only after rx has ended, so that it is fully written.
        QVERIFY(rx.Finish());
        QByteArray received = rx.Received();
        // rx keeps the padding, so the size is rounded up to whole blocks: 129 bytes arrive as
        // 256.
        QCOMPARE(received.size(), (size + 127) / 128 * 128);
        while (received.endsWith(char(kFiller)))
            received.chop(1);
        QCOMPARE(received, data);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestTiborXmodem)
#include "test_tibor_xmodem.moc"
