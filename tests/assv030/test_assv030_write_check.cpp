// Before an ASSV030 core write and after it: the preview lists exactly what
// the write then sends (the login and password it always sends back
// included), Cancel in the window sends nothing and keeps every mark, a dry
// run sends nothing after the read, and the check after a write asks the
// written settings back once AT$SAVE's pause is over, on the open port,
// naming a setting the core silently kept.
#include "assv030/assv030_session.h"
#include "assv030/frame_assv030.h"
#include "assv030_harness.h"
#include "cli_process.h"
#include "clock.h"
#include "family_device_bench.h"
#include "panel_window.h"
#include "preview_window.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace orven;
using sim::TAssv030Model;

namespace {

struct TDeviceBench : test::TFamilyDeviceBench<TAssv030Model> {
    explicit TDeviceBench(const QString& keepsOld = QString())
        : TFamilyDeviceBench(Assv30FamilyDevice(), test::MakeAssv030(), keepsOld)
    {
    }
};

const QStringList kMany{"Apn=new.apn",   "Password=newpw", "SimPinOn=1",          "SimPin=2468",    "Meter=14",
                        "Abonent=9161234567", "AbonServer=010000000001", "AbonTime=20", "Keepalive=120"};

} // namespace

class TestAssv030WriteCheck : public QObject {
    Q_OBJECT
    QString m_bin;
    test::TSimProcesses m_sims;

private slots:
    void initTestCase()
    {
        Clock::SetPauseScale(0);
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }
    void cleanup() { m_sims.Stop(); }

    // The preview's commands are the write's, in order; its rows name every
    // setting sent, and their new values are what a read then finds.
    void previewIsWhatTheWriteSends_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QStringList>("fields");
        using L = QStringList;
        QTest::newRow("APN: login and password sent back") << L{"Apn=new.apn"} << L{"Apn", "Login", "Password"};
        QTest::newRow("login cleared") << L{"Login="} << L{"Login", "Password"};
        QTest::newRow("PIN on") << L{"SimPinOn=1", "SimPin=2468"} << L{"Login", "Password", "SimPin"};
        QTest::newRow("meter type") << L{"Meter=14"} << L{"Login", "Password", "Port", "Meter"};
        QTest::newRow("free port") << L{"Port=19200,8,E,2"} << L{"Login", "Password", "Port", "Meter"};
        QTest::newRow("dispatcher") << L{"AbonTime=20", "Abonent=9161234567", "AbonServer=010000000001"}
                                    << L{"Login", "Password", "Abonent", "AbonServer", "AbonTime"};
        QTest::newRow("dispatcher emptied") << L{"Abonent=", "AbonServer="}
                                            << L{"Login", "Password", "Abonent", "AbonServer"};
        QTest::newRow("serial and numbers") << L{"CTimeout=15", "Server=10.0.0.9", "Keepalive=120", "ModemId=30099999"}
                                            << L{"ModemId", "Keepalive", "Server", "Login", "Password", "CTimeout"};
    }
    void previewIsWhatTheWriteSends()
    {
        QFETCH(QStringList, sets);
        QFETCH(QStringList, fields);
        TDeviceBench b;
        test::PreviewIsWhatTheWriteSends(b, sets, fields, {"mts-pass", "2468"}, [](const TPreviewRow& r, IFamilyDevice& d) {
            // The meter type is held as the profile; of the PIN only whether it is on.
            if (r.Field == QLatin1String("SimPin"))
                return test::HeldValue(d, "SimPinState") == QLatin1String("ENABLED") ? r.New : QString();
            return test::HeldValue(d, r.Field == QLatin1String("Meter") ? QStringLiteral("Profile") : r.Field);
        });
    }

    // A dry run reads, applies and builds the preview: nothing after the read.
    void dryRunSendsNothingAfterTheRead()
    {
        TDeviceBench b;
        QVERIFY(b.Device->Read());
        QVERIFY(b.Apply(kMany));
        QVERIFY(!b.Device->NothingToWrite());
        QVERIFY(!b.Device->Preview().Empty());
        b.Device->Quiet();
        QCOMPARE(b.Sent(), test::Assv030ReadQueries());
        QCOMPARE(b.Model->Value("APN"), QStringLiteral("internet.mts.ru"));

        const QString port = m_sims.Start(m_bin, "assv030");
        QVERIFY(!port.isEmpty());
        const test::TCliRun r = test::RunCli(m_bin, {"write", "--device", "assv030", "--port", port, "--dry-run",
                                                     "--set", "Apn=new.apn", "--set", "Password=newpw"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("APN (имя точки доступа): «internet.mts.ru» -> «new.apn»"));
        QVERIFY(r.out.contains("Пароль для доступа к GPRS: «****» -> «****»"));
        QVERIFY(r.out.contains("  AT$PASSW=****\n"));
        QVERIFY(r.err.contains("пробный запуск: ничего не записано"));
        QVERIFY(!r.err.contains("Запись настроек") && !(r.out + r.err).contains("newpw"));
    }

    // With the check on, the written settings are asked back once AT$SAVE's
    // pause is over, on the open port, and a setting the core kept is named
    // by its caption (secrets masked); the success status stays as it was.
    void checkAfterTheWrite_data()
    {
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<QString>("caption");
        QTest::newRow("keeps everything") << "" << "";
        QTest::newRow("keeps its APN") << "APN" << "APN (имя точки доступа) (записано «new.apn», в устройстве «internet.mts.ru»)";
        // A new password alone is sent after AT$PPPCLR, which empties it first.
        QTest::newRow("keeps its password") << "PASSW" << "Пароль для доступа к GPRS (записано «****», в устройстве «»)";
        QTest::newRow("keeps its PIN check off") << "SIMPIN" << "Пин код для Sim-карты (4 симв) (записано «ENABLED», в устройстве «DISABLED»)";
        QTest::newRow("keeps its profile") << "PROFILE1" << "Прибор учета (записано «14», в устройстве «11»)";
        QTest::newRow("keeps its port") << "PORT1" << "Настройки интерфейса (записано «19200,";
        QTest::newRow("keeps its dispatcher") << "ABONENT" << "Тел. номер диспетчера (записано «+7(916)123-45-67», в устройстве «+7(000)111-22-33»)";
        QTest::newRow("keeps its address") << "ABONSERVER" << "Ip-адрес сервера диспетчера (записано «010.000.000.001», в устройстве «192.168.001.005»)";
        QTest::newRow("keeps its call time") << "ABONTIME" << "(2-30) мин (записано «20», в устройстве «10»)";
        QTest::newRow("keeps its keepalive") << "KEEPALIVE" << "Keepalive, с (записано «120», в устройстве «60»)";
    }
    void checkAfterTheWrite()
    {
        QFETCH(QString, keepsOld);
        QFETCH(QString, caption);
        TDeviceBench b(keepsOld);
        QList<int> pauses;
        test::CheckAfterTheWrite(b, kMany,
                                 {"AT$APN?", "AT$KEEPALIVE?", "AT$LOGIN?", "AT$PASSW?", "AT$SIMPIN?", "AT$PORT1?",
                                  "AT$PROFILE1?", "AT$ABONENT?", "AT$ABONSERVER?", "AT$ABONTIME?"},
                                 caption, {"mts-pass", "newpw", "2468"}, &pauses);
        // AT$SAVE's 10-second pause comes before the first question.
        QVERIFY(pauses.contains(10000));
        QCOMPARE(pauses.mid(pauses.indexOf(10000) + 1), QList<int>(10, 100));
    }

    // With the check off the write ends at AT$SAVE, as it always did.
    void noCheckWhenOff()
    {
        TDeviceBench b("APN");
        test::NoCheckWhenOff(b, {"Apn=new.apn"}, {"AT$APN=new.apn", "AT$LOGIN=mts", "AT$PASSW=****", "AT$SAVE"});
    }

    // --verify end to end: exit 1 naming the caption of what the core kept,
    // 0 when it holds everything; the write's status printed once.
    void verifyOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("keeps everything") << "" << 0 << QString::fromUtf8(kVerifyPassed);
        QTest::newRow("keeps its APN") << "APN" << 1 << "APN (имя точки доступа) (записано «a.ru», в устройстве «internet.mts.ru»)";
    }
    void verifyOnTheCommandLine()
    {
        QFETCH(QString, keepsOld);
        QFETCH(int, code);
        QFETCH(QString, shown);
        test::VerifyOnTheCommandLine(m_bin, m_sims, "assv030", keepsOld, {"Apn=a.ru", "AbonTime=20"}, code, shown,
                                     {"mts-pass"});
    }

    // In the window: Cancel sends nothing, keeps the marks and the link
    // watch; Write sends exactly the previewed commands, and with the menu's
    // check on the status ends with the check's text.
    void cancelAndWriteInTheWindow()
    {
        auto device = test::MakeAssv030();
        TForm1 form;
        test::OpenOnPort(form, device, form.miAssv30);
        TFrameAssv030* f = form.FrameAssv030;
        QTest::mouseClick(f->bReadSetAssv30, Qt::LeftButton);
        QTRY_VERIFY(f->Logic->ShownReads() == 1 && f->pAssv30->isEnabled());
        f->eApnAssv30->setFocus();
        f->eApnAssv30->end(false);
        QTest::keyClicks(f->eApnAssv30, "x");
        QVERIFY(f->bWriteSetAssv30->isEnabled());
        const TWritePreview expected = Assv30WritePreview(*f->Logic);
        QCOMPARE(expected.Rows.size(), 3);
        test::CancelThenWrite(form, *f, f->bWriteSetAssv30, *device, expected, [&] {
            QVERIFY(f->pAssv30->isEnabled());
            QVERIFY(f->Logic->Control(ac::lApnAssv30).Marked && f->Logic->Changed().ApnChanged);
            QCOMPARE(device->Value("APN"), QStringLiteral("internet.mts.ru"));
        });
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("internet.mts.rux"));
    }
};

QTEST_MAIN(TestAssv030WriteCheck)
#include "test_assv030_write_check.moc"
