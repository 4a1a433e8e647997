// The Quill panel in the main window, offscreen, against the simulated
// switch: the device menu shows the panel, "Определить" reads the four ports,
// a meter type or a hand-set value marks a port and enables "Записать",
// setting the values back unmarks it, the write stores the marked ports and a
// second read shows them.
#include "clock.h"
#include "link/transport.h"
#include "panel_window.h"
#include "quill/frame_quill.h"
#include "quill/quill_model.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace orven;
using sim::TQuillModel;
using sim::TQuillPort;

namespace {

// Picks item `index` of a list the way a user does.
void Choose(QComboBox* list, int index)
{
    // A failed check returns from this helper only. The test is then recorded as failed, but its
    // function runs on.
    QVERIFY(list->isEnabled() && list->isVisible());
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Both colours have to match: white text on the red base.
bool ShownInvalid(const QComboBox* list)
{
    return list->palette().color(QPalette::Base) == QColor(255, 62, 62)
           && list->palette().color(QPalette::Text) == QColor(Qt::white);
}

// Bold and green make the mark. Italic alone is the look of an unmarked caption, so it proves
// nothing by itself.
bool Marked(const TFrameQuill& f, int port)
{
    const QLabel* caption = f.PortControls(port).lblCaptionPort;
    return caption->font().bold() && caption->font().italic()
           && caption->palette().color(QPalette::WindowText) == QColor(0, 125, 0);
}

} // namespace

// Each test builds its own device and window. Jobs run while the event loop turns, so after a
// click that starts one the tests wait until the panel is enabled again and the job has ended
// before they look at results.
class TestQuillFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once before the first test and not put back, so both scales hold for all tests in
        // this class.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.3);
    }

    void advancedOnAPortNotRead_data()
    {
        // Both rows go through the same steps and expect the same results: a failed read has to
        // leave the port just as one that was never read.
        QTest::addColumn<bool>("failedRead");
        QTest::newRow("never read") << false;
        QTest::newRow("after a failed read") << true;
    }

    void advancedOnAPortNotRead()
    {
        // "Расширенные настройки" on a port without values: its empty lists
        // make it invalid and "Записать" stays off until all four are set.
        QFETCH(bool, failedRead);
        auto device = std::make_shared<TQuillModel>();
        TForm1 form;
        test::OpenOnPort(form, device, form.miQuill);
        TFrameQuill* f = form.FrameQuill;
        if (failedRead) {
            sim::TQuillFaults silent;
            silent.NoReply = true;
            device->SetQuillFaults(silent);
            QTest::mouseClick(f->bReadSetQuill, Qt::LeftButton);
            QTRY_VERIFY(f->pQuill->isEnabled() && !f->ReadJob.Running());
            QCOMPARE(form.StatusPanel0->text(), QStringLiteral("нет ответа от коммутатора (считывание настроек портов)"));
            // Cleared again, or the write at the end of the test would get no reply either.
            device->SetQuillFaults({});
        }
        const auto& p2 = f->PortControls(2);
        // Entry 52 opens the four lists without filling them, so the speed stays at -1, no
        // selection.
        Choose(p2.sDeviceQuill, 52);
        QVERIFY(p2.pOtherSetPortQuill->isEnabled());
        QCOMPARE(p2.sSpeedQuill->currentIndex(), -1);
        QVERIFY(!f->bWriteSetQuill->isEnabled());
        QVERIFY(ShownInvalid(p2.sSpeedQuill) && ShownInvalid(p2.sParityQuill));
        QVERIFY(!ShownInvalid(p2.sDeviceQuill));
        Choose(p2.sSpeedQuill, 9);  // 19200
        Choose(p2.sBitQuill, 1);
        Choose(p2.sParityQuill, 2);
        // Three of the four lists are set now. Only the one still empty is shown as invalid, and
        // it alone keeps the write button off.
        QVERIFY(!ShownInvalid(p2.sSpeedQuill) && ShownInvalid(p2.sStopBitQuill));
        QVERIFY(!f->bWriteSetQuill->isEnabled());
        Choose(p2.sStopBitQuill, 0);
        QVERIFY(!ShownInvalid(p2.sStopBitQuill));
        QVERIFY(Marked(*f, 2));
        QVERIFY(f->bWriteSetQuill->isEnabled());
        QTest::mouseClick(f->bWriteSetQuill, Qt::LeftButton);
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->WriteJob.Running());
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Настройка завершена."));
        // Speed code, data bits, stop bits, parity. The list indexes 9, 1, 0 and 2 chosen above
        // become 19200, 8, 1 and E.
        QCOMPARE(device->Port(2), (TQuillPort{9, 8, 1, 'E'}));
    }

    void readMarkUnmarkWriteReadBack()
    {
        auto device = std::make_shared<TQuillModel>();
        const QString name = QStringLiteral("SIM-GuiQuill");
        // Registered before the port menu is opened below, where the test looks for this name.
        TPortRegistry::Instance().AddVirtual(name, device);
        TForm1 form;
        form.show();
        TFrameQuill* f = form.FrameQuill;
        QVERIFY(!f->isVisible());
        // Before a port is chosen nothing can be read.
        form.miQuill->trigger();
        QCOMPARE(form.SelectedDevice(), 1);
        QVERIFY(f->isVisible());
        QVERIFY(!form.FrameSorel->isVisible());
        QVERIFY(!f->bReadSetQuill->isEnabled());
        QVERIFY(!f->PortControls(1).sDeviceQuill->isEnabled());
        form.miComPortClick();
        QAction* port = nullptr;
        for (QAction* a : form.miComPort->actions())
            if (a->text() == name)
                port = a;
        // Stops here if the menu has no such entry, so that MenuPortClick is not called with a
        // null action.
        QVERIFY(port);
        form.MenuPortClick(port);
        QVERIFY(f->bReadSetQuill->isEnabled());
        QVERIFY(!f->bWriteSetQuill->isEnabled());

        // The panel as created.
        for (int p = 1; p <= kQuillPorts; ++p) {
            // PortControls counts ports from 1, while PortState, used further down, is indexed
            // from 0.
            const auto& c = f->PortControls(p);
            QCOMPARE(c.lblCaptionPort->text(), QStringLiteral("%1-й порт").arg(p));
            QVERIFY(c.lblCaptionPort->font().italic() && !Marked(*f, p));
            // Item 0 is the prompt, followed by 52 entries, so an item's index is also the meter
            // type's number.
            QCOMPARE(c.sDeviceQuill->count(), 53);
            QCOMPARE(c.sDeviceQuill->itemText(0), QStringLiteral("Нажать для выбора прибора учета:"));
            QCOMPARE(c.sDeviceQuill->itemText(52), QStringLiteral("Расширенные настройки"));
            // The index in this list equals the switch's speed code: 6 is 7200, 9 is 19200, 13 is
            // 115200.
            QCOMPARE(c.sSpeedQuill->count(), 15);
            QCOMPARE(c.sSpeedQuill->itemText(6), QStringLiteral("7200"));
            QCOMPARE(c.sParityQuill->itemText(2), QStringLiteral("Even"));
            QVERIFY(!c.pOtherSetPortQuill->isEnabled());
        }

        // Read.
        QTest::mouseClick(f->bReadSetQuill, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Считывание настроек портов завершено."));
        // The status text alone does not show that the job is over, so the test also waits for the
        // panel to be released before it uses the lists.
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->ReadJob.Running());
        QVERIFY(form.miDevice->isEnabled());
        const auto& p2 = f->PortControls(2);
        QCOMPARE(p2.sDeviceQuill->currentIndex(), 52);
        QCOMPARE(p2.sSpeedQuill->currentText(), QStringLiteral("19200"));
        QCOMPARE(p2.sBitQuill->currentText(), QStringLiteral("8"));
        QCOMPARE(p2.sStopBitQuill->currentText(), QStringLiteral("1"));
        QCOMPARE(p2.sParityQuill->currentText(), QStringLiteral("Even"));
        QVERIFY(p2.sSpeedQuill->isEnabled() && p2.pOtherSetPortQuill->isEnabled());
        QVERIFY(!f->bWriteSetQuill->isEnabled());

        // Mark port 2 by a meter type, port 4 by hand.
        Choose(p2.sDeviceQuill, 8);  // СПТ-941: 2400 8N1
        // The meter type fills the value lists and locks them, so they show what would be written
        // but cannot be edited.
        QCOMPARE(p2.sSpeedQuill->currentText(), QStringLiteral("2400"));
        QCOMPARE(p2.sParityQuill->currentText(), QStringLiteral("None"));
        QVERIFY(!p2.pOtherSetPortQuill->isEnabled());
        QVERIFY(Marked(*f, 2));
        QVERIFY(f->bWriteSetQuill->isEnabled());
        const auto& p4 = f->PortControls(4);
        // No meter type has to be chosen first: the read left port 4 on entry 52, which keeps its
        // lists open.
        Choose(p4.sSpeedQuill, 9);
        Choose(p4.sBitQuill, 0);
        QVERIFY(Marked(*f, 4));
        QVERIFY(!Marked(*f, 1) && !Marked(*f, 3));

        // Unmark: the last entry again and the values read.
        Choose(p2.sDeviceQuill, 52);
        QVERIFY(Marked(*f, 2));  // the table's values for hand settings differ from the read ones
        // Type 8 left 2400,8,N,1 and the read gave 19200,8,E,1. Data and stop bits already agree,
        // so putting back speed and parity is enough to unmark the port.
        Choose(p2.sSpeedQuill, 9);
        Choose(p2.sParityQuill, 2);
        QVERIFY(!Marked(*f, 2));
        // Index 13 is 115200 and index 1 is 8 data bits, the values read. With port 2 already
        // unmarked, this also turns the write button off.
        Choose(p4.sSpeedQuill, 13);
        Choose(p4.sBitQuill, 1);
        QVERIFY(!Marked(*f, 4));
        QVERIFY(!f->bWriteSetQuill->isEnabled());

        // Mark again and write.
        Choose(p2.sDeviceQuill, 8);
        // Index 0 is 1 stop bit where the read found 2. This single difference marks port 4.
        Choose(p4.sStopBitQuill, 0);
        QVERIFY(f->bWriteSetQuill->isEnabled());
        QTest::mouseClick(f->bWriteSetQuill, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Настройка завершена."));
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->WriteJob.Running());
        // Port 2 got all of type 8's values, port 4 only its new stop bits, and port 1, never
        // marked, is as it was.
        QCOMPARE(device->Port(2), (TQuillPort{4, 8, 1, 'N'}));
        QCOMPARE(device->Port(4), (TQuillPort{13, 8, 1, 'N'}));
        QCOMPARE(device->Port(1), (TQuillPort{7, 8, 1, 'N'}));
        // A successful write makes the written choice the new state to compare with, so the marks
        // go without another read.
        QVERIFY(!Marked(*f, 2) && !Marked(*f, 4));
        QVERIFY(!f->bWriteSetQuill->isEnabled());
        // Element 1 is port 2. The state remembers meter type 8 at this point, until the next
        // read.
        QCOMPARE(f->PortState()[1].MeterIndex, 8);
        QCOMPARE(p2.sDeviceQuill->currentIndex(), 8);

        // Read back.
        QTest::mouseClick(f->bReadSetQuill, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Считывание настроек портов завершено."));
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->ReadJob.Running());
        // The read shows entry 52 even though type 8 was written; only the line values come back,
        // here 2400.
        QCOMPARE(p2.sDeviceQuill->currentIndex(), 52);
        QCOMPARE(p2.sSpeedQuill->currentText(), QStringLiteral("2400"));
        QCOMPARE(p4.sStopBitQuill->currentText(), QStringLiteral("1"));
        QCOMPARE(p4.sSpeedQuill->currentText(), QStringLiteral("115200"));

        // A failed write leaves the marks and the write button.
        Choose(p2.sSpeedQuill, 0);
        // The fault is set after the last read, so it can only affect the write that follows.
        sim::TQuillFaults refuse;
        refuse.RefusePort = 2;
        device->SetQuillFaults(refuse);
        QTest::mouseClick(f->bWriteSetQuill, Qt::LeftButton);
        QTRY_COMPARE(form.StatusPanel0->text(), QStringLiteral("Неверные настройки: 2-го порта"));
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->WriteJob.Running());
        // The refused values were not taken over as the state, so the port still differs from it
        // and the write can be tried again.
        QVERIFY(Marked(*f, 2));
        QVERIFY(f->bWriteSetQuill->isEnabled());
        QCOMPARE(p2.sSpeedQuill->currentIndex(), 0);
    }

    // "Записать" shows the changed ports first. Cancel sends nothing and
    // keeps the marks; Write sends them and, with the check on, reads the
    // ports again and shows what the switch kept.
    void previewCancelThenWriteAndCheck()
    {
        // The default has to be set before the window is constructed and is put back right after,
        // so that windows of other tests do not ask.
        TForm1::AskBeforeWriteByDefault = true;
        auto device = std::make_shared<TQuillModel>();
        sim::TFaults keeps;
        // Makes the simulated switch accept the write but hold on to port 4's old settings, which
        // only the check afterwards can reveal.
        keeps.KeepsOld = QStringLiteral("PORT4");
        device->SetFaults(keeps);
        TForm1 form;
        TForm1::AskBeforeWriteByDefault = false;
        test::OpenOnPort(form, device, form.miQuill);
        TFrameQuill* f = form.FrameQuill;
        QTest::mouseClick(f->bReadSetQuill, Qt::LeftButton);
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->ReadJob.Running());
        // The starting count: one request for the read. The later counts build on it.
        QCOMPARE(device->Requests().size(), 1);
        Choose(f->PortControls(4).sSpeedQuill, 2);  // 1200
        Choose(f->PortControls(1).sParityQuill, 1);  // Odd
        QStringList shown;
        bool answer = false;
        // Stands in for the user at the dialog. `shown` and `answer` are captured by reference, so
        // changing `answer` later turns the same function from Cancel into Write.
        form.PreviewOverride = [&](TfWritePreview& d) {
            shown.clear();
            // Joins each table row into "caption|old|new". A cell without an item becomes an empty
            // string, so the columns keep their places.
            for (int row = 0; row < d.Changes->rowCount(); ++row) {
                QStringList cells;
                for (int col = 0; col < d.Changes->columnCount(); ++col)
                    cells << (d.Changes->item(row, col) ? d.Changes->item(row, col)->text() : QString());
                shown << cells.join(QLatin1Char('|'));
            }
            return answer ? QDialog::Accepted : QDialog::Rejected;
        };
        QTest::mouseClick(f->bWriteSetQuill, Qt::LeftButton);
        // No wait is needed, as a cancelled preview is over when the click returns. The rows go by
        // port number, although port 4 was changed first.
        QCOMPARE(shown, (QStringList{"1-й порт|9600,8,N,1|9600,8,O,1", "4-й порт|115200,8,N,2|1200,8,N,2"}));
        QVERIFY(f->pQuill->isEnabled() && !f->WriteJob.Running());
        QVERIFY(Marked(*f, 1) && Marked(*f, 4));
        QVERIFY(f->bWriteSetQuill->isEnabled());
        // Still 1, so the cancelled write sent nothing.
        QCOMPARE(device->Requests().size(), 1);

        answer = true;
        form.App().VerifyWrites = true;
        QTest::mouseClick(f->bWriteSetQuill, Qt::LeftButton);
        QTRY_VERIFY(f->pQuill->isEnabled() && !f->WriteJob.Running());
        QCOMPARE(form.StatusPanel0->text(),
                 QStringLiteral("Проверка: устройство хранит другие значения: 4-й порт (записано «1200,8,N,2», "
                                "в устройстве «115200,8,N,2»)"));
        // Three requests in all: the first read, the write and the read that checks it.
        QCOMPARE(device->Requests().size(), 3);
        // Port 1 took its new parity. One port that kept its old values does not stop the others
        // from being stored.
        QCOMPARE(device->Port(1), (TQuillPort{7, 8, 1, 'O'}));
        QVERIFY(!form.App().VerifyReport().Passed());
        // The port the switch kept shows what was written, marked changed
        // against what it holds, and can be written again; the port it took
        // is read as written.
        QVERIFY(Marked(*f, 4) && !Marked(*f, 1));
        QCOMPARE(f->PortControls(4).sSpeedQuill->currentIndex(), 2);
        QVERIFY(f->bWriteSetQuill->isEnabled());
    }
};

// Widgets need a QApplication, which this macro creates. The guiless variant would not do here.
QTEST_MAIN(TestQuillFrame)
#include "test_quill_frame.moc"
