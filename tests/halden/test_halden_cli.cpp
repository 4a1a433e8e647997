// orven-cli read and write for the Halden radio modem, run as scripts run it:
// against orven-devsim in its own process over a pseudo-terminal.
#include "cli_process.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each table row starts a fresh simulator, runs one command line against it and checks the exit
// code, fragments of both output streams and, where the row asks for them, the saved file or the
// JSON. Rows that list expected values then run a second command line, a read on the same
// pseudo-terminal, so they compare what the device holds and not what the first run reported. The
// simulator is stopped after each row, so nothing one row writes reaches the next, and the values
// the refused rows expect, such as band 2, are the simulator's starting ones.
class TestHaldenCli : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    QString m_bin;
    orven::test::TSimProcesses m_sims;

    TRun Cli(const QStringList& args) { return orven::test::RunCli(m_bin, args); }
    // orven-devsim serving `model`; its pseudo-terminal's path.
    QString StartSim(const QString& model) { return m_sims.Start(m_bin, model); }

private slots:
    void initTestCase()
    {
        // An unset variable gives an empty string, so the check below looks for /orven-cli and
        // fails with the message. When initTestCase fails, Qt Test runs none of the rows.
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // Qt Test calls this after each row, a failed one included: QVERIFY merely returns from the
    // test function, which would leave the simulator running.
    void cleanup() { m_sims.Stop(); }

    // One command line against a fresh modem, then a read-back of what it keeps.
    void verbs_data()
    {
        // An empty `out` or `err` checks nothing, as each string contains the empty one. An empty
        // `after` leaves out the read-back.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");  // after --port PATH; {ini} is a settings file
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");      // stdout holds this
        QTest::addColumn<QString>("err");      // stderr holds this
        QTest::addColumn<QStringList>("after");  // Field=value of the read-back (--show-secrets)
        using L = QStringList;
        const QString ok = "Запись настроек завершилась успешно";
        QTest::newRow("read, key hidden") << "halden" << L{"read", "--json"} << QByteArray() << 0 << "\"NetKey\":\"****\""
                                          << "Чтение конфигурации завершено успешно" << L{};
        QTest::newRow("read, other banner, key shown") << "halden-b" << L{"read", "--json", "--show-secrets"} << QByteArray()
                                                       << 0 << "\"NetKey\":\"orven-net.01\"" << "" << L{};
        // No file exists beforehand, so the save has to create it; verbs() then compares its whole
        // content.
        QTest::newRow("read, save settings") << "halden" << L{"read", "--save-ini", "{ini}"} << QByteArray() << 0
                                             << "Режим работы (Mode): ROUTER" << "сохранено: " << L{};
        QTest::newRow("a Vanta is refused") << "vanta" << L{"read"} << QByteArray() << 1 << ""
                                            << "Выбрано некорректное устройство" << L{};
        // "band" is in lower case on purpose: the field is still found and reported as Band. Port
        // is one assignment, yet the read-back also shows its parts: 19200,8,E,2 gives Speed
        // 19200, Parity E and StopBits 2.
        QTest::newRow("write all") << "halden"
            << L{"write", "--set", "Mode=RS485", "--set", "band=3", "--set", "Power=-16", "--set", "NetKey=New.key",
                 "--set", "Port=19200,8,E,2"}
            << QByteArray() << 0 << ok << "изменено: Mode, Band, Power, NetKey, Port"
            << L{"Mode=RS485", "Band=3", "Power=-16", "NetKey=New.key", "Speed=19200", "Parity=E", "StopBits=2",
                 "Port=19200,8,E,2"};
        // Only the meter type is set; the port settings follow from it, so the speed goes from
        // 9600 to 2400.
        QTest::newRow("write a meter type") << "halden" << L{"write", "--set", "Meter=8"} << QByteArray() << 0 << ok << ""
                                            << L{"Speed=2400", "DataBits=8", "Parity=N"};
        // Both values equal what the modem already holds. That is a success with exit code 0, not
        // a refusal with 2.
        QTest::newRow("nothing to write") << "halden" << L{"write", "--set", "Mode=ROUTER", "--set", "Power=10"}
                                          << QByteArray() << 0 << "" << "нечего записывать: настройки не изменены" << L{"Mode=ROUTER"};
        QTest::newRow("band 4 refused") << "halden" << L{"write", "--set", "Band=4"} << QByteArray() << 2 << ""
                                        << "не записано: Band: целое число от 1 до 3" << L{"Band=2"};
        QTest::newRow("key with a blank refused") << "halden" << L{"write", "--set", "NetKey=a b"} << QByteArray() << 2 << ""
                                                  << "не записано: NetKey: только латинские буквы" << L{"NetKey=orven-net.01"};
        QTest::newRow("unknown field") << "halden" << L{"write", "--set", "Channel=1"} << QByteArray() << 2 << ""
                                       << "не записано: неизвестное поле Channel (поля: " << L{};
        // The file names the band by its list text and the key as AccessKey; the read-back shows
        // them as Band=1 and NetKey=from.file.
        QTest::newRow("settings file") << "halden" << L{"write", "--load-ini", "{ini}"}
            << QByteArray("[Network setting Halden]\nMode=MONITOR\nBand=1) 864-865МГц\nPower=-2\nAccessKey=from.file\n")
            << 0 << ok << "" << L{"Mode=MONITOR", "Band=1", "Power=-2", "NetKey=from.file"};
        // The key "k" has no complaint of its own, but the bad band refuses the whole file: the
        // read-back must show the old key as well as the old band.
        QTest::newRow("settings file, band of no item") << "halden" << L{"write", "--load-ini", "{ini}"}
            << QByteArray("[Network setting Halden]\nMode=ROUTER\nBand=9) 900МГц\nPower=10\nAccessKey=k\n") << 2 << ""
            << "Band: только одно из: 1) 864-865МГц, 2) 866-868МГц, 3) 868.7-869.2МГц" << L{"Band=2", "NetKey=orven-net.01"};
        QTest::newRow("settings file without the section") << "halden" << L{"write", "--load-ini", "{ini}"}
            << QByteArray("[Network setting Vanta]\nApn=x\n") << 2 << "" << "нет раздела [Network setting Halden]"
            << L{};
    }

    void verbs()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, ini);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, after);
        const QString path = StartSim(model);
        QVERIFY(!path.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("halden.ini");
        // Without content the file is left absent, which the saving row needs.
        if (!ini.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        args.replaceInStrings("{ini}", file);
        // The device and port go in right after the verb, so the rows needn't repeat them:
        // {"write", "--set", "Band=4"} runs as write --device halden --port PATH --set Band=4. The
        // device stays halden even when the simulator serves a Vanta, which is how that row gets
        // its mismatch.
        const TRun r = Cli(QStringList{args.first(), "--device", "halden", "--port", path} + args.mid(1));
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + "\n" + r.out + r.err));
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // A key never shows in the status texts.
        QVERIFY2(!r.err.contains("New.key") && !r.err.contains("from.file"), qPrintable(r.err));
        if (code == 2)  // refused before anything was sent: the port was never opened, or closed unwritten
            QVERIFY(!r.err.contains("Запись настроек..."));
        if (args.contains("--save-ini")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The band is saved as its list text, not as the number 2, and the key in clear
            // although the row doesn't pass --show-secrets.
            QCOMPARE(f.readAll(), QByteArray("[Network setting Halden]\nMode=ROUTER\nBand=2) 866-868МГц\nPower=10\n"
                                             "AccessKey=orven-net.01\n"));
        }
        if (args.contains("--json")) {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QStringList keys{"ModemId", "Version", "Mode", "Band", "Power", "NetKey", "Meter", "Port", "MeterIndex",
                             "Speed", "DataBits", "StopBits", "Parity", "DetectedDevice"};
            // QJsonObject::keys() returns the names sorted, so the expected list must be sorted
            // too. Comparing whole lists catches an added field as well as a lost one.
            std::sort(keys.begin(), keys.end());
            QCOMPARE(o.keys(), keys);
            // isDouble() is false for a number written as a string, so these fields must stay JSON
            // numbers for scripts.
            QVERIFY(o.value("Band").isDouble() && o.value("Power").isDouble() && o.value("Speed").isDouble());
            QVERIFY(o.value("DataBits").isDouble() && o.value("Meter").isDouble());
            QCOMPARE(o.value("Port").toString(), QStringLiteral("9600,8,N,1"));
            QCOMPARE(o.value("DetectedDevice").toInt(), 9);
        }
        if (after.isEmpty())
            return;
        // The simulator from the start of the row is still running, so this second process sees
        // what the first one left in it.
        const TRun back = Cli({"read", "--device", "halden", "--port", path, "--json", "--show-secrets"});
        QCOMPARE(back.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(back.out.toUtf8()).object();
        // Splitting at the first "=" keeps the rest of the value whole. toVariant().toString()
        // turns numbers into text, so -16 compares with "-16"; a field missing from the JSON gives
        // an empty string and fails.
        for (const QString& a : after)
            QCOMPARE(o.value(a.section('=', 0, 0)).toVariant().toString(), a.section('=', 1));
    }
};

QTEST_GUILESS_MAIN(TestHaldenCli)
#include "test_halden_cli.moc"
