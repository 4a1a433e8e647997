// The Halden panel's rules without a window or a device: change and invalid
// marks, when writing is allowed, the key filters, the port string, the
// command line's field checks and the network-settings file.
#include "halden/halden_panel_logic.h"
#include "halden/halden_session.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::hc;

namespace {

// A panel showing a read, the way the read job hands it over.
struct TShown {
    // tune names one deviation from the standard read: "nokey", "nomode" or "band4"; other text
    // leaves it as it is. With read false the constructor stops after clearing, which gives a
    // panel before its first read.
    explicit TShown(const QString& tune = {}, bool read = true) : Panel(App)
    {
        // 6 is also the position the protocol tests use for a selected Halden.
        App.SelectedDevice = 6;
        Panel.ResetFrame();
        App.Link.SetSelectedPort(QStringLiteral("COM1"));
        Panel.EnablePortControls();
        Panel.ClearSettings();
        if (!read)
            return;
        // The record is filled through the reference, as the panel's own read values. They are the
        // baseline of the tests below: an edit counts as a change when it differs from them.
        TSettingsHalden& r = Panel.ReadSettings();
        r.ModemId = "HD1", r.Version = "2.4", r.Mode = "ROUTER", r.Band = 2, r.Power = 10, r.NetKey = "key1";
        // The last meter entry stands for the free settings, so the port selectors show what was
        // read instead of a meter's preset. The rows below address that entry as 52.
        r.MeterIndex = Panel.MeterListCount() - 1, r.Speed = 9600, r.DataBits = 8, r.StopBits = 1, r.Parity = "N";
        // With an empty key as the value read, an empty key box is no longer a change.
        if (tune == "nokey")
            r.NetKey.clear();
        if (tune == "nomode")
            r.Mode.clear();
        // Band 4 has no item in the channel list, so the read is shown there without a selection.
        if (tune == "band4")
            r.Band = 4;
        // The record has to be complete by now: the two Show calls fill the controls from it, and
        // a value set later needs another Show call, as portStringGaps does.
        Panel.EnablePortLists();
        Panel.ShowReadPort();
        Panel.ShowReadSettings();
    }
    // "mode:1", "band:-1", "power:-5", "key:abc", "meter:8", "speed:6", "bits:0", "stop:1", "parity:2"
    void Do(const QString& step)
    {
        // The argument is everything after the first colon, so "key:" gives an empty text and a
        // key with a line break arrives whole.
        const QString what = step.section(':', 0, 0), arg = step.section(':', 1);
        // Steps named here select an item by its zero-based index, where -1 removes the selection.
        // The remaining steps set a text box.
        static const QMap<QString, int> lists{{"mode", cbModeHalden},   {"band", cbChannelHalden}, {"meter", sDeviceHalden},
                                              {"speed", sSpeedHalden},  {"bits", sBitHalden},      {"stop", sStopBitHalden},
                                              {"parity", sParityHalden}};
        // A name that is neither in the map nor "power" goes to the key box, so a misspelt step
        // would edit the key without any message.
        if (lists.contains(what))
            Panel.SelectItem(lists[what], arg.toInt());
        else
            Panel.SetText(what == "power" ? int(ePowerHalden) : int(eAccessKeyHalden), arg);
    }
    // The order of the names is fixed as Mode, Band, Power, Key, Port, whatever order the edits
    // came in. Expected lists must follow it: "meter:0" then "mode:1" still gives Mode, Port.
    QStringList ChangedNames() const
    {
        // The cast is there to call Changed() from a const method; the flags are only read here.
        const THaldenChanges& c = const_cast<THaldenPanelLogic&>(Panel).Changed();
        QStringList out;
        if (c.ModeChanged) out << "Mode";
        if (c.BandChanged) out << "Band";
        if (c.PowerChanged) out << "Power";
        if (c.KeyChanged) out << "Key";
        if (c.PortChanged) out << "Port";
        return out;
    }
    // Uses the same fixed order as ChangedNames, since the lists are compared element by element.
    QStringList InvalidNames() const
    {
        const THaldenInvalids& iv = Panel.Invalid();
        QStringList out;
        if (iv.ModeInvalid) out << "Mode";
        if (iv.BandInvalid) out << "Band";
        if (iv.PowerInvalid) out << "Power";
        if (iv.KeyInvalid) out << "Key";
        if (iv.PortInvalid) out << "Port";
        return out;
    }
    // The captions shown changed, by the setting they belong to.
    QStringList MarkedNames() const
    {
        QStringList out;
        // The table keeps the order of ChangedNames, so that one expected list serves for the
        // flags and for the captions. The five port selectors share the caption Label9.
        const std::pair<int, const char*> labels[] = {{lModeHalden, "Mode"}, {lChannelHalden, "Band"},
                                                      {lPowerHalden, "Power"}, {lAccessKeyHalden, "Key"},
                                                      {Label9, "Port"}};
        for (auto [id, name] : labels)
            if (Panel.Control(id).Marked)
                out << name;
        return out;
    }
    // App must stay declared before Panel: members are constructed in this order, and Panel is
    // given App in its initialiser. It also means that App is destroyed last.
    TAppCore App;
    THaldenPanelLogic Panel;
};

// Writes under a fixed name, so a second call with the same directory replaces the first file. The
// file is closed when f goes out of scope, before the caller can use the returned name.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString name = dir.filePath(QStringLiteral("halden.ini"));
    QFile f(name);
    // Without the Text flag the bytes go out unchanged, which the rows with a byte order mark and
    // CR LF line ends depend on.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return name;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// with the expected bytes.
QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data", once per row. Each run builds its own TShown, so no edit carries over from row to row.
class TestHaldenPanel : public QObject {
    Q_OBJECT
private slots:
    // Establishes the starting point for the other tests: showing a read is not an edit, so no
    // flag is set and Write stays off.
    void shownReadIsUnchanged()
    {
        TShown s;
        QVERIFY(!s.Panel.CanWrite());
        QVERIFY(s.ChangedNames().isEmpty());
        // List items count from 0: ROUTER is item 0, band 2 is item 1 and 9600 is speed item 5.
        QCOMPARE(s.Panel.Control(cbModeHalden).ItemIndex, 0);
        QCOMPARE(s.Panel.Control(cbChannelHalden).ItemIndex, 1);
        QCOMPARE(s.Panel.Control(ePowerHalden).Text, QStringLiteral("10"));
        QCOMPARE(s.Panel.Control(eAccessKeyHalden).Text, QStringLiteral("key1"));
        QCOMPARE(s.Panel.Control(sDeviceHalden).ItemIndex, s.Panel.MeterListCount() - 1);
        QCOMPARE(s.Panel.Control(sSpeedHalden).ItemIndex, 5);
        QVERIFY(s.Panel.IsEnabled(cbModeHalden) && s.Panel.IsEnabled(sSpeedHalden));
    }

    // The steps run in order and the columns describe the state after the last one. Writing needs
    // a change, no invalid value and a meter other than the placeholder at index 0.
    void rules_data()
    {
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<bool>("canWrite");
        using L = QStringList;
        // The placeholder marks the port as changed without making it invalid. It still blocks
        // writing, even though the changed mode alone would allow it.
        QTest::newRow("placeholder meter keeps Write off") << "" << L{"meter:0", "mode:1"} << L{"Mode", "Port"} << L{} << false;
        // Choosing a predefined meter counts as a port change even when its parameters equal those
        // read.
        QTest::newRow("predefined meter equal to read marks port") << "" << L{"meter:1"} << L{"Port"} << L{} << true;
        // Meter 8 replaces the port values; going back to entry 52 brings the read ones back and
        // clears the mark.
        QTest::newRow("free settings show read, unmarked") << "" << L{"meter:8", "meter:52"} << L{} << L{} << false;
        QTest::newRow("port selector changed") << "" << L{"speed:6"} << L{"Port"} << L{} << true;
        // Speed item 5 is the 9600 that was read, so the comparison with the read clears the mark
        // again.
        QTest::newRow("port selector changed back") << "" << L{"speed:6", "speed:5"} << L{} << L{} << false;
        QTest::newRow("mode changed") << "" << L{"mode:2"} << L{"Mode"} << L{} << true;
        QTest::newRow("mode changed back") << "" << L{"mode:2", "mode:0"} << L{} << L{} << false;
        // Without a mode from the device there is nothing to compare with, so a selection is not
        // taken as a change.
        QTest::newRow("no mode read: nothing marked") << "nomode" << L{"mode:2"} << L{} << L{} << false;
        QTest::newRow("band changed") << "" << L{"band:0"} << L{"Band"} << L{} << true;
        QTest::newRow("band without selection") << "" << L{"band:-1"} << L{"Band"} << L{"Band"} << false;
        // The list already stood without a selection after showing band 4, yet removing the
        // selection by an edit is marked and invalid.
        QTest::newRow("band 4 read, none picked") << "band4" << L{"band:-1"} << L{"Band"} << L{"Band"} << false;
        // -16 is the lowest power taken and 14 the highest, so 15 in a later row is the first
        // value above the range.
        QTest::newRow("power -16") << "" << L{"power:-16"} << L{"Power"} << L{} << true;
        QTest::newRow("power back to read") << "" << L{"power:-5", "power:10"} << L{} << L{} << false;
        // The key filter lets a minus in as the first character, so the box passes through this
        // state while a negative number is typed. It counts as invalid, not as 0.
        QTest::newRow("power only a sign") << "" << L{"power:-"} << L{"Power"} << L{"Power"} << false;
        QTest::newRow("power 15") << "" << L{"power:15"} << L{"Power"} << L{"Power"} << false;
        QTest::newRow("key emptied") << "" << L{"key:"} << L{"Key"} << L{"Key"} << false;
        // An empty key is invalid only as a change. Here it equals the value read, so both marks
        // raised or cleared on the way are gone at the end.
        QTest::newRow("empty key after empty read") << "nokey" << L{"key:abc", "key:"} << L{} << L{} << false;
        // A text set as a whole does not pass the filter for single keys, so the box has to judge
        // its content itself. This row and the next two hold characters that the filter would also
        // refuse.
        QTest::newRow("key pasted with a line break") << "" << L{"key:ab\r\nAT$SAVE"} << L{"Key"} << L{"Key"} << false;
        QTest::newRow("key pasted in Cyrillic") << "" << L{"key:ключ"} << L{"Key"} << L{"Key"} << false;
        QTest::newRow("key with a blank") << "" << L{"key:a b"} << L{"Key"} << L{"Key"} << false;
        // 60 characters is the longest key taken; the next row goes one over.
        QTest::newRow("key of 60") << "" << L{"key:" + QString(60, 'k')} << L{"Key"} << L{} << true;
        QTest::newRow("key of 61") << "" << L{"key:" + QString(61, 'k')} << L{"Key"} << L{"Key"} << false;
        QTest::newRow("two invalid") << "" << L{"key:", "band:-1"} << L{"Band", "Key"} << L{"Band", "Key"} << false;
        // Mending the key clears its invalid mark but leaves it changed, since "x" differs from
        // "key1". The band alone then keeps Write off.
        QTest::newRow("one of two mended") << "" << L{"key:", "band:-1", "key:x"} << L{"Band", "Key"} << L{"Band"} << false;
    }

    void rules()
    {
        QFETCH(QString, tune);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, invalid);
        QFETCH(bool, canWrite);
        TShown s(tune);
        for (const QString& step : steps)
            s.Do(step);
        QCOMPARE(s.ChangedNames(), changed);
        QCOMPARE(s.InvalidNames(), invalid);
        // The captions must tell the same story as the flags, so both are held against one
        // expected list.
        QCOMPARE(s.MarkedNames(), changed);
        QCOMPARE(s.Panel.CanWrite(), canWrite);
        // The button has to follow CanWrite() after each edit, not just when it is pressed.
        QCOMPARE(s.Panel.Control(bWriteSetHalden).Enabled, canWrite);
        QCOMPARE(s.Panel.Control(eAccessKeyHalden).Invalid, invalid.contains("Key"));
        QCOMPARE(s.Panel.Control(cbChannelHalden).Invalid, invalid.contains("Band"));
        // The refusal looks at invalid values and the placeholder meter, not at whether something
        // changed. After "mode changed back" it is empty although CanWrite() is false.
        QCOMPARE(HaldenWriteRefusal(s.Panel).isEmpty(), invalid.isEmpty() && s.Panel.Control(sDeviceHalden).ItemIndex != 0);
    }

    // The meter selector: what it does to the port selectors.
    void meterSelector_data()
    {
        // The meter is the index in the selector; the item indexes expected in the next column
        // follow from the meter's preset.
        QTest::addColumn<int>("meter");
        QTest::addColumn<QList<int>>("lists");  // speed, data bits, stop bits, parity
        QTest::addColumn<bool>("listsOpen");
        QTest::addColumn<QString>("portString");
        // Speed item 3 is 2400, data bits item 1 is 8, stop bits item 0 is 1 and parity item 0 is
        // N, which gives the first four parts of the string.
        QTest::newRow("СПТ-941") << 8 << QList<int>{3, 1, 0, 0} << false << "2400,8,N,1,200,5000";
        QTest::newRow("SA94/2(M)") << 23 << QList<int>{3, 1, 0, 2} << false << "2400,8,E,1,200,5000";
        // Data bits item 0 is 7 and parity item 2 is E, hence "9600,7,E,1".
        QTest::newRow("Энергомера СЭ303") << 43 << QList<int>{5, 0, 0, 2} << false << "9600,7,E,1,200,5000";
        // The four selectors match those of the free settings below. The difference lies in the
        // last two numbers, which come from the meter, and in the selectors being locked.
        QTest::newRow("ТЭМ-104") << 3 << QList<int>{5, 1, 0, 0} << false << "9600,8,N,1,500,500";
        QTest::newRow("free settings") << 52 << QList<int>{5, 1, 0, 0} << true << "9600,8,N,1,200,5000";
    }

    // Starts from a read of 9600,8,N,1, so a preset that was not applied would leave speed item 5
    // behind.
    void meterSelector()
    {
        QFETCH(int, meter);
        QFETCH(QList<int>, lists);
        QFETCH(bool, listsOpen);
        QFETCH(QString, portString);
        TShown s;
        s.Panel.SelectItem(sDeviceHalden, meter);
        // This order must match the lists column: speed, data bits, stop bits, parity.
        const int ids[4] = {sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.Panel.Control(ids[i]).ItemIndex, lists[i]);
            // A predefined meter fixes its port values, so the selectors are open for the free
            // settings alone.
            QCOMPARE(s.Panel.Control(ids[i]).Enabled, listsOpen);
        }
        QCOMPARE(s.Panel.BuildPortString(), portString);
        // The port caption stays enabled even when the selectors beneath it are locked.
        QVERIFY(s.Panel.Control(Label9).Enabled);
    }

    // A selector without a selection gives nothing for its part.
    void portStringGaps()
    {
        TShown s;
        // Neither this speed nor parity "M" has an item, so showing the read again leaves those
        // two selectors without a selection.
        s.Panel.ReadSettings().Speed = 230400;
        s.Panel.ReadSettings().Parity = "M";
        s.Panel.ShowReadPort();
        // The full string would be "9600,8,N,1,200,5000". A missing speed leaves its comma at the
        // front, while a missing parity takes its comma along, so the string starts ",8,1".
        QCOMPARE(s.Panel.BuildPortString(), QStringLiteral(",8,1,200,5000"));
        // A changed port in that state cannot be written.
        s.Panel.SelectItem(sBitHalden, 0);
        QVERIFY(s.Panel.Invalid().PortInvalid);
        QVERIFY(!s.Panel.CanWrite());
    }

    // The caret and selection matter for the power box alone. The length limit is checked in each
    // row to show that the other filters and refused keys leave it at 0.
    void keyFilters_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");     // where the key goes in, or the start of the selection
        QTest::addColumn<int>("selected");  // characters the key replaces
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("maxLength");  // of the power box afterwards
        QTest::newRow("key letter") << "key" << "" << 0 << 0 << "Q" << true << 0;
        QTest::newRow("key dot") << "key" << "" << 0 << 0 << "." << true << 0;
        QTest::newRow("key blank") << "key" << "" << 0 << 0 << " " << false << 0;
        QTest::newRow("key underscore") << "key" << "" << 0 << 0 << "_" << false << 0;
        QTest::newRow("key Cyrillic") << "key" << "" << 0 << 0 << "ж" << false << 0;
        // Backspace arrives as a character too, and refusing it would make the key box impossible
        // to correct.
        QTest::newRow("key backspace") << "key" << "" << 0 << 0 << "\b" << true << 0;
        QTest::newRow("power digit") << "power" << "1" << 1 << 0 << "4" << true << 0;
        // An accepted minus sets the limit to 3, room for a sign and two digits such as "-16".
        QTest::newRow("power minus first") << "power" << "" << 0 << 0 << "-" << true << 3;
        QTest::newRow("power minus before digits") << "power" << "5" << 0 << 0 << "-" << true << 3;
        QTest::newRow("power minus after a digit") << "power" << "5" << 1 << 0 << "-" << false << 0;
        // With nothing selected the key would be inserted and give "--5".
        QTest::newRow("power second minus") << "power" << "-5" << 0 << 0 << "-" << false << 0;
        QTest::newRow("power plus") << "power" << "" << 0 << 0 << "+" << false << 0;
        // The selection covers the old minus, so the result is a single "-" and the key is taken.
        QTest::newRow("power minus over all") << "power" << "-5" << 0 << 2 << "-" << true << 3;
        // Replacing the "1" of "14" gives "-4", which is a number.
        QTest::newRow("power minus over the first digit") << "power" << "14" << 0 << 1 << "-" << true << 3;
        // Replacing the "4" would give "1-", with the sign in the wrong place.
        QTest::newRow("power minus over a later digit") << "power" << "14" << 1 << 1 << "-" << false << 0;
        // The selection leaves the old minus standing, so the result would be "--".
        QTest::newRow("power minus over digits after a minus") << "power" << "-14" << 1 << 2 << "-" << false << 0;
        // 1 and 7 are the ends of the range this filter takes; 0 and 8 below fall just outside it.
        QTest::newRow("band 1") << "band" << "" << 0 << 0 << "1" << true << 0;
        QTest::newRow("band 7") << "band" << "" << 0 << 0 << "7" << true << 0;
        QTest::newRow("band 0") << "band" << "" << 0 << 0 << "0" << false << 0;
        QTest::newRow("band 8") << "band" << "" << 0 << 0 << "8" << false << 0;
        QTest::newRow("band letter") << "band" << "" << 0 << 0 << "a" << false << 0;
    }

    void keyFilters()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selected);
        QFETCH(QString, key);
        QFETCH(bool, allowed);
        QFETCH(int, maxLength);
        TShown s;
        s.Panel.SetText(ePowerHalden, text);
        // at(0) needs a key of at least one character, which each row gives.
        const QChar k = key.at(0);
        // The key and band filters judge the character alone and are static. The power filter
        // needs an object, because it also looks at the text in the box and may set its length
        // limit.
        const bool got = control == "key"     ? THaldenPanelLogic::eAccessKeyHaldenKeyPress(k)
                         : control == "power" ? s.Panel.ePowerHaldenKeyPress(k, caret, selected)
                                              : THaldenPanelLogic::cbChannelHaldenKeyPress(k);
        QCOMPARE(got, allowed);
        QCOMPARE(s.Panel.Control(ePowerHalden).MaxLength, maxLength);
    }

    // The command line's values are judged before any port is opened.
    void commandLineFields_data()
    {
        // Each row is "name=value" as typed on the command line. An expected reason may be just
        // the beginning of the message, as with the unknown field.
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("reason");  // empty: taken
        QTest::newRow("mode") << "mode=CANPROXY" << "";
        // The field name is taken in either case and reported in its proper spelling, but the mode
        // itself must match exactly.
        QTest::newRow("mode lower case") << "Mode=router" << "Mode: только одно из: ROUTER, CANPROXY, RS485, MONITOR";
        QTest::newRow("band 3") << "Band=3" << "";
        QTest::newRow("band 0") << "Band=0" << "Band: целое число от 1 до 3";
        QTest::newRow("power -16") << "Power=-16" << "";
        QTest::newRow("power -17") << "Power=-17" << "Power: целое число от -16 до 14";
        // A fraction is refused, not rounded.
        QTest::newRow("power 1.5") << "Power=1.5" << "Power: целое число от -16 до 14";
        QTest::newRow("key") << "NetKey=a.b-C" << "";
        QTest::newRow("empty key") << "NetKey=" << "NetKey: не может быть пустым";
        QTest::newRow("key with a blank") << "NetKey=a b" << "NetKey: только латинские буквы, цифры, «-» и «.»";
        // The meter is only checked for being a whole number here.
        QTest::newRow("meter") << "Meter=8" << "";
        QTest::newRow("meter word") << "Meter=eight" << "Meter: только целое число";
        // Port takes four parts: speed, data bits, parity, stop bits. The two further numbers of
        // the port string are not given here.
        QTest::newRow("port") << "Port=9600,8,N,1" << "";
        QTest::newRow("port 230400") << "Port=230400,8,N,1" << "Port: скорость не более 115200";
        // The parity letter may be lower case, and the field name too.
        QTest::newRow("port 7 bits odd") << "port=300,7,o,2" << "";
        QTest::newRow("unknown field") << "Channel=1" << "неизвестное поле Channel (поля: ";
    }

    void commandLineFields()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, reason);
        QString why;
        // The value is everything after the first "=", so "NetKey=" passes an empty value and gets
        // its own reason.
        const bool ok = CheckHaldenField(assignment.section('=', 0, 0), assignment.section('=', 1), why);
        QCOMPARE(ok, reason.isEmpty());
        // On success the reason must stay empty, so a caller can rely on either the result or the
        // text.
        QVERIFY2(reason.isEmpty() ? why.isEmpty() : why.startsWith(reason), qPrintable(why));
        // A value taken before the port opens is taken by the shown panel too.
        if (ok && !assignment.startsWith("Meter")) {
            // Fields can be applied only over a read, hence a freshly shown panel for each
            // accepted value.
            TShown s;
            QVERIFY(ApplyHaldenField(s.Panel, assignment.section('=', 0, 0), assignment.section('=', 1), why));
            QVERIFY(s.Panel.Invalid().Any() == false);
        }
    }

    void fieldsNeedARead()
    {
        // Without a read the mode cannot be set, and RS485 is a valid mode, so the refusal comes
        // from the panel's state and not from the value.
        TShown s({}, false);
        QString why;
        QVERIFY(!ApplyHaldenField(s.Panel, "Mode", "RS485", why));
        QCOMPARE(why, QStringLiteral("Mode сейчас не задаётся (нет чтения, или связь потеряна)"));
    }

    // ---- the settings file ------------------------------------------------------------

    void save_data()
    {
        // An empty "before" means that no file exists at the start, not an empty file.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray()
            << QByteArray("[Network setting Halden]\nMode=RS485\nBand=2) 866-868МГц\nPower=-5\nAccessKey=key1\n");
        // The byte order mark, the comment and the other section stay as they are. The new section
        // goes to the end after a blank line and takes over the file's CR LF line ends.
        QTest::newRow("other sections and comments kept")
            << QByteArray("\xEF\xBB\xBF; exported\r\n[Network setting Vanta]\r\nApn=internet\r\n")
            << QByteArray("\xEF\xBB\xBF; exported\r\n[Network setting Vanta]\r\nApn=internet\r\n"
                          "\r\n[Network setting Halden]\r\nMode=RS485\r\nBand=2) 866-868МГц\r\nPower=-5\r\nAccessKey=key1\r\n");
        // Known names are replaced where they stand, so Power stays ahead of Mode, and the unknown
        // Extra is kept. Missing names are added at the end of the section, before [Other].
        QTest::newRow("own section replaced in place")
            << QByteArray("[Network setting Halden]\nPower=1\nMode=ROUTER\nExtra=1\n[Other]\nA=1\n")
            << QByteArray("[Network setting Halden]\nPower=-5\nMode=RS485\nExtra=1\nBand=2) 866-868МГц\nAccessKey=key1\n"
                          "[Other]\nA=1\n");
    }

    void save()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString name = before.isEmpty() ? dir.filePath("new.ini") : WriteFile(dir, before);
        TShown s;
        // Mode item 2 is RS485. Band and key are not edited, so the file gets them as they were
        // read; the band is saved as its item text.
        s.Do("mode:2");
        s.Do("power:-5");
        const THaldenMessage m = s.Panel.SaveNetworkSettings(name);
        QCOMPARE(m.Kind, THaldenMessage::Information);
        QCOMPARE(m.Caption, QStringLiteral("Информация"));
        QCOMPARE(m.Text, QStringLiteral("Настройки успешно сохранены!"));
        // Compared byte for byte, so a change in line ends or name order fails as well.
        QCOMPARE(ReadFile(name), after);
    }

    // Saving does not need a read. The text values come out empty, while the power is a number and
    // shows its default 0.
    void saveWithNothingRead()
    {
        QTemporaryDir dir;
        TShown s({}, false);
        const QString name = dir.filePath("empty.ini");
        QCOMPARE(s.Panel.SaveNetworkSettings(name).Kind, THaldenMessage::Information);
        QCOMPARE(ReadFile(name), QByteArray("[Network setting Halden]\nMode=\nBand=\nPower=0\nAccessKey=\n"));
    }

    void saveFails()
    {
        QTemporaryDir dir;
        TShown s;
        // The directory does not exist and opening a file for writing does not create it, so the
        // save fails on each platform.
        const THaldenMessage m = s.Panel.SaveNetworkSettings(dir.filePath("no-such-dir/x.ini"));
        QCOMPARE(m.Kind, THaldenMessage::Error);
        QCOMPARE(m.Caption, QStringLiteral("Ошибка"));
        QVERIFY(!m.Text.isEmpty());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<bool>("canWrite");
        QTest::addColumn<int>("kind");
        // Each of the four values differs from the standard read. The port is not among the saved
        // settings, so Port appears in no expected list below.
        const QByteArray all = "[Network setting Halden]\nMode=RS485\nBand=3) 868.7-869.2МГц\nPower=-16\nAccessKey=k.2\n";
        QTest::newRow("every value") << all << true << QStringList{"Mode", "Band", "Power", "Key"} << QStringList{} << true
                                     << int(THaldenMessage::Information);
        // Loading counts as editing, not as a new read: values equal to those read leave no mark.
        QTest::newRow("the values read") << QByteArray("[Network setting Halden]\nMode=ROUTER\nBand=2) 866-868МГц\n"
                                                       "Power=10\nAccessKey=key1\n")
                                         << true << QStringList{} << QStringList{} << false << int(THaldenMessage::Information);
        // The band is found by its item text. This one matches no item, so the list ends up
        // without a selection.
        QTest::newRow("band matching no item")
            << QByteArray("[Network setting Halden]\nMode=ROUTER\nBand=4) 900МГц\nPower=10\nAccessKey=key1\n") << true
            << QStringList{"Band"} << QStringList{"Band"} << false << int(THaldenMessage::Information);
        // A missing name loads as an empty value instead of keeping what the panel showed, so
        // "key1" is replaced and the key becomes invalid.
        QTest::newRow("access key missing") << QByteArray("[Network setting Halden]\nMode=ROUTER\nBand=2) 866-868МГц\nPower=10\n")
                                            << true << QStringList{"Key"} << QStringList{"Key"} << false
                                            << int(THaldenMessage::Information);
        // The three missing values are treated the same way, so all four settings end up changed
        // and invalid.
        QTest::newRow("access key the filter refuses")
            << QByteArray("[Network setting Halden]\nAccessKey=мой ключ\n") << true
            << QStringList{"Mode", "Band", "Power", "Key"} << QStringList{"Mode", "Band", "Power", "Key"} << false << int(THaldenMessage::Information);
        // Mode is not listed because no mode was read to compare with. Write stays off although
        // nothing is invalid.
        QTest::newRow("before any read") << all << false << QStringList{"Band", "Power", "Key"} << QStringList{} << false
                                         << int(THaldenMessage::Information);
        // Without its section the load ends before it touches the panel, so the read stays shown
        // and unmarked.
        QTest::newRow("no Halden section") << QByteArray("[Network setting Vanta]\nApn=x\n") << true << QStringList{}
                                           << QStringList{} << false << int(THaldenMessage::Warning);
        QTest::newRow("not a settings file") << QByteArray("\x01\x02\x03 binary") << true << QStringList{} << QStringList{}
                                             << false << int(THaldenMessage::Error);
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, read);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, invalid);
        QFETCH(bool, canWrite);
        QFETCH(int, kind);
        QTemporaryDir dir;
        // The read column decides whether the file is loaded over a shown read or into a cleared
        // panel.
        TShown s({}, read);
        const THaldenMessage m = s.Panel.LoadNetworkSettings(WriteFile(dir, file));
        QCOMPARE(int(m.Kind), kind);
        if (kind == THaldenMessage::Information) {
            QCOMPARE(m.Caption, QString());  // no caption of its own
            QCOMPARE(m.Text, QStringLiteral("Настройки успешно загружены!"));
        } else if (kind == THaldenMessage::Warning) {
            QCOMPARE(m.Caption, QStringLiteral("Внимание"));
            QCOMPARE(m.Text, QStringLiteral("В файле конфигурации не обнаружены настройки"));
        } else {
            QCOMPARE(m.Caption, QStringLiteral("Ошибка"));
        }
        QCOMPARE(s.ChangedNames(), changed);
        QCOMPARE(s.InvalidNames(), invalid);
        QCOMPARE(s.Panel.CanWrite(), canWrite);
    }

    // "Восстановить считанные настройки": the values read, unmarked, boxes open.
    void restore()
    {
        QTemporaryDir dir;
        TShown s;
        // Leaves changed and invalid values behind: band "9" matches no item and the key is empty.
        s.Panel.LoadNetworkSettings(WriteFile(dir, "[Network setting Halden]\nMode=RS485\nBand=9\nPower=3\nAccessKey=\n"));
        // A valid port change, made to see that restoring the network settings does not touch it.
        s.Do("speed:6");
        QVERIFY(s.Panel.Invalid().BandInvalid && s.Panel.Invalid().KeyInvalid);
        // Both panels are disabled first, so that the check for open boxes below can only pass if
        // the click opens them.
        s.Panel.DisablePortPanel();
        s.Panel.DisableNetworkPanel();
        s.Panel.miPrevNetworkSetHaldenClick();
        QCOMPARE(s.ChangedNames(), QStringList{"Port"});  // the port is left as it is
        QCOMPARE(s.InvalidNames(), QStringList{});
        QCOMPARE(s.Panel.Control(cbModeHalden).ItemIndex, 0);
        QCOMPARE(s.Panel.Control(cbChannelHalden).ItemIndex, 1);
        QCOMPARE(s.Panel.Control(ePowerHalden).Text, QStringLiteral("10"));
        QCOMPARE(s.Panel.Control(eAccessKeyHalden).Text, QStringLiteral("key1"));
        // The pending record goes back to -1, meaning no new band, and not to the band 2 that was
        // read.
        QCOMPARE(s.Panel.NewSettings().Band, -1);
        QVERIFY(s.Panel.IsEnabled(cbModeHalden) && s.Panel.IsEnabled(sDeviceHalden));
        // The port change that was left standing is enough to allow a write once the invalid
        // values are gone.
        QVERIFY(s.Panel.CanWrite());
    }
};

// Runs with a QCoreApplication and so needs no display. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHaldenPanel)
#include "test_halden_panel.moc"
