// The Sorel, Enfora 1318 and ASSV030 firmware jobs against the simulated
// devices: the port scan, the read and its classification, the write in each
// read state, the failure rules, the input guard, and the GSM signal test.
#include "sorel_harness.h"
#include "pty_server.h"
#include "shell/detect.h"
#include "sorel/async_assv_30_fw.h"
#include <QLocale>
#include <QTest>
#include <mutex>

using namespace orven;
using namespace orven::test;
using sim::TAssv30FwModel;
using sim::TSignalSample;
using sim::TSorelModel;
using sim::TSorelState;

// Runs the read, write and signal-test jobs against simulated devices and compares what the device
// received with the commands written out here. A test prepares a model, hands it to a TSorelBench
// together with a menu entry and a port name, and drives the bench's session. Write and signal
// tests read first, because the read state and the port lists decide what is sent. Clock observers
// record the prescribed pauses and time-outs while the clock itself is scaled down, and the
// bench's recording view keeps the status lines and progress. The clock scales and the default
// locale are shared by the whole process, so a test that changes them puts them back.
Q_DECLARE_METATYPE(TSorelPortChoice)
Q_DECLARE_METATYPE(QList<TSignalSample>)

namespace {

// Records every value a clock observer reports while alive.
class TClockLog {
public:
    using TSetter = void (*)(std::function<void(int)>);
    // Installs an observer that holds a pointer to this object, so the log must stay where it was
    // built. The registration is made in the body, when the lock and the list already exist and a
    // value may arrive.
    explicit TClockLog(TSetter set) : m_set(set)
    {
        m_set([this](int ms) {
            // A signal test goes on while the test function reads the log, so adding and copying
            // both take the lock.
            std::lock_guard g(m_lock);
            m_values << ms;
        });
    }
    // An empty function removes the observer. Without this the clock would go on calling into a
    // destroyed log.
    ~TClockLog() { m_set({}); }
    QList<int> Values() const
    {
        // Returns a copy made under the lock, so the caller can compare it while a job is still
        // reporting.
        std::lock_guard g(m_lock);
        return m_values;
    }

private:
    TSetter m_set;
    mutable std::mutex m_lock;
    QList<int> m_values;
};

// Every prescribed pause, and every prescribed time-out as it is asked for.
struct TPauseLog : TClockLog {
    TPauseLog() : TClockLog(&Clock::SetPauseObserver) {}
    QList<int> Pauses() const { return Values(); }
};
// The recorded values are the prescribed ones, before scaling: with time-outs cut to a tenth,
// timeouts() still expects 5000 for a command, not 500.
struct TTimeoutLog : TClockLog {
    TTimeoutLog() : TClockLog(&Clock::SetTimeoutObserver) {}
    QList<int> Timeouts() const { return Values(); }
};

// A modem configured with the test profile at 9600 baud, 8N1.
std::shared_ptr<TSorelModel> MakeModem(TSorelModel::TKind kind)
{
    auto m = std::make_shared<TSorelModel>(kind);
    TSorelState s = TSorelModel::Factory();
    // 9600 baud with format 3 is 8N1, which the scan finds as the port choice {5, 1, 0, 0}.
    s.Ipr = 9600;
    s.Format = 3;
    // The APN, the two servers and the port agree with the bench's network profile, so an
    // untouched modem reads as rsDefault. A test that wants rsCustom changes one of them.
    s.Apn = QStringLiteral("m2m.test");
    s.Friends[0] = QStringLiteral("010.001.001.001");
    s.Friends[1] = QStringLiteral("010.002.002.002");
    s.FriendOn[0] = s.FriendOn[1] = true;
    s.PadSrc = QStringLiteral("6502");
    m->SetState(s);
    // Reply lines 0 and 1 differ, so a query that takes the wrong one fails.
    m->SetLeadingLine(QStringLiteral("+CREG: 1"));
    return m;
}

// The reply time-out of one port-scan try at each speed: 275000 div baud + 10 ms.
const QList<QPair<int, int>> kScanTimeouts{{115200, 12}, {57600, 14}, {38400, 17}, {19200, 24}, {9600, 38},
                                           {4800, 67},   {2400, 124}, {1200, 239}, {600, 468},  {300, 926}};

// The progress bar as a job left it after its running display: "maximum/position"
// for every change it showed.
QStringList ProgressTrace(const QList<TProgressState>& shown)
{
    // A running state clears what was gathered, so only the changes after the last running display
    // remain. Repeats in a row are merged: 7/1, 7/1, 7/2 gives "7/1", "7/2".
    QStringList t;
    for (const TProgressState& p : shown) {
        if (p.Running) {
            t.clear();
            continue;
        }
        const QString s = QStringLiteral("%1/%2").arg(p.Maximum).arg(p.Position);
        if (t.isEmpty() || t.last() != s)
            t << s;
    }
    return t;
}

// The positions of 53 a write shows: "AT+CGSN"; the network block (its step
// to 2, its own position 2, then 27 commands); the port settings from 31; the
// input/output block of a Sorel; 50, the optional "AT%CGPCO=" line, 51, and
// the last two commands; then the full bar of the end.
QStringList ExpectedWriteProgress(bool network, bool sorel, bool credentials)
{
    // Builds the positions block by block and lets the last loop merge neighbours. A plain write
    // without network values goes 0, 1, 31 to 34, then jumps to 50, 51, 52, 53.
    QList<int> positions{0, 1};
    if (network)
        for (int k = 2; k <= 29; ++k)
            positions << k;
    positions << 31 << 32 << 33 << 34;
    // Sixteen positions, 35 to 50, for the sixteen input/output commands that ExpectedWrite lists
    // under the same condition. A command added there needs a position here.
    if (network && sorel)
        for (int k = 35; k <= 50; ++k)
            positions << k;
    positions << 50;
    // The credentials line shows 51 and the next step shows 51 again. The loop below drops the
    // repeat, so the trace comes out the same with and without credentials.
    if (credentials)
        positions << 51;
    positions << 51 << 52 << 53;
    QStringList t;
    for (int k : positions)
        if (t.isEmpty() || t.last() != QStringLiteral("53/%1").arg(k))
            t << QStringLiteral("53/%1").arg(k);
    return t << "1/1";
}

// An Enfora 1318 whose APN is not the profile's: a write stores the network block.
std::shared_ptr<TSorelModel> MakeCustomModem()
{
    auto m = MakeModem(TSorelModel::Enfora);
    TSorelState s = m->State();
    // One differing network value is enough for the read to give rsCustom, and that state makes
    // the write send the network block with the modem identifier.
    s.Apn = QStringLiteral("other.apn");
    m->SetState(s);
    return m;
}

// "AT$FRIEND?" goes out twice because the two servers are read by separate queries. A read that
// stops after the IMEI, for an unconfigured or a wrong device, has sent just the first two
// entries, which read() takes with mid(0, 2).
const QStringList kReadQueries{"AT+IPR?", "AT+CGSN", "AT+CGDCONT?", "AT$FRIEND?", "AT$FRIEND?", "AT%CGPPP?",
                               "AT$PADSRC?"};

// The commands and pauses a write sends in a read state (what the protocol
// prescribes, written out in full).
struct TExpectedWrite {
    // The two lists run in parallel: entry i of Pauses follows command i. Add keeps them the same
    // length, so commands should go in through it.
    QStringList Commands;
    QList<int> Pauses;
    void Add(const QString& c, int pause = 500)
    {
        Commands << c;
        Pauses << pause;
    }
};

// Lists the commands of a write in sending order. The network flag is set when the read state was
// not rsDefault, and sorel when menu entry 2 is chosen. The port settings, the save and the reset
// are sent in either case, so a write to a default modem is short: IMEI, three port commands, an
// optional credentials line, save, reset.
TExpectedWrite ExpectedWrite(bool network, bool sorel, const TNetworkProfile& p, const QString& imei,
                             const QString& ipr, const QString& icf)
{
    TExpectedWrite w;
    w.Add("AT+CGSN");
    if (network) {
        w.Add("AT&F", 4000);
        // The ten entries are cleared first; further down, entries 1 and 2 are set to the
        // profile's servers and switched on. In the other order the clearing would wipe them out.
        for (int n = 1; n <= 10; ++n)
            w.Add(QStringLiteral("AT$FRIEND=%1,0,\"0.0.0.0\"").arg(n));
        w.Add("AT&W", 8000);
        w.Add("AT$RESET");
        w.Add("AT%CGAATT=0,0");
        // Without credentials authentication is 0, with them it is 3. A later read then finds a
        // value that differs from the default and gives rsCustom, which write() takes into account
        // when it reads back.
        w.Add(p.Login.isEmpty() && p.Password.isEmpty() ? "AT%CGPPP=0" : "AT%CGPPP=3");
        w.Add("AT$AREG=2");
        w.Add("AT+CGDCONT=1,\"IP\",\"" + p.Apn + "\"");
        w.Add("AT$HOSTIF=2");
        // The profile named "orven" puts the zero address here; another profile puts its first
        // server. The name is what decides, not the server values.
        w.Add(p.ProfileName == "orven" ? QStringLiteral("AT$PADDST=\"0.0.0.0\",0") : "AT$PADDST=\"" + p.Server1 + "\",0");
        w.Add("AT$PADSRC=" + p.TcpPort);
        w.Add("AT$PADBLK=512");
        w.Add("AT$PADTO=3");
        w.Add("AT$FRIEND=1,1,\"" + p.Server1 + "\"");
        w.Add("AT$FRIEND=2,1,\"" + p.Server2 + "\"");
        w.Add("AT$WAKEUP=2,5");
        w.Add("AT$ACKTM=8,15,0");
        // The identifier is the IMEI the modem reported to the first command of this same write;
        // modemIdIsTheImeiRead checks where it comes from.
        w.Add("AT$MDMID=\"" + imei + "\"");
        for (const char* c : {"AT$PADCMD=0", "AT$ACTIVE=0", "AT$CONNTO=60", "AT$IDLETO=60", "AT$NETMON=5,2,10,1",
                              "AT$STOATEV=1,AT$RESET", "AT$EVTIM1=45000", "AT$EVENT=5,1,12,1,1", "AT$EVENT=5,3,44,1,0",
                              "AT$EVENT=6,1,11,1,1", "AT$EVENT=6,3,41,1,6"})
            w.Add(c);
    }
    // The three port commands take a longer pause, 2000 ms instead of 500. The second number of
    // "AT+ICF=" is the parity code: 8O1 is sent as "2,0" and 8E1 as "2,1".
    w.Add("AT+IPR=" + ipr, 2000);
    w.Add("AT+ICF=" + icf, 2000);
    w.Add("AT+IFC=0,0", 2000);
    if (network && sorel)
        for (const char* c : {"AT$IOCFG=00000000", "AT$IOGPA=00000000", "AT$EVENT=90,1,9,1,1", "AT$EVENT=90,3,16,0,0",
                              "AT$EVENT=91,1,9,5,5", "AT$EVENT=91,3,16,0,0", "AT$EVENT=92,1,9,2,2",
                              "AT$EVENT=92,3,32,1,0", "AT$EVENT=93,1,9,0,0", "AT$EVENT=93,3,32,8,1",
                              "AT$EVENT=94,1,9,3,4", "AT$EVENT=94,3,32,8,0", "AT$EVENT=95,1,11,1,1",
                              "AT$EVENT=95,3,18,0,0", "AT$EVENT=96,1,11,0,0", "AT$EVENT=96,3,10,0,0"})
            w.Add(c);
    // The credentials do not belong to the network block: a modem in its default state gets this
    // line too. It must come before "AT&W", which saves the values, and the reset.
    if (!p.Login.isEmpty() && !p.Password.isEmpty())
        w.Add("AT%CGPCO=1,\"" + p.Login + "," + p.Password + "\",1");
    w.Add("AT&W", 8000);
    w.Add("AT$RESET");
    return w;
}

// Picks the port lists as the user would: "Расширенные настройки", then the four values.
void ChoosePort(TSorelPanelLogic& panel, const TSorelPortChoice& c)
{
    // The last entry of the meter list must be chosen first, because it leaves the four port lists
    // open. A real meter's entry would fill them from its own row and close them.
    panel.SelectItem(sc::sDeviceSorel, panel.Control(sc::sDeviceSorel).Items.size() - 1);
    panel.SelectItem(sc::sSpeedSorel, c.Speed);
    panel.SelectItem(sc::sBitSorel, c.DataBits);
    panel.SelectItem(sc::sStopBitSorel, c.StopBits);
    panel.SelectItem(sc::sParitySorel, c.Parity);
}

} // namespace

// Qt Test calls the private slots in turn, once per row where a function of the same name ending
// in _data exists. The object lives through the whole run, so the port counter goes on from test
// to test.
class TestSorelProtocol : public QObject {
    Q_OBJECT
    int m_port = 0;
    // Counts up before use, so the names are SOREL-1, SOREL-2 and so on, and no two benches of a
    // run share a port name.
    QString NextPort() { return QStringLiteral("SOREL-%1").arg(++m_port); }

private slots:
    void initTestCase()
    {
        // Runs once before the other slots. With scale 0 the prescribed pauses take no time but
        // still reach the observer, so the lists of pauses can be checked without waiting for
        // them. Time-outs shrink to a tenth rather than to nothing, since a device still needs a
        // moment to answer.
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.1);
    }

    // ---- read ---------------------------------------------------------------------------

    void read_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("baud");    // 0: not configured
        QTest::addColumn<int>("format");  // "+ICF" format
        QTest::addColumn<int>("parityCode");
        QTest::addColumn<QStringList>("tweaks");  // changes to the modem's network values
        QTest::addColumn<TSorelPortChoice>("found");
        // Twelve formats are tried at a speed: data bits change slowest, then stop bits, then
        // parity. The place of a format is bits * 6 + stop * 3 + parity + 1, using the list
        // indices.
        QTest::addColumn<int>("tried");  // combinations tried before and with the found one
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");

        const QString ok = QStringLiteral("Чтение конфигурации завершено успешно");
        const int S = int(TSorelModel::Sorel), E = int(TSorelModel::Enfora);
        // Four faster speeds fail with 12 tries each, and 8N1 is try 1 * 6 + 0 + 0 + 1 = 7 at
        // 9600, which makes 55 in all.
        QTest::newRow("Enfora 9600 8N1 default") << E << 0 << 9600 << 3 << 1 << QStringList{}
                                                 << TSorelPortChoice{5, 1, 0, 0} << 4 * 12 + 7 << int(rsDefault) << ok;
        QTest::newRow("Sorel 115200 7N2") << S << 2 << 115200 << 4 << 1 << QStringList{}
                                          << TSorelPortChoice{9, 0, 1, 0} << 4 << int(rsDefault) << ok;
        // 19200 is the fourth speed, so 36 tries come first; 8O1 is number 6 + 0 + 1 + 1 = 8.
        // Parity code 0 tells it from 8E1, which has the same format 2.
        QTest::newRow("Sorel 19200 8O1") << S << 2 << 19200 << 2 << 0 << QStringList{}
                                         << TSorelPortChoice{6, 1, 0, 1} << 3 * 12 + 8 << int(rsDefault) << ok;
        QTest::newRow("Enfora 1200 7E1") << E << 0 << 1200 << 5 << 1 << QStringList{}
                                         << TSorelPortChoice{2, 0, 0, 2} << 7 * 12 + 3 << int(rsDefault) << ok;
        // The far end of the scan: nine speeds fail, then 8N2 is number 6 + 3 + 0 + 1 = 10, so 118
        // combinations are tried.
        QTest::newRow("Enfora 300 8N2") << E << 0 << 300 << 1 << 1 << QStringList{}
                                        << TSorelPortChoice{0, 1, 1, 0} << 9 * 12 + 10 << int(rsDefault) << ok;
        // The order of the two servers does not matter for the classification, and neither does
        // the case of the APN in the next row.
        QTest::newRow("servers swapped") << E << 0 << 9600 << 3 << 1
                                         << QStringList{"friend1=010.002.002.002", "friend2=010.001.001.001"}
                                         << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsDefault) << ok;
        QTest::newRow("APN in other case") << E << 0 << 9600 << 3 << 1 << QStringList{"apn=M2M.Test"}
                                           << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsDefault) << ok;
        // From here one value at a time departs from the profile: APN, server, port,
        // authentication. Each alone turns the state into rsCustom, while the read itself still
        // ends well.
        QTest::newRow("other APN") << S << 2 << 9600 << 3 << 1 << QStringList{"apn=internet"}
                                   << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsCustom) << ok;
        QTest::newRow("other server") << S << 2 << 9600 << 3 << 1 << QStringList{"friend2=010.009.009.009"}
                                      << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsCustom) << ok;
        QTest::newRow("other port") << S << 2 << 9600 << 3 << 1 << QStringList{"port=6503"}
                                    << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsCustom) << ok;
        QTest::newRow("authentication on") << S << 2 << 9600 << 3 << 1 << QStringList{"auth=3"}
                                           << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsCustom) << ok;
        // Baud 0 makes read() put the modem into its unconfigured state. It answers at the first
        // try, and the read reports 115200 8N1 as its port values.
        QTest::newRow("not configured") << S << 2 << 0 << 3 << 1 << QStringList{} << TSorelPortChoice{9, 1, 0, 0} << 1
                                        << int(rsNotConfigured) << "Модем не настроен";
        // The modem is found as usual after 55 tries, but its IMEI does not fit menu entry 0. No
        // port values are kept, so the found choice is left empty.
        QTest::newRow("Sorel IMEI under Enfora") << S << 0 << 9600 << 3 << 1 << QStringList{}
                                                 << TSorelPortChoice{} << 55 << int(rsNotConfigured)
                                                 << "Ошибка чтения настроек: подключенное устройство не соответствует выбранному";
        QTest::newRow("Sorel IMEI under Sorel") << S << 2 << 9600 << 3 << 1 << QStringList{}
                                                << TSorelPortChoice{5, 1, 0, 0} << 55 << int(rsDefault) << ok;
    }

    // Sets up the modem from the row, reads, and checks the scan first, then what was sent. Two
    // kinds of row leave early: a wrong device, which shows no IMEI, and an unconfigured modem,
    // which shows the IMEI but no port values in the lists.
    void read()
    {
        QFETCH(int, kind);
        QFETCH(int, menu);
        QFETCH(int, baud);
        QFETCH(int, format);
        QFETCH(int, parityCode);
        QFETCH(QStringList, tweaks);
        QFETCH(TSorelPortChoice, found);
        QFETCH(int, tried);
        QFETCH(int, state);
        QFETCH(QString, status);
        auto modem = MakeModem(TSorelModel::TKind(kind));
        TSorelState s = modem->State();
        for (const QString& t : tweaks) {
            const QString name = t.section('=', 0, 0), value = t.section('=', 1);
            if (name == "apn") s.Apn = value;
            if (name == "friend1") s.Friends[0] = value;
            if (name == "friend2") s.Friends[1] = value;
            if (name == "port") s.PadSrc = value;
            if (name == "auth") s.Authentication = value;
        }
        modem->SetState(s);
        if (baud)
            modem->SetLine(baud, format, parityCode);
        else
            modem->SetNotConfigured();
        TSorelBench b(modem, menu, NextPort());
        TPauseLog log;
        const bool done = b.Session.Read();
        QCOMPARE(b.View.Statuses.last(), status);
        // An unconfigured modem counts as a completed read. Only the error texts go with a false
        // result.
        QCOMPARE(done, status == "Модем не настроен" || status.startsWith("Чтение"));
        QCOMPARE(b.Panel->ReadStateValue(), state);
        QVERIFY(b.Panel->IsEnabled(sc::pSorel));
        QVERIFY(!b.App.Busy());

        // The scan: speeds from 115200 down, a 50 ms settle before each try.
        const int speedIndex = found.Speed >= 0 ? found.Speed : 5;
        QStringList speeds;
        for (const QString& st : b.View.Statuses)
            if (st.startsWith("Определение настроек порта... скорость: "))
                speeds << st.section(' ', -1);
        QStringList expectedSpeeds;
        for (int i = 9; i >= speedIndex; --i)
            expectedSpeeds << QString::number(QList<int>{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}[i]);
        QCOMPARE(speeds, expectedSpeeds);
        const QList<int> pauses = log.Pauses();
        // The scan pauses 50 ms per try. Further down, the rest must be exactly six pauses of 500
        // ms, so one try too many or too few shows up in one of the two checks.
        QCOMPARE(pauses.mid(0, tried), QList<int>(tried, 50));

        const QStringList received = modem->Received();
        if (state == rsNotConfigured && status.startsWith("Ошибка")) {
            QCOMPARE(received, kReadQueries.mid(0, 2));
            QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text, QString());
            return;
        }
        QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text, modem->Imei());
        const TReadSettingsSorel r = b.Panel->ReadSettings();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((TSorelPortChoice{r.SpeedIndex, r.DataBitsIndex, r.StopBitsIndex, r.ParityIndex}), found);
        if (state == rsNotConfigured) {
            QCOMPARE(received, kReadQueries.mid(0, 2));
            QCOMPARE(b.Panel->ShownNotConfigured, 1);
            // The read settings hold the port values found, but the speed list itself stays
            // without a choice until the user picks a meter.
            QCOMPARE(b.Panel->Control(sc::sSpeedSorel).ItemIndex, -1);
            QVERIFY(b.Panel->IsEnabled(sc::sDeviceSorel));
            QVERIFY(!b.Panel->IsEnabled(sc::bWriteSetSorel));
            return;
        }
        QCOMPARE(received, kReadQueries);
        QCOMPARE(pauses.mid(tried), QList<int>(6, 500));
        // "AT+CGSN" steps while the bar still runs; then 1 of 7, a step for
        // each of the five queries, and the full bar of the end.
        QCOMPARE(ProgressTrace(b.View.Progress), (QStringList{"7/1", "7/2", "7/3", "7/4", "7/5", "7/6", "1/1"}));
        QCOMPARE(r.Apn, s.Apn);
        QCOMPARE(r.Server1, s.Friends[0]);
        QCOMPARE(r.Server2, s.Friends[1]);
        QCOMPARE(r.Port, s.PadSrc);
        QCOMPARE(r.Authentication, s.Authentication);
        QCOMPARE(b.Panel->PortChoice(), found);
        QVERIFY(b.Panel->CanWrite());
        QVERIFY(b.Panel->CanTestSignal());
    }

    void readEnds_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("no port") << "/dev/no-such-port" << "" << false << "Соединение с COM портом не удалось"
                                 << QStringList{"1/1"};
        QTest::newRow("no answer") << "" << "" << true << "Не удалось определить настройки" << QStringList{"1/1"};
        // The failing query is the last one, so the bar stops at 7/5 and never reaches 7/6 before
        // the full bar of the end.
        QTest::newRow("failed query") << "" << "AT$PADSRC?" << false
                                      << "При чтении настроек произошла ошибка, команда: AT$PADSRC?"
                                      << QStringList{"7/1", "7/2", "7/3", "7/4", "7/5", "1/1"};
    }

    void readEnds()
    {
        QFETCH(QString, port);
        QFETCH(QString, errorOn);
        QFETCH(bool, silent);
        QFETCH(QString, status);
        QFETCH(QStringList, progress);
        auto modem = MakeModem(TSorelModel::Enfora);
        sim::TFaults f;
        f.ErrorOn = errorOn;
        f.Silent = silent;
        modem->SetFaults(f);
        // With a port named in the row the bench gets no model and has to open that path, which
        // fails. Otherwise the model sits behind a fresh port name.
        TSorelBench b(port.isEmpty() ? modem : nullptr, 0, port.isEmpty() ? NextPort() : port);
        QVERIFY(!b.Session.Read());
        QCOMPARE(b.View.Statuses.last(), status);
        // A failed modem read leaves rsNotConfigured, and ShownReads stays 0: no settings were
        // shown. The panel is enabled again in either case, so the user can try once more.
        QCOMPARE(b.Panel->ReadStateValue(), int(rsNotConfigured));
        QCOMPARE(b.Panel->ShownReads, 0);
        QVERIFY(b.Panel->IsEnabled(sc::pSorel));
        QVERIFY(!b.App.Busy());
        QCOMPARE(ProgressTrace(b.View.Progress), progress);
    }

    // ---- write --------------------------------------------------------------------------

    void write_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("start");  // default, custom, unconfigured
        QTest::addColumn<bool>("builtIn");   // the built-in profile "orven"
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<TSorelPortChoice>("choice");
        QTest::addColumn<QString>("ipr");
        QTest::addColumn<QString>("icf");
        const int S = int(TSorelModel::Sorel), E = int(TSorelModel::Enfora);
        // The choice holds list indices: {6, 1, 0, 2} is 19200 8E1, sent as "19200" and "2,1".
        // Without parity the second number is 1 as well, as in "4,1" for 7N2; it is 0 for odd
        // parity.
        QTest::newRow("Enfora default") << E << 0 << "default" << false << false << TSorelPortChoice{6, 1, 0, 2}
                                        << "19200" << "2,1";
        QTest::newRow("Enfora default, credentials") << E << 0 << "default" << false << true
                                                     << TSorelPortChoice{3, 0, 1, 0} << "2400" << "4,1";
        QTest::newRow("Enfora custom") << E << 0 << "custom" << false << true << TSorelPortChoice{5, 1, 0, 1}
                                       << "9600" << "2,0";
        QTest::newRow("Sorel custom, built-in profile") << S << 2 << "custom" << true << false
                                                        << TSorelPortChoice{9, 1, 1, 0} << "115200" << "1,1";
        QTest::newRow("Sorel unconfigured") << S << 2 << "unconfigured" << false << true
                                            << TSorelPortChoice{4, 0, 0, 0} << "4800" << "6,1";
        QTest::newRow("Enfora unconfigured") << E << 0 << "unconfigured" << false << false
                                             << TSorelPortChoice{7, 0, 0, 2} << "38400" << "5,1";
    }

    // Reads to get the state, chooses a port, writes, compares commands, pauses and progress, then
    // reads again. The second read shows that the values arrived in the modem's storage and were
    // not just sent.
    void write()
    {
        QFETCH(int, kind);
        QFETCH(int, menu);
        QFETCH(QString, start);
        QFETCH(bool, builtIn);
        QFETCH(bool, credentials);
        QFETCH(TSorelPortChoice, choice);
        QFETCH(QString, ipr);
        QFETCH(QString, icf);
        auto modem = MakeModem(TSorelModel::TKind(kind));
        if (start == "custom") {
            TSorelState s = modem->State();
            s.Apn = "other.apn";
            modem->SetState(s);
        } else if (start == "unconfigured") {
            modem->SetNotConfigured();
        }
        TSorelBench b(modem, menu, NextPort());
        if (builtIn)
            b.App.NetworkProfile = TNetworkProfile::Defaults();
        if (credentials) {
            b.App.NetworkProfile.Login = "user";
            b.App.NetworkProfile.Password = "secret";
        }
        // The copy is taken after the credentials are filled in, so the expected commands are
        // built from the same values the write uses.
        const TNetworkProfile profile = b.App.NetworkProfile;
        QVERIFY(b.Session.Read());
        const int state = b.Panel->ReadStateValue();
        QCOMPARE(state, start == "default" ? int(rsDefault) : start == "custom" ? int(rsCustom) : int(rsNotConfigured));
        ChoosePort(*b.Panel, choice);
        QVERIFY(b.Panel->CanWrite());
        // The commands of the read are dropped here and its progress a few lines below, so that
        // what is compared comes from the write alone.
        modem->ClearReceived();
        // The user restarts the modem when asked (only an unconfigured modem is:
        // a banner in the middle of "AT+CGSN" would stand for the IMEI).
        modem->SetBannerOnOpen(state == rsNotConfigured);
        const QString imei = b.Panel->Control(sc::eImeiSorel).Text;
        b.View.Progress.clear();

        TPauseLog log;
        QVERIFY2(b.Session.Write(), qPrintable(b.View.Statuses.last()));
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
        const TExpectedWrite expected =
            ExpectedWrite(state != rsDefault, menu == 2, profile, imei, ipr, icf);
        QCOMPARE(modem->Received(), expected.Commands);
        // The 100 ms before the first command, then each command's own pause.
        QList<int> pauses = log.Pauses();
        // Connecting may pause as well, so whatever came before the first 100 ms pause is cut off
        // and the comparison starts at the command phase.
        pauses.erase(pauses.begin(), pauses.begin() + pauses.indexOf(100));
        QCOMPARE(pauses, QList<int>{100} + expected.Pauses);
        // A finished write moves the panel to rsDefault at once, without a new read, so a second
        // write would be a short one.
        QCOMPARE(b.Panel->ReadStateValue(), int(rsDefault));
        QCOMPARE(ProgressTrace(b.View.Progress), ExpectedWriteProgress(state != rsDefault, menu == 2, credentials));
        if (state == rsNotConfigured) {
            QVERIFY(b.View.Statuses.contains("Ожидание соединения с устройством..."));
            QCOMPARE(b.View.WaitDialogCloses, 1);
        }
        // The secret never shows.
        for (const QString& st : b.View.Statuses)
            QVERIFY(!st.contains("secret"));

        // Read back: the modem holds the profile at the chosen line (a
        // profile with credentials turns PPP authentication on, which the
        // read counts as a configuration of its own).
        modem->SetBannerOnOpen(false);
        QVERIFY(b.Session.Read());
        // Authentication is switched on only in the network block. A default modem with
        // credentials never gets that command and still reads as rsDefault; a custom or
        // unconfigured one gets it and reads as rsCustom.
        QCOMPARE(b.Panel->ReadStateValue(), state != rsDefault && credentials ? int(rsCustom) : int(rsDefault));
        QCOMPARE(b.Panel->PortChoice(), choice);
        const TSorelState saved = modem->Saved();
        QCOMPARE(saved.Apn.toLower(), profile.Apn.toLower());
        // The login is stored for a default modem too, because the credentials line is sent
        // outside the network block.
        QCOMPARE(saved.Login, credentials ? QStringLiteral("user") : QString());
    }

    // The failure rules of the write.
    void writeFails_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<TSorelPortChoice>("choice");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("last");  // last command the modem received
        // A refused "AT+ICF=" does not stop the write, which runs to the final reset and reports
        // success. A refused "AT+IFC=0,0" in the next row ends it at that command.
        QTest::newRow("AT+ICF= fails, the write goes on") << "AT+ICF=3,1" << TSorelPortChoice{5, 1, 0, 0}
                                                           << "Запись настроек завершилась успешно" << "AT$RESET";
        QTest::newRow("AT+IFC=0,0 fails, the write ends") << "AT+IFC=0,0" << TSorelPortChoice{5, 1, 0, 0}
                                                           << "При записи настроек произошла ошибка, команда: AT+IFC=0,0"
                                                           << "AT+IFC=0,0";
        // The format table has no entry for 7O2, so the write is refused from the lists alone. The
        // empty last command makes writeFails() check that the port was never waited for.
        QTest::newRow("no format for 7O2") << "" << TSorelPortChoice{5, 0, 1, 1} << "Выявлены недопустимые настройки"
                                           << "";
        // A value beginning with "imei=" is not a command to refuse but a new IMEI for the modem.
        // The write reads the IMEI itself and stops after that query.
        QTest::newRow("Sorel IMEI under Enfora") << "imei=011526001234567" << TSorelPortChoice{5, 1, 0, 0}
                                                 << "Ошибка записи настроек: подключенное устройство не соответствует выбранному"
                                                 << "AT+CGSN";
        // The modem receives the full line, while the status shows only the command's name and
        // asterisks in place of its values.
        QTest::newRow("secret masked") << "AT%CGPCO=1,\"user,secret\",1" << TSorelPortChoice{5, 1, 0, 0}
                                       << "При записи настроек произошла ошибка, команда: AT%CGPCO=****"
                                       << "AT%CGPCO=1,\"user,secret\",1";
    }

    void writeFails()
    {
        QFETCH(QString, errorOn);
        QFETCH(TSorelPortChoice, choice);
        QFETCH(QString, status);
        QFETCH(QString, last);
        auto modem = MakeModem(TSorelModel::Enfora);
        TSorelBench b(modem, 0, NextPort());
        b.App.NetworkProfile.Login = "user";
        b.App.NetworkProfile.Password = "secret";
        QVERIFY(b.Session.Read());
        ChoosePort(*b.Panel, choice);
        modem->ClearReceived();
        // The read leaves status lines of its own. They are cleared so that the later check for
        // the port-waiting text looks at the write only.
        b.View.Statuses.clear();
        sim::TFaults f;
        if (errorOn.startsWith("imei="))
            modem->SetImei(errorOn.mid(5));  // another modem on the line since the read
        else
            f.ErrorOn = errorOn;
        // The faults go in after the read, which therefore succeeds and leaves a state the write
        // can start from.
        modem->SetFaults(f);
        b.Session.Write();
        QCOMPARE(b.View.Statuses.last(), status);
        const QStringList received = modem->Received();
        QCOMPARE(received.isEmpty() ? QString() : received.last(), last);
        if (last.isEmpty())  // refused before the port was opened
            QVERIFY(!b.View.Statuses.contains("Ожидание соединения с com портом..."));
        QVERIFY(b.Panel->IsEnabled(sc::pSorel));
        QVERIFY(!b.App.Busy());
    }

    // A value the modem cannot take: nothing at all is sent.
    void hostileValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("APN with CR LF") << "Apn" << "m2m\r\nAT&F" << "APN";
        QTest::newRow("Cyrillic APN") << "Apn" << "интернет" << "APN";
        QTest::newRow("server with a quote") << "Server2" << "10.0.0.1\",1" << "сервер 2";
        QTest::newRow("Cyrillic login") << "Login" << "пользователь" << "логин";
        QTest::newRow("password with LF") << "Password" << "pa\nss" << "пароль";
        QTest::newRow("port with letters") << "TcpPort" << "65x2" << "TCP порт";
    }

    // Puts one bad value into an otherwise good profile and expects a refusal before the first
    // command, with the field's name in the status but never its value. A line break or a quote
    // would end the command or its argument early.
    void hostileValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, name);
        auto modem = MakeModem(TSorelModel::Sorel);
        TSorelBench b(modem, 2, NextPort());
        QVERIFY(b.Session.Read());
        // A reference, not a copy: the changes below reach the profile that the write will use.
        TNetworkProfile& p = b.App.NetworkProfile;
        p.Login = "user";
        p.Password = "secret";
        (field == "Apn"        ? p.Apn
         : field == "Server2"  ? p.Server2
         : field == "Login"    ? p.Login
         : field == "Password" ? p.Password
                               : p.TcpPort) = value;
        // Only a write that stores the network values carries them all.
        b.Panel->ReadState() = rsCustom;
        ChoosePort(*b.Panel, {5, 1, 0, 0});
        modem->ClearReceived();
        QVERIFY(!b.Session.Write());
        QCOMPARE(modem->Received(), QStringList());
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(name));
        for (const QString& st : b.View.Statuses)
            QVERIFY(!st.contains(value));
    }

    // The modem identifier is the IMEI this write reads, whatever the panel's
    // IMEI field shows.
    void modemIdIsTheImeiRead_data()
    {
        QTest::addColumn<QString>("between");  // what happens between the read and the write
        QTest::addColumn<QString>("imei");      // the IMEI the modem reports at the write
        QTest::addColumn<QString>("status");
        const QString ok = QStringLiteral("Запись настроек завершилась успешно");
        QTest::newRow("IMEI field cleared") << "clear" << "359876001234567" << ok;
        QTest::newRow("signal test started and failed") << "signal" << "359876001234567" << ok;
        QTest::newRow("another modem since the read") << "" << "359876009999999" << ok;
        // The quote would close the quoted argument of "AT$MDMID=". The value is known only once
        // the modem has answered, so one command is on the line before the refusal, unlike in
        // hostileValues().
        QTest::newRow("IMEI that cannot be sent back") << "" << "35987600\"1234"
                                                        << "Запись не выполнена: недопустимое значение (IMEI)";
    }

    void modemIdIsTheImeiRead()
    {
        QFETCH(QString, between);
        QFETCH(QString, imei);
        QFETCH(QString, status);
        auto modem = MakeCustomModem();  // the write stores the identifier
        TSorelBench b(modem, 0, NextPort());
        QVERIFY(b.Session.Read());
        QCOMPARE(b.Panel->ReadStateValue(), int(rsCustom));
        if (between == "clear") {
            b.Panel->bClearIpSorelClick();
        } else if (between == "signal") {
            sim::TFaults f;
            f.ErrorOn = "AT+CGSN";
            modem->SetFaults(f);
            // Starting the signal test empties the IMEI field, and the refused "AT+CGSN" then ends
            // it before a new IMEI can be shown. The faults are lifted again so that the write can
            // read the IMEI.
            QVERIFY(b.Session.StartSignal());
            b.Session.WaitSignal();
            modem->SetFaults({});
        }
        // The field is empty exactly in the rows where something happened in between. This proves
        // that the write does not depend on it.
        QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text.isEmpty(), !between.isEmpty());
        modem->SetImei(imei);
        ChoosePort(*b.Panel, {5, 1, 0, 0});
        modem->ClearReceived();
        QCOMPARE(b.Session.Write(), status.startsWith("Запись настроек"));
        QCOMPARE(b.View.Statuses.last(), status);
        if (status.startsWith("Запись не выполнена")) {
            // Only the IMEI query went out, so the refused write has not yet reset or changed
            // anything in the modem.
            QCOMPARE(modem->Received(), QStringList{"AT+CGSN"});
            return;
        }
        QVERIFY(modem->Received().contains("AT$MDMID=\"" + imei + "\""));
        QCOMPARE(modem->Saved().ModemId, imei);
        QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text, imei);
    }

    // An APN may hold up to 100 characters, the GSM limit.
    void apnLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("100 characters") << 100;
        QTest::newRow("101 characters") << 101;
    }

    void apnLength()
    {
        QFETCH(int, length);
        QString apn;
        // Puts a dot at every tenth place and small letters elsewhere, so the text holds only
        // plain characters and nothing but its length can lead to a refusal.
        for (int i = 0; i < length; ++i)
            apn += QLatin1Char(i % 10 == 9 ? '.' : 'a' + i % 26);
        auto modem = MakeModem(TSorelModel::Enfora);
        TSorelBench b(modem, 0, NextPort());
        b.App.NetworkProfile.Apn = apn;
        QVERIFY(b.Session.Read());
        // The long APN differs from the modem's, so the state is rsCustom and the write would
        // store it. In the default state the APN would not be sent.
        QCOMPARE(b.Panel->ReadStateValue(), int(rsCustom));
        ChoosePort(*b.Panel, {5, 1, 0, 0});
        modem->ClearReceived();
        const bool written = b.Session.Write();
        QCOMPARE(written, length <= 100);
        if (written) {
            QCOMPARE(modem->Saved().Apn, apn);
        } else {
            QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись не выполнена: недопустимое значение (APN)"));
            QCOMPARE(modem->Received(), QStringList());
        }
        // The profile check applies the same limit as the write but gives its own wording, so the
        // two must change together.
        QCOMPARE(SorelProfileRefusal(b.App.NetworkProfile),
                 length <= 100 ? QString() : QStringLiteral("APN: не более 100 символов"));
    }

    // The reply time-outs go to the link as prescribed: each scan try
    // 275000 div baud + 10 ms, every query and command 5000 ms, "AT$RESET"
    // 10000 ms.
    void timeouts_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tries");  // at the modem's own speed, up to its format
        QTest::newRow("9600 8N1") << 9600 << 3 << 7;
        QTest::newRow("300 8N2") << 300 << 1 << 10;
    }

    void timeouts()
    {
        QFETCH(int, baud);
        QFETCH(int, format);
        QFETCH(int, tries);
        auto modem = MakeCustomModem();
        modem->SetLine(baud, format);
        TSorelBench b(modem, 0, NextPort());
        QList<int> expected;
        for (const auto& [speed, timeout] : kScanTimeouts) {
            // Speeds above the modem's take 12 tries each and its own takes as many as its format
            // needs. For 9600 8N1 that is 48 tries with the shorter time-outs, then 7 of 38 ms,
            // since 275000 div 9600 is 28.
            expected << QList<int>(speed == baud ? tries : 12, timeout);
            if (speed == baud)
                break;
        }
        expected << QList<int>(6, 5000);  // "AT+CGSN" and the five queries
        {
            // The block ends this log before the write's log registers with the same setter, and
            // it keeps the time-outs of the read out of the second list.
            TTimeoutLog log;
            QVERIFY(b.Session.Read());
            QCOMPARE(log.Timeouts(), expected);
        }
        const TReadSettingsSorel r = b.Panel->ReadSettings();
        ChoosePort(*b.Panel, {r.SpeedIndex, r.DataBitsIndex, r.StopBitsIndex, r.ParityIndex});
        modem->ClearReceived();
        TTimeoutLog log;
        QVERIFY(b.Session.Write());
        expected.clear();
        // The expected time-outs follow the commands really received. The comparison is with the
        // whole text, so "AT$STOATEV=1,AT$RESET" counts as an ordinary command with 5000 ms.
        for (const QString& c : modem->Received())
            expected << (c == "AT$RESET" ? 10000 : 5000);
        // One reset follows the factory values in the network block and one ends the write. This
        // makes sure that the longer time-out was really put to the test.
        QCOMPARE(modem->Received().count("AT$RESET"), 2);
        QCOMPARE(log.Timeouts(), expected);
    }

    // Nothing has been read, so there is no state to choose the commands by: the write returns
    // false and the modem hears nothing.
    void writeBeforeReadDoesNothing()
    {
        auto modem = MakeModem(TSorelModel::Sorel);
        TSorelBench b(modem, 2, NextPort());
        QVERIFY(!b.Session.Write());
        QCOMPARE(modem->Received(), QStringList());
    }

    // ---- over a pseudo-terminal ---------------------------------------------------------

    void scanOverPty_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<int>("tries");  // a terminal cannot take 7 data bits: 6 formats of 12 per speed
        // With 7 data bits left out, 8N1 is the first of the six formats at a speed. For 9600 that
        // makes 4 * 6 + 1 = 25 tries.
        QTest::newRow("9600") << 9600 << 5 << 4 * 6 + 1;
        QTest::newRow("300") << 300 << 0 << 9 * 6 + 1;
    }

    void scanOverPty()
    {
        QFETCH(int, baud);
        QFETCH(int, speedIndex);
        QFETCH(int, tries);
        auto modem = MakeModem(TSorelModel::Enfora);
        modem->SetLine(baud, 3);
        // The modem answers by speed alone, so the first format tried at the right speed, 8N1, is
        // the one found.
        modem->SetSpeedOnly(true);
        sim::TPtyServer server(modem);
        QVERIFY(server.Start());
        // Real time-outs: a pseudo-terminal answers at the pace of the machine.
        Clock::SetTimeoutScale(1);
        TSorelBench b(nullptr, 0, server.Path());
        TPauseLog log;
        const bool done = b.Session.Read();
        // The scale goes back before the first check after the read, because a failing check
        // leaves the function at once and later tests would run with full time-outs.
        Clock::SetTimeoutScale(0.1);
        QVERIFY2(done, qPrintable(b.View.Statuses.last()));
        QCOMPARE(b.Panel->PortChoice(), (TSorelPortChoice{speedIndex, 1, 0, 0}));
        QCOMPARE(b.Panel->ReadStateValue(), int(rsDefault));
        // Formats the terminal cannot set were passed over at once: no settle
        // pause, nothing sent.
        QCOMPARE(log.Pauses().count(50), tries);
        QCOMPARE(modem->Received().first(), QStringLiteral("AT+IPR?"));
    }

    // ---- signal test --------------------------------------------------------------------

    void signal_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QList<TSignalSample>>("series");
        // The command to refuse. In rows that have one, the columns for operator, level, texts and
        // image are fillers, because signal() looks at them only when the test was stopped.
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<QString>("errorsText");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("status");  // how the test ended (empty: stopped)

        const QString ip = "010.020.030.040";
        // In the GSM command set 99 means that a value is not known. It is shown as 0 for both
        // level and errors, not as a number off the scale.
        QTest::newRow("99,99") << 2 << QList<TSignalSample>{{"+COPS: 0,0,\"Beeline\"", "+CSQ: 99,99", "$NETIP: \"" + ip + "\""}}
                               << "" << "Beeline" << 0 << 0 << "Уровень сигнала:   0,00%" << "Ошибки:   0,00%" << ip << 1 << "";
        // An empty sample leaves the model with its own replies. The level is taken out of 32 and
        // the errors out of 7: 16 gives 50,00% and 1 gives 14,29%.
        QTest::newRow("16,1") << 0 << QList<TSignalSample>{{}} << "" << "MegaFon" << 16 << 1
                              << "Уровень сигнала:   50,00%" << "Ошибки:   14,29%" << ip << 1 << "";
        // The operator is the text between quotes, so a reply without them gives an empty name and
        // no error. Level 31 is 96,875 percent, shown as 96,88%.
        QTest::newRow("operator without quotes") << 2 << QList<TSignalSample>{{"+COPS: 0", "+CSQ: 31,0", "$NETIP: \"" + ip + "\""}}
                                                 << "" << "" << 31 << 0 << "Уровень сигнала:   96,88%"
                                                 << "Ошибки:   0,00%" << ip << 1 << "";
        // A zero address sets the registration image to 0 instead of 1, although operator and
        // level are read as usual.
        QTest::newRow("not registered") << 0 << QList<TSignalSample>{{"+COPS: 0,0,\"MTS\"", "+CSQ: 8,7", "$NETIP: \"000.000.000.000\""}}
                                        << "" << "MTS" << 8 << 7 << "Уровень сигнала:   25,00%" << "Ошибки:   100,00%"
                                        << "000.000.000.000" << 0 << "";
        // For menu entry 8 the address is not asked for, so the field stays empty and the image is
        // 0.
        QTest::newRow("ASSV030 firmware") << 8 << QList<TSignalSample>{{}} << "" << "MegaFon" << 16 << 1
                                          << "Уровень сигнала:   50,00%" << "Ошибки:   14,29%" << "" << 0 << "";
        QTest::newRow("serial number fails") << 2 << QList<TSignalSample>{{}} << "AT+CGSN" << "" << 0 << 0 << "" << ""
                                             << "" << -1 << "не удалось прочитать серийный номер";
        QTest::newRow("identifier fails") << 8 << QList<TSignalSample>{{}} << "AT$MDMID?" << "" << 0 << 0 << "" << ""
                                          << "" << -1 << "не удалось прочитать серийный номер";
        QTest::newRow("operator fails") << 2 << QList<TSignalSample>{{}} << "AT+COPS?" << "" << 0 << 0 << "" << "" << ""
                                        << -1 << "не удалось прочитать GSM оператора";
        QTest::newRow("level fails") << 0 << QList<TSignalSample>{{}} << "AT+CSQ" << "" << 0 << 0 << "" << "" << "" << -1
                                     << "не удалось прочитать уровень сигнала и ошибки";
        QTest::newRow("address fails") << 2 << QList<TSignalSample>{{}} << "AT$NETIP?" << "" << 0 << 0 << "" << "" << ""
                                       << -1 << "не удалось прочитать Ip адрес";
        // The query succeeds but its number cannot be converted. The test ends with the conversion
        // message, and no sample is shown.
        QTest::newRow("level not a number") << 2 << QList<TSignalSample>{{"+COPS: 0,0,\"MTS\"", "+CSQ: 1x,0", ""}} << ""
                                            << "" << 0 << 0 << "" << "" << "" << -1
                                            << "При чтении сигнала произошла ошибка, команда: \"1x\" is not a valid integer value";
    }

    // Reads the device, starts the test and either stops it after the first result or lets the
    // fault end it. Both ways must give the panel back in the same state, which the last lines
    // check.
    void signal()
    {
        QFETCH(int, menu);
        QFETCH(QList<TSignalSample>, series);
        QFETCH(QString, errorOn);
        QFETCH(QString, operatorName);
        QFETCH(int, level);
        QFETCH(int, errors);
        QFETCH(QString, levelText);
        QFETCH(QString, errorsText);
        QFETCH(QString, ip);
        QFETCH(int, image);
        QFETCH(QString, status);
        QLocale::setDefault(QLocale(QLocale::Russian));
        // The two device models share this base, so the signal replies, the faults and the list of
        // received commands are handled alike below.
        std::shared_ptr<sim::TGsmModemModel> device;
        if (menu == 8) {
            auto fw = std::make_shared<TAssv30FwModel>();
            fw->SetBannerDelay(20);
            device = fw;
        } else {
            device = MakeModem(menu == 2 ? TSorelModel::Sorel : TSorelModel::Enfora);
        }
        device->SetSignal(series);
        TSorelBench b(device, menu, NextPort());
        QVERIFY(b.Session.Read());
        ChoosePort(*b.Panel, b.Panel->PortChoice());
        QVERIFY(b.Panel->CanTestSignal());
        sim::TFaults f;
        f.ErrorOn = errorOn;
        // Set after the read, since a read also sends the serial number or identifier query that
        // some rows make fail.
        device->SetFaults(f);
        device->ClearReceived();
        QVERIFY(b.Session.StartSignal());
        QVERIFY(b.App.Busy());
        QVERIFY(b.Panel->IsEnabled(sc::bSignalDiagStopSorel));
        QVERIFY(!b.Panel->IsEnabled(sc::bWriteSetSorel));
        if (status.isEmpty()) {
            // Without a fault the test repeats until it is stopped. This waits for one shown
            // result first, so there is something to compare.
            QTRY_VERIFY(b.Panel->Signals.size() >= 1);
            b.Session.StopSignal();
        }
        b.Session.WaitSignal();
        QLocale::setDefault(QLocale::c());
        if (!status.isEmpty()) {
            QCOMPARE(b.View.Statuses.last(), status);
            QVERIFY(b.Panel->Signals.isEmpty());
        } else {
            // A stopped test leaves the running text as the last status; only a failure writes a
            // text of its own.
            QCOMPARE(b.View.Statuses.last(), QStringLiteral("Проверка сигнала..."));
            const TTestSignalData d = b.Panel->SignalData();
            QCOMPARE(d.Operator, operatorName);
            QCOMPARE(d.Level, level);
            QCOMPARE(d.Errors, errors);
            QCOMPARE(b.Panel->Control(sc::lOperatorSorel).Text, "Оператор мобильной связи: " + operatorName);
            QCOMPARE(b.Panel->Control(sc::lSignalLevelSorel).Text, levelText);
            QCOMPARE(b.Panel->Control(sc::lSignalErrorsSorel).Text, errorsText);
            QCOMPARE(b.Panel->Control(sc::pbSignalLevelSorel).Position, level);
            QCOMPARE(b.Panel->Control(sc::pbSignalErrorsSorel).Position, errors);
            QCOMPARE(b.Panel->Control(sc::eIpAddressSorel).Text, ip);
            QCOMPARE(b.Panel->Control(sc::iRegistrationSorel).Image, image);
            const QStringList cycle = menu == 8 ? QStringList{"AT+COPS?", "AT+CSQ"}
                                                : QStringList{"AT+COPS?", "AT+CSQ", "AT$NETIP?"};
            // The first command is the serial number or identifier query, sent once at the start,
            // so the comparison begins at the second.
            QCOMPARE(device->Received().mid(1, cycle.size()), cycle);
        }
        // Test end: the panel is handed back.
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.Panel->IsEnabled(sc::bSignalDiagStopSorel));
        QVERIFY(b.Panel->IsEnabled(sc::bSignalDiagStartSorel));
        QVERIFY(b.Panel->IsEnabled(sc::bReadSetSorel));
    }

    // A stop pressed while a cycle is under way lets it finish and show its result.
    void signalStopDuringCycle()
    {
        auto modem = MakeModem(TSorelModel::Sorel);
        // Three samples that differ in operator and address, so the result shown last tells which
        // cycle it came from.
        modem->SetSignal({{"+COPS: 0,0,\"A\"", "+CSQ: 10,1", "$NETIP: \"1\""},
                          {"+COPS: 0,0,\"B\"", "+CSQ: 20,2", "$NETIP: \"2\""},
                          {"+COPS: 0,0,\"C\"", "+CSQ: 30,3", "$NETIP: \"3\""}});
        TSorelBench b(modem, 2, NextPort());
        QVERIFY(b.Session.Read());
        sim::TFaults f;
        f.ReplyDelayMs = 60;  // a cycle takes a while
        modem->SetFaults(f);
        QVERIFY(b.Session.StartSignal());
        // The second cycle has begun here, and the delayed replies keep it going while the stop is
        // pressed. A stop that cut it short would leave one result instead of two; one that came
        // too late would show operator C.
        QTRY_VERIFY(modem->Cycles() == 2);
        TPauseLog log;
        b.Session.StopSignal();
        b.Session.WaitSignal();
        QCOMPARE(modem->Cycles(), 2);
        QCOMPARE(b.Panel->Signals.size(), 2);
        QCOMPARE(b.Panel->SignalData().Operator, QStringLiteral("B"));
        QCOMPARE(b.Panel->SignalData().IpAddress, QStringLiteral("2"));
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Проверка сигнала..."));
        // The log was started just before the stop, so this is the pause of the cycle that was
        // finishing. The test pauses after its last cycle too.
        QVERIFY(log.Pauses().endsWith(500));
    }

    // A modem that stops answering after some cycles ends the test at the next.
    void signalModemFallsSilent()
    {
        auto modem = MakeModem(TSorelModel::Enfora);
        // Three cycles are answered and shown. The fourth gets no reply to its first query, the
        // one for the operator, and that gives the status text.
        modem->SetSilentAfterCycles(3);
        TSorelBench b(modem, 0, NextPort());
        QVERIFY(b.Session.Read());
        QVERIFY(b.Session.StartSignal());
        b.Session.WaitSignal();
        QCOMPARE(b.Panel->Signals.size(), 3);
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("не удалось прочитать GSM оператора"));
        QVERIFY(!b.App.Busy());
    }

    // ---- ASSV030 firmware ---------------------------------------------------------------

    void firmwareRead_data()
    {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("fields");  // name=value; name alone removes it
        QTest::addColumn<TSorelPortChoice>("lists");
        QTest::addColumn<QString>("status");
        const QString ok = "Чтение конфигурации завершено успешно";
        const QString wrong = "Ошибка чтения настроек: подключенное устройство не соответствует выбранному";
        QTest::newRow("read") << "" << "8613900001234567" << QStringList{} << TSorelPortChoice{5, 1, 0, 0} << ok;
        // The first entry removes "baudrate" and the second adds it back under another spelling,
        // so the read has to find names without regard to case. The result is 57600 8E2, a
        // combination for which the modem format table has no entry.
        QTest::newRow("names in any case") << "" << "8" << QStringList{"baudrate", "BaudRate=57600", "parity", "PARITY=even", "stop=2"}
                                           << TSorelPortChoice{8, 1, 1, 2} << ok;
        // A missing field leaves its list without a choice, index -1, and so does a value outside
        // the list in the next row. The read still counts as successful.
        QTest::newRow("no parity") << "" << "81" << QStringList{"parity"} << TSorelPortChoice{5, 1, 0, -1} << ok;
        QTest::newRow("values outside the lists") << "" << "81" << QStringList{"baudrate=14400", "charsize=9", "stop=x"}
                                                  << TSorelPortChoice{-1, -1, -1, 0} << ok;
        QTest::newRow("modem banner as identifier") << "" << "AT-Command Interpreter ready" << QStringList{}
                                                    << TSorelPortChoice{} << wrong;
        // An identifier has to start with 8. The single digit "8" passes in other rows, so its
        // length does not matter.
        QTest::newRow("identifier not 8") << "" << "7613900001234567" << QStringList{} << TSorelPortChoice{} << wrong;
        QTest::newRow("core banner") << "\r\nORVEN-VZLET_ASSV030 READY\r\n" << "8" << QStringList{} << TSorelPortChoice{}
                                     << "Выбрано некорректное устройство";
    }

    void firmwareRead()
    {
        QFETCH(QString, banner);
        QFETCH(QString, id);
        QFETCH(QStringList, fields);
        QFETCH(TSorelPortChoice, lists);
        QFETCH(QString, status);
        auto fw = std::make_shared<TAssv30FwModel>();
        fw->SetBannerDelay(30);
        if (!banner.isEmpty())
            fw->SetBanner(banner.toLatin1());
        fw->SetModemId(id);
        // A field with an equals sign is set; one without it is passed as an empty optional, which
        // removes it from the device's reply.
        for (const QString& f : fields)
            fw->SetField(f.section('=', 0, 0), f.contains('=') ? std::optional<QString>(f.section('=', 1)) : std::nullopt);
        TSorelBench b(fw, 8, NextPort());
        QCOMPARE(b.Session.Read(), status == "Чтение конфигурации завершено успешно");
        QCOMPARE(b.View.Statuses.last(), status);
        QVERIFY(!b.App.Busy());
        if (status.startsWith("Чтение")) {
            // The identifier is checked first; only after it fits are the version and then the
            // settings asked for.
            QCOMPARE(fw->Received(), (QStringList{"AT$MDMID?", "AT$VZLVERSION", "AT$VZLREAD"}));
            QCOMPARE(b.App.DetectedDevice(), int(kDevOtherReady));
            QCOMPARE(b.Panel->ReadStateValue(), int(rsDefault));
            QCOMPARE(b.Panel->PortChoice(), lists);
            QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text, id + ", ПО: 2.4.17");
            QCOMPARE(b.Panel->ReadSettings().Apn, fw->Field("apn"));
            QCOMPARE(b.Panel->ReadSettings().Server1, fw->Field("server1"));
            QCOMPARE(b.Panel->ReadSettings().Login, fw->Field("login"));
            QCOMPARE(b.Panel->ReadSettings().Password, fw->Field("password"));
            QCOMPARE(b.View.WaitDialogCloses, 1);
        } else {
            // A failed read leaves rsNotRead here, while the modem read leaves rsNotConfigured,
            // and so writing stays off.
            QCOMPARE(b.Panel->ReadStateValue(), int(rsNotRead));
            QVERIFY(!b.Panel->CanWrite());
            // The hint to restart is shown for an identifier that does not fit, not for a wrong
            // banner.
            if (status == wrongDevice())
                QCOMPARE(b.Panel->Infos, QStringList{"Попробуйте перезагрузить устройство."});
        }
    }

    void firmwareReadInterrupted()
    {
        auto fw = std::make_shared<TAssv30FwModel>();
        // A minute is far longer than the test runs, so the job is certain to be waiting for the
        // banner when it is stopped.
        fw->SetBannerDelay(60 * 1000);  // the user closes the dialog first
        TSorelBench b(fw, 8, NextPort());
        b.Panel->LockPanel();
        // The job is started directly, because the test needs it running in the background while
        // it waits for the status text and then stops it. The panel is locked by hand first for
        // the same reason.
        b.Session.ReadJob.Start(new TReadConfAssv30FwThread(b.App, b.Panel));
        QTRY_VERIFY(b.View.Statuses.contains("Установка связи с устройством..."));
        b.Session.ReadJob.Stop();
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Ожидание прервано"));
        QCOMPARE(fw->Received(), QStringList());
        QVERIFY(!b.App.Busy());
    }

    void firmwareWrite_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<TSorelPortChoice>("choice");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("status");
        const QString ok = "Запись настроек завершилась успешно";
        QTest::newRow("19200 8E1") << "8613900001234567" << TSorelPortChoice{6, 1, 0, 2}
                                   << "AT$VZLWRITE=baudrate=19200,charsize=8,parity=E,stop=1" << ok;
        // 7O2 has no "+ICF" format and a modem write refuses it, but this firmware takes data
        // bits, parity and stop bits as separate fields, so the row goes through.
        QTest::newRow("300 7O2") << "8" << TSorelPortChoice{0, 0, 1, 1}
                                 << "AT$VZLWRITE=baudrate=300,charsize=7,parity=O,stop=2" << ok;
        QTest::newRow("other device") << "0" << TSorelPortChoice{6, 1, 0, 2} << ""
                                      << "Ошибка записи настроек: подключенное устройство не соответствует выбранному.";
    }

    void firmwareWrite()
    {
        QFETCH(QString, id);
        QFETCH(TSorelPortChoice, choice);
        QFETCH(QString, command);
        QFETCH(QString, status);
        auto fw = std::make_shared<TAssv30FwModel>();
        fw->SetBannerDelay(20);
        TSorelBench b(fw, 8, NextPort());
        QVERIFY(b.Session.Read());
        ChoosePort(*b.Panel, choice);
        // The identifier changes between the read and the write, so the write has to ask for it
        // again. With "0" it stops after that query and sends no settings.
        fw->SetModemId(id);
        fw->ClearReceived();
        TPauseLog log;
        QCOMPARE(b.Session.Write(), status == "Запись настроек завершилась успешно");
        QCOMPARE(b.View.Statuses.last(), status);
        if (command.isEmpty()) {
            QCOMPARE(fw->Received(), QStringList{"AT$MDMID?"});
            return;
        }
        QCOMPARE(fw->Received(), (QStringList{"AT$MDMID?", command}));
        // 500 ms after the identifier query, then 2000 ms after the settings. The log starts after
        // the read and holds nothing else.
        QCOMPARE(log.Pauses(), (QList<int>{500, 2000}));
        QCOMPARE(b.Panel->Infos, QStringList{"Не забудьте установить переключатель П1:1 в положение ON"});
        // The write puts the bare identifier into the field, where the read had added the firmware
        // version.
        QCOMPARE(b.Panel->Control(sc::eImeiSorel).Text, id);
        // Read back, after the user has restarted the adapter.
        fw->PowerCycle();
        QVERIFY(b.Session.Read());
        QCOMPARE(b.Panel->PortChoice(), choice);
    }

private:
    // Must stay equal to the text in firmwareRead_data. If the two drift apart, the check of the
    // restart hint is passed over without a failure.
    static QString wrongDevice()
    {
        return QStringLiteral("Ошибка чтения настроек: подключенное устройство не соответствует выбранному");
    }
};

QTEST_GUILESS_MAIN(TestSorelProtocol)
#include "test_sorel_protocol.moc"
