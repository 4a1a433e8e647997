// The simulated devices, in the demo and in orven-devsim, behave as real ones
// that the engineer restarts whenever the host asks for it: a host that opens
// the port and listens hears the banner, however often it asks and whatever
// it did in between. A device told to keep a setting's old value keeps it,
// whatever the letter case of its name, and a name it does not know is refused.
#include "cli_process.h"
#include "link/serial_link.h"
#include "models.h"
#include "shell/detect.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace orven;

class TestSimDevices : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void demoDeviceRestartsWhenAsked_data();
    void demoDeviceRestartsWhenAsked();
    void devsimFirmwareAdapterRestartsWhenAsked();
    void keptSettingInAnyCase_data();
    void keptSettingInAnyCase();
    void unknownKeptSettingRefused_data();
    void unknownKeptSettingRefused();
};

void TestSimDevices::cleanup() { TPortRegistry::Instance().Clear(); }

void TestSimDevices::demoDeviceRestartsWhenAsked_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("code");
    // Every demo device whose banner a read listens for. The Quill switch has
    // no banner; the Sorel and Enfora modems restart on the host's own
    // "AT$RESET", not by the engineer's hand.
    const QList<QPair<const char*, int>> devices{
        {"SIM-ORVEN Vanta", kDevVanta}, {"SIM-ORVEN VantaLite", kDevVantaLite}, {"SIM-ORVEN Brill", kDevBrill},
        {"SIM-Взлет АССВ030 Прошивка", kDevOtherReady}, {"SIM-ORVEN Halden", kDevHalden},
        {"SIM-Взлет АССВ030 Ядро", kDevAssv030},
        {"SIM-Пульт Tibor", kDevTibor}};
    for (const auto& [port, code] : devices)
        QTest::newRow(port) << QString::fromUtf8(port) << code;
}

void TestSimDevices::demoDeviceRestartsWhenAsked()
{
    QFETCH(QString, port);
    QFETCH(int, code);
    std::shared_ptr<sim::TDeviceModel> device;
    for (const auto& [name, model] : sim::DemoDevices())
        if (name == port)
            device = model;
    QVERIFY(device);
    device->SetBannerDelay(100);  // a quicker boot than the demo's
    TPortRegistry::Instance().AddVirtual(port, device);
    TSerialLink link;
    link.SetSelectedPort(port);
    // A read (listen, then speak), a job that speaks at once (a write or a
    // signal test), then reads again.
    for (const char* round : {"listen", "speak", "listen", "listen"}) {
        QVERIFY(link.ConnectPort());
        link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        if (QByteArray(round) == "listen") {
            int got = 0;
            for (int attempt = 0; attempt < 50 && got == 0; ++attempt)
                got = link.DetectDevice();
            QCOMPARE(got, code);
        }
        QString reply;
        link.SendCommand(QStringLiteral("AT"), 1, 1000, reply);
        link.ClosePort();
    }
}

void TestSimDevices::devsimFirmwareAdapterRestartsWhenAsked()
{
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QVERIFY2(QFile::exists(bin + "/orven-devsim"), "ORVEN_BIN_DIR must name the folder of orven-devsim");
    test::TSimProcesses sims;
    const QString port = sims.Start(bin, "assv030-fw");
    QVERIFY(!port.isEmpty());
    const QStringList device{"--device", "ASSV030-FW", "--port", port};
    const QList<QStringList> runs{{"read"},
                                  {"read"},
                                  {"write", "--line", "19200,8,n,2"},
                                  {"signal", "--count", "1"},
                                  {"read", "--json"}};
    test::TCliRun r;
    for (const QStringList& verb : runs) {
        r = test::RunCli(bin, verb + device);
        QVERIFY2(r.code == 0, qPrintable(verb.join(' ') + ": " + r.err));
    }
    QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object().value("Baud").toInt(), 19200);
}

void TestSimDevices::keptSettingInAnyCase_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("keepsOld");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("named");  // the check's words for the kept setting
    QTest::newRow("Halden") << "halden" << "band" << "Band=3" << "Диапазон (записано «3», в устройстве «2»)";
    QTest::newRow("ASSV030 core") << "assv030" << "Apn" << "Apn=a.ru" << "(записано «a.ru», в устройстве «internet.mts.ru»)";
    QTest::newRow("Vanta") << "vanta" << "apn" << "Apn=a.ru" << "(записано «a.ru», в устройстве «internet»)";
    QTest::newRow("Quill") << "quill" << "port2" << "Port2=19200,8,N,1" << "(записано «19200,8,N,1»";
}

// orven-devsim --keeps-old in small letters: the write's check finds the old value.
void TestSimDevices::keptSettingInAnyCase()
{
    QFETCH(QString, model);
    QFETCH(QString, keepsOld);
    QFETCH(QString, set);
    QFETCH(QString, named);
    const QString bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    test::TSimProcesses sims;
    const QString port = sims.StartWith(bin, {"--model", model, "--banner-delay", "50", "--keeps-old", keepsOld});
    QVERIFY(!port.isEmpty());
    const test::TCliRun r = test::RunCli(bin, {"write", "--device", model, "--port", port, "--set", set, "--verify"});
    QVERIFY2(r.code == 1, qPrintable(QString::number(r.code) + r.out + r.err));
    QVERIFY2(r.out.contains("Проверка: устройство хранит другие значения: ") && r.out.contains(named),
             qPrintable(r.out));
}

void TestSimDevices::unknownKeptSettingRefused_data()
{
    QTest::addColumn<QString>("model");
    for (QString name : sim::ModelNames()) {
        name.remove(QStringLiteral("[:VERSION]"));
        QTest::newRow(qPrintable(name)) << name;
    }
}

// A setting the model does not know: exit 2 with the names it keeps, and no
// device served.
void TestSimDevices::unknownKeptSettingRefused()
{
    QFETCH(QString, model);
    const QStringList known = sim::CreateModel(model)->KeptNames();
    QProcess p;
    p.start(qEnvironmentVariable("ORVEN_BIN_DIR") + "/orven-devsim", {"--model", model, "--keeps-old", "NETKEI"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("unknown setting for --keeps-old: NETKEI"), qPrintable(err));
    QVERIFY2(err.contains(known.isEmpty() ? QStringLiteral("keeps none") : known.join(", ")), qPrintable(err));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestSimDevices)
#include "test_sim_devices.moc"
