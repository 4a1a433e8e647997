// orven-cli read and write for the ASSV030 core, run as scripts run it:
// against orven-devsim in its own process over a pseudo-terminal.
#include "cli_process.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the command line program as a child process and checks its exit code, both output streams
// and what the simulated core holds afterwards. Each row of verbs_data gives one command line with
// its expected results; verbs starts a simulator for it, runs the command, then reads the core
// back through a second run when the row asks for that. The simulator has to live through both
// runs, so it is stopped in cleanup and not in verbs. The usage rows need no simulator, since they
// fail on their arguments.
class TestAssv030Cli : public QObject {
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
        // An unset variable gives an empty folder, and the check below then looks for
        // "/orven-cli". A failure here makes Qt Test skip the test functions, so a wrong folder
        // shows up as one clear message.
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // Qt Test calls this after every data row, also when a check has returned early, so no core or
    // changed setting carries over to the next row.
    void cleanup() { m_sims.Stop(); }

    // One command line against a fresh core, then a read-back of what it keeps.
    void verbs_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");  // after --port PATH; {ini} is a settings file
        QTest::addColumn<QByteArray>("ini");
        // 0 is also expected when there was nothing to change, 1 when the device is the wrong one,
        // and 2 when the arguments or values are refused.
        QTest::addColumn<int>("code");
        // An empty text in this column or the next checks nothing, because every string contains
        // the empty string.
        QTest::addColumn<QString>("out");        // stdout holds this
        QTest::addColumn<QString>("err");        // stderr holds this
        // An empty list skips the read-back. Name only number or string fields here: the
        // comparison in verbs turns a JSON bool into an empty text.
        QTest::addColumn<QStringList>("after");  // Field=value of the read-back (--show-secrets)
        using L = QStringList;
        const QString ok = "Запись настроек завершилась успешно";
        QTest::newRow("read, password hidden") << "assv030" << L{"read", "--json"} << QByteArray() << 0
                                               << "\"Password\":\"****\"" << "Чтение конфигурации завершено успешно"
                                               << L{};
        QTest::newRow("read, password shown") << "assv030" << L{"read", "--json", "--show-secrets"} << QByteArray() << 0
                                              << "\"Password\":\"mts-pass\"" << "" << L{};
        QTest::newRow("read, save settings") << "assv030" << L{"read", "--save-ini", "{ini}"} << QByteArray() << 0
                                             << "(Abonent): +7(000)111-22-33" << "сохранено: " << L{};
        // The simulator plays another model while verbs still passes "--device assv030", so the
        // mismatch is found by talking to the device.
        QTest::newRow("a Halden is refused") << "halden" << L{"read"} << QByteArray() << 1 << ""
                                             << "Выбрано некорректное устройство" << L{};
        // The first name is typed as "apn" to show that case does not matter. Login is not set,
        // yet it is expected among the changed fields next to Password and reads back with its old
        // value. Meter=14 alone is expected to move the port as well: profile 14 at speed 19200.
        QTest::newRow("write many")
            << "assv030"
            << L{"write", "--set", "apn=a.ru", "--set", "Password=s3cret", "--set", "Abonent=9161234567", "--set",
                 "AbonServer=010000000001", "--set", "SimPinOn=1", "--set", "SimPin=2468", "--set", "Meter=14"}
            << QByteArray() << 0 << ok << "изменено: Apn, Login, Password, SimPin, Port, Meter, Abonent, AbonServer"
            << L{"Apn=a.ru", "Login=mts", "Password=s3cret", "Abonent=+7(916)123-45-67", "AbonServer=010.000.000.001",
                 "SimPinState=ENABLED", "MeterIndex=14", "Profile=14", "Speed=19200"};
        // Port settings given without a meter type are expected to read back as profile 99 and
        // meter index 52.
        QTest::newRow("write free port") << "assv030" << L{"write", "--set", "Port=19200,8,E,2"} << QByteArray() << 0
                                         << ok << "" << L{"Profile=99", "MeterIndex=52", "Speed=19200", "Parity=E", "StopBits=2"};
        QTest::newRow("empty the dispatcher") << "assv030" << L{"write", "--set", "Abonent=", "--set", "AbonServer="}
                                              << QByteArray() << 0 << ok << "" << L{"Abonent=", "AbonServer="};
        // The value equals the one a fresh core holds, so the run succeeds without a write and the
        // explanation goes to stderr.
        QTest::newRow("nothing to write") << "assv030" << L{"write", "--set", "Apn=internet.mts.ru"} << QByteArray() << 0
                                          << "" << "нечего записывать: настройки не изменены" << L{"Apn=internet.mts.ru"};
        // 31 is one above the accepted range of 2 to 30. The read-back of 10 shows that the core
        // kept its starting value.
        QTest::newRow("call time 31 refused") << "assv030" << L{"write", "--set", "AbonTime=31"} << QByteArray() << 2 << ""
                                              << "не записано: AbonTime: целое число от 2 до 30" << L{"AbonTime=10"};
        QTest::newRow("partly typed phone refused") << "assv030" << L{"write", "--set", "Abonent=916"} << QByteArray()
                                                    << 2 << "" << "не записано: Abonent: номер набран не полностью"
                                                    << L{"Abonent=+7(000)111-22-33"};
        QTest::newRow("phone with +7 refused") << "assv030" << L{"write", "--set", "Abonent=+79161234567"} << QByteArray()
                                               << 2 << "" << "не записано: Abonent: не более 10 цифр, как в маске ввода, или пусто" << L{};
        // The hex escape ends at "[", which is not a hex digit, so the value holds the single
        // character 0x1b followed by plain text.
        QTest::newRow("ESC in APN refused") << "assv030" << L{"write", "--set", "Apn=a\x1b[2Jb"} << QByteArray() << 2
                                            << "" << "не записано: Apn: управляющий символ не передаётся устройству"
                                            << L{"Apn=internet.mts.ru"};
        QTest::newRow("PIN 7394 refused") << "assv030" << L{"write", "--set", "SimPinOn=1", "--set", "SimPin=7394"}
                                          << QByteArray() << 2 << "" << "не записано: SimPin: этот код не допускается"
                                          << L{"SimPinState=DISABLED"};
        QTest::newRow("unknown field") << "assv030" << L{"write", "--set", "Phone=1"} << QByteArray() << 2 << ""
                                       << "не записано: неизвестное поле Phone (поля: " << L{};
        // Some file keys differ from the field names of the read-back: Timeout comes back as
        // CTimeout, AbonentTime as AbonTime and AbonentServer as AbonServer.
        QTest::newRow("settings file") << "assv030" << L{"write", "--load-ini", "{ini}"}
            << QByteArray("[Network setting ASSV030]\nApn=from.file\nServer=10.0.0.9\nPassword=filepw\nLogin=fl\n"
                          "Keepalive=120\nTimeout=15\nAbonent=+7(916)000-11-22\nAbonentTime=20\n"
                          "AbonentServer=010.020.030.040\nSIM=0\nSIMPin=\n")
            << 0 << ok << ""
            << L{"Apn=from.file", "Server=10.0.0.9", "Password=filepw", "Login=fl", "Keepalive=120", "CTimeout=15",
                 "Abonent=+7(916)000-11-22", "AbonTime=20", "AbonServer=010.020.030.040"};
        // The section belongs to another device, so its Apn must not be taken over; the read-back
        // proves that it was not.
        QTest::newRow("settings file without the section") << "assv030" << L{"write", "--load-ini", "{ini}"}
            << QByteArray("[Network setting Vanta]\nApn=x\n") << 2 << "" << "нет раздела [Network setting ASSV030]"
            << L{"Apn=internet.mts.ru"};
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
        const QString file = dir.filePath("assv030.ini");
        // The inner scope matters: leaving it destroys the QFile, which flushes and closes it
        // before the program opens the same path. Rows without contents get a path where no file
        // exists yet, which is what --save-ini starts from.
        if (!ini.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        args.replaceInStrings("{ini}", file);
        // Puts the device and port between the verb and the rest: {"read", "--json"} becomes read
        // --device assv030 --port PATH --json.
        const TRun r = Cli(QStringList{args.first(), "--device", "assv030", "--port", path} + args.mid(1));
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + "\n" + r.out + r.err));
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        // Only stderr is searched for secrets, since "--show-secrets" prints the password to
        // stdout on purpose.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Secrets never show in the status texts.
        for (const char* secret : {"s3cret", "2468", "7394", "filepw", "mts-pass"})
            QVERIFY2(!r.err.contains(secret), qPrintable(r.err));
        if (code == 2)  // refused before anything was sent
            QVERIFY(!r.err.contains("Запись настроек..."));
        if (args.contains("--save-ini")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Compared byte for byte, so the order of the keys, the line ends and the masked form
            // of the phone and address all count.
            QCOMPARE(f.readAll(), QByteArray("[Network setting ASSV030]\nApn=internet.mts.ru\nServer=91.203.44.10\n"
                                             "Password=mts-pass\nLogin=mts\nKeepalive=60\nTimeout=10\n"
                                             "Abonent=+7(000)111-22-33\nAbonentTime=10\nAbonentServer=192.168.001.005\n"
                                             "SIM=0\nSIMPin=\n"));
        }
        if (args.contains("--json")) {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QStringList keys{"ModemId", "Version",  "MeterIndex", "Profile",     "Speed",   "DataBits",
                             "Parity",  "StopBits", "Apn",        "Server",      "Keepalive", "Login",
                             "Password", "CTimeout", "SimPin",    "SimPinState", "Abonent", "AbonServer",
                             "AbonTime", "DetectedDevice", "SimPinOn", "Meter", "Port"};
            // QJsonObject::keys() returns its keys sorted, so the expected list has to be sorted
            // too. Comparing the whole lists catches an extra key as well as a missing one; a new
            // field must be added above.
            std::sort(keys.begin(), keys.end());
            QCOMPARE(o.keys(), keys);
            // Numbers are numbers, each value its own key.
            for (const char* number : {"MeterIndex", "Profile", "Speed", "DataBits", "StopBits", "Keepalive",
                                       "CTimeout", "AbonTime", "Meter"})
                QVERIFY2(o.value(number).isDouble(), number);
            QVERIFY(o.value("SimPinOn").isBool());
            QCOMPARE(o.value("Port").toString(), QStringLiteral("9600,8,N,1"));
            QCOMPARE(o.value("MeterIndex").toInt(), 11);
            QCOMPARE(o.value("DetectedDevice").toInt(), 11);
        }
        if (after.isEmpty())
            return;
        // A new process asks the same running core, so the values come from the device and not
        // from the first run. Secrets are shown because some rows compare Password.
        const TRun back = Cli({"read", "--device", "assv030", "--port", path, "--json", "--show-secrets"});
        QCOMPARE(back.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(back.out.toUtf8()).object();
        for (const QString& a : after) {
            // The first "=" splits name from value and later ones stay in the value; "Abonent="
            // therefore expects an empty text.
            const QJsonValue v = o.value(a.section('=', 0, 0));
            // JSON numbers are turned into whole-number text first, so that a Speed of 19200 can
            // match the "19200" of the row.
            QCOMPARE(v.isDouble() ? QString::number(v.toInt()) : v.toString(), a.section('=', 1));
        }
    }

    // Usage errors: exit 2, nothing opened.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("no port") << QStringList{"read", "--device", "assv030"} << "нужен параметр --port";
        // The device name is in capitals here, and the expected message is still the one about
        // --set.
        QTest::newRow("set without =") << QStringList{"write", "--device", "ASSV030", "--port", "/dev/null", "--set", "Apn"}
                                       << "--set задаётся как FIELD=VALUE";
        QTest::newRow("missing settings file")
            << QStringList{"write", "--device", "assv030", "--port", "/dev/null", "--load-ini", "/nonexistent/x.ini"}
            << "не записано: файл настроек /nonexistent/x.ini";
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        const TRun r = Cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }
};

// No widget is used in this process, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestAssv030Cli)
#include "test_assv030_cli.moc"
