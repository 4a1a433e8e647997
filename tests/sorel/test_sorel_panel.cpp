// The rules of the Sorel panel on its headless logic: the enabling stages,
// the meter-type list, the port lists, the signal-test look and the texts.
#include "recording_view.h"
#include "sorel/sorel_panel_logic.h"
#include "line_codes.h"
#include <QLocale>
#include <QTest>

using namespace orven;
using namespace orven::test;

// Drives the panel's logic without a window: a test builds a TPanel, puts a read state and
// settings into it by hand, calls the method that shows them, then checks control flags, list
// entries and texts. TPanel ties an application core, a recording view and the logic together,
// with or without a selected COM port. The order matters in these tests: the read state is set
// before the settings are shown, and only then does a meter choice or a button click take its
// effect. The last pair of functions checks the modem format table on its own, with no panel at
// all.
class TestSorelPanel : public QObject {
    Q_OBJECT

    struct TPanel {
        TPanel(bool port)
        {
            App.SetView(&View);
            if (port)
                App.Link.SetSelectedPort(QStringLiteral("COM3"));
            // The frame is reset with the view already attached. Without a port the port controls
            // are never enabled, so that panel stays as startsLocked checks it.
            Logic.ResetFrame();
            if (port)
                Logic.EnablePortControls();
        }
        // This body runs before the members are destroyed. View goes before App, which was
        // declared first, so App must let go of its view pointer here.
        ~TPanel() { App.SetView(nullptr); }
        TAppCore App;
        TRecordingView View;
        TSorelPanelLogic Logic{App};
    };

private slots:
    void startsLocked()
    {
        TPanel p(false);
        QCOMPARE(p.Logic.ReadStateValue(), int(rsNotRead));
        for (int id : {sc::sDeviceSorel, sc::bReadSetSorel, sc::bWriteSetSorel, sc::bSignalDiagStartSorel,
                       sc::bSignalDiagStopSorel, sc::sSpeedSorel})
            QVERIFY(!p.Logic.IsEnabled(id));
        // The meter list is already filled while it is disabled: placeholder first, advanced
        // settings last.
        const TSorelControlState& meters = p.Logic.Control(sc::sDeviceSorel);
        QCOMPARE(meters.Items.first(), QStringLiteral("Нажать для выбора прибора учета:"));
        QCOMPARE(meters.Items.last(), QStringLiteral("Расширенные настройки"));
        QCOMPARE(meters.Items.size(), p.App.Meters.MeterCount);
        QVERIFY(!p.Logic.CanWrite());
    }

    // After a read, the meter-type list decides what the port lists show and
    // whether writing and the signal test are on.
    void meterChoice_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<int>("meter");  // -1: the last entry
        QTest::addColumn<bool>("listsOpen");
        QTest::addColumn<bool>("write");
        QTest::newRow("a meter") << true << 8 << false << true;
        QTest::newRow("advanced settings") << true << -1 << true << true;
        QTest::newRow("placeholder") << true << 0 << false << false;
        QTest::newRow("no COM port") << false << 8 << false << false;
    }

    void meterChoice()
    {
        QFETCH(bool, port);
        QFETCH(int, meter);
        QFETCH(bool, listsOpen);
        QFETCH(bool, write);
        TPanel p(port);
        p.Logic.ReadState() = rsDefault;
        // Index values 5, 1, 0, 0 stand for 9600 baud, 8 data bits, 1 stop bit, no parity.
        p.Logic.ReadSettings() = TReadSettingsSorel{5, 1, 0, 0, {}, {}, {}, {}, {}, {}, QStringLiteral("0")};
        p.Logic.ShowReadSettings();
        QVERIFY(p.Logic.IsEnabled(sc::sSpeedSorel));  // the read opens the lists
        const int index = meter < 0 ? p.App.Meters.AdvancedIndex() : meter;
        p.Logic.SelectItem(sc::sDeviceSorel, index);
        QCOMPARE(p.Logic.IsEnabled(sc::sSpeedSorel), listsOpen);
        // This is the button's own flag. It does not tell whether the box around the button is on,
        // which notConfiguredWaitsForMeter shows.
        QCOMPARE(p.Logic.Control(sc::bWriteSetSorel).Enabled, write);
        QCOMPARE(p.Logic.Control(sc::bSignalDiagStartSorel).Enabled, write);
        // The placeholder at index 0 has no port settings to compare. The table holds the speed as
        // a value, so the list index is converted first; the other three are indices on both
        // sides.
        if (index > 0) {
            const TStructSetDevice& e = p.App.Meters.MeterTable[index];
            const TSorelPortChoice c = p.Logic.PortChoice();
            QCOMPARE(IndexToSpeed(c.Speed), e.Speed);
            QCOMPARE(c.DataBits, e.DataBitsIndex);
            QCOMPARE(c.StopBits, e.StopBitsIndex);
            QCOMPARE(c.Parity, e.ParityIndex);
        }
    }

    void notConfiguredWaitsForMeter()
    {
        TPanel p(true);
        p.Logic.ReadState() = rsNotConfigured;
        p.Logic.ShowNotConfigured();
        QVERIFY(p.Logic.IsEnabled(sc::sDeviceSorel));
        QVERIFY(!p.Logic.IsEnabled(sc::sSpeedSorel));
        QCOMPARE(p.Logic.PortChoice(), TSorelPortChoice{});
        QVERIFY(!p.Logic.CanWrite());
        p.Logic.SelectItem(sc::sDeviceSorel, 3);
        QVERIFY(p.Logic.CanWrite());
        // The choice sets the test button, but its box stays off until a
        // configured modem has been read.
        QVERIFY(p.Logic.Control(sc::bSignalDiagStartSorel).Enabled);
        QVERIFY(!p.Logic.CanTestSignal());
    }

    void signalLook()
    {
        // The expected texts use a decimal comma, which comes from the default locale. Level 16 of
        // 32 gives 50,00% and error class 1 of 7 gives 14,29%.
        QLocale::setDefault(QLocale(QLocale::Russian));
        TPanel p(true);
        QVERIFY(!p.Logic.bSignalDiagStartSorelClick());  // nothing read: nothing starts
        QVERIFY(!p.App.Busy());
        p.Logic.ReadState() = rsDefault;
        p.Logic.ShowReadSettings();
        p.Logic.ShowImei(QStringLiteral("359876001234567"));
        QVERIFY(p.Logic.bSignalDiagStartSorelClick());
        QVERIFY(p.App.Busy());
        for (int id : {sc::bWriteSetSorel, sc::bReadSetSorel, sc::bSignalDiagStartSorel, sc::bClearIpSorel})
            QVERIFY(!p.Logic.IsEnabled(id));
        QVERIFY(p.Logic.IsEnabled(sc::bSignalDiagStopSorel));
        QCOMPARE(p.Logic.Control(sc::eImeiSorel).Text, QString());
        p.Logic.ShowSignal({QStringLiteral("MTS"), 16, 1, QStringLiteral("010.020.030.040")});
        QCOMPARE(p.Logic.Control(sc::lSignalLevelSorel).Text, QStringLiteral("Уровень сигнала:   50,00%"));
        QCOMPARE(p.Logic.Control(sc::lSignalErrorsSorel).Text, QStringLiteral("Ошибки:   14,29%"));
        QCOMPARE(p.Logic.Control(sc::iRegistrationSorel).Image, 1);
        p.Logic.bSignalDiagStopSorelClick();
        QVERIFY(!p.App.Busy());
        // Stopping frees the application, but the start button comes back with this call.
        p.Logic.SignalTestEnded();
        QVERIFY(p.Logic.IsEnabled(sc::bSignalDiagStartSorel));
        p.Logic.bClearIpSorelClick();
        QCOMPARE(p.Logic.Control(sc::lOperatorSorel).Text, QStringLiteral("Оператор мобильной связи:"));
        QCOMPARE(p.Logic.Control(sc::lSignalLevelSorel).Text, QStringLiteral("Уровень сигнала:"));
        QCOMPARE(p.Logic.Control(sc::pbSignalLevelSorel).Position, 0);
        QCOMPARE(p.Logic.Control(sc::iRegistrationSorel).Image, -1);
        QLocale::setDefault(QLocale::c());
    }

    // The "+ICF" formats the write looks up for the port lists.
    void modemFormats_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("format");
        QTest::newRow("8N2") << 1 << 1 << 0 << 1;
        QTest::newRow("8O1") << 1 << 0 << 1 << 2;
        // 8O1 and 8E1 share format 2, so the format number alone does not carry the kind of
        // parity.
        QTest::newRow("8E1") << 1 << 0 << 2 << 2;
        QTest::newRow("8N1") << 1 << 0 << 0 << 3;
        QTest::newRow("7N2") << 0 << 1 << 0 << 4;
        QTest::newRow("7E1") << 0 << 0 << 2 << 5;
        QTest::newRow("7N1") << 0 << 0 << 0 << 6;
        // Zero means that the table has no format for the combination.
        QTest::newRow("7O2: none") << 0 << 1 << 1 << 0;
        QTest::newRow("8E2: none") << 1 << 1 << 2 << 0;
    }

    void modemFormats()
    {
        QFETCH(int, bits);
        QFETCH(int, stop);
        QFETCH(int, parity);
        QFETCH(int, format);
        QCOMPARE(FindModemFormat(MakeModemFormats(), bits, stop, parity), format);
    }
};

QTEST_GUILESS_MAIN(TestSorelPanel)
#include "test_sorel_panel.moc"
