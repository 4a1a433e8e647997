// The Quill panel's rules on the headless logic: what marks a port, when
// the port's lists are usable and when "Записать" is enabled; the reset, the
// shown read, and the command line's field rules.
#include "quill/quill_panel_logic.h"
#include "quill/quill_session.h"
#include "recording_view.h"
#include <QTest>

using namespace orven;
using namespace orven::test;

namespace {

// What the switch held at the last read, as the read job stores it.
const TQuillPortStates kRead = {TQuillPortState{7, 1, 0, 0, 52}, TQuillPortState{9, 1, 2, 0, 52},
                                TQuillPortState{4, 0, 2, 0, 52}, TQuillPortState{13, 1, 0, 1, 52}};

struct TLogic {
    TLogic() : Panel(App)
    {
        App.SetView(&View);
        Panel.EnablePortControls();
    }
    ~TLogic() { App.SetView(nullptr); }
    void Read()
    {
        Panel.ResetFrame();
        Panel.PortState() = kRead;
        Panel.ShowReadSettings();
    }
    TAppCore App;
    TRecordingView View;
    TQuillPanelLogic Panel;
};

TQuillList ListOf(const QString& name)
{
    static const QStringList names{"meter", "speed", "bits", "stop", "parity"};
    return TQuillList(names.indexOf(name));
}

} // namespace

class TestQuillPanel : public QObject {
    Q_OBJECT

private slots:
    void marks_data()
    {
        // Each step "PORT LIST INDEX"; after them, the marked ports, which
        // ports' value lists are usable, and the marked ports that cannot be
        // written (a value list without a selection). "Записать" is on when a
        // port is marked and none is invalid.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QList<int>>("handSet");
        QTest::addColumn<QList<int>>("invalid");
        QTest::newRow("as read") << QStringList{} << QList<int>{} << QList<int>{1, 2, 3, 4} << QList<int>{};
        // Entry 1 ("По умолчанию") is 9600 8N1, the very values port 1 holds:
        // still marked, since the meter type differs from the state.
        QTest::newRow("meter type with the same values") << QStringList{"1 meter 1"} << QList<int>{1}
                                                          << QList<int>{2, 3, 4} << QList<int>{};
        QTest::newRow("meter type") << QStringList{"2 meter 8"} << QList<int>{2} << QList<int>{1, 3, 4} << QList<int>{};
        QTest::newRow("last entry again and the values back")
            << QStringList{"2 meter 8", "2 meter 52", "2 speed 9", "2 parity 2"} << QList<int>{}
            << QList<int>{1, 2, 3, 4} << QList<int>{};
        QTest::newRow("last entry again, values not back") << QStringList{"2 meter 8", "2 meter 52"}
                                                           << QList<int>{2} << QList<int>{1, 2, 3, 4} << QList<int>{};
        QTest::newRow("item 0 is never marked") << QStringList{"3 meter 0", "3 speed 14", "3 bits 1"}
                                                << QList<int>{} << QList<int>{1, 2, 4} << QList<int>{};
        QTest::newRow("by hand") << QStringList{"4 stop 0"} << QList<int>{4} << QList<int>{1, 2, 3, 4} << QList<int>{};
        QTest::newRow("by hand and back") << QStringList{"4 stop 0", "4 stop 1"} << QList<int>{}
                                          << QList<int>{1, 2, 3, 4} << QList<int>{};
        QTest::newRow("two ports") << QStringList{"1 parity 1", "3 meter 20"} << QList<int>{1, 3}
                                   << QList<int>{1, 2, 4} << QList<int>{};
        // An index outside a list leaves no selection, which differs from the
        // state; with no value to send, the port cannot be written.
        QTest::newRow("index outside the list") << QStringList{"1 speed 15"} << QList<int>{1}
                                                << QList<int>{1, 2, 3, 4}
                                                << QList<int>{1};
    }
    void marks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, marked);
        QFETCH(QList<int>, handSet);
        QFETCH(QList<int>, invalid);
        TLogic t;
        t.Read();
        for (const QString& step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            t.Panel.SelectItem(w[0].toInt(), ListOf(w[1]), w[2].toInt());
        }
        for (int p = 1; p <= kQuillPorts; ++p) {
            QCOMPARE(t.Panel.Port(p).Changed, marked.contains(p));
            QCOMPARE(t.Panel.IsEnabled(p, qlSpeed), handSet.contains(p));
            QCOMPARE(t.Panel.ChangedFlags()[p - 1], marked.contains(p));
            QCOMPARE(t.Panel.Port(p).Invalid, invalid.contains(p));
        }
        QCOMPARE(t.Panel.CanWrite(), !marked.isEmpty() && invalid.isEmpty());
        // The state itself changes only by a read or a write.
        QCOMPARE(t.Panel.State(), kRead);
    }

    void portNeverRead_data()
    {
        // No read (or a failed one, which leaves the panel as reset): the
        // steps "LIST INDEX" on port 2; whether the port is then marked and
        // invalid, and "Записать" on.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("last entry, lists empty") << QStringList{"meter 52"} << true << true;
        QTest::newRow("last entry, three lists set") << QStringList{"meter 52", "speed 7", "bits 1", "parity 0"} << true
                                                     << true;
        QTest::newRow("last entry, all four set") << QStringList{"meter 52", "speed 7", "bits 1", "parity 0", "stop 0"}
                                                  << true << false;
        QTest::newRow("a meter type fills them") << QStringList{"meter 52", "meter 8"} << true << false;
        QTest::newRow("back to item 0") << QStringList{"meter 52", "meter 0"} << false << false;
    }
    void portNeverRead()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, marked);
        QFETCH(bool, invalid);
        TLogic t;
        t.Panel.ResetFrame();
        for (const QString& step : steps)
            t.Panel.SelectItem(2, ListOf(step.section(' ', 0, 0)), step.section(' ', 1).toInt());
        QCOMPARE(t.Panel.Port(2).Changed, marked);
        QCOMPARE(t.Panel.Port(2).Invalid, invalid);
        QCOMPARE(t.Panel.CanWrite(), marked && !invalid);
        QCOMPARE(t.Panel.WriteButtonEnabled(), marked && !invalid);
        // The panel as reset: nothing marked or invalid.
        t.Panel.ResetFrame();
        QVERIFY(!t.Panel.Port(2).Changed && !t.Panel.Port(2).Invalid && !t.Panel.CanWrite());
    }

    void meterTypeFillsTheLists_data()
    {
        QTest::addColumn<int>("meter");
        QTest::addColumn<TQuillPortState>("shown");  // speed, bits, parity, stop, meter
        QTest::newRow("СПТ-941: 2400 8N1") << 8 << TQuillPortState{4, 1, 0, 0, 8};
        QTest::newRow("Dorn/Pell: 115200 8N1") << 41 << TQuillPortState{13, 1, 0, 0, 41};
        // "Расширенные настройки" opens the lists as they stand (port 2 read 19200 8E1).
        QTest::newRow("last entry: the lists as they stand") << 52 << TQuillPortState{9, 1, 2, 0, 52};
        QTest::newRow("item 0: the empty entry") << 0 << TQuillPortState{0, 0, 0, 0, 0};
    }
    void meterTypeFillsTheLists()
    {
        QFETCH(int, meter);
        QFETCH(TQuillPortState, shown);
        TLogic t;
        t.Read();
        t.Panel.SelectItem(2, qlDevice, meter);
        QCOMPARE(t.Panel.Choice()[1], shown);
        QCOMPARE(t.Panel.Port(2).OtherEnabled, meter == 52);
    }

    void resetFrame()
    {
        TLogic t;
        t.Read();
        t.Panel.SelectItem(1, qlDevice, 8);
        QVERIFY(t.Panel.CanWrite());
        t.Panel.ResetFrame();
        for (int p = 1; p <= kQuillPorts; ++p) {
            const TQuillPortControls& c = t.Panel.Port(p);
            QCOMPARE(t.Panel.State()[p - 1], (TQuillPortState{-1, -1, -1, -1, 0}));
            QCOMPARE(c.Lists[qlDevice].ItemIndex, 0);
            for (int l = qlSpeed; l < kQuillListCount; ++l)
                QCOMPARE(c.Lists[l].ItemIndex, -1);
            QVERIFY(!c.Changed);
            QVERIFY(!c.OtherEnabled);
        }
        QVERIFY(!t.Panel.CanWrite());
        QVERIFY(t.Panel.CanRead());
    }

    void readingAgainDiscardsMarks()
    {
        TLogic t;
        t.Read();
        t.Panel.SelectItem(2, qlDevice, 8);
        t.Panel.SelectItem(4, qlStopBit, 0);
        t.Read();
        for (int p = 1; p <= kQuillPorts; ++p) {
            QVERIFY(!t.Panel.Port(p).Changed);
            QCOMPARE(t.Panel.Choice()[p - 1], kRead[p - 1]);
        }
        QVERIFY(!t.Panel.CanWrite());
    }

    void portControlsAndLock()
    {
        TLogic t;
        t.Panel.DisablePortControls();
        QVERIFY(!t.Panel.CanRead());
        QVERIFY(!t.Panel.IsEnabled(1, qlDevice));
        t.Panel.EnablePortControls();
        QVERIFY(t.Panel.CanRead());
        QVERIFY(t.Panel.IsEnabled(3, qlDevice));
        // Value lists stay off until the last meter-type entry is chosen.
        QVERIFY(!t.Panel.IsEnabled(3, qlParity));
        t.Panel.SelectItem(3, qlDevice, 52);
        QVERIFY(t.Panel.IsEnabled(3, qlParity));
        // Never read, its lists are empty: nothing to write until they are set.
        QVERIFY(!t.Panel.CanWrite());
        for (TQuillList l : {qlSpeed, qlBit, qlStopBit, qlParity})
            t.Panel.SelectItem(3, l, 1);
        QVERIFY(t.Panel.CanWrite());
        t.Panel.LockPanel();
        QVERIFY(!t.Panel.IsEnabled(3, qlParity));
        QVERIFY(!t.Panel.CanRead() && !t.Panel.CanWrite());
        QVERIFY(t.App.Busy());
        t.Panel.UnlockPanel();
        QVERIFY(!t.App.Busy());
        QVERIFY(t.Panel.CanWrite());
        QCOMPARE(t.View.BusyBegins, 1);
        QCOMPARE(t.View.BusyEnds, 1);
    }

    void commandLineFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");  // empty: taken
        QTest::addColumn<TQuillPortState>("shown");
        const TQuillPortState none;
        QTest::newRow("by hand") << "Port2" << "14400,7,O,2" << QString() << TQuillPortState{8, 0, 1, 1, 52};
        QTest::newRow("parity in lower case") << "Port3" << "1800,8,e,1" << QString()
                                              << TQuillPortState{3, 1, 2, 0, 52};
        QTest::newRow("meter type") << "Port4Meter" << "8" << QString() << TQuillPortState{4, 1, 0, 0, 8};
        // The entry the port already shows is left: its values set by hand stay.
        QTest::newRow("meter type already shown") << "Port3Meter" << "52" << QString()
                                                  << TQuillPortState{4, 0, 2, 0, 52};
        QTest::newRow("speed not in the list") << "Port1" << "110,8,N,1"
                                               << "Port1: скорость только из ряда 300 600 1200 1800 2400 4800 7200 "
                                                  "9600 14400 19200 28800 38400 57600 115200 230400"
                                               << none;
        QTest::newRow("data bits 9") << "Port1" << "9600,9,N,1" << "Port1: биты данных только 7 или 8" << none;
        QTest::newRow("parity M") << "Port1" << "9600,8,M,1" << "Port1: чётность только N, O или E" << none;
        QTest::newRow("stop bits 3") << "Port1" << "9600,8,N,3" << "Port1: стоповые биты только 1 или 2" << none;
        QTest::newRow("three parts") << "Port1" << "9600,8,N"
                                     << "Port1: скорость,биты данных,чётность,стоповые биты, например 19200,8,E,2" << none;
        QTest::newRow("blank inside") << "Port1" << "9600, 8,N,1" << "Port1: биты данных только 7 или 8" << none;
        QTest::newRow("control character") << "Port1" << "9600,8,N,1\r" << "Port1: стоповые биты только 1 или 2" << none;
        QTest::newRow("meter 0") << "Port1Meter" << "0" << "Port1Meter: номер типа прибора учёта от 1 до 52"
                                 << none;
        QTest::newRow("meter 53") << "Port1Meter" << "53" << "Port1Meter: номер типа прибора учёта от 1 до 52"
                                  << none;
        QTest::newRow("meter +8") << "Port1Meter" << "+8" << "Port1Meter: номер типа прибора учёта от 1 до 52"
                                  << none;
        QTest::newRow("port 5") << "Port5" << "9600,8,N,1"
                                << "неизвестное поле Port5 (поля: Port1, Port1Meter, Port2, Port2Meter, Port3, Port3Meter, Port4, Port4Meter)" << none;
        QTest::newRow("port 0 meter") << "Port0Meter" << "1"
                                      << "неизвестное поле Port0Meter (поля: Port1, Port1Meter, Port2, Port2Meter, Port3, Port3Meter, Port4, Port4Meter)"
                                      << none;
    }
    void commandLineFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QFETCH(TQuillPortState, shown);
        TLogic t;
        t.Read();
        QString why;
        QCOMPARE(CheckQuillField(t.Panel, field, value, why), reason.isEmpty());
        QCOMPARE(why, reason);
        const TQuillPortStates before = t.Panel.Choice();
        QCOMPARE(ApplyQuillField(t.Panel, field, value, why), reason.isEmpty());
        QCOMPARE(why, reason);
        bool meter = false;
        const int port = QuillFieldPort(field, meter);
        if (reason.isEmpty())
            QCOMPARE(t.Panel.Choice()[port - 1], shown);
        else
            QCOMPARE(t.Panel.Choice(), before);  // a refused value changes nothing
    }
};

QTEST_GUILESS_MAIN(TestQuillPanel)
#include "test_quill_panel.moc"
