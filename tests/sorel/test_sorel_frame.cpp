// The Sorel panel in the main window, offscreen, against the simulated Enfora
// 1318, Sorel and ASSV030 firmware: the device menu shows the panel, the read
// button picks its job (and the reboot-wait dialog) from the device type, a
// meter type fills the port lists, the write stores them, and the signal test
// runs and stops through its buttons.
#include "clock.h"
#include "link/transport.h"
#include "panel_window.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include "shell/write_set_wait_unit.h"
#include "sorel/frame_sorel.h"
#include "sorel/sorel_model.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orven;
using sim::TAssv30FwModel;
using sim::TSignalSample;
using sim::TSorelModel;
using sim::TSorelState;

// Lets QTest::addColumn and QFETCH carry a TSignalSample in the data table of signalLook. The
// macro has to stay at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(TSignalSample)

namespace {

// Modems as they leave the simulator: configured at 9600 baud, 8N1.
std::shared_ptr<TSorelModel> ConfiguredModem(TSorelModel::TKind kind)
{
    return std::make_shared<TSorelModel>(kind);
}

// What the reboot-wait dialog showed while a click ran ("" when it stayed hidden).
struct TDialogSeen {
    // Doubles as the "already seen" flag: ClickWatchingDialog fills it once and ignores the dialog
    // while it is not empty.
    QString Text;
    // Stays 0 together with an empty Text, which is what the tests compare with when no dialog is
    // expected.
    int Seconds = 0;
};

} // namespace

// QtTest runs the private slots as tests and feeds each one the rows of its _data slot. Every test
// builds its own model and window on the stack. What outlives a row is m_port, the ports already
// registered and the static settings (Clock scales, default locale, TForm1::StateFile), so a test
// that changes one of those has to think of the next.
class TestSorelFrame : public QObject {
    Q_OBJECT

    int m_port = 0;

    // Registers `device` under a new port name and opens the main window on it
    // with the device type of the menu item `menu` (reached from another panel).
    struct TWindow {
        TForm1 Form;
        TFrameSorel* Frame = nullptr;
        // Texts of the information boxes, gathered from Open until the end of the test.
        QStringList Infos;
    };
    // Fills a window owned by the caller instead of returning one, because the ShowMessage handler
    // set at the end keeps a reference to w. A failed check in here returns only from Open, so
    // callers must test currentTestFailed() before they use w.Frame, which may still be null.
    void Open(TWindow& w, const std::shared_ptr<sim::TDeviceModel>& device, int menu)
    {
        // The counter grows over all rows of all tests, since one test object serves them all.
        // Each window thus gets a port name of its own and cannot pick up the model of an earlier
        // row.
        const QString name = QStringLiteral("SIM-GuiSorel-%1").arg(++m_port);
        TPortRegistry::Instance().AddVirtual(name, device);
        TForm1& form = w.Form;
        form.show();
        // Comes after AddVirtual, because the loop below expects to find the new port among the
        // actions of this menu.
        form.miComPortClick();
        QAction* port = nullptr;
        for (QAction* a : form.miComPort->actions())
            if (a->text() == name)
                port = a;
        QVERIFY(port);
        form.MenuPortClick(port);
        // Starts from another panel with the Sorel one hidden, so that the visibility checks below
        // prove that the menu item made the switch.
        form.miVantaClick();
        QVERIFY(!form.FrameSorel->isVisible());
        // The tests pass 0, 2 or 8. Any number other than 0 and 2 takes the firmware item, and the
        // comparison with SelectedDevice() then fails unless it is the number of that item.
        QAction* item = menu == 0 ? form.miEnfora : menu == 2 ? form.miSorel : form.miAssv030Firmware;
        item->trigger();
        QCOMPARE(form.SelectedDevice(), menu);
        w.Frame = form.FrameSorel;
        QVERIFY(w.Frame->isVisible());
        QVERIFY(!form.FrameVanta->isVisible());
        // Catches the texts so that a test can compare them at its end. The reference to w means
        // that the window must stay where it is.
        w.Frame->ShowMessage = [&w](const QString& text) { w.Infos << text; };
    }

    // Clicks `button` and notes what the reboot-wait dialog showed meanwhile
    // (the click returns only when a modal dialog has been closed by the job).
    static TDialogSeen ClickWatchingDialog(TForm1& form, QPushButton* button)
    {
        TDialogSeen seen;
        QTimer watch;
        watch.setInterval(5);
        // A modal dialog runs its own event loop inside the click, and that loop fires this timer.
        // The captured locals stay valid because watch is destroyed when the function returns. A
        // click that returns without running an event loop never fires the timer and leaves seen
        // empty.
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            // Only the first sighting is kept, so a text or number of seconds that changes later
            // while the dialog is up does not show in the result.
            if (seen.Text.isEmpty() && form.fWriteSetWait->isVisible()) {
                seen.Text = form.fWriteSetWait->Label1->text();
                seen.Seconds = form.fWriteSetWait->WaitSeconds;
            }
        });
        watch.start();
        QTest::mouseClick(button, Qt::LeftButton);
        return seen;
    }

    static void ReadDone(TWindow& w, const QString& status)
    {
        // Waits for both the end of the job and the reopened panel before comparing the status,
        // since the job may still be running when the click returns.
        QTRY_VERIFY(!w.Frame->ReadJob.Running() && w.Frame->pSorel->isEnabled());
        QCOMPARE(w.Form.StatusPanel0->text(), status);
        QVERIFY(!w.Form.fWriteSetWait->isVisible());
    }

    static void ChooseMeter(TFrameSorel* f, const QString& meter)
    {
        // Rejects the first entry as well as a meter that is not in the list, for which findText
        // gives -1.
        const int i = f->sDeviceSorel->findText(meter);
        QVERIFY(i > 0);
        f->sDeviceSorel->setCurrentIndex(i);
        // QComboBox emits activated() only when a user picks an entry, not for setCurrentIndex(),
        // so the signal is sent by hand to act as a real choice.
        emit f->sDeviceSorel->activated(i);
    }

private slots:
    void initTestCase()
    {
        // Set once before the first test: pauses are scaled to nothing and timeouts to a tenth,
        // which keeps the simulated exchanges short.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.1);
    }

    // Runs after every row, failed ones too, so the Russian locale that signalLook sets cannot
    // leak into the next row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readChooseWriteSignal_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("readStatus");
        QTest::addColumn<QString>("readDialog");   // the reboot-wait text of the read ("": none)
        QTest::addColumn<QString>("writeDialog");  // and of the write
        QTest::addColumn<QStringList>("infos");     // information boxes shown
        // Taken from the frame's own constant, so the expected text follows a change of its
        // wording.
        const QString fw = QString::fromUtf8(TFrameSorel::kFirmwareWaitText);
        const QString done = QStringLiteral("Чтение конфигурации завершено успешно");
        QTest::newRow("Enfora 1318") << 0 << "enfora" << done << "" << "" << QStringList();
        QTest::newRow("Sorel") << 2 << "sorel" << done << "" << "" << QStringList();
        // The one row whose first read does not end in success, and the one whose write brings up
        // the wait dialog.
        QTest::newRow("Sorel never configured") << 2 << "unconfigured" << "Модем не настроен" << ""
                                                << "Перезагрузите устройство!!!" << QStringList();
        // The one row with a wait dialog on reading and with an information box.
        QTest::newRow("ASSV030 firmware") << 8 << "assv030-fw" << done << fw << ""
                                          << QStringList{"Не забудьте установить переключатель П1:1 в положение ON"};
    }

    void readChooseWriteSignal()
    {
        QFETCH(int, menu);
        QFETCH(QString, model);
        QFETCH(QString, readStatus);
        QFETCH(QString, readDialog);
        QFETCH(QString, writeDialog);
        QFETCH(QStringList, infos);
        // Exactly one of these two is set for a row. The later checks on fw and modem use that to
        // tell the firmware from the modems.
        std::shared_ptr<TSorelModel> modem;
        std::shared_ptr<TAssv30FwModel> fw;
        if (model == "assv030-fw") {
            fw = std::make_shared<TAssv30FwModel>();
            // Holds the boot banner back, which gives the 5 ms polling in ClickWatchingDialog time
            // to see the wait dialog.
            fw->SetBannerDelay(200);
        } else {
            modem = ConfiguredModem(model == "enfora" ? TSorelModel::Enfora : TSorelModel::Sorel);
            if (model == "unconfigured")
                modem->SetNotConfigured();
        }
        TWindow w;
        // The two pointer types do not convert to each other, so one side is cast to the common
        // base to give the conditional expression a type.
        Open(w, fw ? std::shared_ptr<sim::TDeviceModel>(fw) : modem, menu);
        if (QTest::currentTestFailed())
            return;
        TFrameSorel* f = w.Frame;
        // Before the first read only the read button is open; writing and the signal test depend
        // on its result.
        QVERIFY(f->bReadSetSorel->isEnabled());
        QVERIFY(!f->pSetPortSorel->isEnabled());
        QVERIFY(!f->bWriteSetSorel->isEnabled());
        QVERIFY(!f->pSingalSorel->isEnabled());

        // Read: the firmware's read waits for the boot behind its own dialog.
        TDialogSeen seen = ClickWatchingDialog(w.Form, f->bReadSetSorel);
        QCOMPARE(seen.Text, readDialog);
        QCOMPARE(seen.Seconds, readDialog.isEmpty() ? 0 : TFrameSorel::kFirmwareWaitSeconds);
        ReadDone(w, readStatus);
        QCOMPARE(f->eImeiSorel->text(), f->Logic->Imei());
        QVERIFY(!f->eImeiSorel->text().isEmpty());
        if (model == "unconfigured") {
            // There are no stored settings to show, so no speed is selected. The meter type stays
            // open, because choosing one is the way to a first write.
            QCOMPARE(f->sSpeedSorel->currentIndex(), -1);
            QVERIFY(f->sDeviceSorel->isEnabled());
            QVERIFY(!f->bWriteSetSorel->isEnabled());
            QVERIFY(!f->pSingalSorel->isEnabled());
        } else {
            // A configured modem reads back as the advanced entry, with the port lists open for
            // editing and the speed the simulator holds.
            QCOMPARE(f->sDeviceSorel->currentText(), QStringLiteral("Расширенные настройки"));
            QVERIFY(f->pOtherSetPortSorel->isEnabled());
            QCOMPARE(f->sSpeedSorel->currentText(), QStringLiteral("9600"));
            QVERIFY(f->bWriteSetSorel->isEnabled());
            QVERIFY(f->bSignalDiagStartSorel->isEnabled());
        }

        // A meter type fills the lists and closes them; writing opens.
        ChooseMeter(f, QStringLiteral("СПТ-941"));
        // The meter's 2400 differs from the 9600 just read, so the checks after the write cannot
        // pass on the old value.
        QCOMPARE(f->sSpeedSorel->currentText(), QStringLiteral("2400"));
        QCOMPARE(f->sBitSorel->currentText(), QStringLiteral("8"));
        QCOMPARE(f->sStopBitSorel->currentText(), QStringLiteral("1"));
        QCOMPARE(f->sParitySorel->currentText(), QStringLiteral("None"));
        QVERIFY(!f->pOtherSetPortSorel->isEnabled());
        QVERIFY(f->bWriteSetSorel->isEnabled());

        // Must be set before the click that starts the write. It is taken back after the write, so
        // that the second read and the signal test meet a modem without this banner.
        if (modem)
            modem->SetBannerOnOpen(model == "unconfigured");  // the user restarts the modem when asked
        seen = ClickWatchingDialog(w.Form, f->bWriteSetSorel);
        QCOMPARE(seen.Text, writeDialog);
        // The restart wait of a write has its own length, apart from the kFirmwareWaitSeconds of
        // the firmware read.
        QCOMPARE(seen.Seconds, writeDialog.isEmpty() ? 0 : 30);
        QTRY_VERIFY(!f->WriteJob.Running());
        QCOMPARE(w.Form.StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
        QTRY_VERIFY(f->pSorel->isEnabled());
        if (fw) {
            // Asks the simulated device rather than the panel, which would show 2400 even if
            // nothing had been stored. The firmware model gives the value as text, the modem model
            // as a number.
            QCOMPARE(fw->Field("baudrate"), QStringLiteral("2400"));
        } else {
            QCOMPARE(modem->Saved().Ipr, 2400);
            modem->SetBannerOnOpen(false);
        }

        // Read back, then the signal test through its two buttons.
        if (fw)
            fw->PowerCycle();
        // The firmware was just power-cycled, so its read has to wait for the boot again and show
        // the same dialog as the first time.
        seen = ClickWatchingDialog(w.Form, f->bReadSetSorel);
        QCOMPARE(seen.Text, readDialog);
        // Success is expected in every row now, also for the modem that began unconfigured,
        // because the write has given it settings.
        ReadDone(w, QStringLiteral("Чтение конфигурации завершено успешно"));
        QCOMPARE(f->sSpeedSorel->currentText(), QStringLiteral("2400"));
        QVERIFY(f->pSingalSorel->isEnabled());
        QVERIFY(f->bSignalDiagStartSorel->isEnabled());
        QVERIFY(!f->bSignalDiagStopSorel->isEnabled());
        QTest::mouseClick(f->bSignalDiagStartSorel, Qt::LeftButton);
        // Not polled: the job has to be running by the time the click returns.
        QVERIFY(f->SignalJob.Running());
        // The panel as a whole stays enabled, because a disabled parent would also disable the
        // Stop button. The other controls are therefore closed one by one.
        QVERIFY(f->pSorel->isEnabled());
        QVERIFY(f->bSignalDiagStopSorel->isEnabled());
        // The casts give the braced list a single element type, which the range-for needs to
        // deduce it. The object name in the message tells which control failed.
        for (QWidget* off : {static_cast<QWidget*>(f->bSignalDiagStartSorel), static_cast<QWidget*>(f->bReadSetSorel),
                             static_cast<QWidget*>(f->bWriteSetSorel), static_cast<QWidget*>(f->pSetPortSorel),
                             static_cast<QWidget*>(f->bClearIpSorel)})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        // The labels are compared right after the first sample arrives, without waiting again.
        // This relies on the sample and its display being updated before control comes back here.
        QTRY_VERIFY(!f->Logic->Signals.isEmpty());
        QCOMPARE(f->lOperatorSorel->text(), QStringLiteral("Оператор мобильной связи: MegaFon"));
        QCOMPARE(f->pbSignalLevelSorel->value(), 16);
        QCOMPARE(f->eIpAddressSorel->text(), fw ? QString() : QStringLiteral("010.020.030.040"));
        QTest::mouseClick(f->bSignalDiagStopSorel, Qt::LeftButton);
        // Stop closes at once, while the job itself may need a little longer to end, hence the
        // polling on the next line.
        QVERIFY(!f->bSignalDiagStopSorel->isEnabled());
        QTRY_VERIFY(!f->SignalJob.Running());
        QVERIFY(f->bSignalDiagStartSorel->isEnabled());
        QVERIFY(f->bReadSetSorel->isEnabled());
        QVERIFY(!w.Form.App_.Busy());
        // Compared last so that it covers both reads, the write and the signal test. The firmware
        // row expects its reminder once, although it reads twice.
        QCOMPARE(w.Infos, infos);
    }

    // Write asks first. Cancel sends nothing and leaves the panel as it was
    // (the meter type, the lists, the buttons, the status); Write then sends,
    // and with the check on the status bar ends with the check's result.
    void previewCancelThenWriteAndCheck_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("always");  // a part of what the dialog names as always sent
        QTest::newRow("Sorel") << 2 << "сетевой профиль";
        QTest::newRow("ASSV030 firmware") << 8 << "AT$VZLWRITE";
    }

    void previewCancelThenWriteAndCheck()
    {
        QFETCH(int, menu);
        QFETCH(QString, always);
        // Only the model assigned to device gets a port; the other one is built but stays
        // unconnected.
        std::shared_ptr<sim::TDeviceModel> device;
        auto fw = std::make_shared<TAssv30FwModel>();
        auto modem = ConfiguredModem(TSorelModel::Sorel);
        if (menu == 8) {
            fw->SetBannerDelay(200);
            device = fw;
        } else {
            device = modem;
        }
        TWindow w;
        Open(w, device, menu);
        if (QTest::currentTestFailed())
            return;
        TFrameSorel* f = w.Frame;
        ClickWatchingDialog(w.Form, f->bReadSetSorel);
        ReadDone(w, QStringLiteral("Чтение конфигурации завершено успешно"));
        ChooseMeter(f, QStringLiteral("СПТ-941"));
        // The preceding test writes without a preview; here the question is switched on through
        // the menu item before the first write.
        w.Form.miAskBeforeWrite->setChecked(true);

        QStringList rows;
        QString alwaysShown;
        int asked = 0;
        // Takes the place of the user: it gets the filled dialog, copies what it shows and returns
        // the result code. Columns 0, 1 and 2 hold the name, the old value and the new value,
        // giving for example "Скорость передачи: 9600 -> 2400".
        w.Form.PreviewOverride = [&](TfWritePreview& d) {
            ++asked;
            rows.clear();
            for (int i = 0; i < d.Changes->rowCount(); ++i)
                rows << d.Changes->item(i, 0)->text() + ": " + d.Changes->item(i, 1)->text() + " -> "
                            + d.Changes->item(i, 2)->text();
            alwaysShown = d.AlwaysSent->text();
            return int(QDialog::Rejected);
        };
        // Drops the traffic of the read, so that an empty list after Cancel proves that the write
        // sent nothing.
        device->ClearReceived();
        const QString status = w.Form.StatusPanel0->text();
        const int readState = f->Logic->ReadStateValue();
        QTest::mouseClick(f->bWriteSetSorel, Qt::LeftButton);
        QCOMPARE(asked, 1);
        // One row only: the meter sets 8 data bits, 1 stop bit and no parity, which the device
        // already has, so just the speed counts as a change.
        QCOMPARE(rows, QStringList{QStringLiteral("Скорость передачи: 9600 -> 2400")});
        QVERIFY2(alwaysShown.contains(always, Qt::CaseInsensitive), qPrintable(alwaysShown));
        // Checked without polling, as a cancelled write must not have left a job behind when the
        // click returns.
        QVERIFY(!f->WriteJob.Running());
        QCOMPARE(device->Received(), QStringList());
        QCOMPARE(f->sDeviceSorel->currentText(), QStringLiteral("СПТ-941"));
        QCOMPARE(f->sSpeedSorel->currentText(), QStringLiteral("2400"));
        QVERIFY(f->bWriteSetSorel->isEnabled());
        QVERIFY(f->pSorel->isEnabled());
        QVERIFY(!w.Form.App_.Busy());
        QCOMPARE(w.Form.StatusPanel0->text(), status);
        QCOMPARE(f->Logic->ReadStateValue(), readState);

        QTemporaryDir dir;
        // Redirected before the check is switched on, so that window state saved from here on goes
        // to a temporary file.
        TForm1::StateFile = dir.filePath(QStringLiteral("window.ini"));
        w.Form.miVerifyWrites->setChecked(true);
        w.Form.PreviewOverride = [&](TfWritePreview&) {
            ++asked;
            return int(QDialog::Accepted);
        };
        // The meter is not chosen again: this write uses the selection that Cancel had to leave in
        // place.
        QTest::mouseClick(f->bWriteSetSorel, Qt::LeftButton);
        QCOMPARE(asked, 2);
        QTRY_VERIFY(!f->WriteJob.Running());
        QTRY_VERIFY(f->pSorel->isEnabled());
        // With the check switched on, the final status is the result of the check and not the
        // usual text of a finished write.
        QCOMPARE(w.Form.StatusPanel0->text(), QString::fromUtf8(kVerifyPassed));
        if (menu == 8)
            QCOMPARE(fw->Field("baudrate"), QStringLiteral("2400"));
        else
            QCOMPARE(modem->Saved().Ipr, 2400);
        w.Form.miVerifyWrites->setChecked(false);
        // StateFile is static and would otherwise keep pointing into the temporary directory,
        // which is deleted when this function returns.
        TForm1::StateFile.clear();
    }

    // The ASSV030 firmware read on a port that does not open: the job gives up
    // at once and closes its 60-second reboot-wait dialog itself.
    void firmwareReadPortFails()
    {
        const QString path = QStringLiteral("/dev/orven-no-such-port");
        TPortRegistry::Instance().AddPath(path);
        TForm1 form;
        test::ChoosePort(form, path);
        form.miAssv030FirmwareClick();
        TFrameSorel* f = form.FrameSorel;
        // Once the job has ended, a dialog still up was left behind: noted and
        // closed here, so that the click returns.
        bool leftOpen = false;
        QTimer watch;
        // An interval of 0 fires on every pass of the event loop, so a forgotten dialog holds up
        // the click only briefly.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            // A dialog that is visible while no job runs counts as left behind. The job must
            // therefore already be running when the dialog's event loop starts.
            if (!f->ReadJob.Running() && form.fWriteSetWait->isVisible()) {
                leftOpen = true;
                form.fWriteSetWait->close();
            }
        });
        watch.start();
        QTest::mouseClick(f->bReadSetSorel, Qt::LeftButton);
        watch.stop();
        QTRY_VERIFY(!f->ReadJob.Running() && f->pSorel->isEnabled());
        QVERIFY(!leftOpen);
        QVERIFY(!form.fWriteSetWait->isVisible());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Соединение с COM портом не удалось"));
        QVERIFY(!form.App_.Busy());
        // Nothing was read, so writing has to stay closed.
        QVERIFY(!f->bWriteSetSorel->isEnabled());
    }

    // Choosing another device or port while the test runs stops it and lets
    // the port go.
    void signalStopsOnSwitch_data()
    {
        QTest::addColumn<bool>("port");
        QTest::newRow("another device") << false;
        QTest::newRow("the port again") << true;
    }

    void signalStopsOnSwitch()
    {
        QFETCH(bool, port);
        auto modem = ConfiguredModem(TSorelModel::Sorel);
        TWindow w;
        Open(w, modem, 2);
        if (QTest::currentTestFailed())
            return;
        TFrameSorel* f = w.Frame;
        QTest::mouseClick(f->bReadSetSorel, Qt::LeftButton);
        ReadDone(w, QStringLiteral("Чтение конфигурации завершено успешно"));
        QTest::mouseClick(f->bSignalDiagStartSorel, Qt::LeftButton);
        QTRY_VERIFY(!f->Logic->Signals.isEmpty());
        // Choosing the port that is already checked counts as a switch too and must stop the test
        // just as another device does.
        if (port)
            w.Form.MenuPortClick(w.Form.PortGroup->checkedAction());
        else
            w.Form.miVantaClick();
        // Not polled, unlike after the Stop button: the switch itself has to end the job and close
        // the link before it returns.
        QVERIFY(!f->SignalJob.Running());
        QVERIFY(!w.Form.App_.Link.IsOpen());
        QVERIFY(!w.Form.App_.Busy());
    }

    // What one result of the signal test looks like, under a locale with a
    // decimal comma.
    void signalLook_data()
    {
        QTest::addColumn<TSignalSample>("sample");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("image");
        const QString ip = QStringLiteral("$NETIP: \"010.020.030.040\"");
        // The expected values follow from the two CSQ numbers: 16 of 32 is 50,00 %, 1 of 7 is
        // 14,29 %, and -113 + 2 * 16 gives -81 dBm.
        QTest::newRow("16,1") << TSignalSample{"+COPS: 0,0,\"MTS\"", "+CSQ: 16,1", ip} << "Уровень сигнала:   50,00%"
                              << "Ошибки:   14,29%" << "-81 dBm" << 1;
        // 99 stands for "not known" in both CSQ fields. It must give zeros and a text in the
        // tooltip, not percentages far above 100.
        QTest::newRow("no measurement") << TSignalSample{"+COPS: 0,0,\"MTS\"", "+CSQ: 99,99", ip}
                                        << "Уровень сигнала:   0,00%" << "Ошибки:   0,00%" << "нет измерения" << 1;
        // The operator answer is the same as in the other rows; only the all-zero address differs
        // in kind, and it is what turns the picture to 0. An error value of 7 is the top of its
        // scale, 100 %.
        QTest::newRow("weakest, not registered")
            << TSignalSample{"+COPS: 0,0,\"MTS\"", "+CSQ: 0,7", "$NETIP: \"000.000.000.000\""}
            << "Уровень сигнала:   0,00%" << "Ошибки:   100,00%" << "-113 dBm" << 0;
        // The strongest reading stays below 100 %: 31 of 32 is 96,875, shown as 96,88, and -113 +
        // 2 * 31 gives -51 dBm.
        QTest::newRow("strongest") << TSignalSample{"+COPS: 0,0,\"MTS\"", "+CSQ: 31,0", ip}
                                   << "Уровень сигнала:   96,88%" << "Ошибки:   0,00%" << "-51 dBm" << 1;
    }

    void signalLook()
    {
        QFETCH(TSignalSample, sample);
        QFETCH(QString, level);
        QFETCH(QString, errors);
        QFETCH(QString, toolTip);
        QFETCH(int, image);
        // Set before the window is built, so everything it formats uses the decimal comma.
        // cleanup() puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::Russian));
        auto modem = ConfiguredModem(TSorelModel::Sorel);
        modem->SetSignal({sample});
        TWindow w;
        Open(w, modem, 2);
        if (QTest::currentTestFailed())
            return;
        TFrameSorel* f = w.Frame;
        QTest::mouseClick(f->bReadSetSorel, Qt::LeftButton);
        ReadDone(w, QStringLiteral("Чтение конфигурации завершено успешно"));
        // No picture before the first result, so the one compared below must come from the signal
        // test.
        QVERIFY(f->iRegistrationSorel->pixmap().isNull());
        QTest::mouseClick(f->bSignalDiagStartSorel, Qt::LeftButton);
        QTRY_VERIFY(!f->Logic->Signals.isEmpty());
        QCOMPARE(f->lSignalLevelSorel->text(), level);
        QCOMPARE(f->lSignalErrorsSorel->text(), errors);
        QCOMPARE(f->pbSignalLevelSorel->toolTip(), toolTip);
        QCOMPARE(f->Logic->Control(sc::iRegistrationSorel).Image, image);
        QCOMPARE(f->iRegistrationSorel->pixmap().toImage(), TFrameSorel::RegistrationPicture(image).toImage());
        // 1 - image is the other picture. Without this check the comparison above would also pass
        // if both pictures were the same or empty.
        QVERIFY(f->iRegistrationSorel->pixmap().toImage() != TFrameSorel::RegistrationPicture(1 - image).toImage());
        // Closing the window stops the test and lets the port go.
        w.Form.close();
        // The form is a member of w and outlives its closing, so its job and widgets can still be
        // examined and clicked below.
        QTRY_VERIFY(!f->SignalJob.Running());
        QVERIFY(!w.Form.App_.Busy());

        // "Очистить" puts the look back.
        QTest::mouseClick(f->bClearIpSorel, Qt::LeftButton);
        // The captions go back to their bare text without a value, and the picture and tooltip to
        // empty, as they were before the first sample.
        QCOMPARE(f->lSignalLevelSorel->text(), QStringLiteral("Уровень сигнала:"));
        QCOMPARE(f->lOperatorSorel->text(), QStringLiteral("Оператор мобильной связи:"));
        QCOMPARE(f->eIpAddressSorel->text(), QString());
        QCOMPARE(f->pbSignalLevelSorel->value(), 0);
        QVERIFY(f->iRegistrationSorel->pixmap().isNull());
        QCOMPARE(f->pbSignalLevelSorel->toolTip(), QString());
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSorelFrame)
#include "test_sorel_frame.moc"
