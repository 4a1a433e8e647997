// orven-cli read, write and signal for the Sorel family, run as scripts run it:
// against orven-devsim in its own process (the modems) or a simulated adapter
// served from this process (the ASSV030 firmware, which must be restarted
// between runs), over real pseudo-terminals.
#include "cli_process.h"
#include "pty_server.h"
#include "sorel/sorel_model.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using orven::sim::TAssv30FwModel;
using orven::sim::TPtyServer;
using orven::sim::TSorelModel;

// These tests run orven-cli as a separate process against a simulated device and compare its exit
// code, its standard output and its standard error, which have different roles: results go to the
// first stream, progress and refusals to the second. Where a test must know what the device heard,
// the model is served from this process and its Received() list is read; otherwise orven-devsim
// runs beside it. Values written by one run are read back by the next, so the order of runs inside
// a test matters. The simulators in m_sims are stopped after each test row.
class TestSorelCli : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    QString m_bin;
    orven::test::TSimProcesses m_sims;

    TRun Cli(const QStringList& args) { return orven::test::RunCli(m_bin, args); }
    // orven-devsim serving `model` ("silent": a port where nothing answers);
    // its pseudo-terminal's path.
    QString StartSim(const QString& model)
    {
        return m_sims.StartWith(m_bin, model == "silent" ? QStringList{"--silent"} : QStringList{"--model", model});
    }
    // Text that is not a JSON object gives an empty object, so a wrong output shows up as a failed
    // comparison of its values.
    static QJsonObject Json(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

    // The device of one table row: a simulator process for the modems, the
    // adapter served here for the firmware. Restart() is the user's restart
    // before a run that waits for the banner.
    struct TDevice {
        QString Path;
        // Set just for the firmware. It stays null for the modems, and that is how Restart() and
        // the tests tell the two kinds apart.
        std::shared_ptr<TAssv30FwModel> Fw;
        // Keeps the pseudo-terminal open for as long as the row's TDevice lives; Path is of no use
        // after that.
        std::unique_ptr<TPtyServer> Server;
        void Restart()
        {
            if (Fw)
                Fw->PowerCycle();
        }
    };
    // A QVERIFY that fails in here returns from this helper and not from the test, so the caller
    // has to ask currentTestFailed() before it goes on.
    void Start(TDevice& d, const QString& model)
    {
        if (model == "assv030-fw") {
            d.Fw = std::make_shared<TAssv30FwModel>();
            // Set before the server starts, so that it already holds when the port is opened for
            // the first time.
            d.Fw->SetBannerDelay(100);
            d.Server = std::make_unique<TPtyServer>(d.Fw);
            QVERIFY(d.Server->Start());
            d.Path = d.Server->Path();
        } else {
            d.Path = StartSim(model);
            QVERIFY(!d.Path.isEmpty());
        }
    }

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // Qt Test calls this after every data row, also after a failed one. The next row therefore
    // starts a new simulator with its initial settings and not with what the last write left.
    void cleanup() { m_sims.Stop(); }

    // A write that sends the network profile names it with its values (no
    // secret) beside its changes; each long prescribed pause is named as it
    // begins, on a terminal or with --progress (standard error is none here),
    // never on standard output.
    void profileAndPausesNamed()
    {
        // One simulator serves all three runs below. The second run depends on the first having
        // stored the profile in it.
        const QString path = StartSim("sorel");
        QVERIFY(!path.isEmpty());
        QTemporaryDir dir;
        QProcessEnvironment env = orven::test::CliEnvironment();
        // Shortens the prescribed pauses; the expected lines with 1 s left hold for this scale.
        env.insert("ORVEN_PAUSE_SCALE", "0.05");
        // The file does not exist in the new temporary folder, so a profile stored on the machine
        // that runs the test cannot change the expected text.
        env.insert("ORVEN_PROFILE", dir.filePath("none.ini"));  // the built-in profile
        auto run = [&](const QStringList& args) {
            return orven::test::RunProgram(m_bin + "/orven-cli",
                                           QStringList{"write", "--device", "sorel", "--port", path} + args, 90000, env);
        };
        TRun r = run({"--meter", "8", "--json", "--progress"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // One string serves two checks: it has to be a line of its own on standard error and, word
        // for word, the Sent value of the JSON.
        const QString sent = QStringLiteral("отправлен сетевой профиль «orven»: APN ORVEN.DV, серверы 010.040.001.010 и "
                                            "010.040.002.010, TCP порт 6502, без логина и пароля");
        // Split into lines, so that contains() asks for a complete line and a message with
        // something added before or after it would fail.
        QStringList err = r.err.split('\n');
        QVERIFY2(err.contains(sent), qPrintable(r.err));
        QCOMPARE(Json(r.out).value("Sent").toString(), sent);
        for (const char* pause : {"пауза после команды AT&F: осталось 1 с", "пауза после команды AT&W: осталось 1 с"})
            QVERIFY2(err.contains(QString::fromUtf8(pause)), qPrintable(r.err));
        // A pause named on standard output would also break the JSON for a script that reads it.
        QVERIFY2(!r.out.contains(QStringLiteral("пауза")), qPrintable(r.out));
        // The modem holds the profile now: only the port is written, and
        // without --progress no pause is named off a terminal.
        r = run({"--line", "19200,8,n,2"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("сетевой профиль")) && !r.err.contains(QStringLiteral("пауза")),
                 qPrintable(r.err));
        // On a terminal the pause is counted down on one line, then wiped.
        const QString script = QStandardPaths::findExecutable("script");
        // The first two runs have been checked by now; without the tool just the terminal part is
        // left out, though the whole test is then reported as skipped.
        if (script.isEmpty())
            QSKIP("script (util-linux) is not installed");
        env.insert("TERM", "xterm");
        QStringList words{m_bin + "/orven-cli", "write", "--device", "sorel", "--port", path, "--line", "9600,8,n,1"};
        // script hands its command to a shell as one string, so each word is quoted to survive
        // blanks in a path. This works as long as no word holds a single quote itself.
        for (QString& w : words)
            w = "'" + w + "'";
        // The e in -qec makes script return the exit code of orven-cli; without it the check of
        // r.code would say nothing about the write. The recording goes to /dev/null.
        r = orven::test::RunProgram(script, {"-qec", words.join(' '), "/dev/null"}, 90000, env);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // Inside the pseudo-terminal both output streams of orven-cli arrive together, so the
        // pause is found in r.out here. The carriage return goes back to the start of the line,
        // and ESC [K clears what a longer earlier text left behind.
        QVERIFY2(r.out.contains(QStringLiteral("\rпауза после команды AT&W: осталось 1 с\x1b[K")), qPrintable(r.out));
        // The return followed at once by the clearing, with no text between them, is the final
        // wipe.
        QVERIFY2(r.out.contains(QStringLiteral("\r\x1b[K")), qPrintable(r.out));
    }

    void readWriteSignal_data()
    {
        QTest::addColumn<QString>("model");      // simulator model
        QTest::addColumn<QString>("device");     // --device
        QTest::addColumn<QString>("readState");  // of the first read
        QTest::addColumn<QString>("password");   // as the device holds it
        QTest::addColumn<QString>("ip");         // signal test's address
        QTest::newRow("sorel") << "sorel" << "sorel" << "custom" << "" << "010.020.030.040";
        QTest::newRow("enfora") << "enfora" << "Enfora" << "custom" << "" << "010.020.030.040";
        // The firmware differs in three ways that the test branches on: it holds a password, its
        // first read already reports the default profile, and its signal test gives no address.
        QTest::newRow("assv030-fw") << "assv030-fw" << "ASSV030-FW" << "default" << "pass" << "";
    }

    void readWriteSignal()
    {
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(QString, readState);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        TDevice d;
        Start(d, model);
        // Without this the test would go on with an empty path after a simulator failed to start.
        if (QTest::currentTestFailed())
            return;
        const QStringList base{"--device", device, "--port", d.Path};

        // Read: every key, the password masked unless asked for.
        TRun r = Cli(QStringList{"read"} + base + QStringList{"--json"});
        QCOMPARE(r.code, 0);
        // The status goes to standard error, which leaves the JSON alone on standard output.
        QVERIFY2(r.err.contains("Чтение конфигурации завершено успешно"), qPrintable(r.err));
        QJsonObject o = Json(r.out);
        QStringList keys{"Meter",  "Baud",   "DataBits", "Parity",   "StopBits", "SpeedIndex", "DataBitsIndex",
                         "ParityIndex", "StopBitsIndex", "Apn", "Server1", "Server2", "Port", "Login",
                         "Password", "Auth", "Imei", "Version", "ReadState"};
        // QJsonObject gives its keys sorted, so the expected list is sorted as well. Comparing the
        // lists finds a missing key and an unexpected one.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(o.keys(), keys);
        QCOMPARE(o.value("Baud").toInt(), 9600);
        QCOMPARE(o.value("ReadState").toString(), readState);
        // An empty password is shown as empty and not as asterisks, so the output tells whether
        // one is set.
        QCOMPARE(o.value("Password").toString(), password.isEmpty() ? QString() : QStringLiteral("****"));
        // The whole output is searched, in case the password appears under some other key. The
        // search minds letter case, so the key Password itself does not match.
        QVERIFY(!r.out.contains("pass"));
        QCOMPARE(o.value("DataBits").toInt(), 8);
        QCOMPARE(o.value("Parity").toString(), QStringLiteral("N"));
        QCOMPARE(o.value("StopBits").toInt(), 1);
        // The key must be present with a null value: a missing key would be undefined, for which
        // isNull() is false.
        QVERIFY(o.value("Meter").isNull());
        // Each value its own key: the firmware's identifier and its version.
        if (d.Fw) {
            QCOMPARE(o.value("Imei").toString(), QStringLiteral("8613900001234567"));
            QCOMPARE(o.value("Version").toString(), QStringLiteral("2.4.17"));
        } else {
            QVERIFY(o.value("Version").isNull());
        }
        // The modems hold no password here, so this further run with --show-secrets would have
        // nothing to reveal for them.
        if (!password.isEmpty()) {
            d.Restart();
            r = Cli(QStringList{"read"} + base + QStringList{"--json", "--show-secrets"});
            QCOMPARE(r.code, 0);
            QCOMPARE(Json(r.out).value("Password").toString(), password);
        }

        // Write the port lists of a meter type (СПТ-941: 2400 baud, 8N1),
        // then by hand; each read back.
        const QList<QPair<QStringList, int>> writes = {{{"--meter", "8"}, 2400}, {{"--line", "19200,8,n,2"}, 19200}};
        // The order matters for the second pass: it has to replace the 2400 baud of the first, so
        // a write that did nothing would be found out by the read.
        for (const auto& [how, baud] : writes) {
            // The firmware needs a restart before each run of orven-cli, the read back included.
            // For the modems the call does nothing.
            d.Restart();
            r = Cli(QStringList{"write"} + base + how);
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out.trimmed(), QStringLiteral("Запись настроек завершилась успешно"));
            d.Restart();
            r = Cli(QStringList{"read"} + base + QStringList{"--json"});
            QCOMPARE(r.code, 0);
            o = Json(r.out);
            QCOMPARE(o.value("Baud").toInt(), baud);
            // The index counts from 0: one stop bit from the meter type gives 0, two stop bits
            // from the line by hand give 1.
            QCOMPARE(o.value("StopBitsIndex").toInt(), baud == 2400 ? 0 : 1);
            // For the modems the first read said custom, so default here shows that the write
            // replaced the network profile as well.
            QCOMPARE(o.value("ReadState").toString(), QStringLiteral("default"));
        }

        // Signal test: two cycles, one JSON object each.
        d.Restart();
        r = Cli(QStringList{"signal"} + base + QStringList{"--count", "2", "--json"});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            o = Json(line);
            QStringList signalKeys{"Operator", "Level", "Errors", "LevelPercent", "ErrorsPercent", "Dbm", "Ip",
                                   "Registered"};
            std::sort(signalKeys.begin(), signalKeys.end());
            QCOMPARE(o.keys(), signalKeys);
            QCOMPARE(o.value("Operator").toString(), QStringLiteral("MegaFon"));
            QCOMPARE(o.value("Level").toInt(), 16);
            // The derived figures follow from level 16 and error value 1: 16 of 32 is 50 %, 1 of 7
            // is 14.29 % after rounding, and -113 + 2 * 16 is -81 dBm.
            QCOMPARE(o.value("LevelPercent").toDouble(), 50.0);
            QCOMPARE(o.value("ErrorsPercent").toDouble(), 14.29);
            QCOMPARE(o.value("Dbm").toInt(), -81);
            QCOMPARE(o.value("Ip").toString(), ip);
            // Registration is expected exactly where the row has an address; for the firmware,
            // without one, it is false.
            QCOMPARE(o.value("Registered").toBool(), !ip.isEmpty());
        }
        d.Restart();
        r = Cli(QStringList{"signal"} + base + QStringList{"--count", "1"});
        QCOMPARE(r.code, 0);
        // The text form repeats the figures of the JSON with two decimals and units. The percent
        // signs are followed by a tab and not by a digit, so arg() replaces %1 alone. An empty
        // address leaves the line ending in a tab.
        QCOMPARE(r.out, QStringLiteral("Оператор\tУровень\tОшибки\tУровень, %\tОшибки, %\tdBm\tIP-адрес\n"
                                       "MegaFon\t16\t1\t50.00%\t14.29%\t-81 dBm\t%1\n")
                            .arg(ip));
    }

    // Without --count the test runs until interrupted; SIGINT and SIGTERM end
    // it as the stop button does and the port is free again.
    void signalUntilInterrupted_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }

    void signalUntilInterrupted()
    {
        QFETCH(int, signal);
        const QString path = StartSim("sorel");
        QVERIFY(!path.isEmpty());
        // Started directly and not through Cli(), because the signal has to be sent while the
        // program is still running.
        QProcess p;
        p.setProcessEnvironment(orven::test::CliEnvironment());
        p.start(m_bin + "/orven-cli", {"signal", "--device", "sorel", "--port", path});
        // A first complete line shows that the program has got as far as its output. A signal sent
        // right after the start could end it before it is ready to handle one.
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 30000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(30000));
        // A program killed by the signal would be reported as CrashExit; a normal exit with code 0
        // means it caught the signal and finished by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
        QVERIFY(lines.size() >= 2 && lines[0].startsWith(QStringLiteral("Оператор\t")));
        QVERIFY(lines[1].startsWith("MegaFon\t"));
        // A second program has to open the same port and get answers, which it could not do if the
        // interrupted one had left the port or the modem busy.
        const TRun r = Cli({"read", "--device", "sorel", "--port", path});
        QCOMPARE(r.code, 0);
    }

    // Refused command lines: exit 2, and the modem hears nothing.
    void refusedBeforeOpening_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        // Each value is allowed by itself; it is the combination of 7 data bits, parity E and 2
        // stop bits that the modem has no format for.
        QTest::newRow("no format fits") << QStringList{"write", "--device", "sorel", "--line", "9600,7,E,2"}
                                        << "не записано: модем не работает с форматом символа 7 бит данных, чётность E, стоповых бит 2";
        QTest::newRow("8E2 neither") << QStringList{"write", "--device", "enfora", "--line", "9600,8,E,2"}
                                     << "не записано: модем не работает с форматом символа 8 бит данных, чётность E, стоповых бит 2";
        QTest::newRow("meter 0") << QStringList{"write", "--device", "sorel", "--meter", "0"}
                                 << "не записано: --meter: номер типа прибора учёта от 1 до 52";
        QTest::newRow("meter past the list") << QStringList{"write", "--device", "sorel", "--meter", "99"}
                                             << "не записано: --meter: номер типа прибора учёта от 1 до 52";
        // The two options exclude each other, and the next row shows that leaving out both gets
        // the same message.
        QTest::newRow("meter and line") << QStringList{"write", "--device", "sorel", "--meter", "8", "--line",
                                                       "9600,8,N,1"}
                                        << "нужен один из параметров --meter INDEX и --line";
        QTest::newRow("neither") << QStringList{"write", "--device", "sorel"}
                                 << "нужен один из параметров --meter INDEX и --line";
        // Compared up to the first speeds of the list; the row for --set Baud below pins the
        // complete one.
        QTest::newRow("odd speed") << QStringList{"write", "--device", "sorel", "--line", "9601,8,N,1"}
                                   << "не записано: --line: скорость только из ряда 300 600";
        QTest::newRow("parity") << QStringList{"write", "--device", "sorel", "--line", "9600,8,X,1"}
                                << "не записано: --line: чётность только N, O или E";
        QTest::newRow("set speed of no list") << QStringList{"write", "--device", "sorel", "--set", "Baud=9601"}
                                              << "не записано: Baud: скорость только из ряда 300 600 1200 2400 4800 9600 19200 38400 57600 115200";
        QTest::newRow("set parity X") << QStringList{"write", "--device", "enfora", "--set", "Parity=X"}
                                      << "не записано: Parity: чётность только N, O или E";
        // Imei is a key of the read's JSON but not a field that can be set, so it is refused as
        // unknown.
        QTest::newRow("set a read-only value") << QStringList{"write", "--device", "sorel", "--set", "Imei=1"}
                                               << "не записано: неизвестное поле Imei (поля: ";
        // 53 is the first number past the list, so the bound is tested at its edge, while 99 above
        // lies well beyond it.
        QTest::newRow("set meter past the list") << QStringList{"write", "--device", "sorel", "--set", "Meter=53"}
                                                 << "не записано: Meter: целое число от 1 до 52";
        // The format is put together from separate --set options before it is checked, and the
        // refusal is the same as for a format given with --line.
        QTest::newRow("set a format without +ICF")
            << QStringList{"write", "--device", "sorel", "--set", "Baud=9600", "--set", "DataBits=7", "--set", "Parity=O",
                           "--set", "StopBits=2"}
            << "не записано: модем не работает с форматом символа 7 бит данных, чётность O, стоповых бит 2";
        // The baud setting is valid, so --load-ini alone is the reason for the refusal.
        QTest::newRow("no settings file") << QStringList{"write", "--device", "assv030-fw", "--set", "Baud=9600",
                                                         "--load-ini", "/dev/null"}
                                          << "не записано: у этого устройства нет файла настроек";
        // A read is refused as well, but its message lacks the words about nothing being written.
        QTest::newRow("read into a settings file") << QStringList{"read", "--device", "enfora", "--save-ini", "x.ini"}
                                                   << "у этого устройства нет файла настроек";
        QTest::newRow("count 0") << QStringList{"signal", "--device", "sorel", "--count", "0"}
                                 << "--count: целое число не меньше 1";
        // The signal command has its own, shorter list of devices, given in full here; the next
        // row leaves the list for read open.
        QTest::newRow("signal of a Vanta") << QStringList{"signal", "--device", "vanta"}
                                           << "неизвестное устройство vanta (устройства: sorel|enfora|assv030-fw)";
        QTest::newRow("unknown device") << QStringList{"read", "--device", "sorel2"}
                                        << "неизвестное устройство sorel2 (устройства: ";
    }

    void refusedBeforeOpening()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        // A Sorel modem serves every row, also those that name another device: nothing is to be
        // sent, so the model need not match.
        auto modem = std::make_shared<TSorelModel>(TSorelModel::Sorel);
        TPtyServer server(modem);
        QVERIFY(server.Start());
        const TRun r = Cli(args + QStringList{"--port", server.Path()});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // This status belongs to the opening of the port; its absence shows that the refusal came
        // before that.
        QVERIFY2(!r.err.contains("Ожидание соединения с com портом..."), qPrintable(r.err));
        // An exit code of 2 alone would not show that the modem was left in peace, so its record
        // of received commands has to be empty.
        QCOMPARE(modem->Received(), QStringList());
    }

    // --dry-run reads, lists what changes and the commands, and sends
    // nothing after the read.
    void dryRunSendsNothingAfterTheRead_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("reads");  // every command a read may send
        // Both modems share one list. The test asks that nothing outside it was sent, not that all
        // six commands were or in which order.
        const QStringList modem{"AT+IPR?", "AT+CGSN", "AT+CGDCONT?", "AT$FRIEND?", "AT%CGPPP?", "AT$PADSRC?"};
        QTest::newRow("sorel") << "sorel" << modem;
        QTest::newRow("enfora") << "enfora" << modem;
        QTest::newRow("assv030-fw") << "assv030-fw" << QStringList{"AT$MDMID?", "AT$VZLVERSION", "AT$VZLREAD"};
    }

    void dryRunSendsNothingAfterTheRead()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, reads);
        // Held by the base type, so that one set of checks reads Received() for the modems and for
        // the firmware.
        std::shared_ptr<orven::sim::TDeviceModel> device;
        if (model == "assv030-fw") {
            auto fw = std::make_shared<TAssv30FwModel>();
            fw->SetBannerDelay(100);
            device = fw;
        } else {
            device = std::make_shared<TSorelModel>(model == "sorel" ? TSorelModel::Sorel : TSorelModel::Enfora);
        }
        TPtyServer server(device);
        QVERIFY(server.Start());
        const TRun r = Cli({"write", "--device", model, "--port", server.Path(), "--line", "19200,8,E,1",
                            "--dry-run", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.contains("пробный запуск: ничего не записано"));
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        // The device holds 9600,8,N,1 and the new line is 19200,8,E,1, so data bits and stop bits
        // are equal and get no row. Speed and parity make two rows, and the third names what is
        // sent in any case.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toObject().value("Field").toString(), QStringLiteral("Baud"));
        QCOMPARE(rows[0].toObject().value("Device"), QJsonValue(9600));
        QCOMPARE(rows[0].toObject().value("New"), QJsonValue(19200));
        QCOMPARE(rows[1].toObject().value("Field").toString(), QStringLiteral("Parity"));
        QVERIFY(!rows[2].toObject().value("Always").toString().isEmpty());
        const QStringList received = device->Received();
        // An empty list would pass the loop below without a single check, so the read must have
        // been heard first.
        QVERIFY(!received.isEmpty());
        for (const QString& c : received)
            QVERIFY2(reads.contains(c), qPrintable(c));

        // With the line the device holds no setting changes, but the fixed
        // block still goes out, and the JSON says so as the text does.
        const TRun same = Cli({"write", "--device", model, "--port", server.Path(), "--line", "9600,8,N,1",
                               "--dry-run", "--json"});
        QVERIFY2(same.code == 0, qPrintable(same.err));
        const QJsonArray fixed = QJsonDocument::fromJson(same.out.toUtf8()).array();
        // The one row left is the fixed block, and its text must be the same as when settings
        // change.
        QCOMPARE(fixed.size(), 1);
        QCOMPARE(fixed[0].toObject().value("Always"), rows[2].toObject().value("Always"));
    }

    // --verify: a device that answers a change as done and keeps the old
    // value exits 1 naming the setting's caption; one that keeps everything
    // exits 0. Each after the write's status, printed once.
    void verifyAfterTheWrite_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<int>("code");
        // The expected beginning of the check line; the test does not compare what follows it.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("line");  // 8 data bits with parity are not set on every pseudo-terminal
        const QString passed = QStringLiteral("Проверка: устройство хранит записанные настройки");
        QTest::newRow("sorel keeps all") << "sorel" << "" << 0 << passed << "19200,8,N,2";
        // The expected text ends before the two values, so the row does not depend on which APN
        // the modem held or was given.
        QTest::newRow("sorel keeps its APN") << "sorel" << "CGDCONT" << 1
                                             << "Проверка: устройство хранит другие значения: APN (записано"
                                             << "19200,8,N,2";
        QTest::newRow("enfora keeps all") << "enfora" << "" << 0 << passed << "19200,8,N,2";
        // A modem left on automatic speed answers at any: the speed it reports is compared.
        QTest::newRow("sorel keeps automatic speed")
            << "sorel" << "IPR" << 1
            << "Проверка: устройство хранит другие значения: Скорость передачи (записано «19200», в устройстве «0, "
               "автоматически»)"
            << "19200,8,N,2";
        QTest::newRow("firmware keeps all") << "assv030-fw" << "" << 0 << passed << "19200,8,E,1";
        // Just the parity is kept, so the caption must be that of the parity; the new speed of the
        // same write is stored and is not listed.
        QTest::newRow("firmware keeps its parity")
            << "assv030-fw" << "parity" << 1
            << "Проверка: устройство хранит другие значения: Чётность (записано «E», в устройстве «N»)"
            << "19200,8,E,1";
    }

    void verifyAfterTheWrite()
    {
        QFETCH(QString, model);
        QFETCH(QString, keepsOld);
        QFETCH(int, code);
        QFETCH(QString, check);
        QFETCH(QString, line);
        // The simulator is given a banner delay for every model. The firmware can come from
        // orven-devsim here because the test makes a single run, which needs no restart.
        QStringList sim{"--model", model, "--banner-delay", "50"};
        if (!keepsOld.isEmpty())
            sim << "--keeps-old" << keepsOld;
        const QString path = m_sims.StartWith(m_bin, sim);
        QVERIFY(!path.isEmpty());
        const TRun r = Cli({"write", "--device", model, "--port", path, "--line", line, "--verify"});
        QVERIFY2(r.code == code, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The device answered the change as done, so the write reports success even in the rows
        // that then exit 1; the verdict of the check is the second line.
        QCOMPARE(lines[0], QStringLiteral("Запись настроек завершилась успешно"));
        QVERIFY2(lines[1].startsWith(check), qPrintable(lines[1]));
    }

    // A network profile the modem could not be given is refused like any
    // other value: exit 2 before the port is opened, the modem hears nothing.
    void profileRefusedBeforeOpening_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("Cyrillic APN") << "APN" << "интернет" << "APN: только латинские буквы, цифры, «-» и «.»";
        QTest::newRow("password with a double quote")
            << "Password" << "pa\"ss" << "пароль: в значении есть символ, который не передаётся устройству";
        QTest::newRow("server with a blank") << "Server2" << "10.0.0.1 x" << "сервер 2: только латинские буквы, цифры, «-» и «.»";
    }

    void profileRefusedBeforeOpening()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("System.ini");
        {
            QSettings store(path, QSettings::IniFormat);
            store.setValue("Default", "custom");
            store.setValue("APN", "m2m.test");
            store.setValue("Server1", "10.1.1.1");
            store.setValue("Server2", "10.2.2.2");
            store.setValue("TcpPort", "6502");
            store.setValue("Login", "user");
            store.setValue("Password", "secret");
            // Set last, this replaces one entry of an otherwise valid profile, so the refusal can
            // have no other cause than the value of the row.
            store.setValue(key, value);
        }
        auto modem = std::make_shared<TSorelModel>(TSorelModel::Enfora);
        TPtyServer server(modem);
        QVERIFY(server.Start());
        qputenv("ORVEN_PROFILE", path.toLocal8Bit());
        const TRun r = Cli({"write", "--device", "enfora", "--meter", "8", "--port", server.Path()});
        // Removed before the first check: a failed QCOMPARE returns from the test at once and
        // would leave the variable set for the rows that follow.
        qunsetenv("ORVEN_PROFILE");
        QCOMPARE(r.code, 2);
        // The line end is part of the expected text, so nothing may follow the rule in the
        // message, the refused value included.
        QVERIFY2(r.err.contains("не записано: сетевой профиль: " + name + "\n"),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains("Ожидание соединения с com портом..."), qPrintable(r.err));
        // The profile can hold a login and a password, so the message names the entry and the rule
        // but must not repeat the value.
        QVERIFY(!r.err.contains(value));
        QCOMPARE(modem->Received(), QStringList());
    }

    // A device that is not the one named, or a port where nothing answers:
    // exit 1 with the status text.
    void deviceFails_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("status");
        // The modem does answer here, so the failure is the mismatch between its answers and the
        // chosen device, not a dead port.
        QTest::newRow("Sorel as Enfora 1318")
            << "sorel" << QStringList{"read", "--device", "enfora"}
            << "Ошибка чтения настроек: подключенное устройство не соответствует выбранному";
        QTest::newRow("signal of Sorel as Enfora 1318")
            << "sorel" << QStringList{"signal", "--device", "enfora", "--count", "1"}
            << "Ошибка чтения настроек: подключенное устройство не соответствует выбранному";
        // The write has to read the settings first; with no answer it ends at that step, and the
        // status is about the settings and not about writing.
        QTest::newRow("write, nothing answers") << "silent" << QStringList{"write", "--device", "sorel", "--meter", "8"}
                                                << "Не удалось определить настройки";
    }

    void deviceFails()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, args);
        QFETCH(QString, status);
        const QString path = StartSim(model);
        QVERIFY(!path.isEmpty());
        const TRun r = Cli(args + QStringList{"--port", path});
        QCOMPARE(r.code, 1);
        // The status must be the last thing on standard error, after whatever progress was
        // reported before it.
        QVERIFY2(r.err.trimmed().endsWith(status), qPrintable(r.err));
        // A script that reads standard output gets nothing at all from a failed run, no header
        // line and no partial JSON.
        QCOMPARE(r.out, QString());
    }
};

// Which application object this main creates depends on the Qt modules the test is built with.
QTEST_MAIN(TestSorelCli)
#include "test_sorel_cli.moc"
