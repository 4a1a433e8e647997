// Every family's settings table, driven through the paths that read it: the
// table's own consistency, the JSON Schema in docs/ against the table and
// against what `read --json` prints from a simulated device, `help write`,
// values refused before any port opens, and a secret taken from standard
// input for a dry run that masks it.
#include "cli_process.h"
#include "job/family_device.h"
#include "shell/settings_ini.h"
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::test;

namespace {

// The part of JSON Schema the documents in docs/schema use: type (one or a
// list), properties, required, additionalProperties false, items, minimum,
// maximum, maxLength. Empty when `v` is valid, else where it is not.
QString SchemaError(const QJsonObject& schema, const QJsonValue& v, const QString& at = QStringLiteral("$"))
{
    if (schema.contains(QStringLiteral("type"))) {
        QStringList types;
        const QJsonValue t = schema.value(QStringLiteral("type"));
        if (t.isArray())
            for (const QJsonValue& x : t.toArray())
                types << x.toString();
        else
            types << t.toString();
        auto is = [&](const QString& type) {
            if (type == QLatin1String("null"))
                return v.isNull();
            if (type == QLatin1String("string"))
                return v.isString();
            if (type == QLatin1String("boolean"))
                return v.isBool();
            if (type == QLatin1String("object"))
                return v.isObject();
            if (type == QLatin1String("array"))
                return v.isArray();
            if (type == QLatin1String("integer"))
                return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
            return false;
        };
        if (std::none_of(types.begin(), types.end(), is))
            return QStringLiteral("%1: not %2").arg(at, types.join(QLatin1Char('|')));
    }
    if (v.isDouble()) {
        if (schema.contains(QStringLiteral("minimum")) && v.toDouble() < schema.value(QStringLiteral("minimum")).toDouble())
            return QStringLiteral("%1: below the minimum").arg(at);
        if (schema.contains(QStringLiteral("maximum")) && v.toDouble() > schema.value(QStringLiteral("maximum")).toDouble())
            return QStringLiteral("%1: above the maximum").arg(at);
    }
    if (v.isString() && schema.contains(QStringLiteral("maxLength"))
        && v.toString().size() > schema.value(QStringLiteral("maxLength")).toInt())
        return QStringLiteral("%1: longer than maxLength").arg(at);
    if (v.isArray()) {
        const QJsonArray items = v.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString e = SchemaError(schema.value(QStringLiteral("items")).toObject(), items[i],
                                          QStringLiteral("%1[%2]").arg(at).arg(i));
            if (!e.isEmpty())
                return e;
        }
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        const QJsonObject props = schema.value(QStringLiteral("properties")).toObject();
        for (const QJsonValue& r : schema.value(QStringLiteral("required")).toArray())
            if (!o.contains(r.toString()))
                return QStringLiteral("%1: %2 missing").arg(at, r.toString());
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!props.contains(it.key())) {
                if (schema.value(QStringLiteral("additionalProperties")) == QJsonValue(false))
                    return QStringLiteral("%1: %2 not in the schema").arg(at, it.key());
                continue;
            }
            const QString e = SchemaError(props.value(it.key()).toObject(), it.value(), at + QLatin1Char('.') + it.key());
            if (!e.isEmpty())
                return e;
        }
    }
    return QString();
}

// Every --device name with its family.
void AddDeviceRows()
{
    QTest::addColumn<QString>("device");
    for (const TFamilyDeviceInfo& f : FamilyDevices())
        for (const QString& d : f.Devices)
            QTest::newRow(qPrintable(d)) << d;
}

const TFamilyDeviceInfo& FamilyOf(const QString& device)
{
    static const std::vector<TFamilyDeviceInfo> families = SchemaFamilies();
    return *FindFamilyDevice(families, device);
}

// Every device whose read prints JSON, the Tibor console's included.
void AddSchemaRows()
{
    QTest::addColumn<QString>("device");
    for (const TFamilyDeviceInfo& f : SchemaFamilies())
        for (const QString& d : f.Devices)
            QTest::newRow(qPrintable(d)) << d;
}

// A JSON value of the kind a table row gives: integers for numbers and
// list entries, booleans for flags, strings else; null for what the device
// did not give.
bool OfKind(const QJsonValue& v, TSettingKind kind)
{
    if (v.isNull())
        return true;
    switch (kind) {
    case TSettingKind::Number:
    case TSettingKind::Choice: return v.isDouble();
    case TSettingKind::Flag: return v.isBool();
    case TSettingKind::Text:
    case TSettingKind::Line: return v.isString();
    }
    return false;
}

} // namespace

class TestFamilyTables : public QObject {
    Q_OBJECT
    QString m_bin;

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
        if (FamilyDevices().empty())
            QSKIP("no family has a settings table yet");
    }

    void tableIsConsistent_data() { AddDeviceRows(); }
    void tableIsConsistent()
    {
        QFETCH(QString, device);
        const TFamilyDeviceInfo& f = FamilyOf(device);
        QSet<QString> fields, keys;
        for (const TSettingDesc& s : f.Table) {
            QVERIFY2(s.Field && *s.Field, "a field without a name");
            const QString name = QString::fromLatin1(s.Field).toLower();
            QVERIFY2(!fields.contains(name), s.Field);
            fields << name;
            QVERIFY2(s.Caption && *s.Caption, s.Field);
            if (s.IniKey) {
                QVERIFY2(!keys.contains(QLatin1String(s.IniKey)), s.IniKey);
                keys << QLatin1String(s.IniKey);
            }
            if (s.Secret)
                QVERIFY2(s.Kind == TSettingKind::Text, s.Field);
        }
    }

    // docs/schema holds the schema the table gives (`scripts/dev.sh schemas`
    // writes it), and what a read prints from a simulated device fits it.
    void readJsonFitsTheDocumentedSchema_data() { AddSchemaRows(); }
    void readJsonFitsTheDocumentedSchema()
    {
        QFETCH(QString, device);
        const TFamilyDeviceInfo& f = FamilyOf(device);
        QFile doc(QStringLiteral(ORVEN_SOURCE_DIR "/docs/schema/%1.schema.json").arg(f.Family));
        QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName() + ": run scripts/dev.sh schemas"));
        const QJsonObject schema = QJsonDocument::fromJson(doc.readAll()).object();
        QVERIFY2(schema == FamilySchema(f), "docs/schema is not what the table gives: run scripts/dev.sh schemas");

        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        const TCliRun r = RunCli(m_bin, {"read", "--device", device, "--port", port, "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QJsonParseError e{};
        const QJsonDocument read = QJsonDocument::fromJson(r.out.toUtf8(), &e);
        QVERIFY2(e.error == QJsonParseError::NoError && read.isObject(), qPrintable(r.out));
        const QString why = SchemaError(schema, read.object());
        QVERIFY2(why.isEmpty(), qPrintable(why + "\n" + r.out));
    }

    // What a device did not give is null, never a stand-in value: the
    // Vanta Lite's second port, the ASSV030 firmware's second server and
    // TCP port (its "AT$VZLREAD" holds neither), a modem's login.
    void valuesNotGivenAreNull_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("vanta-lite") << "vanta-lite" << QStringList{"Port2Meter", "Profile2", "Speed2", "DataBits2",
                                                                   "StopBits2", "Parity2", "Port2"};
        QTest::newRow("assv030-fw") << "assv030-fw" << QStringList{"Server2", "Port", "Auth"};
        QTest::newRow("sorel") << "sorel" << QStringList{"Login", "Password"};
    }
    void valuesNotGivenAreNull()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, fields);
        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        const TCliRun r = RunCli(m_bin, {"read", "--device", device, "--port", port, "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        for (const QString& field : fields)
            QVERIFY2(o.contains(field) && o.value(field).isNull(), qPrintable(field + ": " + r.out));
    }

    // A dry run's JSON types each value as a read prints it: a number where
    // the table has a number, never its digits as text.
    void dryRunJsonIsTyped_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("field");  // a number among the rows (empty: none)
        QTest::newRow("vanta") << "vanta" << QStringList{"Keepalive=45", "Apn=m2m.example"} << "Keepalive";
        QTest::newRow("vanta-lite") << "vanta-lite" << QStringList{"Port1Meter=8", "Keepalive=45"} << "Port1Meter";
        QTest::newRow("sorel") << "sorel" << QStringList{"Baud=19200"} << "Baud";
        QTest::newRow("assv030-fw") << "assv030-fw" << QStringList{"Baud=19200", "StopBits=2"} << "StopBits";
        QTest::newRow("halden") << "halden" << QStringList{"Power=-5", "Band=3"} << "Power";
        QTest::newRow("quill, lines only") << "quill" << QStringList{"Port4Meter=8"} << "";
        QTest::newRow("assv030") << "assv030" << QStringList{"Meter=14"} << "Meter";
    }
    void dryRunJsonIsTyped()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, sets);
        QFETCH(QString, field);
        const TFamilyDeviceInfo& f = FamilyOf(device);
        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        QStringList args{"write", "--device", device, "--port", port, "--dry-run", "--json"};
        for (const QString& set : sets)
            args << "--set" << set;
        const TCliRun r = RunCli(m_bin, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        bool numbered = false;
        for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
            const QJsonObject o = row.toObject();
            if (o.contains(QStringLiteral("Always")))
                continue;
            // The settings only sent again as read, each a field of the table.
            if (o.contains(QStringLiteral("Resent"))) {
                for (const QJsonValue& resent : o.value(QStringLiteral("Resent")).toArray())
                    QVERIFY2(FindSetting(f.Table, resent.toString()), qPrintable(r.out));
                continue;
            }
            const TSettingDesc* s = FindSetting(f.Table, o.value(QStringLiteral("Field")).toString());
            QVERIFY2(s, qPrintable(r.out));
            for (const char* side : {"Device", "New"})
                QVERIFY2(OfKind(o.value(QLatin1String(side)), s->Kind), qPrintable(QLatin1String(side) + ": " + r.out));
            numbered = numbered || (s->Field == field && o.value(QStringLiteral("New")).isDouble());
        }
        QVERIFY2(numbered || field.isEmpty(), qPrintable(r.out));
        QVERIFY2(!r.out.contains(QStringLiteral("[]")), qPrintable(r.out));
    }

    // A field given twice, by --set and --set-file or by --set again, is
    // refused before the port opens: no value wins silently.
    void fieldGivenTwiceIsRefused_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("args");  // FILE: a file holding a secret
        QTest::addColumn<QString>("field");
        QTest::newRow("vanta, --set twice") << "vanta" << QStringList{"--set", "Apn=a.b", "--set", "apn=c.d"} << "Apn";
        QTest::newRow("vanta, --set and --set-file")
            << "vanta" << QStringList{"--set", "Password=Zq34", "--set-file", "Password=FILE"} << "Password";
        QTest::newRow("sorel") << "sorel" << QStringList{"--set", "Baud=9600", "--set", "Baud=19200"} << "Baud";
        QTest::newRow("halden") << "halden" << QStringList{"--set-file", "NetKey=FILE", "--set", "NetKey=Zq34"}
                                << "NetKey";
        QTest::newRow("quill") << "quill" << QStringList{"--set", "Port2Meter=8", "--set", "Port2Meter=9"}
                               << "Port2Meter";
        QTest::newRow("assv030") << "assv030" << QStringList{"--set", "Password=Zq34", "--set-file", "Password=FILE"}
                                 << "Password";
    }
    void fieldGivenTwiceIsRefused()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString secretFile = dir.filePath(QStringLiteral("secret"));
        {
            QFile file(secretFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Zq12\n");
        }
        args.replaceInStrings(QStringLiteral("FILE"), secretFile);
        const TCliRun r = RunCli(m_bin, QStringList{"write", "--device", device, "--port", "/nonexistent/port"} + args);
        QVERIFY2(r.code == 2 && r.err.contains(QStringLiteral("поле %1 задано дважды").arg(field)),
                 qPrintable(QString::number(r.code) + " " + r.err));
    }

    void helpNamesEveryField_data() { AddDeviceRows(); }
    void helpNamesEveryField()
    {
        QFETCH(QString, device);
        const TCliRun r = RunCli(m_bin, {"help", "write"});
        QCOMPARE(r.code, 0);
        const qsizetype at = r.out.indexOf(QStringLiteral("--device ") + FamilyOf(device).Devices.join(QLatin1Char('|')));
        QVERIFY(at >= 0);
        const QString section = r.out.mid(at, r.out.indexOf(QStringLiteral("\n--device "), at + 1) - at);
        for (const TSettingDesc& s : FamilyOf(device).Table) {
            if (s.Writable)
                QVERIFY2(section.contains(QLatin1String(s.Field)), s.Field);
            if (s.Secret && s.Writable)
                QVERIFY2(section.contains(QStringLiteral("--set-file %1=FILE").arg(QLatin1String(s.Field))), s.Field);
        }
    }

    // Refused values never reach a port: the port named does not exist, and
    // the answer is still a refusal (2), not a failed port (1).
    void hostileValuesAreRefusedBeforeThePort_data() { AddDeviceRows(); }
    void hostileValuesAreRefusedBeforeThePort()
    {
        QFETCH(QString, device);
        const TFamilyDeviceInfo& f = FamilyOf(device);
        QTemporaryDir dir;
        const QString longLine = dir.filePath(QStringLiteral("long"));
        {
            QFile file(longLine);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(5000, 'x'));
        }
        QList<QStringList> refused = {{"--set", "NoSuchField=1"}, {"--set", "no equals sign"}};
        for (const TSettingDesc& s : f.Table) {
            const QString name = QLatin1String(s.Field);
            if (!s.Writable) {
                refused.append({"--set", name + "=1"});
                continue;
            }
            if (s.Kind == TSettingKind::Text) {
                refused.append({"--set", name + "=a\nb"});
                refused.append({"--set", name + "=" + QString(s.Rule.MaxLength ? s.Rule.MaxLength + 1 : 5000, QLatin1Char('7'))});
            } else {
                refused.append({"--set", name + "=x;rm -rf"});
            }
            // A secret file whose line is too long; any other field is not
            // taken from a file at all.
            refused.append({"--set-file", name + "=" + longLine});
        }
        for (const QStringList& extra : refused) {
            const TCliRun r = RunCli(m_bin, QStringList{"write", "--device", device, "--port", "/nonexistent/port"} + extra);
            QVERIFY2(r.code == 2, qPrintable(extra.join(' ') + " -> " + QString::number(r.code) + " " + r.err));
            QVERIFY2(!r.err.contains(QLatin1String("a\nb")), qPrintable(r.err));
        }
    }

    // A device against a settings file saved from it: equal (0), then, once
    // the device holds another value, that field named with both values (1);
    // a port that fails is 3, a file without the device's section 2.
    void diffAgainstASavedFile_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("other");
        QTest::newRow("vanta") << "vanta" << "Apn" << "other.apn";
        QTest::newRow("brill") << "brill" << "Keepalive" << "77";
        QTest::newRow("halden") << "halden" << "Band" << "3";
        QTest::newRow("assv030") << "assv030" << "Server" << "10.1.2.3";
    }
    void diffAgainstASavedFile()
    {
        QFETCH(QString, device);
        QFETCH(QString, field);
        QFETCH(QString, other);
        if (!FindFamilyDevice(FamilyDevices(), device))
            QSKIP("no settings table for this device");
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("saved.ini"));
        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        TCliRun r = RunCli(m_bin, {"read", "--device", device, "--port", port, "--save-ini", ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", ini});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        r = RunCli(m_bin, {"write", "--device", device, "--port", port, "--set", field + "=" + other});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", ini, "--json"});
        QVERIFY2(r.code == 1, qPrintable(r.out + r.err));
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(QStringLiteral("Field")).toString(), field);
        QCOMPARE(row.value(QStringLiteral("Device")).toVariant().toString(), other);
        QVERIFY(row.value(QStringLiteral("File")).toVariant().toString() != other);

        r = RunCli(m_bin, {"diff", "--device", device, "--port", "/nonexistent/port", "--ini", ini});
        QVERIFY2(r.code == 3, qPrintable(r.err));
        const QString empty = dir.filePath(QStringLiteral("empty.ini"));
        {
            QFile f(empty);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Something else]\nKey=1\n");
        }
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", empty});
        QVERIFY2(r.code == 2, qPrintable(r.err));
    }

    // A device with its SIM PIN on against a settings file that sets that
    // PIN: the PIN, which the device never reports, is compared by its on/off
    // state (0); a value of the file the panel would not take is named with
    // its reason (1), whether or not the device holds another.
    void diffComparesAPinByItsStateAndNamesInvalidValues_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("pinOn");  // --set pairs that switch the PIN on
        QTest::newRow("vanta") << "vanta" << QStringList{"SimPin=2468"};
        QTest::newRow("assv030") << "assv030" << QStringList{"SimPinOn=1", "SimPin=2468"};
    }
    void diffComparesAPinByItsStateAndNamesInvalidValues()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, pinOn);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("saved.ini"));
        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        QStringList write{"write", "--device", device, "--port", port};
        for (const QString& pair : pinOn)
            write << "--set" << pair;
        TCliRun r = RunCli(m_bin, write);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = RunCli(m_bin, {"read", "--device", device, "--port", port, "--save-ini", ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        auto put = [&](const char* key, const char* value) {
            TSettingsIniFile file;
            QString error;
            const TFamilyDeviceInfo& f = FamilyOf(device);
            TAppCore app;
            const QString section = f.Make(app, device)->IniSection();
            QVERIFY2(file.Open(ini, true, error), qPrintable(error));
            QVERIFY(file.WriteString(section, QLatin1String(key), QLatin1String(value)));
            QVERIFY2(file.Save(error), qPrintable(error));
        };
        put("SIMPin", "2468");
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", ini});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        put("Keepalive", "99999");
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", ini, "--json"});
        QVERIFY2(r.code == 1, qPrintable(r.out + r.err));
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value(QStringLiteral("Field")).toString(), QStringLiteral("Keepalive"));
        QCOMPARE(rows.first().toObject().value(QStringLiteral("Invalid")).toString(),
                 QStringLiteral("целое число от 0 до 65535"));
        r = RunCli(m_bin, {"diff", "--device", device, "--port", port, "--ini", ini});
        QVERIFY2(r.code == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("(недопустимое значение: целое число от 0 до 65535)")), qPrintable(r.out));
        QVERIFY(!(r.out + r.err).contains(QLatin1String("2468")));
    }

    // A secret from standard input, in a dry run: the preview names the
    // field's caption, masks the value, and nothing is written.
    void secretFromStandardInputInADryRun_data() { AddDeviceRows(); }
    void secretFromStandardInputInADryRun()
    {
        QFETCH(QString, device);
        const TFamilyDeviceInfo& f = FamilyOf(device);
        const TSettingDesc* secret = nullptr;
        for (const TSettingDesc& s : f.Table)
            if (s.Secret && s.Writable)
                secret = &s;
        if (!secret)
            QSKIP("the family has no secret");
        TSimProcesses sims;
        const QString port = sims.Start(m_bin, device);
        QVERIFY(!port.isEmpty());
        const QString value = QStringLiteral("Zq%1").arg(secret->Rule.ExactLength ? QStringLiteral("12") : QStringLiteral("x9secret"));
        const QString given = secret->Rule.Keys == TKeyFilter::Digits ? QStringLiteral("4321") : value.left(secret->Rule.MaxLength ? secret->Rule.MaxLength : 99);
        QProcess p;
        p.setProcessEnvironment(CliEnvironment());
        p.start(m_bin + "/orven-cli", {"write", "--device", device, "--port", port, "--dry-run", "--json",
                                       "--set-file", QLatin1String(secret->Field) + "=-"});
        QVERIFY(p.waitForStarted());
        p.write(given.toUtf8() + "\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(90000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QVERIFY2(!out.contains(given) && !err.contains(given), qPrintable(out + err));
        const QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
        bool named = false;
        for (const QJsonValue& row : rows)
            if (row.toObject().value(QStringLiteral("Field")).toString() == QLatin1String(secret->Field))
                named = row.toObject().value(QStringLiteral("New")).toString() == QLatin1String("****");
        QVERIFY2(named, qPrintable(out));
        QVERIFY(err.contains(QStringLiteral("пробный запуск: ничего не записано")));
    }
};

QTEST_MAIN(TestFamilyTables)
#include "test_family_tables.moc"
