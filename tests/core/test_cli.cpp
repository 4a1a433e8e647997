// orven-cli against devices it did not build: the simulator in its own process
// and socat piping a banner, over real pseudo-terminals.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void detectFromSimulator_data();
    void detectFromSimulator();
    void detectFromSocat();
    void silentPortGivesUp();
    void usage_data();
    void usage();
    void portsListsExtraNothing();

private:
    struct TRun {
        int code;
        QString out;
        QString err;
    };
    TRun Cli(const QStringList& args, int timeoutMs = 60000);
    QString StartSim(const QStringList& args);
    QString m_bin;
    QTemporaryDir m_dir;
    QList<QProcess*> m_peers;
};

void TestCli::initTestCase()
{
    m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
}

void TestCli::cleanup()
{
    for (QProcess* p : m_peers) {
        p->terminate();
        if (!p->waitForFinished(2000))
            p->kill();
        p->waitForFinished(2000);
        delete p;
    }
    m_peers.clear();
}

TestCli::TRun TestCli::Cli(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(m_bin + "/orven-cli", args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "timed out"};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString TestCli::StartSim(const QStringList& args)
{
    auto* p = new QProcess;
    m_peers << p;
    p->start(m_bin + "/orven-devsim", args);
    if (!p->waitForReadyRead(5000))
        return {};
    return QString::fromUtf8(p->readLine()).trimmed();
}

void TestCli::detectFromSimulator_data()
{
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("line");
    QTest::newRow("enfora") << "AT-Command Interpreter ready" << "1 Enfora 1318";
    QTest::newRow("vanta") << "ORVEN-VANTA READY" << "4 Vanta";
    QTest::newRow("vanta lite") << "ORVEN-VANTALITE READY" << "5 Vanta Lite";
    QTest::newRow("vantal") << "ORVEN-VANTAL READY" << "6 VantaL";
    QTest::newRow("brill") << "ORVEN-BRILL READY" << "8 Brill";
    QTest::newRow("halden a") << "ORVEN-HALDENA READY" << "9 Halden";
    QTest::newRow("halden") << "ORVEN-HALDEN READY" << "9 Halden";
    QTest::newRow("tibor") << "ORVEN-TIBOR READY" << "10 Tibor";
    QTest::newRow("assv030") << "ORVEN-VZLET_ASSV030 READY" << "11 ASSV030";
    QTest::newRow("other ready") << "##READY" << "12 READY device";
}

void TestCli::detectFromSimulator()
{
    QFETCH(QString, banner);
    QFETCH(QString, line);
    const QString path = StartSim({"--banner", banner, "--banner-delay", "400", "--garbage", "\x01\x02"});
    QVERIFY(!path.isEmpty());
    const TRun r = Cli({"detect", "--port", path, "--attempts", "20"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), line);
    QVERIFY(r.err.contains("Установка связи с устройством..."));
}

void TestCli::detectFromSocat()
{
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty())
        QSKIP("socat is not installed");
    const QString link = m_dir.filePath("socat-dev");
    const QString script = m_dir.filePath("banner.sh");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("sleep 1.5; printf 'ORVEN-VANTALITE READY\\r\\n'; sleep 5\n");
    f.close();
    auto* p = new QProcess;
    m_peers << p;
    p->start(socat, {"pty,raw,echo=0,link=" + link, "EXEC:sh " + script});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link), 5000);
    const TRun r = Cli({"detect", "--port", link, "--attempts", "40"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("5 Vanta Lite"));
}

void TestCli::silentPortGivesUp()
{
    const QString path = StartSim({"--silent"});
    QVERIFY(!path.isEmpty());
    QElapsedTimer t;
    t.start();
    const TRun r = Cli({"detect", "--port", path, "--attempts", "3"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.contains("Не удалось подключиться к устройству"));
    QVERIFY(t.elapsed() < 5000);
    const TRun missing = Cli({"detect", "--port", m_dir.filePath("none"), "--attempts", "3"});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains("Соединение с COM портом не удалось"));
}

void TestCli::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no verb") << QStringList{};
    QTest::newRow("unknown verb") << QStringList{"frobnicate"};
    QTest::newRow("detect without port") << QStringList{"detect"};
    QTest::newRow("bad attempts") << QStringList{"detect", "--port", "/dev/null", "--attempts", "x"};
    QTest::newRow("stray word") << QStringList{"detect", "port"};
    QTest::newRow("ports with args") << QStringList{"ports", "--all"};
}

void TestCli::usage()
{
    QFETCH(QStringList, args);
    const TRun r = Cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
}

void TestCli::portsListsExtraNothing()
{
    const TRun r = Cli({"ports"});
    QCOMPARE(r.code, 0);
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(!line.contains(' '), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
