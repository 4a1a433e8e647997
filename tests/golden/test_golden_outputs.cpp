// What the command line prints, sends and saves for a family, run against
// orven-devsim and compared byte for byte with the outputs stored beside this
// test: the settings code may be reshaped freely, but none of this may move.
// ORVEN_GOLDEN_UPDATE=1 stores the outputs anew (review the diff before
// committing it).
#include "cli_process.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestGoldenOutputs : public QObject {
    Q_OBJECT

    QString m_bin;
    orven::test::TSimProcesses m_sims;

    static QString Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    void cleanup() { m_sims.Stop(); }

    void outputs_data()
    {
        // {port}: the simulator's pseudo-terminal (none: no simulator);
        // {ini}: a settings file holding `ini` (none: absent); {trace}: a trace file.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("ini");
        using L = QStringList;
        const QByteArray mixed = "; kept as it is\r\n[Other]\r\nKey = a;b\r\n\r\n[Network setting Halden]\r\n"
                                 "Mode=RS485\r\nExtra=1\r\n[Last]\r\nX=y\r\n";
        const QByteArray haldenBad = "[Network setting Halden]\nMode=ROUTER\nBand=9) 900МГц\nPower=15\nAccessKey=a b\n";
        const QByteArray haldenFile = "[Network setting Halden]\nMode=MONITOR\nBand=1) 864-865МГц\nPower=-2\n"
                                      "AccessKey=from.file\n";
        QTest::newRow("halden read") << "halden" << L{"read", "--device", "halden", "--port", "{port}"} << QByteArray();
        QTest::newRow("halden read json") << "halden" << L{"read", "--device", "halden", "--port", "{port}", "--json"}
                                          << QByteArray();
        QTest::newRow("halden dry run") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--dry-run", "--set", "Power=-5", "--set",
                 "Band=3", "--set", "NetKey=New.key", "--set", "Mode=RS485"}
            << QByteArray();
        QTest::newRow("halden dry run json") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--dry-run", "--json", "--set", "Power=-5", "--set",
                 "Port=19200,8,E,2", "--set", "NetKey=New.key"}
            << QByteArray();
        QTest::newRow("halden dry run, nothing changed") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--dry-run", "--set", "Power=10"} << QByteArray();
        QTest::newRow("halden refused") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--set", "Power=15"} << QByteArray();
        QTest::newRow("halden verify trace") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--verify", "--json", "--trace", "{trace}", "--set",
                 "Power=-5", "--set", "Band=1", "--set", "NetKey=New.key", "--set", "Mode=MONITOR", "--set",
                 "Meter=8"}
            << QByteArray();
        QTest::newRow("halden verify text") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--verify", "--set", "Power=3", "--set",
                 "Port=19200,8,E,2"}
            << QByteArray();
        QTest::newRow("halden save new file") << "halden"
            << L{"read", "--device", "halden", "--port", "{port}", "--save-ini", "{ini}"} << QByteArray();
        QTest::newRow("halden save into a file") << "halden"
            << L{"read", "--device", "halden", "--port", "{port}", "--save-ini", "{ini}"} << mixed;
        QTest::newRow("halden load file") << "halden"
            << L{"write", "--device", "halden", "--port", "{port}", "--dry-run", "--load-ini", "{ini}"} << haldenFile;
        QTest::newRow("halden ini show bad") << "" << L{"ini", "show", "{ini}", "--device", "halden", "--json"}
                                             << haldenBad;
        QTest::newRow("halden ini show text") << "" << L{"ini", "show", "{ini}", "--device", "halden"} << haldenFile;
        QTest::newRow("halden diff") << "halden"
            << L{"diff", "--device", "halden", "--port", "{port}", "--ini", "{ini}", "--json"} << haldenFile;
        QTest::newRow("halden diff text") << "halden"
            << L{"diff", "--device", "halden", "--port", "{port}", "--ini", "{ini}"} << haldenBad;
        QTest::newRow("halden schema") << "" << L{"schema", "--device", "halden"} << QByteArray();

        const QByteArray assvFile = "[Network setting ASSV030]\nAbonentTime=25\nKeepalive=7\n";
        const QByteArray assvBad = "[Network setting ASSV030]\nAbonentTime=31\nKeepalive=x\n";
        const QByteArray assvMixed = "; kept as it is\r\n[Other]\r\nKey = a;b\r\n\r\n[Network setting ASSV030]\r\n"
                                     "AbonentTime=5\r\nExtra=1\r\n[Last]\r\nX=y\r\n";
        QTest::newRow("assv030 read") << "assv030" << L{"read", "--device", "assv030", "--port", "{port}"}
                                      << QByteArray();
        QTest::newRow("assv030 read json") << "assv030"
            << L{"read", "--device", "assv030", "--port", "{port}", "--json"} << QByteArray();
        QTest::newRow("assv030 dry run") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--dry-run", "--set", "AbonTime=25", "--set",
                 "Keepalive=7", "--set", "Password=secret1", "--set", "Apn=internet.x"}
            << QByteArray();
        QTest::newRow("assv030 dry run json") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--dry-run", "--json", "--set", "AbonTime=25",
                 "--set", "Login=user", "--set", "Password="}
            << QByteArray();
        QTest::newRow("assv030 refused") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--set", "AbonTime=31"} << QByteArray();
        QTest::newRow("assv030 verify trace") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--verify", "--json", "--trace", "{trace}",
                 "--set", "AbonTime=25", "--set", "Keepalive=7", "--set", "Apn=internet.x", "--set", "Meter=8"}
            << QByteArray();
        QTest::newRow("assv030 verify text") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--verify", "--set", "AbonTime=3"}
            << QByteArray();
        QTest::newRow("assv030 save new file") << "assv030"
            << L{"read", "--device", "assv030", "--port", "{port}", "--save-ini", "{ini}"} << QByteArray();
        QTest::newRow("assv030 save into a file") << "assv030"
            << L{"read", "--device", "assv030", "--port", "{port}", "--save-ini", "{ini}"} << assvMixed;
        QTest::newRow("assv030 load file") << "assv030"
            << L{"write", "--device", "assv030", "--port", "{port}", "--dry-run", "--load-ini", "{ini}"} << assvFile;
        QTest::newRow("assv030 ini show bad") << "" << L{"ini", "show", "{ini}", "--device", "assv030", "--json"}
                                              << assvBad;
        QTest::newRow("assv030 ini show text") << "" << L{"ini", "show", "{ini}", "--device", "assv030"} << assvFile;
        QTest::newRow("assv030 diff") << "assv030"
            << L{"diff", "--device", "assv030", "--port", "{port}", "--ini", "{ini}", "--json"} << assvFile;
        QTest::newRow("assv030 diff text") << "assv030"
            << L{"diff", "--device", "assv030", "--port", "{port}", "--ini", "{ini}"} << assvBad;
        QTest::newRow("assv030 schema") << "" << L{"schema", "--device", "assv030"} << QByteArray();
        QTest::newRow("help write") << "" << L{"help", "write"} << QByteArray();
        QTest::newRow("help read") << "" << L{"help", "read"} << QByteArray();
        QTest::newRow("help ini") << "" << L{"help", "ini"} << QByteArray();
    }

    void outputs()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, ini);
        QTemporaryDir dir;
        const QString file = dir.filePath("settings.ini"), trace = dir.filePath("trace.txt");
        if (!ini.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        QString port;
        if (!model.isEmpty()) {
            port = m_sims.Start(m_bin, model);
            QVERIFY(!port.isEmpty());
        }
        args.replaceInStrings("{port}", port).replaceInStrings("{ini}", file).replaceInStrings("{trace}", trace);
        const orven::test::TCliRun r = orven::test::RunCli(m_bin, args);
        QString got = QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(r.code).arg(r.out, r.err);
        if (args.contains(file))
            got += QStringLiteral("--- file\n") + Read(file);
        if (args.contains(trace))
            got += QStringLiteral("--- trace\n") + Read(trace);
        if (!port.isEmpty())
            got.replace(port, QStringLiteral("{port}"));
        got.replace(dir.path(), QStringLiteral("{dir}"));
        // Times in a trace (of day, and milliseconds since the port opened) are the run's own.
        static const QRegularExpression clock(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?\\b"));
        static const QRegularExpression since(QStringLiteral("(?m)^ *\\d+ (?=--|->|<-)"));
        static const QRegularExpression date(QStringLiteral("\\b\\d{4}-\\d\\d-\\d\\d\\b"));
        got.replace(clock, QStringLiteral("hh:mm:ss")).replace(since, QString()).replace(date, QStringLiteral("yyyy-mm-dd"));
        // The read's link watch polls with "AT" until the write stops it: how often is the machine's.
        static const QRegularExpression watch(
            QStringLiteral("(?m)^-- очистка буферов порта\\n-> AT\\\\r\\n(<- .*\\n)*(-- ожидание ответа прервано\\n)?"));
        got.replace(watch, QString());

        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                 .remove(QLatin1Char(',')) + QStringLiteral(".txt");
        const QString stored = QDir(QStringLiteral(ORVEN_GOLDEN_DIR)).filePath(name);
        if (qEnvironmentVariableIntValue("ORVEN_GOLDEN_UPDATE")) {
            QDir().mkpath(QStringLiteral(ORVEN_GOLDEN_DIR));
            QFile f(stored);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(got.toUtf8());
            return;
        }
        QCOMPARE(got, Read(stored));
    }
};

QTEST_GUILESS_MAIN(TestGoldenOutputs)
#include "test_golden_outputs.moc"
