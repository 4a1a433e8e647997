// The Vanta read and write jobs against the simulated devices: the commands
// each kind is asked and sent, the failures, the keep-alive, the command line.
#include "vanta_harness.h"
#include "pty_server.h"
#include "job/secrets.h"
#include "shell/detect.h"
#include "vanta/async_vantanew.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <mutex>

using namespace orven;
using namespace orven::test;
using sim::TVantaModel;

// Runs the Vanta read and write jobs end to end against simulated devices and compares the exact
// commands, pauses, status texts and panel state. A case builds a device and a bench, reads, edits
// the panel by field name, writes, and then looks at what the device received or saved. A read has
// to come before the edits, since a write is judged against what was read, and it leaves a
// keep-alive running that some cases must stop first. The last two cases replace the in-process
// port with a pseudo-terminal, once for a pulled cable and once for orven-cli as a separate
// process.
class TestVantaProtocol : public QObject {
    Q_OBJECT
    int m_port = 0;
    // Counts up before use, giving VT-1, VT-2 and so on, so no two data rows share a port name.
    QString NextPort() { return QStringLiteral("VT-%1").arg(++m_port); }

private slots:
    void initTestCase()
    {
        // The pauses take no time, yet the pause observers below still expect 100 and 1000, so an
        // observer has to be told the nominal length and not the scaled one.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.25);
    }

    void readAndWrite_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("detected");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("write");
        QTest::addColumn<QStringList>("unchangedAfter");  // edits that the device holds after the write

        // Every read starts with these two queries and ends with the two credential queries. The
        // lists are compared in order, so a query that moves fails the row.
        const QStringList head{"MDMID?", "VERSION?"};
        const QStringList tail{"LOGIN?", "PASSW?"};
        // Login and password go back as read even when neither was edited. When one of them is
        // changed or emptied, the rows expect PPPCLR first, and an emptied one is then not sent at
        // all.
        const QStringList creds{"LOGIN=gdata", "PASSW=gdata"};
        // SimPinOn and SimPin together become one SIMPIN command. Meter index 52 is the hand-set
        // entry: it opens Port1 for free values and goes out as profile 99, after the port line.
        // The two timing values 200,5000 are added to the four that were typed.
        QTest::newRow("Vanta newer") << int(TVantaModel::Vanta) << "5.3.4724.26035" << 3 << 4
            << At(head + QStringList{"DEVMODE?", "PROFILE1?", "PORT1?", "PROFILE2?", "PORT2?", "APN?", "KEEPALIVE?",
                                     "SERVER1?", "TCPPORT?", "CTIMEOUT?", "SMSPIN?", "SIMPIN?", "ACTPORT?"} + tail)
            << QStringList{"Apn=m2m.test", "Server=srv.test", "Password=", "TcpPort=9000", "SimPinOn=1",
                           "SimPin=1234", "Port1Meter=52", "Port1=19200,8,E,2"}
            << At({"APN=m2m.test", "SERVER1=srv.test", "PPPCLR", "LOGIN=gdata", "TCPPORT=9000", "SIMPIN=1234",
                   "PORT1=19200,8,E,2,200,5000", "PROFILE1=99", "SAVE"})
            << QStringList{"Apn=m2m.test", "Server=srv.test", "Password=", "TcpPort=9000", "SimPinOn=1",
                           "Port1Meter=52", "Port1=19200,8,E,2"};
        // Only the last version part differs from the row above, and six queries disappear.
        // Choosing meter 11 is enough to send a full port line, because the meter type brings its
        // own port parameters.
        QTest::newRow("Vanta older") << int(TVantaModel::Vanta) << "5.3.4724.26033" << 3 << 4
            << At(head + QStringList{"PROFILE1?", "PORT1?", "PROFILE2?", "PORT2?", "APN?", "KEEPALIVE?", "SERVER1?"} + tail)
            << QStringList{"Apn=inet2", "Keepalive=0", "Port2Meter=11"}
            << At(QStringList{"APN=inet2", "KEEPALIVE=0"} + creds + QStringList{"PORT2=9600,8,N,1,200,5000", "PROFILE2=11", "SAVE"})
            << QStringList{"Apn=inet2", "Keepalive=0", "Port2Meter=11"};
        const QStringList lite = head + QStringList{"DEVMODE?", "PROFILE1?", "PORT1?", "APN?", "KEEPALIVE?", "SERVER1?",
                                                    "TCPPORT?", "CTIMEOUT?"};
        // The server command follows the pending working mode, not the one that was read: the read
        // asks SERVER1, but with DevMode=2 pending the address goes to SERVER2, even though
        // DEVMODE itself is sent later.
        QTest::newRow("Vanta Lite newer") << int(TVantaModel::VantaLite) << "1.5.552.2923" << 4 << 5
            << At(lite + QStringList{"SMSPIN?", "SIMPIN?"} + tail)
            << QStringList{"DevMode=2", "Server=srv2.test"}
            << At(QStringList{"SERVER2=srv2.test"} + creds + QStringList{"DEVMODE=2", "SAVE"})
            << QStringList{"DevMode=2", "Server=srv2.test"};
        // At exactly this version the PIN queries are still left out, so they need a version
        // strictly above it. The SMS PIN can be written all the same. With an empty last list, the
        // read-back only checks that a fresh read leaves nothing to write.
        QTest::newRow("Vanta Lite at reference") << int(TVantaModel::VantaLite) << "1.5.552.2922" << 4 << 5
            << At(lite + tail) << QStringList{"SmsPinOn=1", "SmsPin=5678"}
            << At(creds + QStringList{"SMSPIN=5678", "SAVE"}) << QStringList{};  // the PIN state is not reported
        // The second version part decides here: 1.4 is older than 1.5 although 999 is greater than
        // 552. Comparing the third part alone would add the PIN queries and fail the row.
        QTest::newRow("Vanta Lite older") << int(TVantaModel::VantaLite) << "1.4.999.1" << 4 << 5
            << At(lite + tail) << QStringList{"CTimeout=10", "Login=user2"}
            << At({"PPPCLR", "LOGIN=user2", "PASSW=gdata", "CTIMEOUT=10", "SAVE"})
            << QStringList{"CTimeout=10", "Login=user2"};
        const QStringList vantal = head + QStringList{"PROFILE1?", "PORT1?", "APN?", "KEEPALIVE?", "SERVER1?"} + tail;
        // Menu entry 4 accepts detected kinds 5, 6 and 7. For VantaL the last version part alone
        // separates 6 (1222) from 7 (1221).
        QTest::newRow("VantaL") << int(TVantaModel::VantaL) << "1.2.232.1222" << 4 << 6 << At(vantal)
            << QStringList{"Apn=vl.test"} << At(QStringList{"APN=vl.test"} + creds + QStringList{"SAVE"})
            << QStringList{"Apn=vl.test"};
        // This kind carries its TCP port in PROFILE1, so TcpPort=9100 becomes PROFILE1=9100 and
        // meter type 3 reaches the device only as port parameters. That is why Port1Meter is
        // missing from the last list.
        QTest::newRow("VantaL at reference") << int(TVantaModel::VantaL) << "1.2.232.1221" << 4 << 7 << At(vantal)
            << QStringList{"TcpPort=9100", "Port1Meter=3"}
            << At(creds + QStringList{"PROFILE1=9100", "PORT1=9600,8,N,1,500,500", "SAVE"})
            << QStringList{"TcpPort=9100"};
        // The edits are listed in a different order from the commands: the write follows its own
        // fixed order, not the order of editing. Meter type 3 brings the timings 500,500 where
        // type 11 brings 200,5000.
        QTest::newRow("Brill") << int(TVantaModel::Brill) << "" << 5 << 8
            << At(head + QStringList{"DEVMODE?", "PROFILE1?", "PORT1?", "PROFILE2?", "PORT2?", "APN?", "KEEPALIVE?",
                                     "SERVER1?", "TCPPORT?", "CTIMEOUT?", "WPWRUP?", "INITTIME?", "PWRDNTIME?",
                                     "SMSPIN?", "SIMPIN?", "ACTPORT?", "MONITOR?"} + tail)
            << QStringList{"Wpwrup=4000", "Monitor=0", "ActivePort=2", "Port2Meter=3", "Keepalive=0"}
            << At(QStringList{"KEEPALIVE=0"} + creds + QStringList{"WPWRUP=4000", "ACTPORT=2", "MONITOR=0",
                                                                   "PORT2=9600,8,N,1,500,500", "PROFILE2=3", "SAVE"})
            << QStringList{"Wpwrup=4000", "Monitor=0", "ActivePort=2", "Port2Meter=3", "Keepalive=0"};
    }

    void readAndWrite()
    {
        QFETCH(int, kind);
        QFETCH(QString, version);
        QFETCH(int, menu);
        QFETCH(int, detected);
        QFETCH(QStringList, read);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, write);
        QFETCH(QStringList, unchangedAfter);
        TVantaBench b(MakeDevice(TVantaModel::TKind(kind), version), menu, NextPort());

        QVERIFY(b.Session.Read());
        QCOMPARE(b.App.DetectedDevice(), detected);
        QCOMPARE(b.Commands(), read);
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Чтение конфигурации завершено успешно"));

        for (const QString& e : edits) {
            // The edits go in list order, which matters: the port line is only taken once
            // Port1Meter=52 has been applied. Splitting at the first equals sign keeps any later
            // one in the value, and "Password=" gives an empty value.
            QString reason;
            QVERIFY2(ApplyVantaField(*b.Panel, e.section('=', 0, 0), e.section('=', 1), reason), qPrintable(e + ": " + reason));
        }
        QCOMPARE(VantaWriteRefusal(*b.Panel), QString());
        // Taken while the edits are still pending and compared after the write, so both describe
        // the same changes.
        const TWritePreview preview = VantaWritePreview(*b.Panel);
        // Ends the keep-alive that the read started before the received list is cleared. Otherwise
        // its own pauses could mix with the ones recorded for the write.
        b.Session.Stop();
        b.Device->ClearReceived();
        QList<int> pauses;
        std::mutex lock;
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        QVERIFY(b.Session.Write());
        // The observer holds references to the local list and mutex, so it is removed before the
        // list is read without the lock.
        Clock::SetPauseObserver({});
        QCOMPARE(b.Commands(), write);
        // The preview listed exactly what the write then sent, secrets masked.
        QStringList masked;
        for (const QString& c : write)
            masked << MaskSecrets(c);
        QCOMPARE(preview.Commands, masked);
        // Every command pauses 100 ms, "AT$SAVE" 1000 ms.
        QList<int> prescribed(write.size() - 1, 100);
        // Each write list ends with SAVE, so one long pause follows size - 1 short ones: the nine
        // commands of the "Vanta newer" row give eight times 100 and then 1000.
        prescribed << 1000;
        QCOMPARE(pauses, prescribed);
        QVERIFY(!b.Panel->Control(vc::bWriteSetVanta).Enabled);

        // Read back: the device now holds what was written (and saved).
        b.Device->PowerCycle();
        QVERIFY(b.Session.Read());
        // Entering the same values again on a freshly read panel must leave nothing to write. A
        // value the device lost would show up as a pending change in the last check.
        for (const QString& e : unchangedAfter) {
            QString reason;
            QVERIFY2(ApplyVantaField(*b.Panel, e.section('=', 0, 0), e.section('=', 1), reason), qPrintable(reason));
        }
        QCOMPARE(VantaWriteRefusal(*b.Panel), QString());
        QVERIFY(VantaNothingToWrite(*b.Panel));
    }

    void readEnds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<bool>("portMissing");
        QTest::addColumn<QString>("status");
        QTest::newRow("failed query") << int(TVantaModel::Vanta) << "" << 3 << "AT$APN?" << false
                                      << "При чтении настроек произошла ошибка, команда: AT$APN?";
        QTest::newRow("letter in version") << int(TVantaModel::Vanta) << "5.3.47a4.1" << 3 << "" << false
                                           << "Некорректная версия ПО";
        // The expected text stops after "команда: " because the test compares only the beginning
        // of the status, so the command named there is left open.
        QTest::newRow("version too short") << int(TVantaModel::Vanta) << "5.3" << 3 << "" << false
                                           << "При чтении настроек произошла ошибка, команда: ";
        QTest::newRow("other device") << int(TVantaModel::Vanta) << "" << 5 << "" << false
                                      << "Выбрано некорректное устройство";
        QTest::newRow("Brill as Vanta Lite") << int(TVantaModel::Brill) << "" << 4 << "" << false
                                             << "Выбрано некорректное устройство";
        QTest::newRow("no port") << int(TVantaModel::Vanta) << "" << 3 << "" << true
                                 << "Соединение с COM портом не удалось";
    }

    void readEnds()
    {
        QFETCH(int, kind);
        QFETCH(QString, version);
        QFETCH(int, menu);
        QFETCH(QString, errorOn);
        QFETCH(bool, portMissing);
        QFETCH(QString, status);
        auto device = MakeDevice(TVantaModel::TKind(kind), version);
        sim::TFaults f;
        f.ErrorOn = errorOn;
        device->SetFaults(f);
        // For the missing port the bench gets no device, so nothing simulated stands behind the
        // path and opening it has to fail.
        TVantaBench b(portMissing ? nullptr : device, menu, portMissing ? QStringLiteral("/dev/no-such-port") : NextPort());
        if (portMissing)
            b.Device = device;
        QVERIFY(!b.Session.Read());
        QVERIFY(b.View.Statuses.last().startsWith(status));
        QVERIFY(b.Panel->Control(vc::pVanta).Enabled);  // handed back
        QVERIFY(!b.App.Busy());
    }

    // Failed writes keep secrets out of the status bar; nothing is saved.
    void writeFails_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("status");
        // The password is not among the edits of this test. The command still occurs because
        // credentials are sent with every write.
        QTest::newRow("password") << "AT$PASSW=gdata" << "При записи настроек произошла ошибка, команда:AT$PASSW=****";
        QTest::newRow("SIM PIN") << "AT$SIMPIN=4321" << "При записи настроек произошла ошибка, команда:AT$SIMPIN=****";
        QTest::newRow("save") << "AT$SAVE" << "При записи настроек произошла ошибка, команда:AT$SAVE";
    }

    void writeFails()
    {
        QFETCH(QString, errorOn);
        QFETCH(QString, status);
        TVantaBench b(MakeDevice(TVantaModel::Vanta), 3, NextPort());
        QVERIFY(b.Session.Read());
        QString reason;
        // The APN is sent before the credentials, the SIM PIN and SAVE, so the device has already
        // taken it when each fault strikes. The saved value checked below can stay "internet" only
        // if no save went through.
        for (const char* e : {"Apn=changed.apn", "SimPinOn=1", "SimPin=4321"})
            QVERIFY(ApplyVantaField(*b.Panel, QString(e).section('=', 0, 0), QString(e).section('=', 1), reason));
        sim::TFaults f;
        f.ErrorOn = errorOn;
        b.Device->SetFaults(f);
        QVERIFY(!b.Session.Write());
        QCOMPARE(b.View.Statuses.last(), status);
        // Looks at every status and not just the last, since a progress text could show a secret
        // too. The login is also "gdata", so it must not appear either.
        for (const QString& s : b.View.Statuses)
            QVERIFY2(!s.contains("gdata") && !s.contains("4321"), qPrintable(s));
        QCOMPARE(b.Device->SavedValue("APN"), QStringLiteral("internet"));
        QVERIFY(!b.App.Busy());
    }

    // A value the device cannot take, however it got into the pending record,
    // stops the write before its first command: the device is never left
    // half-written, and the value shows nowhere.
    void writeCheckedBeforeFirstCommand_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("value");
        QTest::newRow("CR LF in password") << int(chPassword) << "pa\r\nss";
        QTest::newRow("Ctrl-Z in server") << int(chServer) << "srv\x1a";
        QTest::newRow("Cyrillic login") << int(chLogin) << "пользователь";
        QTest::newRow("9-digit SIM PIN") << int(chSimPin) << "123456789";
    }

    void writeCheckedBeforeFirstCommand()
    {
        QFETCH(int, change);
        QFETCH(QString, value);
        TVantaBench b(MakeDevice(TVantaModel::Brill), 5, NextPort());
        QVERIFY(b.Session.Read());
        QString reason;
        QVERIFY(ApplyVantaField(*b.Panel, "Apn", "changed.apn", reason));
        // Writes straight into the pending record, past the field checks that would refuse such
        // values, so that only the check made by the write itself can stop them. A further change
        // code in the data needs its own branch here, as anything unmatched lands in SimPin.
        TSettingsVanta& next = b.Panel->NewSettings();
        (change == chPassword ? next.Password : change == chServer ? next.Server
                              : change == chLogin  ? next.Login : next.SimPin) = value;
        // Marks the field as changed by hand, because the direct assignment above does not go
        // through the panel.
        b.Panel->Changed()[change] = true;
        const int sent = b.Commands().size();
        QVERIFY(!b.Session.Write());
        QCOMPARE(b.Commands().size(), sent);
        QVERIFY2(b.View.Statuses.last().startsWith(QStringLiteral("Запись не выполнена")), qPrintable(b.View.Statuses.last()));
        for (const QString& st : b.View.Statuses)
            QVERIFY2(!st.contains(value), qPrintable(st));
        QCOMPARE(b.Device->SavedValue("APN"), QStringLiteral("internet"));
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
    }

    // How a port's profile and parameters show: as the meter, or as free settings.
    void portProfiles_data()
    {
        // The devmode and serverQuery columns test something separate from the port columns: mode
        // 2 asks SERVER2, modes 0, 1 and 3 ask SERVER1, and mode 5 asks for no server.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("devmode");
        QTest::addColumn<int>("meterIndex");
        QTest::addColumn<int>("profileRead");
        QTest::addColumn<bool>("listsOpen");
        QTest::addColumn<QString>("serverQuery");
        QTest::newRow("meter fits") << "11" << "9600,8,N,1,200,5000" << "1" << 11 << 11 << false << "AT$SERVER1?";
        // Type 11 stands for 9600 baud, so 2400 makes the panel show the hand-set entry 52 with
        // open lists, while the profile is still remembered as 11.
        QTest::newRow("meter differs") << "11" << "2400,8,N,1,200,5000" << "1" << 52 << 11 << true << "AT$SERVER1?";
        QTest::newRow("profile 0") << "0" << "9600,8,N,1,200,5000" << "2" << 52 << 0 << true << "AT$SERVER2?";
        QTest::newRow("profile 99") << "99" << "9600,8,N,1,200,5000" << "0" << 52 << 52 << true << "AT$SERVER1?";
        // A profile that matches no meter type is turned into 52 in both values, unlike profile 0,
        // which keeps its own number.
        QTest::newRow("profile 250") << "250" << "9600,8,N,1,200,5000" << "5" << 52 << 52 << true << "";
        QTest::newRow("lower-case parity") << "11" << "9600,8,n,1,200,5000" << "3" << 11 << 11 << false << "AT$SERVER1?";
    }

    void portProfiles()
    {
        QFETCH(QString, profile);
        QFETCH(QString, port);
        QFETCH(QString, devmode);
        QFETCH(int, meterIndex);
        QFETCH(int, profileRead);
        QFETCH(bool, listsOpen);
        QFETCH(QString, serverQuery);
        auto device = MakeDevice(TVantaModel::Brill);
        device->SetValue("PROFILE1", profile);
        device->SetValue("PORT1", port);
        device->SetValue("DEVMODE", devmode);
        TVantaBench b(device, 5, NextPort());
        QVERIFY(b.Session.Read());
        QCOMPARE(b.Panel->ReadSettings().MeterIndex1, meterIndex);
        QCOMPARE(b.Panel->ReadSettings().Profile1, profileRead);
        QCOMPARE(b.Panel->Control(vc::sDevice1Vanta).ItemIndex, meterIndex);
        QCOMPARE(b.Panel->Control(vc::sSpeed1Vanta).Enabled, listsOpen);
        const QStringList asked = b.Commands().filter("AT$SERVER");
        // An empty expectation must become an empty list; a list holding one empty string would
        // never equal "nothing asked".
        QCOMPARE(asked, serverQuery.isEmpty() ? QStringList{} : QStringList{serverQuery});
    }

    // The keep-alive after a read ends when the cable is pulled.
    void keepAliveLostOverPty()
    {
        auto device = MakeDevice(TVantaModel::Vanta);
        sim::TPtyServer server(device);
        QVERIFY(server.Start());
        TVantaBench b(nullptr, 3, server.Path());
        b.Device = device;
        QVERIFY(b.Session.Read());
        QList<int> pauses;
        std::mutex lock;
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        QTRY_VERIFY(b.Device->Received().count("AT") >= 2);
        Clock::SetPauseObserver({});
        // "AT" with its 100 ms pause, then 1000 ms, again and again.
        QVERIFY(pauses.size() >= 2);
        // The observer joins a keep-alive already under way, so the first pause seen may be either
        // one. The rest must alternate from it: after 1000 comes 100, and the other way round.
        for (int i = 0; i + 1 < pauses.size(); ++i)
            QCOMPARE(pauses[i], i % 2 == 0 ? pauses[0] : (pauses[0] == 100 ? 1000 : 100));
        QVERIFY(pauses.contains(100) && pauses.contains(1000));
        server.Pull();
        // Nothing stops the job here: it has to notice the lost link and end by itself within ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!b.Session.ReadJob.Running(), 10000);
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Соединение с устройством разорвано"));
        QVERIFY(!b.Panel->Control(vc::pNetworkSetVanta).Enabled);
        QVERIFY(!b.Panel->Control(vc::pSetAllPortsVanta).Enabled);
        QVERIFY(b.Panel->Control(vc::pVanta).Enabled);
        QVERIFY(!b.App.Busy());
    }

    // orven-cli read and write against a device on a pseudo-terminal.
    void commandLine()
    {
        const QString cli = qEnvironmentVariable("ORVEN_BIN_DIR") + QStringLiteral("/orven-cli");
        if (!QFile::exists(cli))
            QSKIP("orven-cli not built");
        auto device = MakeDevice(TVantaModel::Brill);
        sim::TPtyServer server(device);
        QVERIFY(server.Start());
        // The scale set in initTestCase does not reach another process, so the variable turns the
        // pauses off there. waitForFinished runs no event loop, so the pseudo-terminal server must
        // answer without this thread's events.
        auto run = [&](const QStringList& args, QByteArray& out, QByteArray& err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ORVEN_PAUSE_SCALE", "0");
            p.setProcessEnvironment(env);
            p.start(cli, args);
            p.waitForFinished(30000);
            out = p.readAllStandardOutput();
            err = p.readAllStandardError();
            return p.exitCode();
        };
        QByteArray out, err;
        QCOMPARE(run({"read", "--device", "brill", "--port", server.Path(), "--json"}, out, err), 0);
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value("Apn").toString(), QStringLiteral("internet"));
        QCOMPARE(o.value("Speed1").toInt(), 9600);
        QCOMPARE(o.value("DetectedDevice").toInt(), 8);
        QCOMPARE(o.value("FirmwareCompare").toInt(), 1);
        QCOMPARE(o.value("Password").toString(), QStringLiteral("****"));
        // One key per row of the family's table, typed by it.
        QCOMPARE(o.size(), qsizetype(VantaSettingTable().size()));
        QCOMPARE(o.value("Port1").toString(), QStringLiteral("9600,8,N,1"));
        QVERIFY(o.value("Monitor").isBool());
        // The default of -1 tells a missing or non-numeric value apart from a real one.
        QCOMPARE(o.value("DevMode").toInt(-1), 1);
        QCOMPARE(o.value("Keepalive").toInt(-1), 60);

        device->ClearReceived();
        // One bad value refuses the whole command: the valid Apn is not sent either. Queries carry
        // no equals sign, so the filter below finds only commands that set something.
        QCOMPARE(run({"write", "--device", "brill", "--port", server.Path(), "--set", "Apn=ok.apn", "--set",
                      "CTimeout=0"}, out, err), 2);
        QVERIFY(err.contains("CTimeout"));
        QVERIFY(device->Received().filter("=").isEmpty());

        QCOMPARE(run({"write", "--device", "brill", "--port", server.Path(), "--set", "DevMode=3"}, out, err), 2);

        QCOMPARE(run({"write", "--device", "brill", "--port", server.Path(), "--set", "Apn=ok.apn", "--set",
                      "Password=s3cret"}, out, err), 0);
        QCOMPARE(out.trimmed(), QString("Запись настроек завершилась успешно").toUtf8());
        QVERIFY(!err.contains("s3cret"));
        QCOMPARE(device->SavedValue("APN"), QStringLiteral("ok.apn"));
        QCOMPARE(device->SavedValue("PASSW"), QStringLiteral("s3cret"));
    }
};

// Starts the cases with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestVantaProtocol)
#include "test_vanta_protocol.moc"
