// The ASSV030 core read and write jobs against the simulated core: the
// queries and how each reply is taken, the meter-type rule, the commands and
// progress positions of a write, failures, safe forms, and the link watch.
#include "assv030/async_assv30.h"
#include "assv030_harness.h"
#include "pty_server.h"
#include "shell/detect.h"
#include <QTest>
#include <mutex>

using namespace orven;
using namespace orven::test;
using sim::TAssv030Model;

namespace {

// The progress position a write command's stage ends at.
int StagePosition(const QString& command)
{
    // Port and profile share one stage and both end at 11, so no command has position 10. The
    // first matching prefix decides. "AT$SAVE" is not in the table and gives -1, because
    // WriteTrace() adds it separately.
    static const QList<QPair<const char*, int>> kStages{
        {"AT$MDMID=", 1},  {"AT$APN=", 2},     {"AT$KEEPALIVE=", 3}, {"AT$SERVER1=", 4},   {"AT$PPPCLR", 5},
        {"AT$LOGIN=", 6},  {"AT$PASSW=", 7},   {"AT$CTIMEOUT=", 8},  {"AT$SIMPIN=", 9},    {"AT$PORT1=", 11},
        {"AT$PROFILE1=", 11}, {"AT$ABONENT=", 12}, {"AT$ABONSERVER=", 13}, {"AT$ABONTIME=", 14}};
    for (const auto& [prefix, position] : kStages)
        if (command.startsWith(QLatin1String(prefix)))
            return position;
    return -1;
}

// The expected trace of a write: each command followed by the step it takes,
// every stage's own position, then "AT$SAVE" and its step.
QStringList WriteTrace(const QStringList& commands)
{
    // Example with APN, login and password: each of the three gives its command and a step, P2, P6
    // and P7, and each stage then gives its own position, so those numbers appear twice. Stages
    // without a command give theirs once. The trace ends with "AT$SAVE" and P15.
    QStringList t{"P0"};
    int position = 0;
    int next = 0;
    // Ten is left out because no stage ends there. It appears only as the step after "AT$PORT1"
    // when that command is sent: from 9 the port takes P10 and the profile P11.
    for (int stage : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14}) {
        // The commands must be listed in stage order. One that comes too late for its stage is
        // never taken, and neither are those after it, so the trace falls short and the comparison
        // fails.
        while (next < commands.size() && StagePosition(commands[next]) == stage) {
            t << commands[next++] << QStringLiteral("P%1").arg(++position);
        }
        // Position is set, not increased, so a stage that sent nothing still moves the bar to its
        // own place.
        position = stage;
        t << QStringLiteral("P%1").arg(stage);
    }
    return t << "AT$SAVE" << QStringLiteral("P%1").arg(position + 1);
}

QString FieldText(const TSettingsASSV30& s, const QString& field)
{
    if (field == "ModemId") return s.ModemId;
    if (field == "Version") return s.Version;
    if (field == "Profile") return s.Profile;
    if (field == "Apn") return s.Apn;
    if (field == "Server") return s.Server;
    if (field == "Keepalive") return s.Keepalive;
    if (field == "Login") return s.Login;
    if (field == "Password") return s.Password;
    if (field == "CTimeout") return s.CTimeout;
    if (field == "SimPinState") return s.SimPinState;
    if (field == "Abonent") return s.Abonent;
    if (field == "AbonServer") return s.AbonServer;
    if (field == "AbonTime") return s.AbonTime;
    // The port has no single field in the record; the four settings are joined the way the device
    // lists them, parity before stop bits.
    if (field == "Port") return QStringList{s.Speed, s.DataBits, s.Parity, s.StopBits}.join(',');
    // An unknown name gives "?", not an empty text, since several rows expect an empty value and a
    // misspelt name would pass them.
    return QStringLiteral("?");
}

} // namespace

class TestAssv030Protocol : public QObject {
    Q_OBJECT
    int m_port = 0;
    // Qt Test runs the rows on one object, so the counter keeps growing and no two benches share a
    // port name. A device registered for an earlier row is thus not met again.
    QString NextPort() { return QStringLiteral("AS-%1").arg(++m_port); }

private slots:
    void initTestCase()
    {
        // Pauses take no time here, but the pause observer still reports their nominal length,
        // which writes() and linkWatch() depend on. Timeouts are cut to a quarter, not to zero,
        // because the simulated device needs some time to answer.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.25);
    }

    // The core's banner is taken; another device's is refused while the core
    // is selected; with another device selected the job goes on.
    void banners_data()
    {
        // An empty banner stands for the normal simulated core; any other text is sent by a
        // generic device in its place.
        QTest::addColumn<QByteArray>("banner");
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("status");
        QTest::newRow("core") << QByteArray() << 7 << true << "Чтение конфигурации завершено успешно";
        QTest::newRow("Vanta as core") << QByteArray("\r\nORVEN-VANTA READY\r\n") << 7 << false
                                       << "Выбрано некорректное устройство";
        QTest::newRow("Halden as core") << QByteArray("\r\nORVEN-HALDEN READY\r\n") << 7 << false
                                             << "Выбрано некорректное устройство";
        // The banner is checked against the selected device only while the core is selected. With
        // item 3 selected the read goes on and the core is still recorded as the detected device.
        QTest::newRow("core, other device selected") << QByteArray() << 3 << true
                                                     << "Чтение конфигурации завершено успешно";
    }

    void banners()
    {
        QFETCH(QByteArray, banner);
        QFETCH(int, menu);
        QFETCH(bool, reads);
        QFETCH(QString, status);
        const QString port = NextPort();
        // Stays null for a foreign device: that one is registered on the port right here, before
        // the bench is built on the same port name.
        std::shared_ptr<TAssv030Model> core;
        if (!banner.isEmpty()) {
            auto other = std::make_shared<sim::TGenericModel>(banner);
            other->SetBannerDelay(40);
            TPortRegistry::Instance().AddVirtual(port, other);
        } else {
            core = MakeAssv030();
        }
        TAssv030Bench b(core, port, menu);
        QCOMPARE(b.Session.Read(), reads);
        QCOMPARE(b.View.Statuses.last(), status);
        // The wait dialog must close exactly once, on a refused device as well as after a full
        // read.
        QCOMPARE(b.View.WaitDialogCloses, 1);
        TAssv030PanelLogic& p = *b.Panel;
        if (reads) {
            // Nothing has been typed yet, so the record must hold the simulated core's own values,
            // already laid out for the panel: the phone with its mask and the address with three
            // digits to a group.
            QCOMPARE(b.App.DetectedDevice(), int(kDevAssv030));
            QCOMPARE(b.Commands(), Assv030ReadQueries());
            const TSettingsASSV30& r = p.ReadSettings();
            QCOMPARE(r.ModemId, QStringLiteral("30012345"));
            QCOMPARE(r.Version, QStringLiteral("ASSV030 v2.1.07"));
            QCOMPARE(r.Profile, QStringLiteral("11"));
            QCOMPARE(r.MeterIndex, 11);
            QCOMPARE(FieldText(r, "Port"), QStringLiteral("9600,8,N,1"));
            QCOMPARE(r.Apn, QStringLiteral("internet.mts.ru"));
            QCOMPARE(r.Server, QStringLiteral("91.203.44.10"));
            QCOMPARE(r.Login, QStringLiteral("mts"));
            QCOMPARE(r.Password, QStringLiteral("mts-pass"));
            QCOMPARE(r.SimPinState, QStringLiteral("DISABLED"));
            QCOMPARE(r.Abonent, QStringLiteral("+7(000)111-22-33"));
            QCOMPARE(r.AbonServer, QStringLiteral("192.168.001.005"));
            QCOMPARE(r.AbonTime, QStringLiteral("10"));
            // Shown, every field unmarked, Write off, the link watch running.
            QCOMPARE(p.Control(ac::eVersionAssv30).Text, r.Version);
            QCOMPARE(p.Control(ac::eAbonentAssv30).Text, r.Abonent);
            QVERIFY(!p.Changed().Any());
            QVERIFY(!p.Invalid().Any());
            QVERIFY(!p.Control(ac::bWriteSetAssv30).Enabled);
            QVERIFY(p.IsEnabled(ac::eApnAssv30));
            QVERIFY(p.IsEnabled(ac::sDevice1Assv30));
            // The port read matches the row of profile 11, so the meter list is open but the speed
            // selector is not.
            QVERIFY(!p.IsEnabled(ac::sSpeed1Assv30));
            // Read() has returned, yet the job goes on as the link watch. The application no
            // longer counts as busy meanwhile.
            QVERIFY(b.Session.ReadJob.Running());
            QVERIFY(!b.App.Busy());
            // The password was read and shown in its field, but no status line may carry it.
            for (const QString& s : b.View.Statuses)
                QVERIFY(!s.contains("mts-pass"));
        } else {
            // After a refused device the fields stay closed while the panel itself is usable
            // again.
            QVERIFY(!p.IsEnabled(ac::eApnAssv30));
            QVERIFY(p.Control(ac::pAssv30).Enabled);
            QVERIFY(!b.App.Busy());
        }
    }

    // Profile and port: the profile's meter when the port matches its row,
    // else "Расширенные настройки" with the selectors open.
    void meterType_data()
    {
        QTest::addColumn<QString>("profileLine");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("meter");  // -1: the free-settings entry
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("speedItem");
        // Profile 5 and speed item 5 are equal by chance: the first is the meter's row, the second
        // the place of 9600 in the speed list. Row "profile 14" tells them apart with 14 and 6.
        QTest::newRow("profile 5 matches") << "PROFILE1: 5" << "9600,8,N,1,200,5000" << 5 << "5" << 5;
        QTest::newRow("profile 5, parity letter in lower case") << "PROFILE1: 5" << "9600,8,n,1,200,5000" << 5 << "5" << 5;
        // One differing setting is enough to leave the profile's meter for the free entry. The
        // profile text is kept as the device sent it, so the record still says 5, and the
        // selectors show the 19200 actually read.
        QTest::newRow("profile 5, other speed") << "PROFILE1: 5" << "19200,8,N,1,200,5000" << -1 << "5" << 6;
        QTest::newRow("profile 5, other parity") << "PROFILE1: 5" << "9600,8,E,1,200,5000" << -1 << "5" << 5;
        QTest::newRow("profile 5, other stop bits") << "PROFILE1: 5" << "9600,8,N,2,200,5000" << -1 << "5" << 5;
        QTest::newRow("profile 5, no parity") << "PROFILE1: 5" << "9600,8,,1,200,5000" << -1 << "5" << 5;
        QTest::newRow("profile 14") << "PROFILE1: 14" << "19200,8,N,1,200,5000" << 14 << "14" << 6;
        QTest::newRow("profile 99") << "PROFILE1: 99" << "9600,8,N,1,200,5000" << -1 << "99" << 5;
        QTest::newRow("profile 0") << "PROFILE1: 0" << "9600,8,N,1,200,5000" << -1 << "0" << 5;
        // A number beyond the meter list leads to the free entry and is not used as an index.
        QTest::newRow("profile past the list") << "PROFILE1: 60" << "9600,8,N,1,200,5000" << -1 << "60" << 5;
        QTest::newRow("no profile reply") << "PROFILE NOT SET" << "9600,8,N,1,200,5000" << -1 << "" << 5;
        // A speed that the list lacks leaves the selector without a choice, and the read still
        // succeeds.
        QTest::newRow("speed not in the list") << "PROFILE1: 99" << "14400,8,N,1,200,5000" << -1 << "99" << -1;
    }

    void meterType()
    {
        QFETCH(QString, profileLine);
        QFETCH(QString, port);
        QFETCH(int, meter);
        QFETCH(QString, profile);
        QFETCH(int, speedItem);
        auto device = MakeAssv030();
        // The replies are set before the bench reads. SetRawReply() swaps the whole line, which
        // allows a reply without its prefix; SetValue() changes only the stored value.
        device->SetRawReply("PROFILE1", profileLine);
        device->SetValue("PORT1", port);
        TAssv030Bench b(device, NextPort());
        QVERIFY(b.Session.Read());
        TAssv030PanelLogic& p = *b.Panel;
        const int free = p.MeterListCount() - 1;
        QCOMPARE(p.ReadSettings().Profile, profile);
        QCOMPARE(p.ReadSettings().MeterIndex, meter < 0 ? free : meter);
        QCOMPARE(p.Control(ac::sDevice1Assv30).ItemIndex, meter < 0 ? free : meter);
        // The selectors are open exactly when the free entry was chosen by the read.
        QCOMPARE(p.IsEnabled(ac::sSpeed1Assv30), meter < 0);
        QCOMPARE(p.Control(ac::sSpeed1Assv30).ItemIndex, speedItem);
        // Falling back to the free entry is how the read is shown, not an edit, so it must neither
        // mark the port nor open writing.
        QVERIFY(!p.Changed().PortChanged);
        QVERIFY(!p.Control(ac::bWriteSetAssv30).Enabled);
    }

    // Each reply: taken when it holds its prefix, laid out as the panel shows it.
    void replies_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // False in each row below: even a reply that cannot be used, or cannot be shown, must not
        // look like an edit by the user.
        QTest::addColumn<bool>("marked");  // the panel shows it changed (it cannot show the value)
        QTest::newRow("MDMID missing") << "MDMID" << "ID 77" << "ModemId" << "" << false;
        QTest::newRow("MDMID 0") << "MDMID" << "MDMID: 0" << "ModemId" << "0" << false;
        // Split at the colons this gives five pieces: the name, CORE, "3.", 0 and 1. The second is
        // followed by a blank and the last three are joined, giving CORE 3.01. With four or two
        // pieces the version shows as an error text, but the read still succeeds.
        QTest::newRow("VERSION five pieces") << "VERSION" << "VERSION: CORE:3.:0:1" << "Version" << "CORE 3.01" << false;
        QTest::newRow("VERSION four pieces") << "VERSION" << "VERSION: CORE:3.:0" << "Version" << "Ошибка" << false;
        QTest::newRow("VERSION two pieces") << "VERSION" << "VERSION: 3.01" << "Version" << "Ошибка" << false;
        QTest::newRow("VERSION missing") << "VERSION" << "VER 3.01" << "Version" << "" << false;
        // The prefix includes the blank after the colon, so "APN:x" does not hold it and the value
        // stays empty.
        QTest::newRow("APN missing") << "APN" << "APN:x" << "Apn" << "" << false;
        QTest::newRow("SIMPIN enabled") << "SIMPIN" << "SIMPIN: PIN ENABLED" << "SimPinState" << "ENABLED" << false;
        QTest::newRow("SIMPIN unknown") << "SIMPIN" << "SIMPIN: PIN UNKNOWN" << "SimPinState" << "UNKNOWN" << false;
        QTest::newRow("ABONENT +7 and 10 digits") << "ABONENT" << "ABONENT: +79161234567" << "Abonent" << "+7(916)123-45-67" << false;
        // The length decides: 11 characters are not taken. The next row has 12, and its last ten
        // digits fill the mask, so a leading 87 reads just like +7.
        QTest::newRow("ABONENT 8 and 10 digits") << "ABONENT" << "ABONENT: 89161234567" << "Abonent" << "" << false;
        QTest::newRow("ABONENT 12 digits") << "ABONENT" << "ABONENT: 879161234567" << "Abonent" << "+7(916)123-45-67" << false;
        QTest::newRow("ABONENT empty") << "ABONENT" << "ABONENT:" << "Abonent" << "" << false;
        // An address needs four groups, none of them empty; three groups or a gap between two dots
        // leave the field empty. Short groups are filled with zeros on the left, so 10 becomes
        // 010.
        QTest::newRow("ABONSERVER short") << "ABONSERVER" << "ABONSERVER: 1.2.3" << "AbonServer" << "" << false;
        QTest::newRow("ABONSERVER three groups") << "ABONSERVER" << "ABONSERVER: 10.20.30" << "AbonServer" << "" << false;
        QTest::newRow("ABONSERVER empty group") << "ABONSERVER" << "ABONSERVER: 10..20.30" << "AbonServer" << "" << false;
        QTest::newRow("ABONSERVER padded") << "ABONSERVER" << "ABONSERVER: 10.0.0.1" << "AbonServer" << "010.000.000.001" << false;
        // A group longer than three digits is not cut, because a shortened number would be a
        // different address that looks valid.
        QTest::newRow("ABONSERVER long group kept") << "ABONSERVER" << "ABONSERVER: 1.2.3.4567" << "AbonServer"
                                                    << "001.002.003.4567" << false;
        QTest::newRow("ABONSERVER four-digit group") << "ABONSERVER" << "ABONSERVER: 1.2.3.1000" << "AbonServer"
                                                     << "001.002.003.1000" << false;
        QTest::newRow("ABONTIME missing") << "ABONTIME" << "TIME: 5" << "AbonTime" << "" << false;
        // "NAME: " with nothing after the blank holds an empty value.
        QTest::newRow("MDMID empty") << "MDMID" << "MDMID: " << "ModemId" << "" << false;
        QTest::newRow("APN empty") << "APN" << "APN: " << "Apn" << "" << false;
        QTest::newRow("LOGIN empty") << "LOGIN" << "LOGIN: " << "Login" << "" << false;
        QTest::newRow("PASSW empty") << "PASSW" << "PASSW: " << "Password" << "" << false;
        QTest::newRow("ABONSERVER empty") << "ABONSERVER" << "ABONSERVER: " << "AbonServer" << "" << false;
        QTest::newRow("ABONTIME empty") << "ABONTIME" << "ABONTIME: " << "AbonTime" << "" << false;
    }

    void replies()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, marked);
        auto device = MakeAssv030();
        device->SetRawReply(query, line);
        TAssv030Bench b(device, NextPort());
        QVERIFY(b.Session.Read());
        QCOMPARE(FieldText(b.Panel->ReadSettings(), field), value);
        QCOMPARE(b.Panel->Changed().Any(), marked);
        // The mask holds 15 characters, four groups of three and three dots. "001.002.003.4567"
        // has 16.
        if (field == "AbonServer" && value.size() > 15) {
            // The mask cannot hold it: shown as read, invalid, not a change.
            QCOMPARE(b.Panel->Control(ac::eAbonentServerAssv30).Text, value);
            QVERIFY(b.Panel->Invalid().AbonServerInvalid);
            QVERIFY(!b.Panel->Changed().AbonServerChanged);
            QVERIFY(!b.Panel->Control(ac::bWriteSetAssv30).Enabled);
        }
    }

    // A write sends the changed settings and the login and password, in
    // order, each before its progress position, then "AT$SAVE" with its 10 s
    // pause; a read-back finds the values kept.
    void writes_data()
    {
        // Edits are applied in the panel after a read. The values in saved are looked up in the
        // device after the write, and a row may list only those that matter to it.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("sent");   // without "AT$SAVE"
        QTest::addColumn<QStringList>("saved");  // NAME=value the device keeps afterwards
        // Login and password go out although only the APN was changed.
        QTest::newRow("APN only") << QStringList{"Apn=internet.beeline.ru"}
                                  << QStringList{"AT$APN=internet.beeline.ru", "AT$LOGIN=mts", "AT$PASSW=mts-pass"}
                                  << QStringList{"APN=internet.beeline.ru", "LOGIN=mts", "PASSW=mts-pass"};
        // "AT$PPPCLR" comes before the pair when just one of the two was changed, here or in the
        // login row. When both are changed, or neither, it is not sent.
        QTest::newRow("password only") << QStringList{"Password=n3w"}
                                       << QStringList{"AT$PPPCLR", "AT$LOGIN=mts", "AT$PASSW=n3w"}
                                       << QStringList{"LOGIN=mts", "PASSW=n3w"};
        QTest::newRow("login only") << QStringList{"Login=beeline"}
                                    << QStringList{"AT$PPPCLR", "AT$LOGIN=beeline", "AT$PASSW=mts-pass"}
                                    << QStringList{"LOGIN=beeline", "PASSW=mts-pass"};
        QTest::newRow("login and password") << QStringList{"Login=a", "Password=b"}
                                            << QStringList{"AT$LOGIN=a", "AT$PASSW=b"}
                                            << QStringList{"LOGIN=a", "PASSW=b"};
        // An emptied password is not sent as "AT$PASSW=". The clear command goes first and only
        // the login follows, which leaves the device with an empty password.
        QTest::newRow("password emptied") << QStringList{"Password="} << QStringList{"AT$PPPCLR", "AT$LOGIN=mts"}
                                          << QStringList{"LOGIN=mts", "PASSW="};
        QTest::newRow("numbers and server") << QStringList{"Keepalive=65535", "Server=10.1.1.1", "CTimeout=1", "AbonTime=30"}
                                            << QStringList{"AT$KEEPALIVE=65535", "AT$SERVER1=10.1.1.1", "AT$LOGIN=mts",
                                                           "AT$PASSW=mts-pass", "AT$CTIMEOUT=1", "AT$ABONTIME=30"}
                                            << QStringList{"KEEPALIVE=65535", "SERVER1=10.1.1.1", "CTIMEOUT=1", "ABONTIME=30"};
        QTest::newRow("serial number") << QStringList{"ModemId=30099999"}
                                       << QStringList{"AT$MDMID=30099999", "AT$LOGIN=mts", "AT$PASSW=mts-pass"}
                                       << QStringList{"MDMID=30099999"};
        QTest::newRow("SIM PIN on") << QStringList{"SimPinOn=1", "SimPin=1234"}
                                    << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$SIMPIN=1234"}
                                    << QStringList{"SIMPIN=ENABLED", "PIN=1234"};
        // One edit gives two commands: the port string from the meter's row, with its timing, and
        // then the meter's number as the profile.
        QTest::newRow("meter СПТ-941") << QStringList{"Meter=8"}
                                       << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$PORT1=2400,8,N,1,200,5000",
                                                      "AT$PROFILE1=8"}
                                       << QStringList{"PORT1=2400,8,N,1,200,5000", "PROFILE1=8"};
        // The edit gives four settings; the timing 200,5000 is added, and profile 99 tells the
        // device that the port belongs to no listed meter.
        QTest::newRow("free port") << QStringList{"Port=19200,8,E,2"}
                                   << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$PORT1=19200,8,E,2,200,5000",
                                                  "AT$PROFILE1=99"}
                                   << QStringList{"PORT1=19200,8,E,2,200,5000", "PROFILE1=99"};
        QTest::newRow("dispatcher phone") << QStringList{"Abonent=9161234567"}
                                          << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$ABONENT=+79161234567"}
                                          << QStringList{"ABONENT=+79161234567"};
        // Unlike the password, an emptied phone is sent as a command with nothing after "=", and
        // the device then keeps an empty value. The address works the same way.
        QTest::newRow("dispatcher phone emptied") << QStringList{"Abonent="}
                                                  << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$ABONENT="}
                                                  << QStringList{"ABONENT="};
        QTest::newRow("dispatcher address") << QStringList{"AbonServer=010000000001"}
                                            << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass",
                                                           "AT$ABONSERVER=010.000.000.001"}
                                            << QStringList{"ABONSERVER=010.000.000.001"};
        QTest::newRow("dispatcher address emptied") << QStringList{"AbonServer="}
                                                    << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass", "AT$ABONSERVER="}
                                                    << QStringList{"ABONSERVER="};
        // The button is off in this state, but the session's Write() can still be called and then
        // sends just the login and password.
        QTest::newRow("nothing changed") << QStringList{} << QStringList{"AT$LOGIN=mts", "AT$PASSW=mts-pass"}
                                         << QStringList{"APN=internet.mts.ru"};
    }

    void writes()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, saved);
        TAssv030Bench b(MakeAssv030(), NextPort());
        QVERIFY(b.Session.Read());
        for (const QString& e : edits)
            QVERIFY2(b.Apply(e), qPrintable(e));
        // An empty text means that nothing stands against the write. It is empty even with no
        // edits, while CanWrite() is then false: the two answer different questions.
        QCOMPARE(Assv30WriteRefusal(*b.Panel), QString());
        QCOMPARE(b.Panel->CanWrite(), !edits.isEmpty());
        QCOMPARE(b.Panel->Control(ac::bWriteSetAssv30).Enabled, !edits.isEmpty());
        // Ends the link watch that the read left running, so that its "AT" polls do not mix with
        // the write's commands. Restarting the view then drops the trace of the read.
        b.Session.Stop();
        b.View.Restart();
        QList<int> pauses;
        std::mutex lock;
        // The observer may be called from the job's thread, hence the lock. It refers to local
        // variables, so it must be removed before they go.
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        QVERIFY(b.Session.Write());
        Clock::SetPauseObserver({});
        b.View.TakeCommands();
        QCOMPARE(b.View.Trace, WriteTrace(sent));
        // 100 ms after every command, 10 s after "AT$SAVE", which comes last.
        QCOMPARE(pauses, QList<int>(sent.size(), 100) << TWriteConfAssv30Thread::kSavePauseMs);
        // Marks stay, Write off, boxes left disabled by the stopped read.
        QCOMPARE(b.Panel->Changed().Any(), !edits.isEmpty());
        QVERIFY(!b.Panel->Control(ac::bWriteSetAssv30).Enabled);
        QVERIFY(!b.Panel->IsEnabled(ac::eApnAssv30));
        QVERIFY(!b.App.Busy());
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
        // For an entry such as "PASSW=" the part after "=" is empty, so this also checks that a
        // value was erased.
        for (const QString& s : saved)
            QCOMPARE(b.Device->SavedValue(s.section('=', 0, 0)), s.section('=', 1));
        for (const QString& s : b.View.Statuses)
            QVERIFY2(!s.contains("mts-pass") && !s.contains("n3w") && !s.contains("1234"), qPrintable(s));

        // Read back: the restarted core shows what was written.
        b.Device->PowerCycle();
        QVERIFY(b.Session.Read());
        // (A PIN typed while the check is on is always a change: it is not read back.)
        for (const QString& e : edits)
            if (!e.startsWith("SimPin="))
                QVERIFY2(b.Apply(e), qPrintable(e));
        QVERIFY2(Assv30NothingToWrite(*b.Panel), qPrintable(edits.join(' ')));
    }

    // A failing command ends the write before "AT$SAVE"; secrets show masked.
    void writeFails_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("status");
        // Counts the commands received, the failing one included. It is an index into the full
        // list in writeFails(), so "AT$PROFILE1=8", the seventh command there, gives 7.
        QTest::addColumn<int>("sentCount");
        const QString prefix = QStringLiteral("При записи настроек произошла ошибка, команда: ");
        QTest::newRow("APN") << "AT$APN=x.ru" << prefix + "AT$APN=x.ru" << 1;
        // The command is named in the message so that the failing setting can be found, but
        // everything after "=" is replaced by stars. The device still gets the real value.
        QTest::newRow("password") << "AT$PASSW=s3cret" << prefix + "AT$PASSW=****" << 4;
        QTest::newRow("SIM PIN") << "AT$SIMPIN=4321" << prefix + "AT$SIMPIN=****" << 5;
        QTest::newRow("profile") << "AT$PROFILE1=8" << prefix + "AT$PROFILE1=8" << 7;
        QTest::newRow("save") << "AT$SAVE" << prefix + "AT$SAVE" << 9;
    }

    void writeFails()
    {
        QFETCH(QString, errorOn);
        QFETCH(QString, status);
        QFETCH(int, sentCount);
        // The full order for the edits below. "AT$PPPCLR" is part of it because the password is
        // changed and the login is not.
        const QStringList all{"AT$APN=x.ru",   "AT$PPPCLR",     "AT$LOGIN=mts", "AT$PASSW=s3cret", "AT$SIMPIN=4321",
                              "AT$PORT1=2400,8,N,1,200,5000", "AT$PROFILE1=8", "AT$ABONTIME=5", "AT$SAVE"};
        TAssv030Bench b(MakeAssv030(), NextPort());
        QVERIFY(b.Session.Read());
        for (const char* e : {"Apn=x.ru", "Password=s3cret", "SimPinOn=1", "SimPin=4321", "Meter=8", "AbonTime=5"})
            QVERIFY2(b.Apply(e), e);
        // The error is set only after the read, which must succeed first to fill the panel.
        sim::TFaults f;
        f.ErrorOn = errorOn;
        b.Device->SetFaults(f);
        b.Session.Stop();
        // Forgets the queries of the read, so the commands compared below belong to the write
        // alone.
        b.Device->ClearReceived();
        QList<int> pauses;
        std::mutex lock;
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        QVERIFY(!b.Session.Write());
        Clock::SetPauseObserver({});
        QCOMPARE(b.View.Statuses.last(), status);
        QCOMPARE(b.Commands(), all.mid(0, sentCount));
        // The long pause follows a successful save only. In row "save" the command itself was sent
        // and refused, and the pause must still not happen.
        QVERIFY(!pauses.contains(TWriteConfAssv30Thread::kSavePauseMs));
        for (const QString& s : b.View.Statuses)
            QVERIFY2(!s.contains("s3cret") && !s.contains("4321"), qPrintable(s));
        // Accepted commands do not last without "AT$SAVE": the APN command went through in most
        // rows, yet the kept value is still the old one.
        QCOMPARE(b.Device->SavedValue("APN"), QStringLiteral("internet.mts.ru"));
        QVERIFY(!b.App.Busy());
        QVERIFY(b.Panel->Control(ac::pAssv30).Enabled);
        QVERIFY(!b.Panel->Control(ac::bWriteSetAssv30).Enabled);
        QVERIFY(!b.App.Link.IsOpen());
    }

    // A value the core cannot take, however it reached the pending record,
    // ends the write before its first command and shows nowhere.
    void writeCheckedFirst_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Sent as it stands, this value would end the APN line and start a second command of its
        // own, so it has to be refused before anything is sent.
        QTest::newRow("CR LF in APN") << "Apn" << "a\r\nAT$SAVE";
        QTest::newRow("ESC in password") << "Password" << "pa\x1bss";
        QTest::newRow("Cyrillic login") << "Login" << "вход";
        QTest::newRow("65-character server") << "Server" << QString(65, 's');
        QTest::newRow("keep-alive 65536") << "Keepalive" << "65536";
        QTest::newRow("call time 31") << "AbonTime" << "31";
        QTest::newRow("PIN 7394") << "SimPin" << "7394";
        // Four characters long, so the length rule alone would accept it.
        QTest::newRow("LF in PIN") << "SimPin" << "12\n4";
        QTest::newRow("partly typed phone") << "Abonent" << "+7(916)12 -  -  ";
    }

    void writeCheckedFirst()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        TAssv030Bench b(MakeAssv030(), NextPort());
        QVERIFY(b.Session.Read());
        // Gives the write one valid pending change, so that the refusal below can come only from
        // the value under test. It also marks the call time as changed.
        QVERIFY(b.Apply("AbonTime=3"));
        TAssv30Changes& c = b.Panel->Changed();
        TSettingsASSV30& next = b.Panel->NewSettings();
        // Value and flag are set in the record directly, past the panel's own checks, because the
        // write has to check for itself. The flag is needed as well: it makes the value part of
        // the write.
        if (field == "Apn") { next.Apn = value; c.ApnChanged = true; }
        if (field == "Password") { next.Password = value; c.PasswordChanged = true; }
        if (field == "Login") { next.Login = value; c.LoginChanged = true; }
        if (field == "Server") { next.Server = value; c.ServerChanged = true; }
        if (field == "Keepalive") { next.Keepalive = value; c.KeepaliveChanged = true; }
        // No flag is set here, since the call time was already marked by the edit above.
        if (field == "AbonTime") next.AbonTime = value;
        if (field == "SimPin") { next.SimPin = value; c.SimPinChanged = true; }
        if (field == "Abonent") { next.Abonent = value; c.AbonentChanged = true; }
        b.Session.Stop();
        b.Device->ClearReceived();
        QVERIFY(!b.Session.Write());
        // The whole record is checked before the first command. If the check came command by
        // command, the settings before the bad one would already have reached the device.
        QVERIFY(b.Device->Received().isEmpty());
        QVERIFY2(b.View.Statuses.last().startsWith(QStringLiteral("Запись не выполнена: недопустимое значение")),
                 qPrintable(b.View.Statuses.last()));
        // The message may name the field but not show its value, whichever field it is.
        for (const QString& s : b.View.Statuses)
            QVERIFY(!s.contains(value));
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
    }

    // The read ends at a command without a usable answer, or at a profile or
    // port value that is not a number (with the conversion error's text).
    void readEnds_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        const QString prefix = QStringLiteral("При чтении настроек произошла ошибка, команда: ");
        QTest::newRow("query fails") << "AT$APN?" << "" << "" << prefix + "AT$APN?";
        QTest::newRow("last query fails") << "AT$ABONTIME?" << "" << "" << prefix + "AT$ABONTIME?";
        // The error text takes the place of the command name and quotes the text that could not be
        // converted. The read ends there; the profile is not treated as missing, as it is when the
        // reply lacks its prefix.
        QTest::newRow("profile not a number") << "" << "PROFILE1" << "PROFILE1: x5"
                                              << prefix + "'x5' is not a valid integer value";
        QTest::newRow("speed not a number") << "" << "PORT1" << "PORT1: fast,8,N,1,200,5000"
                                            << prefix + "'fast' is not a valid integer value";
        QTest::newRow("stop bits not a number, free settings") << "" << "PORT1" << "PORT1: 9600,8,N,one"
                                                               << prefix + "'one' is not a valid integer value";
        // The line lacks the "PORT1: " prefix, so the speed is empty, and the message quotes an
        // empty text. A missing port ends the read, while most other missing replies only leave
        // their field empty.
        QTest::newRow("no port reply") << "" << "PORT1" << "PORT 9600" << prefix + "'' is not a valid integer value";
        // Only the start of the message is fixed for this row, so the status stops after the
        // prefix and readEnds() skips the exact comparison.
        QTest::newRow("port reply too short") << "" << "PORT1" << "PORT1: 9600,8" << prefix;
    }

    void readEnds()
    {
        QFETCH(QString, errorOn);
        QFETCH(QString, query);
        QFETCH(QString, line);
        QFETCH(QString, status);
        auto device = MakeAssv030();
        sim::TFaults f;
        f.ErrorOn = errorOn;
        device->SetFaults(f);
        if (!query.isEmpty())
            device->SetRawReply(query, line);
        TAssv030Bench b(device, NextPort());
        QVERIFY(!b.Session.Read());
        QVERIFY2(b.View.Statuses.last().startsWith(status), qPrintable(b.View.Statuses.last()));
        // A status that ends with the bare prefix has been compared as far as it goes; the others
        // must match to the last character.
        if (!status.endsWith(": "))
            QCOMPARE(b.View.Statuses.last(), status);
        // Replies taken before the failure do not open the fields: a partly read device cannot be
        // edited or written.
        QVERIFY(!b.Panel->IsEnabled(ac::eApnAssv30));
        QVERIFY(!b.Panel->IsEnabled(ac::sDevice1Assv30));
        QVERIFY(b.Panel->Control(ac::pAssv30).Enabled);
        QVERIFY(!b.Panel->Control(ac::bWriteSetAssv30).Enabled);
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
    }

    // Stopped while waiting for the banner.
    void stoppedWhileWaiting()
    {
        auto device = MakeAssv030();
        sim::TFaults f;
        // A silent device sends no banner, which keeps the job in its first wait.
        f.Silent = true;
        device->SetFaults(f);
        TAssv030Bench b(device, NextPort());
        b.Panel->LockPanel();
        // Session.Read() returns only with a result, so the job is started directly and the test
        // can stop it halfway. The panel is locked by hand first for the same reason.
        b.Session.ReadJob.Start(new TReadConfAssv30Thread(b.App, b.Panel));
        // Waits for the status that shows the job is at the banner; a stop sent earlier might hit
        // it before the wait began.
        QTRY_VERIFY(b.View.Statuses.contains(QStringLiteral("Установка связи с устройством...")));
        b.Session.Stop();
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Ожидание прервано"));
        QVERIFY(b.Panel->Control(ac::pAssv30).Enabled);
        QVERIFY(!b.Panel->Control(ac::bWriteSetAssv30).Enabled);
        QVERIFY(!b.App.Busy());
    }

    // The link watch polls "AT" and ends when the link goes: the cable pulled
    // (pseudo-terminal), the device dropping the link, or a stop.
    void linkWatch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cable pulled") << "pull";
        QTest::newRow("device drops the link") << "drop";
        QTest::newRow("stopped") << "stop";
    }

    void linkWatch()
    {
        QFETCH(QString, how);
        auto device = MakeAssv030();
        // A pseudo-terminal is used because pulling the cable needs a port that can really
        // disappear. The bench therefore gets the path and no model, and the device is attached
        // afterwards for the checks.
        sim::TPtyServer server(device);
        QVERIFY(server.Start());
        TAssv030Bench b(nullptr, server.Path());
        b.Device = device;
        QVERIFY(b.Session.Read());
        QList<int> pauses;
        std::mutex lock;
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        // Two polls make sure that a full round has been seen. The watch is still running, so the
        // pauses are read under the lock.
        QTRY_VERIFY(b.Device->Received().count("AT") >= 2);
        {
            std::lock_guard g(lock);
            // "AT" with its 100 ms pause, then 1000 ms.
            const int first = pauses.indexOf(100);
            QVERIFY(first >= 0 && first + 1 < pauses.size());
            QCOMPARE(pauses[first + 1], 1000);
        }
        Clock::SetPauseObserver({});
        if (how == "pull") {
            server.Pull();
        } else if (how == "drop") {
            sim::TFaults f;
            // The limit counts the commands received so far, so setting it to the present number
            // makes the link drop now instead of during a read.
            f.DropAfter = b.Device->Received().size();
            b.Device->SetFaults(f);
        } else {
            b.Session.Stop();
        }
        // The loss is noticed by the watch itself, so the job may need some time to end; it must
        // do so without any further call.
        QTRY_VERIFY_WITH_TIMEOUT(!b.Session.ReadJob.Running(), 10000);
        // The three endings give the same text, even a requested stop. Only a stop during the
        // banner wait is reported differently, as stoppedWhileWaiting() checks.
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Соединение с устройством разорвано"));
        // The two setting groups close, because there is no device left to edit, while the panel
        // around them stays usable.
        QVERIFY(!b.Panel->Control(ac::pNetworkSetAssv30).Enabled);
        QVERIFY(!b.Panel->Control(ac::pSetAllPortsAssv30).Enabled);
        QVERIFY(b.Panel->Control(ac::pAssv30).Enabled);
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
    }
};

QTEST_GUILESS_MAIN(TestAssv030Protocol)
#include "test_assv030_protocol.moc"
