// The ASSV030 core's settings table through the paths that read it, beyond
// what every family's table test covers: the settings file as the panel
// loads it (good and hostile values, typed JSON, secrets masked), and every
// writable field given with --set, as a dry run lists it.
#include "cli_process.h"
#include "family_device_bench.h"
#include <QTest>

// Qt Test calls the private slots by name: a slot ending in _data fills the rows, and its namesake
// runs once for each row. The slots here mostly hold inputs and expected results, while the
// helpers in orven::test do the work with the orven-cli found through m_bin.
class TestAssv030Table : public QObject {
    Q_OBJECT
    QString m_bin;
    // Only everyFieldBySet hands this to a helper; the other slots work from m_bin alone.
    orven::test::TSimProcesses m_sims;

private slots:
    void initTestCase()
    {
        // An unset variable gives an empty string, so the check looks for /orven-cli and fails. A
        // failure in initTestCase keeps the remaining slots from running.
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }
    // Qt Test runs this after each slot and each data row, also after a failed one, so no
    // simulator is carried over into the next.
    void cleanup() { m_sims.Stop(); }

    void settingsFile_data()
    {
        // Cells are streamed in column order, and their types must match the QFETCH types below.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QStringList>("invalid");
        // Keys in the file differ from field names in the result: Timeout is expected as CTimeout,
        // AbonentTime as AbonTime, SIM as SimPinOn.
        const QByteArray head = "[Network setting ASSV030]\nApn=a.ru\nServer=10.0.0.9\nPassword=pw-secret\nLogin=lg\n";
        const QByteArray tail = "AbonentTime=20\nAbonentServer=010.020.030.040\n";
        QTest::newRow("good") << head + "Keepalive=60\nTimeout=10\nAbonent=+7(916)000-11-22\nSIM=1\nSIMPin=2468\n" + tail
                              << 0
                              << QJsonObject{{"Apn", "a.ru"},       {"Password", "****"}, {"Keepalive", 60},
                                             {"CTimeout", 10},      {"AbonTime", 20},     {"SimPinOn", true},
                                             {"SimPin", "****"},    {"Abonent", "+7(916)000-11-22"},
                                             {"AbonServer", "010.020.030.040"}}
                              << QStringList{};
        QTest::newRow("keepalive too big") << head + "Keepalive=99999\nTimeout=10\nSIM=0\n" + tail << 1
                                           << QJsonObject{{"CTimeout", 10}} << QStringList{"Keepalive"};
        // The refused value is still expected among the settings, as 0, as well as in the invalid
        // list.
        QTest::newRow("time-out 0") << head + "Keepalive=1\nTimeout=0\nSIM=0\n" + tail << 1
                                    << QJsonObject{{"CTimeout", 0}} << QStringList{"CTimeout"};
        QTest::newRow("phone partly typed") << head + "Keepalive=1\nTimeout=1\nAbonent=+7(916)12\nSIM=0\n" + tail << 1
                                            << QJsonObject{} << QStringList{"Abonent"};
        // The address has its full 12 digits, so only the size of the group 300 is wrong. The row
        // leaves out tail, which would bring a second AbonentServer.
        QTest::newRow("address group above 255") << head + "Keepalive=1\nTimeout=1\nSIM=0\nAbonentServer=300.000.000.001\n"
                                                 << 1 << QJsonObject{} << QStringList{"AbonServer"};
        // The good row accepts 2468, also four digits, so here the value itself is refused, not
        // its length.
        QTest::newRow("PIN 7394") << head + "Keepalive=1\nTimeout=1\nSIM=1\nSIMPin=7394\n" + tail << 1
                                  << QJsonObject{{"SimPinOn", true}} << QStringList{"SimPin"};
        // Writes its own section header because head already holds an Apn.
        QTest::newRow("APN of 65 characters") << "[Network setting ASSV030]\nApn=" + QByteArray(65, 'a') + "\nServer=s\n"
                                                     "Keepalive=1\nTimeout=1\nSIM=0\n" + tail
                                              << 1 << QJsonObject{} << QStringList{"Apn"};
    }
    void settingsFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, invalid);
        // The last list holds the plain secrets the rows use; a row with a new password or PIN
        // needs it added here.
        orven::test::IniShowCase(m_bin, "assv030", text, code, settings, invalid, {"pw-secret", "2468", "7394"});
    }

    // What the table cannot say is judged before the port opens too.
    void refusedBeforeThePort_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("reason");
        // Eleven digits with the 7, where the field takes the ten after it.
        QTest::newRow("phone with +7") << "Abonent=+79161234567" << "не записано: Abonent: не более 10 цифр, как в маске ввода, или пусто";
        QTest::newRow("address of 13 digits") << "AbonServer=1234567890123" << "не записано: AbonServer: не более 12 цифр, как в маске ввода, или пусто";
        QTest::newRow("speed above the list") << "Port=230400,8,N,1" << "не записано: Port: скорость не более 115200";
        QTest::newRow("call time 31") << "AbonTime=31" << "не записано: AbonTime: целое число от 2 до 30";
        // The expected text stops at the opening of the field list, so the names that follow are
        // not pinned here.
        QTest::newRow("the version is read only") << "Version=1" << "не записано: неизвестное поле Version (поля: ";
    }
    void refusedBeforeThePort()
    {
        QFETCH(QString, set);
        QFETCH(QString, reason);
        orven::test::RefusedBeforeThePort(m_bin, "assv030", set, reason);
    }

    void everyFieldBySet()
    {
        // Lower-case apn must come back as Apn, and bare digits must come back in mask form:
        // 9161234567 as +7(916)123-45-67.
        const QJsonObject rows = orven::test::DryRunRows(
            m_bin, m_sims, "assv030",
            {"ModemId=30099999", "apn=b.ru", "Server=10.1.1.1", "Login=l2", "Password=p2", "Keepalive=90",
             "CTimeout=5", "Abonent=9161234567", "AbonServer=010000000001", "AbonTime=30", "SimPinOn=1",
             "SimPin=1357", "Port=4800,8,E,1"});
        // Whole objects are compared, so an extra or absent row fails. SimPinOn is given but has
        // no row, and Meter shows 99 without being given.
        QCOMPARE(rows, (QJsonObject{{"ModemId", "30099999"},
                                    {"Apn", "b.ru"},
                                    {"Server", "10.1.1.1"},
                                    {"Login", "l2"},
                                    {"Password", "****"},
                                    {"Keepalive", 90},
                                    {"CTimeout", 5},
                                    {"Abonent", "+7(916)123-45-67"},
                                    {"AbonServer", "010.000.000.001"},
                                    {"AbonTime", 30},
                                    {"SimPin", "****"},
                                    {"Port", "4800,8,E,1"},
                                    {"Meter", 99}}));
        // A separate run, since the one above needs Meter left unset to show 99.
        QCOMPARE(orven::test::DryRunRows(m_bin, m_sims, "assv030", {"Meter=14"}).value("Meter"), QJsonValue(14));
    }
};

QTEST_GUILESS_MAIN(TestAssv030Table)
#include "test_assv030_table.moc"
