// Ports coming and going while the window runs, offscreen: the port menu
// follows the system's list without being opened (the system is asked again
// when a device node comes or goes under /dev: here the test says when), and a chosen pseudo-terminal
// that vanishes in the middle of a job ends the job with "COM порт отключён",
// says so in the caption, and is chosen again when it comes back.
#include "clock.h"
#include "job/job.h"
#include "pty_server.h"
#include "shell/main.h"
#include "shell/port_watch.h"
#include "shell/write_set_wait_unit.h"
#include "vanta/frame_vanta.h"
#include "vanta/vanta_model.h"
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orven;

namespace {

// A Vanta on a pseudo-terminal reached through a fixed path, as a USB adapter
// would be: Unplug removes the path and ends the terminal, Plug makes both again.
struct TPluggedVanta {
    QString Path;
    std::shared_ptr<sim::TVantaModel> Device;
    std::unique_ptr<sim::TPtyServer> Server;
    sim::TPtyLink Link;
    bool Plug(int bannerDelayMs)
    {
        Device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
        Device->SetBannerDelay(bannerDelayMs);
        Server = std::make_unique<sim::TPtyServer>(Device);
        return Server->Start() && Link.Make(Server->Path(), Path);
    }
    void Unplug()
    {
        Link.Remove();
        Server.reset();
    }
};

QStringList MenuNames(const TForm1& form)
{
    QStringList names;
    for (QAction* a : form.miComPort->actions())
        if (a->objectName().startsWith(QLatin1String("ComPort")))  // not the network ports' item
            names << a->text();
    return names;
}

QString CheckedPort(const TForm1& form)
{
    for (QAction* a : form.miComPort->actions())
        if (a->isChecked())
            return a->text();
    return QString();
}

} // namespace

class TestPortWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuFollowsThePorts();
    void portVanishesDuringAJob_data();
    void portVanishesDuringAJob();

private:
    QStringList m_systemPorts;
    QTemporaryDir m_dir;
};

void TestPortWatch::init()
{
    Clock::SetPauseScale(0.1);
    TPortWatch::IntervalMs = 50;
    m_systemPorts = {"COM3"};
    TPortRegistry::Instance().SetSystemPortLister([this] { return m_systemPorts; });
}

void TestPortWatch::cleanup()
{
    TPortRegistry::Instance().Clear();
}

void TestPortWatch::menuFollowsThePorts()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.miComPortClick();  // opened once
    QCOMPARE(MenuNames(form), QStringList{"COM3"});
    // A port plugged in shows without the menu being opened.
    m_systemPorts = {"COM3", "COM7"};
    form.PortWatch->Rescan();
    QCOMPARE(MenuNames(form), (QStringList{"COM3", "COM7"}));
    for (QAction* a : form.miComPort->actions())
        if (a->text() == "COM7")
            form.MenuPortClick(a);
    const QString title = form.windowTitle();
    // Pulled: it leaves the menu and the caption says so; the choice stays.
    m_systemPorts = {"COM3"};
    form.PortWatch->Rescan();
    QCOMPARE(MenuNames(form), QStringList{"COM3"});
    QCOMPARE(form.windowTitle(), TPortWatch::GoneCaption(title, "COM7"));
    QCOMPARE(form.SelectedPort(), QStringLiteral("COM7"));
    QCOMPARE(form.miComPort->title(), QStringLiteral("Сом-порт: COM7"));
    // Plugged in again: chosen again, the caption as before.
    m_systemPorts = {"COM7", "COM3"};
    form.PortWatch->Rescan();
    QCOMPARE(MenuNames(form), (QStringList{"COM7", "COM3"}));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(CheckedPort(form), QStringLiteral("COM7"));
    // Another port chosen while one is gone: the caption follows the choice.
    m_systemPorts = {"COM3"};
    form.PortWatch->Rescan();
    QCOMPARE(form.windowTitle(), TPortWatch::GoneCaption(title, "COM7"));
    form.MenuPortClick(form.miComPort->actions().constFirst());
    QCOMPARE(form.windowTitle(), title);
}

void TestPortWatch::portVanishesDuringAJob_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("waiting for the banner") << "banner";
    QTest::newRow("reading the settings") << "read";
    QTest::newRow("keeping the link after a read") << "watch";
}

void TestPortWatch::portVanishesDuringAJob()
{
    QFETCH(QString, when);
    TPluggedVanta vanta;
    vanta.Path = m_dir.filePath(QStringLiteral("ttyVANTA"));
    TPortRegistry::Instance().AddPath(vanta.Path);
    // The banner never comes while the job waits for it in the first case.
    QVERIFY(vanta.Plug(when == "banner" ? 600000 : 150));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString title = form.windowTitle();
    form.miComPortClick();
    for (QAction* a : form.miComPort->actions())
        if (a->text() == vanta.Path)
            form.MenuPortClick(a);
    QCOMPARE(form.SelectedPort(), vanta.Path);
    form.miVantaClick();
    TFrameVanta* f = form.FrameVanta;

    // Pulled while the job listens for the banner on the open port (the
    // reboot-wait dialog up), after its third command, or once it keeps the
    // link. The click returns when the job has closed the dialog.
    QTimer pull;
    pull.setInterval(5);
    connect(&pull, &QTimer::timeout, this, [&] {
        const QStringList got = vanta.Device->Received();
        const bool now = when == "banner" ? form.fWriteSetWait->isVisible()
                                                && form.StatusPanel0->text() == QStringLiteral("Установка связи с устройством...")
                         : when == "read" ? got.size() >= 3
                                          : f->Logic->ShownReads() == 1 && got.count("AT") >= 2;
        if (now) {
            pull.stop();
            vanta.Unplug();
        }
    });
    pull.start();
    QTest::mouseClick(f->bReadSetVanta, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f->ReadJob.Running(), 10000);
    QCOMPARE(form.StatusPanel0->text(), QString::fromUtf8(TJob::kPortGoneText));
    QCOMPARE(f->Logic->ShownReads(), when == "watch" ? 1 : 0);
    QVERIFY(!form.fWriteSetWait->isVisible());
    QVERIFY(!form.App_.Busy());
    QVERIFY(!form.App_.Link.IsOpen());
    QTRY_COMPARE(form.windowTitle(), TPortWatch::GoneCaption(title, vanta.Path));

    // Back at the same path: chosen again, and it reads.
    QVERIFY(vanta.Plug(150));
    QTRY_COMPARE(form.windowTitle(), title);
    QCOMPARE(CheckedPort(form), vanta.Path);
    QCOMPARE(form.SelectedPort(), vanta.Path);
    const int reads = f->Logic->ShownReads();
    QTest::mouseClick(f->bReadSetVanta, Qt::LeftButton);
    QTRY_VERIFY(f->Logic->ShownReads() == reads + 1 && f->pVanta->isEnabled());
    QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Чтение конфигурации завершено успешно"));
    f->StopReadThread();
    vanta.Unplug();
}

QTEST_MAIN(TestPortWatch)
#include "test_port_watch.moc"
