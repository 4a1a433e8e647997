// The Vanta family's settings table through every path that reads it: values
// from the command line, the settings file, the read's JSON, the preview, and
// the check after a write, against simulated devices (in-process, and on a
// pseudo-terminal for the command line).
#include "vanta_harness.h"
#include "ini_show_case.h"
#include "job/family_device.h"
#include "pty_server.h"
#include "shell/settings_ini.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::test;
using sim::TVantaModel;

namespace {

struct TKindCase {
    const char* Row;
    TVantaModel::TKind Kind;
    const char* Version;
    const char* Name;
};
const TKindCase kKinds[] = {
    {"Vanta newer", TVantaModel::Vanta, "5.3.4724.26035", "vanta"},
    {"Vanta older", TVantaModel::Vanta, "5.3.4724.26033", "vanta"},
    {"Vanta Lite newer", TVantaModel::VantaLite, "1.5.552.2923", "vanta-lite"},
    {"Vanta Lite at reference", TVantaModel::VantaLite, "1.5.552.2922", "vanta-lite"},
    {"VantaL at reference", TVantaModel::VantaL, "1.2.232.1221", "vanta-lite"},
    {"Brill", TVantaModel::Brill, "", "brill"},
};
const TKindCase& KindCase(const QString& row)
{
    for (const TKindCase& k : kKinds)
        if (row == QLatin1String(k.Row))
            return k;
    return kKinds[0];
}

// A device of the family as the generic verbs drive it, on a simulated
// device of one of kKinds (by its row name).
struct TRig {
    TRig(const QString& kind, const QString& port)
    {
        const TKindCase& k = KindCase(kind);
        Device = MakeDevice(k.Kind, QLatin1String(k.Version));
        App.SetView(&View);
        TPortRegistry::Instance().AddVirtual(port, Device);
        App.Link.SetSelectedPort(port);
        Dev = VantaFamilyDevice().Make(App, QLatin1String(k.Name));
    }
    ~TRig()
    {
        if (Dev)
            Dev->Quiet();
        Dev.reset();
        App.SetView(nullptr);
    }
    const TSettingDesc& Row(const char* field) const { return *FindSetting(Dev->Table(), QLatin1String(field)); }
    // Applies FIELD=VALUE lines as the command line does: judged by the
    // table first, then given to the panel. Empty, or why it was refused.
    QString Apply(const QStringList& sets)
    {
        for (const QString& set : sets) {
            const TSettingDesc* s = FindSetting(Dev->Table(), set.section('=', 0, 0));
            if (!s)
                return QStringLiteral("no field");
            const QString value = set.section('=', 1);
            QString reason = CheckSettingValue(*s, value);
            if (!reason.isEmpty() || !Dev->Apply(*s, value, reason))
                return reason;
        }
        return QString();
    }
    // What the device received after AT$SAVE.
    QStringList AfterSave() const
    {
        const QStringList all = CommandsWithoutAt(*Device);
        const qsizetype at = all.indexOf(QStringLiteral("AT$SAVE"));
        return at < 0 ? QStringList() : all.mid(at + 1);
    }

    TAppCore App;
    TRecordingView View;
    std::shared_ptr<TVantaModel> Device;
    std::unique_ptr<IFamilyDevice> Dev;
};

} // namespace

class TestVantaTable : public QObject {
    Q_OBJECT
    int m_port = 0;
    QString NextPort() { return QStringLiteral("VTT-%1").arg(++m_port); }

private slots:
    void initTestCase()
    {
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.25);
    }

    // A settings file as `orven-cli ini show` shows it: every value the
    // panel would not take named with its reason (exit 1), a list by its word.
    void settingsFileShown_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QStringList>("invalid");
        const QByteArray head = "[Network setting Vanta]\nApn=a.b\nKeepalive=60\n";
        QTest::newRow("good") << "vanta" << head + "DevMode=клиент\nActiveport=2\nSMS=1\nSMSPin=2468\n" << 0
                              << QJsonObject{{"DevMode", 1}, {"ActivePort", 2}, {"SmsPinOn", true}, {"SmsPin", "****"}}
                              << QStringList{};
        QTest::newRow("working mode of no item") << "vanta" << head + "DevMode=летучий\n" << 1 << QJsonObject{}
                                                 << QStringList{"DevMode"};
        QTest::newRow("active port 9") << "vanta" << head + "DevMode=клиент\nActiveport=9\n" << 1
                                       << QJsonObject{{"DevMode", 1}} << QStringList{"ActivePort"};
        QTest::newRow("SMS box 5") << "vanta" << head + "SMS=5\n" << 1 << QJsonObject{} << QStringList{"SmsPinOn"};
        QTest::newRow("keep-alive 99999") << "vanta" << QByteArray("[Network setting Vanta]\nKeepalive=99999\n") << 1
                                          << QJsonObject{} << QStringList{"Keepalive"};
        QTest::newRow("PIN 7394") << "vanta" << head + "SIM=1\nSIMPin=7394\n" << 1 << QJsonObject{{"SimPinOn", true}}
                                  << QStringList{"SimPin"};
        QTest::newRow("modem mode on a Brill") << "brill" << head + "DevMode=модем\n" << 1 << QJsonObject{}
                                               << QStringList{"DevMode"};
        QTest::newRow("a Brill's port by its word") << "brill" << head + "DevMode=сервер\nActiveport=RS485\n" << 0
                                                    << QJsonObject{{"DevMode", 2}, {"ActivePort", 2}} << QStringList{};
    }
    void settingsFileShown()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, invalid);
        IniShowCase(qEnvironmentVariable("ORVEN_BIN_DIR"), device, text, code, settings, invalid, {"2468", "7394"});
    }

    // Values as the command line gives them: judged by the table before any
    // port opens, then taken by the panel as typing would be, or refused.
    void valuesThroughTheTable_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("outcome");  // "refused", "invalid", or the panel's value then
        QTest::newRow("APN") << QStringList{"Apn=m2m.test"} << "Apn" << "m2m.test";
        QTest::newRow("APN in Cyrillic") << QStringList{"Apn=интернет"} << "Apn" << "refused";
        QTest::newRow("APN with an escape") << QStringList{"Apn=a\x1b[2Jb"} << "Apn" << "refused";
        QTest::newRow("APN too long") << QStringList{"Apn=" + QString(129, 'a')} << "Apn" << "refused";
        QTest::newRow("empty server") << QStringList{"Server="} << "Server" << "invalid";
        QTest::newRow("password with a line end") << QStringList{"Password=a\r\nAT$SAVE"} << "Password" << "refused";
        QTest::newRow("keep-alive 0") << QStringList{"Keepalive=0"} << "Keepalive" << "0";
        QTest::newRow("keep-alive above its range") << QStringList{"Keepalive=65536"} << "Keepalive" << "refused";
        QTest::newRow("keep-alive negative") << QStringList{"Keepalive=-1"} << "Keepalive" << "refused";
        QTest::newRow("connection wait 0") << QStringList{"CTimeout=0"} << "CTimeout" << "refused";
        QTest::newRow("TCP port") << QStringList{"TcpPort=9000"} << "TcpPort" << "9000";
        QTest::newRow("TCP port with a command") << QStringList{"TcpPort=80;AT$SAVE"} << "TcpPort" << "refused";
        QTest::newRow("working mode") << QStringList{"DevMode=2"} << "DevMode" << "2";
        QTest::newRow("modem mode, which a Brill has not") << QStringList{"DevMode=3"} << "DevMode" << "refused";
        QTest::newRow("working mode out of range") << QStringList{"DevMode=4"} << "DevMode" << "refused";
        QTest::newRow("monitoring off") << QStringList{"Monitor=0"} << "Monitor" << "false";
        QTest::newRow("monitoring as a word") << QStringList{"Monitor=yes"} << "Monitor" << "refused";
        QTest::newRow("SIM PIN ticks its box") << QStringList{"SimPin=1234"} << "SimPinOn" << "true";
        QTest::newRow("SIM PIN held") << QStringList{"SimPin=1234"} << "SimPin" << "1234";
        QTest::newRow("SIM PIN too short") << QStringList{"SimPin=12"} << "SimPin" << "refused";
        // The PIN rule holds for every device: judged before any port opens.
        QTest::newRow("reserved SIM PIN") << QStringList{"SimPin=7394"} << "SimPin" << "refused";
        QTest::newRow("port by hand") << QStringList{"Port1Meter=52", "Port1=19200,8,E,2"} << "Port1" << "19200,8,E,2";
        QTest::newRow("port of a meter type") << QStringList{"Port1Meter=3"} << "Port1" << "9600,8,N,1";
        QTest::newRow("port without the hand-set type") << QStringList{"Port1=19200,8,E,2"} << "Port1" << "refused";
        QTest::newRow("port with a bad parity") << QStringList{"Port1Meter=52", "Port1=19200,8,X,2"} << "Port1"
                                                << "refused";
        QTest::newRow("the modem id is read only") << QStringList{"ModemId=1"} << "ModemId" << "refused";
    }
    void valuesThroughTheTable()
    {
        QFETCH(QStringList, sets);
        QFETCH(QString, field);
        QFETCH(QString, outcome);
        TRig rig("Brill", NextPort());
        QVERIFY(rig.Dev->Read());
        const QString refused = rig.Apply(sets);
        const TSettingDesc& s = rig.Row(field.toLatin1().constData());
        if (outcome == QLatin1String("refused")) {
            QVERIFY(!refused.isEmpty());
            return;
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        if (outcome == QLatin1String("invalid")) {
            QVERIFY(!rig.Dev->InvalidReason(s).isEmpty());
            QVERIFY(rig.Dev->Refusal().contains(field));
            return;
        }
        QCOMPARE(rig.Dev->InvalidReason(s), QString());
        QCOMPARE(rig.Dev->Refusal(), QString());
        QCOMPARE(ShownSettingValue(s, rig.Dev->PanelValue(s), true), outcome == "true" ? "1" : outcome == "false" ? "0" : outcome);
    }

    // The read's values typed by the table: numbers as numbers, flags as
    // booleans, and null for what the device's kind does not have.
    void readJsonTypes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("json");
        QTest::newRow("Brill keep-alive") << "Brill" << "Keepalive" << QJsonValue(60);
        QTest::newRow("Brill start wait") << "Brill" << "Wpwrup" << QJsonValue(3000);
        QTest::newRow("Brill monitoring") << "Brill" << "Monitor" << QJsonValue(true);
        QTest::newRow("Brill SIM PIN off") << "Brill" << "SimPinOn" << QJsonValue(false);
        QTest::newRow("Brill working mode") << "Brill" << "DevMode" << QJsonValue(1);
        QTest::newRow("Brill port 2") << "Brill" << "Port2" << QJsonValue("19200,8,E,2");
        QTest::newRow("Brill port 2 hand-set") << "Brill" << "Port2Meter" << QJsonValue(52);
        QTest::newRow("Brill password") << "Brill" << "Password" << QJsonValue("****");
        QTest::newRow("Vanta older: no TCP port") << "Vanta older" << "TcpPort" << QJsonValue(QJsonValue::Null);
        QTest::newRow("Vanta older: no working mode") << "Vanta older" << "DevMode" << QJsonValue(QJsonValue::Null);
        QTest::newRow("Vanta Lite: no second port") << "Vanta Lite newer" << "Port2Meter" << QJsonValue(QJsonValue::Null);
        QTest::newRow("Vanta Lite: no monitoring") << "Vanta Lite newer" << "Monitor" << QJsonValue(QJsonValue::Null);
        QTest::newRow("VantaL: TCP port from the profile") << "VantaL at reference" << "TcpPort" << QJsonValue(8080);
    }
    void readJsonTypes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QJsonValue, json);
        TRig rig(kind, NextPort());
        QVERIFY(rig.Dev->Read());
        const TSettingDesc& s = rig.Row(field.toLatin1().constData());
        QCOMPARE(SettingJsonValue(s, rig.Dev->DeviceValue(s)), json);
    }

    // The settings file: its keys are the table's, and a file's values go
    // through the same rules as typing.
    void settingsFile()
    {
        TRig rig("Brill", NextPort());
        QVERIFY(rig.Dev->Read());
        QTemporaryDir dir;
        const QString path = dir.filePath("vanta.ini");
        QCOMPARE(rig.Dev->SaveIni(path), QString());
        // The section's keys, in the file's order, are the table's.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList inFile;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (line.contains('='))
                inFile << line.section('=', 0, 0);
        QStringList keys;
        for (const TSettingDesc& s : rig.Dev->Table())
            if (s.IniKey)
                keys << QLatin1String(s.IniKey);
        inFile.sort();
        keys.sort();
        QCOMPARE(inFile, keys);

        // A file that holds a too long APN and letters for the keep-alive.
        TSettingsIniFile ini;
        QString error;
        QVERIFY(ini.Open(path, true, error));
        ini.WriteString(rig.Dev->IniSection(), QStringLiteral("Apn"), QString(130, 'a'));
        ini.WriteString(rig.Dev->IniSection(), QStringLiteral("Keepalive"), QStringLiteral("abc"));
        ini.WriteString(rig.Dev->IniSection(), QStringLiteral("eServer"), QStringLiteral("file.example"));
        QVERIFY(ini.Save(error));
        QCOMPARE(rig.Dev->LoadIni(path), QString());
        QVERIFY(!rig.Dev->InvalidReason(rig.Row("Apn")).isEmpty());
        QVERIFY(!rig.Dev->InvalidReason(rig.Row("Keepalive")).isEmpty());
        QCOMPARE(rig.Dev->PanelValue(rig.Row("Server")).toString(), QStringLiteral("file.example"));
        const QString refusal = rig.Dev->Refusal();
        QVERIFY(refusal.contains("Apn") && refusal.contains("Keepalive"));
        QVERIFY(!refusal.contains(QString(130, 'a')));

        // Without a read (orven-cli ini show), the file loads as into a
        // panel of the kind with every setting open.
        TAppCore bare;
        const std::unique_ptr<IFamilyDevice> unread = VantaFamilyDevice().Make(bare, "brill");
        QCOMPARE(unread->LoadIni(path), QString());
        QCOMPARE(unread->PanelValue(rig.Row("Server")).toString(), QStringLiteral("file.example"));
        QCOMPARE(unread->PanelValue(rig.Row("Wpwrup")).toString(), QStringLiteral("3000"));
    }

    // The check after a write asks the written settings back with the read's
    // own queries, after AT$SAVE and before the port closes; a device that
    // keeps an old value is named by the setting's caption.
    void checkAfterWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("keepsOld");  // the device's command name
        QTest::addColumn<QStringList>("asked");   // what is asked after AT$SAVE
        QTest::addColumn<QString>("differs");   // the field named ("" when it holds everything)
        QTest::addColumn<QStringList>("unchecked");  // the fields written that cannot be asked
        const QStringList creds{"AT$LOGIN?", "AT$PASSW?"};
        QTest::newRow("all held") << "Brill" << QStringList{"Apn=m2m.test", "Wpwrup=4000", "Monitor=0"} << ""
                                  << QStringList{"AT$APN?"} + creds + QStringList{"AT$WPWRUP?", "AT$MONITOR?"} << "" << QStringList();
        QTest::newRow("APN kept") << "Brill" << QStringList{"Apn=m2m.test"} << "APN"
                                  << QStringList{"AT$APN?"} + creds << "Apn" << QStringList();
        QTest::newRow("start wait kept") << "Brill" << QStringList{"Wpwrup=4000"} << "WPWRUP"
                                         << creds + QStringList{"AT$WPWRUP?"} << "Wpwrup" << QStringList();
        QTest::newRow("port line kept") << "Brill" << QStringList{"ActivePort=2", "Port2Meter=3"} << "PORT2"
                                        << creds + QStringList{"AT$ACTPORT?", "AT$PORT2?", "AT$PROFILE2?"} << "Port2" << QStringList();
        QTest::newRow("port profile kept") << "Brill" << QStringList{"ActivePort=2", "Port2Meter=3"} << "PROFILE2"
                                           << creds + QStringList{"AT$ACTPORT?", "AT$PORT2?", "AT$PROFILE2?"}
                                           << "Port2Meter" << QStringList();
        QTest::newRow("password kept") << "Vanta newer" << QStringList{"Password=n3wpass"} << "PASSW" << creds
                                       << "Password" << QStringList();
        QTest::newRow("SIM PIN kept off") << "Vanta newer" << QStringList{"SimPin=1234"} << "SIMPIN"
                                          << creds + QStringList{"AT$SIMPIN?"} << "SimPinOn" << QStringList();
        QTest::newRow("second server kept") << "Vanta Lite newer" << QStringList{"DevMode=2", "Server=srv2.test"}
                                            << "SERVER2" << QStringList{"AT$SERVER2?"} + creds + QStringList{"AT$DEVMODE?"}
                                            << "Server" << QStringList();
        QTest::newRow("TCP port in the profile kept") << "VantaL at reference" << QStringList{"TcpPort=9100"}
                                                      << "PROFILE1" << creds + QStringList{"AT$PROFILE1?"} << "TcpPort" << QStringList();
        // The SMS PIN of this firmware is not reported: it is sent, not asked,
        // and named so.
        QTest::newRow("SMS PIN not reported") << "Vanta Lite at reference" << QStringList{"SmsPin=5678"} << "SMSPIN"
                                              << creds << "" << QStringList{"SmsPin"};
        // An emptied password goes with AT$PPPCLR: asked back as empty.
        QTest::newRow("cleared password kept") << "Vanta newer" << QStringList{"Password="} << "PPPCLR"
                                               << QStringList{"AT$PASSW?", "AT$LOGIN?"} << "Password" << QStringList();
    }
    void checkAfterWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, sets);
        QFETCH(QString, keepsOld);
        QFETCH(QStringList, asked);
        QFETCH(QString, differs);
        QFETCH(QStringList, unchecked);
        TRig rig(kind, NextPort());
        QVERIFY(rig.Dev->Read());
        QCOMPARE(rig.Apply(sets), QString());
        sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        rig.Device->SetFaults(faults);
        rig.Device->ClearReceived();
        rig.App.VerifyWrites = true;
        QVERIFY(rig.Dev->Write());
        QCOMPARE(rig.AfterSave(), asked);
        // Asked while the port was still open: the write opened it once.
        QVERIFY(!rig.Device->Received().contains(QStringLiteral("AT$MDMID?")));
        // ... and the job still ends with the port closed.
        QVERIFY(!rig.App.Link.IsOpen());
        const TVerifyReport report = rig.App.VerifyReport();
        QVERIFY(report.Ran);
        QCOMPARE(report.Error, QString());
        const QStringList& statuses = rig.View.Statuses;
        QVERIFY(statuses.size() >= 2);
        QVERIFY(statuses[statuses.size() - 2].startsWith(QStringLiteral("Запись настроек завершилась успешно")));
        QCOMPARE(statuses.last(), VerifyText(report));
        QCOMPARE(report.Unchecked, unchecked);
        if (!unchecked.isEmpty())
            QVERIFY(statuses.last().endsWith(QStringLiteral("не проверено: ") + unchecked.join(QStringLiteral(", "))));
        if (differs.isEmpty()) {
            QVERIFY(!report.Failed());
            QCOMPARE(report.Passed(), unchecked.isEmpty());
            if (unchecked.isEmpty())
                QCOMPARE(statuses.last(), QString::fromUtf8(kVerifyPassed));
            return;
        }
        QCOMPARE(report.Differ.size(), 1);
        QCOMPARE(report.Differ[0].Field, differs);
        QVERIFY(statuses.last().contains(QString::fromUtf8(rig.Row(differs.toLatin1().constData()).Caption)));
        QVERIFY(!statuses.last().contains(QStringLiteral("n3wpass")));
    }

    // With the check off the write ends as it always did: nothing is asked.
    void noCheckWhenOff()
    {
        TRig rig("Brill", NextPort());
        QVERIFY(rig.Dev->Read());
        QCOMPARE(rig.Apply({"Apn=m2m.test"}), QString());
        sim::TFaults faults;
        faults.KeepsOld = QStringLiteral("APN");
        rig.Device->SetFaults(faults);
        rig.Device->ClearReceived();
        QVERIFY(rig.Dev->Write());
        QCOMPARE(rig.AfterSave(), QStringList());
        QVERIFY(!rig.App.VerifyReport().Ran);
        QCOMPARE(rig.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
    }

    // The preview names each setting by the panel's caption in the order the
    // write sends them, and masks secrets.
    void previewRows()
    {
        TRig rig("Brill", NextPort());
        QVERIFY(rig.Dev->Read());
        QCOMPARE(rig.Apply({"Apn=m2m.test", "DevMode=2", "SimPin=4321", "ActivePort=2", "Port2Meter=52",
                            "Port2=38400,8,O,1"}),
                 QString());
        const TWritePreview p = rig.Dev->Preview();
        QStringList fields;
        for (const TPreviewRow& r : p.Rows)
            fields << r.Field;
        QCOMPARE(fields, (QStringList{"Apn", "Login", "Password", "DevMode", "ActivePort", "SimPin", "Port2",
                                      "Port2Meter"}));
        QCOMPARE(PreviewShown(p.Rows[3], false), QStringLiteral("2 (сервер)"));
        QCOMPARE(PreviewShown(p.Rows[4], false), QStringLiteral("2 (RS485)"));
        QCOMPARE(p.Rows[6].Caption, QStringLiteral("Настройки порта RS485"));
        QCOMPARE(p.Rows[6].New, QStringLiteral("38400,8,O,1,200,5000"));
        // A row shows what its command carries: the list's last entry goes
        // out as profile 99.
        QVERIFY(p.Commands.contains(QStringLiteral("AT$PROFILE2=99")));
        QCOMPARE(p.Rows[7].New, QStringLiteral("99"));
        QCOMPARE(PreviewShown(p.Rows[7], false), QStringLiteral("99 (Расширенные настройки)"));
        // Login and Password only go back as read: they are no change of
        // the JSON's rows, and are named apart.
        QVERIFY(!p.Rows[0].Resent && p.Rows[1].Resent && p.Rows[2].Resent && !p.Rows[3].Resent);
        const QJsonArray json = PreviewJson(p, VantaSettingTable());
        QCOMPARE(json[1].toObject().value("New"), QJsonValue(2));
        QCOMPARE(json[5].toObject().value("New"), QJsonValue(99));
        QCOMPARE(json[6].toObject().value("Resent"), QJsonValue(QJsonArray{"Login", "Password"}));
        const QString text = PreviewText(p);
        QVERIFY(!text.contains("4321"));
        QVERIFY(text.contains(QStringLiteral("Пин код для Sim-карты (4 симв): «» -> «****»")));
        QVERIFY(text.contains("AT$SIMPIN=****"));
        QCOMPARE(p.Commands.last(), QStringLiteral("AT$SAVE"));
    }

    // A credential emptied is a change: AT$PPPCLR carries it, the preview
    // lists it masked («****» -> «»), and the other credential goes back as read.
    void clearedCredentialIsPreviewed_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("password") << QStringList{"Password="} << QStringList{"Password", "Login"}
                                  << QStringList{"AT$PPPCLR", "AT$LOGIN=gdata", "AT$SAVE"};
        QTest::newRow("both") << QStringList{"Login=", "Password="} << QStringList{"Login", "Password"}
                              << QStringList{"AT$PPPCLR", "AT$SAVE"};
    }
    void clearedCredentialIsPreviewed()
    {
        QFETCH(QStringList, sets);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, commands);
        TRig rig("Vanta newer", NextPort());
        QVERIFY(rig.Dev->Read());
        QCOMPARE(rig.Apply(sets), QString());
        const TWritePreview p = rig.Dev->Preview();
        QStringList shown;
        for (const TPreviewRow& r : p.Rows)
            shown << r.Field;
        QCOMPARE(shown, fields);
        QCOMPARE(p.Commands, commands);
        for (const TPreviewRow& r : p.Rows)
            if (sets.contains(r.Field + QLatin1Char('='))) {
                QCOMPARE(r.New, QString());
                QCOMPARE(PreviewValue(r, r.Device), r.Secret ? QStringLiteral("****") : QStringLiteral("gdata"));
            }
        rig.Dev->Quiet();
        rig.Device->ClearReceived();
        rig.App.VerifyWrites = true;
        QVERIFY(rig.Dev->Write());
        QVERIFY2(rig.App.VerifyReport().Passed(), qPrintable(VerifyText(rig.App.VerifyReport())));
        QCOMPARE(rig.Device->SavedValue("PASSW"), QString());
    }

    // orven-cli against a device on a pseudo-terminal: --dry-run sends
    // nothing after the read; --verify exits 1 naming the setting a device
    // kept, and 0 when it holds everything; the status is printed once.
    void commandLine()
    {
        const QString cli = qEnvironmentVariable("ORVEN_BIN_DIR") + QStringLiteral("/orven-cli");
        QVERIFY2(QFile::exists(cli), "ORVEN_BIN_DIR must name the folder of orven-cli");
        auto device = MakeDevice(TVantaModel::Brill);
        sim::TPtyServer server(device);
        QVERIFY(server.Start());
        auto run = [&](const QStringList& args, QString& out, QString& err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ORVEN_PAUSE_SCALE", "0");
            p.setProcessEnvironment(env);
            p.start(cli, QStringList{"write", "--device", "brill", "--port", server.Path()} + args);
            p.waitForFinished(60000);
            out = QString::fromUtf8(p.readAllStandardOutput());
            err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        QString out, err;
        device->ClearReceived();
        QCOMPARE(run({"--set", "Apn=dry.apn", "--set", "Password=dry-secret", "--dry-run", "--json"}, out, err), 0);
        QVERIFY(device->Received().filter("=").isEmpty());
        QVERIFY(!device->Received().contains("AT$SAVE"));
        const QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(rows.first().toObject().value("Field").toString(), QStringLiteral("Apn"));
        QCOMPARE(rows.first().toObject().value("New").toString(), QStringLiteral("dry.apn"));
        QVERIFY(!out.contains("dry-secret") && !err.contains("dry-secret"));

        sim::TFaults faults;
        faults.KeepsOld = QStringLiteral("APN");
        device->SetFaults(faults);
        QCOMPARE(run({"--set", "Apn=kept.apn", "--verify"}, out, err), 1);
        QCOMPARE(out.count(QStringLiteral("Запись настроек завершилась успешно")), 1);
        QVERIFY2(out.contains(QStringLiteral("APN (имя точки доступа) (записано «kept.apn», в устройстве «internet»)")),
                 qPrintable(out));

        device->SetFaults({});
        QCOMPARE(run({"--set", "Apn=held.apn", "--verify"}, out, err), 0);
        QCOMPARE(out, QStringLiteral("Запись настроек завершилась успешно\n") + QString::fromUtf8(kVerifyPassed) + "\n");
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("held.apn"));
    }
};

QTEST_GUILESS_MAIN(TestVantaTable)
#include "test_vanta_table.moc"
