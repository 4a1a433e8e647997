// Before a Halden write and after it: the preview lists exactly what the
// write then sends, Cancel in the window sends nothing and keeps every mark,
// a dry run sends nothing after the read, and the check after a write asks
// the written settings back while the modem is still in configuration mode,
// naming a setting the modem silently kept.
#include "cli_process.h"
#include "family_device_bench.h"
#include "clock.h"
#include "halden/frame_halden.h"
#include "halden/halden_model.h"
#include "halden/halden_session.h"
#include "halden_harness.h"
#include "panel_window.h"
#include "preview_window.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace orven;
using sim::THaldenModel;

namespace {

struct TDeviceBench : test::TFamilyDeviceBench<THaldenModel> {
    explicit TDeviceBench(const QString& keepsOld = QString())
        : TFamilyDeviceBench(HaldenFamilyDevice(), test::MakeHalden(), keepsOld)
    {
    }
};

const QStringList kAll{"Mode=RS485", "Band=3", "Power=-16", "NetKey=New.key", "Port=19200,8,E,2"};

} // namespace

class TestHaldenWriteCheck : public QObject {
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

    // The preview's commands are the write's, in order; its rows name what
    // changes, and their new values are what a read then finds.
    void previewIsWhatTheWriteSends_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("mode") << QStringList{"Mode=RS485"} << QStringList{"Mode"};
        QTest::newRow("band and power") << QStringList{"Power=-16", "Band=3"} << QStringList{"Band", "Power"};
        QTest::newRow("key") << QStringList{"NetKey=New.key"} << QStringList{"NetKey"};
        QTest::newRow("meter type") << QStringList{"Meter=8"} << QStringList{"Port"};
        QTest::newRow("everything") << kAll << QStringList{"Mode", "Band", "Power", "NetKey", "Port"};
    }
    void previewIsWhatTheWriteSends()
    {
        QFETCH(QStringList, sets);
        QFETCH(QStringList, fields);
        TDeviceBench b;
        test::PreviewIsWhatTheWriteSends(b, sets, fields, {"New.key"}, [](const TPreviewRow& r, IFamilyDevice& d) {
            return test::HeldValue(d, r.Field);
        });
    }

    // A dry run reads, applies and builds the preview: nothing after the read.
    void dryRunSendsNothingAfterTheRead()
    {
        TDeviceBench b;
        QVERIFY(b.Device->Read());
        QVERIFY(b.Apply(kAll));
        QVERIFY(!b.Device->NothingToWrite());
        QCOMPARE(b.Device->Preview().Rows.size(), 5);
        b.Device->Quiet();
        QCOMPARE(b.Sent(), test::HaldenReadQueries());
        QCOMPARE(b.Model->SavedValue("MODE"), QStringLiteral("ROUTER"));

        const QString port = m_sims.Start(m_bin, "halden");
        QVERIFY(!port.isEmpty());
        const test::TCliRun r = test::RunCli(m_bin, QStringList{"write", "--device", "halden", "--port", port,
                                                                "--dry-run", "--json"}
                                                        + QStringList{"--set", "Mode=RS485", "--set", "NetKey=New.key"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject(), (QJsonObject{{"Field", "Mode"}, {"Device", "ROUTER"}, {"New", "RS485"}}));
        QCOMPARE(rows[1].toObject(), (QJsonObject{{"Field", "NetKey"}, {"Device", "****"}, {"New", "****"}}));
        QVERIFY(r.err.contains("пробный запуск: ничего не записано"));
        QVERIFY(!r.err.contains("Запись настроек") && !r.out.contains("New.key") && !r.err.contains("New.key"));
    }

    // With the check on, the written settings are asked back right after
    // AT$SAVE, on the open port, and a setting the modem kept is named by
    // its caption (the key masked); the success status stays as it was.
    void checkAfterTheWrite_data()
    {
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<QString>("caption");
        QTest::newRow("keeps everything") << "" << "";
        QTest::newRow("keeps its mode") << "MODE" << "Режим работы (записано «RS485», в устройстве «ROUTER»)";
        QTest::newRow("keeps its band") << "BAND" << "Диапазон (записано «3», в устройстве «2»)";
        QTest::newRow("keeps its power") << "POWER" << "Мощность излучения (-16dBm .. 14dBm) (записано «-16»";
        QTest::newRow("keeps its key") << "NETKEY" << "Ключ доступа к сети (макc. 60 симв.) (записано «****», в устройстве «****»)";
        QTest::newRow("keeps its port") << "PORT1" << "Настройки интерфейса (записано «19200,8,E,2», в устройстве «9600,8,N,1»)";
    }
    void checkAfterTheWrite()
    {
        QFETCH(QString, keepsOld);
        QFETCH(QString, caption);
        TDeviceBench b(keepsOld);
        test::CheckAfterTheWrite(b, kAll, {"AT$MODE?", "AT$BAND?", "AT$POWER?", "AT$NETKEY?", "AT$PORT1?"}, caption,
                                 {"New.key", "orven-net"});
    }

    // With the check off the write ends at AT$SAVE, as it always did.
    void noCheckWhenOff()
    {
        TDeviceBench b("BAND");
        test::NoCheckWhenOff(b, {"Band=3"}, {"AT$BAND=3", "AT$SAVE"});
    }

    // --verify end to end: exit 1 naming the caption of what the modem kept,
    // 0 when it holds everything; the write's status printed once.
    void verifyOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("keeps everything") << "" << 0 << QString::fromUtf8(kVerifyPassed);
        QTest::newRow("keeps its band") << "BAND" << 1 << "Диапазон (записано «3», в устройстве «2»)";
    }
    void verifyOnTheCommandLine()
    {
        QFETCH(QString, keepsOld);
        QFETCH(int, code);
        QFETCH(QString, shown);
        test::VerifyOnTheCommandLine(m_bin, m_sims, "halden", keepsOld, {"Band=3", "Mode=RS485"}, code, shown,
                                     {"orven-net"});
    }

    // In the window: Cancel sends nothing, keeps the marks and the link
    // watch; Write sends exactly the previewed commands, and with the menu's
    // check on the status ends with the check's text.
    void cancelAndWriteInTheWindow()
    {
        auto device = std::make_shared<THaldenModel>(false);
        device->SetBannerDelay(100);
        TForm1 form;
        test::OpenOnPort(form, device, form.miHalden);
        TFrameHalden* f = form.FrameHalden;
        QTest::mouseClick(f->bReadSetHalden, Qt::LeftButton);
        QTRY_VERIFY(f->Logic->ShownReads() == 1 && f->pHalden->isEnabled());
        QTest::keyClick(f->cbModeHalden, Qt::Key_Down);
        QTest::keyClick(f->cbChannelHalden, Qt::Key_3);
        QVERIFY(f->bWriteSetHalden->isEnabled());
        const TWritePreview expected = HaldenWritePreview(*f->Logic);
        QCOMPARE(expected.Rows.size(), 2);
        test::CancelThenWrite(form, *f, f->bWriteSetHalden, *device, expected, [&] {
            QVERIFY(f->pHalden->isEnabled());
            QVERIFY(f->Logic->Control(hc::lModeHalden).Marked && f->Logic->Control(hc::lChannelHalden).Marked);
            QVERIFY(f->Logic->Changed().ModeChanged && f->Logic->Changed().BandChanged);
            QCOMPARE(device->Value("MODE"), QStringLiteral("ROUTER"));
        });
        QCOMPARE(device->SavedValue("MODE"), QStringLiteral("CANPROXY"));
    }
};

QTEST_MAIN(TestHaldenWriteCheck)
#include "test_halden_write_check.moc"
