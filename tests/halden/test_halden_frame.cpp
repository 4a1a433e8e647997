// The Halden panel in the main window, offscreen, against a simulated Halden:
// pick the port and the device through the window's handlers, read through
// the reboot-wait dialog (closed by the job on the banner), edit with the
// keyboard and see the marks, write, read back, save and load the network
// settings, and end the link watch by a port and a device switch.
#include "clock.h"
#include "halden/frame_halden.h"
#include "halden/halden_model.h"
#include "link/transport.h"
#include "shell/main.h"
#include "shell/write_set_wait_unit.h"
#include "panel_window.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using sim::THaldenModel;

// Drives the real window with mouse and key events and compares both what the widgets show and
// what the simulated device has saved. Each typing row and the long scenario build their own
// device and form, so a count of reads starts from zero in each. Both go through Read, because the
// settings can be edited only after a successful read. The long scenario is one chain: its write
// leaves the values that the second read expects, the save and load work on those, and the last
// part needs the link watch that a read leaves running.
class TestHaldenFrame : public QObject {
    Q_OBJECT

    static bool ShownChanged(QLabel* l)
    {
        // Both signs are required: bold alone or green alone doesn't count as a change mark.
        return l->font().bold() && l->palette().color(QPalette::WindowText) == QColor(0, 125, 0);
    }
    static bool ShownInvalid(QWidget* w)
    {
        return w->palette().color(QPalette::Base) == QColor(255, 62, 62)
               && w->palette().color(QPalette::Text) == QColor(Qt::white);
    }
    // `reads` is the running total of reads this form has shown, not a count for this call: a
    // caller passes 1, then 2, then 3. Waiting for the total keeps a result left from an earlier
    // read from passing as the new one.
    static void Read(TForm1& form, int reads)
    {
        TFrameHalden* f = form.FrameHalden;
        // Shows the reboot-wait dialog modally; the job closes it on the banner.
        QTest::mouseClick(f->bReadSetHalden, Qt::LeftButton);
        // The click returns only after the modal dialog has ended, so it must be gone by now. The
        // values and the unlocked panel may come later, hence the retrying check that follows.
        QVERIFY(!form.fWriteSetWait->isVisible());
        QTRY_VERIFY(f->Logic->ShownReads() == reads && f->pHalden->isEnabled());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));
    }

private slots:
    // The scale is set through a static call, so once before the first test is enough for every
    // form made later.
    void initTestCase() { Clock::SetPauseScale(0); }

    void typeOverSelection_data()
    {
        // Keys typed over a selection replace it, in the edits whose key filter
        // or length limit depends on what they hold (see TTypingCase).
        test::AddTypingColumns();
        // The columns are the setting, the value held, the selection, the keys typed, the text
        // then shown and the value to be written. "all<" selects everything with the caret at the
        // start, where a filter that looks at the caret alone would judge "-" differently from
        // "all".
        QTest::newRow("power, all, caret at the start") << "POWER" << "10" << "all<" << "-5" << "-5" << "-5";
        QTest::newRow("power, all, caret at the end") << "POWER" << "10" << "all" << "-5" << "-5" << "-5";
        QTest::newRow("power, all, digits") << "POWER" << "10" << "all" << "12" << "12" << "12";
        QTest::newRow("power, all of a negative one") << "POWER" << "-5" << "all<" << "-12" << "-12" << "-12";
        // "1+1" selects one character from position 1, the 5 of "-5". Typing 14 there gives "-14",
        // which just fits the limit of three characters.
        QTest::newRow("power, its sign kept") << "POWER" << "-5" << "1+1" << "14" << "-14" << "-14";
        // "1-1" covers the same character as "1+1" but with the caret at its start: in "10" the 0
        // is replaced, giving "12".
        QTest::newRow("power, last digit") << "POWER" << "10" << "1-1" << "2" << "12" << "12";
        QTest::newRow("power, first digit over a minus") << "POWER" << "14" << "0+1" << "-" << "-4" << "-4";
        // The "-" is refused and leaves the 5 selected, so the 3 that follows replaces it: "-3",
        // not "-53".
        QTest::newRow("power, a second minus refused") << "POWER" << "-5" << "1+1" << "-3" << "-3" << "-3";
        QTest::newRow("key, all") << "NETKEY" << "orven-net.01" << "all" << "ab_c" << "abc" << "abc";
        QTest::newRow("key, part") << "NETKEY" << "orven-net.01" << "6+3" << "lan" << "orven-lan.01" << "orven-lan.01";
        // The key is already at its limit of 60. Five characters go and five come, 10 + 5 + 45 =
        // 60, so the limit must count the text without the selection.
        QTest::newRow("key, part at its limit") << "NETKEY" << QString(60, 'k') << "10-5" << "abcde"
                                                << QString(10, 'k') + "abcde" + QString(45, 'k')
                                                << QString(10, 'k') + "abcde" + QString(45, 'k');
        // None of the four letters is accepted, so the text stays as read. The last column is
        // empty because nothing is left to write.
        QTest::newRow("key, refused keys keep the selection") << "NETKEY" << "orven-net.01" << "all" << "ключ"
                                                              << "orven-net.01" << "";
    }

    void typeOverSelection()
    {
        const test::TTypingCase c = test::FetchTypingCase();
        auto device = std::make_shared<THaldenModel>(false);
        device->SetBannerDelay(100);
        // The value has to be in the device before the read, as the read is what brings it to the
        // panel.
        device->SetValue(c.Setting, c.Held);
        TForm1 form;
        test::OpenOnPort(form, device, form.miHalden);
        TFrameHalden* f = form.FrameHalden;
        Read(form, 1);
        const bool power = c.Setting == "POWER";
        // The keys go to the spin box itself, while its text and selection belong to the line edit
        // inside. QAbstractSpinBox keeps lineEdit() protected, so the edit is found as a child.
        QWidget* target = power ? static_cast<QWidget*>(f->ePowerHalden) : f->eAccessKeyHalden;
        QLineEdit* text = power ? f->ePowerHalden->findChild<QLineEdit*>() : f->eAccessKeyHalden;
        QCOMPARE(text->text(), c.Held);
        test::TypeOverSelectionThenWrite(form, f, f->bWriteSetHalden, target, text, *device, c);
    }

    // The stages depend on each other and can't be reordered: later checks use values typed,
    // written or saved earlier, and the number given to Read goes up by one each time.
    void readEditWriteReadBack()
    {
        auto device = std::make_shared<THaldenModel>(false);  // "ORVEN-HALDEN READY"
        device->SetBannerDelay(150);
        // Registered before the port menu is opened, because the port is looked up by name among
        // that menu's actions.
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiHalden"), device);
        TForm1 form;
        form.show();
        form.miComPortClick();
        QAction* port = nullptr;
        for (QAction* a : form.miComPort->actions())
            if (a->text() == QLatin1String("SIM-GuiHalden"))
                port = a;
        QVERIFY(port);
        form.MenuPortClick(port);
        form.miHaldenClick();
        TFrameHalden* f = form.FrameHalden;
        QVERIFY(f->isVisible());
        // Choosing a port and a device allows only a read; editing and writing wait for its
        // success.
        QVERIFY(!f->pNetworkSetHalden->isEnabled());
        QVERIFY(f->bReadSetHalden->isEnabled());
        QVERIFY(!f->bWriteSetHalden->isEnabled());

        Read(form, 1);
        QCOMPARE(f->cbModeHalden->currentText(), QStringLiteral("ROUTER"));
        QCOMPARE(f->cbChannelHalden->currentText(), QStringLiteral("2) 866-868МГц"));
        QCOMPARE(f->ePowerHalden->value(), 10);
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("orven-net.01"));
        QCOMPARE(f->eImeiHalden->text(), QStringLiteral("HD0042317"));
        QCOMPARE(f->eVersionHalden->text(), QStringLiteral("2.4.1 build 77"));
        QCOMPARE(f->sDeviceHalden->currentText(), QStringLiteral("Расширенные настройки"));
        QCOMPARE(f->sSpeedHalden->currentText(), QStringLiteral("9600"));
        // With this item of the meter list the port lists stay open for editing; a meter type
        // chosen further down closes them.
        QVERIFY(f->sSpeedHalden->isEnabled());
        QVERIFY(f->pNetworkSetHalden->isEnabled());
        // A finished read alone doesn't enable Write: nothing differs from the device yet.
        QVERIFY(!f->bWriteSetHalden->isEnabled());
        auto* lMode = f->findChild<QLabel*>("lModeHalden");
        auto* lBand = f->findChild<QLabel*>("lChannelHalden");
        auto* lPower = f->findChild<QLabel*>("lPowerHalden");
        auto* lKey = f->findChild<QLabel*>("lAccessKeyHalden");

        // Mode: the next item; the caption shows the change, Write comes on.
        QTest::keyClick(f->cbModeHalden, Qt::Key_Down);
        QCOMPARE(f->cbModeHalden->currentText(), QStringLiteral("CANPROXY"));
        QVERIFY(ShownChanged(lMode));
        QVERIFY(f->bWriteSetHalden->isEnabled());
        // Band: a digit picks its item; "9" is dropped.
        QTest::keyClick(f->cbChannelHalden, Qt::Key_3);
        QTest::keyClick(f->cbChannelHalden, Qt::Key_9);
        QCOMPARE(f->cbChannelHalden->currentText(), QStringLiteral("3) 868.7-869.2МГц"));
        QVERIFY(ShownChanged(lBand));
        // Power: "-" only at the start.
        QLineEdit* powerText = f->ePowerHalden->findChild<QLineEdit*>();
        f->ePowerHalden->setFocus();
        f->ePowerHalden->selectAll();
        // The 5 replaces the selected "10". The minus is then refused because the caret stands
        // after the digit, and accepted once Home has moved it to the front.
        QTest::keyClick(f->ePowerHalden, Qt::Key_5);
        QTest::keyClick(f->ePowerHalden, Qt::Key_Minus);
        QCOMPARE(powerText->text(), QStringLiteral("5"));
        QTest::keyClick(f->ePowerHalden, Qt::Key_Home);
        QTest::keyClick(f->ePowerHalden, Qt::Key_Minus);
        QCOMPARE(powerText->text(), QStringLiteral("-5"));
        QCOMPARE(powerText->maxLength(), 3);
        QVERIFY(ShownChanged(lPower));
        // Access key: emptied is invalid and blocks Write; "_" is dropped.
        f->eAccessKeyHalden->setFocus();
        f->eAccessKeyHalden->selectAll();
        QTest::keyClick(f->eAccessKeyHalden, Qt::Key_Backspace);
        QVERIFY(ShownInvalid(f->eAccessKeyHalden));
        QVERIFY(!f->bWriteSetHalden->isEnabled());
        QTest::keyClicks(f->eAccessKeyHalden, "new_key");
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("newkey"));
        QVERIFY(!ShownInvalid(f->eAccessKeyHalden));
        QVERIFY(ShownChanged(lKey));
        QVERIFY(f->bWriteSetHalden->isEnabled());
        // Typing stops at 60 characters.
        QTest::keyClicks(f->eAccessKeyHalden, QString(60, 'k'));
        // "newkey" has 6 characters, so 54 of the 60 typed fit and the last 6 are dropped.
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("newkey") + QString(54, 'k'));
        // The caret goes to the end so that the 54 backspaces remove just the added letters; the
        // short key is what the write sends later.
        f->eAccessKeyHalden->setCursorPosition(60);
        for (int i = 0; i < 54; ++i)
            QTest::keyClick(f->eAccessKeyHalden, Qt::Key_Backspace);
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("newkey"));
        // A meter type closes the port lists and marks the port caption.
        f->sDeviceHalden->setCurrentIndex(8);
        // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so
        // the test emits it to stand for the click.
        emit f->sDeviceHalden->activated(8);
        QCOMPARE(f->sSpeedHalden->currentText(), QStringLiteral("2400"));
        QVERIFY(!f->sSpeedHalden->isEnabled());
        QVERIFY(f->Label9->font().bold());

        QTest::mouseClick(f->bWriteSetHalden, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
        // The status text can appear while the job is still finishing, so the end of the job is
        // awaited before the marks and buttons are checked.
        QTRY_VERIFY(!f->WriteJob.Running());
        for (QLabel* l : {lMode, lBand, lPower, lKey, f->Label9})
            QVERIFY(!ShownChanged(l) && !l->font().bold());
        QVERIFY(!f->bWriteSetHalden->isEnabled());
        // A write leaves the panel closed just as before the first read, so the values can't be
        // edited until they are read back.
        QVERIFY(!f->pNetworkSetHalden->isEnabled());
        // The saved values are checked in the model itself, so a panel that merely shows the new
        // values wouldn't pass.
        QCOMPARE(device->SavedValue("MODE"), QStringLiteral("CANPROXY"));
        QCOMPARE(device->SavedValue("BAND"), QStringLiteral("3"));
        QCOMPARE(device->SavedValue("POWER"), QStringLiteral("-5"));
        QCOMPARE(device->SavedValue("NETKEY"), QStringLiteral("newkey"));
        // Only the meter type was chosen, yet the whole port line is written, including the two
        // numbers after the stop bits.
        QCOMPARE(device->SavedValue("PORT1"), QStringLiteral("2400,8,N,1,200,5000"));

        Read(form, 2);
        QCOMPARE(f->cbModeHalden->currentText(), QStringLiteral("CANPROXY"));
        QCOMPARE(f->cbChannelHalden->currentText(), QStringLiteral("3) 868.7-869.2МГц"));
        QCOMPARE(f->ePowerHalden->value(), -5);
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("newkey"));
        QCOMPARE(f->sSpeedHalden->currentText(), QStringLiteral("2400"));
        QVERIFY(!ShownChanged(lMode));

        // Network settings through the pop-up menu, which the icon opens.
        QTest::mouseClick(f->Image3, Qt::LeftButton);
        QVERIFY(f->PopupMenu3->isVisible());
        // Closed again so that the open pop-up doesn't take the keys typed later.
        f->PopupMenu3->hide();
        QTemporaryDir dir;
        const QString file = dir.filePath("halden.ini");
        // Saving and loading get the same path, whatever the flag says, and the messages are
        // collected in a list, so neither step waits for a user.
        form.FileNameOverride = [&](bool) { return file; };
        QStringList shown;
        f->ShowMessage = [&](const THaldenMessage& m) { shown << m.Caption + "/" + m.Text; };
        f->miSaveNetworkSetHalden->trigger();
        f->eAccessKeyHalden->setFocus();
        // The extra letter makes the key differ from the device, so the load has something to
        // undo: with "newkey" back, the change mark goes too.
        QTest::keyClicks(f->eAccessKeyHalden, "x");
        QVERIFY(ShownChanged(lKey));
        f->miLoadNetworkSetHalden->trigger();
        QCOMPARE(shown, (QStringList{"Информация/Настройки успешно сохранены!", "/Настройки успешно загружены!"}));
        QCOMPARE(f->eAccessKeyHalden->text(), QStringLiteral("newkey"));
        QVERIFY(!ShownChanged(lKey));

        // Choosing the port again, or another device, ends the link watch.
        QVERIFY(f->ReadJob.Running());
        form.MenuPortClick(port);
        QVERIFY(!f->ReadJob.Running());
        QVERIFY(!f->pNetworkSetHalden->isEnabled());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Соединение с устройством разорвано"));
        Read(form, 3);
        QVERIFY(f->ReadJob.Running());
        form.miVantaClick();
        QVERIFY(!f->ReadJob.Running());
        QVERIFY(!f->isVisible());
        form.miHaldenClick();
        // Coming back to the Halden panel doesn't bring the earlier read back: it starts closed,
        // with nothing to write.
        QVERIFY(!f->pNetworkSetHalden->isEnabled());
        QVERIFY(!f->bWriteSetHalden->isEnabled());
        // The icon in the disabled panel opens nothing while a job runs.
        f->LockPanel();
        QTest::mouseClick(f->Image3, Qt::LeftButton);
        QVERIFY(!f->PopupMenu3->isVisible());
        // LockPanel was called by hand with no job to undo it, so the test unlocks the panel
        // itself.
        f->UnlockPanel();
    }
};

QTEST_MAIN(TestHaldenFrame)
#include "test_halden_frame.moc"
