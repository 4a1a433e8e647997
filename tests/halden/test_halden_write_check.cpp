// Before a Halden write and after it: the preview lists exactly what the
// write then sends, Cancel in the window sends nothing and keeps every mark,
// a dry run sends nothing after the read, and the check after a write asks
// the written settings back while the modem is still in configuration mode,
// naming a setting the modem silently kept.
#include "cli_process.h"
#include "clock.h"
#include "halden/frame_halden.h"
#include "halden/halden_model.h"
#include "halden/halden_session.h"
#include "halden_harness.h"
#include "job/family_device.h"
#include "job/secrets.h"
#include "link/transport.h"
#include "panel_window.h"
#include "recording_view.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include "traced_bench.h"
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

// The family's device, as the command line drives it, over a simulated modem
// on an in-process port.
struct TDeviceBench {
    explicit TDeviceBench(const QString& keepsOld = QString()) : Model(std::make_shared<THaldenModel>())
    {
        static int ports = 0;
        const QString port = QStringLiteral("SIM-HaldenCheck-%1").arg(++ports);
        Model->SetBannerDelay(40);
        sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        Model->SetFaults(faults);
        TPortRegistry::Instance().AddVirtual(port, Model);
        App.SetView(&View);
        App.Link.SetSelectedPort(port);
        Device = HaldenFamilyDevice().Make(App, QStringLiteral("halden"));
    }
    ~TDeviceBench()
    {
        App.SetView(nullptr);
        Device->Quiet();
    }
    bool Apply(const QStringList& sets)
    {
        for (const QString& set : sets) {
            QString reason;
            const TSettingDesc* s = FindSetting(Device->Table(), set.section('=', 0, 0));
            if (!s || !Device->Apply(*s, set.section('=', 1), reason))
                return false;
        }
        return true;
    }
    // The commands sent since the last ClearReceived, without the link
    // watch's "AT" and with secrets masked as the preview shows them.
    QStringList Sent() const
    {
        QStringList sent;
        for (const QString& c : test::CommandsWithoutAt(*Model))
            sent << MaskSecrets(c);
        return sent;
    }

    TAppCore App;
    test::TRecordingView View;
    std::shared_ptr<THaldenModel> Model;
    std::unique_ptr<IFamilyDevice> Device;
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
        QVERIFY(b.Device->Read());
        QVERIFY(b.Apply(sets));
        const TWritePreview preview = b.Device->Preview();
        QStringList shown;
        for (const TPreviewRow& r : preview.Rows)
            shown << r.Field;
        QCOMPARE(shown, fields);
        QCOMPARE(preview.Commands.last(), QStringLiteral("AT$SAVE"));
        QVERIFY(!PreviewText(preview).contains("New.key"));
        b.Device->Quiet();
        b.Model->ClearReceived();
        QVERIFY(b.Device->Write());
        QCOMPARE(b.Sent(), preview.Commands);

        QVERIFY(b.Device->Read());
        for (const TPreviewRow& r : preview.Rows) {
            const TSettingDesc& s = *FindSetting(b.Device->Table(), r.Field);
            QCOMPARE(ShownSettingValue(s, b.Device->DeviceValue(s), true), r.New);
        }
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
        QVERIFY(r.err.contains("dry run: nothing was written"));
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
        QVERIFY(b.Device->Read());
        QVERIFY(b.Apply(kAll));
        b.Device->Quiet();
        b.Model->ClearReceived();
        b.App.VerifyWrites = true;
        b.View.Statuses.clear();
        QVERIFY(b.Device->Write());
        const QStringList sent = b.Sent();
        const qsizetype save = sent.indexOf("AT$SAVE");
        QVERIFY(save > 0);
        QCOMPARE(sent.mid(save + 1),
                 (QStringList{"AT$MODE?", "AT$BAND?", "AT$POWER?", "AT$NETKEY?", "AT$PORT1?"}));
        const TVerifyReport report = b.App.VerifyReport();
        QVERIFY(report.Ran);
        QCOMPARE(report.Passed(), keepsOld.isEmpty());
        QCOMPARE(report.Differ.size(), keepsOld.isEmpty() ? 0 : 1);
        const QString text = VerifyText(report);
        QVERIFY2(caption.isEmpty() ? text == QString::fromUtf8(kVerifyPassed) : text.contains(caption), qPrintable(text));
        QVERIFY(!text.contains("New.key") && !text.contains("orven-net"));
        // The success status, then the check's.
        QCOMPARE(b.View.Statuses.mid(b.View.Statuses.size() - 2),
                 (QStringList{"Запись настроек завершилась успешно", text}));
        QVERIFY(!b.App.Link.IsOpen());
    }

    // With the check off the write ends at AT$SAVE, as it always did.
    void noCheckWhenOff()
    {
        TDeviceBench b("BAND");
        QVERIFY(b.Device->Read());
        QVERIFY(b.Apply({"Band=3"}));
        b.Device->Quiet();
        b.Model->ClearReceived();
        b.App.SetVerifyReport(TVerifyReport{});
        QVERIFY(b.Device->Write());
        QCOMPARE(b.Sent(), (QStringList{"AT$BAND=3", "AT$SAVE"}));
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
        QVERIFY(!b.App.VerifyReport().Ran);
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
        QStringList sim{"--model", "halden", "--banner-delay", "50"};
        if (!keepsOld.isEmpty())
            sim << "--keeps-old" << keepsOld;
        const QString port = m_sims.StartWith(m_bin, sim);
        QVERIFY(!port.isEmpty());
        const test::TCliRun r = test::RunCli(
            m_bin, {"write", "--device", "halden", "--port", port, "--set", "Band=3", "--set", "Mode=RS485", "--verify"});
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + r.out + r.err));
        QVERIFY2(r.out.contains(shown), qPrintable(r.out));
        QCOMPARE((r.out + r.err).count("Запись настроек завершилась успешно"), 1);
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

        form.miAskBeforeWrite->setChecked(true);
        int asked = 0;
        form.PreviewOverride = [&](TfWritePreview& d) {
            ++asked;
            [&] { QCOMPARE(d.Changes->rowCount(), expected.Rows.size()); }();
            return int(QDialog::Rejected);
        };
        device->ClearReceived();
        QTest::mouseClick(f->bWriteSetHalden, Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(f->ReadJob.Running());
        QVERIFY(f->pHalden->isEnabled() && f->bWriteSetHalden->isEnabled());
        QVERIFY(f->Logic->Control(hc::lModeHalden).Marked && f->Logic->Control(hc::lChannelHalden).Marked);
        QVERIFY(f->Logic->Changed().ModeChanged && f->Logic->Changed().BandChanged);
        QCOMPARE(test::CommandsWithoutAt(*device), QStringList());
        QCOMPARE(device->Value("MODE"), QStringLiteral("ROUTER"));

        form.miVerifyWrites->setChecked(true);
        form.PreviewOverride = [&](TfWritePreview&) {
            ++asked;
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(f->bWriteSetHalden, Qt::LeftButton);
        QTRY_VERIFY(!f->WriteJob.Running());
        QCOMPARE(asked, 2);
        QCOMPARE(form.StatusPanel0->text(), QString::fromUtf8(kVerifyPassed));
        QCOMPARE(test::CommandsWithoutAt(*device).mid(0, expected.Commands.size()), expected.Commands);
        QCOMPARE(device->SavedValue("MODE"), QStringLiteral("CANPROXY"));
        form.miVerifyWrites->setChecked(false);
    }
};

QTEST_MAIN(TestHaldenWriteCheck)
#include "test_halden_write_check.moc"
