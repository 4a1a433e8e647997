// orven-cli read and write for the Quill switch, run as scripts run it,
// against a simulated switch served from this process over a real
// pseudo-terminal: the JSON of a read, a write of the changed ports only,
// nothing to write, values refused before the port opens, and the switch's
// refusals and failed replies.
#include "cli_process.h"
#include "pty_server.h"
#include "quill/quill_model.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace orven;
using sim::TPtyServer;
using sim::TQuillFaults;
using sim::TQuillModel;
using sim::TQuillPort;

// Lets the fault set travel in a QVariant, which addColumn and QFETCH need for the "faults"
// column. The macro has to stand at global scope, after the type is complete and before its first
// use as test data.
Q_DECLARE_METATYPE(TQuillFaults)

class TestQuillCli : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    // Folder of the binaries, filled by initTestCase and used by each Cli call.
    QString m_bin;

    TRun Cli(const QStringList& args) { return orven::test::RunCli(m_bin, args); }

private slots:
    // Qt Test runs this before the first test and runs no test if it fails, so a missing binary
    // gives one clear message instead of a failure for each row.
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // Two runs against one simulated switch. The device name is given as "Quill" and then as
    // "quill", so either case has to be accepted.
    void read()
    {
        auto device = std::make_shared<TQuillModel>();
        TPtyServer server(device);
        QVERIFY(server.Start());
        const TRun r = Cli({"read", "--device", "Quill", "--port", server.Path(), "--json"});
        QCOMPARE(r.code, 0);
        // Compared as text, not as parsed JSON, so the order of the keys and the lack of blanks
        // count too. Only the white space around the object is ignored.
        QCOMPARE(r.out.trimmed(),
                 QStringLiteral("{\"Port1\":\"9600,8,N,1\",\"Port1Meter\":52,\"Port2\":\"19200,8,E,1\",\"Port2Meter\":52,"
                                "\"Port3\":\"2400,7,E,1\",\"Port3Meter\":52,\"Port4\":\"115200,8,N,2\",\"Port4Meter\":52}"));
        // The closing message goes to standard error, which leaves nothing but the JSON on
        // standard output for a script to parse.
        QVERIFY(r.err.contains(QStringLiteral("Считывание настроек портов завершено.")));
        const TRun plain = Cli({"read", "--device", "quill", "--port", server.Path()});
        QCOMPARE(plain.code, 0);
        // By the panel's captions, the meter type's name beside its number.
        QCOMPARE(plain.out, QStringLiteral("1-й порт (Port1): 9600,8,N,1\n"
                                           "1-й порт, прибор учета (Port1Meter): 52 (Расширенные настройки)\n"
                                           "2-й порт (Port2): 19200,8,E,1\n"
                                           "2-й порт, прибор учета (Port2Meter): 52 (Расширенные настройки)\n"
                                           "3-й порт (Port3): 2400,7,E,1\n"
                                           "3-й порт, прибор учета (Port3Meter): 52 (Расширенные настройки)\n"
                                           "4-й порт (Port4): 115200,8,N,2\n"
                                           "4-й порт, прибор учета (Port4Meter): 52 (Расширенные настройки)\n"));
    }

    void write_data()
    {
        // The values of each row below follow the order of these columns. Exit code 0 stands for
        // success or nothing to do, 1 for a failure in the exchange with the switch, 2 for values
        // refused beforehand.
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<TQuillFaults>("faults");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");       // a line standard error must hold
        QTest::addColumn<int>("requests");      // packets the switch received
        QTest::addColumn<QByteArray>("ports");  // the four ports' speed codes afterwards
        const TQuillFaults none;
        // Builds a fault set that spares the first request. `set` gets it by reference and adds
        // the fault, which then hits the write packet, the second request.
        auto onWrite = [](auto set) {
            TQuillFaults f;
            f.FaultsAfter = 1;  // the read before the write is answered well
            set(f);
            return f;
        };
        // Speed codes 7, 9, 4 and 13, that is 9600, 19200, 2400 and 115200 for ports 1 to 4.
        const QByteArray asMade("\x07\x09\x04\x0d");
        // One packet carries both ports: 2 requests are the read and one write. 14400 is code 8,
        // and meter type 8 gives port 4 2400, code 4. The lower-case field name is accepted and
        // reported as Port4.
        QTest::newRow("by hand and by meter type")
            << QStringList{"--set", "Port2=14400,7,O,2", "--set", "port4meter=8"} << none << 0
            << "Настройка завершена.\n" << "изменено: Port2, Port4" << 2
            << QByteArray("\x07\x08\x04\x04");
        // Both values equal what the read returns, so the run ends well after that single request.
        QTest::newRow("nothing to write") << QStringList{"--set", "Port1=9600,8,N,1", "--set", "Port3Meter=52"}
                                          << none << 0 << "" << "нечего записывать: настройки не изменены"
                                          << 1 << asMade;
        QTest::newRow("no --set at all") << QStringList{} << none << 0 << ""
                                         << "нечего записывать: настройки не изменены" << 1 << asMade;
        // In this row and the other rows with exit code 2, 0 requests show that the refusal comes
        // before anything is sent.
        QTest::newRow("speed outside the list") << QStringList{"--set", "Port1=110,8,N,1"} << none << 2 << ""
                                                << "не записано: Port1: скорость только из ряда" << 0 << asMade;
        // The expected text stops in the middle of the field list, which is enough because the
        // test looks for it with contains.
        QTest::newRow("port 5") << QStringList{"--set", "Port5=9600,8,N,1"} << none << 2 << ""
                                << "не записано: неизвестное поле Port5 (поля: Port1, Port1Meter, Port2" << 0 << asMade;
        QTest::newRow("meter 53") << QStringList{"--set", "Port2Meter=53"} << none << 2 << ""
                                  << "не записано: Port2Meter: номер типа прибора учёта от 1 до 52" << 0
                                  << asMade;
        // Each setting would be accepted alone. Together they contradict each other, as type 8
        // brings its own line values.
        QTest::newRow("meter type and values by hand")
            << QStringList{"--set", "Port2Meter=8", "--set", "Port2=9600,8,N,1"} << none << 2 << ""
            << "не записано: Port2 задаётся вручную только с последним типом прибора учёта (52), а не с Port2Meter=8"
            << 0 << asMade;
        // A refusal does not undo the rest: port 2 keeps its new code 8 while port 4 stays at 13,
        // although the exit code is 1.
        QTest::newRow("refused port")
            << QStringList{"--set", "Port2=14400,7,O,2", "--set", "Port4Meter=8"}
            << onWrite([](TQuillFaults& f) { f.RefusePort = 4; }) << 1 << "" << "Неверные настройки: 4-го порта" << 2
            << QByteArray("\x07\x08\x04\x0d");
        QTest::newRow("no such port") << QStringList{"--set", "Port3=1800,8,N,1"}
                                      << onWrite([](TQuillFaults& f) {
                                             f.RefusePort = 3;
                                             f.RefuseCode = 2;
                                         })
                                      << 1 << "" << "Неверный номер порта: 3" << 2 << asMade;
        // The switch stores code 0 (300) before its damaged reply is rejected. The array needs its
        // explicit length, since without it the leading zero byte would end it at once and leave
        // nothing to compare.
        QTest::newRow("corrupted CRC") << QStringList{"--set", "Port1=300,8,N,1"}
                                       << onWrite([](TQuillFaults& f) { f.BadCrc = true; }) << 1 << ""
                                       << "Не совпала контрольная сумма" << 2 << QByteArray("\x00\x09\x04\x0d", 4);
        // Silence after the write is reported like a damaged reply. The count stays at 2, so the
        // write is not sent again.
        QTest::newRow("no reply to the write") << QStringList{"--set", "Port1=300,8,N,1"}
                                               << onWrite([](TQuillFaults& f) { f.NoReply = true; }) << 1 << ""
                                               << "Не совпала контрольная сумма" << 2 << asMade;
        // Without FaultsAfter the silence already hits the read, so the run stops after 1 request
        // and no write follows.
        QTest::newRow("no reply at all") << QStringList{"--set", "Port1=300,8,N,1"}
                                         << [] {
                                                TQuillFaults f;
                                                f.NoReply = true;
                                                return f;
                                            }()
                                         << 1 << "" << "нет ответа от коммутатора (считывание настроек портов)" << 1
                                         << asMade;
    }
    void write()
    {
        QFETCH(QStringList, sets);
        QFETCH(TQuillFaults, faults);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, requests);
        QFETCH(QByteArray, ports);
        auto device = std::make_shared<TQuillModel>();
        // Set before the server starts, so the faults are in place for the first packet.
        device->SetQuillFaults(faults);
        TPtyServer server(device);
        QVERIFY(server.Start());
        const TRun r = Cli(QStringList{"write", "--device", "quill", "--port", server.Path()} + sets);
        // Checked first and printed in full on failure, because standard error tells most about a
        // wrong exit code.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        QCOMPARE(device->Requests().size(), requests);
        // The model counts ports from 1 and the byte array from 0: port 4 is compared with
        // ports[3].
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(int(device->Port(i).SpeedCode), int(ports[i - 1]));
    }
};

QTEST_GUILESS_MAIN(TestQuillCli)
#include "test_quill_cli.moc"
