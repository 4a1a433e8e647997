// The ASSV030 core panel in the main window, offscreen, against a simulated
// core: pick the port and the device through the window's handlers, read
// through the reboot-wait dialog (closed by the job on the banner), edit with
// the keyboard (mask edits included) and see the marks, write, read back, save
// and load the network settings, and end the link watch by a port and a
// device switch.
#include "assv030/assv030_model.h"
#include "assv030/frame_assv030.h"
#include "clock.h"
#include "link/transport.h"
#include "panel_window.h"
#include "shell/main.h"
#include "shell/write_set_wait_unit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using sim::TAssv030Model;

// Drives the real window with mouse and key events and judges it by what a user would see: texts,
// colours, fonts and which controls are enabled. ShownChanged and ShownInvalid turn the look of a
// widget into a yes or no, Read performs a whole read and waits for its end, and Retype replaces
// the contents of a field. The long test is one continuous session on a single window and device,
// so each step relies on the state left by the one before. What was written is checked on the
// simulated device as well as in the panel.
class TestAssv030Frame : public QObject {
    Q_OBJECT

    static bool ShownChanged(QLabel* l)
    {
        // Both signs are required: bold type and this exact green.
        return l->font().bold() && l->palette().color(QPalette::WindowText) == QColor(0, 125, 0);
    }
    static bool ShownInvalid(QWidget* w)
    {
        return w->palette().color(QPalette::Base) == QColor(255, 62, 62)
               && w->palette().color(QPalette::Text) == QColor(Qt::white);
    }
    // The second argument is the running total of reads shown since the window was made, not the
    // number for this call. A failed check returns from this helper only, and the caller goes on.
    static void Read(TForm1& form, int reads)
    {
        TFrameAssv030* f = form.FrameAssv030;
        // Shows the reboot-wait dialog modally; the job closes it on the banner.
        QTest::mouseClick(f->bReadSetAssv30, Qt::LeftButton);
        QVERIFY(!form.fWriteSetWait->isVisible());
        // The read is still running when the dialog closes, so this polls while events are
        // handled. The panel must be enabled again too, because the callers go straight on to edit
        // it.
        QTRY_VERIFY2(f->Logic->ShownReads() == reads && f->pAssv30->isEnabled(), qPrintable(form.StatusPanel0->text()));
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));
    }
    static void Retype(QLineEdit* e, const QString& keys)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        // In a mask edit the keys fill the blanks from the caret on, so the caret has to be at the
        // start. With empty keys the field is simply left cleared.
        e->setCursorPosition(0);
        QTest::keyClicks(e, keys);
    }

private slots:
    void initTestCase() { Clock::SetPauseScale(0); }

    void typeOverSelection_data()
    {
        // Keys typed over a selection replace it in the dispatcher phone, the
        // mask edit with a key filter (see TTypingCase).
        test::AddTypingColumns();
        const QString held = "+70001112233";
        QTest::newRow("all") << "ABONENT" << held << "all" << "9161234567" << "+7(916)123-45-67" << "+79161234567";
        QTest::newRow("all, caret at the start") << "ABONENT" << held << "all<" << "9161234567" << "+7(916)123-45-67"
                                                 << "+79161234567";
        // Positions count in the displayed text, fixed characters included. In "+7(000)111-22-33"
        // position 7 is the first 1, so 7+3 covers "111" and typing 555 gives "+7(000)555-22-33".
        QTest::newRow("part") << "ABONENT" << held << "7+3" << "555" << "+7(000)555-22-33" << "+70005552233";
        // Three digits from position 3 on are replaced, and the "a" between them is dropped
        // without using up a place: "9a25" fills the group as 925.
        QTest::newRow("part, a letter refused") << "ABONENT" << held << "3-3" << "9a25" << "+7(925)111-22-33"
                                                << "+79251112233";
        QTest::newRow("refused keys keep the selection") << "ABONENT" << held << "all" << "номер" << "+7(000)111-22-33"
                                                         << "";
    }

    void typeOverSelection()
    {
        const test::TTypingCase c = test::FetchTypingCase();
        auto device = std::make_shared<TAssv030Model>();
        device->SetBannerDelay(100);
        // The value is put into the device before the window opens, so the first read brings it
        // into the field.
        device->SetValue(c.Setting, c.Held);
        TForm1 form;
        test::OpenOnPort(form, device, form.miAssv30);
        TFrameAssv030* f = form.FrameAssv030;
        Read(form, 1);
        // The selections of the rows are positions in exactly this text, so it is confirmed before
        // typing starts.
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(000)111-22-33"));
        test::TypeOverSelectionThenWrite(form, f, f->bWriteSetAssv30, f->eAbonentAssv30, f->eAbonentAssv30, *device, c);
    }

    void readEditWriteReadBack()
    {
        auto device = std::make_shared<TAssv030Model>();
        device->SetBannerDelay(150);
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiAssv030"), device);
        TForm1 form;
        form.show();
        form.miComPortClick();
        // The action is found by its text in the menu after the click handler has run, and stays
        // null if the port is not listed. It is kept because the same port is chosen again near
        // the end.
        QAction* port = nullptr;
        for (QAction* a : form.miComPort->actions())
            if (a->text() == QLatin1String("SIM-GuiAssv030"))
                port = a;
        QVERIFY(port);
        form.MenuPortClick(port);
        form.miAssv30Click();
        TFrameAssv030* f = form.FrameAssv030;
        QVERIFY(f->isVisible());
        // Before the first read there is nothing to edit or write, so Read is the one button that
        // is enabled.
        QVERIFY(!f->pNetworkSetAssv30->isEnabled());
        QVERIFY(!f->pSetAllPortsAssv30->isEnabled());
        QVERIFY(f->bReadSetAssv30->isEnabled());
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(___)___-__-__"));
        QCOMPARE(f->eAbonentServerAssv30->displayText(), QStringLiteral("___.___.___.___"));

        Read(form, 1);
        QCOMPARE(f->eApnAssv30->text(), QStringLiteral("internet.mts.ru"));
        QCOMPARE(f->eServerAssv30->text(), QStringLiteral("91.203.44.10"));
        QCOMPARE(f->ePasswordAssv30->text(), QStringLiteral("mts-pass"));
        QCOMPARE(f->eImeiAssv30->text(), QStringLiteral("30012345"));
        QCOMPARE(f->eVersionAssv30->text(), QStringLiteral("ASSV030 v2.1.07"));
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(000)111-22-33"));
        QCOMPARE(f->eAbonentServerAssv30->displayText(), QStringLiteral("192.168.001.005"));
        QCOMPARE(f->sDevice1Assv30->currentText(), QStringLiteral("СПТ-961"));
        QCOMPARE(f->sSpeed1Assv30->currentText(), QStringLiteral("9600"));
        // The speed follows from the meter type, so its list shows the value but cannot be
        // changed.
        QVERIFY(!f->sSpeed1Assv30->isEnabled());
        QVERIFY(!f->cbOnOffSimpinAssv30->isChecked());
        QVERIFY(f->pNetworkSetAssv30->isEnabled());
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        // The labels are looked up by object name. findChild returns null for an unknown name, so
        // renaming a label in the panel means changing it here too.
        auto* lApn = f->findChild<QLabel*>("lApnAssv30");
        auto* lAbonent = f->findChild<QLabel*>("lAbonentAssv30");
        auto* lAddress = f->findChild<QLabel*>("lAbonentServerAssv30");
        auto* lPin = f->findChild<QLabel*>("lSimpinAssv30");
        for (QLabel* l : {lApn, lAbonent, lAddress, lPin})
            QVERIFY(!ShownChanged(l));

        // APN: typed on, marked, Write on.
        f->eApnAssv30->setFocus();
        // Moves the caret to the end without selecting, so the typed "x" is appended and does not
        // replace the text.
        f->eApnAssv30->end(false);
        QTest::keyClicks(f->eApnAssv30, "x");
        QVERIFY(ShownChanged(lApn));
        QVERIFY(f->bWriteSetAssv30->isEnabled());
        // Dispatcher phone: partly typed is red and blocks Write; letters are dropped.
        Retype(f->eAbonentAssv30, "916a12");
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(916)12_-__-__"));
        QVERIFY(ShownInvalid(f->eAbonentAssv30));
        QVERIFY(ShownChanged(lAbonent));
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        QTest::keyClicks(f->eAbonentAssv30, "34567");
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(916)123-45-67"));
        QVERIFY(!ShownInvalid(f->eAbonentAssv30));
        QVERIFY(f->bWriteSetAssv30->isEnabled());
        // Dispatcher address: blanks left in a group are invalid; emptied is valid.
        Retype(f->eAbonentServerAssv30, "1");
        QVERIFY(ShownInvalid(f->eAbonentServerAssv30));
        Retype(f->eAbonentServerAssv30, "");
        QCOMPARE(f->eAbonentServerAssv30->displayText(), QStringLiteral("___.___.___.___"));
        QVERIFY(!ShownInvalid(f->eAbonentServerAssv30));
        QVERIFY(ShownChanged(lAddress));
        // SIM PIN: ticking without a PIN is invalid; four characters make it valid.
        QTest::mouseClick(f->cbOnOffSimpinAssv30, Qt::LeftButton, {}, QPoint(5, f->cbOnOffSimpinAssv30->height() / 2));
        QVERIFY(f->cbOnOffSimpinAssv30->isChecked());
        QVERIFY(ShownChanged(lPin));
        QVERIFY(ShownInvalid(f->eSimpinAssv30));
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        f->eSimpinAssv30->setFocus();
        // Five keys are typed and four are kept: the final 9 no longer fits.
        QTest::keyClicks(f->eSimpinAssv30, "24689");
        QCOMPARE(f->eSimpinAssv30->text(), QStringLiteral("2468"));
        QVERIFY(!ShownInvalid(f->eSimpinAssv30));
        QVERIFY(f->bWriteSetAssv30->isEnabled());
        // A meter type sets the port lists and marks the port caption.
        f->sDevice1Assv30->setCurrentIndex(14);
        // QComboBox emits activated only when a user picks an item, not for setCurrentIndex, so
        // the signal the panel reacts to is sent by hand.
        emit f->sDevice1Assv30->activated(14);
        QCOMPARE(f->sSpeed1Assv30->currentText(), QStringLiteral("19200"));
        QVERIFY(!f->sSpeed1Assv30->isEnabled());
        // The port caption is marked by bold italic type, so ShownChanged is not used for it.
        QVERIFY(f->Label6->font().bold() && f->Label6->font().italic());

        QTest::mouseClick(f->bWriteSetAssv30, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
        // The success text can appear while the job is still finishing, so its end is awaited
        // separately before the panel is checked.
        QTRY_VERIFY(!f->WriteJob.Running());
        // The marks stay; Write is off and the boxes wait for the next read.
        QVERIFY(ShownChanged(lApn));
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        QVERIFY(!f->pNetworkSetAssv30->isEnabled());
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("internet.mts.rux"));
        // The device holds the phone as +7 and ten digits, without the brackets and dashes of the
        // mask.
        QCOMPARE(device->SavedValue("ABONENT"), QStringLiteral("+79161234567"));
        // QString treats null and empty as equal, so this passes for a setting that was written
        // empty.
        QCOMPARE(device->SavedValue("ABONSERVER"), QString());
        // The device keeps the state and the code apart: SIMPIN says whether the PIN is on and PIN
        // holds the digits.
        QCOMPARE(device->SavedValue("SIMPIN"), QStringLiteral("ENABLED"));
        QCOMPARE(device->SavedValue("PIN"), QStringLiteral("2468"));
        // Picking meter type 14 was the only port edit, so the new speed and the profile below
        // both follow from it.
        QCOMPARE(device->SavedValue("PORT1"), QStringLiteral("19200,8,N,1,200,5000"));
        QCOMPARE(device->SavedValue("PROFILE1"), QStringLiteral("14"));
        QVERIFY(!form.StatusPanel0->text().contains("2468"));

        Read(form, 2);
        QCOMPARE(f->eApnAssv30->text(), QStringLiteral("internet.mts.rux"));
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(916)123-45-67"));
        QCOMPARE(f->eAbonentServerAssv30->displayText(), QStringLiteral("___.___.___.___"));
        QCOMPARE(f->sDevice1Assv30->currentText(), QStringLiteral("Взлет ТСР-010"));
        QVERIFY(f->cbOnOffSimpinAssv30->isChecked());
        // The fields now match what the device returned, so the marks that outlived the write have
        // to be gone.
        for (QLabel* l : {lApn, lAbonent, lAddress, lPin})
            QVERIFY(!ShownChanged(l));
        QVERIFY(!f->bWriteSetAssv30->isEnabled());

        // Network settings through the pop-up menu, which the icon opens.
        QTest::mouseClick(f->Image2, Qt::LeftButton);
        QVERIFY(f->PopupMenu2->isVisible());
        // An open popup menu takes mouse and key input for itself, so it is hidden before the next
        // steps type into the fields.
        f->PopupMenu2->hide();
        QTemporaryDir dir;
        const QString file = dir.filePath("assv030.ini");
        // Gives one path for both saving and loading, whatever the argument says, so no file
        // dialog has to be answered.
        form.FileNameOverride = [&](bool) { return file; };
        QStringList shown;
        // Collects the messages as caption/text instead of showing them. The list compared further
        // down therefore also fixes their order: first the save, then the load, whose caption is
        // empty.
        f->ShowMessage = [&](const TAssv30Message& m) { shown << m.Caption + "/" + m.Text; };
        f->miSaveNetworkSetASSV030->trigger();
        // Both fields are spoiled after the save, the phone even left incomplete, so that the load
        // has something to put right and marks to clear.
        Retype(f->eAbonentAssv30, "5");
        f->eApnAssv30->setFocus();
        QTest::keyClicks(f->eApnAssv30, "y");
        QVERIFY(ShownChanged(lApn) && ShownChanged(lAbonent));
        f->miLoadNetworkSetASSV030->trigger();
        QCOMPARE(shown, (QStringList{"Информация/Настройки успешно сохранены!", "/Настройки успешно загружены!"}));
        QCOMPARE(f->eApnAssv30->text(), QStringLiteral("internet.mts.rux"));
        QCOMPARE(f->eAbonentAssv30->displayText(), QStringLiteral("+7(916)123-45-67"));
        QCOMPARE(f->eAbonentServerAssv30->displayText(), QStringLiteral("___.___.___.___"));
        QVERIFY(!ShownChanged(lApn) && !ShownChanged(lAbonent));
        // Restore shows the values read.
        f->eApnAssv30->setFocus();
        QTest::keyClicks(f->eApnAssv30, "z");
        f->miPrevNetworkSetASSV030->trigger();
        QCOMPARE(f->eApnAssv30->text(), QStringLiteral("internet.mts.rux"));
        QVERIFY(!ShownChanged(lApn));

        // Choosing the port again, or another device, ends the link watch.
        QVERIFY(f->ReadJob.Running());
        form.MenuPortClick(port);
        QVERIFY(!f->ReadJob.Running());
        QVERIFY(!f->pNetworkSetAssv30->isEnabled());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Соединение с устройством разорвано"));
        // The total is 4: two reads, then the restore as the third showing, then this one. Loading
        // the file did not count.
        Read(form, 4);  // "Восстановить считанные настройки" showed the read once more
        QVERIFY(f->ReadJob.Running());
        form.miVantaClick();
        QVERIFY(!f->ReadJob.Running());
        QVERIFY(!f->isVisible());
        form.miAssv30Click();
        // Coming back to the device does not bring the earlier read back into use: editing and
        // writing stay off until a new read.
        QVERIFY(!f->pNetworkSetAssv30->isEnabled());
        QVERIFY(!f->bWriteSetAssv30->isEnabled());
        // The icon in the disabled panel opens nothing while a job runs.
        f->LockPanel();
        QTest::mouseClick(f->Image2, Qt::LeftButton);
        QVERIFY(!f->PopupMenu2->isVisible());
        f->UnlockPanel();
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAssv030Frame)
#include "test_assv030_frame.moc"
