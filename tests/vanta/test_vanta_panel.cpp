// The Vanta panel's rules without a window or a device: change and invalid
// marks, what each device kind and working mode enables, when writing is
// allowed, and the network-settings file.
#include "shell/detect.h"
#include "vanta/vanta_panel_logic.h"
#include "vanta/vanta_session.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::vc;

namespace {

// A panel showing a read of `detected` (firmware comparison `compare`).
struct TShown {
    // Goes through the same stages as a session: device chosen, port selected, settings cleared,
    // device detected, values read, values shown. The menu number picks the panel type: 3 is
    // Vanta, 4 is Vanta Lite and any other number gives Brill. A compare of 1 means firmware newer
    // than the reference, 0 the same and -1 older.
    TShown(int menu, int detected, int compare, const std::function<void(TSettingsVanta&)>& tune = {})
        : Panel(App)
    {
        App.SelectedDevice = menu;
        Panel.ResetFrame();
        Panel.SetDeviceType(menu == 3 ? TVantaPanelLogic::Vanta : menu == 4 ? TVantaPanelLogic::VantaLite
                                                                            : TVantaPanelLogic::Brill);
        App.Link.SetSelectedPort(QStringLiteral("COM1"));
        Panel.EnablePortControls();
        Panel.ClearSettings();
        App.SetDetectedDevice(detected);
        // A reference into the panel's own baseline, so the assignments below are the read itself
        // and no copy has to be handed back.
        TSettingsVanta& r = Panel.ReadSettings();
        r = kDefaultSettingsVanta;
        r.Apn = "internet", r.Server = "10.0.0.1", r.Keepalive = "60", r.Login = "gdata", r.Password = "gdata";
        r.TcpPort = "8080", r.CTimeout = "5", r.DevMode = "1", r.ActivePort = "1", r.SmsPinState = "DISABLED";
        r.SimPinState = "ENABLED", r.Monitor = "1", r.Wpwrup = "3000", r.Inittime = "1000", r.Pwrdntime = "2000";
        // The two ports differ on purpose: port 1 has a named meter type, 11, with matching
        // parameters, and port 2 has item 52, whose parameters are set freely.
        r.Profile1 = r.MeterIndex1 = 11, r.Speed1 = 9600, r.DataBits1 = 8, r.StopBits1 = 1, r.Parity1 = "N";
        r.Profile2 = r.MeterIndex2 = 52, r.Speed2 = 19200, r.DataBits2 = 8, r.StopBits2 = 2, r.Parity2 = "E";
        // Runs after the defaults and before anything is shown, so a tuned value counts as read
        // from the device and not as an edit.
        if (tune)
            tune(r);
        // Set before the Show calls, because the comparison takes part in deciding which controls
        // are enabled.
        Panel.FirmwareCompare() = compare;
        Panel.ShowReadPort1();
        Panel.ShowReadPort2();
        Panel.ShowReadSettings();
    }
    // Must stay declared before Panel: members are built in order of declaration, and Panel is
    // constructed with a reference to this object.
    TAppCore App;
    TVantaPanelLogic Panel;
};

// Returns the state the panel keeps for a control, such as text, item, mark and invalid flag, so
// the tests can read what a window would show.
const TVantaControlState& C(const TShown& s, int id) { return s.Panel.Control(id); }

} // namespace

// Drives the panel logic directly: each test builds a TShown holding a finished read, applies
// choices through SetText, SelectItem or SetChecked, and inspects control states, pending settings
// and CanWrite. An edit is judged against the read baseline, so a value typed back to what was
// read is no change. Write is allowed when something has changed and nothing is invalid. The later
// tests send the same rules through a settings file and through the command-line functions, which
// have to agree with typing.
class TestVantaPanel : public QObject {
    Q_OBJECT
private slots:
    void shownReadIsUnchanged()
    {
        TShown s(5, kDevBrill, 1);
        // Showing a read fills the controls through the panel. If that counted as editing, Write
        // would come on straight after each read.
        QVERIFY(!s.Panel.CanWrite());
        for (bool c : s.Panel.Changed())
            QVERIFY(!c);
        QCOMPARE(C(s, eApnVanta).Text, QStringLiteral("internet"));
        QCOMPARE(C(s, cbDevmodeVanta).ItemIndex, 1);
        QVERIFY(C(s, cbOnOffSimpinVanta).Checked);
        QVERIFY(C(s, pNetworkSetVanta).Enabled);
    }

    // Marked and invalid are independent. A field can be changed and valid, or changed and
    // invalid, and only the first of these allows writing.
    void textRules_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("APN empty") << int(eApnVanta) << int(lApnVanta) << "" << true << true;
        // Returning to the read value clears the mark; the test has typed something else first.
        QTest::newRow("APN back to read") << int(eApnVanta) << int(lApnVanta) << "internet" << false << false;
        QTest::newRow("server empty") << int(eServer1Vanta) << int(lServer1Vanta) << "" << true << true;
        // Zero is a valid keep-alive but not a valid wait time, see "wait 0" below. Both accept
        // values up to 65535, as the rows on either side of that limit show.
        QTest::newRow("keep-alive 0") << int(eKeepaliveVanta) << int(lKeepaliveVanta) << "0" << true << false;
        QTest::newRow("keep-alive 65536") << int(eKeepaliveVanta) << int(lKeepaliveVanta) << "65536" << true << true;
        QTest::newRow("wait 0") << int(eCTimeountVanta) << int(lCTimeoutVanta) << "0" << true << true;
        QTest::newRow("wait 65535") << int(eCTimeountVanta) << int(lCTimeoutVanta) << "65535" << true << false;
        QTest::newRow("TCP port 65536") << int(eTCPportVanta) << int(lTCPportVanta) << "65536" << true << true;
        QTest::newRow("TCP port not decimal") << int(eTCPportVanta) << int(lTCPportVanta) << "80a" << true << true;
        QTest::newRow("TCP port negative") << int(eTCPportVanta) << int(lTCPportVanta) << "-5" << true << true;
        // A number with a blank in front is refused, although many conversion functions would skip
        // the blank and read 10.
        QTest::newRow("init time blank") << int(eInittimeVanta) << int(lInittimeVanta) << " 10" << true << true;
        // Unlike the APN and the server address, the login may be left empty.
        QTest::newRow("login empty") << int(eLoginVanta) << int(lLoginVanta) << "" << true << false;
        QTest::newRow("case matters") << int(ePasswordVanta) << int(lPasswordVanta) << "GDATA" << true << false;
    }

    void textRules()
    {
        QFETCH(int, edit);
        QFETCH(int, label);
        QFETCH(QString, text);
        QFETCH(bool, changed);
        QFETCH(bool, invalid);
        TShown s(5, kDevBrill, 1);
        // Moves every field away from its read value first. Without it the row that goes back to
        // "internet" would set the text already there and prove nothing.
        s.Panel.SetText(edit, QStringLiteral("12"));
        s.Panel.SetText(edit, text);
        QCOMPARE(C(s, label).Marked, changed);
        QCOMPARE(C(s, edit).Invalid, invalid);
        // Only one field is edited, so the whole panel's permission to write follows from that
        // field alone.
        QCOMPARE(s.Panel.CanWrite(), changed && !invalid);
    }

    // Write depends on all fields together. Correcting the APN must not turn it on while the wait
    // time is still 0; only the second correction does.
    void twoInvalidKeepWriteOff()
    {
        TShown s(5, kDevBrill, 1);
        s.Panel.SetText(eApnVanta, "");
        s.Panel.SetText(eCTimeountVanta, "0");
        s.Panel.SetText(eApnVanta, "ok");
        QVERIFY(!s.Panel.CanWrite());
        s.Panel.SetText(eCTimeountVanta, "7");
        QVERIFY(s.Panel.CanWrite());
    }

    void pinRules_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QString>("pending");
        // Switching the PIN on over a disabled one is a change by itself, but it is invalid until
        // a PIN is given, so nothing is pending yet.
        QTest::newRow("on over disabled, empty") << "DISABLED" << true << "" << true << true << "";
        QTest::newRow("three characters") << "DISABLED" << true << "123" << true << true << "123";
        // Has four characters like the valid row below, yet is refused: the length is not the only
        // condition.
        QTest::newRow("refused value") << "DISABLED" << true << "7394" << true << true << "7394";
        QTest::newRow("four characters") << "DISABLED" << true << "1234" << true << false << "1234";
        // Switching off is sent as "0" and needs no PIN from the user.
        QTest::newRow("off over enabled") << "ENABLED" << false << "" << true << false << "0";
        // Off was read and off is chosen, so the leftover "12" is ignored: no change, not invalid,
        // nothing pending.
        QTest::newRow("off over disabled") << "DISABLED" << false << "12" << false << false << "";
        QTest::newRow("new PIN while enabled") << "ENABLED" << true << "5555" << true << false << "5555";
    }

    void pinRules()
    {
        QFETCH(QString, state);
        QFETCH(bool, on);
        QFETCH(QString, pin);
        QFETCH(bool, changed);
        QFETCH(bool, invalid);
        QFETCH(QString, pending);
        TShown s(5, kDevBrill, 1, [&](TSettingsVanta& r) { r.SimPinState = state; });
        // The switch comes before the text because it decides whether the PIN counts at all.
        s.Panel.SetChecked(cbOnOffSimpinVanta, on);
        s.Panel.SetText(eSimpinVanta, pin);
        QCOMPARE(C(s, lSimpinVanta).Marked, changed);
        QCOMPARE(C(s, eSimpinVanta).Invalid, invalid);
        QCOMPARE(s.Panel.NewSettings().SimPin, pending);
    }

    void smsUnknownCountsAsChange()
    {
        // An unknown state is shown as off, but it is not taken as a read "off": switching on is
        // still marked as a change.
        TShown s(4, kDevVantaLite, 0, [](TSettingsVanta& r) { r.SmsPinState = "UNKNOWN"; });
        QVERIFY(!C(s, cbOnOffSmspinVanta).Checked);
        s.Panel.SetChecked(cbOnOffSmspinVanta, true);
        QVERIFY(C(s, lSmspinVanta).Marked);
        QVERIFY(C(s, eSmspinVanta).Invalid);  // no PIN yet
    }

    // Which settings each device kind offers.
    void enabledByType_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("detected");
        QTest::addColumn<int>("compare");
        QTest::addColumn<QList<int>>("on");
        QTest::addColumn<QList<int>>("off");
        // These three fields are expected off in each Vanta and Vanta Lite row that lists them and
        // on only for Brill, so they are named once.
        const QList<int> times{eWpwrupVanta, eInittimeVanta, ePwrdntimeVanta};
        QTest::newRow("Vanta newer") << 3 << int(kDevVanta) << 1
            << QList<int>{cbDevmodeVanta, eCTimeountVanta, eTCPportVanta, cbActiveportVanta, eSimpinVanta, eSmspinVanta}
            << times + QList<int>{cbOnOffMonitorVanta};
        // Older firmware keeps the basic network fields but loses the working mode, the wait time,
        // the active port and both PINs.
        QTest::newRow("Vanta older") << 3 << int(kDevVanta) << -1 << QList<int>{eApnVanta, eServer1Vanta}
            << times + QList<int>{cbDevmodeVanta, eCTimeountVanta, cbActiveportVanta, eSimpinVanta, eSmspinVanta};
        QTest::newRow("Vanta Lite at reference") << 4 << int(kDevVantaLite) << 0
            << QList<int>{cbDevmodeVanta, eCTimeountVanta, eTCPportVanta, eSmspinVanta}
            << times + QList<int>{cbActiveportVanta, eSimpinVanta, cbOnOffMonitorVanta, pSetPort2Vanta};
        // Sits under the same menu item and comparison as the row above but is detected as another
        // device, and offers less. The detected device therefore counts, not only the menu choice.
        QTest::newRow("VantaL at reference") << 4 << int(kDevVantaLRef) << 0 << QList<int>{eTCPportVanta}
            << QList<int>{cbDevmodeVanta, eCTimeountVanta, eSmspinVanta, eSimpinVanta};
        QTest::newRow("Brill") << 5 << int(kDevBrill) << 1
            << times + QList<int>{cbDevmodeVanta, cbActiveportVanta, cbOnOffMonitorVanta, eSimpinVanta} << QList<int>{};
    }

    void enabledByType()
    {
        QFETCH(int, menu);
        QFETCH(int, detected);
        QFETCH(int, compare);
        QFETCH(QList<int>, on);
        QFETCH(QList<int>, off);
        TShown s(menu, detected, compare, [&](TSettingsVanta& r) {
            // A Vanta whose firmware is not newer reports neither working mode nor active port, so
            // both are emptied to make the read realistic. Among the rows only "Vanta older" gets
            // here.
            if (compare != 1 && detected == kDevVanta)
                r.DevMode.clear(), r.ActivePort.clear();
        });
        // The message carries the control's number, because the row alone does not say which entry
        // of the list failed.
        for (int id : on)
            QVERIFY2(s.Panel.IsEnabled(id), qPrintable(QString::number(id)));
        for (int id : off)
            QVERIFY2(!s.Panel.IsEnabled(id), qPrintable(QString::number(id)));
    }

    void workingModes()
    {
        // Starts in mode 0, where the second port's box is available; the later switch to mode 1
        // takes it away.
        TShown s(3, kDevVanta, 1, [](TSettingsVanta& r) { r.DevMode = "0"; });
        QVERIFY(s.Panel.IsEnabled(pSetPort2Vanta));
        s.Panel.SelectItem(cbDevmodeVanta, 3);  // модем
        // Modem mode turns off all the network controls, but the mode list itself must stay on, or
        // the user could not leave the mode again.
        for (int id : {eApnVanta, eServer1Vanta, eLoginVanta, ePasswordVanta, eTCPportVanta, eKeepaliveVanta,
                       eCTimeountVanta, cbActiveportVanta, eSimpinVanta, cbOnOffSmspinVanta, cbOnOffMonitorVanta})
            QVERIFY(!s.Panel.IsEnabled(id));
        QVERIFY(s.Panel.IsEnabled(cbDevmodeVanta));
        QVERIFY(C(s, lDevmodeVanta).Marked);
        QCOMPARE(s.Panel.NewSettings().DevMode, QStringLiteral("3"));
        s.Panel.SelectItem(cbDevmodeVanta, 1);  // клиент
        // The read reported port "1", and the list counts from 0, so item 0 is selected.
        QCOMPARE(C(s, cbActiveportVanta).ItemIndex, 0);
        QVERIFY(s.Panel.IsEnabled(cbActiveportVanta));
        QVERIFY(!s.Panel.IsEnabled(pSetPort2Vanta));
        // Fields that modem mode had switched off come back when the mode is left.
        QVERIFY(s.Panel.IsEnabled(eApnVanta));
    }

    // The active-port mark: only in working modes 1 and 2 and after a read
    // that reported a port; no selection is no choice.
    void activePort_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("pending");
        QTest::newRow("same port") << 5 << "1" << 1 << 0 << false << "";
        // Item 1 stands for port 2, so the pending value is "2", while item 0 in the row above
        // equals the read port "1" and leaves nothing to send.
        QTest::newRow("other port") << 5 << "1" << 2 << 1 << true << "2";
        QTest::newRow("no selection") << 5 << "1" << 1 << -1 << false << "";
        // With no port reported there is nothing to compare with, so the missing selection is not
        // a change.
        QTest::newRow("nothing read") << 5 << "" << 1 << -1 << false << "";
        // Mode 0 is outside the two modes in which the active port matters, so the read "2" raises
        // no mark although nothing is selected.
        QTest::newRow("orvenNet") << 3 << "2" << 0 << -1 << false << "";
    }

    void activePort()
    {
        QFETCH(int, menu);
        QFETCH(QString, read);
        QFETCH(int, mode);
        QFETCH(int, item);
        QFETCH(bool, changed);
        QFETCH(QString, pending);
        TShown s(menu, menu == 3 ? kDevVanta : kDevBrill, 1, [&](TSettingsVanta& r) { r.ActivePort = read; });
        // The mode goes first, since it decides whether the port selection is looked at.
        s.Panel.SelectItem(cbDevmodeVanta, mode);
        s.Panel.SelectItem(cbActiveportVanta, item);
        QCOMPARE(C(s, lActiveportVanta).Marked, changed);
        // The caption's mark and the change flag are checked separately: the user sees the first,
        // and the second belongs to the pending changes, so they must not drift apart.
        QCOMPARE(s.Panel.Changed()[chActivePort], changed);
        QCOMPARE(s.Panel.NewSettings().ActivePort, pending);
    }

    void meterTypes()
    {
        // Profile 0 on port 2 while its meter item stays 52: the device reports no named profile,
        // and the panel shows free settings.
        TShown s(3, kDevVanta, 1, [](TSettingsVanta& r) { r.Profile2 = 0; });
        // "Расширенные настройки" shows the device's own values and opens the lists.
        s.Panel.SelectItem(sDevice1Vanta, 52);
        QVERIFY(C(s, sSpeed1Vanta).Enabled);
        // The read speed was 9600, which is item 5 of the speed list. The free type takes over the
        // values read instead of bringing presets.
        QCOMPARE(C(s, sSpeed1Vanta).ItemIndex, 5);
        // Marked although the port parameters are the same as before, because the type went from
        // 11 to 52.
        QVERIFY(C(s, lSetPort1Vanta).Marked);
        s.Panel.SelectItem(sDevice1Vanta, 3);  // ТЭМ-104 presets, lists locked
        QVERIFY(!C(s, sSpeed1Vanta).Enabled);
        // The string runs speed, data bits, parity, stop bits, followed by two further numbers
        // that come with the chosen type; for type 11 the last two are 200 and 5000.
        QCOMPARE(s.Panel.BuildPortString(1), QStringLiteral("9600,8,N,1,500,500"));
        QCOMPARE(s.Panel.NewSettings().Profile1, 3);
        // Profile 0 read: "Расширенные настройки" is no change.
        s.Panel.SelectItem(sDevice2Vanta, 52);
        QVERIFY(!C(s, lSetPort2Vanta).Marked);
        // A prompt item on either port of a Vanta blocks writing.
        QVERIFY(s.Panel.CanWrite());
        s.Panel.SelectItem(sDevice2Vanta, 0);
        QVERIFY(!s.Panel.CanWrite());
        QCOMPARE(VantaWriteRefusal(s.Panel), QStringLiteral("порт 2: не выбран тип прибора учёта"));
    }

    // A meter-type choice is a change when the meter or the port parameters it
    // brings differ from what the read showed, whatever profile was reported.
    void meterChoiceAgainstShownPort_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("meterRead");
        QTest::addColumn<int>("speedRead");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("pending");
        // The device names profile 11 but runs at 2400, so the panel shows item 52. Choosing 11
        // brings 9600 and is a real change, even though the reported profile number is the same.
        QTest::newRow("profile 11 at 2400, СПТ-961 chosen") << 11 << 52 << 2400 << 11 << true << 11;
        QTest::newRow("profile unreadable, СПТ-961 chosen") << -1 << 52 << 9600 << 11 << true << 11;
        // -1 for the read profile means it could not be read. Keeping the free settings must not
        // count as a change, so the pending profile stays at -1, which stands for nothing to send.
        QTest::newRow("profile unreadable, free settings kept") << -1 << 52 << 9600 << 52 << false << -1;
        QTest::newRow("same meter as read") << 11 << 11 << 9600 << 11 << false << -1;
        QTest::newRow("profile 0, free settings kept") << 0 << 52 << 9600 << 52 << false << -1;
    }

    void meterChoiceAgainstShownPort()
    {
        QFETCH(int, profile);
        QFETCH(int, meterRead);
        QFETCH(int, speedRead);
        QFETCH(int, chosen);
        QFETCH(bool, changed);
        QFETCH(int, pending);
        TShown s(5, kDevBrill, 1, [&](TSettingsVanta& r) {
            r.Profile1 = profile, r.MeterIndex1 = meterRead, r.Speed1 = speedRead;
        });
        s.Panel.SelectItem(sDevice1Vanta, chosen);
        QCOMPARE(C(s, lSetPort1Vanta).Marked, changed);
        QCOMPARE(s.Panel.Changed()[chPort1], changed);
        QCOMPARE(s.Panel.NewSettings().Profile1, pending);
        // Both rows that change choose type 11, so one expected string serves them; the other rows
        // have no port string to send.
        if (changed)
            QCOMPARE(s.Panel.BuildPortString(1), QStringLiteral("9600,8,N,1,200,5000"));
    }

    // A changed port whose lists lack a selection cannot be written: the
    // port string would be malformed.
    void portWithoutSelectionIsInvalid()
    {
        // 230400 is not in the speed list, so the list has no selection. That alone is not
        // invalid, because an untouched port is not written.
        TShown s(5, kDevBrill, 1, [](TSettingsVanta& r) { r.MeterIndex1 = 52, r.Profile1 = 52, r.Speed1 = 230400; });
        QCOMPARE(C(s, sSpeed1Vanta).ItemIndex, -1);
        QVERIFY(!C(s, sSpeed1Vanta).Invalid);
        // Any edit to the port means its whole string will be sent, so the missing speed becomes
        // an error now. Only the list without a selection is flagged, not the parity just chosen.
        s.Panel.SelectItem(sParity1Vanta, 2);
        QVERIFY(C(s, lSetPort1Vanta).Marked);
        QVERIFY(C(s, sSpeed1Vanta).Invalid);
        QVERIFY(!C(s, sParity1Vanta).Invalid);
        QVERIFY(!s.Panel.CanWrite());
        QVERIFY(VantaWriteRefusal(s.Panel).contains(QStringLiteral("Port1")));
        // With item 5, 9600, selected the string is complete, and it carries the new parity E
        // beside the other values as read.
        s.Panel.SelectItem(sSpeed1Vanta, 5);
        QVERIFY(!C(s, sSpeed1Vanta).Invalid);
        QVERIFY(s.Panel.CanWrite());
        QCOMPARE(s.Panel.BuildPortString(1), QStringLiteral("9600,8,E,1,200,5000"));
    }

    // Hostile values, however they arrive: typed or pasted, loaded from a
    // settings file, or given on the command line. The field turns invalid (or
    // the file is refused), Write stays off, nothing is cut, and no reason
    // repeats the value.
    void hostileValues_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("field");    // command-line name
        QTest::addColumn<QString>("fileKey");  // empty: a settings file cannot carry the value
        QTest::addColumn<QString>("value");
        // The control characters would break up or alter the file's lines, so these rows leave the
        // file key empty and skip that route.
        QTest::newRow("ESC and Ctrl-Z in server") << int(eServer1Vanta) << "Server" << "" << "srv\x1b\x1a";
        QTest::newRow("CR LF in password") << int(ePasswordVanta) << "Password" << "" << "pa\r\nss";
        QTest::newRow("NUL in password") << int(ePasswordVanta) << "Password" << "" << QString("ab") + QChar(0) + "c";
        QTest::newRow("DEL in login") << int(eLoginVanta) << "Login" << "" << "ab\x7f";
        QTest::newRow("Cyrillic login") << int(eLoginVanta) << "Login" << "Login" << "пользователь";
        // 2,097,152 characters. The panel has to keep the text whole and mark it, because a value
        // cut to fit could be written as if it were valid.
        QTest::newRow("2 MB APN") << int(eApnVanta) << "Apn" << "Apn" << QString(2 * 1024 * 1024, 'a');
        QTest::newRow("APN with Cyrillic and blank") << int(eApnVanta) << "Apn" << "Apn" << "интернет пример";
        QTest::newRow("APN with underscore") << int(eApnVanta) << "Apn" << "Apn" << "m2m_net";
        // The command-line name and the file key differ here in case, and for the server address
        // in the name itself, so each row carries both.
        QTest::newRow("9-digit SIM PIN") << int(eSimpinVanta) << "SimPin" << "SIMPin" << "123456789";
        QTest::newRow("60-character server") << int(eServer1Vanta) << "Server" << "eServer" << QString(60, 'x');
        QTest::newRow("33-character password") << int(ePasswordVanta) << "Password" << "Password" << QString(33, 'p');
        // The last character is the letter O, not a zero.
        QTest::newRow("keep-alive with letters") << int(eKeepaliveVanta) << "Keepalive" << "Keepalive" << "6O";
    }

    void hostileValues()
    {
        QFETCH(int, edit);
        QFETCH(QString, field);
        QFETCH(QString, fileKey);
        QFETCH(QString, value);
        // One check for the typed and the loaded route. It takes a route name because both run
        // under the same row name. A failure in the lambda leaves only the lambda, so the other
        // routes are still tried.
        auto refused = [&](const TShown& s, const char* path) {
            const QByteArray where = QByteArray(path) + ": " + QTest::currentDataTag();
            QVERIFY2(C(s, edit).Invalid, where);
            // Compared in C++ and reported with the route's name only, so a failure does not print
            // a value of two megabytes.
            QVERIFY2(C(s, edit).Text == value, where);  // nothing cut or replaced
            QVERIFY2(!s.Panel.CanWrite(), where);
            const QString refusal = VantaWriteRefusal(s.Panel);
            QVERIFY2(refusal.contains(field), qPrintable(refusal));
            // A value of one character is exempt, since it could occur in ordinary message text by
            // chance.
            QVERIFY2(value.size() < 2 || !refusal.contains(value), where);
        };
        {  // typed or pasted
            TShown s(5, kDevBrill, 1);
            s.Panel.SetText(edit, value);
            refused(s, "typed");
        }
        if (!fileKey.isEmpty()) {  // loaded from a settings file
            QTemporaryDir dir;
            QFile f(dir.filePath("hostile.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // SIM=1 switches the PIN on, so the row with the long SIM PIN is judged; with the
            // switch off the text would be ignored.
            f.write("[Network setting Vanta]\nSIM=1\n" + fileKey.toUtf8() + "=" + value.toUtf8() + "\n");
            f.close();
            TShown s(5, kDevBrill, 1);
            // Loading reports success even though the value is bad. The refusal shows on the
            // field, as it does for typing, and not in the message.
            QCOMPARE(s.Panel.LoadNetworkSettings(f.fileName()).Kind, TVantaMessage::Information);
            refused(s, "loaded");
        }
        {  // command line: refused before anything is opened, and by the panel alike
            QString reason;
            // Takes no panel, so a command line can be checked before there is any connection. The
            // reason names the field but must not repeat the value, which may be a password.
            QVERIFY(!CheckVantaField(field, value, reason));
            QVERIFY2(reason.startsWith(field) && !reason.contains(value), qPrintable(reason));
            TShown s(5, kDevBrill, 1);
            // The same value offered to a panel with a finished read is refused as well, and Write
            // stays off.
            QVERIFY(!ApplyVantaField(s.Panel, field, value, reason));
            QVERIFY(!s.Panel.CanWrite());
        }
    }

    // The login and password of the read go with every write: read with a
    // value the guard refuses, they are marked although unchanged, and Write
    // stays off until they are typed over.
    void refusedCredentialsAsRead_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("value");
        QTest::newRow("41-character login") << int(eLoginVanta) << QString(41, '0');
        QTest::newRow("control in login") << int(eLoginVanta) << "gd\x01ta";
        // fromLatin1 turns the byte into the single character U+0090. As a plain literal it would
        // be decoded as UTF-8, where this byte cannot stand alone.
        QTest::newRow("byte 0x90 in password") << int(ePasswordVanta) << QString::fromLatin1("gd\x90ta");
    }
    void refusedCredentialsAsRead()
    {
        QFETCH(int, edit);
        QFETCH(QString, value);
        // The value goes into the baseline, so the field equals what was read and would pass any
        // rule that looks only at edits.
        TShown s(5, kDevBrill, 1, [&](TSettingsVanta& r) { (edit == eLoginVanta ? r.Login : r.Password) = value; });
        QVERIFY(C(s, edit).Invalid);
        // A valid change elsewhere, which would normally be enough to turn Write on.
        s.Panel.SetText(eApnVanta, "m2m.example");
        QVERIFY(!s.Panel.CanWrite());
        QVERIFY(!VantaWriteRefusal(s.Panel).isEmpty());
        s.Panel.SetText(edit, "typed");
        QVERIFY(!C(s, edit).Invalid);
        QVERIFY(s.Panel.CanWrite());
    }

    void keyFilters_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The underscore and the blank are dropped while dot, hyphen and digits pass. Backspace
        // arrives as a character too and has to pass, or the user could not erase anything.
        QTest::newRow("APN") << int(eApnVanta) << "m2m_Int ernet-1.ru\x08" << "m2mInternet-1.ru\x08";
        QTest::newRow("APN Cyrillic") << int(eApnVanta) << "ынтернет1" << "1";
        QTest::newRow("keep-alive") << int(eKeepaliveVanta) << "1a2-3 " << "123";
        // The server field lets all of these through; its contents are judged by the validity
        // rules instead.
        QTest::newRow("server") << int(eServer1Vanta) << "a_b c" << "a_b c";
    }

    void keyFilters()
    {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QString out;
        // Asks for one character at a time, as key presses arrive, so the filter cannot depend on
        // the text already in the field.
        for (QChar c : typed)
            if (TVantaPanelLogic::KeyAllowed(edit, c))
                out += c;
        QCOMPARE(out, kept);
    }

    // ---- network-settings file --------------------------------------------------------

    void saveWritesSectionInOrderAndKeepsTheRest()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("net.ini");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Holds everything a save has to respect: a byte order mark, CRLF line ends, a
            // comment, a foreign section, an unknown key in the panel's own section and an old
            // value to replace.
            f.write("\xEF\xBB\xBF; exported\r\n[Network setting Halden]\r\nMode=2\r\n\r\n"
                    "[Network setting Vanta]\r\nExtra=keep me\r\nApn=old\r\n");
        }
        TShown s(5, kDevBrill, 1);
        // Cyrillic is not valid in an APN and blocks writing to the device, but saving takes the
        // fields as they stand.
        s.Panel.SetText(eApnVanta, "точка.доступа");
        s.Panel.SetChecked(cbOnOffSmspinVanta, true);
        const TVantaMessage m = s.Panel.SaveNetworkSettings(file);
        QCOMPARE(m.Text, QStringLiteral("Настройки успешно сохранены!"));
        QCOMPARE(m.Caption, QStringLiteral("Информация"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("\xEF\xBB\xBF"));
        // As many line feeds as CRLF pairs means that no bare line feed was added among the
        // Windows line ends.
        QVERIFY(!text.contains("\n") || text.count("\n") == text.count("\r\n"));
        const QString t = QString::fromUtf8(text);
        QVERIFY(t.contains("[Network setting Halden]\r\nMode=2"));
        QVERIFY(t.contains("; exported"));
        QVERIFY(t.contains("Extra=keep me"));
        // Lists are stored by the shown text, such as "клиент" or "RS232", and switches as 1.
        // Empty PINs still get their key.
        const QStringList keys{"Apn=точка.доступа", "TCPPort=8080", "eServer=10.0.0.1", "Password=gdata",
                               "Login=gdata", "Keepalive=60", "Timeout=5", "Inittime=1000", "Wpwrup=3000",
                               "Pwrdntime=2000", "DevMode=клиент", "Activeport=RS232", "SMS=1", "SMSPin=",
                               "SIM=1", "SIMPin=", "Monitor=1"};
        int at = 0;
        for (const QString& k : keys) {
            // Each search starts where the last key was found, so a key in the wrong place is
            // missed and gives -1, which is below the current position and fails the check.
            const int next = t.indexOf(k + "\r\n", at);
            QVERIFY2(next >= at, qPrintable(k));
            at = next;
        }
        // The Windows-style file (BOM, CRLF) loads like any other.
        TShown other(5, kDevBrill, 1);
        QCOMPARE(other.Panel.LoadNetworkSettings(file).Kind, TVantaMessage::Information);
        QCOMPARE(C(other, eApnVanta).Text, QStringLiteral("точка.доступа"));
        QVERIFY(C(other, cbOnOffSmspinVanta).Checked);
        QCOMPARE(C(other, eServer1Vanta).Text, QStringLiteral("10.0.0.1"));
    }

    void loadAsTyped()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("net.ini");
        // Writes its file with the panel's own save, so this is a round trip: two settings differ
        // from the read, and the others equal it.
        TShown saved(3, kDevVanta, 1);
        saved.Panel.SetText(eApnVanta, "from.file");
        saved.Panel.SelectItem(cbActiveportVanta, 1);
        QCOMPARE(saved.Panel.SaveNetworkSettings(file).Kind, TVantaMessage::Information);

        TShown s(3, kDevVanta, 1);
        const TVantaMessage m = s.Panel.LoadNetworkSettings(file);
        QCOMPARE(m.Text, QStringLiteral("Настройки успешно загружены!"));
        QCOMPARE(C(s, eApnVanta).Text, QStringLiteral("from.file"));
        // A loaded value is marked like a typed one when it differs from the read; the server
        // address, equal in both, stays unmarked.
        QVERIFY(C(s, lApnVanta).Marked);
        QVERIFY(C(s, lActiveportVanta).Marked);
        QVERIFY(!C(s, lServer1Vanta).Marked);
        // Goes back to the values of the last read without the device, and the marks go with them.
        s.Panel.miPrevNetworkSetVantaClick();
        QCOMPARE(C(s, eApnVanta).Text, QStringLiteral("internet"));
        QVERIFY(!C(s, lApnVanta).Marked);

        // The same file in a Brill panel: its active port "2" has no item.
        TShown b(5, kDevBrill, 1);
        QCOMPARE(b.Panel.LoadNetworkSettings(file).Kind, TVantaMessage::Information);
        QCOMPARE(C(b, cbActiveportVanta).ItemIndex, -1);
    }

    void loadModemModeFirst()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("modem.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // With modem mode loaded the APN and SMS fields are disabled, so their lines must be
        // skipped. This works only if the mode is applied before the other keys.
        f.write("[Network setting Vanta]\nDevMode=модем\nApn=not.loaded\nSMS=1\n");
        f.close();
        TShown s(3, kDevVanta, 1);
        QCOMPARE(s.Panel.LoadNetworkSettings(file).Kind, TVantaMessage::Information);
        QCOMPARE(C(s, cbDevmodeVanta).ItemIndex, 3);
        QCOMPARE(C(s, eApnVanta).Text, QStringLiteral("internet"));
        QVERIFY(!C(s, cbOnOffSmspinVanta).Checked);
        // In a Brill panel "модем" is no item: the mode stays and the rest loads.
        TShown b(5, kDevBrill, 1);
        b.Panel.LoadNetworkSettings(file);
        // Mode 1 from the read stays selected, and since its fields are enabled the APN and the
        // SMS switch are taken from the file.
        QCOMPARE(C(b, cbDevmodeVanta).ItemIndex, 1);
        QCOMPARE(C(b, eApnVanta).Text, QStringLiteral("not.loaded"));
        QVERIFY(C(b, cbOnOffSmspinVanta).Checked);
    }

    void loadRefusals()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("other.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is readable but has only another device's section, which is a warning; a file
        // that cannot be opened is an error.
        f.write("[Network setting Halden]\nApn=x\n");
        f.close();
        TShown s(5, kDevBrill, 1);
        TVantaMessage m = s.Panel.LoadNetworkSettings(file);
        QCOMPARE(m.Kind, TVantaMessage::Warning);
        QCOMPARE(m.Caption, QStringLiteral("Внимание"));
        QCOMPARE(m.Text, QStringLiteral("В файле конфигурации не обнаружены настройки"));
        // A refused load must leave the panel as it was, with no pending change.
        QVERIFY(!s.Panel.CanWrite());
        m = s.Panel.LoadNetworkSettings(dir.filePath("missing.ini"));
        QCOMPARE(m.Kind, TVantaMessage::Error);
        QCOMPARE(m.Caption, QStringLiteral("Ошибка"));
        // The folder does not exist, so the file cannot be created. The failure has to come back
        // as an error with a text, not as a silent success.
        m = s.Panel.SaveNetworkSettings(dir.filePath("no/such/dir/x.ini"));
        QCOMPARE(m.Kind, TVantaMessage::Error);
        QVERIFY(!m.Text.isEmpty());
    }
};

// Starts only a QCoreApplication: the panel logic uses no widgets, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TestVantaPanel)
#include "test_vanta_panel.moc"
