// The Halden's settings table through the paths that read it, beyond what
// every family's table test covers: the settings file as the panel loads it
// (good and hostile values, typed JSON, the key masked), and every writable
// field given with --set, as a dry run lists it.
#include "cli_process.h"
#include "family_device_bench.h"
#include <QTest>

// Each data-driven slot takes its rows from its _data twin and hands one row at a time to a helper
// in orven::test, which gets the folder of orven-cli and the expected outcome. The settings file
// and refusal cases need no simulated modem. The dry run does, so everyFieldBySet alone passes
// m_sims on.
class TestHaldenTable : public QObject {
    Q_OBJECT
    QString m_bin;
    orven::test::TSimProcesses m_sims;

private slots:
    // Qt Test runs this once before the other slots, and a failed check here skips them all.
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }
    // Runs after every data row too, even a failed one, so no simulator outlives its test.
    void cleanup() { m_sims.Stop(); }

    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QStringList>("invalid");
        const QByteArray head = "[Network setting Halden]\nMode=RS485\n";
        // The file holds the band as its list text, the JSON only the leading number: "3)
        // 868.7-869.2МГц" gives 3. AccessKey comes out as NetKey.
        QTest::newRow("good") << head + "Band=3) 868.7-869.2МГц\nPower=-16\nAccessKey=key.1\n" << 0
                              << QJsonObject{{"Mode", "RS485"}, {"Band", 3}, {"Power", -16}, {"NetKey", "****"}}
                              << QStringList{};
        // One bad value costs exit code 1 and its name in invalid, but good neighbours must still
        // be read: Band stays 1.
        QTest::newRow("mode of no item") << QByteArray("[Network setting Halden]\nMode=FOO\nBand=1) 864-865МГц\nPower=0\nAccessKey=k\n")
                                         << 1 << QJsonObject{{"Band", 1}} << QStringList{"Mode"};
        // A default QJsonValue is null, so Band is expected to be present as null, not absent.
        QTest::newRow("band of no item") << head + "Band=9) 900МГц\nPower=1\nAccessKey=k\n" << 1
                                         << QJsonObject{{"Band", QJsonValue()}, {"Power", 1}} << QStringList{"Band"};
        QTest::newRow("power not a number") << head + "Band=1) 864-865МГц\nPower=x;y\nAccessKey=k\n" << 1
                                            << QJsonObject{{"Band", 1}} << QStringList{"Power"};
        // One above the top of the range, -16 to 14.
        QTest::newRow("power out of range") << head + "Band=1) 864-865МГц\nPower=15\nAccessKey=k\n" << 1
                                            << QJsonObject{} << QStringList{"Power"};
        QTest::newRow("key with a blank") << head + "Band=1) 864-865МГц\nPower=0\nAccessKey=ke y\n" << 1
                                          << QJsonObject{{"Power", 0}} << QStringList{"NetKey"};
        // The settings file itself refuses control characters: nothing is shown.
        QTest::newRow("key with an escape") << head + "Band=1) 864-865МГц\nPower=0\nAccessKey=ke\x1b[2Jy\n" << 2
                                            << QJsonObject{} << QStringList{};
        // 61 characters, one more than the 60 a key may have.
        QTest::newRow("key too long") << head + "Band=2) 866-868МГц\nPower=0\nAccessKey=" + QByteArray(61, 'k') + "\n"
                                      << 1 << QJsonObject{{"Band", 2}} << QStringList{"NetKey"};
    }
    void settingsFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, invalid);
        orven::test::IniShowCase(m_bin, "halden", text, code, settings, invalid, {"key.1", "ke y", "ke\x1b"});
    }

    // What the table cannot say is judged before the port opens too.
    void refusedBeforeThePort_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mode in lower case") << "Mode=router" << "не записано: Mode: только одно из: ROUTER, CANPROXY, RS485, MONITOR";
        QTest::newRow("empty key") << "NetKey=" << "не записано: NetKey: не может быть пустым";
        QTest::newRow("speed above the list") << "Port=230400,8,N,1" << "не записано: Port: скорость не более 115200";
        QTest::newRow("band 4") << "Band=4" << "не записано: Band: целое число от 1 до 3";
        // The expected text stops at the opening of the field list, so adding a field does not
        // break this row.
        QTest::newRow("the serial number is read only") << "ModemId=1" << "не записано: неизвестное поле ModemId (поля: ";
    }
    void refusedBeforeThePort()
    {
        QFETCH(QString, set);
        QFETCH(QString, reason);
        orven::test::RefusedBeforeThePort(m_bin, "halden", set, reason);
    }

    void everyFieldBySet()
    {
        // Field names may differ in case, values may not: "mode=" works here, while "Mode=router"
        // is refused above.
        const QJsonObject rows = orven::test::DryRunRows(
            m_bin, m_sims, "halden",
            {"mode=MONITOR", "Band=1", "Power=-3", "NetKey=N.k-1", "Port=4800,7,O,2"});
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(rows, (QJsonObject{{"Mode", "MONITOR"}, {"Band", 1}, {"Power", -3}, {"NetKey", "****"},
                                    {"Port", "4800,7,O,2"}}));
        // Meter has no row of its own: meter type 8 shows up as the Port settings it implies.
        QCOMPARE(orven::test::DryRunRows(m_bin, m_sims, "halden", {"Meter=8"}), (QJsonObject{{"Port", "2400,8,N,1"}}));
    }
};

QTEST_GUILESS_MAIN(TestHaldenTable)
#include "test_halden_table.moc"
