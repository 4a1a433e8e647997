// A whole device backed up with `read --json --show-secrets`, written into
// another simulated device with `write --from-json` and compared with
// `diff --json-file`, line and meter included; a backup's faults refused
// before any port opens; secrets a backup holds masked are neither written
// nor compared; a settings file holding a secret made readable by its owner only.
#include "cli_process.h"
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace orven;

namespace {

// Opening write-only empties a file already there. A failed open or a short write gives false. The
// file closes as f leaves scope, so its content is handed over before a later orven-cli run reads
// it.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Output that is not a JSON object gives an empty object, so a lookup in it then yields an
// undefined value instead of stopping the test here.
QJsonObject ReadJson(const test::TCliRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

} // namespace

// Only the program folder is shared between slots. Each test starts its own simulators and makes
// its own temporary folder, so no device state passes from one test or data row to the next.
class TestCliBackup : public QObject {
    Q_OBJECT
    QString m_bin;

private slots:
    // Qt Test runs this slot once before the others, and a failure here keeps them from running.
    void initTestCase()
    {
        // With the variable unset m_bin is empty, and the check below looks for /orven-cli.
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // The device name serves twice, as the simulator's model and as the value of --device. Names
    // in changed must match both the Field column of diff and the keys of the JSON that read
    // prints.
    void cloneOneDeviceIntoAnother_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("sets");     // what makes the first device differ from a fresh one
        QTest::addColumn<QStringList>("changed");  // the fields that then differ (a meter type some
                                                   // devices keep only as the line it sets)
        QTest::newRow("Brill, meter type")
            << "brill" << QStringList{"Apn=backup.example", "Keepalive=45", "Password=Pass.1", "Port1Meter=8"}
            << QStringList{"Apn", "Keepalive", "Password", "Port1Meter", "Port1"};
        // Number 52 is the last meter type, the settings given by hand, so the line is set by its
        // own field beside it.
        QTest::newRow("Vanta, line by hand")
            << "vanta" << QStringList{"Port1Meter=52", "Port1=19200,8,E,1", "Apn=backup.example"}
            << QStringList{"Port1Meter", "Port1", "Apn"};
        QTest::newRow("Halden") << "halden"
                                << QStringList{"Mode=RS485", "Band=3", "Power=-5", "NetKey=Secret-Key.1",
                                               "Port=19200,8,E,2"}
                                << QStringList{"Mode", "Band", "Power", "NetKey", "Port"};
        QTest::newRow("ASSV030 core, masks and a line by hand")
            << "assv030" << QStringList{"Apn=backup.example", "Abonent=9161234567", "AbonServer=010000000001",
                                        "Port=19200,8,E,1"}
            << QStringList{"Apn", "Abonent", "AbonServer", "Port"};
        // Port4Meter=8 is set but Port4 is expected to differ: this is a device that shows the
        // meter type only through the line. Port2 has its line set directly.
        QTest::newRow("Quill") << "quill" << QStringList{"Port2=38400,8,N,1", "Port4Meter=8"}
                               << QStringList{"Port2", "Port4"};
        // A Sorel write always sends its fixed block: a second restore writes again.
        QTest::newRow("Sorel") << "sorel" << QStringList{"Meter=8"} << QStringList{"Baud"};
    }

    // The first device is the source and the second stays fresh until the restore. The difference
    // has to be seen before the restore, otherwise the empty comparison after it would prove
    // nothing.
    void cloneOneDeviceIntoAnother()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, sets);
        QFETCH(QStringList, changed);
        QTemporaryDir dir;
        test::TSimProcesses sims;
        const QString model = device;
        // An empty port name means the simulator did not start.
        const QString first = sims.Start(m_bin, model), second = sims.Start(m_bin, model);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QStringList on1{"--device", device, "--port", first}, on2{"--device", device, "--port", second};
        QStringList setArgs;
        // Each setting gets its own --set, all in one write: Apn=backup.example and Keepalive=45
        // become --set Apn=backup.example --set Keepalive=45.
        for (const QString& s : sets)
            setArgs << "--set" << s;
        test::TCliRun r = test::RunCli(m_bin, QStringList{"write"} + on1 + setArgs);
        QVERIFY2(r.code == 0, qPrintable(r.err));

        // Without --show-secrets Password and NetKey would come out masked, and the restore would
        // leave them unwritten.
        r = test::RunCli(m_bin, QStringList{"read"} + on1 + QStringList{"--json", "--show-secrets"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Taken now because r is reused by the runs that follow.
        const QJsonObject original = ReadJson(r);
        const QString backup = dir.filePath("backup.json");
        // The backup is the program's standard output as printed, with no editing between read and
        // write.
        QVERIFY(WriteFile(backup, r.out.toUtf8()));

        // The fresh device differs from the backup in every field set above.
        r = test::RunCli(m_bin, QStringList{"diff"} + on2 + QStringList{"--json-file", backup, "--json"});
        // Exit code 1 stands for differences found, but a port that cannot be opened gives 1 too,
        // so the rows themselves are examined next.
        QVERIFY2(r.code == 1, qPrintable(r.out + r.err));
        const QJsonArray before = QJsonDocument::fromJson(r.out.toUtf8()).array();
        // Further differences are allowed; each listed field only has to be among them. In the
        // Brill row, for example, setting Port1Meter must also bring up Port1.
        for (const QString& field : changed) {
            QVERIFY2(std::any_of(before.begin(), before.end(),
                                 [&](const QJsonValue& row) { return row.toObject().value("Field").toString() == field; }),
                     qPrintable(field + " not among the differences: " + r.out));
        }

        r = test::RunCli(m_bin, QStringList{"write"} + on2 + QStringList{"--from-json", backup});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Exit code 0 means no compared field differs any more, so the output is shown when the
        // check fails.
        r = test::RunCli(m_bin, QStringList{"diff"} + on2 + QStringList{"--json-file", backup});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));

        // The clone reads as the original, the set fields included.
        r = test::RunCli(m_bin, QStringList{"read"} + on2 + QStringList{"--json", "--show-secrets"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonObject clone = ReadJson(r);
        // JSON values are compared with their type, so the number 45 would not equal the string
        // "45".
        for (const QString& field : changed)
            QCOMPARE(clone.value(field), original.value(field));
        // A second restore changes nothing.
        r = test::RunCli(m_bin, QStringList{"write"} + on2 + QStringList{"--from-json", backup});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The expected text says there is nothing to write. Sorel is excused because its fixed
        // block goes out on every write.
        QVERIFY2(r.err.contains(QStringLiteral("нечего записывать")) || device == "sorel", qPrintable(r.err));
    }

    // Judged before the port opens: the port named does not exist, so a run
    // that opened it would exit with 1.
    void backupRefusedBeforeThePortOpens_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QByteArray>("file");
        // Extra arguments, placed after the backup file on the command line.
        QTest::addColumn<QStringList>("more");
        // A fragment the error output must contain: the name of the offending field, or the words
        // for "given twice".
        QTest::addColumn<QString>("said");
        // The value is 200 letters long; the write and diff rows share it, so both verbs must
        // refuse the same file.
        const QByteArray longApn = "{\"Apn\":\"" + QByteArray(200, 'a') + "\"}";
        QTest::newRow("unknown field") << "write" << QByteArray("{\"Colour\":\"red\"}") << QStringList() << "Colour";
        // To a JSON parser Apn and APN are two separate keys, so the clash has to be found when
        // keys are matched to fields.
        QTest::newRow("field twice, letter case aside")
            << "write" << QByteArray("{\"Apn\":\"a.example\",\"APN\":\"b.example\"}") << QStringList()
            << "задано дважды";
        // The file is valid alone; the clash arises between the two sources of settings, and
        // neither silently wins.
        QTest::newRow("field also given by --set")
            << "write" << QByteArray("{\"Apn\":\"a.example\"}") << QStringList{"--set", "Apn=b.example"}
            << "задано дважды";
        // JSON types count: --set takes Keepalive=45 as text, but a file must hold the number 45
        // and not "45".
        QTest::newRow("number as a string") << "write" << QByteArray("{\"Keepalive\":\"45\"}") << QStringList()
                                            << "Keepalive";
        QTest::newRow("value the guard refuses") << "write" << longApn << QStringList() << "Apn";
        // The message has to point to read --json, the command that makes a usable file.
        QTest::newRow("not JSON") << "write" << QByteArray("Apn=a.example\n") << QStringList() << "read --json";
        QTest::newRow("diff: unknown field") << "diff" << QByteArray("{\"Colour\":\"red\"}") << QStringList()
                                             << "Colour";
        QTest::newRow("diff: value the guard refuses") << "diff" << longApn << QStringList() << "Apn";
    }

    void backupRefusedBeforeThePortOpens()
    {
        QFETCH(QString, verb);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, more);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString backup = dir.filePath("backup.json");
        QVERIFY(WriteFile(backup, file));
        // The two verbs name the same kind of file by different options.
        const QString option = verb == "write" ? "--from-json" : "--json-file";
        // The port path lies in the new temporary folder, where only backup.json was created, so
        // nothing can answer there.
        const test::TCliRun r = test::RunCli(
            m_bin, QStringList{verb, "--device", "brill", "--port", dir.filePath("no-port"), option, backup} + more);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // A second sign that the port was never tried: the error output does not mention it.
        QVERIFY2(!r.err.contains("no-port"), qPrintable(r.err));
    }

    // A backup read without --show-secrets holds its secrets as ****: the
    // clone keeps its own, a note names them, the comparison passes them
    // over. The settings file saved on the way holds the key: its owner's only.
    void maskedSecretsAreLeftAlone()
    {
        QTemporaryDir dir;
        test::TSimProcesses sims;
        const QString first = sims.Start(m_bin, "halden"), second = sims.Start(m_bin, "halden");
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QStringList on1{"--device", "halden", "--port", first}, on2{"--device", "halden", "--port", second};
        // The two devices get different keys, so a later read can tell a kept key from a copied
        // one. Band=3 is the ordinary field that must still be carried over.
        test::TCliRun r = test::RunCli(m_bin, QStringList{"write"} + on1
                                                  + QStringList{"--set", "NetKey=Secret-Key.1", "--set", "Band=3"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = test::RunCli(m_bin, QStringList{"write"} + on2 + QStringList{"--set", "NetKey=Secret-Key.2"});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        const QString ini = dir.filePath("halden.ini");
        // One run gives both the masked JSON and the settings file.
        r = test::RunCli(m_bin, QStringList{"read"} + on1 + QStringList{"--json", "--save-ini", ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(ReadJson(r).value("NetKey").toString(), QStringLiteral("****"));
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(ini).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permissions: 0600 is read and write for
        // the owner, nothing for group or others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        const QString backup = dir.filePath("backup.json");
        QVERIFY(WriteFile(backup, r.out.toUtf8()));

        r = test::RunCli(m_bin, QStringList{"write"} + on2 + QStringList{"--from-json", backup});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("не записаны секреты, скрытые в файле (****): NetKey")), qPrintable(r.err));
        // This prefix is common to both keys, so neither device's key may show up in the messages.
        QVERIFY(!r.err.contains("Secret-Key"));
        // Secrets are shown here, since a masked answer could not tell which key the device holds.
        r = test::RunCli(m_bin, QStringList{"read"} + on2 + QStringList{"--json", "--show-secrets"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(ReadJson(r).value("NetKey").toString(), QStringLiteral("Secret-Key.2"));
        // The masked key did not stop the rest of the backup from being written.
        QCOMPARE(ReadJson(r).value("Band").toInt(), 3);

        // The devices still hold different keys, yet the exit code is 0, because a masked field
        // does not count as a difference.
        r = test::RunCli(m_bin, QStringList{"diff"} + on2 + QStringList{"--json-file", backup});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(QStringLiteral("не сравниваются секреты, скрытые в файле (****): NetKey")),
                 qPrintable(r.err));
    }
};

// The main function is made without a GUI application, so the test needs no display. The moc file
// is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCliBackup)
#include "test_cli_backup.moc"
