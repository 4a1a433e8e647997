// The ASSV030 core panel's rules without a window or a device: change and
// invalid marks, the SIM PIN rule, the meter and port selectors, when writing
// is allowed, the two mask edits, the key filter, the port string, the
// command line's field checks and the network-settings file.
#include "assv030/assv030_panel_logic.h"
#include "assv030/assv030_session.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::ac;

namespace {

// Steps and checks name a setting, and this map turns the name into its control id. A name must be
// a key here: value() gives 0 for a name it lacks and does not fail. roundTripAndRestore() walks
// the same map, so a field added here is also compared after a save and a load.
const QMap<QString, int>& Edits()
{
    // A function-local static is built on the first call and then reused, so the returned
    // reference stays good for the whole run.
    static const QMap<QString, int> edits{
        {"Apn", eApnAssv30},           {"Server", eServerAssv30},      {"Login", eLoginAssv30},
        {"Password", ePasswordAssv30}, {"Keepalive", eKeepaliveAssv30}, {"CTimeout", eCTimeountAssv30},
        {"ModemId", eImeiAssv30},      {"Abonent", eAbonentAssv30},    {"AbonServer", eAbonentServerAssv30},
        {"AbonTime", eAbonentTimeAssv30}, {"SimPin", eSimpinAssv30}};
    return edits;
}

// A panel showing a read, the way the read job hands it over.
struct TShown {
    // The record is filled by hand instead of by a job. The base is profile 11 on 9600,8,N,1 with
    // the SIM PIN check off; tune then overrides a part of it, and an empty tune keeps the base.
    // The tables judge changes against these values, so altering one here shifts the expected
    // results of many rows.
    explicit TShown(const QString& tune = {}) : Panel(App)
    {
        App.SelectedDevice = 7;
        Panel.ResetFrame();
        App.Link.SetSelectedPort(QStringLiteral("COM1"));
        Panel.EnablePortControls();
        Panel.ClearSettings();
        // r refers to the panel's own record, so the assignments below need no hand-back before
        // the two Show calls.
        TSettingsASSV30& r = Panel.ReadSettings();
        r.ModemId = "30012345", r.Version = "ASSV030 v2.1.07", r.Profile = "11", r.MeterIndex = 11;
        r.Speed = "9600", r.DataBits = "8", r.Parity = "N", r.StopBits = "1";
        r.Apn = "internet", r.Server = "1.2.3.4", r.Keepalive = "60", r.Login = "user", r.Password = "pw";
        r.CTimeout = "10", r.SimPinState = "DISABLED", r.Abonent = "+7(000)111-22-33";
        r.AbonServer = "192.168.001.005", r.AbonTime = "10";
        // The last item of the meter list is the free-settings entry. The tables select it as 52,
        // which means a list of 53 items; a meter added to the list moves this entry, and those
        // rows must move with it.
        const int free = Panel.MeterListCount() - 1;
        if (tune == "serial0") r.ModemId = "0";
        if (tune == "noapn") r.Apn.clear();
        if (tune == "simon") r.SimPinState = "ENABLED";
        if (tune == "simunknown") r.SimPinState = "UNKNOWN";
        if (tune == "free") r.Profile = "99", r.MeterIndex = free;
        if (tune == "profile0") r.Profile = "0", r.MeterIndex = free;
        if (tune == "noprofile") r.Profile.clear(), r.MeterIndex = free;
        if (tune == "noabon") r.Abonent.clear(), r.AbonServer.clear();
        // A byte the device sent that the input guard refuses (one character per byte).
        if (tune == "badlogin") r.Login = QString::fromLatin1("us\x90" "er");
        // This literal can stay in one piece because w is not a hex digit. In the login above, e
        // would join the escape and \x90 would become \x90e, so that string is split in two.
        if (tune == "badpassword") r.Password = QString::fromLatin1("p\x90w");
        // The four port selectors are open for the free entry only: "free", "profile0" and
        // "noprofile" open them, while the base profile 11 keeps them closed.
        if (r.MeterIndex == free)
            Panel.EnablePortLists();
        else
            Panel.DisablePortLists();
        Panel.ShowReadPort();
        // Any mark left by the calls above is dropped before the settings are shown, so the tables
        // count only what their own steps change.
        Panel.Changed() = TAssv30Changes{};
        Panel.ShowReadSettings();
    }
    // "Apn=x" (typed into that edit, masks as the edit holds them), "SimPinOn=1",
    // "meter=8", "speed=6", "bits=0", "stop=1", "parity=2" (list items)
    void Do(const QString& step)
    {
        // The name ends at the first "=" and the rest is the value, so a value may hold "="
        // itself. "Apn=" gives an empty value and empties the field; blanks are kept, which the
        // mask texts depend on.
        const QString what = step.section('=', 0, 0), arg = step.section('=', 1);
        static const QMap<QString, int> lists{{"meter", sDevice1Assv30}, {"speed", sSpeed1Assv30},
                                              {"bits", sBit1Assv30},     {"stop", sStopBit1Assv30},
                                              {"parity", sParity1Assv30}};
        // The number is a list index, not a value: "speed=6" picks the seventh item. "parity=-1"
        // passes -1, which leaves the list with nothing chosen.
        if (lists.contains(what))
            Panel.SelectItem(lists[what], arg.toInt());
        else if (what == "SimPinOn")
            Panel.SetChecked(cbOnOffSimpinAssv30, arg == "1");
        else
            Panel.SetText(Edits().value(what), arg);
    }
    // The names come out in this fixed order, not in the order of the steps, and the tests compare
    // whole lists. Row "placeholder meter" types the APN before it picks the meter, yet must
    // expect "Port", "Apn".
    QStringList ChangedNames()
    {
        const TAssv30Changes& c = Panel.Changed();
        QStringList out;
        if (c.ModemIdChanged) out << "ModemId";
        if (c.PortChanged) out << "Port";
        if (c.ApnChanged) out << "Apn";
        if (c.ServerChanged) out << "Server";
        if (c.KeepaliveChanged) out << "Keepalive";
        if (c.LoginChanged) out << "Login";
        if (c.PasswordChanged) out << "Password";
        if (c.CTimeoutChanged) out << "CTimeout";
        if (c.SimPinChanged) out << "SimPin";
        if (c.AbonentChanged) out << "Abonent";
        if (c.AbonServerChanged) out << "AbonServer";
        if (c.AbonTimeChanged) out << "AbonTime";
        return out;
    }
    // The order differs from ChangedNames(): login and password come before keep-alive here. The
    // port has no invalid flag in this list, so a bad meter choice shows up only through
    // CanWrite().
    QStringList InvalidNames() const
    {
        const TAssv30Invalids& iv = Panel.Invalid();
        QStringList out;
        if (iv.ModemIdInvalid) out << "ModemId";
        if (iv.ApnInvalid) out << "Apn";
        if (iv.ServerInvalid) out << "Server";
        if (iv.LoginInvalid) out << "Login";
        if (iv.PasswordInvalid) out << "Password";
        if (iv.KeepaliveInvalid) out << "Keepalive";
        if (iv.CTimeoutInvalid) out << "CTimeout";
        if (iv.SimPinInvalid) out << "SimPin";
        if (iv.AbonentInvalid) out << "Abonent";
        if (iv.AbonServerInvalid) out << "AbonServer";
        if (iv.AbonTimeInvalid) out << "AbonTime";
        return out;
    }
    // The captions shown changed and the fields shown red, by setting.
    QStringList MarkedNames() const
    {
        // A list of pairs keeps the order written here, where a QMap would sort by key. It has to
        // match the order in ChangedNames(), because rules() compares both with the same expected
        // list.
        static const QList<QPair<int, const char*>> labels{
            {lImeiAssv30, "ModemId"}, {Label6, "Port"}, {lApnAssv30, "Apn"}, {lServerAssv30, "Server"},
            {lKeepaliveAssv30, "Keepalive"}, {lLoginAssv30, "Login"}, {lPasswordAssv30, "Password"},
            {lCTimeoutAssv30, "CTimeout"}, {lSimpinAssv30, "SimPin"}, {lAbonentAssv30, "Abonent"},
            {lAbonentServerAssv30, "AbonServer"}, {lAbonentTimeAssv30, "AbonTime"}};
        QStringList out;
        for (const auto& [id, name] : labels)
            if (Panel.Control(id).Marked)
                out << name;
        return out;
    }
    QStringList RedNames() const
    {
        QStringList out;
        // Same order as InvalidNames(), since rules() holds both against one expected list. A
        // setting added to one of the two must be added to the other at the same place.
        for (const char* name : {"ModemId", "Apn", "Server", "Login", "Password", "Keepalive", "CTimeout", "SimPin",
                                    "Abonent", "AbonServer", "AbonTime"})
            if (Panel.Control(Edits().value(name)).Invalid)
                out << name;
        return out;
    }
    // App must stay declared before Panel: members are initialised in declaration order, and Panel
    // is constructed with a reference to App. Destruction runs the other way round, so App also
    // outlives Panel.
    TAppCore App;
    TAssv030PanelLogic Panel;
};

// A file that cannot be opened gives an empty array, the same as an empty file. saveFile() still
// notices, because it then looks for text at the start of the content.
QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot and calls the matching _data slot first, running the test once
// per row. Tests that need a panel build their own TShown, so no text or mark passes from one row
// to the next.
class TestAssv030Panel : public QObject {
    Q_OBJECT

private slots:
    // The change rule, the validity table, the SIM PIN rule and the selectors.
    void rules_data()
    {
        // A row gives the read to start from, the steps in order and the state after the last one.
        // In these rows canWrite is true when something is changed and nothing is invalid, with
        // one exception: "placeholder meter" has a change and no invalid field but still bars
        // writing.
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<bool>("canWrite");
        using L = QStringList;
        QTest::newRow("read shown") << "" << L{} << L{} << L{} << false;
        // A serial number of 0 is red straight from the read, before anything is typed: validity
        // does not wait for a change. The next row shows that typing a real number clears the red
        // and opens writing.
        QTest::newRow("serial 0 read") << "serial0" << L{} << L{} << L{"ModemId"} << false;
        QTest::newRow("serial 0 read, then typed") << "serial0" << L{"ModemId=30012399"} << L{"ModemId"} << L{} << true;
        QTest::newRow("serial emptied") << "" << L{"ModemId="} << L{"ModemId"} << L{"ModemId"} << false;
        QTest::newRow("serial typed 0") << "" << L{"ModemId=0"} << L{"ModemId"} << L{"ModemId"} << false;
        QTest::newRow("APN emptied") << "" << L{"Apn="} << L{"Apn"} << L{"Apn"} << false;
        // Two rules meet here. A change is judged against the value read, not against the last
        // text, so typing x and deleting it leaves no mark. An empty APN is also accepted when
        // that is what the device reported, whereas emptying one that was read, as in the row
        // above, is invalid.
        QTest::newRow("APN empty read, still empty") << "noapn" << L{"Apn=x", "Apn="} << L{} << L{} << false;
        QTest::newRow("server emptied") << "" << L{"Server="} << L{"Server"} << L{"Server"} << false;
        // Unlike the APN and the server, the login may be emptied: it counts as a change and can
        // be written.
        QTest::newRow("login emptied") << "" << L{"Login="} << L{"Login"} << L{} << true;
        QTest::newRow("password changed") << "" << L{"Password=new"} << L{"Password"} << L{} << true;
        QTest::newRow("keep-alive 65535") << "" << L{"Keepalive=65535"} << L{"Keepalive"} << L{} << true;
        // One past the 16-bit limit of 65535 that the row above still accepts.
        QTest::newRow("keep-alive 65536") << "" << L{"Keepalive=65536"} << L{"Keepalive"} << L{"Keepalive"} << false;
        QTest::newRow("keep-alive abc") << "" << L{"Keepalive=abc"} << L{"Keepalive"} << L{"Keepalive"} << false;
        QTest::newRow("keep-alive emptied") << "" << L{"Keepalive="} << L{"Keepalive"} << L{"Keepalive"} << false;
        // Zero is refused and 1 accepted, so 1 is the lower bound for this wait.
        QTest::newRow("connection wait 0") << "" << L{"CTimeout=0"} << L{"CTimeout"} << L{"CTimeout"} << false;
        QTest::newRow("connection wait 1") << "" << L{"CTimeout=1"} << L{"CTimeout"} << L{} << true;
        // The call time runs from 2 to 30: 1 and 31 are refused here, 2 passes below, and the
        // protocol test writes 30.
        QTest::newRow("call time 1") << "" << L{"AbonTime=1"} << L{"AbonTime"} << L{"AbonTime"} << false;
        QTest::newRow("call time 31") << "" << L{"AbonTime=31"} << L{"AbonTime"} << L{"AbonTime"} << false;
        QTest::newRow("call time 2") << "" << L{"AbonTime=2"} << L{"AbonTime"} << L{} << true;
        // Typing the read value again removes both marks, even after an invalid text in between;
        // with nothing changed, writing closes again.
        QTest::newRow("call time 31, typed back") << "" << L{"AbonTime=31", "AbonTime=10"} << L{} << L{} << false;
        // Two digits of the 123-45-67 part are there and the other places are blank. A phone must
        // be complete or wholly blank.
        QTest::newRow("phone partly typed") << "" << L{"Abonent=+7(916)12 -  -  "} << L{"Abonent"} << L{"Abonent"} << false;
        QTest::newRow("phone complete") << "" << L{"Abonent=+7(916)123-45-67"} << L{"Abonent"} << L{} << true;
        // The blank mask is a valid value and means that the number is to be erased, so it differs
        // from the phone read and can be written. In the next row no phone was read, and the same
        // blank mask is no change.
        QTest::newRow("phone empty mask") << "" << L{"Abonent=+7(   )   -  -  "} << L{"Abonent"} << L{} << true;
        QTest::newRow("phone unread, empty mask") << "noabon" << L{} << L{} << L{} << false;
        QTest::newRow("address blanks in groups") << "" << L{"AbonServer=192.168.  1.  5"} << L{"AbonServer"}
                                                  << L{"AbonServer"} << false;
        QTest::newRow("address group above 255") << "" << L{"AbonServer=300.000.000.001"} << L{"AbonServer"}
                                                 << L{"AbonServer"} << false;
        QTest::newRow("address empty mask") << "" << L{"AbonServer=   .   .   .   "} << L{"AbonServer"} << L{} << true;
        QTest::newRow("address complete") << "" << L{"AbonServer=010.000.000.001"} << L{"AbonServer"} << L{} << true;
        QTest::newRow("PIN on, PIN typed") << "simon" << L{"SimPin=1234"} << L{"SimPin"} << L{} << true;
        // Unticking is a change by itself and needs no PIN, while ticking the box on a device with
        // the check off needs one, as the "no PIN" row below shows.
        QTest::newRow("PIN on, unticked") << "simon" << L{"SimPinOn=0"} << L{"SimPin"} << L{} << true;
        QTest::newRow("PIN on, 3 characters") << "simon" << L{"SimPin=123"} << L{"SimPin"} << L{"SimPin"} << false;
        // Four digits like 1234, which passes above, yet this one value is refused.
        QTest::newRow("PIN on, 7394") << "simon" << L{"SimPin=7394"} << L{"SimPin"} << L{"SimPin"} << false;
        QTest::newRow("PIN off, ticked, no PIN") << "" << L{"SimPinOn=1"} << L{"SimPin"} << L{"SimPin"} << false;
        QTest::newRow("PIN off, ticked, PIN") << "" << L{"SimPinOn=1", "SimPin=4321"} << L{"SimPin"} << L{} << true;
        QTest::newRow("PIN off, ticked and unticked") << "" << L{"SimPinOn=1", "SimPinOn=0"} << L{} << L{} << false;
        // While the box is unticked the PIN text is ignored, so typing one neither marks the field
        // nor opens writing.
        QTest::newRow("PIN off, PIN typed unticked") << "" << L{"SimPin=4321"} << L{} << L{} << false;
        QTest::newRow("PIN unknown, ticked, PIN") << "simunknown" << L{"SimPinOn=1", "SimPin=4321"} << L{"SimPin"}
                                                  << L{} << true;
        // The read showed 9600, which is item 5, so item 6 is a change and going back to 5 in the
        // next row removes it. One selector is enough to mark the whole port.
        QTest::newRow("free settings, one selector") << "free" << L{"speed=6"} << L{"Port"} << L{} << true;
        QTest::newRow("free settings, selector back") << "free" << L{"speed=6", "speed=5"} << L{} << L{} << false;
        QTest::newRow("other meter") << "" << L{"meter=8"} << L{"Port"} << L{} << true;
        // Meter 11 is the one the read showed. Choosing it again brings back both meter and port,
        // and the mark goes.
        QTest::newRow("meter of the profile again") << "" << L{"meter=8", "meter=11"} << L{} << L{} << false;
        // The read already showed the free entry, so returning to it after meter 8 restores the
        // port read and leaves no change.
        QTest::newRow("profile 0, free entry") << "profile0" << L{"meter=8", "meter=52"} << L{} << L{} << false;
        // A choice is a change when the meter or the port it brings differs
        // from what the read showed, whatever profile was reported.
        QTest::newRow("profile 99, free entry") << "free" << L{"meter=8", "meter=52"} << L{} << L{} << false;
        QTest::newRow("no profile read, other meter") << "noprofile" << L{"meter=8"} << L{"Port"} << L{} << true;
        QTest::newRow("no profile read, free entry") << "noprofile" << L{"meter=8", "meter=52"} << L{} << L{} << false;
        // Item 0 is the placeholder at the head of the meter list. It differs from the meter read,
        // so the port is marked, and it blocks the write although no field is red and the APN
        // change alone would be writable.
        QTest::newRow("placeholder meter") << "" << L{"Apn=x", "meter=0"} << L{"Port", "Apn"} << L{} << false;
        QTest::newRow("two invalid") << "" << L{"Keepalive=abc", "AbonTime=1"} << L{"Keepalive", "AbonTime"}
                                     << L{"Keepalive", "AbonTime"} << false;
        // One invalid field bars the whole write; the valid APN is not written on its own.
        QTest::newRow("one invalid, one valid") << "" << L{"Apn=x", "AbonTime=1"} << L{"Apn", "AbonTime"}
                                                << L{"AbonTime"} << false;
        // The input guard: pasted or loaded characters the device cannot take.
        QTest::newRow("ESC in APN") << "" << L{"Apn=a\x1b"} << L{"Apn"} << L{"Apn"} << false;
        QTest::newRow("LF in login") << "" << L{"Login=a\nb"} << L{"Login"} << L{"Login"} << false;
        QTest::newRow("Cyrillic password") << "" << L{"Password=пароль"} << L{"Password"} << L{"Password"} << false;
        QTest::newRow("65-character server") << "" << L{"Server=" + QString(65, 's')} << L{"Server"} << L{"Server"}
                                             << false;
        // The text is four characters long, so the length rule alone would let it through and the
        // character check has to refuse it.
        QTest::newRow("TAB in PIN") << "simon" << L{"SimPin=12\t4"} << L{"SimPin"} << L{"SimPin"} << false;
        // The login and password go with every write: read with a character
        // the guard refuses, they are marked although unchanged.
        QTest::newRow("refused login read") << "badlogin" << L{} << L{} << L{"Login"} << false;
        QTest::newRow("refused login read, APN typed") << "badlogin" << L{"Apn=x"} << L{"Apn"} << L{"Login"} << false;
        QTest::newRow("refused password read, APN typed") << "badpassword" << L{"Apn=x"} << L{"Apn"} << L{"Password"}
                                                          << false;
        QTest::newRow("refused password read, typed over") << "badpassword" << L{"Password=new"} << L{"Password"}
                                                           << L{} << true;
    }

    void rules()
    {
        QFETCH(QString, tune);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, invalid);
        QFETCH(bool, canWrite);
        // A fresh panel for each row; the steps then run in order, because later ones depend on
        // earlier ones, such as ticking the PIN box before typing the PIN.
        TShown s(tune);
        for (const QString& step : steps)
            s.Do(step);
        QCOMPARE(s.ChangedNames(), changed);
        QCOMPARE(s.InvalidNames(), invalid);
        // The same two lists are expected from the flags and from the controls, so a flag set
        // without its caption or field being coloured fails here, and so does the reverse.
        QCOMPARE(s.MarkedNames(), changed);
        QCOMPARE(s.RedNames(), invalid);
        QCOMPARE(s.Panel.CanWrite(), canWrite);
        QCOMPARE(s.Panel.Control(bWriteSetAssv30).Enabled, canWrite);
        // Every changed text is pending; every unchanged one is not.
        const TSettingsASSV30& n = s.Panel.NewSettings();
        // The pending APN is empty unless the field changed, or changed to an empty text. Row "ESC
        // in APN" shows that an invalid text is pending too: what stops it is CanWrite(), not an
        // empty record.
        QCOMPARE(n.Apn.isEmpty(), !changed.contains("Apn") || s.Panel.Control(eApnAssv30).Text.isEmpty());
        // The phone is pending exactly as the edit holds it, brackets and blanks included; it is
        // turned into the device's form later, by AbonentToDevice().
        QCOMPARE(n.Abonent, changed.contains("Abonent") ? s.Panel.Control(eAbonentAssv30).Text : QString());
    }

    // What the SIM PIN rule and the meter selector leave for the write.
    void pending_data()
    {
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("simPin");
        QTest::addColumn<QString>("profile");
        QTest::newRow("PIN typed") << "simon" << QStringList{"SimPin=1234"} << "1234" << "";
        // Unticking replaces the PIN already typed: what remains for the write is "0", not 1234.
        QTest::newRow("PIN unticked") << "simon" << QStringList{"SimPin=1234", "SimPinOn=0"} << "0" << "";
        // A chosen meter is pending as its list index in text form. Choosing the meter of the read
        // again, as in the next row, empties it.
        QTest::newRow("meter 8") << "" << QStringList{"meter=8"} << "" << "8";
        QTest::newRow("meter back") << "" << QStringList{"meter=8", "meter=11"} << "" << "";
        // The free entry is pending as its own index, 52. The code that goes to the device
        // differs: the protocol test expects a free port to be written with profile 99.
        QTest::newRow("free entry, profile 11") << "" << QStringList{"meter=52"} << "" << "52";
    }

    void pending()
    {
        QFETCH(QString, tune);
        QFETCH(QStringList, steps);
        QFETCH(QString, simPin);
        QFETCH(QString, profile);
        TShown s(tune);
        for (const QString& step : steps)
            s.Do(step);
        QCOMPARE(s.Panel.NewSettings().SimPin, simPin);
        QCOMPARE(s.Panel.NewSettings().Profile, profile);
    }

    // The port box's caption: plain on the profile's meter, green when changed.
    void portCaption_data()
    {
        // marked means shown as changed and plain means shown as the profile's own meter. They are
        // not opposites, as the "profile 0, free entry" row has neither. listsOpen follows the
        // chosen entry, not the marks.
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("listsOpen");
        QTest::newRow("profile's meter") << "" << QStringList{"meter=11"} << false << true << false;
        // The selectors stay closed because the chosen meter's row fixes the port; only the free
        // entry lets them be set by hand.
        QTest::newRow("other meter") << "" << QStringList{"meter=8"} << true << false << false;
        QTest::newRow("free entry") << "" << QStringList{"meter=52"} << true << false << true;
        // The read showed this entry already, so it is no change, but it is not a profile's meter
        // either: both flags are false.
        QTest::newRow("profile 0, free entry") << "profile0" << QStringList{"meter=52"} << false << false << true;
        QTest::newRow("free, selector changed") << "free" << QStringList{"parity=2"} << true << false << true;
    }

    void portCaption()
    {
        QFETCH(QString, tune);
        QFETCH(QStringList, steps);
        QFETCH(bool, marked);
        QFETCH(bool, plain);
        QFETCH(bool, listsOpen);
        TShown s(tune);
        for (const QString& step : steps)
            s.Do(step);
        QCOMPARE(s.Panel.Control(Label6).Marked, marked);
        QCOMPARE(s.Panel.Control(Label6).Plain, plain);
        QCOMPARE(s.Panel.IsEnabled(sSpeed1Assv30), listsOpen);
        // The caption itself must stay enabled whether or not the selectors under it are open.
        QVERIFY(s.Panel.Control(Label6).Enabled);
    }

    // Choosing a meter sets the four selectors from its row; the free entry
    // shows the port read. BuildPortString joins them with the row's timing.
    void portString_data()
    {
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("port");
        QTest::newRow("profile's meter СПТ-961") << "" << QStringList{} << "9600,8,N,1,200,5000";
        QTest::newRow("Взлет ТСР-010") << "" << QStringList{"meter=14"} << "19200,8,N,1,200,5000";
        // The last two numbers are the row's timing and vary by meter: 500,500 here against
        // 200,5000 in the two rows above.
        QTest::newRow("ТЭМ-104") << "" << QStringList{"meter=3"} << "9600,8,N,1,500,500";
        // Each step picks a list item: speed 9 is 115200, bits 0 is 7, parity 1 is O and stop 1 is
        // 2. The string puts parity before stop bits, whatever the order of the steps.
        QTest::newRow("free, set by hand") << "free" << QStringList{"speed=9", "bits=0", "stop=1", "parity=1"}
                                           << "115200,7,O,2,200,5000";
        // Meter 14 sets the selectors to 19200. The free entry does not keep that; it puts back
        // the 9600 from the read.
        QTest::newRow("free entry shows the port read") << "" << QStringList{"meter=14", "meter=52"}
                                                        << "9600,8,N,1,200,5000";
        QTest::newRow("no parity chosen") << "free" << QStringList{"parity=-1"} << "9600,8,1,200,5000";
    }

    void portString()
    {
        QFETCH(QString, tune);
        QFETCH(QStringList, steps);
        QFETCH(QString, port);
        TShown s(tune);
        for (const QString& step : steps)
            s.Do(step);
        QCOMPARE(s.Panel.BuildPortString(), port);
    }

    // The two mask edits: what they hold for a text, and what goes to the device.
    void masks_data()
    {
        // phone picks the set of functions under test: true for the phone mask, false for the
        // address mask.
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("valid");
        QTest::newRow("phone complete") << true << "+7(000)111-22-33" << "+7(000)111-22-33" << "+70001112233" << true;
        QTest::newRow("phone empty") << true << "" << "+7(   )   -  -  " << "" << true;
        // The closing blanks are missing from the text, as after a trip through a settings file.
        // Fitting puts them back, so the phone is still partly typed and still invalid.
        QTest::newRow("phone, file trimmed the blanks") << true << "+7(916)12 -  -" << "+7(916)12 -  -  " << "+791612" << false;
        QTest::newRow("phone as keys") << true << "9161234567" << "+7(916)123-45-67" << "+79161234567" << true;
        // Only the digits 9 and 1 are kept and fill the mask from the left. The device form drops
        // brackets, dashes and blanks, which leaves +791.
        QTest::newRow("phone, letters dropped") << true << "a9b1" << "+7(91 )   -  -  " << "+791" << false;
        QTest::newRow("address complete") << false << "192.168.001.005" << "192.168.001.005" << "192.168.001.005" << true;
        QTest::newRow("address empty") << false << "" << "   .   .   .   " << "" << true;
        // The blanks lost at the front belong to the first group, so 1 is moved back to the right
        // end of its three places. The device form turns blanks into zeros, yet the mask itself
        // still counts as invalid.
        QTest::newRow("address, file trimmed the blanks") << false << "1.  2.  3.  4" << "  1.  2.  3.  4"
                                                          << "001.002.003.004" << false;
        // Blanks become zeros where they stand, so "10 " would go out as 100 instead of 010. The
        // validity check refuses the mask, and that keeps such an address from being written.
        QTest::newRow("address typed short") << false << "10 .   .   .   " << "10 .   .   .   " << "100.000.000.000"
                                             << false;
        QTest::newRow("address group 256") << false << "256.000.000.001" << "256.000.000.001" << "256.000.000.001"
                                           << false;
    }

    void masks()
    {
        QFETCH(bool, phone);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        QFETCH(bool, valid);
        QCOMPARE(phone ? FitAbonentMask(text) : FitAbonServerMask(text), shown);
        // The expected mask text is the input here and on the next line, so the conversion and the
        // check are tested apart from the fitting.
        QCOMPARE(phone ? AbonentToDevice(shown) : AbonServerToDevice(shown), sent);
        QCOMPARE(phone ? AbonentMaskValid(shown) : AbonServerMaskValid(shown), valid);
    }

    void phoneKeyFilter_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("0") << QChar('0') << true;
        QTest::newRow("9") << QChar('9') << true;
        // Backspace reaches the filter as a character, so it has to be let through along with the
        // digits or typed digits could not be deleted.
        QTest::newRow("backspace") << QChar('\b') << true;
        QTest::newRow("+") << QChar('+') << false;
        QTest::newRow("a") << QChar('a') << false;
        QTest::newRow("blank") << QChar(' ') << false;
        QTest::newRow("Cyrillic") << QChar(0x0439) << false;
    }

    void phoneKeyFilter()
    {
        QFETCH(QChar, key);
        QFETCH(bool, allowed);
        QCOMPARE(TAssv030PanelLogic::eAbonentAssv30KeyPress(key), allowed);
    }

    // The command line's fields: checked before anything is opened.
    void cliFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        // The name is in lower case on purpose: together with "Apn" in the next row it shows that
        // case does not matter.
        QTest::newRow("Apn") << "apn" << "internet" << true;
        QTest::newRow("Apn with ESC") << "Apn" << "a\x1b" << false;
        QTest::newRow("Password Cyrillic") << "Password" << "пароль" << false;
        QTest::newRow("Keepalive letters") << "Keepalive" << "6x" << false;
        QTest::newRow("Keepalive 6 digits") << "Keepalive" << "100000" << false;
        // Only the ten digits after +7 are given. The prefix is not part of the value, so the "+7"
        // form is refused, as are 11 digits. An empty value is accepted and erases the number.
        QTest::newRow("Abonent digits") << "Abonent" << "0001112233" << true;
        QTest::newRow("Abonent empty") << "Abonent" << "" << true;
        QTest::newRow("Abonent 11 digits") << "Abonent" << "00011122334" << false;
        QTest::newRow("Abonent with plus") << "Abonent" << "+70001112233" << false;
        // Twelve digits, three to a group and without dots; the dotted form is refused.
        QTest::newRow("AbonServer digits") << "AbonServer" << "192168001005" << true;
        QTest::newRow("AbonServer dotted") << "AbonServer" << "192.168.1.5" << false;
        QTest::newRow("SimPinOn 1") << "SimPinOn" << "1" << true;
        QTest::newRow("SimPinOn yes") << "SimPinOn" << "yes" << false;
        QTest::newRow("SimPin 5 characters") << "SimPin" << "12345" << false;
        QTest::newRow("Meter") << "Meter" << "8" << true;
        QTest::newRow("Meter letters") << "Meter" << "x" << false;
        QTest::newRow("Port") << "Port" << "19200,8,N,1" << true;
        QTest::newRow("Port 7E1 230400") << "Port" << "230400,7,E,1" << false;
        QTest::newRow("unknown") << "Apn2" << "x" << false;
    }

    void cliFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QString reason;
        QCOMPARE(CheckAssv30Field(field, value, reason), ok);
        // The reason is filled exactly when the check fails, so a caller can rely on it for the
        // message.
        QCOMPARE(reason.isEmpty(), ok);
        // A refused password must not be repeated in the message that explains the refusal.
        if (!ok && field.startsWith("Pass"))
            QVERIFY(!reason.contains(value));
    }

    // Saving writes the section in its key order, texts as shown.
    void saveFile()
    {
        TShown s("simon");
        s.Do("SimPin=1234");
        // The blanks make this address invalid for writing to the device, yet saving must still
        // succeed: the file takes the fields as they are.
        s.Do("AbonServer=  1.  2.  3.  4");
        QTemporaryDir dir;
        const QString name = dir.filePath("net.ini");
        {
            // The inner block closes the file before the panel opens it. The section written here
            // belongs to another device and must survive, line ends included.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("; kept\r\n[Network setting Vanta]\r\nApn=other\r\n");
        }
        const TAssv30Message m = s.Panel.SaveNetworkSettings(name);
        QCOMPARE(int(m.Kind), int(TAssv30Message::Information));
        QCOMPARE(m.Caption, QStringLiteral("Информация"));
        QCOMPARE(m.Text, QStringLiteral("Настройки успешно сохранены!"));
        const QString text = QString::fromUtf8(ReadAll(name));
        QVERIFY(text.startsWith("; kept\r\n[Network setting Vanta]\r\nApn=other\r\n"));
        const QString section = text.mid(text.indexOf("[Network setting ASSV030]"));
        QStringList keys;
        // The pattern takes both kinds of line end, and mid(1) skips the section header so that
        // only key names are collected.
        for (const QString& line : section.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts).mid(1))
            keys << line.section('=', 0, 0);
        QCOMPARE(keys, (QStringList{"Apn", "Server", "Password", "Login", "Keepalive", "Timeout", "Abonent",
                                    "AbonentTime", "AbonentServer", "SIM", "SIMPin"}));
        QVERIFY(section.contains("Abonent=+7(000)111-22-33"));
        QVERIFY(section.contains("SIM=1"));
        QVERIFY(section.contains("SIMPin=1234"));
    }

    // Loading sets the fields as typing would: marked against what was read.
    void loadFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("invalid");
        // Changes are judged against the base read. Apn, the PIN tick, the phone and the address
        // differ from it; Server, Password, Login and the numbers are equal and stay unmarked. The
        // address has blanks in its groups, so it is also invalid.
        QTest::newRow("all keys")
            << QByteArray("[Network setting ASSV030]\nApn=beeline\nServer=1.2.3.4\nPassword=pw\nLogin=user\n"
                          "Keepalive=60\nTimeout=10\nAbonent=+7(916)123-45-67\nAbonentTime=10\n"
                          "AbonentServer=  1.  2.  3.  4\nSIM=1\nSIMPin=1234\n")
            << int(TAssv30Message::Information) << QStringList{"Apn", "SimPin", "Abonent", "AbonServer"}
            << QStringList{"AbonServer"};
        // A missing key empties its field instead of leaving it as it was. Login, password, phone
        // and address may be empty, so they are only changed; the other four are invalid as well.
        // Apn equals the read and stays unmarked.
        QTest::newRow("keys missing")
            << QByteArray("[Network setting ASSV030]\nApn=internet\n")
            << int(TAssv30Message::Information)
            << QStringList{"Server", "Keepalive", "Login", "Password", "CTimeout", "Abonent", "AbonServer", "AbonTime"}
            << QStringList{"Server", "Keepalive", "CTimeout", "AbonTime"};
        // A file that holds only another device's section gives a warning and leaves the fields
        // untouched; so does the unreadable file in the next row, but with an error.
        QTest::newRow("no section") << QByteArray("[Network setting Halden]\nMode=ROUTER\n")
                                    << int(TAssv30Message::Warning) << QStringList{} << QStringList{};
        QTest::newRow("not INI text") << QByteArray("\x01\x02\x03 binary") << int(TAssv30Message::Error)
                                      << QStringList{} << QStringList{};
        QTest::newRow("Cyrillic login") << QByteArray("[Network setting ASSV030]\nApn=internet\nServer=1.2.3.4\n"
                                                      "Password=pw\nLogin=логин\nKeepalive=60\nTimeout=10\n"
                                                      "Abonent=+7(000)111-22-33\nAbonentTime=10\n"
                                                      "AbonentServer=192.168.001.005\n")
                                        << int(TAssv30Message::Information) << QStringList{"Login"}
                                        << QStringList{"Login"};
    }

    void loadFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, invalid);
        TShown s;
        QTemporaryDir dir;
        const QString name = dir.filePath("net.ini");
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const TAssv30Message m = s.Panel.LoadNetworkSettings(name);
        QCOMPARE(int(m.Kind), kind);
        if (kind == TAssv30Message::Information) {
            QCOMPARE(m.Caption, QString());
            QCOMPARE(m.Text, QStringLiteral("Настройки успешно загружены!"));
        } else if (kind == TAssv30Message::Warning) {
            QCOMPARE(m.Caption, QStringLiteral("Внимание"));
            QCOMPARE(m.Text, QStringLiteral("В файле конфигурации не обнаружены настройки"));
        } else {
            QCOMPARE(m.Caption, QStringLiteral("Ошибка"));
            // The error text is not fixed here; it only has to say something.
            QVERIFY(!m.Text.isEmpty());
        }
        QCOMPARE(s.ChangedNames(), changed);
        QCOMPARE(s.InvalidNames(), invalid);
        // A missing "SIM" reads as unticked.
        QCOMPARE(s.Panel.Control(cbOnOffSimpinAssv30).Checked, content.contains("SIM=1"));
    }

    // Save and load give back the same fields; restore shows what was read.
    void roundTripAndRestore()
    {
        TShown a;
        // Both mask texts are left half filled, with blanks at the ends and inside the groups,
        // since those are what a file could lose. The PIN box is ticked before the PIN is typed so
        // that the PIN counts.
        for (const char* step : {"Apn=apn2", "Server=srv2", "Password=p2", "Login=l2", "Keepalive=30", "CTimeout=5",
                                 "Abonent=+7(916)12 -  -  ", "AbonTime=20", "AbonServer=10 .2  .   .  4", "SimPinOn=1",
                                 "SimPin=9876"})
            a.Do(step);
        QTemporaryDir dir;
        const QString name = dir.filePath("rt.ini");
        QCOMPARE(int(a.Panel.SaveNetworkSettings(name).Kind), int(TAssv30Message::Information));
        TShown b;
        QCOMPARE(int(b.Panel.LoadNetworkSettings(name).Kind), int(TAssv30Message::Information));
        for (int id : Edits())
            if (id != eImeiAssv30)
                QCOMPARE(b.Panel.Control(id).Text, a.Panel.Control(id).Text);
        QCOMPARE(b.ChangedNames(), a.ChangedNames());
        QCOMPARE(b.InvalidNames(), a.InvalidNames());
        // After the restore the PIN box and the PIN are reset by hand. Only then must no change
        // remain, and writing must be closed.
        b.Panel.miPrevNetworkSetASSV030Click();
        b.Panel.SetChecked(cbOnOffSimpinAssv30, false);
        b.Panel.SetText(eSimpinAssv30, QString());
        QCOMPARE(b.ChangedNames(), QStringList{});
        QVERIFY(!b.Panel.CanWrite());
    }

    // Showing the panel: fields emptied, selectors cleared, boxes off until a read.
    void resetFrame()
    {
        TShown s;
        // A change is made first so that the reset has a mark to clear.
        s.Do("Apn=x");
        s.Panel.ResetFrame();
        // An emptied mask edit holds its blank mask, not an empty string.
        QCOMPARE(s.Panel.Control(eAbonentAssv30).Text, kAbonentEmptyMask);
        QCOMPARE(s.Panel.Control(eAbonentServerAssv30).Text, kAbonServerEmptyMask);
        QCOMPARE(s.Panel.Control(eApnAssv30).Text, QString());
        QCOMPARE(s.Panel.Control(sDevice1Assv30).ItemIndex, 0);
        // The meter list falls back to its placeholder, item 0, while a port selector has nothing
        // chosen, -1.
        QCOMPARE(s.Panel.Control(sSpeed1Assv30).ItemIndex, -1);
        QVERIFY(!s.Panel.IsEnabled(eApnAssv30));
        QVERIFY(!s.Panel.IsEnabled(sDevice1Assv30));
        QCOMPARE(s.ChangedNames(), QStringList{});
        QCOMPARE(s.MarkedNames(), QStringList{});
        QVERIFY(!s.Panel.Control(bWriteSetAssv30).Enabled);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestAssv030Panel)
#include "test_assv030_panel.moc"
