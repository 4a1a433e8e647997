// The Tibor panel in the main window, offscreen, against the simulated console:
// read, add a subscriber with a Cyrillic name through the real dialog, edit it,
// delete it, upload a driver, read the log; the button checks, the dialog's
// modes and the retry after a failed subscriber job.
#include "clock.h"
#include "shell/main.h"
#include "tibor/async_tibor.h"
#include "tibor/form_abonent.h"
#include "tibor/frame_tibor.h"
#include "tibor/tibor_model.h"
#include "tibor/tibor_device.h"
#include "job/secrets.h"
#include "shell/write_preview_dialog.h"
#include "link/transport.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orven;

namespace {

// Drives the real main window and subscriber dialog while the simulated console answers over a
// virtual port. One window, one console and one panel serve most slots, so what a slot leaves in
// them is seen by those after it, and faults and handlers have to be put back. The panel's message
// boxes, file picker and dialog call are replaced by hooks: texts are collected in m_messages,
// questions get m_answer, and m_dialog acts inside the modal dialog. A slot clicks a button, waits
// for the job with Done() and then compares the status text, the grids and what the console
// stored. The two closing tests build their own window and console, because they destroy them.
QByteArray Cp1251(const QString& text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

// Types text the way a user does, one character at a time (Cyrillic included).
void Type(QWidget* w, const QString& text)
{
    // Appends to what the field already holds, so callers clear it first where they want only the
    // new text.
    w->setFocus();
    // The character travels as the text of the event, so Cyrillic needs no key code. Unlike
    // setText(), this passes through the widget's key handling and its filters.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

// QTest runs the slots in the order they are declared, and that order matters: the test without a
// selection needs grids that have not been read yet, and later ones rely on the window built in
// initTestCase().
class TestTiborFrame : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> m_form;
    // The console behind the virtual port, held here so that tests can change it directly and look
    // at what it stored.
    std::shared_ptr<sim::TTiborModel> m_device;
    // Points at the panel inside m_form and is not owned here, so it must not be used once the
    // form is gone.
    TFrameTibor* f = nullptr;
    // Texts of panel messages in the order shown. Those from the subscriber dialog carry the
    // prefix "dialog: ".
    QStringList m_messages;
    // The answer given to the panel's questions; other kinds of message get false whatever this
    // says.
    bool m_answer = true;
    // What the dialog does once shown (then the dialog's result is returned).
    std::function<void(TFormAbonent&)> m_dialog;
    // The mode of the dialog at each opening, by which a retry is told from a fresh add.
    QList<int> m_dialogModes;

    // Waits until the panel is unlocked and the job has stopped, then requires exactly this final
    // status, so a job that ended with an error fails here. A failed check leaves only this helper
    // and the calling test runs on, which can bring further failures after the first.
    void Done(const char* text)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!f->Logic->Locked() && !f->Logic->Job.Running(), 30000);
        QCOMPARE(m_form->StatusPanel0->text(), QString::fromUtf8(text));
        QVERIFY(f->PanelMain->isEnabled());
    }
    // Returns the first row whose cell in the given column has exactly this text, or -1. Cells
    // without an item are skipped, because the panel leaves some of them empty, such as an
    // unreadable driver size.
    int Row(QTableWidget* t, int column, const QString& text)
    {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, column) && t->item(r, column)->text() == text)
                return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first job, or the prescribed pauses would run in real time.
        Clock::SetPauseScale(0);
        m_device = sim::MakeTiborDemo();
        // The port must be registered before the menu is opened, since its entry is looked up by
        // name among the menu's actions just below.
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiTibor"), m_device);
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->miComPortClick();
        for (QAction* a : m_form->miComPort->actions())
            if (a->text() == QLatin1String("SIM-GuiTibor"))
                m_form->MenuPortClick(a);
        m_form->miPultTiborClick();
        f = m_form->FrameTibor;
        QVERIFY(f->isVisible());
        // Stands in for the message box, which would otherwise wait for a user. Only a question
        // can be answered yes.
        f->ShowMessage = [this](const TTiborMessage& m) {
            m_messages << m.Text;
            return m.Kind == TTiborMessage::Question && m_answer;
        };
        f->FormAbonent->ShowWarning = [this](const QString& text) { m_messages << "dialog: " + text; };
        // The real dialog, shown modally; the test acts once it is up.
        f->ExecAbonentDialog = [this] {
            m_dialogModes << f->FormAbonent->DialogMode;
            // Queued before exec() and delivered by the dialog's own event loop, so the handler
            // runs when the dialog is already up.
            QTimer::singleShot(0, f->FormAbonent, [this] {
                if (m_dialog)
                    m_dialog(*f->FormAbonent);
                // A failed check inside m_dialog returns early and leaves the dialog open.
                // Cancelling it lets exec() return, where the test would otherwise hang. The same
                // happens when no handler is set.
                if (f->FormAbonent->isVisible())
                    f->FormAbonent->btnCancel->click();
            });
            return f->FormAbonent->exec();
        };
    }
    void cleanupTestCase()
    {
        m_form.reset();
    }

    // Runs before the first read, so there are no rows to select. Each click must be stopped by
    // its own check, and the messages are compared in the order of the clicks.
    void noPortControlsNorSelection()
    {
        QVERIFY(f->PanelMain->isEnabled());
        QCOMPARE(f->edtNameDriver->text(), QString("m23x"));
        QCOMPARE(f->edtNameDriver->maxLength(), 8);
        m_messages.clear();
        f->btnEditAbonent->click();
        f->btnDelAbonent->click();
        f->btnDeleteDriver->click();
        // The name is checked before the file. It is emptied to reach the first check, then put
        // back so that the next click gets as far as the missing file.
        f->edtNameDriver->clear();
        f->btnWriteDriver->click();
        f->edtNameDriver->setText("m23x");
        f->btnWriteDriver->click();
        QCOMPARE(m_messages, (QStringList{"Не выбран абонент!", "Не выбран абонент!", "Не выбран драйвер!",
                                          "Не введено имя драйвера!", "Не выбран файл драйвера!"}));
        // A refused click must not leave the panel locked, because no job will come to unlock it.
        QVERIFY(!f->Logic->Locked());
    }

    void readConfig()
    {
        // Makes the second driver report a size that is not a number for this read only; it is set
        // back once the cell has been checked.
        m_device->SetDriverSizeText("SET4TM", "n/a");
        QTest::mouseClick(f->btnReadConfig, Qt::LeftButton);
        Done(TReadConfTiborThread::kReadDone);
        QCOMPARE(f->eImeiTibor->text(), QString("01-2345"));
        QCOMPARE(f->eVersionTibor->text(), QString("2.7.1"));
        QCOMPARE(f->edtFreeSpace->text(), QString("812"));
        QCOMPARE(f->tblDrivers->rowCount(), 2);
        QCOMPARE(f->tblDrivers->item(0, 1)->text(), QString("3210"));
        QVERIFY(!f->tblDrivers->item(1, 1));  // a size that is not a number is left blank
        m_device->SetDriverSizeText("SET4TM", "1877");
        QCOMPARE(f->tblAbonents->rowCount(), 3);
        QCOMPARE(f->tblAbonents->item(0, 1)->text(), QString("Котельная №1"));
        // Speed, bits, parity and stop, followed by the interval 10 and the timeout 1000.
        QCOMPARE(f->tblAbonents->item(0, 4)->text(), QString("9600,8,N,1,10,1000"));
        // The parameters show the meter's password masked, the rest as held.
        QCOMPARE(f->tblAbonents->item(0, 5)->text(), QString("p=****;n=5;a=f;t=10"));
        for (int row = 0; row < f->tblAbonents->rowCount(); ++row) {
            const QString params = f->tblAbonents->item(row, 5)->text();
            // The pattern finds a p= at the start or after a semicolon that is not followed by
            // exactly four stars and then a semicolon or the end. "p=****;n=5" passes and
            // "p=123456h;n=5" fails, while a row without a password passes as well.
            QVERIFY2(!params.contains(QRegularExpression("(^|;)p=(?!\\*\\*\\*\\*(;|$))")), qPrintable(params));
        }
    }

    // Takes one subscriber, key 42, through its whole life. The edit depends on the values entered
    // by the add, and the deletion on the name left by the edit.
    void addEditDelete()
    {
        m_messages.clear();
        // Add: a name outside Windows-1251 is refused in the dialog first.
        m_dialog = [this](TFormAbonent& d) {
            QCOMPARE(d.btnAction->text(), QString("Добавить"));
            QCOMPARE(d.edtKey->value(), 0);
            QVERIFY(d.edtKey->isEnabled());
            Type(d.edtKey, "42");
            QTest::keyClick(d.edtKey, Qt::Key_Return);  // Enter moves on like Tab
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edtName));
            // The star has no place in Windows-1251, so the first click on the button is refused
            // and the dialog stays open for a second try.
            Type(d.edtName, "Узел ★");
            Type(d.edtDevId, "9");
            d.edtSpeed->setCurrentText("19200");
            d.edtBit->setCurrentText("8");
            d.edtStopBit->setCurrentText("1");
            d.edtParity->setCurrentText("Even");
            d.btnAction->click();
            QVERIFY(d.isVisible());
            // Only the name is replaced. The key, device number and line settings entered before
            // the refusal must still be there for the second click.
            d.edtName->clear();
            Type(d.edtName, "Водоканал №2");
            Type(d.edtPassword, "a1b2c3");
            d.selTypePassword->setCurrentText("ASCII");
            d.edtNetworkAddress->setText("12");
            d.edtViewValue->setValue(30);
            d.btnAction->click();
        };
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        Done(TAddEditAbonentThread::kDone);
        // One message in all: the refused name was reported once and the corrected one passed
        // silently.
        QCOMPARE(m_messages, QStringList{"dialog: Символ «★» названия нельзя передать пульту (его нет в кодировке Windows-1251)"});
        const auto stored = m_device->Subscribers().value(42);
        // The console keeps the name as bytes, so it is compared in encoded form.
        QCOMPARE(stored.Name, Cp1251("Водоканал №2"));
        // Even became E. The last two numbers were not touched in the dialog.
        QCOMPARE(stored.Port, QString("19200,8,E,1,10,1000"));
        // The ASCII type adds the letter a after the password: a1b2c3 is stored as a1b2c3a.
        // Address 12 and view period 30 become n=12 and t=30.
        QCOMPARE(stored.Params, QString("p=a1b2c3a;n=12;a=f;t=30"));
        int row = Row(f->tblAbonents, 0, "42");
        QVERIFY(row >= 0);
        QCOMPARE(f->tblAbonents->item(row, 1)->text(), QString("Водоканал №2"));
        QCOMPARE(f->tblAbonents->item(row, 5)->text(), QString("p=****;n=12;a=f;t=30"));

        // Edit: the dialog shows the row, the key cannot change.
        f->tblAbonents->selectRow(row);
        m_dialog = [](TFormAbonent& d) {
            QCOMPARE(d.btnAction->text(), QString("Изменить"));
            QVERIFY(!d.edtKey->isEnabled());
            QCOMPARE(d.edtKey->value(), 42);
            QCOMPARE(d.edtName->text(), QString("Водоканал №2"));
            QCOMPARE(d.edtSpeed->currentText(), QString("19200"));
            QCOMPARE(d.edtParity->currentText(), QString("Even"));
            // The dialog shows the real password although the grid cell has stars, so it must be
            // filled from the configuration and not from the cell. Otherwise saving an edit would
            // write the stars to the console.
            QCOMPARE(d.edtPassword->text(), QString("a1b2c3"));
            QCOMPARE(d.selTypePassword->currentText(), QString("ASCII"));
            QCOMPARE(d.edtViewValue->value(), 30);
            d.edtName->setText("Водоканал");
            d.flAdd->setChecked(true);
            d.btnAction->click();
        };
        QTest::mouseClick(f->btnEditAbonent, Qt::LeftButton);
        Done(TAddEditAbonentThread::kDone);
        QCOMPARE(m_device->Subscribers().value(42).Name, Cp1251("Водоканал"));
        // Ticking flAdd turned a=f into a=t, and the password, address and period came through the
        // edit unchanged.
        QCOMPARE(m_device->Subscribers().value(42).Params, QString("p=a1b2c3a;n=12;a=t;t=30"));
        row = Row(f->tblAbonents, 0, "42");
        QCOMPARE(f->tblAbonents->item(row, 1)->text(), QString("Водоканал"));

        // Delete after the question, answered No first, then Yes.
        f->tblAbonents->selectRow(row);
        m_messages.clear();
        // The first click is answered no and must start nothing, the second yes. Both ask, so the
        // same question is expected twice.
        m_answer = false;
        f->btnDelAbonent->click();
        QVERIFY(!f->Logic->Locked());
        m_answer = true;
        f->btnDelAbonent->click();
        Done(TDeleteAbonentThread::kDone);
        QCOMPARE(m_messages, QStringList(2, "Удалить абонента: 42 (Водоканал)?"));
        QCOMPARE(Row(f->tblAbonents, 0, "42"), -1);
        QVERIFY(!m_device->Subscribers().contains(42));
        // Without a handler the next dialog would simply be cancelled.
        m_dialog = nullptr;
    }

    // Lets the save fail, the last command of the sequence, after the fields were already
    // accepted. The panel must then open the dialog again by itself, and Cancel must end the
    // matter without another job.
    void retryThenCancel()
    {
        sim::TFaults faults;
        faults.ErrorOn = "AT$ABSAVE";
        m_device->SetFaults(faults);
        m_dialogModes.clear();
        int shown = 0;
        // Called for both openings, and the counter tells them apart. It refers to a local
        // variable, so the handler is dropped at the end of the test.
        m_dialog = [&](TFormAbonent& d) {
            ++shown;
            if (shown == 1) {
                d.edtKey->setValue(50);
                d.edtName->setText("Склад");
                d.edtDevId->setText("3");
                // The dialog keeps the fields of its last use, so the earlier password is removed.
                // The job runs through to the save, which shows that an empty password is
                // accepted.
                d.edtPassword->clear();
                d.btnAction->click();
                return;
            }
            // Shown again after the failure with exactly what was entered; Cancel.
            QCOMPARE(d.edtKey->value(), 50);
            QCOMPARE(d.edtName->text(), QString("Склад"));
            QCOMPARE(d.edtDevId->text(), QString("3"));
            d.btnCancel->click();
        };
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        // The second dialog is opened when the failed job ends, while this line is processing
        // events.
        QTRY_COMPARE_WITH_TIMEOUT(shown, 2, 30000);
        QTRY_VERIFY(!f->Logic->Locked());
        QCOMPARE(m_dialogModes, (QList<int>{TFormAbonent::Add, TFormAbonent::Retry}));
        // Cancel must leave the error text in place, as it is the only account of what happened.
        QCOMPARE(m_form->StatusPanel0->text(), QString("При добавлении абонента произошла ошибка, команда: AT$ABSAVE"));
        QVERIFY(f->PanelMain->isEnabled());
        // The console is shared with the following tests, so the fault has to be taken back.
        m_device->SetFaults({});
        m_dialog = nullptr;
    }

    // The subscriber command is shown before it is sent: Cancel there sends
    // nothing and leaves the panel and the grid as they were; Write sends
    // exactly the commands shown and, with the check on, compares the list
    // read again with them.
    void previewCancelThenWriteAndCheck()
    {
        // Reads again so that the panel and the console agree after the failed add of the test
        // before.
        QTest::mouseClick(f->btnReadConfig, Qt::LeftButton);
        Done(TReadConfTiborThread::kReadDone);
        m_form->miAskBeforeWrite->setChecked(true);
        sim::TFaults keeps;
        // Makes the console accept the device number command but keep its old value. Nothing fails
        // during the write, and only the check afterwards can notice.
        keeps.KeepsOld = QStringLiteral("ABDEVID");
        m_device->SetFaults(keeps);
        // A failed check returns from the slot at once, so the shared settings are put back by a
        // guard and not by statements at the end.
        auto restore = qScopeGuard([this] {
            m_form->miAskBeforeWrite->setChecked(false);
            m_form->App().VerifyWrites = false;
            m_form->PreviewOverride = nullptr;
            m_device->SetFaults({});
            m_dialog = nullptr;
        });
        const int row = Row(f->tblAbonents, 0, "2");
        QVERIFY(row >= 0);
        const auto before = m_device->Subscribers().value(2);
        QStringList shown, commands;
        bool answer = false;
        // Takes the place of the preview window. It notes each row as "field|old|new" and answers
        // with the current value of the local variable answer.
        m_form->PreviewOverride = [&](TfWritePreview& d) {
            shown.clear();
            for (int r = 0; r < d.Changes->rowCount(); ++r)
                shown << d.Changes->item(r, 0)->text() + "|" + d.Changes->item(r, 1)->text() + "|"
                             + d.Changes->item(r, 2)->text();
            return answer ? QDialog::Accepted : QDialog::Rejected;
        };
        m_dialog = [](TFormAbonent& d) {
            d.edtDevId->setText("44");
            d.btnAction->click();
        };
        // Forgets the commands of the read, so that an empty list after Cancel proves nothing was
        // sent.
        m_device->ClearReceived();
        f->tblAbonents->selectRow(row);
        QTest::mouseClick(f->btnEditAbonent, Qt::LeftButton);
        QTRY_VERIFY(!f->Logic->Locked());
        // Fields that stay the same are listed too, such as the key with 2 on both sides. Only the
        // device number goes from 4 to 44.
        QCOMPARE(shown.size(), 6);
        QCOMPARE(shown[3], QString("№ прибора|4|44"));
        QCOMPARE(shown[0], QString("Ключ|2|2"));
        QVERIFY(m_device->Received().isEmpty());
        QVERIFY(f->PanelMain->isEnabled());
        QCOMPARE(m_device->Subscribers().value(2), before);
        QCOMPARE(f->tblAbonents->item(row, 3)->text(), QString("4"));

        answer = true;
        m_form->App().VerifyWrites = true;
        // Checked before the pointer is dereferenced on the next line.
        QVERIFY(FindAbonent(f->Logic->Config(), "2"));
        // A copy, taken before the write, because the job reads the console again and the
        // configuration may change under the pointer.
        const TAbonent held = *FindAbonent(f->Logic->Config(), "2");
        TAbonent sent = held;
        sent.DevId = "44";
        f->tblAbonents->selectRow(row);
        QTest::mouseClick(f->btnEditAbonent, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f->Logic->Locked() && !f->Logic->Job.Running(), 30000);
        // The write itself succeeded, so this status can come only from comparing the list read
        // back with what was sent.
        QCOMPARE(m_form->StatusPanel0->text(),
                 QString("Проверка: устройство хранит другие значения: № прибора (записано «44», в устройстве «4»)"));
        // What was sent from the key to the save is what the preview listed.
        const QStringList received = m_device->Received();
        // indexOf() compares whole entries, so a key such as 20 cannot be taken for 2. The slice
        // runs from the selection to the save and leaves out the reading done afterwards.
        const qsizetype from = received.indexOf("AT$ABONENT=2");
        const qsizetype to = received.indexOf("AT$ABSAVE");
        QVERIFY(from >= 0 && to > from);
        for (qsizetype i = from; i <= to; ++i)
            commands << MaskSecrets(FromWindows1251(received[i]));
        QCOMPARE(commands, AbonentPreview(&held, sent).Commands);
        // The console did keep its old number, which confirms that the reported difference was
        // real.
        QCOMPARE(m_device->Subscribers().value(2).DevId, QString("4"));
    }

    // After a failed subscriber job the dialog opens again; confirming it
    // shows the command again, and Cancel there sends nothing more.
    void retryAsksBeforeSendingAgain()
    {
        m_form->miAskBeforeWrite->setChecked(true);
        sim::TFaults faults;
        faults.ErrorOn = "AT$ABSAVE";
        m_device->SetFaults(faults);
        int previews = 0;
        // Accepts the first preview so that the job runs and fails, and rejects the second.
        m_form->PreviewOverride = [&](TfWritePreview&) { return ++previews == 1 ? QDialog::Accepted : QDialog::Rejected; };
        auto restore = qScopeGuard([this] {
            m_form->miAskBeforeWrite->setChecked(false);
            m_form->PreviewOverride = nullptr;
            m_device->SetFaults({});
            m_dialog = nullptr;
        });
        int shown = 0;
        m_dialog = [&](TFormAbonent& d) {
            // Fields are filled in only the first time. On the retry the dialog must still hold
            // them, so pressing the button is enough.
            if (++shown == 1) {
                d.edtKey->setValue(51);
                d.edtName->setText("Склад");
                d.edtDevId->setText("3");
                d.edtPassword->clear();
            }
            d.btnAction->click();
        };
        m_device->ClearReceived();
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(previews, 2, 30000);
        QTRY_VERIFY(!f->Logic->Locked() && !f->Logic->Job.Running());
        // Rejecting the preview must not bring the dialog up a third time.
        QCOMPARE(shown, 2);
        // One selection of key 51 belongs to the failed attempt; a second would mean the retry was
        // sent without consent.
        QCOMPARE(m_device->Received().count("AT$ABONENT=51"), 1);
        QCOMPARE(m_form->StatusPanel0->text(), QString("При добавлении абонента произошла ошибка, команда: AT$ABSAVE"));
        QVERIFY(f->PanelMain->isEnabled());
    }

    void uploadAndDeleteDriver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.bin");
        // Exactly 700 bytes, a size that must come back unchanged in the stored data, in the grid
        // and in the question about free space.
        QByteArray data(700, '\x41');
        {
            // The inner block closes the file, so its content is on disk before the panel reads
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        // Replaces the file picker, which would wait for a user.
        f->AskDriverFile = [&] { return path; };
        f->btnBrowseDriver->click();
        QCOMPARE(f->edtFileDriver->text(), path);
        f->edtNameDriver->setText("new");
        QTest::mouseClick(f->btnWriteDriver, Qt::LeftButton);
        Done(TWriteDriverThread::kDone);
        QCOMPARE(m_device->Drivers().last().Data, data);

        QTest::mouseClick(f->btnReadConfig, Qt::LeftButton);
        Done(TReadConfTiborThread::kReadDone);
        // The name was entered as "new", but the console lists it in capitals.
        const int row = Row(f->tblDrivers, 0, "NEW");
        QVERIFY(row >= 0);
        QCOMPARE(f->tblDrivers->item(row, 1)->text(), QString("700"));
        f->tblDrivers->selectRow(row);
        m_messages.clear();
        f->btnDeleteDriver->click();
        Done(TDeleteDriverTiborThread::kDone);
        QCOMPARE(m_messages, QStringList{"Удалить драйвер: NEW?"});
        // The row is gone without a new read from the test, so the deletion job itself brings the
        // grid up to date.
        QCOMPARE(Row(f->tblDrivers, 0, "NEW"), -1);

        // Larger than the reported free space: asked first, No sends nothing.
        f->Logic->Config().FreeSpace = "0";
        // With the free space set to 0 kB, even 700 bytes are too many. Answering no must leave
        // the panel unlocked with no job started.
        m_answer = false;
        m_messages.clear();
        f->btnWriteDriver->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].startsWith("Файл драйвера (700 байт) больше свободного места пульта (0 кБ)"));
        QVERIFY(!f->Logic->Locked());
        m_answer = true;

        m_form->miPultTiborClick();  // already shown: nothing changes
        // Resetting the panel also forgets the chosen file.
        f->ResetFrame();
        QVERIFY(f->edtFileDriver->text().isEmpty());
    }

    void editShowsStoredValues()
    {
        // Values beyond what the spin edits let the user type, and an m23x
        // password of type NONE (written without a type letter).
        const QString port = "9600,8,N,1,500,9000";
        // The password is the six characters abcdeh, and its last h is not a type letter. With a
        // letter it would be seven long, as in 123456h, so cutting off the h here would lose part
        // of the password.
        const QString params = "p=abcdeh;n=4;a=f;t=900";
        // Put straight into the console, since the dialog's own limits would not let these values
        // be typed.
        m_device->SetSubscriber(60, {Cp1251("Котельная"), "m23x", "6", port, params});
        QTest::mouseClick(f->btnReadConfig, Qt::LeftButton);
        Done(TReadConfTiborThread::kReadDone);
        f->tblAbonents->selectRow(Row(f->tblAbonents, 0, "60"));
        QStringList shown;
        m_dialog = [&](TFormAbonent& d) {
            shown << QString::number(d.edtInterval->value()) << QString::number(d.edtTimeOut->value())
                  << QString::number(d.edtViewValue->value()) << d.edtPassword->text() << d.selTypePassword->currentText();
            d.btnAction->click();  // "Изменить" with nothing changed
        };
        QTest::mouseClick(f->btnEditAbonent, Qt::LeftButton);
        Done(TAddEditAbonentThread::kDone);
        // The spin boxes must widen their range for stored values. Keeping the usual maximum would
        // clamp them as the dialog opened.
        QCOMPARE(shown, (QStringList{"500", "9000", "900", "abcdeh", "NONE"}));
        // Saving without a change must give back the same text. A clamped interval or an added
        // type letter would alter the subscriber unnoticed.
        QCOMPARE(m_device->Subscribers().value(60).Port, port);
        QCOMPARE(m_device->Subscribers().value(60).Params, params);

        // The add dialog keeps the fields it showed, within the typing limits again where they allow.
        m_dialog = [&](TFormAbonent& d) {
            QCOMPARE(d.edtInterval->value(), 500);
            // Back inside the usual range, so the next opening has no reason to keep the widened
            // limit, which the handler below checks.
            d.edtInterval->setValue(20);
            QCOMPARE(d.edtInterval->value(), 20);
            d.btnCancel->click();
        };
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        QVERIFY(!f->Logic->Locked());
        m_dialog = [&](TFormAbonent& d) {
            QCOMPARE(d.edtInterval->maximum(), TFormAbonent::kIntervalMax);
            d.btnCancel->click();
        };
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        m_dialog = nullptr;
    }

    // Enters a bad password and a bad address together and mends them one at a time. Each click
    // reports only the first problem found, with the password checked before the address.
    void dialogNamesTheParameterField()
    {
        m_messages.clear();
        m_dialog = [](TFormAbonent& d) {
            d.edtKey->setValue(61);
            d.edtName->setText("Узел");
            d.edtDevId->setText("1");
            d.selDriver->setEditText("m23x");
            d.edtSpeed->setCurrentText("9600");
            d.edtBit->setCurrentText("8");
            d.edtStopBit->setCurrentText("1");
            d.edtParity->setCurrentText("None");
            d.edtPassword->clear();
            Type(d.edtPassword, "12;4=6");
            d.selTypePassword->setCurrentText("ASCII");
            d.edtNetworkAddress->setText("7;x=1");
            d.btnAction->click();
            d.edtPassword->setText("1234\t6");  // pasted: key filters do not stop it
            d.btnAction->click();
            // A valid password lets the check move on to the address, which still holds the two
            // separators.
            d.edtPassword->setText("123456");
            d.btnAction->click();
            // Here a line break replaces the separators, so the message must change from forbidden
            // signs to a control character.
            d.edtNetworkAddress->setText("7\r\n");
            d.btnAction->click();
            // Still open after the refusals, so the user can correct the entry.
            QVERIFY(d.isVisible());
            d.btnCancel->click();
        };
        QTest::mouseClick(f->btnAddAbonent, Qt::LeftButton);
        QVERIFY(!f->Logic->Locked());
        QCOMPARE(m_messages, (QStringList{"dialog: Поле «Пароль администратора» не может содержать знаки «;» и «=»",
                                          "dialog: Поле «Пароль администратора» содержит управляющий символ",
                                          "dialog: Поле «Сетевой адрес» не может содержать знаки «;» и «=»",
                                          "dialog: Поле «Сетевой адрес» содержит управляющий символ"}));
        QVERIFY(!m_device->Subscribers().contains(61));
        m_dialog = nullptr;
    }

    void closeDuringLongJobSaysWhatItWaitsFor()
    {
        // A large console with the prescribed pauses: its read takes minutes.
        Clock::SetPauseScale(1);
        // The pause scale is global, so it must return to 0 even if a check fails, or later tests
        // would run at real speed.
        auto restore = qScopeGuard([] { Clock::SetPauseScale(0); });
        auto device = sim::MakeTiborWithSubscribers(1024);
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiTibor3"), device);
        // A window of its own, because this one gets closed and the shared one is still needed.
        auto form = std::make_unique<TForm1>();
        form->show();
        form->App_.Link.SetSelectedPort(QStringLiteral("SIM-GuiTibor3"));
        form->miPultTiborClick();
        TFrameTibor* frame = form->FrameTibor;
        frame->btnReadConfig->click();
        // Waits until the read has reached the second subscriber, so the window is closed in the
        // middle of a job and not before it has begun.
        QTRY_VERIFY_WITH_TIMEOUT(device->Received().contains("AT$ABONENT=2"), 60000);
        QString what, step;
        QTimer stopper;
        stopper.setInterval(20);
        // close() does not return until the job has ended, so the Stop button has to be pressed
        // from a timer that runs meanwhile. It looks every 20 ms for the waiting window.
        connect(&stopper, &QTimer::timeout, this, [&] {
            if (!frame->JobWait->isVisible())
                return;
            // Stopped before the click so that the texts are taken and the button pressed only
            // once.
            stopper.stop();
            // Copied now and compared after close(), since the waiting window is hidden by then.
            what = frame->JobWait->lblWhat->text();
            step = frame->JobWait->lblStep->text();
            QTest::mouseClick(frame->JobWait->btnStop, Qt::LeftButton);
        });
        // Has to be started before close(), which would otherwise wait for the long read with
        // nobody to stop it.
        stopper.start();
        form->close();  // returns once the job has ended
        QVERIFY2(what.contains("Идёт чтение конфигурации пульта"), qPrintable(what));
        QVERIFY2(step.startsWith("Сейчас: Чтение конфигурации... (шаг "), qPrintable(step));
        QVERIFY(!frame->Logic->Job.Running());
        QVERIFY(!frame->JobWait->isVisible());
        QVERIFY(!form->isVisible());
        // Even a stopped read must end the console's session properly.
        QCOMPARE(device->Received().last(), QString("AT$EXIT"));
        // Of 1024 subscribers the twentieth was never reached, so the job really stopped early and
        // did not run to its end.
        QVERIFY(!device->Received().contains("AT$ABONENT=20"));
        QCOMPARE(form->App_.StatusText(), QString(TReadConfTiborThread::kStopped));
    }

    // Destroys the window without closing it first and without pressing Stop. The destructor alone
    // has to wait for the running job.
    void closeWaitsForTheJob()
    {
        // The window goes while a read runs: the job ends before what it uses.
        auto device = sim::MakeTiborWithSubscribers(40);
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-GuiTibor2"), device);
        auto form = std::make_unique<TForm1>();
        form->App_.Link.SetSelectedPort(QStringLiteral("SIM-GuiTibor2"));
        form->miPultTiborClick();
        form->FrameTibor->btnReadConfig->click();
        // Makes sure the job is still running, or the test would prove nothing about waiting.
        QVERIFY(form->FrameTibor->Logic->Job.Running());
        form.reset();
        // The session's closing command came last, so the job finished in order and was not cut
        // off.
        QCOMPARE(device->Received().last(), QString("AT$EXIT"));
    }

    void sysLog()
    {
        m_device->SetSysLog({"08:00 START", "08:01 POLL 1: OK"});
        QTest::mouseClick(f->btnSysLog, Qt::LeftButton);
        Done(TReadSysLogTiborThread::kDone);
        // The lines are joined by single breaks, with none added after the last.
        QCOMPARE(f->edtSysLog->toPlainText(), QString("08:00 START\n08:01 POLL 1: OK"));
        QVERIFY(f->edtSysLog->isReadOnly());
        // Long log entries stay on one line and are not folded into several.
        QCOMPARE(f->edtSysLog->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
};

// The widgets need a full QApplication, unlike the command-line test.
QTEST_MAIN(TestTiborFrame)
#include "test_tibor_frame.moc"
