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
        // Each family the same cases over its own values: a file it loads, a bad
        // file, the sets of a dry run, of its JSON, a refused one and those of a check.
        struct TFamily {
            const char* Device;
            QByteArray File, Bad, Mixed;
            L DryRun, DryRunJson, Refused, Verify, VerifyText;
        };
        const auto mixed = [](const char* section, const char* key) {
            return QByteArray("; kept as it is\r\n[Other]\r\nKey = a;b\r\n\r\n[") + section + "]\r\n" + key
                   + "\r\nExtra=1\r\n[Last]\r\nX=y\r\n";
        };
        const TFamily families[] = {
            {"halden",
             "[Network setting Halden]\nMode=MONITOR\nBand=1) 864-865МГц\nPower=-2\nAccessKey=from.file\n",
             "[Network setting Halden]\nMode=ROUTER\nBand=9) 900МГц\nPower=15\nAccessKey=a b\n",
             mixed("Network setting Halden", "Mode=RS485"),
             {"Power=-5", "Band=3", "NetKey=New.key", "Mode=RS485"},
             {"Power=-5", "Port=19200,8,E,2", "NetKey=New.key"},
             {"Power=15"},
             {"Power=-5", "Band=1", "NetKey=New.key", "Mode=MONITOR", "Meter=8"},
             {"Power=3", "Port=19200,8,E,2"}},
            {"assv030", "[Network setting ASSV030]\nAbonentTime=25\nKeepalive=7\n",
             "[Network setting ASSV030]\nAbonentTime=31\nKeepalive=x\n", mixed("Network setting ASSV030", "AbonentTime=5"),
             {"AbonTime=25", "Keepalive=7", "Password=secret1", "Apn=internet.x"},
             {"AbonTime=25", "Login=user", "Password="},
             {"AbonTime=31"},
             {"AbonTime=25", "Keepalive=7", "Apn=internet.x", "Meter=8"},
             {"AbonTime=3"}},
        };
        const auto sets = [](const L& values) {
            L args;
            for (const QString& v : values)
                args << "--set" << v;
            return args;
        };
        for (const TFamily& f : families) {
            const QString d = QLatin1String(f.Device);
            const L on{"--device", d, "--port", "{port}"};
            const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(d + " " + name)); };
            row("read") << d << L{"read"} + on << QByteArray();
            row("read json") << d << L{"read"} + on + L{"--json"} << QByteArray();
            row("dry run") << d << L{"write"} + on + L{"--dry-run"} + sets(f.DryRun) << QByteArray();
            row("dry run json") << d << L{"write"} + on + L{"--dry-run", "--json"} + sets(f.DryRunJson) << QByteArray();
            if (d == QLatin1String("halden"))
                row("dry run, nothing changed") << d << L{"write"} + on + L{"--dry-run", "--set", "Power=10"}
                                                << QByteArray();
            row("refused") << d << L{"write"} + on + sets(f.Refused) << QByteArray();
            row("verify trace") << d << L{"write"} + on + L{"--verify", "--json", "--trace", "{trace}"} + sets(f.Verify)
                                << QByteArray();
            row("verify text") << d << L{"write"} + on + L{"--verify"} + sets(f.VerifyText) << QByteArray();
            row("save new file") << d << L{"read"} + on + L{"--save-ini", "{ini}"} << QByteArray();
            row("save into a file") << d << L{"read"} + on + L{"--save-ini", "{ini}"} << f.Mixed;
            row("load file") << d << L{"write"} + on + L{"--dry-run", "--load-ini", "{ini}"} << f.File;
            row("ini show bad") << "" << L{"ini", "show", "{ini}", "--device", d, "--json"} << f.Bad;
            row("ini show text") << "" << L{"ini", "show", "{ini}", "--device", d} << f.File;
            row("diff") << d << L{"diff"} + on + L{"--ini", "{ini}", "--json"} << f.File;
            row("diff text") << d << L{"diff"} + on + L{"--ini", "{ini}"} << f.Bad;
            row("schema") << "" << L{"schema", "--device", d} << QByteArray();
        }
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
        // What a device sends arrives in pieces the machine's timing cuts (a banner
        // it repeats): a trace is compared by what was sent and what happened.
        static const QRegularExpression received(QStringLiteral("(?m)^<- .*\\n"));
        got.replace(received, QString());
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
