// orven-cli batch, run as a script runs it, against simulated devices served
// from this process over real pseudo-terminals: a plan of every family, the
// same plan again, devices that fail their own line only, plans refused
// before any port opens, comments, lines at once, lines the system gives no
// thread, and Ctrl-C in the middle of a batch.
#include "cli_process.h"
#include "models.h"
#include "pty_server.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <vector>

using namespace orven;
using sim::TFaults;
using sim::TPtyServer;

namespace {

// A device of the plan: the simulator's model, its --device name and what
// the plan sets on it.
struct TPlanDevice {
    const char* Model;
    // Goes into the plan's device column as it stands. The second entry pairs the model
    // "vanta-lite" with the device name "Vanta-Lite", so the everyFamily runs also need a name in
    // mixed case to be accepted.
    const char* Device;
    // Pairs are joined by ";" and a value may hold commas, as in "Port3=9600,8,N,1". A CSV row
    // must therefore put this text in quotes, and the JSON form splits it at ";".
    const char* Set;  // the set column
};

// Every family, with one change each that its write verb takes.
const TPlanDevice kEveryFamily[] = {
    {"vanta", "vanta", "Apn=batch.apn;Server=10.1.2.3"},
    {"vanta-lite", "Vanta-Lite", "Apn=lite.apn"},
    {"brill", "brill", "Keepalive=45"},
    {"quill", "quill", "Port3=9600,8,N,1"},
    {"halden", "halden", "Mode=RS485;Power=-16"},
    {"assv030", "assv030", "Apn=core.apn"},
    {"sorel", "sorel", "Meter=8"},
    {"enfora", "enfora", "Meter=8"},
    {"assv030-fw", "assv030-fw", "Meter=8"},
};

} // namespace

// A test serves its devices with Serve, writes the port paths into a plan with WriteFile, runs the
// CLI with Batch, then compares two views: what the CLI reported, through Results, and what the
// devices were sent, through Received. The port path is the key that joins them, so a port must
// stand once in a plan.
class TestBatchCli : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    // Set once by initTestCase and read by every run of orven-cli in this class.
    QString m_bin;
    // Kept in step with m_servers: index i in both lists is one device. Received depends on that,
    // so add to both or to neither.
    std::vector<std::shared_ptr<sim::TDeviceModel>> m_models;
    std::vector<std::unique_ptr<TPtyServer>> m_servers;
    // Lives as long as the test object, so plans and reports stay on disk between tests. WriteFile
    // opens with WriteOnly, which cuts an existing file to nothing, so a name used again by the
    // next data row starts empty.
    QTemporaryDir m_dir;

    // A simulated `model` with `faults` on a pseudo-terminal; its path.
    QString Serve(const QString& model, const TFaults& faults = {})
    {
        // A model name the simulator doesn't know gives null here and an empty path to the caller.
        // Callers check for the empty path before they put it in a plan.
        auto device = sim::CreateModel(model);
        if (!device)
            return {};
        device->SetBannerDelay(20);
        // The faults are set before the server starts, so the port is not open at any moment
        // without them.
        device->SetFaults(faults);
        auto server = std::make_unique<TPtyServer>(device);
        if (!server->Start())
            return {};
        // Reached only after a successful Start. A failed server leaves both lists untouched, and
        // their indexes still match.
        m_models.push_back(device);
        m_servers.push_back(std::move(server));
        // `server` was emptied by the move above, so the path has to be read from the list.
        return m_servers.back()->Path();
    }
    // Returns the full path, or an empty string when the file can't be opened or takes fewer bytes
    // than given. The QFile closes as the method returns, so the bytes are flushed before
    // orven-cli is started on the path.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // Puts the verb first; `args` begin with the plan's path, followed by options. The exit codes
    // the tests below rely on are 0 when no line failed, 1 when a line failed, was refused or was
    // stopped, and 2 when the plan or report was refused before the start.
    TRun Batch(const QStringList& args) { return orven::test::RunCli(m_bin, QStringList{"batch"} + args); }
    // The summary's lines by port: {result, changed fields, reason}.
    static QHash<QString, QJsonObject> Results(const TRun& r)
    {
        QHash<QString, QJsonObject> byPort;
        // Output that isn't a JSON array gives an empty hash rather than an error, and looking up
        // an absent port gives an empty object. Either way the callers' comparisons with an
        // expected "Result" fail and print the output. Two lines for one port would leave the
        // later one.
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).array())
            byPort.insert(v.toObject().value("Port").toString(), v.toObject());
        return byPort;
    }
    // Commands the simulated device on `path` has received.
    QStringList Received(const QString& path) const
    {
        // The position of the path among the servers picks the model at the same position.
        for (size_t i = 0; i < m_servers.size(); ++i)
            if (m_servers[i]->Path() == path)
                return m_models[i]->Received();
        // An unknown path looks just like a device that received nothing. A test that proves
        // silence with isEmpty() must pass a path that Serve returned.
        return {};
    }

private slots:
    // Qt Test runs this once before the tests, and a failure here keeps them from running, so a
    // wrong folder shows as one clear message instead of a failure in every test.
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
        QVERIFY(m_dir.isValid());
    }

    // Qt Test calls this after each test function and after each data row, so every row starts
    // with no ports served and with empty command logs.
    void cleanup()
    {
        // The servers are destroyed before the list lets go of the models they were built on.
        m_servers.clear();
        m_models.clear();
    }

    // Every family in one plan, as a spreadsheet or a script saves it: each
    // line written, then the same plan again writes nothing.
    void everyFamily_data()
    {
        // The value chooses how the rows are built and is also the plan file's extension, giving
        // every-family.csv, every-family.semicolon and every-family.jsonl.
        QTest::addColumn<QString>("format");
        QTest::newRow("CSV with a byte-order mark and CRLF") << "csv";
        QTest::newRow("CSV with ; between columns") << "semicolon";
        QTest::newRow("JSON lines") << "jsonl";
    }
    void everyFamily()
    {
        QFETCH(QString, format);
        // The byte-order mark is three bytes before "port". The literal works because "p" is no
        // hex digit: a column name starting with a to f would be swallowed by the \xBF escape. The
        // semicolon header is capitalised, so column names must match whatever their case, and
        // JSON lines have no header.
        QByteArray plan = format == "csv" ? QByteArray("\xEF\xBB\xBFport,device,settings,set\r\n")
                          : format == "semicolon" ? QByteArray("Port;Device;Set\r\n")
                                                  : QByteArray();
        // Filled in the order of kEveryFamily, which the fixed indexes below depend on: ports[0]
        // is vanta and ports[4] is halden. Reordering the table means changing them.
        QStringList ports;
        for (const TPlanDevice& d : kEveryFamily) {
            const QString port = Serve(d.Model);
            QVERIFY2(!port.isEmpty(), d.Model);
            ports << port;
            // The header has four columns, so the empty settings column must be kept: a row reads
            // port,device,,"set".
            if (format == "csv")
                plan += QStringLiteral("%1,%2,,\"%3\"\r\n").arg(port, d.Device, d.Set).toUtf8();
            else if (format == "semicolon")
                plan += QStringLiteral("%1;%2;\"%3\"\r\n").arg(port, d.Device, d.Set).toUtf8();
            else
                plan += QJsonDocument(QJsonObject{{"port", port}, {"device", d.Device},
                                                  {"set", QJsonArray::fromStringList(QString(d.Set).split(';'))}})
                            .toJson(QJsonDocument::Compact)
                        + "\n";
        }
        const QString path = WriteFile("every-family." + format, plan);
        const TRun first = Batch({path, "--json"});
        QVERIFY2(first.code == 0, qPrintable(first.err + first.out));
        const QHash<QString, QJsonObject> written = Results(first);
        // Together with the loop below this shows one result for each port: none missing, none
        // extra.
        QCOMPARE(written.size(), ports.size());
        for (const QString& port : ports)
            QVERIFY2(written[port]["Result"] == "written", qPrintable(port + ": " + first.out));
        QVERIFY(Received(ports[0]).contains("AT$APN=batch.apn"));
        QVERIFY(Received(ports[4]).contains("AT$MODE=RS485"));
        // Not on a terminal: one line per event, naming the port.
        QVERIFY2(first.err.contains(ports[0] + " vanta: записано"), qPrintable(first.err));
        QVERIFY(first.err.contains("batch: ожидание перезагрузки устройств"));
        QVERIFY2(first.err.contains(ports[0] + " vanta: Перезагрузите устройство!!!"), qPrintable(first.err));

        // The devices are still served and hold what the first run wrote, which is what makes the
        // second run a test of writing nothing. Its table goes both to standard output and to the
        // report file.
        const TRun again = Batch({path, "--report", m_dir.filePath("again.txt")});
        QVERIFY2(again.code == 0, qPrintable(again.err + again.out));
        // The Sorel family sends its fixed block (the network profile) on
        // every write; the others send nothing the device already holds.
        for (const QString& port : ports)
            QVERIFY2(again.out.contains(QRegularExpression("\n" + QRegularExpression::escape(port)
                                                           + " +\\S+ +(нечего записывать |записано +только постоянный блок )")),
                     qPrintable(again.out));
        // Opened without Text mode, so line ends aren't converted and the report must equal
        // standard output exactly.
        QFile report(m_dir.filePath("again.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()), again.out);

        // The JSON keeps the words scripts read, whatever the text table says.
        const TRun json = Batch({path, "--json"});
        QVERIFY2(json.code == 0, qPrintable(json.err + json.out));
        const QHash<QString, QJsonObject> held = Results(json);
        // Counts the lines that took the fixed-block branch. Without the check after the loop, the
        // test would also pass if every line said "nothing to write" and the wording for the fixed
        // block were not looked at.
        int fixedBlocks = 0;
        for (const QString& port : ports) {
            const QJsonObject line = held[port];
            const bool fixedBlock = line["Result"] == "written";
            QVERIFY2(fixedBlock || line["Result"] == "nothing to write", qPrintable(port + ": " + json.out));
            // For a fixed-block write, "Changed" holds this one phrase in place of field names;
            // for a line with nothing to write it is an empty array.
            QCOMPARE(line["Changed"].toArray(), fixedBlock ? QJsonArray{"the fixed block only"} : QJsonArray{});
            fixedBlocks += fixedBlock;
        }
        QVERIFY2(fixedBlocks > 0, qPrintable(json.out));
    }

    // A silent, a flooding, a refusing and an unplugged device fail their own
    // lines, a value the panel refuses after the read (a working mode a
    // Brill lacks) refuses its line; the others are written.
    void faultyDevices()
    {
        // Each variable sets one fault and leaves the rest at their defaults, so a failed line has
        // one cause.
        TFaults silent, flood, refuse, dropped;
        silent.Silent = true;
        flood.FloodLines = true;
        // Must be the exact command that the assv030 line below leads to: its "Apn=refused.apn" is
        // sent as "AT$APN=refused.apn". Change one and the other has to follow.
        refuse.ErrorOn = "AT$APN=refused.apn";
        dropped.DropAfter = 2;
        // The checks at the end pick rows by position, lines[3] for the refusing assv030 and
        // lines[5] for the Brill with DevMode=3, so a new row belongs after them. Serve runs
        // inside the list, which means that the devices are already up when the plan is written.
        struct {
            QString Port;
            const char* Device;
            QString Settings;
            const char* Set;
            const char* Result;
        } lines[] = {
            {Serve("vanta"), "vanta", {}, "Apn=good.apn", "written"},
            {Serve("quill", silent), "quill", {}, "Port3=9600,8,N,1", "failed"},
            {Serve("halden", flood), "halden", {}, "Mode=RS485", "failed"},
            {Serve("assv030", refuse), "assv030", {}, "Apn=refused.apn", "failed"},
            {Serve("brill", dropped), "brill", {}, "Apn=dropped.apn", "failed"},
            {Serve("brill"), "brill", {}, "DevMode=3", "refused"},
            {Serve("halden"), "halden", {}, "Power=-2", "written"},
        };
        QByteArray plan("port,device,settings,set\n");
        for (const auto& l : lines) {
            QVERIFY(!l.Port.isEmpty());
            // Settings is empty in every row and leaves an empty third column. The quotes keep the
            // commas of "Port3=9600,8,N,1" inside the fourth.
            plan += QStringLiteral("%1,%2,%3,\"%4\"\n").arg(l.Port, l.Device, l.Settings, l.Set).toUtf8();
        }
        const TRun r = Batch({WriteFile("faulty.csv", plan), "--json"});
        // Code 1, not 2: the plan itself was accepted and its lines were run. DevMode=3 also
        // passes the check of the plan and is refused later, on its own line.
        QVERIFY2(r.code == 1, qPrintable(r.err + r.out));
        const QHash<QString, QJsonObject> results = Results(r);
        for (const auto& l : lines) {
            QVERIFY2(results[l.Port]["Result"] == l.Result, qPrintable(l.Port + ": " + r.out));
            // The QByteArray makes this a comparison of text; two const char* would be compared by
            // address.
            if (QByteArray(l.Result) != "written")
                QVERIFY2(!results[l.Port]["Reason"].toString().isEmpty(), qPrintable(r.out));
        }
        QVERIFY2(results[lines[3].Port]["Reason"].toString().contains("AT$APN=refused.apn"), qPrintable(r.out));
        QVERIFY2(results[lines[5].Port]["Reason"].toString().contains("DevMode"), qPrintable(r.out));
        // A command that sets something carries "=", as in "AT$APN=core.apn". The filter keeps
        // those, and an empty result means that this device was sent none.
        QVERIFY2(Received(lines[5].Port).filter("=").isEmpty(), "a refused line sends no write");
    }

    // A plan with a fault is refused whole, naming the line; no port opens.
    void planErrors_data()
    {
        QTest::addColumn<QByteArray>("plan");  // {port} and {ini} stand for a device and a settings file
        // The text expected right after "<plan path>: ". It is looked for as a part of the output,
        // so a row may stop early, as those ending in "(поля: " do, and not depend on the list
        // that follows.
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown device") << QByteArray("port,device,set\n{port},vanta,Apn=a\n/dev/null,toaster,\n")
                                        << "строка 3 (/dev/null): неизвестное устройство toaster (устройства: ";
        QTest::newRow("unknown field") << QByteArray("port,device,set\n{port},halden,Channel=2\n")
                                       << "строка 2 ({port}): неизвестное поле Channel (поля: ";
        // Halden's Band takes 1 to 3, so 4 is the nearest value above the range; the other tests
        // use Band=3, the highest accepted.
        QTest::newRow("refused value") << QByteArray("port,device,set\n{port},halden,Band=4\n")
                                       << "строка 2 ({port}): Band: целое число от 1 до 3";
        QTest::newRow("value the device's own check refuses") << QByteArray("port,device,set\n{port},halden,Mode=FAST\n")
                                                              << "строка 2 ({port}): Mode: только одно из: ROUTER, CANPROXY, RS485, MONITOR";
        QTest::newRow("a device without settings to write") << QByteArray("port,device,set\n{port},tibor,\n")
                                                            << "строка 2 ({port}): у консоли нет настроек для записи";
        QTest::newRow("not a pair") << QByteArray("port,device,set\n{port},vanta,Apn\n")
                                    << "строка 2 ({port}): столбец set содержит пары FIELD=VALUE через «;»";
        QTest::newRow("duplicate port") << QByteArray("port,device\n{port},vanta\n{port},halden\n")
                                        << "строка 3 ({port}): этот порт уже указан в строке 2";
        // The port list shows "ttyS0"; the port opens it in /dev.
        QTest::newRow("duplicate port by its name in /dev") << QByteArray("port,device\n{port},vanta\n{name},halden\n")
                                                             << "строка 3 ({name}): этот порт уже указан в строке 2";
        // "Password" and "password" count as the same field, and the message quotes the second
        // spelling.
        QTest::newRow("field given twice") << QByteArray("port,device,set\n{port},vanta,Password=a;password=b\n")
                                           << "строка 2 ({port}): поле password задано дважды";
        // The length 6 is needed: built from the literal alone, the array would end at the first
        // NUL and the plan would be empty, which is another error.
        QTest::newRow("plan of NUL bytes") << QByteArray("\0\0\0\0\n\0", 6)
                                           << "план не текст: управляющий символ U+0000 в строке 1";
        QTest::newRow("escape sequence in a line")
            << QByteArray("port,device\n{port},vanta\x1b[2J\n") << "план не текст: управляющий символ U+001B в строке 2";
        // With no port to name, the message shows "-" in its place.
        QTest::newRow("no port") << QByteArray("port,device\n,vanta\n") << "строка 2 (-): не указан порт";
        QTest::newRow("settings file missing")
            << QByteArray("port,device,settings\n{port},vanta,missing.ini\n")
            << "строка 2 ({port}): не удалось прочитать файл настроек";
        // {ini} becomes the file planErrors writes, which has a section for Halden only. The line
        // names vanta, so the section looked for is absent although the file reads well.
        QTest::newRow("settings file without the section")
            << QByteArray("port,device,settings\n{port},vanta,{ini}\n")
            << "строка 2 ({port}): файл настроек {ini}: нет раздела [Network setting Vanta]";
        QTest::newRow("field that only a read shows") << QByteArray("port,device,set\n{port},assv030,Version=1\n")
                                                      << "строка 2 ({port}): неизвестное поле Version (поля: ";
        QTest::newRow("header without device") << QByteArray("port,set\n{port},Apn=a\n")
                                               << "строка 1: в заголовке нужны столбцы port и device";
        QTest::newRow("unknown column") << QByteArray("port,device,speed\n{port},vanta,1\n")
                                        << "строка 1: в заголовке допустимы столбцы port,device,settings,set";
        QTest::newRow("quote not closed") << QByteArray("port,device,set\n{port},vanta,\"Apn=a\n")
                                          << "строка 2: кавычки не закрыты";
        QTest::newRow("only a header") << QByteArray("port,device,set\r\n") << "в плане нет строк после заголовка";
        QTest::newRow("JSON line with an unknown key")
            << QByteArray("{\"port\":\"{port}\",\"device\":\"vanta\"}\n\n{\"port\":\"x\",\"model\":\"vanta\"}\n")
            << "строка 3: неизвестный ключ «model»";
        QTest::newRow("JSON line not an object") << QByteArray("{\"port\":\"{port}\",\"device\":\"vanta\"}\n[1]\n")
                                                 << "строка 2: не объект JSON";
    }
    // Fills the placeholders in the plan and in the expected message alike, runs the plan, then
    // checks from both ends that nothing started: no "запущено" event in the output and no command
    // in the device's log.
    void planErrors()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, err);
        // One vanta serves every row, even those that name another device, because the plan is
        // refused before a port is opened.
        const QString port = Serve("vanta");
        QVERIFY(!port.isEmpty());
        const QString ini = WriteFile("halden.ini", "[Network setting Halden]\nMode=ROUTER\n");
        QVERIFY(port.startsWith("/dev/"));
        // Drops the five characters of "/dev/", so "/dev/pts/3" becomes "pts/3". The check above
        // makes sure they are there to drop.
        const QString name = port.mid(5);
        plan.replace("{port}", port.toUtf8()).replace("{ini}", ini.toUtf8()).replace("{name}", name.toUtf8());
        err.replace("{port}", port).replace("{ini}", ini).replace("{name}", name);
        // The JSON rows are saved under this .csv name too, so the plan's format has to be told
        // from its content.
        const QString path = WriteFile("errors.csv", plan);
        const TRun r = Batch({path});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(path + ": " + err), qPrintable(r.err));
        QVERIFY(r.err.contains("ничего не отправлено"));
        QVERIFY(!r.err.contains("запущено"));
        QVERIFY(r.out.isEmpty());
        // Tab (\x09) and line feed (\x0a) are left out of the ranges since normal output may hold
        // them. Carriage return and escape fall inside \x0b-\x1f, so the "\x1b[2J" row would fail
        // here if its line were echoed raw.
        QVERIFY2(!r.err.contains(QRegularExpression("[\\x00-\\x08\\x0b-\\x1f]")), "no control byte echoed");
        QVERIFY2(Received(port).isEmpty(), qPrintable(Received(port).join(' ')));
    }

    // A report that names a folder is refused with the plan, before any port opens.
    void reportIsAFolder()
    {
        const QString port = Serve("halden");
        QVERIFY(!port.isEmpty());
        // The plan is correct on its own, so exit code 2 can come only from the report's path.
        const QString plan = WriteFile("report.csv", QStringLiteral("port,device,set\n%1,halden,Band=3\n").arg(port).toUtf8());
        const TRun r = Batch({plan, "--report", m_dir.path()});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("не удалось записать отчёт " + m_dir.path() + ": это папка"), qPrintable(r.err));
        QVERIFY2(Received(port).isEmpty(), qPrintable(Received(port).join(' ')));
    }

    // Comment lines ("#" first), blank lines and rows of empty cells hold
    // nothing, wherever they stand; a quote in a comment opens nothing.
    void commentsAndBlankLines_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::newRow("CSV") << QByteArray("# bench 3, \"left rack\n\nport,device,set\n  # the modem on {port}\n"
                                           "{port},halden,Band=3\n,,\n# end\n");
        QTest::newRow("JSON lines") << QByteArray("# bench 3\n\n{\"port\":\"{port}\",\"device\":\"halden\",\"set\":\"Band=3\"}\n"
                                                  "  # end\n");
    }
    void commentsAndBlankLines()
    {
        QFETCH(QByteArray, plan);
        const QString port = Serve("halden");
        QVERIFY(!port.isEmpty());
        // replace() changes `plan` in place and returns it, so the check of the line number below
        // sees the filled-in text. A dry run is enough, as the test is about which lines are
        // found.
        const TRun r = Batch({WriteFile("comments.csv", plan.replace("{port}", port.toUtf8())), "--dry-run", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        const QHash<QString, QJsonObject> results = Results(r);
        // One key and no more: the comments, the blank line and the ",,," style row of empty cells
        // gave no result of their own.
        QCOMPARE(results.keys(), QList<QString>{port});
        // The comma tells the two rows apart: the CSV comment begins "# bench 3," and the JSON one
        // has a line end after the 3.
        QCOMPARE(results[port]["Line"].toInt(), plan.startsWith("# bench 3,") ? 5 : 3);
        QCOMPARE(results[port]["Changed"].toArray(), QJsonArray{"Band"});
    }

    // Without --jobs a plan larger than the bound runs that many lines at once:
    // the first line after them starts only once one has ended.
    void defaultBound()
    {
        QByteArray plan("port,device,set\n");
        QStringList ports;
        // 34 is two more than the bound of 32, so two lines have to wait. The ports are paths that
        // don't exist, which makes every line fail without a device and gives the log its end
        // events.
        for (int i = 1; i <= 34; ++i) {
            ports << m_dir.filePath(QStringLiteral("no-port-%1").arg(i, 2, 10, QLatin1Char('0')));
            plan += QStringLiteral("%1,halden,Band=3\n").arg(ports.last()).toUtf8();
        }
        const TRun r = Batch({WriteFile("many.csv", plan), "--json"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("batch: строк в плане 34: одновременно идут не больше 32"), qPrintable(r.err));
        // The earliest failure in the log marks the moment when the first place became free.
        const qsizetype firstEnd = r.err.indexOf(QRegularExpression(" halden: ошибка"));
        QVERIFY2(firstEnd > 0, qPrintable(r.err));
        QVERIFY2(r.err.indexOf(ports[31] + " halden: запущено") < firstEnd, qPrintable(r.err));
        // Indexes count from 0: ports[31] is the 32nd line, the last to start in the first group,
        // and ports[32] is the 33rd, the first that must wait. If it had not started at all,
        // indexOf would give -1 and fail here.
        QVERIFY2(r.err.indexOf(ports[32] + " halden: запущено") > firstEnd, qPrintable(r.err));
        const QHash<QString, QJsonObject> results = Results(r);
        QCOMPARE(results.size(), 34);
        for (const QString& port : ports)
            QVERIFY2(results[port]["Result"] == "failed", qPrintable(r.out));
    }

    // Under a memory limit that leaves no room for a thread's stack, a batch
    // line and a single write's job fail with that reason, and nothing waits
    // for them.
    void noThread_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("batch lines") << true;
        QTest::newRow("a write's job") << false;
    }
    // Runs orven-cli under limits that make creating a thread fail, once as a batch and once as a
    // single write, and expects an ordinary exit with code 1 in both cases rather than a hang.
    void noThread()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizer's shadow memory needs more address space than this limit leaves");
#endif
        QFETCH(bool, batch);
        const QString halden = Serve("halden");
        QVERIFY(!halden.isEmpty());
        // One line has a served port and the other a path that doesn't exist. Both must give the
        // thread as the reason, which shows that the failure comes before the port matters.
        const QString plan = WriteFile("nothread.csv", QStringLiteral("port,device,set\n%1,halden,Band=3\n%2,halden,Band=3\n")
                                                            .arg(halden, m_dir.filePath("no-port"))
                                                            .toUtf8());
        QProcess p;
        p.setProcessEnvironment(orven::test::CliEnvironment());
        // The function runs in the child between fork and exec: the limits carry over into
        // orven-cli, and the test process with its servers keeps its own.
        p.setChildProcessModifier([] {
            // A thread's stack is as large as the stack limit: here the whole address space.
            const rlim_t limit = rlim_t(2) << 30;
            // Soft and hard limit are both 2 * 2^30 = 2147483648 bytes. The value is cast to
            // rlim_t before the shift because that number doesn't fit a 32-bit int. A stack of 2
            // GiB can't fit into 2 GiB of address space that already holds the program.
            const rlimit both{limit, limit};
            ::setrlimit(RLIMIT_STACK, &both);
            ::setrlimit(RLIMIT_AS, &both);
        });
        p.start(m_bin + "/orven-cli", batch ? QStringList{"batch", plan, "--json"}
                                            : QStringList{"write", "--device", "halden", "--port", halden, "--set", "Band=3"});
        // The result is kept and checked after standard error has been read, so a run that hangs
        // for 30 seconds still shows how far it got. Leaving the test then destroys the QProcess,
        // which kills the child.
        const bool ended = p.waitForFinished(30000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(ended, qPrintable("still waiting: " + err));
        QCOMPARE(p.exitCode(), 1);
        // Packed as a TRun so that Results can parse it like the output of Batch.
        const TRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), err};
        QVERIFY(Received(halden).isEmpty());
        // The single write prints no JSON summary, so its reason is looked for in standard error
        // and the test ends here.
        if (!batch) {
            QVERIFY2(err.contains("Не удалось запустить поток: "), qPrintable(err));
            return;
        }
        const QHash<QString, QJsonObject> results = Results(r);
        QCOMPARE(results.size(), 2);
        for (const QJsonObject& line : results) {
            QCOMPARE(line["Result"].toString(), QStringLiteral("failed"));
            QVERIFY2(line["Reason"].toString().startsWith("Не удалось запустить поток: "), qPrintable(r.out));
        }
    }

    // --dry-run reads and lists what each line would change, sending no
    // write; --verify names what a device silently kept, and only that line fails.
    void dryRunAndVerify()
    {
        TFaults keeps;
        // The setting's name as the device has it, not the plan's field name "Apn".
        keeps.KeepsOld = "APN";
        const QString vanta = Serve("vanta");
        const QString halden = Serve("halden");
        const QString keeper = Serve("assv030", keeps);
        QVERIFY(!vanta.isEmpty() && !halden.isEmpty() && !keeper.isEmpty());
        // The set column needs no quotes here: none of these values has a comma, and ";" is no
        // column separator in this plan.
        const QString path = WriteFile("check.csv", QStringLiteral("port,device,set\n%1,vanta,Apn=dry.apn;Server=10.1.2.3\n"
                                                                   "%2,halden,Mode=RS485\n%3,assv030,Apn=kept.apn\n")
                                                        .arg(vanta, halden, keeper)
                                                        .toUtf8());
        const TRun dry = Batch({path, "--dry-run", "--json"});
        QVERIFY2(dry.code == 0, qPrintable(dry.err + dry.out));
        QHash<QString, QJsonObject> results = Results(dry);
        for (const QString& port : {vanta, halden, keeper})
            QVERIFY2(results[port]["Result"] == "dry run", qPrintable(dry.out));
        // Vanta is asked for the two fields by name, without fixing the whole list; halden's list
        // below must be exactly "Mode".
        const QStringList vantaChanges = results[vanta]["Changed"].toVariant().toStringList();
        QVERIFY2(vantaChanges.contains("Apn") && vantaChanges.contains("Server"), qPrintable(dry.out));
        QCOMPARE(results[halden]["Changed"].toArray(), QJsonArray({"Mode"}));
        for (const QString& port : {vanta, halden, keeper}) {
            // The log must not be empty, or the check for new values below would also pass for a
            // device that was not contacted at all.
            QVERIFY(!Received(port).isEmpty());
            QVERIFY2(!Received(port).join(' ').contains(QRegularExpression("dry\\.apn|=RS485|kept\\.apn")),
                     qPrintable(Received(port).join(' ')));
        }

        // The same plan on the same devices. They still hold their old values after the dry run,
        // so the lines come out as "written" and not as "nothing to write".
        const TRun checked = Batch({path, "--verify", "--json"});
        QVERIFY2(checked.code == 1, qPrintable(checked.err + checked.out));
        results = Results(checked);
        QVERIFY2(results[vanta]["Result"] == "written", qPrintable(checked.out));
        QVERIFY2(results[halden]["Result"] == "written", qPrintable(checked.out));
        QVERIFY2(results[keeper]["Result"] == "failed", qPrintable(checked.out));
        QVERIFY2(results[keeper]["Reason"].toString().contains("APN"), qPrintable(checked.out));
        // The reason opens with the word for the check, which sets this failure apart from a
        // command the device refused.
        QVERIFY2(results[keeper]["Reason"].toString().startsWith("Проверка"), qPrintable(checked.out));
    }

    // A dry run shows each line's values before and after, as
    // `write --dry-run` does: in the summary's text and in its JSON.
    void dryRunShowsOldAndNew()
    {
        const QString halden = Serve("halden");
        QVERIFY(!halden.isEmpty());
        const QString path =
            WriteFile("dry.csv", QStringLiteral("port,device,set\n%1,halden,Mode=RS485;Power=-5\n").arg(halden).toUtf8());
        const TRun text = Batch({path, "--dry-run"});
        QVERIFY2(text.code == 0, qPrintable(text.err + text.out));
        // The left-hand values, ROUTER and 10, are what the simulated Halden starts with; a change
        // of the model's defaults has to be made here too.
        QVERIFY2(text.out.contains(QStringLiteral("Mode «ROUTER» -> «RS485», Power «10» -> «-5»")), qPrintable(text.out));
        // The text run wrote nothing, so this second dry run finds the same old values to show.
        const TRun json = Batch({path, "--dry-run", "--json"});
        QVERIFY2(json.code == 0, qPrintable(json.err + json.out));
        const QJsonArray changes = Results(json)[halden]["Changes"].toArray();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].toObject(), (QJsonObject{{"Field", "Mode"}, {"Device", "ROUTER"}, {"New", "RS485"}}));
        // A numeric field stays a number in the JSON: -5 is not equal to the string "-5". Mode
        // above is text on both sides.
        QCOMPARE(changes[1].toObject().value("New"), QJsonValue(-5));
    }

    // On a terminal: one line per port, redrawn in place, and the summary
    // on standard output.
    void terminalBoard()
    {
        const QString vanta = Serve("vanta");
        const QString quill = Serve("quill");
        QVERIFY(!vanta.isEmpty() && !quill.isEmpty());
        const QString plan = WriteFile("board.csv", QStringLiteral("port,device,set\n%1,vanta,Apn=board.apn\n"
                                                                   "%2,quill,\"Port3=9600,8,N,1\"\n")
                                                        .arg(vanta, quill)
                                                        .toUtf8());
        // Standard error is a pseudo-terminal this test reads.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The other end of a new pseudo-terminal can't be opened until grantpt and unlockpt have
        // succeeded.
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // ptsname returns a pointer to a static buffer, so the name is copied before anything else
        // can overwrite it.
        const QByteArray slave = ::ptsname(master);
        QProcess p;
        QProcessEnvironment env = orven::test::CliEnvironment();
        // Fixed here so that the drawing doesn't depend on the TERM of the shell or build job that
        // runs the tests.
        env.insert("TERM", "xterm");
        p.setProcessEnvironment(env);
        // Qt calls this after it has set up the child's channels, so dup2 replaces the standard
        // error pipe with the terminal. Standard output stays a pipe, which lets the test read the
        // summary apart from the board. The name is captured by value for use in the child.
        p.setChildProcessModifier([slave] {
            const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
            ::dup2(fd, 2);
        });
        p.start(m_bin + "/orven-cli", {"batch", plan});
        QByteArray screen;
        // Takes what the terminal holds and returns. It relies on the O_NONBLOCK set below: with
        // nothing to read, read() gives -1 and ends the loop instead of blocking the wait for the
        // process.
        auto drain = [&] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(master, buf, sizeof buf)) > 0)
                screen.append(buf, n);
        };
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // The comma expression drains the terminal at every poll, before looking at the state. If
        // nobody read it, its buffer could fill and the child would block while writing the board.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), p.state() == QProcess::NotRunning), 90000);
        // Once more for output that came between the last poll's drain and the end of the process.
        drain();
        ::close(master);
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(screen);
        QVERIFY2(text.contains("\x1b[2A"), qPrintable(text));  // the board goes back up over its two lines
        // The restart notice comes with the board showing the device waiting for it.
        QVERIFY2(text.contains(QRegularExpression("batch: ожидание перезагрузки устройств.*\\n"
                                                  + QRegularExpression::escape(vanta) + " +vanta +перезагрузка ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QRegularExpression::escape(vanta) + " +vanta +записано ")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QRegularExpression::escape(quill) + " +quill +записано ")), qPrintable(text));
        // Event lines have the form "port device: text", while the board pads its columns with
        // spaces and has no colon after the device.
        QVERIFY2(!text.contains(vanta + " vanta: "), "no event lines on a terminal");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.startsWith("порт ") && out.contains(vanta) && out.contains(quill), qPrintable(out));
    }

    // Ctrl-C: a write under way finishes, a device being read or waited for
    // stops at its next command and is sent no write, a line not started
    // stays so; the summary is printed.
    void ctrlC()
    {
        // The delays put each device in a different state when the signal comes. At 150 ms a reply
        // halden gets to its write while assv030, at 400 ms, is still reading; the silent vanta is
        // being waited for; quill is the fourth line with --jobs 3 and has no place yet.
        TFaults slow, slower, silent;
        slow.ReplyDelayMs = 150;
        slower.ReplyDelayMs = 400;
        silent.Silent = true;
        const QString writing = Serve("halden", slow);
        const QString reading = Serve("assv030", slower);
        const QString waiting = Serve("vanta", silent);
        const QString notStarted = Serve("quill");
        QByteArray plan("port,device,set\n");
        plan += QStringLiteral("%1,halden,Mode=RS485;Power=-16\n%2,assv030,Apn=never.apn\n%3,vanta,Apn=never.apn\n"
                               "%4,quill,\"Port3=9600,8,N,1\"\n")
                    .arg(writing, reading, waiting, notStarted)
                    .toUtf8();
        QProcess p;
        p.setProcessEnvironment(orven::test::CliEnvironment());
        p.start(m_bin + "/orven-cli", {"batch", WriteFile("stop.csv", plan), "--jobs", "3", "--json"});
        QVERIFY(p.waitForStarted());
        // Collected piece by piece, because readAllStandardError hands over each part once.
        QString err;
        // Either event shows that halden's read is over: the list of changes or the notice that
        // the write begins. The signal must not come earlier, or this line would be stopped as
        // well.
        const QRegularExpression writeStarted(QRegularExpression::escape(writing)
                                              + " halden: (изменено:|Запись настроек\\.\\.\\.)");
        // Also stops waiting when the process ends early; the check after it then fails at once
        // with the output, not after the full 60 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT((err += QString::fromUtf8(p.readAllStandardError()),
                                   err.contains(writeStarted) || p.state() != QProcess::Running),
                                  qPrintable(err), 60000);
        QVERIFY2(err.contains(writeStarted), qPrintable(err));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(60000));
        err += QString::fromUtf8(p.readAllStandardError());
        // SIGINT's default action would end the process by signal, which Qt reports as CrashExit.
        // NormalExit shows that the program caught it and left by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains("batch: остановка: "), qPrintable(err));
        const TRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), err};
        const QHash<QString, QJsonObject> results = Results(r);
        QVERIFY2(results[writing]["Result"] == "written", qPrintable(r.out));
        QVERIFY(Received(writing).contains("AT$MODE=RS485"));
        // One word covers three cases: a read cut short, a wait for a silent device and a line
        // that had not begun. The checks of the logs below tell the first from the last.
        for (const QString& port : {reading, waiting, notStarted})
            QVERIFY2(results[port]["Result"] == "stopped", qPrintable(port + ": " + r.out + err));
        QVERIFY2(!Received(reading).isEmpty(), "the read had begun");
        // The new value must not appear in the log: assv030 was stopped between its read and its
        // write.
        QVERIFY2(!Received(reading).join(' ').contains("never.apn"), qPrintable(Received(reading).join(' ')));
        QVERIFY(Received(notStarted).isEmpty());
    }
};

// Creates a QCoreApplication, enough for QProcess and the QTRY waits, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestBatchCli)
#include "test_batch_cli.moc"
