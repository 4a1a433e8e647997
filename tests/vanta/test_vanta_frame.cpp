// The Vanta panel in the main window, offscreen, against a simulated Vanta:
// pick the device and port through the window's handlers, read (the reboot-wait
// dialog is closed by the job when the banner comes), edit, write, read back.
#include "clock.h"
#include "link/transport.h"
#include "panel_window.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include "shell/write_set_wait_unit.h"
#include "job/secrets.h"
#include "vanta/frame_vanta.h"
#include "vanta/vanta_session.h"
#include "vanta/vanta_model.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using sim::TVantaModel;

// Runs the real main window with a simulated device behind a virtual port and drives it through
// clicks, key presses and menu handlers. Each test builds its own model and form, opens the port,
// calls Read for a baseline, edits fields, writes, and then compares three views: what the panel
// shows, what the form's status says, and what the model received or saved. The baseline matters
// because change marks and the Write button are judged against the last read. The helpers
// recognise marks by their colours, so a change of palette in the panel must be repeated here.
class TestVantaFrame : public QObject {
    Q_OBJECT

    static bool ShownChanged(QLabel* l)
    {
        // Both signs are required: a bold caption in the normal colour, or a green one in normal
        // weight, does not count as changed.
        return l->font().bold() && l->palette().color(QPalette::WindowText) == QColor(0, 125, 0);
    }
    static bool ShownInvalid(QLineEdit* e)
    {
        return e->palette().color(QPalette::Base) == QColor(255, 62, 62)
               && e->palette().color(QPalette::Text) == QColor(Qt::white);
    }
    // Goes through key events rather than setText, so the panel's key filter sees each character.
    // Backspace on the full selection empties the field first; with an empty text the field simply
    // stays empty.
    static void Retype(QLineEdit* e, const char* text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
    // The count is cumulative for the form: the first call passes 1, the next 2. A failed check in
    // here returns from this helper only, so the calling test still runs on to its next line.
    static void Read(TForm1& form, int reads)
    {
        TFrameVanta* f = form.FrameVanta;
        // Shows the reboot-wait dialog modally; the job closes it on the banner.
        QTest::mouseClick(f->bReadSetVanta, Qt::LeftButton);
        // The click returns only after the modal dialog has ended, so this needs no waiting.
        QVERIFY(!form.fWriteSetWait->isVisible());
        // Waits for the count and for the enabled panel together. The count alone could be reached
        // while the panel is still locked, and the enabled state alone could belong to an earlier
        // moment.
        QTRY_VERIFY(f->Logic->ShownReads() == reads && f->pVanta->isEnabled());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));
    }

private slots:
    // Runs once before the first test and scales the program's pauses to zero for all of them. The
    // banner delay is set on each model separately.
    void initTestCase() { Clock::SetPauseScale(0); }

    void typeOverSelection_data()
    {
        // Keys typed over a selection replace it in the edits with a key
        // filter (see TTypingCase).
        test::AddTypingColumns();
        QTest::newRow("APN, all") << "APN" << "internet" << "all" << "m2m.ru" << "m2m.ru" << "m2m.ru";
        // The selection is given as start and length: 0+5 selects "inter" in "internet". Typing
        // "extra_" loses the underscore to the filter, and "extra" before the remaining "net"
        // gives "extranet".
        QTest::newRow("APN, part") << "APN" << "internet" << "0+5" << "extra_" << "extranet" << "extranet";
        // The field is full at 128 characters, so the ten new ones fit only if the ten selected
        // ones go first: 100 + 10 + 18 is 128 again.
        QTest::newRow("APN, part at its limit") << "APN" << QString(128, 'a') << "100-10" << "bcdefghijk"
                                                << QString(100, 'a') + "bcdefghijk" + QString(18, 'a')
                                                << QString(100, 'a') + "bcdefghijk" + QString(18, 'a');
        // If the selection were deleted before the filter had judged the key, a refused Cyrillic
        // letter would wipe the field. The text has to stay "internet".
        QTest::newRow("APN, refused keys keep the selection") << "APN" << "internet" << "all" << "интернет"
                                                              << "internet" << "";
        QTest::newRow("keep-alive, all") << "KEEPALIVE" << "60" << "all" << "120" << "120" << "120";
        // Selecting three characters from position 1 of "12345" takes out "234"; the typed 9 goes
        // between 1 and 5, which gives "195".
        QTest::newRow("keep-alive, part at its limit") << "KEEPALIVE" << "12345" << "1+3" << "9" << "195" << "195";
        QTest::newRow("keep-alive, all at its limit") << "KEEPALIVE" << "12345" << "all" << "54321" << "54321"
                                                      << "54321";
        QTest::newRow("keep-alive, refused keys keep the selection") << "KEEPALIVE" << "60" << "all" << "a-"
                                                                     << "60" << "";
    }

    void typeOverSelection()
    {
        const test::TTypingCase c = test::FetchTypingCase();
        auto device = std::make_shared<TVantaModel>(TVantaModel::Vanta);
        device->SetBannerDelay(100);
        // Set before the port is opened, so that the first read already brings the value the case
        // starts from.
        device->SetValue(c.Setting, c.Held);
        TForm1 form;
        test::OpenOnPort(form, device, form.miVanta);
        TFrameVanta* f = form.FrameVanta;
        Read(form, 1);
        QLineEdit* text = c.Setting == "APN" ? f->eApnVanta : f->eKeepaliveVanta;
        QCOMPARE(text->text(), c.Held);
        test::TypeOverSelectionThenWrite(form, f, f->bWriteSetVanta, text, text, *device, c);
    }

    void readEditWriteReadBack()
    {
        auto device = std::make_shared<TVantaModel>(TVantaModel::Vanta);
        device->SetBannerDelay(150);
        // Registered before the port menu is opened below, because the test looks the port up
        // among the menu's actions by this name.
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiVanta"), device);
        TForm1 form;
        form.show();
        form.miComPortClick();
        QAction* port = nullptr;
        for (QAction* a : form.miComPort->actions())
            if (a->text() == QLatin1String("SIM-GuiVanta"))
                port = a;
        // Stops here if the port was not listed; otherwise a null action would go to the handler.
        QVERIFY(port);
        form.MenuPortClick(port);
        form.miVantaClick();
        TFrameVanta* f = form.FrameVanta;
        QVERIFY(f->isVisible());
        // Before any read there is nothing to compare with, so the network box and Write are off
        // while Read is already available.
        QVERIFY(!f->pNetworkSetVanta->isEnabled());
        QVERIFY(f->bReadSetVanta->isEnabled());
        QVERIFY(!f->bWriteSetVanta->isEnabled());

        Read(form, 1);
        QCOMPARE(f->eApnVanta->text(), QStringLiteral("internet"));
        QCOMPARE(f->sDevice1Vanta->currentText(), QStringLiteral("СПТ-961"));
        // A named meter type brings its own port parameters, so the speed list is locked after the
        // read.
        QVERIFY(!f->sSpeed1Vanta->isEnabled());
        QVERIFY(f->pNetworkSetVanta->isEnabled());
        QVERIFY(!f->bWriteSetVanta->isEnabled());

        // The APN filter drops "_"; the change shows on the caption.
        Retype(f->eApnVanta, "m2m_x.ru");
        // Typing "m2m_x.ru" leaves "m2mx.ru": only the refused key is lost, and the ones after it
        // still arrive.
        QCOMPARE(f->eApnVanta->text(), QStringLiteral("m2mx.ru"));
        QVERIFY(ShownChanged(f->findChild<QLabel*>("lApnVanta")));
        QVERIFY(f->bWriteSetVanta->isEnabled());
        // An empty server address is invalid and blocks writing.
        Retype(f->eServer1Vanta, "");
        QVERIFY(ShownInvalid(f->eServer1Vanta));
        QVERIFY(!f->bWriteSetVanta->isEnabled());
        // The field is empty and still focused from the Retype above, so plain key clicks are
        // enough to fill it.
        QTest::keyClicks(f->eServer1Vanta, "srv.test");
        QVERIFY(!ShownInvalid(f->eServer1Vanta));
        QVERIFY(f->bWriteSetVanta->isEnabled());
        // A PIN shows as stars.
        Retype(f->eSimpinVanta, "12");
        // displayText gives what is drawn on the screen, while text() would return the PIN itself.
        QCOMPARE(f->eSimpinVanta->displayText(), QStringLiteral("**"));
        Retype(f->eSimpinVanta, "");
        QVERIFY(f->bWriteSetVanta->isEnabled());
        // Keep-alive takes digits only.
        Retype(f->eKeepaliveVanta, "9x0");
        QCOMPARE(f->eKeepaliveVanta->text(), QStringLiteral("90"));

        QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
        // The success status can appear while the job is still finishing, so the marks and the
        // button are checked only after it has stopped.
        QTRY_VERIFY(!f->WriteJob.Running());
        QVERIFY(!ShownChanged(f->findChild<QLabel*>("lApnVanta")));
        QVERIFY(!f->bWriteSetVanta->isEnabled());
        // Asks the model what it stored, so a panel that only looks right cannot pass.
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("m2mx.ru"));
        QCOMPARE(device->SavedValue("SERVER1"), QStringLiteral("srv.test"));
        QCOMPARE(device->SavedValue("KEEPALIVE"), QStringLiteral("90"));

        Read(form, 2);
        QCOMPARE(f->eApnVanta->text(), QStringLiteral("m2mx.ru"));
        QCOMPARE(f->eServer1Vanta->text(), QStringLiteral("srv.test"));
        QVERIFY(!ShownChanged(f->findChild<QLabel*>("lApnVanta")));

        // Network settings through the pop-up menu, which the icon opens.
        QTest::mouseClick(f->Image1, Qt::LeftButton);
        QVERIFY(f->PopupMenu1->isVisible());
        f->PopupMenu1->hide();
        QTemporaryDir dir;
        const QString file = dir.filePath("vanta.ini");
        // Takes the place of the file chooser. The flag is ignored, so saving and loading both use
        // this one path.
        form.FileNameOverride = [&](bool) { return file; };
        QStringList shown;
        f->ShowMessage = [&](const TVantaMessage& m) { shown << m.Caption + "/" + m.Text; };
        f->miSaveNetworkSetVanta->trigger();
        // Changes the field between saving and loading. Without this step the last comparison
        // would pass even if loading did nothing.
        Retype(f->eApnVanta, "other.apn");
        f->miLoadNetworkSetVanta->trigger();
        QCOMPARE(shown, (QStringList{"Информация/Настройки успешно сохранены!", "Информация/Настройки успешно загружены!"}));
        QCOMPARE(f->eApnVanta->text(), QStringLiteral("m2mx.ru"));

        // Choosing the port again, or another device, ends the keep-alive.
        QVERIFY(f->ReadJob.Running());
        form.MenuPortClick(port);
        // Checked without waiting: the job must have stopped by the time the handler returns, or
        // it could go on using a port that is being reopened.
        QVERIFY(!f->ReadJob.Running());
        QVERIFY(!f->pNetworkSetVanta->isEnabled());
        Read(form, 3);
        QVERIFY(f->ReadJob.Running());
        form.miBrillClick();
        QVERIFY(!f->ReadJob.Running());
        // The same frame serves this device too, with a different caption for the first port.
        QCOMPARE(f->findChild<QLabel*>("lSetPort1Vanta")->text(), QStringLiteral("Настройки порта RS232:"));
        QVERIFY(!f->pNetworkSetVanta->isEnabled());
        // The icon in the disabled box opens nothing.
        QTest::mouseClick(f->Image1, Qt::LeftButton);
        QVERIFY(!f->PopupMenu1->isVisible());
    }

    // The preview's row for a meter type shows the profile its command
    // carries: "Расширенные настройки" goes out as 99, and the row says so.
    void previewShowsTheProfileSent()
    {
        auto device = std::make_shared<TVantaModel>(TVantaModel::Vanta);
        device->SetBannerDelay(100);
        TForm1 form;
        form.show();
        test::OpenOnPort(form, device, form.miVanta);
        TFrameVanta* f = form.FrameVanta;
        Read(form, 1);
        // As the user picks it: the list's "activated".
        const int last = f->sDevice1Vanta->count() - 1;
        // Setting the index from code does not emit activated, which Qt sends only for a user's
        // choice, so the signal is emitted by hand on the next line.
        f->sDevice1Vanta->setCurrentIndex(last);
        emit f->sDevice1Vanta->activated(last);
        QCOMPARE(f->sDevice1Vanta->currentText(), QStringLiteral("Расширенные настройки"));
        QStringList row;
        form.miAskBeforeWrite->setChecked(true);
        // Stands in for the modal preview. Column 0 holds the setting's name, 1 the old value and
        // 2 the new one. The name is matched by its ending, so a row for the second port would be
        // collected as well and make the comparison below fail.
        form.PreviewOverride = [&](TfWritePreview& dialog) {
            for (int r = 0; r < dialog.Changes->rowCount(); ++r)
                if (dialog.Changes->item(r, 0)->text().endsWith(QStringLiteral("прибор учета")))
                    row << dialog.Changes->item(r, 1)->text() << dialog.Changes->item(r, 2)->text();
            return int(QDialog::Accepted);
        };
        // Empties the log so that the commands of the earlier read cannot satisfy the check on
        // what was sent.
        device->ClearReceived();
        QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
        QTRY_VERIFY(!f->WriteJob.Running());
        QCOMPARE(row, (QStringList{QStringLiteral("11 (СПТ-961)"), QStringLiteral("99 (Расширенные настройки)")}));
        QVERIFY2(device->Received().contains(QStringLiteral("AT$PROFILE1=99")), qPrintable(device->Received().join(' ')));
        form.miAskBeforeWrite->setChecked(false);
        form.PreviewOverride = nullptr;
    }

    // Write first shows what it will send. Cancel sends nothing and leaves
    // the marks, the Write button and the keep-alive as they were; Write
    // then sends exactly the previewed commands, and with the check on the
    // device is asked back and the result follows the success status.
    void previewCancelThenWriteAndCheck()
    {
        auto device = std::make_shared<TVantaModel>(TVantaModel::Vanta);
        device->SetBannerDelay(100);
        TForm1 form;
        form.show();
        form.miAskBeforeWrite->setChecked(true);
        test::OpenOnPort(form, device, form.miVanta);
        TFrameVanta* f = form.FrameVanta;
        Read(form, 1);
        Retype(f->eApnVanta, "m2m.ru");
        // Changed only so that a secret is among the pending commands; the preview must not show
        // it in any cell.
        Retype(f->ePasswordVanta, "s3cret");
        QLabel* apn = f->findChild<QLabel*>("lApnVanta");
        QVERIFY(ShownChanged(apn));

        QStringList shown;
        int asked = 0;
        form.PreviewOverride = [&](TfWritePreview& dialog) {
            ++asked;
            shown.clear();
            for (int r = 0; r < dialog.Changes->rowCount(); ++r)
                for (int c = 0; c < dialog.Changes->columnCount(); ++c)
                    if (QTableWidgetItem* item = dialog.Changes->item(r, c))
                        shown << item->text();
            return int(QDialog::Rejected);
        };
        device->ClearReceived();
        QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
        // Needs no waiting, since the preview runs inside the click handler. Exactly one call also
        // shows that Cancel does not ask again.
        QCOMPARE(asked, 1);
        QVERIFY(shown.contains(QStringLiteral("m2m.ru")));
        QVERIFY(!shown.join(' ').contains(QStringLiteral("s3cret")));
        QVERIFY(ShownChanged(apn));
        QVERIFY(f->bWriteSetVanta->isEnabled());
        QVERIFY(f->pVanta->isEnabled());
        QVERIFY(f->ReadJob.Running());
        QVERIFY(!f->WriteJob.Running());
        // Setting commands contain "=" and queries do not, so keep-alive traffic may appear in the
        // log without failing this check.
        QVERIFY(device->Received().filter("=").isEmpty());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));

        form.PreviewOverride = [&](TfWritePreview&) { return int(QDialog::Accepted); };
        form.miVerifyWrites->setChecked(true);
        // Taken before the write, because a successful write turns the new values into the
        // baseline and leaves nothing pending to preview.
        const TWritePreview preview = VantaWritePreview(*f->Logic);
        device->ClearReceived();
        QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
        QTRY_VERIFY(!f->WriteJob.Running());
        QCOMPARE(form.StatusPanel0->text(), QString::fromUtf8(kVerifyPassed));
        QVERIFY(form.App().VerifyReport().Passed());
        QStringList sent;
        // Leaves out the bare "AT" and everything ending in "?", which are the keep-alive and the
        // queries. The rest is masked because the preview lists its commands with secrets masked;
        // raw text would differ at the password.
        for (const QString& c : device->Received())
            if (c != QLatin1String("AT") && !c.endsWith('?'))
                sent << MaskSecrets(c);
        QCOMPARE(sent, preview.Commands);
        QVERIFY(device->Received().contains(QStringLiteral("AT$APN?")));
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("m2m.ru"));
        QVERIFY(!ShownChanged(apn));

        // A device that keeps its old value: the panel takes what it holds as
        // read, keeps what was written, marks it changed and turns Write on.
        Read(form, 2);
        Retype(f->eApnVanta, "kept.ru");
        sim::TFaults keeps;
        keeps.KeepsOld = QStringLiteral("APN");
        device->SetFaults(keeps);
        QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
        QTRY_VERIFY(!f->WriteJob.Running());
        QVERIFY2(form.StatusPanel0->text().contains(QStringLiteral("(записано «kept.ru», в устройстве «m2m.ru»)")),
                 qPrintable(form.StatusPanel0->text()));
        QCOMPARE(f->eApnVanta->text(), QStringLiteral("kept.ru"));
        // The baseline is now what the device reported while the edit still holds "kept.ru". That
        // difference keeps the mark and the Write button on, so the user can try again at once.
        QCOMPARE(f->Logic->ReadSettings().Apn, QStringLiteral("m2m.ru"));
        QVERIFY(ShownChanged(apn));
        QVERIFY(f->Logic->Changed()[chApn]);
        QVERIFY(f->bWriteSetVanta->isEnabled());
        device->SetFaults({});
        form.miVerifyWrites->setChecked(false);
    }
};

// Creates a QApplication, which the widgets need. The moc file is included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestVantaFrame)
#include "test_vanta_frame.moc"
