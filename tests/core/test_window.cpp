// The main window offscreen: start state, port menu, device switch, busy state,
// the reboot-wait dialog with a real job behind it, where windows open, and
// closing the window while a job runs.
#include "clock.h"
#include "job/detect_job.h"
#include "models.h"
#include "pty_server.h"
#include "settings_model.h"
#include "shell/main.h"
#include "shell/window_icon.h"
#include "shell/write_set_wait_unit.h"
#include "vanta/frame_vanta.h"
#include "vanta/vanta_model.h"
#include "window_placement.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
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
    void partsBuiltWhenFirstNeeded();
    void busyState();
    void elapsedTime_data();
    void elapsedTime();
    void keepAliveEndKeepsElapsedTime();
    void waitDialogClosedByJob();
    void escStopsTheJob();
    void countdown_data();
    void countdown();
    void countdownRestarts();
    void helpMenu();
    void mainWindowStartsCentred();
    void iconTakenOnceShown();
    void windowsOpenInsideScreen_data();
    void windowsOpenInsideScreen();
    void closeDuringReadStopsIt_data();
    void closeDuringReadStopsIt();
    void closeDuringWriteWaitsForIt();
    void destroyedWhileJobRuns();
    void writeKeepsPanelLocked_data();
    void writeKeepsPanelLocked();

private:
    std::unique_ptr<TForm1> m_form;
    QStringList m_systemPorts;
    qint64 m_now = 0;  // the fake clock of the elapsed time and the countdown
    void UseFakeClock();
    void StartDetect(std::shared_ptr<sim::TDeviceModel> model, int attempts);
    // Registers `device` under `name` and chooses that port in the menu.
    void PickPort(const QString& name, std::shared_ptr<sim::TDeviceModel> device);
    std::shared_ptr<sim::TVantaModel> PickVanta();
    void ReadVanta();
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

void TestWindow::UseFakeClock()
{
    m_now = 1000000;
    m_form->NowMs = [this] { return m_now; };
    m_form->fWriteSetWait->NowMs = [this] { return m_now; };
}

void TestWindow::PickPort(const QString& name, std::shared_ptr<sim::TDeviceModel> device)
{
    device->SetBannerDelay(150);
    TPortRegistry::Instance().AddVirtual(name, device);
    m_form->miComPortClick();
    for (QAction* a : m_form->miComPort->actions())
        if (a->text() == name)
            m_form->MenuPortClick(a);
}

std::shared_ptr<sim::TVantaModel> TestWindow::PickVanta()
{
    auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
    PickPort(QStringLiteral("SIM-Vanta"), device);
    m_form->miVantaClick();
    return device;
}

void TestWindow::ReadVanta()
{
    // Modal reboot-wait dialog until the job hears the banner; the job then
    // shows the read, hands the panel back and keeps the link alive.
    TFrameVanta* f = m_form->FrameVanta;
    QTest::mouseClick(f->bReadSetVanta, Qt::LeftButton);
    QTRY_VERIFY(f->Logic->ShownReads() == 1 && f->pVanta->isEnabled());
    QVERIFY(!m_form->App_.Busy());
    QVERIFY(f->ReadJob.Running());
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
    QVERIFY(m_form->miHelpItem->isVisible());
    QVERIFY(m_form->miHelpItemCables->isVisible());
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

// The port menu's ports; the network ports' item and its separator follow them.
static QList<QAction*> PortItems(const TForm1& form)
{
    QList<QAction*> items;
    for (QAction* a : form.miComPort->actions())
        if (a->objectName().startsWith(QLatin1String("ComPort")))
            items << a;
    return items;
}

void TestWindow::portMenu()
{
    m_form->miComPortClick();
    QList<QAction*> items = PortItems(*m_form);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1]->text(), QStringLiteral("COM5"));
    QCOMPARE(items[1]->objectName(), QStringLiteral("ComPort1"));
    items[1]->trigger();
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: COM5"));
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));
    // Rebuilt with COM5 still there: still checked.
    m_systemPorts = {"COM1", "COM5", "COM7"};
    m_form->miComPortClick();
    items = PortItems(*m_form);
    QCOMPARE(items.size(), 3);
    QVERIFY(items[1]->isChecked() && !items[0]->isChecked());
    // COM5 gone: nothing checked, the choice stays in the caption.
    m_systemPorts = {"COM1"};
    m_form->miComPortClick();
    items = PortItems(*m_form);
    QCOMPARE(items.size(), 1);
    QVERIFY(!items[0]->isChecked());
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: COM5"));
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));
    // Extra paths and virtual devices come after the system's ports.
    TPortRegistry::Instance().AddPath("/dev/pts/77");
    TPortRegistry::Instance().AddVirtual("SIM-Test", sim::CreateModel("generic"));
    m_form->miComPortClick();
    QStringList names;
    for (QAction* a : PortItems(*m_form))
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

void TestWindow::partsBuiltWhenFirstNeeded()
{
    // Only the panel the window starts with is built at start; another is
    // built when its device is first chosen, with its port controls as the
    // window has set them on every panel (off until a port is chosen).
    QVERIFY(m_form->FrameSorel.Built());
    QVERIFY(!m_form->FrameQuill.Built() && !m_form->FrameVanta.Built() && !m_form->FrameAssv030.Built()
            && !m_form->FrameHalden.Built() && !m_form->FrameTibor.Built());
    // So are the help windows, until first opened.
    QVERIFY(!m_form->fHelpSpeed.Built() && !m_form->fHelpSet.Built() && !m_form->fHelpCable.Built());
    m_form->miHelpItemSpeed->trigger();
    QVERIFY(m_form->fHelpSpeed.Built() && m_form->fHelpSpeed->isVisible());
    m_form->fHelpSpeed->close();
    m_form->miHalden->trigger();
    QVERIFY(m_form->FrameHalden.Built());
    QCOMPARE(m_form->ShownPanel(), m_form->FrameHalden.Built());
    QVERIFY(!m_form->FrameHalden->bReadSetHalden->isEnabled());
    QVERIFY(!m_form->FrameVanta.Built());

    m_form->miComPortClick();
    m_form->MenuPortClick(m_form->miComPort->actions().constFirst());
    QVERIFY(m_form->FrameHalden->bReadSetHalden->isEnabled());
    m_form->miVanta->trigger();
    QCOMPARE(m_form->ShownPanel(), m_form->FrameVanta.Built());
    QVERIFY(m_form->FrameVanta->bReadSetVanta->isEnabled());
    QVERIFY(!m_form->FrameHalden->isVisibleTo(m_form.get()));
    QVERIFY(!m_form->FrameTibor.Built());
}

void TestWindow::busyState()
{
    UseFakeClock();
    m_form->App_.BeginBusy();
    QVERIFY(!m_form->miComPort->menuAction()->isEnabled());
    QVERIFY(!m_form->miDevice->menuAction()->isEnabled());
    // Of the help, only the exchange log is at hand while busy.
    QVERIFY(!m_form->miHelpItemSpeed->isEnabled());
    QVERIFY(m_form->miHelp->menuAction()->isEnabled() && m_form->miExchangeLog->isEnabled());
    QCOMPARE(m_form->cursor().shape(), Qt::WaitCursor);
    // The panel follows the clock while busy.
    m_now += 7300;
    QTRY_COMPARE(m_form->StatusPanel1->text(), QStringLiteral("0:00:07 "));
    m_form->App_.EndBusy();
    QVERIFY(m_form->miComPort->menuAction()->isEnabled());
    QVERIFY(m_form->miDevice->menuAction()->isEnabled());
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!m_form->Timer1->isActive());
}

void TestWindow::elapsedTime_data()
{
    // Steps: "B" begins and "E" ends the busy state, each at the given
    // millisecond of the clock; the panel's text after the last step.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one job") << "B0 E2500" << "0:00:02 ";
    QTest::newRow("long job") << "B0 E3725999" << "1:02:05 ";
    QTest::newRow("second end keeps the time") << "B0 E2500 E9000" << "0:00:02 ";
    QTest::newRow("second begin keeps the start") << "B0 B1000 E3200" << "0:00:03 ";
    QTest::newRow("next job starts again") << "B0 E2000 E4000 B5000 E6100" << "0:00:01 ";
    QTest::newRow("end without a job") << "E5000" << "";
}

void TestWindow::elapsedTime()
{
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    UseFakeClock();
    const qint64 origin = m_now;
    for (const QString& step : steps.split(' ')) {
        m_now = origin + step.mid(1).toLongLong();
        if (step.startsWith('B'))
            m_form->App_.BeginBusy();
        else
            m_form->App_.EndBusy();
    }
    QCOMPARE(m_form->StatusPanel1->text(), shown);
    QVERIFY(!m_form->App_.Busy());
    QVERIFY(!m_form->Timer1->isActive());
}

void TestWindow::keepAliveEndKeepsElapsedTime()
{
    // The Vanta read job hands the window back when the read is shown and ends
    // its keep-alive loop much later: the panel keeps the read's time.
    UseFakeClock();
    PickVanta();
    QTimer::singleShot(0, this, [this] { m_now += 3500; });  // while the read runs
    ReadVanta();
    QCOMPARE(m_form->StatusPanel1->text(), QStringLiteral("0:00:03 "));
    m_now += 3600 * 1000;
    m_form->FrameVanta->StopReadThread();
    QVERIFY(!m_form->FrameVanta->ReadJob.Running());
    QCOMPARE(m_form->StatusPanel1->text(), QStringLiteral("0:00:03 "));
    QVERIFY(m_form->FrameVanta->pVanta->isEnabled());
}

void TestWindow::StartDetect(std::shared_ptr<sim::TDeviceModel> model, int attempts)
{
    TPortRegistry::Instance().AddVirtual("SIM-Test", model);
    m_form->App_.Link.SetSelectedPort("SIM-Test");
    TFrameSorel* panel = m_form->FrameSorel;
    panel->ReadJob.Start(new TDetectJob(m_form->App_, panel, attempts));
    m_form->fWriteSetWait->ShowFor(&panel->ReadJob);  // modal until closed
}

void TestWindow::waitDialogClosedByJob()
{
    auto model = sim::CreateModel("generic", "ORVEN-VANTA READY");
    model->SetBannerDelay(1500);
    UseFakeClock();
    QTimer::singleShot(0, this, [this] { m_now += 1200; });  // once the countdown runs
    StartDetect(model, 100);
    QVERIFY(!m_form->fWriteSetWait->isVisible());
    // The countdown showed the remaining time up to the moment the job closed it.
    QCOMPARE(m_form->fWriteSetWait->lblTime->text(), QStringLiteral("00:00:28"));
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

void TestWindow::countdown_data()
{
    // Remaining time in whole seconds, the fraction dropped, never below zero.
    QTest::addColumn<int>("waitSeconds");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << 30 << 0 << "00:00:30";
    QTest::newRow("first millisecond") << 30 << 1 << "00:00:29";
    QTest::newRow("1.2 s") << 30 << 1200 << "00:00:28";
    QTest::newRow("just before a whole second") << 30 << 1999 << "00:00:28";
    QTest::newRow("whole second") << 30 << 2000 << "00:00:28";
    QTest::newRow("last fraction") << 30 << 29999 << "00:00:00";
    QTest::newRow("past the end") << 30 << 45000 << "00:00:00";
    QTest::newRow("minutes") << 60 << 500 << "00:00:59";
    QTest::newRow("hours") << 3725 << 0 << "01:02:05";
}

void TestWindow::countdown()
{
    QFETCH(int, waitSeconds);
    QFETCH(int, elapsedMs);
    QFETCH(QString, shown);
    UseFakeClock();
    auto* dialog = m_form->fWriteSetWait;
    dialog->WaitSeconds = waitSeconds;
    dialog->show();
    m_now += elapsedMs;
    QTRY_COMPARE(dialog->lblTime->text(), shown);
    QVERIFY(dialog->isVisible());  // at zero it stays open for the job to close
    dialog->close();
}

void TestWindow::countdownRestarts()
{
    UseFakeClock();
    auto* dialog = m_form->fWriteSetWait;
    dialog->WaitSeconds = 2;
    dialog->Message = "Другой текст";
    dialog->show();
    QCOMPARE(dialog->Label1->text(), QStringLiteral("Другой текст"));
    QCOMPARE(dialog->lblTime->text(), QStringLiteral("00:00:02"));
    m_now += 2500;
    QTRY_COMPARE(dialog->lblTime->text(), QStringLiteral("00:00:00"));
    dialog->close();
    // Closing restores the defaults; a second showing starts from 30 again.
    QCOMPARE(dialog->WaitSeconds, 30);
    QCOMPARE(dialog->Message, QStringLiteral("Перезагрузите устройство!!!"));
    dialog->show();
    QCOMPARE(dialog->lblTime->text(), QStringLiteral("00:00:30"));
    QCOMPARE(dialog->Label1->text(), QStringLiteral("Перезагрузите устройство!!!"));
    dialog->close();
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

void TestWindow::mainWindowStartsCentred()
{
    TForm1 fresh;
    const QRect screen = ScreenOf(&fresh)->geometry();
    QCOMPARE(fresh.pos(), QPoint(screen.left() + (screen.width() - fresh.width()) / 2,
                                 screen.top() + (screen.height() - fresh.height()) / 2));
}

void TestWindow::iconTakenOnceShown()
{
    // The icon comes from the icon theme after the window's first expose, not
    // before it is shown.
    QTemporaryDir themes;
    QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("hicolor/16x16/apps")));
    QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=hicolor\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    index.close();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(themes.filePath(QStringLiteral("hicolor/16x16/apps/orven-test-icon.png"))));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    TForm1 fresh;
    fresh.show();
    SetIconOnceShown(fresh, QStringLiteral("orven-test-icon"));
    QVERIFY(fresh.windowIcon().isNull());
    QTRY_VERIFY(!fresh.windowIcon().isNull());
    QCOMPARE(fresh.windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    QApplication::setWindowIcon(QIcon());
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
}

void TestWindow::windowsOpenInsideScreen_data()
{
    // Which window opens while the main window (and the window itself, from
    // an earlier showing) stand at `at`, partly or wholly off the screen.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("at");
    const struct {
        const char* name;
        QPoint at;
    } places[] = {{"above left", {-500, -400}}, {"below right", {2000, 1500}}, {"title bar above", {100, -40}}};
    for (const char* window : {"main", "speed help", "setup help", "cable help", "reboot wait"})
        for (const auto& p : places)
            QTest::addRow("%s, %s", window, p.name) << QString(window) << p.at;
}

void TestWindow::windowsOpenInsideScreen()
{
    QFETCH(QString, window);
    QFETCH(QPoint, at);
    QRect frame;
    QRect area;
    auto measure = [&](QWidget* w) {
        frame = w->frameGeometry();
        area = ScreenOf(w)->availableGeometry();
    };
    m_form->move(at);
    if (window == "main") {
        m_form->hide();
        m_form->show();
        measure(m_form.get());
    } else if (window == "reboot wait") {
        QTimer::singleShot(0, this, [&] {
            measure(m_form->fWriteSetWait);
            m_form->fWriteSetWait->close();
        });
        m_form->fWriteSetWait->ShowFor(nullptr);
    } else {
        const struct {
            const char* name;
            QWidget* w;
            QAction* item;
        } help[] = {{"speed help", m_form->fHelpSpeed, m_form->miHelpItemSpeed},
                    {"setup help", m_form->fHelpSet, m_form->miHelpItem},
                    {"cable help", m_form->fHelpCable, m_form->miHelpItemCables}};
        for (const auto& h : help)
            if (window == h.name) {
                h.w->move(at);
                h.item->trigger();
                QVERIFY(h.w->isVisible());
                measure(h.w);
            }
    }
    QVERIFY(!frame.isNull());
    // The title bar is always on the screen; all of the frame when it fits.
    QVERIFY2(frame.top() >= area.top() && frame.left() >= area.left(),
             qPrintable(QStringLiteral("frame at %1,%2").arg(frame.left()).arg(frame.top())));
    if (frame.width() <= area.width())
        QVERIFY(frame.right() <= area.right());
    if (frame.height() <= area.height())
        QVERIFY2(frame.bottom() <= area.bottom(), qPrintable(QStringLiteral("frame %1,%2 %3x%4 area %5x%6").arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height()).arg(area.width()).arg(area.height())));
}

void TestWindow::closeDuringReadStopsIt_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("while the read runs") << false;
    QTest::newRow("while the link is kept alive") << true;
}

void TestWindow::closeDuringReadStopsIt()
{
    // A read is stopped, whether it still reads (busy) or has been shown and
    // keeps the link alive; the window goes at once.
    QFETCH(bool, shown);
    PickVanta();
    if (shown) {
        ReadVanta();
    } else {
        // Returns when the job has heard the banner and closed the wait dialog.
        QTest::mouseClick(m_form->FrameVanta->bReadSetVanta, Qt::LeftButton);
        QVERIFY(m_form->App_.Busy());
        QCOMPARE(m_form->FrameVanta->Logic->ShownReads(), 0);
    }
    QVERIFY(m_form->FrameVanta->ReadJob.Running());
    QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_form->FrameVanta->ReadJob.Running());
    QVERIFY(!m_form->App_.Link.IsOpen());
    QVERIFY(!m_form->ClosePending());
}

void TestWindow::closeDuringWriteWaitsForIt()
{
    // A write is not cut: the window says what it waits for and closes by
    // itself once the write has ended, with the settings written.
    auto device = PickVanta();
    ReadVanta();
    TFrameVanta* f = m_form->FrameVanta;
    f->eApnVanta->setFocus();
    f->eApnVanta->selectAll();
    QTest::keyClicks(f->eApnVanta, "closing.test");
    QVERIFY(f->bWriteSetVanta->isEnabled());
    QTest::mouseClick(f->bWriteSetVanta, Qt::LeftButton);
    QVERIFY(f->WriteJob.Running());
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    QVERIFY(m_form->ClosePending());
    QCOMPARE(m_form->statusBar()->currentMessage(), QString::fromUtf8(TForm1::kCloseWaitText));
    QVERIFY(!m_form->close());  // asking again changes nothing
    QVERIFY(f->WriteJob.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 30000);
    QVERIFY(!f->WriteJob.Running());
    QCOMPARE(m_form->StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
    QCOMPARE(device->SavedValue("APN"), QStringLiteral("closing.test"));
    QVERIFY(!m_form->App_.Link.IsOpen());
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
    TFrameSorel* panel = m_form->FrameSorel;
    panel->ReadJob.Start(new TDetectJob(m_form->App_, panel, 1000));
    QTest::qWait(300);
    QVERIFY(panel->ReadJob.Running());
    m_form.reset();
}

namespace {

// Looks on every turn of the event loop, until `done` shows in the status bar
// (after some other text), whether the panel box `root` or the window has
// been handed back, and notes the status shown at each such moment.
struct TLockWatch {
    TLockWatch(TForm1& form, QWidget* root, const QString& done)
    {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [&form, root, done, this] {
            const QString shown = form.StatusPanel0->text();
            if (shown != done)
                Started = true;
            if (shown == done && Started)
                Timer.stop();
            else if (shown != done && (root->isEnabled() || !form.App_.Busy()) && Seen.value(Seen.size() - 1) != shown)
                Seen << shown;
        });
        Timer.start();
    }
    QTimer Timer;
    QStringList Seen;
    bool Started = false;
};

} // namespace

void TestWindow::writeKeepsPanelLocked_data()
{
    // The panels whose read job goes on watching the link: Write stops that
    // watch, and the panel must stay locked until the write itself has ended.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("prefix");    // of the panel's component names
    QTest::addColumn<QString>("edit");      // an edit whose change enables Write
    QTest::addColumn<QString>("icon");      // the settings-file icon
    QTest::addColumn<QString>("setting");   // what the device stores for the edit
    QTest::newRow("Vanta") << "vanta" << "Vanta" << "eApnVanta" << "Image1" << "APN";
    QTest::newRow("Halden") << "halden" << "Halden" << "eAccessKeyHalden" << "Image3" << "NETKEY";
    QTest::newRow("ASSV030 core") << "assv030" << "Assv30" << "eApnAssv30" << "Image2" << "APN";
}

void TestWindow::writeKeepsPanelLocked()
{
    QFETCH(QString, model);
    QFETCH(QString, prefix);
    QFETCH(QString, edit);
    QFETCH(QString, icon);
    QFETCH(QString, setting);
    auto device = std::dynamic_pointer_cast<sim::TSettingsAtModel>(sim::CreateModel(model));
    QVERIFY(device);
    PickPort(QStringLiteral("SIM-Locked"), device);
    const int menu = model == "vanta" ? 3 : model == "halden" ? 6 : 7;
    (model == "vanta" ? m_form->miVanta : model == "halden" ? m_form->miHalden : m_form->miAssv30)->trigger();
    QCOMPARE(m_form->SelectedDevice(), menu);
    TDevicePanel* panel = m_form->ShownPanel();
    auto* root = panel->findChild<QWidget*>("p" + prefix);
    auto* read = panel->findChild<QPushButton*>("bReadSet" + prefix);
    auto* write = panel->findChild<QPushButton*>("bWriteSet" + prefix);
    auto* text = panel->findChild<QLineEdit*>(edit);
    QWidget* image = panel->findChild<QWidget*>(icon);
    QVERIFY(root && read && write && text && image);

    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY(root->isEnabled() && panel->ReadJob.Running() && text->isEnabled());
    // Read again while the first read watches the link: its end must not hand
    // the panel back under the second read.
    {
        TLockWatch watch(*m_form, root, QStringLiteral("Чтение конфигурации завершено успешно"));
        QTest::mouseClick(read, Qt::LeftButton);
        QTRY_VERIFY(root->isEnabled() && panel->ReadJob.Running() && text->isEnabled());
        QVERIFY2(watch.Seen.isEmpty(), qPrintable(watch.Seen.join(" | ")));
    }
    const QString typed = text->text() + "x";
    text->setFocus();
    text->end(false);
    QTest::keyClick(text, Qt::Key_X);
    QVERIFY(write->isEnabled());

    TLockWatch watch(*m_form, root, QStringLiteral("Запись настроек завершилась успешно"));
    QTest::mouseClick(write, Qt::LeftButton);
    QVERIFY(panel->WriteJob.Running());
    // Read, the settings-file icon and the port and device menus are locked:
    // a click on Read starts nothing, the device menu does not open.
    QVERIFY(!root->isEnabled() && !read->isEnabled() && !image->isEnabled());
    QVERIFY(m_form->App_.Busy());
    QVERIFY(!m_form->miDevice->menuAction()->isEnabled());
    QVERIFY(!m_form->miComPort->menuAction()->isEnabled());
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(!panel->ReadJob.Running());
    QMenuBar* bar = m_form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m_form->miDevice->menuAction()).center());
    QVERIFY(!m_form->miDevice->isVisible());
    QCOMPARE(m_form->SelectedDevice(), menu);

    // Read pressed the moment the write hands the panel back (the window idle
    // again) reads the device.
    QTimer onUnlock;
    onUnlock.setInterval(0);
    connect(&onUnlock, &QTimer::timeout, this, [&] {
        if (read->isEnabled()) {
            onUnlock.stop();
            QVERIFY(!m_form->App_.Busy());
            QVERIFY(m_form->miDevice->menuAction()->isEnabled());
            QTest::mouseClick(read, Qt::LeftButton);
        }
    });
    onUnlock.start();
    QTRY_VERIFY(!panel->WriteJob.Running() && !onUnlock.isActive());
    QVERIFY2(watch.Seen.isEmpty(), qPrintable(watch.Seen.join(" | ")));
    QCOMPARE(device->SavedValue(setting), typed);
    QTRY_VERIFY(root->isEnabled() && panel->ReadJob.Running());
    QCOMPARE(m_form->StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));
    QCOMPARE(text->text(), typed);
    QVERIFY(!m_form->App_.Busy());
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
