// The window's «Сетевой порт…»: the port it asks for is chosen, listed in the
// «Сом-порт» menu with the last few chosen before it, and chosen again at the
// next start; cancelling or an unusable host changes nothing.
#include "shell/main.h"
#include "shell/net_port_dialog.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;

class TestNetWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // «Сетевой порт…» answered as a person would: kind, host, port, then OK
    // (or cancel).
    static void Ask(TForm1& form, int kind, const QString& host, int port, bool ok = true)
    {
        form.NetPortOverride = [=](TfNetPort& d) {
            d.Kind->setCurrentIndex(kind);
            d.Host->setText(host);
            d.Port->setValue(port);
            return ok && d.OkButton->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.miComPortClick();
        QAction* item = form.miComPort->findChild<QAction*>(QStringLiteral("miNetPort"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Сетевой порт…"));
        item->trigger();
    }
    static QStringList MenuPorts(TForm1& form)
    {
        form.miComPortClick();
        QStringList names;
        for (QAction* a : form.miComPort->actions())
            if (a->text().contains(QLatin1String("://")))
                names << a->text();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TForm1::StateFile = m_dir.filePath(QStringLiteral("window.ini"));
    }

    void chosenListedAndRemembered()
    {
        {
            TForm1 form;
            Ask(form, 0, "bench-box", 4001);
            QCOMPARE(form.SelectedPort(), QStringLiteral("rfc2217://bench-box:4001"));
            QCOMPARE(form.miComPort->title(), QStringLiteral("Сом-порт: rfc2217://bench-box:4001"));
            Ask(form, 1, "10.0.0.5", 4002);
            QCOMPARE(form.SelectedPort(), QStringLiteral("tcp://10.0.0.5:4002"));
            // Cancelled, or a host the port cannot have: nothing changes.
            Ask(form, 0, "other", 1, false);
            Ask(form, 0, "bad host", 1);
            Ask(form, 0, "", 1);
            QCOMPARE(form.SelectedPort(), QStringLiteral("tcp://10.0.0.5:4002"));
            for (int i = 3; i <= 6; ++i)
                Ask(form, 0, "site", 4000 + i);
            // The newest first, five kept; choosing one again moves it up.
            QCOMPARE(MenuPorts(form), (QStringList{"rfc2217://site:4006", "rfc2217://site:4005", "rfc2217://site:4004",
                                                   "rfc2217://site:4003", "tcp://10.0.0.5:4002"}));
            Ask(form, 1, "10.0.0.5", 4002);
            QCOMPARE(MenuPorts(form).first(), QStringLiteral("tcp://10.0.0.5:4002"));
            // The menu's item chooses the port as any other.
            form.miComPortClick();
            for (QAction* a : form.miComPort->actions())
                if (a->text() == QLatin1String("rfc2217://site:4005"))
                    a->trigger();
            QCOMPARE(form.SelectedPort(), QStringLiteral("rfc2217://site:4005"));
        }
        // The next start lists them and chooses the last one again.
        TForm1 fresh;
        QCOMPARE(fresh.SelectedPort(), QStringLiteral("rfc2217://site:4005"));
        QCOMPARE(MenuPorts(fresh).size(), TForm1::kNetPortsKept);
    }
};

QTEST_MAIN(TestNetWindow)
#include "test_net_window.moc"
