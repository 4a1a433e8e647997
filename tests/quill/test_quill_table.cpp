// The switch's settings table through the command line, against a simulated
// switch served from this process over a real pseudo-terminal: every field of
// the table in --help and in the read's JSON with its type, good and hostile
// values for --set, the dry run's list and packet against what the write then
// sends, and --verify against a switch that keeps an old line.
#include "cli_process.h"
#include "pty_server.h"
#include "quill/quill_device.h"
#include "quill/quill_model.h"
#include "job/app_core.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

using namespace orven;
using sim::TPtyServer;
using sim::TQuillModel;
using sim::TQuillPort;

// These tests start orven-cli as a separate process and judge a run from both ends: by its exit
// code and printed text, and by the packets and port settings that the TQuillModel holds
// afterwards. Where a switch is needed, the test makes its own model and serves it through a
// TPtyServer, whose path goes to --port, so request counts start from zero. The data functions
// hold the expected results for the slots of the same name. m_bin is the one piece of shared state
// and has to be filled by initTestCase first.
class TestQuillTable : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    QString m_bin;

    TRun Cli(const QStringList& args) { return orven::test::RunCli(m_bin, args); }

    // A write's packet as the dry run prints it: the line after "Команды:".
    static QString PrintedPacket(const QString& out)
    {
        const QStringList lines = out.split(QLatin1Char('\n'));
        // The list search matches a whole line, not part of one. Without the heading it gives -1
        // and the result is empty; with the heading on the last line, value() also gives an empty
        // string instead of reading past the end.
        const qsizetype at = lines.indexOf(QStringLiteral("Команды:"));
        return at >= 0 ? lines.value(at + 1).trimmed() : QString();
    }

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        // A failure here makes Qt Test leave out the test slots, so a wrong folder gives one clear
        // message instead of a failure in each of them.
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // The meter-type fields take exactly the entries of a port's list.
    void meterBoundsAreThePanelsList()
    {
        TAppCore app;
        QVERIFY(app.Meters.AdvancedIndex() > 1);
        for (const TSettingDesc& s : QuillSettingTable())
            if (s.Kind == TSettingKind::Choice) {
                // The numbers are counted from 1 and AdvancedIndex() is itself accepted, which is
                // why setValues expects 0 to be refused.
                QCOMPARE(s.Min, 1);
                QCOMPARE(s.Max, app.Meters.AdvancedIndex());
            }
    }

    void helpAndJsonFollowTheTable()
    {
        const TRun help = Cli({"help", "write"});
        QCOMPARE(help.code, 0);
        const qsizetype at = help.out.indexOf(QStringLiteral("--device quill"));
        QVERIFY(at >= 0);
        // The text is cut at the next device's heading, so that a field of the same name described
        // for another device cannot satisfy the checks below.
        const QString section = help.out.mid(at, help.out.indexOf(QStringLiteral("\n--device "), at + 1) - at);
        // The two blanks and the colon belong to the search: "  Port1: " is not found in the line
        // of Port1Meter, so both fields need their own line.
        for (const TSettingDesc& s : QuillSettingTable())
            QVERIFY2(section.contains(QStringLiteral("  %1: ").arg(QLatin1String(s.Field))), s.Field);
        QVERIFY(section.contains(QStringLiteral("--verify: after the write, the switch's four ports are read again")));

        auto device = std::make_shared<TQuillModel>();
        // The stop bits stand before the parity here, while the printed line has them last: {14,
        // 7, 2, 'O'} is read back as 230400,7,O,2.
        device->SetPort(3, TQuillPort{14, 7, 2, 'O'});
        TPtyServer server(device);
        QVERIFY(server.Start());
        const TRun r = Cli({"read", "--device", "quill", "--port", server.Path(), "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // Equal counts rule out an extra key as well as a missing one; the names themselves are
        // checked for the six fields below.
        QCOMPARE(o.size(), qsizetype(QuillSettingTable().size()));
        QCOMPARE(o.value("Port3"), QJsonValue("230400,7,O,2"));
        QCOMPARE(o.value("Port4"), QJsonValue("115200,8,N,2"));
        // A meter type has to be a JSON number: the string "52" would not compare equal to
        // QJsonValue(52).
        for (const char* meter : {"Port1Meter", "Port2Meter", "Port3Meter", "Port4Meter"})
            QCOMPARE(o.value(meter), QJsonValue(52));
    }

    void setValues_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");      // what standard error must hold
        QTest::addColumn<int>("requests");     // packets the switch received
        QTest::addColumn<int>("port2Speed");   // port 2's speed code afterwards (19 200 as made)
        // Two requests are the read and then the one packet of the write. Speed 1800 ends as code
        // 3 in the model.
        QTest::newRow("field in any letter case") << QStringList{"--set", "pORT2=1800,8,N,1"} << 0
                                                  << "изменено: Port2" << 2 << 3;
        QTest::newRow("one of the switch's own speeds") << QStringList{"--set=Port2=28800,8,N,1"} << 0
                                                        << "изменено: Port2" << 2 << 10;
        // Type 52 leaves the line given by hand in force: port 2 ends with code 0, which is the
        // 300 of the first --set.
        QTest::newRow("meter type after the lines by hand are the same")
            << QStringList{"--set", "Port2=300,8,N,1", "--set", "Port2Meter=52"} << 0 << "изменено: Port2" << 2 << 0;
        // The refused rows from here on expect exit 2, no packet at all, not even the read, and
        // port 2 still at code 9.
        QTest::newRow("a command after the line")
            << QStringList{"--set", "Port2=9600,8,N,1;rm -rf"} << 2 << "не записано: Port2" << 0 << 9;
        QTest::newRow("a line end inside") << QStringList{"--set", "Port2=9600,8,N\n,1"} << 2 << "не записано: Port2"
                                           << 0 << 9;
        // As a number this is a valid 9600, so the refusal shows that the length of the text is
        // checked and not just its value.
        QTest::newRow("longer than any line") << QStringList{"--set", "Port2=0000009600,8,N,1"} << 2
                                              << "не записано: Port2" << 0 << 9;
        QTest::newRow("blank around the speed") << QStringList{"--set", "Port2= 9600,8,N,1"} << 2
                                                << "не записано: Port2: скорость только из ряда" << 0 << 9;
        // The expected message stops before the upper bound, so this row does not depend on the
        // length of the meter list.
        QTest::newRow("meter type 0") << QStringList{"--set", "Port2Meter=0"} << 2
                                      << "не записано: Port2Meter: номер типа прибора учёта от 1 до" << 0 << 9;
        // Read as a number, +5 would be within the range; it is the sign that is refused.
        QTest::newRow("meter type with a sign") << QStringList{"--set", "Port2Meter=+5"} << 2
                                                << "не записано: Port2Meter: номер типа прибора учёта от 1 до" << 0 << 9;
        // /dev/null can be opened, so the refusal comes from the kind of field and not from a
        // missing file.
        QTest::newRow("a port from a file") << QStringList{"--set-file", "Port2=/dev/null"} << 2
                                            << "не записано: --set-file задаёт только секретные поля; Port2 задаётся через --set" << 0 << 9;
        QTest::newRow("a settings file") << QStringList{"--load-ini", "/dev/null"} << 2
                                         << "не записано: у этого устройства нет файла настроек" << 0 << 9;
        // The two names differ in letter case and still count as one field. The message repeats
        // the second one as it was typed.
        QTest::newRow("the same port twice")
            << QStringList{"--set", "Port2=300,8,N,1", "--set", "port2=600,8,N,1"} << 2 << "не записано: поле port2 задано дважды" << 0 << 9;
    }
    void setValues()
    {
        QFETCH(QStringList, sets);
        QFETCH(int, code);
        QFETCH(QString, err);
        QFETCH(int, requests);
        QFETCH(int, port2Speed);
        auto device = std::make_shared<TQuillModel>();
        TPtyServer server(device);
        QVERIFY(server.Start());
        const TRun r = Cli(QStringList{"write", "--device", "quill", "--port", server.Path()} + sets);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.code, code);
        QCOMPARE(device->Requests().size(), requests);
        // The model is asked directly, so a status text that claims success without a changed port
        // would fail here.
        QCOMPARE(int(device->Port(2).SpeedCode), port2Speed);
        // The final status once, on standard output.
        QCOMPARE(r.out, code == 0 ? QStringLiteral("Настройка завершена.\n") : QString());
    }

    // The dry run lists the changed ports and the packet, sends nothing after
    // the read; the write then sends exactly that packet.
    void dryRunShowsWhatTheWriteSends()
    {
        auto device = std::make_shared<TQuillModel>();
        TPtyServer server(device);
        QVERIFY(server.Start());
        // Port 4 is given before port 2 on purpose: the list and the packet are expected in port
        // order, whatever the order of the options.
        const QStringList sets{"--set", "Port4Meter=8", "--set", "Port2=4800,7,O,2"};
        const QStringList write{"write", "--device", "quill", "--port", server.Path()};
        const TRun dry = Cli(write + sets + QStringList{"--dry-run"});
        QCOMPARE(dry.code, 0);
        QVERIFY(dry.err.contains(QStringLiteral("пробный запуск: ничего не записано")));
        QCOMPARE(device->Requests().size(), 1);
        // The text is compared up to port 4's new line, because that line comes from the list of
        // meter type 8 and is not given in this test.
        QVERIFY2(dry.out.startsWith(QStringLiteral("2-й порт: «19200,8,E,1» -> «4800,7,O,2»\n"
                                                   "4-й порт: «115200,8,N,2» -> «")),
                 qPrintable(dry.out));
        const QString packet = PrintedPacket(dry.out);
        QVERIFY2(packet.startsWith(QStringLiteral("A7 02 05 07 02 4F 04 ")), qPrintable(dry.out));

        // This second dry run reads the switch again, which raises the request count from 1 to 2
        // and must not raise it further.
        const TRun json = Cli(write + sets + QStringList{"--dry-run", "--json"});
        QCOMPARE(json.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        // The whole object is compared, so a further key in the row would fail too.
        QCOMPARE(rows[0].toObject(), (QJsonObject{{"Field", "Port2"}, {"Device", "19200,8,E,1"}, {"New", "4800,7,O,2"}}));
        QCOMPARE(rows[1].toObject().value("Field"), QJsonValue("Port4"));
        QCOMPARE(device->Requests().size(), 2);

        const TRun r = Cli(write + sets);
        QCOMPARE(r.code, 0);
        // The four requests are one read for each dry run, then the read and the packet of the
        // real write.
        QCOMPARE(device->Requests().size(), 4);
        QCOMPARE(QuillHex(device->Requests().last()), packet);
    }

    void verify_data()
    {
        // An empty keepsOld means no fault. A checked write makes three requests, read, write and
        // read again; an unchecked one makes two.
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("requests");
        const QString done = QStringLiteral("Настройка завершена.\n");
        QTest::newRow("keeps everything") << "" << true << 0 << done + kVerifyPassed + "\n" << 3;
        // The switch accepts the packet, so the write's own status still reports completion; the
        // second read finds the old line and turns the exit code to 1.
        QTest::newRow("keeps port 2's old line")
            << "PORT2" << true << 1
            << done + "Проверка: устройство хранит другие значения: 2-й порт (записано «4800,8,N,1», в устройстве "
                      "«19200,8,E,1»)\n"
            << 3;
        // Port 3 is not among the written ports, so keeping its old line leaves nothing that
        // differs.
        QTest::newRow("keeps a port not written") << "port3" << true << 0 << done + kVerifyPassed + "\n" << 3;
        // The same fault as above goes unnoticed without --verify: the exit code is 0 and no check
        // line is printed.
        QTest::newRow("no check asked") << "PORT2" << false << 0 << done << 2;
    }
    void verify()
    {
        QFETCH(QString, keepsOld);
        QFETCH(bool, verify);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(int, requests);
        auto device = std::make_shared<TQuillModel>();
        sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        device->SetFaults(faults);
        TPtyServer server(device);
        QVERIFY(server.Start());
        QStringList args{"write", "--device", "quill", "--port", server.Path(), "--set", "Port2=4800,8,N,1",
                         "--set", "Port4=1200,8,N,1"};
        if (verify)
            args << "--verify";
        const TRun r = Cli(args);
        QCOMPARE(r.out, out);
        QCOMPARE(r.code, code);
        QCOMPARE(device->Requests().size(), requests);
        // Port 4 takes its 1200, code 2, in every row, which shows that the fault on another port
        // does not stop the rest of the packet.
        QCOMPARE(int(device->Port(4).SpeedCode), 2);
    }
};

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestQuillTable)
#include "test_quill_table.moc"
