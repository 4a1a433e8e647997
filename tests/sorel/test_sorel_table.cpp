// The Sorel family's settings table and its headless device against the
// simulated Enfora 1318, Sorel and ASSV030 firmware on in-process ports (so
// character formats count): values taken and refused as the panel would,
// what a read shows in JSON, the preview against what the write then sends,
// and the check after a write against devices that keep an old value.
#include "clock.h"
#include "job/secrets.h"
#include "link/transport.h"
#include "recording_view.h"
#include "sorel_harness.h"
#include "sorel/sorel_device.h"
#include "sorel/sorel_model.h"
#include <QTest>

using namespace orven;
using namespace orven::test;
using sim::TAssv30FwModel;
using sim::TSorelModel;
using sim::TSorelState;

namespace {

// The test profile, with a login and password when `credentials`.
TNetworkProfile Profile(bool credentials)
{
    TNetworkProfile p = TestProfile();
    if (credentials) {
        p.Login = QStringLiteral("user");
        p.Password = QStringLiteral("Zq9secret");
    }
    return p;
}

// The simulated device of a row: "enfora" / "sorel" as they leave the
// simulator (9600 8N1, not the profile: custom), "enfora-default" holding the
// profile, "sorel-new" never configured, "assv030-fw" the adapter; "+login"
// with a profile that has a login and password.
std::shared_ptr<sim::TDeviceModel> MakeDevice(const QString& kind, int& menu)
{
    if (kind == QLatin1String("assv030-fw")) {
        menu = sdAssv30Fw;
        auto fw = std::make_shared<TAssv30FwModel>();
        fw->SetBannerDelay(20);
        return fw;
    }
    menu = kind.startsWith(QLatin1String("sorel")) ? sdSorel : sdEnfora;
    auto m = std::make_shared<TSorelModel>(menu == sdSorel ? TSorelModel::Sorel : TSorelModel::Enfora);
    if (kind.endsWith(QLatin1String("-default"))) {
        TSorelState s = m->State();
        const TNetworkProfile p = Profile(false);
        s.Apn = p.Apn;
        s.Friends[0] = p.Server1;
        s.Friends[1] = p.Server2;
        s.PadSrc = p.TcpPort;
        m->SetState(s);
    }
    if (kind.endsWith(QLatin1String("-new")))
        m->SetNotConfigured();
    // A line that carries the speed alone (as a pseudo-terminal does).
    if (kind.endsWith(QLatin1String("-speed-only")))
        m->SetSpeedOnly(true);
    return m;
}

// The application with a recording view and the family's device on an
// in-process port.
struct TBench {
    TBench(const QString& kind, bool credentials = false)
    {
        static int port = 0;
        Model = MakeDevice(kind, Menu);
        App.SetView(&View);
        App.NetworkProfile = Profile(credentials);
        const QString name = QStringLiteral("SIM-SorelTable-%1").arg(++port);
        TPortRegistry::Instance().AddVirtual(name, Model);
        App.Link.SetSelectedPort(name);
        Device = std::make_unique<TSorelFamilyDevice>(App, Menu);
    }
    ~TBench()
    {
        Device.reset();
        App.SetView(nullptr);
    }
    const TSettingDesc& S(const char* field) const { return *FindSetting(Device->Table(), QLatin1String(field)); }
    // Values given as --set gives them; false when one is refused.
    bool Set(std::initializer_list<QPair<const char*, const char*>> values)
    {
        QString reason;
        for (const auto& [field, value] : values)
            if (!Device->Apply(S(field), QLatin1String(value), reason))
                return false;
        return true;
    }
    TAppCore App;
    TRecordingView View;
    int Menu = 0;
    std::shared_ptr<sim::TDeviceModel> Model;
    std::unique_ptr<TSorelFamilyDevice> Device;
};

} // namespace

class TestSorelTable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Clock::SetPauseScale(0); }

    // Values for the table's fields, given after a read as --set gives them:
    // taken ones show in the panel, refused ones name the field, never the
    // value, and leave the panel as it was.
    void valuesTakenAndRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");  // the panel's value afterwards ("": refused)
        QTest::newRow("meter fills the lists") << "enfora" << "Meter" << "8" << "8";
        QTest::newRow("speed") << "enfora" << "baud" << "19200" << "19200";
        QTest::newRow("parity in small letters") << "sorel" << "Parity" << "e" << "E";
        QTest::newRow("seven data bits") << "assv030-fw" << "DataBits" << "7" << "7";
        QTest::newRow("two stop bits") << "assv030-fw" << "StopBits" << "2" << "2";
        QTest::newRow("speed of no list") << "enfora" << "Baud" << "9601" << "";
        QTest::newRow("speed beyond the modem's list") << "assv030-fw" << "Baud" << "230400" << "";
        QTest::newRow("parity word") << "sorel" << "Parity" << "none" << "";
        QTest::newRow("parity letter of no list") << "sorel" << "Parity" << "X" << "";
        QTest::newRow("parity with a line end") << "sorel" << "Parity" << "\n" << "";
        QTest::newRow("meter 0") << "enfora" << "Meter" << "0" << "";
        QTest::newRow("meter past the list") << "enfora" << "Meter" << "53" << "";
        QTest::newRow("meter with a command") << "enfora" << "Meter" << "1;rm -rf" << "";
        QTest::newRow("data bits 9") << "enfora" << "DataBits" << "9" << "";
        QTest::newRow("read-only IMEI") << "enfora" << "Imei" << "1" << "";
    }

    void valuesTakenAndRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        TBench b(kind);
        QVERIFY(b.Device->Read());
        const TSettingDesc* s = FindSetting(b.Device->Table(), field);
        QVERIFY(s);
        QList<QVariant> before;
        for (const TSettingDesc& d : b.Device->Table())
            before << b.Device->PanelValue(d);
        QString reason;
        const bool taken = b.Device->Apply(*s, value, reason);
        QCOMPARE(taken, !shown.isEmpty());
        if (!taken) {
            QVERIFY(reason.contains(QLatin1String(s->Field)));
            QVERIFY(value.size() < 3 || !reason.contains(value));
            qsizetype i = 0;
            for (const TSettingDesc& d : b.Device->Table())
                QVERIFY2(b.Device->PanelValue(d) == before[i++], d.Field);
            return;
        }
        QCOMPARE(ShownSettingValue(*s, b.Device->PanelValue(*s)), shown);
        QVERIFY(b.Device->Refusal().isEmpty());
        if (field == QLatin1String("Meter")) {
            // СПТ-941: 2400 baud, 8N1, set from the meter table.
            QCOMPARE(b.Device->PanelValue(b.S("Baud")).toInt(), 2400);
            QCOMPARE(b.Device->PanelValue(b.S("Parity")).toString(), QStringLiteral("N"));
        } else {
            // A value set by hand keeps the other three as read.
            for (const char* other : {"Baud", "DataBits", "Parity", "StopBits"})
                if (qstrcmp(other, s->Field) != 0)
                    QCOMPARE(b.Device->PanelValue(b.S(other)), b.Device->DeviceValue(b.S(other)));
        }
    }

    // A format the modems have no "+ICF" format for is refused before the
    // write; the adapter takes it.
    void formatWithoutIcf_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Enfora 1318") << "enfora" << true;
        QTest::newRow("ASSV030 firmware") << "assv030-fw" << false;
    }

    void formatWithoutIcf()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        TBench b(kind);
        QVERIFY(b.Device->Read());
        QVERIFY(b.Set({{"DataBits", "7"}, {"StopBits", "2"}, {"Parity", "O"}}));
        QCOMPARE(b.Device->Refusal().startsWith(QStringLiteral("модем не работает с форматом символа")), refused);
    }

    // A read in JSON: numbers are numbers, each value its own key, the
    // firmware's identifier apart from its version, the password masked.
    void readJson_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("imei");
        QTest::addColumn<QJsonValue>("version");
        QTest::addColumn<QJsonValue>("password");
        // A modem does not tell its password: null, not an empty one.
        QTest::newRow("Enfora 1318") << "enfora" << "359876001234567" << QJsonValue() << QJsonValue();
        QTest::newRow("ASSV030 firmware") << "assv030-fw" << "8613900001234567" << QJsonValue("2.4.17")
                                          << QJsonValue("****");
    }

    void readJson()
    {
        QFETCH(QString, kind);
        QFETCH(QString, imei);
        QFETCH(QJsonValue, version);
        QFETCH(QJsonValue, password);
        TBench b(kind);
        QVERIFY(b.Device->Read());
        auto json = [&](const char* field) { return SettingJsonValue(b.S(field), b.Device->DeviceValue(b.S(field))); };
        QCOMPARE(json("Baud"), QJsonValue(9600));
        QCOMPARE(json("DataBits"), QJsonValue(8));
        QCOMPARE(json("Parity"), QJsonValue("N"));
        QCOMPARE(json("StopBits"), QJsonValue(1));
        QCOMPARE(json("SpeedIndex"), QJsonValue(5));
        QCOMPARE(json("Meter"), QJsonValue());
        QCOMPARE(json("Imei"), QJsonValue(imei));
        QCOMPARE(json("Version"), version);
        QCOMPARE(json("Password"), password);
        if (kind == QLatin1String("assv030-fw"))
            QCOMPARE(b.Device->Panel().Control(sc::eImeiSorel).Text, QStringLiteral("8613900001234567, ПО: 2.4.17"));
    }

    // The preview lists the port values that change and what is always sent;
    // its commands are exactly what the write then sends.
    void previewIsWhatTheWriteSends_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QStringList>("fields");  // the rows
        QTest::addColumn<QString>("always");       // a part of Always
        QTest::newRow("Enfora 1318 holding the profile") << "enfora-default" << false << QStringList{"Baud", "Parity"}
                                                         << "скорость и формат порта";
        QTest::newRow("Sorel, network block and events") << "sorel" << false << QStringList{"Baud", "Parity"}
                                                          << "входов, выходов и событий";
        QTest::newRow("Enfora 1318 with login and password") << "enfora" << true << QStringList{"Baud", "Parity"}
                                                               << "сетевой профиль «custom»";
        QTest::newRow("Sorel never configured") << "sorel-new" << false << QStringList{"Baud", "Parity"}
                                                << "сетевой профиль";
        QTest::newRow("ASSV030 firmware") << "assv030-fw" << false << QStringList{"Baud", "Parity"}
                                          << "AT$VZLWRITE";
    }

    void previewIsWhatTheWriteSends()
    {
        QFETCH(QString, kind);
        QFETCH(bool, credentials);
        QFETCH(QStringList, fields);
        QFETCH(QString, always);
        TBench b(kind, credentials);
        QVERIFY(b.Device->Read());
        QVERIFY(b.Set({{"Baud", "19200"}, {"Parity", "E"}}));
        QVERIFY2(b.Device->Refusal().isEmpty(), qPrintable(b.Device->Refusal()));
        QVERIFY(!b.Device->NothingToWrite());
        const TWritePreview preview = b.Device->Preview();
        QStringList rows;
        for (const TPreviewRow& r : preview.Rows)
            rows << r.Field;
        QCOMPARE(rows, fields);
        QCOMPARE(preview.Rows.last().Caption, QStringLiteral("Чётность"));
        QCOMPARE(preview.Rows.last().New, QStringLiteral("E"));
        QCOMPARE(preview.Rows.first().New, QStringLiteral("19200"));
        QVERIFY2(preview.Always.contains(always, Qt::CaseInsensitive), qPrintable(preview.Always));
        QVERIFY(!PreviewText(preview).contains(QLatin1String("Zq9secret")));

        // The user restarts a never configured modem when the write asks.
        if (auto modem = std::dynamic_pointer_cast<TSorelModel>(b.Model); modem && kind.endsWith(QLatin1String("-new")))
            modem->SetBannerOnOpen(true);
        b.Model->ClearReceived();
        QVERIFY(b.Device->Write());
        QStringList sent;
        for (const QString& c : b.Model->Received())
            sent << MaskSecrets(c);
        QCOMPARE(sent, preview.Commands);
        QVERIFY(!b.App.VerifyReport().Ran);
    }

    // With the check on, the device is asked back after the write: one that
    // keeps everything passes, one that silently keeps an old value is
    // reported by the setting's caption with both values. The write's own
    // status comes first, the check's after it.
    void checkAfterTheWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<QStringList>("differ");  // captions
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<int>("heldBaud");  // the panel's read speed afterwards (0: none of the list)
        const QStringList none;
        QTest::newRow("Sorel keeps all") << "sorel" << "" << none << none << 19200;
        QTest::newRow("Sorel keeps its APN") << "sorel" << "CGDCONT" << QStringList{"APN"} << none << 19200;
        // On automatic speed the modem answers at any: the speed it reports is what counts.
        QTest::newRow("Sorel keeps automatic speed") << "sorel" << "+IPR" << QStringList{"Скорость передачи"} << none
                                                     << 0;
        // Answering at the line written proves nothing of a format the line
        // does not carry: the format is what the modem reports.
        // (Its port scan found it at 7 data bits: the line written is 19200,7,E,1.)
        QTest::newRow("Enfora 1318 keeps its format") << "enfora-speed-only" << "+ICF"
                                                      << QStringList{"Биты данных", "Чётность"} << none << 19200;
        QTest::newRow("Enfora 1318 keeps its servers") << "enfora" << "$FRIEND" << QStringList{"Сервер 1", "Сервер 2"}
                                                       << none << 19200;
        // The login and password go into AT%CGPCO, which no modem reports.
        QTest::newRow("Enfora 1318 keeps its authentication")
            << "enfora+login" << "%CGPPP" << QStringList{"Аутентификация PPP"} << QStringList{"Login", "Password"}
            << 19200;
        QTest::newRow("Enfora 1318 holding the profile") << "enfora-default" << "CGDCONT" << none << none << 19200;
        QTest::newRow("firmware keeps all") << "assv030-fw" << "" << none << none << 19200;
        QTest::newRow("firmware keeps its parity") << "assv030-fw" << "parity" << QStringList{"Чётность"} << none
                                                   << 19200;
        QTest::newRow("firmware keeps its speed") << "assv030-fw" << "baudrate" << QStringList{"Скорость передачи"}
                                                  << none << 9600;
    }

    void checkAfterTheWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QString, keepsOld);
        QFETCH(QStringList, differ);
        QFETCH(QStringList, unchecked);
        QFETCH(int, heldBaud);
        TBench b(kind, kind.endsWith(QLatin1String("+login")));
        sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        b.Model->SetFaults(faults);
        QVERIFY(b.Device->Read());
        QVERIFY(b.Set({{"Baud", "19200"}, {"Parity", "E"}}));
        b.App.VerifyWrites = true;
        b.View.Statuses.clear();
        QVERIFY(b.Device->Write());
        const TVerifyReport report = b.App.VerifyReport();
        QVERIFY2(report.Ran && report.Error.isEmpty(), qPrintable(report.Error));
        QStringList captions;
        for (const TVerifyMismatch& m : report.Differ) {
            captions << m.Caption;
            QVERIFY(m.Written != m.Held);
        }
        QCOMPARE(captions, differ);
        QCOMPARE(report.Unchecked, unchecked);
        QVERIFY(b.View.Statuses.size() >= 2);
        QCOMPARE(b.View.Statuses.last(), VerifyText(report));
        QCOMPARE(b.View.Statuses[b.View.Statuses.size() - 2], QStringLiteral("Запись настроек завершилась успешно"));
        // The panel's read values are what the device was found to hold, its
        // lists what was written: a kept value shows as a change to write
        // again, a kept network value makes the next write send the profile.
        QCOMPARE(b.Device->DeviceValue(b.S("Baud")).toInt(), heldBaud);
        QCOMPARE(b.Device->PanelValue(b.S("Baud")).toInt(), 19200);
        const bool network = captions.contains("APN") || captions.contains("Сервер 1")
                             || captions.contains("Аутентификация PPP");
        QCOMPARE(b.Device->Panel().ReadStateValue(), int(network ? rsCustom : rsDefault));
    }

    // With the check off nothing is asked after the write's last command.
    void noCheckWhenOff_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("last");
        QTest::newRow("Sorel") << "sorel" << "AT$RESET";
        QTest::newRow("ASSV030 firmware") << "assv030-fw" << "AT$VZLWRITE=baudrate=9600,charsize=8,parity=E,stop=1";
    }

    void noCheckWhenOff()
    {
        QFETCH(QString, kind);
        QFETCH(QString, last);
        TBench b(kind);
        QVERIFY(b.Device->Read());
        QVERIFY(b.Set({{"Parity", "E"}}));
        b.Model->ClearReceived();
        QVERIFY(b.Device->Write());
        QCOMPARE(b.Model->Received().last(), last);
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
        QVERIFY(!b.App.VerifyReport().Ran);
    }
};

QTEST_MAIN(TestSorelTable)
#include "test_sorel_table.moc"
