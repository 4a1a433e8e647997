// Devices behind a real ser2net, reached as rfc2217:// and tcp:// ports by
// orven-cli run as a script runs it: every family's read and write through
// each kind gives what the same job gives on the pseudo-terminal itself, the
// line an RFC 2217 open sets reaches the device, a console's XMODEM upload
// and the switch's binary packets pass unchanged, a batch of devices behind
// one ser2net, and a job that scans the line refuses a raw TCP port before
// anything is sent.
#include "cli_process.h"
#include "models.h"
#include "pty_server.h"
#include "ser2net_server.h"
#include "tibor/tibor_model.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace orven;
using orven::test::TCliRun;
using orven::sim::TSer2net;

namespace {

enum class TKind { Pty, Rfc2217, Tcp };

// A simulated device on a pseudo-terminal.
struct TServedDevice {
    std::shared_ptr<sim::TDeviceModel> Model;
    std::unique_ptr<sim::TPtyServer> Server;
};

// Every command a device received, but the bare "AT" a read's link watch
// sends every second until the job is stopped (as many as the time allows).
QStringList Commands(const sim::TDeviceModel& device)
{
    QStringList commands = device.Received();
    commands.removeAll(QStringLiteral("AT"));
    return commands;
}

std::unique_ptr<TServedDevice> Serve(const QString& model)
{
    auto d = std::make_unique<TServedDevice>();
    d->Model = sim::CreateModel(model);
    if (!d->Model)
        return nullptr;
    d->Model->SetBannerDelay(20);
    d->Server = std::make_unique<sim::TPtyServer>(d->Model);
    if (!d->Server->Start())
        return nullptr;
    return d;
}

} // namespace

class TestNetPorts : public QObject {
    Q_OBJECT

    QString m_bin;
    QTemporaryDir m_dir;

    TCliRun Cli(const QStringList& args) { return orven::test::RunCli(m_bin, args); }

    // Three devices of `model`, one reached directly and one through each of
    // ser2net's accepters; their ports in the order of TKind.
    bool ServeThree(const QString& model, std::vector<std::unique_ptr<TServedDevice>>& devices, TSer2net& server,
                    QStringList& ports)
    {
        for (int i = 0; i < 3; ++i) {
            devices.push_back(Serve(model));
            if (!devices.back())
                return false;
        }
        QList<TSer2net::TServed> served;
        if (!server.Start({devices[1]->Server->Path(), devices[2]->Server->Path()}, served))
            return false;
        ports = QStringList{devices[0]->Server->Path(), served[0].Rfc2217, served[1].Tcp};
        return true;
    }

private slots:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
        QVERIFY(m_dir.isValid());
        if (TSer2net::Program().isEmpty())
            QSKIP("ser2net is not installed (Debian package ser2net)");
    }

    // Every family's read and write, the same on the terminal and through
    // both kinds of network port: what the command prints and every command
    // the device received. A job that scans the line refuses the raw port.
    void everyFamily_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("scansLine");
        QTest::newRow("Vanta") << "vanta" << "vanta" << "Apn=net.apn" << false;
        QTest::newRow("Brill") << "brill" << "brill" << "Keepalive=45" << false;
        QTest::newRow("Quill") << "quill" << "quill" << "Port3=9600,8,N,1" << false;
        QTest::newRow("Halden") << "halden" << "halden" << "Mode=RS485" << false;
        QTest::newRow("ASSV030 core") << "assv030" << "assv030" << "Apn=core.apn" << false;
        QTest::newRow("ASSV030 firmware") << "assv030-fw" << "assv030-fw" << "Meter=8" << false;
        QTest::newRow("Sorel") << "sorel" << "sorel" << "Meter=8" << true;
        QTest::newRow("Enfora") << "enfora" << "enfora" << "Meter=8" << true;
    }
    void everyFamily()
    {
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(QString, set);
        QFETCH(bool, scansLine);
        std::vector<std::unique_ptr<TServedDevice>> devices;
        TSer2net server;
        QStringList ports;
        QVERIFY2(ServeThree(model, devices, server, ports), qPrintable(server.Output()));
        for (auto& d : devices)
            d->Model->ClearReceived();
        const QList<QStringList> verbs{{"read", "--json"}, {"write", "--json", "--set", set}};
        for (const QStringList& verb : verbs) {
            QList<TCliRun> runs;
            for (int kind = 0; kind < 3; ++kind)
                runs << Cli(QStringList{verb[0], "--device", device, "--port", ports[kind]} + verb.mid(1));
            const TCliRun& direct = runs[int(TKind::Pty)];
            QVERIFY2(direct.code == 0, qPrintable(direct.err));
            const QStringList received = Commands(*devices[int(TKind::Pty)]->Model);
            QVERIFY(!received.isEmpty());
            for (const TKind kind : {TKind::Rfc2217, TKind::Tcp}) {
                const TCliRun& r = runs[int(kind)];
                const auto& d = devices[int(kind)];
                if (kind == TKind::Tcp && scansLine) {
                    QCOMPARE(r.code, 1);
                    QVERIFY2(r.err.contains("нужен порт rfc2217://") && r.err.contains(ports[int(kind)]),
                             qPrintable(r.err));
                    QCOMPARE(d->Model->Received(), QStringList());
                    continue;
                }
                QVERIFY2(r.code == 0, qPrintable(ports[int(kind)] + ": " + r.err));
                if (scansLine) {
                    // RFC 2217 carries 7 data bits to the simulated modem,
                    // which a terminal cannot: its scan stops at an earlier
                    // format of the same speed.
                    const auto speed = [](const QString& json) {
                        return QJsonDocument::fromJson(json.toUtf8()).object().value("Baud");
                    };
                    QCOMPARE(speed(r.out), speed(direct.out));
                    continue;
                }
                QCOMPARE(r.out, direct.out);
                QCOMPARE(Commands(*d->Model), received);
            }
            for (auto& d : devices)
                d->Model->ClearReceived();
        }
        // The line an RFC 2217 open asks for reaches the device (its server
        // started the terminal at 9600 baud).
        const TLineSettings line = devices[int(TKind::Rfc2217)]->Model->HostSettings();
        if (!scansLine)
            QCOMPARE(line, (TLineSettings{115200, 8, 'N', 1}));
        else
            QCOMPARE(line.Baud, devices[int(TKind::Pty)]->Model->HostSettings().Baud);
    }

    // XMODEM blocks (0xFF, CR NUL among them) through RFC 2217, and through
    // the raw port, reach the console byte for byte; and its log is read.
    void consoleUpload()
    {
        std::vector<std::unique_ptr<TServedDevice>> devices;
        TSer2net server;
        QStringList ports;
        QVERIFY2(ServeThree("tibor", devices, server, ports), qPrintable(server.Output()));
        QByteArray driver;
        for (int i = 0; i < 1500; ++i)
            driver += char(i % 256);
        driver += QByteArray("\r\0\r\0\xff\xff\r\n", 8);
        QFile f(m_dir.filePath("drv.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(driver);
        f.close();
        for (int kind = 0; kind < 3; ++kind) {
            const TCliRun up = Cli({"tibor", "upload", "--port", ports[kind], "--name", "nd", "--file", f.fileName()});
            QVERIFY2(up.code == 0, qPrintable(ports[kind] + ": " + up.err));
            auto* console = dynamic_cast<sim::TTiborModel*>(devices[kind]->Model.get());
            QVERIFY(console);
            QCOMPARE(console->Drivers().last().Data.left(driver.size()), driver);
            const TCliRun log = Cli({"tibor", "log", "--port", ports[kind]});
            QVERIFY2(log.code == 0 && log.out.contains("POLL 2: NO ANSWER"), qPrintable(ports[kind] + ": " + log.err));
        }
    }

    // A batch of devices behind one ser2net, every family that runs on each
    // kind: each line written, as on the terminals.
    void batchBehindOneServer()
    {
        const QList<QPair<QString, QString>> plan{{"vanta", "Apn=batch.apn"},
                                                  {"quill", "Port3=9600,8,N,1"},
                                                  {"halden", "Mode=RS485"},
                                                  {"assv030", "Apn=core.apn"},
                                                  {"sorel", "Meter=8"}};
        std::vector<std::unique_ptr<TServedDevice>> devices;
        QStringList terminals;
        for (int i = 0; i < 2 * plan.size(); ++i) {
            devices.push_back(Serve(plan[i % plan.size()].first));
            QVERIFY(devices.back());
            terminals << devices.back()->Server->Path();
        }
        TSer2net server;
        QList<TSer2net::TServed> served;
        QVERIFY2(server.Start(terminals, served), qPrintable(server.Output()));
        // The first half through RFC 2217, the second through raw TCP (where
        // the modem's scan is refused on its own line).
        QByteArray csv("port,device,set\n");
        QStringList ports;
        for (int i = 0; i < 2 * plan.size(); ++i) {
            ports << (i < plan.size() ? served[i].Rfc2217 : served[i].Tcp);
            csv += QStringLiteral("%1,%2,\"%3\"\n").arg(ports.last(), plan[i % plan.size()].first,
                                                        plan[i % plan.size()].second).toUtf8();
        }
        QFile f(m_dir.filePath("plan.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        const TCliRun r = Cli({"batch", f.fileName(), "--json"});
        QHash<QString, QJsonObject> byPort;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).array())
            byPort.insert(v.toObject().value("Port").toString(), v.toObject());
        QCOMPARE(byPort.size(), ports.size());
        for (int i = 0; i < ports.size(); ++i) {
            const QJsonObject line = byPort.value(ports[i]);
            const bool refused = i >= plan.size() && plan[i % plan.size()].first == "sorel";
            QVERIFY2((line.value("Result").toString() == "written") != refused,
                     qPrintable(ports[i] + ": " + QJsonDocument(line).toJson() + r.err));
            if (refused)
                QVERIFY2(line.value("Reason").toString().contains("нужен порт rfc2217://"),
                         qPrintable(QJsonDocument(line).toJson()));
        }
        QCOMPARE(r.code, 1);  // the refused line
    }
};

QTEST_GUILESS_MAIN(TestNetPorts)
#include "test_net_ports.moc"
