// orven-cli run as scripts run it: the meter-type table with the numbers the
// write verbs take, the prompt to restart the device when a read waits for
// its banner, and the header line of the signal test's text output.
#include "cli_process.h"
#include "line_codes.h"
#include "shell/meter_table.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orven;

// The slots run the real program and judge its exit code, standard output and error output.
// Results are expected on standard output, prompts on the error output, so scripts can parse the
// first undisturbed.
class TestCliShell : public QObject {
    Q_OBJECT
    QString m_bin;

private slots:
    // Runs once before the other slots; if the program is not found, none of them runs.
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
    }

    // The numbers are those of the panels' lists: the table's index, 1 the
    // first type, the last one the settings given by hand.
    void metersListsTheTable()
    {
        // The table is built in the test as well, so the program's listing can be checked against
        // the same source entry by entry.
        TMeterTable table;
        table.Build();
        const test::TCliRun text = test::RunCli(m_bin, {"meters"});
        QCOMPARE(text.code, 0);
        const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
        // MeterCount includes index 0, which is not listed. The header takes its place in the
        // count: types 1 to 52 and one header make 53 lines.
        QCOMPARE(lines.size(), table.MeterCount);  // the header and one line per type
        QVERIFY(lines[0].startsWith(QStringLiteral("Номер\tТип прибора учета\t")));
        // Written out in full, so a change in the table itself is noticed and not just a mismatch
        // between table and listing.
        QCOMPARE(lines[1], QStringLiteral("1\tПо умолчанию\t9600\t8\tN\t1\t200\t5000"));
        QCOMPARE(lines.last(), QStringLiteral("52\tРасширенные настройки\t9600\t8\tN\t1\t200\t5000"));
        // An entry from the middle with 7 data bits and even parity, unlike the 8N1 of the first
        // and last.
        QVERIFY(lines.contains(QStringLiteral("43\tЭнергомера СЭ303\t9600\t7\tE\t1\t200\t5000")));

        const test::TCliRun json = test::RunCli(m_bin, {"meters", "--json"});
        QCOMPARE(json.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        // JSON has no header, so there is one row fewer than MeterCount.
        QCOMPARE(rows.size(), table.MeterCount - 1);
        for (int i = 1; i < table.MeterCount; ++i) {
            // Rows count from 0 and types from 1, so type 1 is in row 0.
            const QJsonObject o = rows[i - 1].toObject();
            const TStructSetDevice& m = table.MeterTable[i];
            QCOMPARE(o.value("Number").toInt(), i);
            QCOMPARE(o.value("Name").toString(), m.Name);
            QCOMPARE(o.value("Speed").toInt(), m.Speed);
            // The table keeps list positions for data and stop bits; the program prints the real
            // numbers, hence the conversion.
            QCOMPARE(o.value("DataBits").toInt(), IndexToDataBits(m.DataBitsIndex));
            QCOMPARE(o.value("StopBits").toInt(), IndexToStopBits(m.StopBitsIndex));
            // True for a single row, the settings given by hand.
            QCOMPARE(o.value("ByHand").toBool(), i == table.AdvancedIndex());
        }
        // Refused: a stray option.
        QCOMPARE(test::RunCli(m_bin, {"meters", "--jsn"}).code, 2);
    }

    void restartPromptWhenWaitingForTheBanner_data()
    {
        // The simulator's model is kept apart from the arguments because detect is run without
        // --device.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("Vanta read") << "vanta" << QStringList{"read", "--device", "vanta"} << true;
        QTest::newRow("Halden read") << "halden" << QStringList{"read", "--device", "halden"} << true;
        QTest::newRow("detect") << "assv030" << QStringList{"detect"} << true;
        QTest::newRow("Sorel read (a scan, no banner)") << "sorel" << QStringList{"read", "--device", "sorel"} << false;
    }

    void restartPromptWhenWaitingForTheBanner()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, args);
        QFETCH(bool, prompt);
        test::TSimProcesses sims;
        const QString port = sims.Start(m_bin, model);
        QVERIFY(!port.isEmpty());
        const test::TCliRun r = test::RunCli(m_bin, args + QStringList{"--port", port});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Empty lines are kept, so the neighbouring positions checked below are those of the real
        // output.
        const QStringList lines = r.err.split('\n');
        // The whole line must match; indexOf gives -1 when it is absent, which is what the Sorel
        // row expects.
        const int wait = lines.indexOf(QStringLiteral("Установка связи с устройством..."));
        QCOMPARE(wait >= 0, prompt);
        // Exactly one prompt, not one per attempt, and none where no banner is awaited.
        QCOMPARE(lines.count(QStringLiteral("Перезагрузите устройство!!!")), prompt ? 1 : 0);
        // The prompt must come directly after the waiting line. If that line is the last one,
        // value() returns an empty string and the comparison fails without reading past the end.
        if (prompt)
            QCOMPARE(lines.value(wait + 1), QStringLiteral("Перезагрузите устройство!!!"));
    }

    // The header names the tab-separated columns; --json stays one object per line.
    void signalHasAHeaderLine()
    {
        test::TSimProcesses sims;
        const QString port = sims.Start(m_bin, "assv030-fw");
        QVERIFY(!port.isEmpty());
        const QStringList device{"--device", "assv030-fw", "--port", port};
        test::TCliRun r = test::RunCli(m_bin, QStringList{"write", "--line", "19200,8,n,1"} + device);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = test::RunCli(m_bin, QStringList{"signal", "--count", "2"} + device);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Two measurements and the header.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Оператор\tУровень\tОшибки\tУровень, %\tОшибки, %\tdBm\tIP-адрес"));
        // Seven columns mean six tabs, in the header and in each measurement alike, so no field
        // may be dropped when it is empty.
        for (const QString& line : lines)
            QCOMPARE(line.count('\t'), 6);
        // One measurement only: two objects on two lines would not parse as a single JSON
        // document. The check also shows that no header is printed before the object.
        r = test::RunCli(m_bin, QStringList{"signal", "--count", "1", "--json"} + device);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QJsonDocument::fromJson(r.out.toUtf8()).isObject());
    }
};

QTEST_GUILESS_MAIN(TestCliShell)
#include "test_cli_shell.moc"
