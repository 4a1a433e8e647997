// Demo mode, offscreen: every device-menu entry has a simulated device on a
// port named after it, and the window restarts the one on the chosen port as
// the engineer would switch a real device off and on (its banner comes again).
#include "clock.h"
#include "models.h"
#include "shell/main.h"
#include "vanta/frame_vanta.h"
#include "vanta/vanta_model.h"
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <mutex>

using namespace orven;

namespace {

// A Vanta that keeps what it has sent to the host.
class TListenedVanta : public sim::TVantaModel {
public:
    TListenedVanta() : TVantaModel(Vanta) {}
    QByteArray TakeDue(qint64 nowMs) override
    {
        const QByteArray out = TVantaModel::TakeDue(nowMs);
        std::lock_guard lock(m_lock);
        m_sent += out;
        return out;
    }
    int BannersSent() const
    {
        std::lock_guard lock(m_lock);
        return int(m_sent.count(Banner()));
    }

private:
    mutable std::mutex m_lock;
    QByteArray m_sent;
};

QStringList DeviceEntries(const TForm1& form)
{
    QStringList entries;
    for (QAction* a : form.miDevice->actions())
        if (a->data().toInt() >= 0 && !a->isSeparator())
            entries << a->text();
    return entries;
}

} // namespace

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::SetPauseScale(0.1);
        TPortRegistry::Instance().SetSystemPortLister([] { return QStringList{"COM3"}; });
        TForm1::DemoMode = true;
        for (const auto& [name, model] : sim::DemoDevices())
            TPortRegistry::Instance().AddVirtual(name, model);
    }
    void cleanup()
    {
        TForm1::DemoMode = false;
        TPortRegistry::Instance().Clear();
    }

    void portsNamedAfterTheDeviceMenu()
    {
        TForm1 form;
        QStringList expected;
        for (const QString& entry : DeviceEntries(form))
            expected << QStringLiteral("SIM-") + entry;
        QCOMPARE(expected.size(), 10);
        QStringList demo;
        for (const auto& [name, model] : sim::DemoDevices())
            demo << name;
        QCOMPARE(demo, expected);
        form.miComPortClick();
        QStringList offered;
        for (QAction* a : form.miComPort->actions())
            if (a->objectName().startsWith(QLatin1String("ComPort")))  // not the network ports' item
                offered << a->text();
        QCOMPARE(offered, QStringList{"COM3"} + expected);
        // Whichever is chosen, its name in the port menu's caption leaves the
        // menu bar inside the window.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QAction* device : form.miDevice->actions()) {
            if (device->data().toInt() < 0 || device->isSeparator())
                continue;
            device->trigger();
            for (QAction* port : form.miComPort->actions()) {
                if (!port->text().startsWith("SIM-"))
                    continue;
                form.MenuPortClick(port);
                QMenuBar* bar = form.menuBar();
                const QRect device = bar->actionGeometry(form.miDevice->menuAction());
                QVERIFY2(device.isValid() && device.right() < bar->actionGeometry(form.miHelp->menuAction()).left(),
                         qPrintable(port->text()));
                QVERIFY(bar->geometry().right() < form.width());
            }
        }
    }

    void restartSendsTheBannerAgain()
    {
        auto vanta = std::make_shared<TListenedVanta>();
        vanta->SetBannerDelay(50);
        TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-ORVEN Vanta"), vanta);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.miDemoRestart && form.miDemoRestart->isVisible());
        QCOMPARE(form.miDemoRestart->text(), QStringLiteral("Перезапустить устройство"));
        // A real port: nothing to restart from here.
        form.miComPortClick();
        form.MenuPortClick(form.miComPort->actions().constFirst());
        emit form.miDevice->aboutToShow();
        QVERIFY(!form.miDemoRestart->isEnabled());
        form.miComPortClick();
        for (QAction* a : form.miComPort->actions())
            if (a->text() == QStringLiteral("SIM-ORVEN Vanta"))
                form.MenuPortClick(a);
        emit form.miDevice->aboutToShow();
        QVERIFY(form.miDemoRestart->isEnabled());
        // Read; the link is kept open, and the restart's banner reaches the host.
        form.miVantaClick();
        TFrameVanta* f = form.FrameVanta;
        QTest::mouseClick(f->bReadSetVanta, Qt::LeftButton);
        QTRY_VERIFY(f->Logic->ShownReads() == 1 && f->pVanta->isEnabled());
        QCOMPARE(vanta->BannersSent(), 1);
        QVERIFY(form.miDevice->menuAction()->isEnabled());
        form.miDemoRestart->trigger();
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Устройство перезапущено"));
        QTRY_COMPARE(vanta->BannersSent(), 2);
        f->StopReadThread();
    }

    void noRestartOutsideTheDemo()
    {
        TForm1::DemoMode = false;
        TForm1 form;
        QVERIFY(!form.miDemoRestart);
        QCOMPARE(DeviceEntries(form).size(), 10);
        QCOMPARE(form.miDevice->actions().size(), 10);
    }
};

QTEST_MAIN(TestDemo)
#include "test_demo.moc"
