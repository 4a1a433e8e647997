// orven-cli tibor upload with its standard error on a terminal, as a person
// runs it: the progress line counts the blocks sent up to their number and
// never past it, whatever steps the transfer's end adds to the bar, and names
// the number of blocks sent also for a file that fills its last block.
#include "cli_process.h"
#include "pty_server.h"
#include "tibor/tibor_model.h"
#include "tibor/xmodem.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace orven;

class TestTiborUploadProgress : public QObject {
    Q_OBJECT
private slots:
    void countsBlocksUpToTheirNumber_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("tail");  // bytes of the last block
        QTest::newRow("24 blocks, the last one short") << 24 << 10;
        QTest::newRow("one whole block") << 1 << xmodem::kBlockSize;
        QTest::newRow("24 whole blocks") << 24 << xmodem::kBlockSize;
    }

    void countsBlocksUpToTheirNumber()
    {
        QFETCH(int, blocks);
        QFETCH(int, tail);
        const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY(QFile::exists(bin + "/orven-cli"));
        QTemporaryDir dir;
        QFile drv(dir.filePath("drv.bin"));
        QVERIFY(drv.open(QIODevice::WriteOnly));
        drv.write(QByteArray((blocks - 1) * xmodem::kBlockSize + tail, '\x42'));
        drv.close();
        sim::TPtyServer server(sim::MakeTiborDemo());
        QVERIFY(server.Start());

        // The program's standard error: a terminal whose other side is read here.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
        const QString errPath = QString::fromLocal8Bit(ptsname(terminal));
        QProcess p;
        p.setProcessEnvironment(test::CliEnvironment());
        p.setStandardErrorFile(errPath);
        p.start(bin + "/orven-cli",
                {"tibor", "upload", "--port", server.Path(), "--name", "nd", "--file", drv.fileName()});
        QByteArray shown;
        bool ended = false;
        // Read as it comes (a full terminal would stop the program) until it ends.
        for (int waited = 0; waited < 600 && !ended; ++waited) {
            ended = p.waitForFinished(100);
            pollfd f{terminal, POLLIN, 0};
            while (::poll(&f, 1, 0) > 0 && (f.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(terminal, buf, sizeof buf);
                if (n <= 0)
                    break;
                shown.append(buf, n);
            }
        }
        ::close(terminal);
        QVERIFY(ended);
        QCOMPARE(p.exitCode(), 0);
        QList<int> counted;
        const QRegularExpression progress(QStringLiteral("блок (\\d+) из (\\d+)"));
        for (auto m = progress.globalMatch(QString::fromUtf8(shown)); m.hasNext();) {
            const auto one = m.next();
            QVERIFY2(one.captured(2).toInt() == blocks, shown.constData());
            counted << one.captured(1).toInt();
        }
        QVERIFY2(!counted.isEmpty(), shown.constData());
        QCOMPARE(counted.last(), blocks);
        for (int i = 0; i < counted.size(); ++i) {
            QVERIFY2(counted[i] <= blocks, qPrintable(QString::number(counted[i])));
            QVERIFY(i == 0 || counted[i] >= counted[i - 1]);
        }
        QVERIFY(QString::fromUtf8(shown).contains(QStringLiteral("Запись")));
    }
};

QTEST_GUILESS_MAIN(TestTiborUploadProgress)
#include "test_tibor_upload_progress.moc"
