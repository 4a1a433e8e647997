// The main window offscreen: start state, port menu, device switch, busy state
// and the reboot-wait dialog with a real job behind it.
#include "clock.h"
#include "job/detect_job.h"
#include "models.h"
#include "pty_server.h"
#include "shell/main.h"
#include "shell/write_set_wait_unit.h"
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include "help_cable_unit.h"
#include "help_settings_unit.h"
#include "help_speed_unit.h"

using namespace orven;

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startState();
    void portMenu();
    void deviceSwitch();
    void busyState();
    void waitDialogClosedByJob();
    void escStopsTheJob();
    void countdownRestarts();
    void helpMenu();
    void destroyedWhileJobRuns();

private:
    std::unique_ptr<TForm1> m_form;
    QStringList m_systemPorts;
    void StartDetect(std::shared_ptr<sim::TDeviceModel> model, int attempts);
};

void TestWindow::init()
{
    Clock::SetPauseScale(0.1);
    m_systemPorts = {"COM3", "COM5"};
    TPortRegistry::Instance().SetSystemPortLister([this] { return m_systemPorts; });
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWindow::cleanup()
{
    m_form.reset();
    TPortRegistry::Instance().Clear();
}

void TestWindow::startState()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Программа по настройке устройств ООО «ORVEN» v3.4.7"));
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: не выбран"));
    QCOMPARE(m_form->miDevice->title(), QStringLiteral("Устройство: Enfora1318"));
    QVERIFY(m_form->miEnfora->isChecked());
    QCOMPARE(m_form->SelectedDevice(), 0);
    QCOMPARE(m_form->SelectedPort(), QString());
    QCOMPARE(m_form->ShownPanel(), m_form->FrameSorel);
    QCOMPARE(m_form->StatusPanel0->text(), QString());
    QCOMPARE(m_form->ProgressBar->maximum(), 12);
    QCOMPARE(m_form->StatusPanel1->width(), 70);
    QVERIFY(!m_form->miHelpItem->isVisible());
    QVERIFY(!m_form->miHelpItemCables->isVisible());
    QVERIFY(m_form->miHelpItemSpeed->isVisible());
    const QList<QAction*> items = m_form->miDevice->actions();
    QStringList captions;
    QList<int> indexes;
    for (QAction* a : items) {
        captions << a->text();
        indexes << a->data().toInt();
    }
    QCOMPARE(captions, (QStringList{"Enfora1318", "ORVEN Sorel", "ORVEN Dorn/Quill", "ORVEN Vanta",
                                    "ORVEN VantaLite", "ORVEN Brill", "ORVEN Halden", "Взлет АССВ030 Ядро",
                                    "Взлет АССВ030 Прошивка", "Пульт Tibor"}));
    QCOMPARE(indexes, (QList<int>{0, 2, 1, 3, 4, 5, 6, 7, 8, 9}));
}

void TestWindow::portMenu()
{
    m_form->miComPortClick();
    QList<QAction*> items = m_form->miComPort->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1]->text(), QStringLiteral("COM5"));
    QCOMPARE(items[1]->objectName(), QStringLiteral("ComPort1"));
    items[1]->trigger();
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: COM5"));
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));
    // Rebuilt with COM5 still there: still checked.
    m_systemPorts = {"COM1", "COM5", "COM7"};
    m_form->miComPortClick();
    items = m_form->miComPort->actions();
    QCOMPARE(items.size(), 3);
    QVERIFY(items[1]->isChecked() && !items[0]->isChecked());
    // COM5 gone: nothing checked, the choice stays in the caption.
    m_systemPorts = {"COM1"};
    m_form->miComPortClick();
    items = m_form->miComPort->actions();
    QCOMPARE(items.size(), 1);
    QVERIFY(!items[0]->isChecked());
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: COM5"));
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));
    // Extra paths and virtual devices come after the system's ports.
    TPortRegistry::Instance().AddPath("/dev/pts/77");
    TPortRegistry::Instance().AddVirtual("SIM-Test", sim::CreateModel("generic"));
    m_form->miComPortClick();
    QStringList names;
    for (QAction* a : m_form->miComPort->actions())
        names << a->text();
    QCOMPARE(names, (QStringList{"COM1", "/dev/pts/77", "SIM-Test"}));
}

void TestWindow::deviceSwitch()
{
    m_form->ShowStatusText("kept");
    m_form->miEnfora->trigger();  // already selected: nothing happens
    QCOMPARE(m_form->StatusPanel0->text(), QStringLiteral("kept"));
    m_form->miVanta->trigger();
    QCOMPARE(m_form->SelectedDevice(), 3);
    QCOMPARE(m_form->miDevice->title(), QStringLiteral("Устройство: ORVEN Vanta"));
    QCOMPARE(m_form->ShownPanel(), m_form->FrameVanta);
    QCOMPARE(m_form->StatusPanel0->text(), QString());
    m_form->miVantaLite->trigger();
    QCOMPARE(m_form->SelectedDevice(), 4);
    QCOMPARE(m_form->ShownPanel(), m_form->FrameVanta);
    QVERIFY(m_form->miVantaLite->isChecked() && !m_form->miVanta->isChecked());
    const struct {
        QAction* item;
        int index;
        TDevicePanel* panel;
    } cases[] = {{m_form->miQuill, 1, m_form->FrameQuill},       {m_form->miSorel, 2, m_form->FrameSorel},
                 {m_form->miBrill, 5, m_form->FrameVanta},       {m_form->miHalden, 6, m_form->FrameHalden},
                 {m_form->miAssv30, 7, m_form->FrameAssv030},    {m_form->miAssv030Firmware, 8, m_form->FrameSorel},
                 {m_form->miPultTibor, 9, m_form->FrameTibor},   {m_form->miEnfora, 0, m_form->FrameSorel}};
    for (const auto& c : cases) {
        c.item->trigger();
        QCOMPARE(m_form->SelectedDevice(), c.index);
        QCOMPARE(m_form->ShownPanel(), c.panel);
        int visible = 0;
        for (TDevicePanel* p : m_form->Panels())
            visible += p->isVisibleTo(m_form.get());
        QCOMPARE(visible, 1);
    }
}

void TestWindow::busyState()
{
    m_form->App_.BeginBusy();
    QVERIFY(!m_form->miComPort->menuAction()->isEnabled());
    QVERIFY(!m_form->miDevice->menuAction()->isEnabled());
    QVERIFY(!m_form->miHelpButton->isEnabled());
    QCOMPARE(m_form->cursor().shape(), Qt::WaitCursor);
    QTest::qWait(1100);
    m_form->App_.EndBusy();
    QVERIFY(m_form->miComPort->menuAction()->isEnabled());
    QVERIFY(m_form->miDevice->menuAction()->isEnabled());
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    // The last elapsed time stays until the next job.
    QCOMPARE(m_form->StatusPanel1->text(), QStringLiteral("0:00:01 "));
    QTest::qWait(1100);
    QCOMPARE(m_form->StatusPanel1->text(), QStringLiteral("0:00:01 "));
}

void TestWindow::StartDetect(std::shared_ptr<sim::TDeviceModel> model, int attempts)
{
    TPortRegistry::Instance().AddVirtual("SIM-Test", model);
    m_form->App_.Link.SetSelectedPort("SIM-Test");
    auto* panel = m_form->FrameSorel;
    panel->ReadJob.Start(new TDetectJob(m_form->App_, panel, attempts));
    m_form->fWriteSetWait->ShowFor(&panel->ReadJob);  // modal until closed
}

void TestWindow::waitDialogClosedByJob()
{
    auto model = sim::CreateModel("generic", "ORVEN-VANTA READY");
    model->SetBannerDelay(1500);
    QString timeShown;
    QTimer::singleShot(1200, this, [&] { timeShown = m_form->fWriteSetWait->lblTime->text(); });
    StartDetect(model, 100);
    QVERIFY(!m_form->fWriteSetWait->isVisible());
    QCOMPARE(timeShown, QStringLiteral("00:00:29"));
    QTRY_VERIFY(!m_form->FrameSorel->ReadJob.Running());
    QCOMPARE(m_form->App_.DetectedDevice(), 4);
    QVERIFY(!m_form->App_.Busy());
    QVERIFY(m_form->FrameSorel->isEnabled());
}

void TestWindow::escStopsTheJob()
{
    auto model = sim::CreateModel("generic");
    sim::TFaults f;
    f.Silent = true;
    model->SetFaults(f);
    QTimer::singleShot(400, this, [this] {
        QVERIFY(m_form->fWriteSetWait->isVisible());
        QVERIFY(m_form->App_.Busy());
        QTest::keyClick(m_form->fWriteSetWait, Qt::Key_Escape);
    });
    StartDetect(model, 1000);
    // The dialog stayed until the job had ended.
    QVERIFY(!m_form->FrameSorel->ReadJob.Running());
    QVERIFY(!m_form->fWriteSetWait->isVisible());
    QVERIFY(m_form->fWriteSetWait->StoppedByUser);
    QCOMPARE(m_form->StatusPanel0->text(), QStringLiteral("Ожидание прервано"));
    QVERIFY(!m_form->App_.Busy());
    QVERIFY(!m_form->App_.Link.IsOpen());
}

void TestWindow::countdownRestarts()
{
    auto* dialog = m_form->fWriteSetWait;
    dialog->WaitSeconds = 2;
    dialog->Message = "Другой текст";
    QTimer::singleShot(100, dialog, [dialog] {
        QCOMPARE(dialog->Label1->text(), QStringLiteral("Другой текст"));
        QCOMPARE(dialog->lblTime->text(), QStringLiteral("00:00:02"));
    });
    QTimer::singleShot(2500, dialog, [dialog] {
        QCOMPARE(dialog->lblTime->text(), QStringLiteral("00:00:00"));  // stops at zero, stays open
        dialog->close();
    });
    dialog->ShowFor(nullptr);
    // Closing restores the defaults; a second showing starts from 30 again.
    QCOMPARE(dialog->WaitSeconds, 30);
    QCOMPARE(dialog->Message, QStringLiteral("Перезагрузите устройство!!!"));
    QTimer::singleShot(100, dialog, [dialog] {
        QCOMPARE(dialog->lblTime->text(), QStringLiteral("00:00:30"));
        QCOMPARE(dialog->Label1->text(), QStringLiteral("Перезагрузите устройство!!!"));
        dialog->close();
    });
    dialog->ShowFor(nullptr);
}

void TestWindow::helpMenu()
{
    // The speed help gets one row per meter type, without the advanced-settings
    // entry and without the second "СПТ-941"; asking twice adds nothing.
    for (int i = 0; i < 2; ++i) {
        m_form->miHelpItemSpeed->trigger();
        QVERIFY(m_form->fHelpSpeed->isVisible());
        QVERIFY(!m_form->fHelpSpeed->isModal());
        QCOMPARE(m_form->fHelpSpeed->sgHelpSpeed->rowCount(), 50);
    }
    QCOMPARE(m_form->fHelpSpeed->sgHelpSpeed->item(0, 0)->text(), QStringLiteral("По умолчанию"));
    m_form->miHelpItem->trigger();
    QVERIFY(m_form->fHelpSet->isVisible());
    m_form->miHelpItemCables->trigger();
    QVERIFY(m_form->fHelpCable->isVisible());
}

void TestWindow::destroyedWhileJobRuns()
{
    // The window goes while a read job listens: the job ends first, nothing it
    // uses is freed under it.
    auto model = sim::CreateModel("generic");
    sim::TFaults f;
    f.Silent = true;
    model->SetFaults(f);
    TPortRegistry::Instance().AddVirtual("SIM-Test", model);
    m_form->App_.Link.SetSelectedPort("SIM-Test");
    auto* panel = m_form->FrameSorel;
    panel->ReadJob.Start(new TDetectJob(m_form->App_, panel, 1000));
    QTest::qWait(300);
    QVERIFY(panel->ReadJob.Running());
    m_form.reset();
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
