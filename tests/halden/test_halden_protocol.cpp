// The Halden read and write jobs against the simulated modem: the queries and
// how each reply is taken, the commands and progress positions of a write,
// failures, safe forms, and the link watch.
#include "halden/async_halden.h"
#include "halden_harness.h"
#include "pty_server.h"
#include "shell/detect.h"
#include <QTest>
#include <mutex>

using namespace orven;
using namespace orven::test;
using sim::THaldenModel;

namespace {

// The expected trace of a write: each stage's command (if any) with the step
// it takes, then the stage's progress position, then "AT$SAVE".
QStringList WriteTrace(const QStringList& stageCommands)
{
    // For the stages "" and "AT$BAND=3" the trace is P0, P1, AT$BAND=3, P2, P2, P3, P4, P5,
    // AT$SAVE, P6.
    QStringList t{"P0"};
    for (int k = 1; k <= 5; ++k) {
        // value() gives an empty string beyond the end, so a row may leave out trailing stages
        // without a command.
        const QString c = stageCommands.value(k - 1);
        // A stage with a command reports its position twice, once for the command's step and once
        // for the stage itself. A skipped stage reports it once, so the progress still reaches the
        // end.
        if (!c.isEmpty())
            t << c << QStringLiteral("P%1").arg(k);
        t << QStringLiteral("P%1").arg(k);
    }
    // The save comes last whatever was sent before it, even when no stage had a command.
    return t << "AT$SAVE" << "P6";
}

// Turns numbers and texts alike into a string, so that one "value" column can serve the different
// fields.
QString FieldText(const TSettingsHalden& s, const QString& field)
{
    if (field == "ModemId") return s.ModemId;
    if (field == "Version") return s.Version;
    if (field == "Mode") return s.Mode;
    if (field == "Band") return QString::number(s.Band);
    if (field == "Power") return QString::number(s.Power);
    if (field == "NetKey") return s.NetKey;
    if (field == "Port")
        return QStringLiteral("%1,%2,%3,%4").arg(s.Speed).arg(s.DataBits).arg(s.Parity).arg(s.StopBits);
    // Matches no expected value, so a misspelt field name in a row fails its test.
    return QStringLiteral("?");
}

} // namespace

class TestHaldenProtocol : public QObject {
    Q_OBJECT
    int m_port = 0;
    // Devices are registered under their port name in a shared registry. A new name for each bench
    // keeps a test from meeting the device of an earlier one.
    QString NextPort() { return QStringLiteral("HD-%1").arg(++m_port); }

private slots:
    void initTestCase()
    {
        // Pauses take no time, but their observers still get the nominal lengths, which is how the
        // tests below can check for 100 and 1000 ms.
        Clock::SetPauseScale(0);
        // Timeouts are shortened, not removed, since a silent device must still be waited for.
        Clock::SetTimeoutScale(0.25);
    }

    // Either Halden banner is taken; a Vanta's is refused while the Halden is
    // selected; with another device selected the job goes on.
    void banners_data()
    {
        // The length of the banner selects the device: empty and one character give the two kinds
        // of Halden, anything longer is the banner of a generic modem.
        QTest::addColumn<QByteArray>("banner");
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("status");
        QTest::newRow("HALDENA") << QByteArray() << 6 << true << "Чтение конфигурации завершено успешно";
        QTest::newRow("HALDEN") << QByteArray("b") << 6 << true << "Чтение конфигурации завершено успешно";
        QTest::newRow("Vanta as Halden") << QByteArray("\r\nORVEN-VANTA READY\r\n") << 6 << false
                                         << "Выбрано некорректное устройство";
        // The banner decides what is read, and the selected device matters only for the refusal:
        // position 3 with a Halden answering still reads.
        QTest::newRow("Halden, other device selected") << QByteArray() << 3 << true
                                                       << "Чтение конфигурации завершено успешно";
    }

    void banners()
    {
        QFETCH(QByteArray, banner);
        QFETCH(int, menu);
        QFETCH(bool, reads);
        QFETCH(QString, status);
        const QString port = NextPort();
        // Stays null for the generic modem, which is registered on the port directly.
        std::shared_ptr<THaldenModel> halden;
        if (banner.size() > 1) {
            auto other = std::make_shared<sim::TGenericModel>(banner);
            other->SetBannerDelay(40);
            TPortRegistry::Instance().AddVirtual(port, other);
        } else {
            halden = MakeHalden(banner.isEmpty());
        }
        THaldenBench b(halden, port, menu);
        QCOMPARE(b.Session.Read(), reads);
        QCOMPARE(b.View.Statuses.last(), status);
        // The wait dialog must close once on both outcomes.
        QCOMPARE(b.View.WaitDialogCloses, 1);
        if (reads) {
            // Holds for the row with position 3 as well: the detected device comes from the
            // banner, not from the selection.
            QCOMPARE(b.App.DetectedDevice(), int(kDevHalden));
            // Both the set of queries and their order are compared.
            QCOMPARE(b.Commands(), HaldenReadQueries());
            const TSettingsHalden& r = b.Panel->ReadSettings();
            QCOMPARE(r.ModemId, QStringLiteral("HD0042317"));
            QCOMPARE(r.Version, QStringLiteral("2.4.1 build 77"));
            QCOMPARE(r.Mode, QStringLiteral("ROUTER"));
            QCOMPARE(r.Band, 2);
            QCOMPARE(r.Power, 10);
            QCOMPARE(r.NetKey, QStringLiteral("orven-net.01"));
            // The device reports port values and no meter, so the read selects the last entry, the
            // free settings.
            QCOMPARE(r.MeterIndex, b.Panel->MeterListCount() - 1);
            QCOMPARE(FieldText(r, "Port"), QStringLiteral("9600,8,N,1"));
            QVERIFY(b.Panel->IsEnabled(hc::cbModeHalden));
            QVERIFY(b.Panel->IsEnabled(hc::sSpeedHalden));
            QVERIFY(!b.Panel->Control(hc::bWriteSetHalden).Enabled);
            // After a good read the job keeps running as the link watch, but this does not count
            // as busy.
            QVERIFY(!b.App.Busy());
            // The key never shows in a status text.
            for (const QString& s : b.View.Statuses)
                QVERIFY(!s.contains("orven-net"));
        } else {
            // After a refusal the settings stay closed while the panel as a whole is open again,
            // so another attempt can be made.
            QVERIFY(!b.Panel->IsEnabled(hc::cbModeHalden));
            QVERIFY(b.Panel->Control(hc::pHalden).Enabled);
            QVERIFY(!b.App.Busy());
        }
    }

    // Each reply: taken when it holds its prefix, else the field keeps its default.
    void replies_data()
    {
        // The query names the reply to replace, and line is the full text sent in its place. The
        // other replies stay normal.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // The expected prefix is the name, a colon and a blank. Without it the text is not taken,
        // so "77" does not end up in the field.
        QTest::newRow("MDMID missing") << "MDMID" << "ID 77" << "ModemId" << "";
        QTest::newRow("MDMID empty") << "MDMID" << "MDMID:" << "ModemId" << "";
        // The identifier ends at the first blank, unlike the version two rows below, which keeps
        // its blanks.
        QTest::newRow("MDMID blanks cut") << "MDMID" << "MDMID: 12 34" << "ModemId" << "12";
        QTest::newRow("VERSION missing") << "VERSION" << "VERSION:1.0" << "Version" << "";
        QTest::newRow("VERSION with blanks") << "VERSION" << "VERSION: 1.0 beta" << "Version" << "1.0 beta";
        // Without the colon nothing is taken, and speed, data bits and stop bits stay at -1 with
        // an empty parity.
        QTest::newRow("PORT1 missing") << "PORT1" << "PORT 9600,8,N,1" << "Port" << "-1,-1,,-1";
        // A speed that is not a number costs only the speed. The parts after it are kept, the
        // parity letter in the case it came in.
        QTest::newRow("PORT1 letters") << "PORT1" << "PORT1: x,8,e,2,1,1" << "Port" << "-1,8,e,2";
        QTest::newRow("MODE missing") << "MODE" << "MODE:ROUTER" << "Mode" << "";
        QTest::newRow("BAND missing") << "BAND" << "BND: 2" << "Band" << "-1";
        // A number outside 1 to 3 is kept as read; it is the channel list that then shows no
        // selection.
        QTest::newRow("BAND 0") << "BAND" << "BAND: 0" << "Band" << "0";
        QTest::newRow("BAND 4") << "BAND" << "BAND: 4" << "Band" << "4";
        QTest::newRow("BAND -1") << "BAND" << "BAND: -1" << "Band" << "-1";
        QTest::newRow("BAND x") << "BAND" << "BAND: x" << "Band" << "-1";
        // Power falls back to 0 and not to -1, since -1 is a valid power.
        QTest::newRow("POWER missing") << "POWER" << "PWR: 5" << "Power" << "0";
        QTest::newRow("POWER x") << "POWER" << "POWER: x" << "Power" << "0";
        QTest::newRow("POWER -16") << "POWER" << "POWER: -16" << "Power" << "-16";
        QTest::newRow("NETKEY missing") << "NETKEY" << "KEY: abc" << "NetKey" << "";
        // "NAME: " with nothing after the blank holds an empty value.
        QTest::newRow("NETKEY empty") << "NETKEY" << "NETKEY: " << "NetKey" << "";
        QTest::newRow("MDMID empty after the blank") << "MDMID" << "MDMID: " << "ModemId" << "";
        QTest::newRow("MODE empty") << "MODE" << "MODE: " << "Mode" << "";
        QTest::newRow("BAND empty") << "BAND" << "BAND: " << "Band" << "-1";
    }

    void replies()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, value);
        auto device = MakeHalden();
        device->SetRawReply(query, line);
        THaldenBench b(device, NextPort());
        // A reply that is not understood does not end the read; only its own field keeps the
        // default.
        QVERIFY(b.Session.Read());
        QCOMPARE(FieldText(b.Panel->ReadSettings(), field), value);
        THaldenPanelLogic& p = *b.Panel;
        // Whatever the port reply held, the meter selector shows the free settings.
        QCOMPARE(p.Control(hc::sDeviceHalden).ItemIndex, p.MeterListCount() - 1);
        // Applies to the row without a usable port reply: with no values read, the four selectors
        // must have no selection.
        if (field == "Port" && value.startsWith("-1,-1"))
            for (int id : {hc::sSpeedHalden, hc::sBitHalden, hc::sStopBitHalden, hc::sParityHalden})
                QCOMPARE(p.Control(id).ItemIndex, -1);
        if (field == "Band") {
            const int band = value.toInt();
            // Bands 1 to 3 map to items 0 to 2. Band 0, 4 or -1 leaves the list without a
            // selection.
            QCOMPARE(p.Control(hc::cbChannelHalden).ItemIndex, band >= 1 && band <= 3 ? band - 1 : -1);
            // An odd value from the device is not the user's edit, so it must neither mark the
            // caption nor block a write.
            QVERIFY(!p.Changed().BandChanged && !p.Invalid().BandInvalid);
        }
        if (field == "Power")
            QCOMPARE(p.Control(hc::ePowerHalden).Text, value);
    }

    // A write sends only the changed settings, in order, each before its
    // progress position, and always "AT$SAVE"; a read-back finds them kept.
    void writes_data()
    {
        // Edits are given as "Field=value" and go through the panel, so its checks and marks take
        // part in the test.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("stages");  // the command of each of the five stages ("" none)
        QTest::addColumn<QStringList>("saved");   // NAME=value the device keeps afterwards
        QTest::newRow("mode") << QStringList{"Mode=RS485"} << QStringList{"AT$MODE=RS485"} << QStringList{"MODE=RS485"};
        // The empty first stage keeps the band at its place. The stages are mode, band, power, key
        // and port.
        QTest::newRow("band") << QStringList{"Band=3"} << QStringList{"", "AT$BAND=3"} << QStringList{"BAND=3"};
        QTest::newRow("negative power") << QStringList{"Power=-5"} << QStringList{"", "", "AT$POWER=-5"}
                                        << QStringList{"POWER=-5"};
        QTest::newRow("key") << QStringList{"NetKey=New.Key-9"} << QStringList{"", "", "", "AT$NETKEY=New.Key-9"}
                             << QStringList{"NETKEY=New.Key-9"};
        // Choosing a meter sends its complete port preset in a single command.
        QTest::newRow("meter СПТ-941") << QStringList{"Meter=8"}
                                       << QStringList{"", "", "", "", "AT$PORT1=2400,8,N,1,200,5000"}
                                       << QStringList{"PORT1=2400,8,N,1,200,5000"};
        QTest::newRow("meter ТЭМ-104") << QStringList{"Meter=3"}
                                       << QStringList{"", "", "", "", "AT$PORT1=9600,8,N,1,500,500"}
                                       << QStringList{"PORT1=9600,8,N,1,500,500"};
        // Four parts are given and six are sent: the free settings add 200,5000.
        QTest::newRow("free port") << QStringList{"Port=19200,8,E,2"}
                                   << QStringList{"", "", "", "", "AT$PORT1=19200,8,E,2,200,5000"}
                                   << QStringList{"PORT1=19200,8,E,2,200,5000"};
        QTest::newRow("all") << QStringList{"Mode=MONITOR", "Band=1", "Power=14", "NetKey=k2", "Port=57600,7,O,1"}
                             << QStringList{"AT$MODE=MONITOR", "AT$BAND=1", "AT$POWER=14", "AT$NETKEY=k2",
                                            "AT$PORT1=57600,7,O,1,200,5000"}
                             << QStringList{"MODE=MONITOR", "BAND=1", "POWER=14", "NETKEY=k2", "PORT1=57600,7,O,1,200,5000"};
        // A write without changes sends "AT$SAVE" alone and leaves the device's values as they
        // were.
        QTest::newRow("nothing changed") << QStringList{} << QStringList{} << QStringList{"MODE=ROUTER", "BAND=2"};
    }

    void writes()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, stages);
        QFETCH(QStringList, saved);
        THaldenBench b(MakeHalden(), NextPort());
        QVERIFY(b.Session.Read());
        for (const QString& e : edits)
            QVERIFY2(b.Apply(e), qPrintable(e));
        // With no edits the refusal is empty as well, while CanWrite() is false and the button is
        // off. The session still carries out such a write when it is called directly.
        QCOMPARE(HaldenWriteRefusal(*b.Panel), QString());
        QCOMPARE(b.Panel->CanWrite(), !edits.isEmpty());
        QCOMPARE(b.Panel->Control(hc::bWriteSetHalden).Enabled, !edits.isEmpty());
        // Ends the link watch, whose "AT" polls and pauses would otherwise mix with those of the
        // write.
        b.Session.Stop();
        b.View.Restart();
        QList<int> pauses;
        std::mutex lock;
        // The observer can be called from the job's thread, hence the lock around the shared list.
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        QVERIFY(b.Session.Write());
        // The observer refers to local variables, so it has to be removed before they go out of
        // scope.
        Clock::SetPauseObserver({});
        b.View.TakeCommands();
        QCOMPARE(b.View.Trace, WriteTrace(stages));
        // Counts the stages with a command and adds one for the save. {"", "AT$BAND=3"} gives 2 -
        // 1 + 1 = 2, and the empty list gives 1.
        const int commands = int(stages.size() - stages.count(QString())) + 1;
        // One pause of 100 ms for each command. The round brackets make a list of that many equal
        // entries.
        QCOMPARE(pauses, QList<int>(commands, 100));
        // Marks cleared, Write off, boxes left disabled by the stopped read.
        for (int id : {hc::lModeHalden, hc::lChannelHalden, hc::lPowerHalden, hc::lAccessKeyHalden, hc::Label9})
            QVERIFY(!b.Panel->Control(id).Marked);
        QVERIFY(!b.Panel->Control(hc::bWriteSetHalden).Enabled);
        QVERIFY(!b.Panel->IsEnabled(hc::cbModeHalden));
        QVERIFY(!b.App.Busy());
        // Checks the values the device has saved, so a command that was accepted but not saved
        // would fail here.
        for (const QString& s : saved)
            QCOMPARE(b.Device->SavedValue(s.section('=', 0, 0)), s.section('=', 1));
        for (const QString& s : b.View.Statuses)
            QVERIFY2(!s.contains("New.Key") && !s.contains("=k2"), qPrintable(s));

        // Read back: the restarted device shows what was written.
        b.Device->PowerCycle();
        // A fresh read makes the written values the new baseline for the edits that follow.
        QVERIFY(b.Session.Read());
        // Applying the same edits again must then find no difference. Meter is left out because
        // choosing a predefined meter marks the port even when the values are equal.
        for (const QString& e : edits)
            if (!e.startsWith("Meter") && !e.startsWith("Port"))
                QVERIFY(b.Apply(e));
        QVERIFY(HaldenNothingToWrite(*b.Panel));
    }

    // A failing command ends the write before "AT$SAVE"; a key shows masked.
    void writeFails_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("sent");
        // The commands in the order of the stages. A row expects those up to and including the
        // failing one, so the band row takes the first two.
        const QStringList all{"AT$MODE=RS485", "AT$BAND=2", "AT$POWER=-3", "AT$NETKEY=s3cret.key", "AT$PORT1=2400,8,N,1,200,5000"};
        QTest::newRow("band") << "AT$BAND=2" << "При записи настроек произошла ошибка, команда: AT$BAND=2" << all.mid(0, 2);
        // The status names the failing command, but the key is replaced by asterisks.
        QTest::newRow("key") << "AT$NETKEY=s3cret.key" << "При записи настроек произошла ошибка, команда: AT$NETKEY=****"
                             << all.mid(0, 4);
        QTest::newRow("save") << "AT$SAVE" << "При записи настроек произошла ошибка, команда: AT$SAVE"
                              << all + QStringList{"AT$SAVE"};
    }

    void writeFails()
    {
        QFETCH(QString, errorOn);
        QFETCH(QString, status);
        QFETCH(QStringList, sent);
        auto device = MakeHalden();
        // The simulated device normally holds band 2. Starting from 1 makes the edit "Band=2" a
        // real change with its own command.
        device->SetValue("BAND", "1");
        THaldenBench b(device, NextPort());
        QVERIFY(b.Session.Read());
        for (const char* e : {"Mode=RS485", "Band=2", "Power=-3", "NetKey=s3cret.key", "Meter=8"})
            QVERIFY(b.Apply(e));
        sim::TFaults f;
        f.ErrorOn = errorOn;
        // Set after the read and the edits, so that only the write meets the fault.
        b.Device->SetFaults(f);
        b.Session.Stop();
        // Comes after Stop(), so no late poll of the link watch is counted among the commands
        // sent.
        b.Device->ClearReceived();
        QVERIFY(!b.Session.Write());
        QCOMPARE(b.View.Statuses.last(), status);
        QCOMPARE(b.Commands(), sent);
        for (const QString& s : b.View.Statuses)
            QVERIFY2(!s.contains("s3cret"), qPrintable(s));
        // The mode command was accepted before the failure, but without a successful "AT$SAVE" the
        // device keeps ROUTER as its saved value.
        QCOMPARE(b.Device->SavedValue("MODE"), QStringLiteral("ROUTER"));
        QVERIFY(!b.App.Busy());
        QVERIFY(b.Panel->Control(hc::pHalden).Enabled);
        QVERIFY(!b.Panel->Control(hc::bWriteSetHalden).Enabled);
    }

    // A value the device cannot take, however it reached the pending record,
    // ends the write before its first command and shows nowhere.
    void writeCheckedFirst_data()
    {
        // An empty text or a band of 0 means that the row leaves that setting alone.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("band");
        QTest::newRow("CR LF in key") << "" << "ab\r\nAT$SAVE" << 0;
        QTest::newRow("Cyrillic key") << "" << "секрет" << 0;
        QTest::newRow("61-character key") << "" << QString(61, 'k') << 0;
        QTest::newRow("control character in mode") << "ROUTER\x1b" << "" << 0;
        QTest::newRow("unknown mode") << "BRIDGE" << "" << 0;
        QTest::newRow("band 4") << "" << "" << 4;
    }

    void writeCheckedFirst()
    {
        QFETCH(QString, mode);
        QFETCH(QString, key);
        QFETCH(int, band);
        THaldenBench b(MakeHalden(), NextPort());
        QVERIFY(b.Session.Read());
        // A valid change goes along with the bad value. Power comes before the key in a write, so
        // checking stage by stage would already have sent a command in the key rows.
        QVERIFY(b.Apply("Power=1"));
        // Values and flags are set directly in the pending record, past the panel's own checks, so
        // the write job has to find the bad value itself.
        THaldenChanges& c = b.Panel->Changed();
        TSettingsHalden& next = b.Panel->NewSettings();
        if (!mode.isEmpty()) {
            next.Mode = mode;
            c.ModeChanged = true;
        }
        if (!key.isEmpty()) {
            next.NetKey = key;
            c.KeyChanged = true;
        }
        if (band) {
            next.Band = band;
            c.BandChanged = true;
        }
        b.Session.Stop();
        b.Device->ClearReceived();
        QVERIFY(!b.Session.Write());
        // Not even the valid commands may go out, so the device is never left with half of the
        // settings.
        QVERIFY(b.Device->Received().isEmpty());
        QVERIFY2(b.View.Statuses.last().startsWith(QStringLiteral("Запись не выполнена: недопустимое значение")),
                 qPrintable(b.View.Statuses.last()));
        // The message may say that a value is wrong, but must not repeat the key.
        for (const QString& s : b.View.Statuses)
            QVERIFY(key.isEmpty() || !s.contains(key));
        QVERIFY(!b.App.Busy());
        QVERIFY(!b.App.Link.IsOpen());
    }

    void readEnds_data()
    {
        QTest::addColumn<QString>("errorOn");
        QTest::addColumn<QString>("portLine");
        QTest::addColumn<QString>("status");
        QTest::newRow("query fails") << "AT$MODE?" << "" << "При чтении настроек произошла ошибка, команда: AT$MODE?";
        // A port reply with its prefix but too few parts ends the read, whereas a reply without
        // the prefix merely leaves the defaults.
        QTest::newRow("port reply too short") << "" << "PORT1: 9600,8" << "При чтении настроек произошла ошибка, команда: ";
    }

    void readEnds()
    {
        QFETCH(QString, errorOn);
        QFETCH(QString, portLine);
        QFETCH(QString, status);
        auto device = MakeHalden();
        sim::TFaults f;
        f.ErrorOn = errorOn;
        device->SetFaults(f);
        device->SetRawReply("PORT1", portLine);
        THaldenBench b(device, NextPort());
        QVERIFY(!b.Session.Read());
        // Compares the beginning only, because the second row leaves open which command is named.
        QVERIFY2(b.View.Statuses.last().startsWith(status), qPrintable(b.View.Statuses.last()));
        QVERIFY(!b.Panel->IsEnabled(hc::cbModeHalden));
        QVERIFY(b.Panel->Control(hc::pHalden).Enabled);
        QVERIFY(!b.Panel->Control(hc::bWriteSetHalden).Enabled);
        QVERIFY(!b.App.Busy());
        // A failed read closes the link; after a good one it stays open for the link watch.
        QVERIFY(!b.App.Link.IsOpen());
    }

    // Stopped while waiting for the banner.
    // Each query is followed by its 100 ms pause, and "AT$PORT1?" by a
    // further 100 ms before the next query goes out.
    void readPauses()
    {
        auto device = MakeHalden();
        THaldenBench b(device, NextPort());
        QStringList pauses;  // "queries received so far:pause"
        std::mutex lock;
        // Each pause is noted with the number of queries the device has received by then, which
        // shows where in the sequence it falls.
        Clock::SetPauseObserver([&](int ms) {
            const qsizetype sent = device->Received().size();
            std::lock_guard g(lock);
            // Drops the pauses before the first query and those of the link watch, whose "AT"
            // raises the count above the seven queries.
            if (sent >= 1 && sent <= HaldenReadQueries().size())
                pauses << QStringLiteral("%1:%2").arg(sent).arg(ms);
        });
        // The result is kept and checked only after the observer is removed: a failing QVERIFY
        // returns at once and would leave an observer with references to dead variables.
        const bool read = b.Session.Read();
        Clock::SetPauseObserver({});
        QVERIFY(read);
        // The link watch may have added its "AT" by now, so only the first seven entries are
        // compared.
        QCOMPARE(device->Received().mid(0, 7), HaldenReadQueries());
        std::lock_guard g(lock);
        // "3:100" stands twice because the port query is the third and has the further pause.
        QCOMPARE(pauses, (QStringList{"1:100", "2:100", "3:100", "3:100", "4:100", "5:100", "6:100", "7:100"}));
    }

    void stoppedWhileWaiting()
    {
        auto device = MakeHalden();
        sim::TFaults f;
        // The device sends nothing, so the job stays in its wait for the banner until it is
        // stopped.
        f.Silent = true;
        device->SetFaults(f);
        THaldenBench b(device, NextPort());
        // The job is started by hand because Read() returns the outcome, and the test has to act
        // while the wait is still going on.
        b.Panel->LockPanel();
        b.Session.ReadJob.Start(new TReadConfHaldenThread(b.App, b.Panel));
        // Stopping earlier could end the job before it waits, which would test something else.
        QTRY_VERIFY(b.View.Statuses.contains(QStringLiteral("Установка связи с устройством...")));
        b.Session.Stop();
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Ожидание прервано"));
        QVERIFY(b.Panel->Control(hc::pHalden).Enabled);
        QVERIFY(!b.Panel->Control(hc::bWriteSetHalden).Enabled);
        QVERIFY(!b.App.Busy());
    }

    // The link watch polls "AT" and ends when the link goes: the cable pulled
    // (pseudo-terminal), the device dropping the link, or a stop (a new read,
    // a write, a device or port switch).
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
        auto device = MakeHalden();
        // A pseudo-terminal takes the place of the in-process port here, because a pulled cable
        // needs a port that can disappear.
        sim::TPtyServer server(device);
        QVERIFY(server.Start());
        // The bench gets no device of its own, since the server already holds it. The next line
        // sets it so that the test can look at what was received.
        THaldenBench b(nullptr, server.Path());
        b.Device = device;
        QVERIFY(b.Session.Read());
        QList<int> pauses;
        std::mutex lock;
        Clock::SetPauseObserver([&](int ms) {
            std::lock_guard g(lock);
            pauses << ms;
        });
        // Two polls make sure that at least one full round of pauses has been seen.
        QTRY_VERIFY(b.Device->Received().count("AT") >= 2);
        {
            std::lock_guard g(lock);
            // "AT" with its 100 ms pause, then 1000 ms.
            QVERIFY(pauses.indexOf(1000) >= 0);
            // The observer may have been set in the middle of a round, so the check starts at the
            // first 100 and looks at the pause after it.
            const int first = pauses.indexOf(100);
            QVERIFY(first >= 0 && first + 1 < pauses.size());
            QCOMPARE(pauses[first + 1], 1000);
        }
        Clock::SetPauseObserver({});
        if (how == "pull") {
            server.Pull();
        } else if (how == "drop") {
            sim::TFaults f;
            // Counts from what has been received so far, so the drop falls on the polling and not
            // on the read that is already done.
            f.DropAfter = b.Device->Received().size();
            b.Device->SetFaults(f);
        } else {
            b.Session.Stop();
        }
        // Allows more than the usual five seconds, since a lost link may first show when a poll
        // goes unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(!b.Session.ReadJob.Running(), 10000);
        // The three ways end with the same status and the same state, including a stop on purpose.
        QCOMPARE(b.View.Statuses.last(), QStringLiteral("Соединение с устройством разорвано"));
        // The two settings panels close, but the panel around them stays open for a new read.
        QVERIFY(!b.Panel->Control(hc::pNetworkSetHalden).Enabled);
        QVERIFY(!b.Panel->Control(hc::pSetPortHalden).Enabled);
        QVERIFY(b.Panel->Control(hc::pHalden).Enabled);
        QVERIFY(!b.App.Busy());
        // "Восстановить считанные настройки" opens the boxes again.
        b.Panel->miPrevNetworkSetHaldenClick();
        // The values read are still there after the link is gone, so the boxes can open without a
        // device.
        QVERIFY(b.Panel->IsEnabled(hc::cbModeHalden));
        QVERIFY(b.Panel->IsEnabled(hc::sDeviceHalden));
    }
};

// The application object without a GUI still provides the event loop that the QTRY checks need
// while they wait for a job.
QTEST_GUILESS_MAIN(TestHaldenProtocol)
#include "test_halden_protocol.moc"
