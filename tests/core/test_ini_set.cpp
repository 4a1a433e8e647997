// orven-cli ini set: a settings file edited with no device, each value judged
// as a write judges it, the file's other sections kept byte for byte.
#include "cli_process.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace orven::test;

namespace {

// What the file holds around the family's section, which a set must keep.
const QByteArray kBefore = "; written by hand\r\n[Other]\r\nkey = spaced ; not a comment\r\n\r\n";
// Stands after the family's section, so a set that dropped, moved or reformatted what follows its
// own section fails the endsWith check. The spacing differs from kBefore on purpose of the
// comparison: "z=9" has none around the equals sign, "key = spaced" has.
const QByteArray kAfter = "[Tail]\r\nz=9\r\n";

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// tests that care about the difference ask QFile::exists as well.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opened without text mode, so the "\r\n" in the bytes stays as given, and closed on return, so
// orven-cli sees the whole content. A failed check leaves only this helper: the test is marked
// failed, but its caller runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Each test runs orven-cli as a separate process and judges it by exit code, output and the bytes
// left in the file. The tests share one temporary folder, so every file name carries a counter or
// the device's name to keep rows apart.
class TestIniSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // One row per family with a settings file: its section, a field with its
    // key, the value the file holds, a new value and one the guard refuses,
    // a secret field with its key, and a field the file does not hold.
    void setsAValue_data() { Families(); }
    void setsAValue();
    void refusedValueLeavesTheFile_data() { Families(); }
    void refusedValueLeavesTheFile();
    void newFileHoldsJustTheSection_data() { Families(); }
    void newFileHoldsJustTheSection();
    void secretFromAFileIsNotEchoed_data() { Families(); }
    void secretFromAFileIsNotEchoed();
    void familyWithoutSettingsFile();

private:
    // Shared by the four _data slots; each test fetches just the columns it needs. It is not a
    // slot, so Qt Test does not run it as a test of its own.
    static void Families();
    QString File(const QByteArray& section, const QByteArray& key, const QByteArray& value) const;
    QString m_bin;
    QTemporaryDir m_dir;
};

void TestIniSet::initTestCase()
{
    // With the variable unset the path checked becomes "/orven-cli". A failure here keeps Qt Test
    // from running the other tests.
    m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    QVERIFY(m_dir.isValid());
}

void TestIniSet::Families()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("field");
    // The name in the file can differ from the one given on the command line: assv030 sets
    // AbonTime but stores AbonentTime, and halden's NetKey is stored as AccessKey.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<QByteArray>("refused");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("secretKey");
    // Holds a whole assignment, "Port=9600,8,N,1", where the other columns keep name and value
    // apart.
    QTest::addColumn<QByteArray>("notInFile");
    QTest::newRow("halden") << "halden" << QByteArray("Network setting Halden") << QByteArray("Power")
                            << QByteArray("Power") << QByteArray("3") << QByteArray("5") << QByteArray("99")
                            << QByteArray("NetKey") << QByteArray("AccessKey") << QByteArray("Port=9600,8,N,1");
    QTest::newRow("assv030") << "assv030" << QByteArray("Network setting ASSV030") << QByteArray("AbonTime")
                             << QByteArray("AbonentTime") << QByteArray("5") << QByteArray("10") << QByteArray("31")
                             << QByteArray("Password") << QByteArray("Password") << QByteArray("Meter=1");
    QTest::newRow("vanta") << "vanta" << QByteArray("Network setting Vanta") << QByteArray("Keepalive")
                           << QByteArray("Keepalive") << QByteArray("30") << QByteArray("60") << QByteArray("70000")
                           << QByteArray("Password") << QByteArray("Password") << QByteArray("Port1=9600,8,N,1");
}

// A file with the family's section holding `key`=`value` between two others.
QString TestIniSet::File(const QByteArray& section, const QByteArray& key, const QByteArray& value) const
{
    // Counts over the whole run, not per row, so a test that calls this twice, as
    // refusedValueLeavesTheFile does, gets two separate files.
    static int files = 0;
    const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++files));
    WriteAll(path, kBefore + "[" + section + "]\r\n" + key + "=" + value + "\r\n\r\n" + kAfter);
    return path;
}

void TestIniSet::setsAValue()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, wanted);
    const QString path = File(section, key, held);
    const TCliRun r = RunCli(m_bin, {"ini", "set", path, "--device", device, "--set", field + "=" + wanted});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The change is reported under the field's name, not the file's key: for assv030 the exact
    // text is "AbonTime: 5 -> 10".
    QCOMPARE(r.out, QString::fromLatin1(field + ": " + held + " -> " + wanted + "\n"));
    const QByteArray after = ReadAll(path);
    QVERIFY2(after.startsWith(kBefore) && after.endsWith(kAfter), after.constData());
    // The line breaks on both sides pin the whole line: "Power=5" is not satisfied by "Power=50",
    // and the CRLF ending must survive.
    QVERIFY2(after.contains("\n" + key + "=" + wanted + "\r\n"), after.constData());
    // The panel reads the file back with the new value and finds it valid.
    const TCliRun shown = RunCli(m_bin, {"ini", "show", path, "--device", device, "--json"});
    const QJsonObject o = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    // toInt gives 0 for anything but a JSON number, so a value shown as a string fails here too.
    QCOMPARE(o.value("Settings").toObject().value(field).toInt(), wanted.toInt());
    QVERIFY2(!o.value("Invalid").toObject().contains(field), qPrintable(shown.out));
    // Setting what the file already holds leaves it as it is.
    const TCliRun again = RunCli(m_bin, {"ini", "set", path, "--device", device, "--set", field + "=" + wanted});
    QCOMPARE(again.code, 0);
    // No change line is printed when nothing changes.
    QCOMPARE(again.out, QString());
    QCOMPARE(ReadAll(path), after);
}

void TestIniSet::refusedValueLeavesTheFile()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, wanted);
    QFETCH(QByteArray, refused);
    QFETCH(QByteArray, notInFile);
    const QString path = File(section, key, held);
    const QByteArray before = ReadAll(path);
    // Nothing creates this path, so the loop below also covers a set on a file that does not exist
    // yet.
    const QString missing = m_dir.filePath(QStringLiteral("never-%1.ini").arg(device));
    // The refusal in write's words; a good value given with it is not saved either.
    const TCliRun write = RunCli(m_bin, {"write", "--device", device, "--port", m_dir.filePath("no-port"), "--set",
                                         field + "=" + refused});
    // This run supplies the expected error text. Its port is a path the test never creates, and
    // ini set is given no port, so the match below needs a message about the value alone.
    QCOMPARE(write.code, 2);
    for (const QString& file : {path, missing}) {
        const TCliRun r = RunCli(m_bin, {"ini", "set", file, "--device", device, "--set", field + "=" + refused});
        QVERIFY2(r.code == 2, qPrintable(r.out + r.err));
        QCOMPARE(r.err, write.err);
        QCOMPARE(r.out, QString());
    }
    QCOMPARE(ReadAll(path), before);
    QVERIFY(!QFile::exists(missing));
    // A field the settings file does not hold is refused by name.
    const TCliRun line = RunCli(m_bin, {"ini", "set", path, "--device", device, "--set", field + "=" + wanted,
                                        "--set", notInFile});
    QVERIFY2(line.code == 2, qPrintable(line.out + line.err));
    // Cut at the first equals sign: "Port=9600,8,N,1" gives "Port".
    const QString name = QString::fromLatin1(notInFile.left(notInFile.indexOf('=')));
    QVERIFY2(line.err.contains(name + " не хранится в файле настроек"), qPrintable(line.err));
    QCOMPARE(ReadAll(path), before);
    // A value the file holds that the panel would not take is named, unless replaced.
    const QString bad = File(section, key, refused);
    // The file now holds the refused value, such as Power=99. Setting only the secret must fail
    // and leave these bytes alone, while replacing Power itself must succeed.
    const QByteArray badBytes = ReadAll(bad);
    QFETCH(QByteArray, secret);
    const QString secretFile = m_dir.filePath(QStringLiteral("key-%1").arg(device));
    WriteAll(secretFile, "Key1\n");
    const TCliRun other = RunCli(m_bin, {"ini", "set", bad, "--device", device, "--set-file", secret + "=" + secretFile});
    QVERIFY2(other.code == 2, qPrintable(other.out + other.err));
    QVERIFY2(other.err.contains(bad), qPrintable(other.err));
    QCOMPARE(ReadAll(bad), badBytes);
    QVERIFY(RunCli(m_bin, {"ini", "set", bad, "--device", device, "--set", field + "=" + wanted}).code == 0);
}

void TestIniSet::newFileHoldsJustTheSection()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, wanted);
    // A name File() never produces, so the file is absent before the run.
    const QString path = m_dir.filePath(QStringLiteral("new-%1.ini").arg(device));
    const TCliRun r = RunCli(m_bin, {"ini", "set", path, "--device", device, "--set", field + "=" + wanted, "--json"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value("File").toString(), path);
    const QJsonArray changes = o.value("Changes").toArray();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].toObject().value("Field").toString(), QString::fromLatin1(field));
    // A missing "Old" would be undefined, not null, so this also requires the entry to be present.
    QVERIFY(changes[0].toObject().value("Old").isNull());
    QCOMPARE(changes[0].toObject().value("New").toInt(), wanted.toInt());
    const QByteArray text = ReadAll(path);
    QVERIFY2(text.startsWith("[" + section + "]"), text.constData());
    // One bracket means one section header.
    QCOMPARE(text.count('['), 1);
    QVERIFY2(text.contains("\n" + key + "=" + wanted), text.constData());
}

void TestIniSet::secretFromAFileIsNotEchoed()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, secretKey);
    const QByteArray value = "Sekr3tKey9";
    const QString secretFile = m_dir.filePath(QStringLiteral("secret-%1").arg(device));
    WriteAll(secretFile, value + "\n");
    const QString path = File(section, key, held);
    // Both runs use the same file: the plain one stores the secret, the --json one then has
    // nothing to change.
    for (const QStringList& json : {QStringList(), QStringList{"--json"}}) {
        const TCliRun r = RunCli(m_bin, QStringList{"ini", "set", path, "--device", device, "--set-file",
                                                    secret + "=" + secretFile} + json);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(!(r.out + r.err).contains(QString::fromLatin1(value)), qPrintable(r.out + r.err));
        // Changed once; the second run finds it held.
        QCOMPARE(r.out.contains(QString::fromLatin1(secret)), json.isEmpty());
    }
    // The line break that ends the secret file is not part of the value: "Sekr3tKey9\n" is stored
    // as "Sekr3tKey9".
    QVERIFY(ReadAll(path).contains("\n" + secretKey + "=" + value + "\r\n"));
    // --set-file takes secrets only, as write does.
    const TCliRun plain = RunCli(m_bin, {"ini", "set", path, "--device", device, "--set-file", field + "=" + secretFile});
    QCOMPARE(plain.code, 2);
}

void TestIniSet::familyWithoutSettingsFile()
{
    const QString path = m_dir.filePath(QStringLiteral("sorel.ini"));
    const TCliRun r = RunCli(m_bin, {"ini", "set", path, "--device", "sorel", "--set", "Baud=9600"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("нет файла настроек"), qPrintable(r.err));
    // The refusal must come before any file is created.
    QVERIFY(!QFile::exists(path));
}

// Needs no display, as the tests only start processes and read files.
QTEST_GUILESS_MAIN(TestIniSet)
#include "test_ini_set.moc"
