// orven-cli against devices it did not build: the simulator in its own process
// or served from this one, and socat piping a banner, over real pseudo-terminals.
#include "cli_process.h"
#include "pty_server.h"
#include "assv030/assv030_model.h"
#include "halden/halden_model.h"
#include "quill/quill_model.h"
#include "sorel/sorel_model.h"
#include "vanta/vanta_model.h"
#include "vanta/vanta_session.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

using orven::sim::TPtyServer;
using orven::sim::TVantaModel;

// Runs the built programs as child processes and judges them by exit code, standard output and
// standard error. A test whose name has a _data twin runs once per row of that twin, which gives
// the command line and the expected answer. Devices are either orven-devsim processes started by
// StartSim or models served from this process by TPtyServer, whose Received list shows what
// reached the device. The rows share one temporary folder, m_dir, so files of earlier rows are
// still there and tests rewrite or remove the ones they depend on. Child processes put in m_peers
// are ended by cleanup after each row.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void detectFromSimulator_data();
    void detectFromSimulator();
    void detectFromSocat();
    void silentPortGivesUp();
    void usage_data();
    void usage();
    void portsListsExtraNothing();
    void help_data();
    void help();
    void optionWithValueAfterEquals_data();
    void optionWithValueAfterEquals();
    void deviceNames_data();
    void deviceNames();
    void quietStart_data();
    void quietStart();
    void portFailureSaysWhy_data();
    void portFailureSaysWhy();
    void writeRefusedBeforeOpening_data();
    void writeRefusedBeforeOpening();
    void hostileValues_data();
    void hostileValues();
    void sameWriteTwice_data();
    void sameWriteTwice();
    void refusalsInRussian_data();
    void refusalsInRussian();
    void refusedBeforeThePortOpens_data();
    void refusedBeforeThePortOpens();
    void relativePortIsAPath_data();
    void relativePortIsAPath();
    void windowAnswersWithoutDisplay_data();
    void windowAnswersWithoutDisplay();
    void diffNamesWhatItLeavesOut_data();
    void diffNamesWhatItLeavesOut();
    void resentCredentialsSaidApart_data();
    void resentCredentialsSaidApart();
    void readShowsCaptionsAndEntries_data();
    void readShowsCaptionsAndEntries();
    void graphicsOnlyForCable_data();
    void graphicsOnlyForCable();

private:
    using TRun = orven::test::TCliRun;
    // A simulated Vanta served from this process: its received commands can be looked at.
    struct TVantaSim {
        // Declared before Server because members are built in that order and Server takes this
        // pointer. The test keeps its own share so that it can read what the device received.
        std::shared_ptr<TVantaModel> Model = std::make_shared<TVantaModel>(TVantaModel::Vanta);
        TPtyServer Server{Model};
        // Commands that change a setting.
        QStringList Writes() const { return Model->Received().filter(QStringLiteral("=")); }
    };
    // orven-cli (or `program`, a copy of it) with `args`; `inChild` as for RunProgram.
    TRun Cli(const QStringList& args, int timeoutMs = 60000, const QProcessEnvironment& env = {},
             const std::function<void()>& inChild = {}, const QString& program = {});
    // Starts orven-devsim and returns the first line it prints, which is the path of its terminal.
    // An empty string means that nothing came within five seconds, so callers check it before use.
    // The process stays in m_peers until cleanup.
    QString StartSim(const QStringList& args);
    // Makes rows portable: the _data functions write "@/none" because static rows should not build
    // paths, and the test expands them just before the run.
    QStringList Expand(const QStringList& args) const;
    // Replaces "@" anywhere in the text, unlike Expand, because expected messages carry it in
    // mid-sentence, as in "порт @/none: ...". The argument is taken by value, so the caller's
    // string is unchanged.
    QString Here(QString text) const { return text.replace(QLatin1Char('@'), m_dir.path()); }
    // Writes `data` to `name` in the test's folder (or at `name`, a full path); its path.
    QString WriteFile(const QString& name, const QByteArray& data);
    // The settings file of the simulated Vanta's own settings, `key` holding `value`.
    QString SettingsFile(const QString& key = {}, const QString& value = {});
    // The in-process model of `device` (a --device name), or null.
    static std::shared_ptr<orven::sim::TDeviceModel> ModelFor(const QString& device);
    // The folder of the built programs, from the environment. initTestCase sets it before any test
    // runs.
    QString m_bin;
    // One folder for the whole run, removed with the test object. Names such as plan.csv or
    // changed.ini are reused from row to row.
    QTemporaryDir m_dir;
    // Owned here as plain pointers; cleanup deletes them. A process belongs in this list before it
    // is started, so that a check failing right after the start still leaves it to be ended.
    QList<QProcess*> m_peers;
};

void TestCli::initTestCase()
{
    // Qt Test calls this once before the first test, and a failure here stops the run, so no test
    // goes on with an empty folder name.
    m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
    QVERIFY2(QFile::exists(m_bin + "/orven-cli"), "ORVEN_BIN_DIR must name the folder of orven-cli");
}

// Qt Test calls this after each test function and each data row, also when a check failed or the
// row was skipped. Simulators and port holders therefore do not outlive the row that started them.
void TestCli::cleanup()
{
    for (QProcess* p : m_peers) {
        p->terminate();
        // A process gets two seconds to end by itself and is then killed. The second wait reaps a
        // killed process and returns at once for one that has already ended, so the delete below
        // does not meet a running process.
        if (!p->waitForFinished(2000))
            p->kill();
        p->waitForFinished(2000);
        delete p;
    }
    // The pointers are dangling by now; without this the next row's cleanup would delete them
    // again.
    m_peers.clear();
}

TestCli::TRun TestCli::Cli(const QStringList& args, int timeoutMs, const QProcessEnvironment& env,
                          const std::function<void()>& inChild, const QString& program)
{
    // An empty environment means the system's own, so callers may pass {} to reach the later
    // parameters. A test that needs a changed environment starts from systemEnvironment() and
    // edits that copy.
    QProcessEnvironment e = env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
    // Set after the choice above, so it also reaches runs that bring their own environment.
    e.insert("ORVEN_PAUSE_SCALE", "0");
    return orven::test::RunProgram(program.isEmpty() ? m_bin + "/orven-cli" : program, args, timeoutMs, e, inChild);
}

QString TestCli::StartSim(const QStringList& args)
{
    auto* p = new QProcess;
    // Recorded before the start, so cleanup ends the simulator even when it prints nothing and the
    // caller fails.
    m_peers << p;
    p->start(m_bin + "/orven-devsim", args);
    // The simulator's line is also the sign that its terminal exists. Returning without this wait
    // would let orven-cli look for a port that is not there yet.
    if (!p->waitForReadyRead(5000))
        return {};
    return QString::fromUtf8(p->readLine()).trimmed();
}

void TestCli::detectFromSimulator_data()
{
    // The expected line is the device's number and its name, as detect prints them on standard
    // output.
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("line");
    QTest::newRow("enfora") << "AT-Command Interpreter ready" << "1 Enfora 1318";
    // The names of this row and the next two begin alike: VANTA, VANTALITE, VANTAL. They must give
    // 4, 5 and 6, so a match on the shared beginning alone would fail here.
    QTest::newRow("vanta") << "ORVEN-VANTA READY" << "4 Vanta";
    QTest::newRow("vanta lite") << "ORVEN-VANTALITE READY" << "5 Vanta Lite";
    QTest::newRow("vantal") << "ORVEN-VANTAL READY" << "6 VantaL";
    QTest::newRow("brill") << "ORVEN-BRILL READY" << "8 Brill";
    // Two different banners stand for one device: HALDENA and HALDEN both give number 9.
    QTest::newRow("halden a") << "ORVEN-HALDENA READY" << "9 Halden";
    QTest::newRow("halden") << "ORVEN-HALDEN READY" << "9 Halden";
    QTest::newRow("tibor") << "ORVEN-TIBOR READY" << "10 Tibor";
    QTest::newRow("assv030") << "ORVEN-VZLET_ASSV030 READY" << "11 ASSV030";
    // A banner with READY but no known device name is still an answer, number 12, and not a
    // failure to connect.
    QTest::newRow("other ready") << "##READY" << "12 READY device";
}

void TestCli::detectFromSimulator()
{
    QFETCH(QString, banner);
    QFETCH(QString, line);
    // The banner is held back and noise bytes are given as well, so detect has to keep listening
    // over several attempts and pick the banner out of what it hears.
    const QString path = StartSim({"--banner", banner, "--banner-delay", "400", "--garbage", "\x01\x02"});
    QVERIFY(!path.isEmpty());
    const TRun r = Cli({"detect", "--port", path, "--attempts", "20"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), line);
    // Progress goes to standard error, which leaves standard output with nothing but the result
    // compared above. Scripts can then take that output as it is.
    QVERIFY(r.err.contains("Установка связи с устройством..."));
}

// The same detection with a terminal made by a program that shares no code with the simulator, so
// an error common to orven-cli and orven-devsim would show.
void TestCli::detectFromSocat()
{
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty())
        QSKIP("socat is not installed");
    const QString link = m_dir.filePath("socat-dev");
    const QString script = m_dir.filePath("banner.sh");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first sleep gives orven-cli time to open the port before the banner is printed. The last
    // one keeps the script, and with it the terminal, alive while the banner is read.
    f.write("sleep 1.5; printf 'ORVEN-VANTALITE READY\\r\\n'; sleep 5\n");
    f.close();
    auto* p = new QProcess;
    m_peers << p;
    // Raw mode and no echo keep the terminal from altering the banner or sending back what
    // orven-cli writes.
    p->start(socat, {"pty,raw,echo=0,link=" + link, "EXEC:sh " + script});
    // socat makes the link when its terminal is ready. Starting detect earlier would test a
    // missing port instead.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link), 5000);
    const TRun r = Cli({"detect", "--port", link, "--attempts", "40"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("5 Vanta Lite"));
}

// Two failures that share exit code 1 but not their message: a port that opens and stays silent,
// and a port that does not exist.
void TestCli::silentPortGivesUp()
{
    const QString path = StartSim({"--silent"});
    QVERIFY(!path.isEmpty());
    QElapsedTimer t;
    t.start();
    const TRun r = Cli({"detect", "--port", path, "--attempts", "3"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.contains("Не удалось подключиться к устройству"));
    // Shows that --attempts bounds the wait. The time covers the start of the process too, so the
    // limit is a loose one.
    QVERIFY(t.elapsed() < 5000);
    const TRun missing = Cli({"detect", "--port", m_dir.filePath("none"), "--attempts", "3"});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains("Соединение с COM портом не удалось"));
}

void TestCli::usage_data()
{
    QTest::addColumn<QStringList>("args");
    // Three kinds of value steer usage(): "*" takes the early return, "" asks for exactly one line
    // of standard error, and any other text asks for two lines with this text as the second.
    QTest::addColumn<QString>("help");  // the line after the reason ("": none; "*": the whole usage)
    QTest::newRow("no verb") << QStringList{} << "*";
    QTest::newRow("unknown verb") << QStringList{"frobnicate"} << "справка: orven-cli help";
    QTest::newRow("detect without port") << QStringList{"detect"} << "справка: orven-cli help detect";
    // The option is known and only its value is bad, so the reason stands alone, without a line
    // that points to the help.
    QTest::newRow("bad attempts") << QStringList{"detect", "--port", "/dev/null", "--attempts", "x"} << "";
    QTest::newRow("stray word") << QStringList{"detect", "port"} << "справка: orven-cli help detect";
    QTest::newRow("ports with args") << QStringList{"ports", "--all"} << "справка: orven-cli help ports";
    QTest::newRow("unknown option") << QStringList{"detect", "--port", "/dev/null", "--speed", "9600"}
                                    << "справка: orven-cli help detect";
    QTest::newRow("flag with a value") << QStringList{"read", "--device", "vanta", "--port", "x", "--json=yes"}
                                       << "справка: orven-cli help read";
    QTest::newRow("help for an unknown verb") << QStringList{"help", "frobnicate"} << "справка: orven-cli help";
    QTest::newRow("write without device") << QStringList{"write", "--port", "/dev/null"}
                                          << "справка: orven-cli help write";
    QTest::newRow("write without port") << QStringList{"write", "--device", "vanta"} << "справка: orven-cli help write";
    // The port "x" is not meant to be opened. Exit code 2 instead of 1 shows that the device name
    // was judged first.
    QTest::newRow("read of an unknown device") << QStringList{"read", "--device", "toaster", "--port", "x"}
                                               << "справка: orven-cli help read";
    QTest::newRow("signal of an unknown device") << QStringList{"signal", "--device", "toaster", "--port", "x"}
                                                      << "справка: orven-cli help signal";
    QTest::newRow("diff without a settings file") << QStringList{"diff", "--device", "halden", "--port", "x"}
                                                  << "справка: orven-cli help diff";
    QTest::newRow("console verb missing") << QStringList{"tibor"} << "справка: orven-cli help tibor";
    QTest::newRow("batch without a plan") << QStringList{"batch"} << "справка: orven-cli help batch";
}

// A refused command line says why in one line, then where its usage is;
// only a bare "orven-cli" lists the verbs.
void TestCli::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, help);
    const TRun r = Cli(args);
    QCOMPARE(r.code, 2);
    // Skipping empty parts drops the piece after the final newline, so the sizes below count real
    // lines.
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    if (help == "*") {
        QVERIFY2(r.err.startsWith("usage: orven-cli VERB"), qPrintable(r.err));
        return;
    }
    // For "detect" without a port this expects two lines, the reason and "справка: orven-cli help
    // detect"; for the bad --attempts value it expects one.
    QVERIFY2(lines.size() == (help.isEmpty() ? 1 : 2), qPrintable(r.err));
    // The reason has to come first. Without this check a help line followed by its reason, or a
    // usage line, could pass the count.
    QVERIFY2(!lines.first().startsWith("usage") && !lines.first().startsWith("справка"), qPrintable(r.err));
    if (!help.isEmpty())
        QCOMPARE(lines.last(), help);
}

// The ports depend on the machine, so no list is expected. What is checked is the form: a line
// holds one name without spaces, fit for a script to read. An empty list passes.
void TestCli::portsListsExtraNothing()
{
    const TRun r = Cli({"ports"});
    QCOMPARE(r.code, 0);
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(!line.contains(' '), qPrintable(line));
}

// "@" at the start of an argument (or after "=") stands for the test's folder.
QStringList TestCli::Expand(const QStringList& args) const
{
    // "--port=@/none" becomes "--port=" plus the folder plus "/none", and "@/s.ini" becomes the
    // folder plus "/s.ini". An "@" in any other place is left as it is.
    QStringList out;
    for (QString a : args) {
        a.replace(QLatin1String("=@"), QLatin1Char('=') + m_dir.path());
        if (a.startsWith(QLatin1Char('@')))
            a.replace(0, 1, m_dir.path());
        out << a;
    }
    return out;
}

QString TestCli::WriteFile(const QString& name, const QByteArray& data)
{
    // An absolute name is used as given, which lets portFailureSaysWhy write into a folder of its
    // own. Other names land in m_dir.
    const QString path = QDir::isAbsolutePath(name) ? name : m_dir.filePath(name);
    QFile f(path);
    // Truncation lets a later row write the same name again with shorter content. A short write
    // counts as a failure, and callers see any failure as an empty path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return {};
    return path;
}

// Without a key this writes held.ini, with one changed.ini, so both can exist at once. The key is
// the file's spelling, such as SIMPin, and not the field name SimPin; a key that is not in the
// list leaves every value as the device holds it.
QString TestCli::SettingsFile(const QString& key, const QString& value)
{
    // These values have to equal what the simulated Vanta starts with. The row "settings file the
    // device holds" expects no write at all, so a changed default in the model must be changed
    // here too.
    QList<QPair<QString, QString>> lines = {
        {"Apn", "internet"}, {"TCPPort", "8080"}, {"eServer", "10.0.0.1"}, {"Password", "gdata"},
        {"Login", "gdata"},  {"Keepalive", "60"}, {"Timeout", "5"},         {"Inittime", ""},
        {"Wpwrup", ""},      {"Pwrdntime", ""},   {"DevMode", "клиент"},    {"Activeport", "1"},
        {"SMS", "0"},        {"SMSPin", ""},      {"SIM", "0"},             {"SIMPin", ""},
        {"Monitor", "0"}};
    QString text = "[Network setting Vanta]\n";
    // Bound by reference, so that replacing v changes the line about to be written.
    for (auto& [k, v] : lines) {
        if (k == key)
            v = value;
        // SIM comes before SIMPin in the list, and its own turn is where it must be switched on. A
        // changed PIN with the box still at 0 would not be judged, and the PIN row of
        // hostileValues would lose its point.
        if (k == "SIM" && key == "SIMPin")
            v = "1";  // the PIN is taken only with its box on
        text += k + "=" + v + "\n";
    }
    return WriteFile(key.isEmpty() ? "held.ini" : "changed.ini", text.toUtf8());
}

void TestCli::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");
    QTest::newRow("--help") << QStringList{"--help"} << "usage: orven-cli VERB";
    QTest::newRow("-h") << QStringList{"-h"} << "usage: orven-cli VERB";
    QTest::newRow("help") << QStringList{"help"} << "usage: orven-cli VERB";
    QTest::newRow("help write") << QStringList{"help", "write"} << "usage: orven-cli write --device";
    for (const char* verb : {"ports", "detect", "cable", "read", "write"})
        QTest::newRow(qPrintable(QString(verb) + " --help")) << QStringList{verb, "--help"}
                                                             << QString("usage: orven-cli ") + verb;
    // The line lacks the --port that read needs. A request for help is answered before missing
    // options are complained about.
    QTest::newRow("-h after options") << QStringList{"read", "--device", "vanta", "-h"} << "usage: orven-cli read";
}

void TestCli::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    const TRun r = Cli(args);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
    // Help that was asked for is a result: it goes to standard output with code 0, while a refused
    // command line writes to standard error with code 2.
    QCOMPARE(r.err, QString());
    // Both "help write" and "write --help" have to name every field that VantaFieldNames()
    // returns, so a new field that the help does not mention fails here.
    if (args.contains("write"))
        for (const QString& field : orven::VantaFieldNames())
            QVERIFY2(r.out.contains(field), qPrintable(field));
}

void TestCli::optionWithValueAfterEquals_data()
{
    QTest::addColumn<QStringList>("args");
    // The codes tell how far a command got: 2 means the command line was refused, 1 means it was
    // accepted and the port failed, 0 means it finished.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("detect") << QStringList{"detect", "--port=@/none", "--attempts=1"} << 1
                            << "порт @/none: нет такого файла";
    // The port is missing as well, yet the code is 2 and the message is about --attempts: values
    // are judged before the port is tried. The row above, with a valid value, gets as far as the
    // port.
    QTest::newRow("detect attempts") << QStringList{"detect", "--port=@/none", "--attempts=0"} << 2
                                     << "--attempts: целое число не меньше 1";
    QTest::newRow("read") << QStringList{"read", "--device=brill", "--port=@/none", "--save-ini=@/s.ini", "--json"}
                          << 1 << "порт @/none: нет такого файла";
    QTest::newRow("write") << QStringList{"write", "--device=vanta", "--port=@/none", "--set=Apn=m2m.example"} << 1
                           << "порт @/none: нет такого файла";
    QTest::newRow("write judges the value") << QStringList{"write", "--device=vanta", "--port=@/none",
                                                           "--set=Apn=интернет"}
                                            << 2 << "не записано: Apn: только латинские буквы";
    QTest::newRow("write settings file") << QStringList{"write", "--device=vanta", "--port=@/none",
                                                        "--load-ini=@/none.ini"}
                                         << 2 << "не записано: файл настроек @/none.ini";
    QTest::newRow("cable") << QStringList{"cable", "--device=Vanta", "--interface=RS232 порт1", "--meter=СПТ-941",
                                          "--svg=@/c.svg"}
                           << 0 << "";
    QTest::newRow("flag with a value") << QStringList{"read", "--device=vanta", "--port=@/none", "--json=1"} << 2
                                       << "параметр --json не принимает значения";
}

void TestCli::optionWithValueAfterEquals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    const TRun r = Cli(Expand(args));
    QCOMPARE(r.code, code);
    // The expected text is filled by Here because its "@" follows a space, where Expand would not
    // touch it. An empty text is contained in any output, so the cable row rests on its exit code.
    QVERIFY2(r.err.contains(Here(err)), qPrintable(r.err));
}

void TestCli::deviceNames_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("known");
    for (const char* verb : {"read", "write"}) {
        // Letter case does not matter, but the hyphen does: "Vanta-Lite" is taken and "vanta lite"
        // below is refused.
        for (const char* name : {"vanta", "Vanta", "VANTA", "vanta-lite", "Vanta-Lite", "brill", "BRILL"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(verb, name))) << verb << name << true;
        for (const char* name : {"vantal", "ulvo", "vanta lite"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(verb, name))) << verb << name << false;
    }
    // The cable help's own device list.
    for (const char* name : {"Vanta", "vanta", "VANTA", "enfora1318", "пк"})
        QTest::newRow(qPrintable(QString("cable %1").arg(name))) << "cable" << name << true;
    // read and write know brill while the cable help does not, so the two lists have to be kept
    // apart.
    QTest::newRow("cable brill") << "cable" << "brill" << false;
}

void TestCli::deviceNames()
{
    QFETCH(QString, verb);
    QFETCH(QString, device);
    QFETCH(bool, known);
    QStringList args{verb, "--device", device};
    if (verb == "cable") {
        // The interface must be one that the device has, or the run would fail for a reason other
        // than the device name. It and the meter are written in unusual case on purpose, so
        // Cyrillic letters have to match without regard to case too.
        const bool vanta = device.compare("vanta", Qt::CaseInsensitive) == 0;
        args << "--interface" << (vanta ? "rs232 ПОРТ1" : "RS232 (DB9)") << "--meter" << "спт-941" << "--svg"
             << m_dir.filePath("cable.svg");
    } else {
        // A port that does not exist tells the outcomes apart without a device: a known name gets
        // as far as opening it and ends with 1, an unknown name stops earlier with 2.
        args << "--port" << m_dir.filePath("none");
    }
    const TRun r = Cli(args);
    if (!known) {
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("неизвестное устройство " + device + " ("),
                 qPrintable(r.err));
    } else if (verb == "cable") {
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("cable: wrote"), qPrintable(r.out + r.err));
    } else {
        // Taken: the port is tried.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Соединение с COM портом не удалось"), qPrintable(r.err));
    }
}

void TestCli::quietStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("usage") << QStringList{"--help"};
    QTest::newRow("cable diagram") << QStringList{"cable", "--device", "Vanta", "--interface", "RS232 порт1",
                                                  "--meter", "СПТ-941", "--png", "@/quiet.png"};
}

void TestCli::quietStart()
{
    QFETCH(QStringList, args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt can warn on standard error when the runtime folder is not set, and a platform chosen by
    // the caller could hide trouble with loading one. Both are removed so that the run meets the
    // plain case, as under cron.
    env.remove("XDG_RUNTIME_DIR");
    env.remove("QT_QPA_PLATFORM");
    const TRun r = Cli(Expand(args), 60000, env);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // The window starts as quietly.
    QProcess window;
    // The window needs some platform to draw on, so the offscreen one is put back for it. The
    // runtime folder stays unset, which keeps the check as strict as the one above.
    window.setProcessEnvironment([&] {
        QProcessEnvironment e = env;
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }());
    window.start(m_bin + "/orven-config", {"--screenshot", m_dir.filePath("quiet-window.png")});
    QVERIFY(window.waitForFinished(60000));
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(window.readAllStandardError()), QString());
}

void TestCli::portFailureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "нет такого файла";
    QTest::newRow("not a terminal") << "file" << "не открывается как последовательный порт";
    QTest::newRow("no permission") << "locked-file" << "нет прав доступа";
    QTest::newRow("busy: link, then the terminal") << "link-then-pts" << "занят другой программой";
    QTest::newRow("busy: terminal, then the link") << "pts-then-link" << "занят другой программой";
}

void TestCli::portFailureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Kept as it is for the "missing" kind; the branches below replace it for the others.
    QString port = m_dir.filePath("none");
    QString program;  // orven-cli of the build
    std::function<void()> asNobody;
    // Root is never refused a file: the locked port is tried as user nobody,
    // from a copy of the program beside it in a folder nobody may enter (the
    // tree itself may lie where nobody can reach it).
    std::unique_ptr<QTemporaryDir> open;
    if (kind == "file") {
        port = WriteFile(kind, "not a terminal");
        QVERIFY(!port.isEmpty());
    } else if (kind == "locked-file") {
        open = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orven-nobody-XXXXXX");
        QVERIFY(open->isValid());
        port = WriteFile(open->filePath("locked-file"), "not a terminal");
        QVERIFY(!port.isEmpty());
        // No permission bits at all are left, which is enough to refuse an ordinary owner. Root
        // ignores them, hence the branch below.
        QVERIFY(QFile::setPermissions(port, {}));
        if (::geteuid() == 0) {
            // These bits make rwxr-xr-x, 0755. A temporary folder is made for its owner alone, so
            // without them nobody could neither reach the locked file nor run the copied program,
            // and the failure would be a different one.
            const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(open->path(), everyone));
            program = open->filePath("orven-cli");
            QVERIFY(QFile::copy(m_bin + "/orven-cli", program));
            QVERIFY(QFile::setPermissions(program, everyone));
            asNobody = [] {
                // The order matters: once the user is changed, the process no longer has the right
                // to change its groups. The child leaves by _exit because it is a fork of the test
                // and must not run the test's own exit handlers. Code 99 is recognised after the
                // run.
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            };
        }
    }
    if (kind.startsWith("link") || kind.startsWith("pts")) {
        const QString link = m_dir.filePath("sim-link");
        // The simulator offers one terminal under two names: the path it prints and the link. Each
        // busy row opens one name first and then tries the other, so the port has to be found busy
        // by the terminal and not by the spelling of its path.
        const QString pts = StartSim({"--silent", "--link", link});
        QVERIFY(!pts.isEmpty());
        const bool linkFirst = kind.startsWith("link");
        // For "link-then-pts" the first program below holds the link and the run under test gets
        // the terminal's path; for "pts-then-link" it is the reverse.
        port = linkFirst ? pts : link;
        // The first program holds the port while it listens for a banner.
        auto* first = new QProcess;
        m_peers << first;
        // The simulator is silent and the number of attempts large, so this program is still
        // listening when the second one starts.
        first->start(m_bin + "/orven-cli", {"detect", "--port", linkFirst ? link : pts, "--attempts", "1000"});
        QByteArray heard;
        // The text may come in pieces and each read empties the buffer, so the pieces are gathered
        // until the message is whole. Going on before it appears could let the second program take
        // the port first.
        QTRY_VERIFY_WITH_TIMEOUT((heard += first->readAllStandardError()).contains("Установка связи"), 10000);
    }
    const TRun r = Cli({"detect", "--port", port, "--attempts", "1"}, 60000, {}, asNobody, program);
    // Not being able to run as nobody is a property of the machine and not of orven-cli, so the
    // row is skipped. The same codes without asNobody still fail below.
    if (r.code == orven::test::kNotStarted && asNobody)
        QSKIP(qPrintable("user nobody cannot start the program here (" + r.err + ")"));
    if (r.code == 99 && asNobody)
        QSKIP("cannot become user nobody here");
    QVERIFY2(r.code == 1, qPrintable(QStringLiteral("code %1: %2").arg(r.code).arg(r.err)));
    // The general message and the reason have to be neighbouring lines, and the port is named as
    // it was given, by link or by terminal.
    const QString expected = "Соединение с COM портом не удалось\nпорт " + port + ": " + reason;
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
}

void TestCli::writeRefusedBeforeOpening_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown field") << QStringList{"--set", "Colour=red"} << "не записано: неизвестное поле Colour (поля: ";
    QTest::newRow("box takes 1 or 0") << QStringList{"--set", "Monitor=2"} << "Monitor: только 1 или 0";
    // The name is given as port1 and answered as Port1: fields are found in any case and reported
    // in their own spelling.
    QTest::newRow("port format") << QStringList{"--set", "port1=fast"} << "Port1: скорость,биты данных";
    QTest::newRow("list number") << QStringList{"--set", "DevMode=x"} << "DevMode: целое число от 0 до 3";
    QTest::newRow("no value") << QStringList{"--set", "Apn"} << "--set задаётся как FIELD=VALUE";
    // The good Apn comes first to show that the fields are judged together before anything is
    // sent. A write that went field by field would have changed the APN by the time it met the
    // PIN.
    QTest::newRow("good field, then a bad one") << QStringList{"--set", "Apn=ok.apn", "--set", "SimPin=12345"}
                                                << "не записано: SimPin: не более 4 символов";
    QTest::newRow("missing settings file") << QStringList{"--load-ini", "@/none.ini"} << "файл настроек @/none.ini";
    // "@" alone expands to the test's folder, which exists but cannot be read as a file.
    QTest::newRow("settings file is a folder") << QStringList{"--load-ini", "@"} << "файл настроек @";
    QTest::newRow("settings file is not text") << QStringList{"--load-ini", "@/binary.ini"}
                                               << "файл настроек @/binary.ini: Значение «Apn» содержит недопустимые "
                                                  "символы";
    QTest::newRow("settings file in Windows-1251")
        << QStringList{"--load-ini", "@/cp1251.ini"}
        << "файл настроек @/cp1251.ini: Значение «Apn» записано не в кодировке UTF-8";
}

void TestCli::writeRefusedBeforeOpening()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QVERIFY(!WriteFile("binary.ini", QByteArray("[Network setting Vanta]\nApn=\x01\x02\x00\xff", 31)).isEmpty());
    // The byte 0xE8 would open a longer UTF-8 sequence, but 0xED cannot continue one. The file is
    // therefore refused for its encoding, before its letters are judged.
    QVERIFY(!WriteFile("cp1251.ini", "[Network setting Vanta]\nApn=\xE8\xED\xF2\xE5\xF0\xED\xE5\xF2\n").isEmpty());
    TVantaSim sim;
    QVERIFY(sim.Server.Start());
    const TRun r = Cli(QStringList{"write", "--device", "vanta", "--port", sim.Server.Path()} + Expand(args));
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(Here(err)), qPrintable(r.err));
    // This text is what a command prints when it starts on the port. Its absence, with the empty
    // list below, shows that the refusal came before the port was opened and not just before the
    // first write.
    QVERIFY2(!r.err.contains("Ожидание соединения"), qPrintable(r.err));
    QCOMPARE(sim.Model->Received(), QStringList());
}

void TestCli::hostileValues_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("iniKey");
    QTest::addColumn<QString>("value");
    struct THostile {
        const char* name;
        const char* field;
        // Null also leaves out the --load-ini row, so the six values below give eleven rows: six
        // for --set and five for --load-ini.
        const char* iniKey;  // null: a settings file cannot hold the value (a line ends at CR or LF)
        QString value;
    };
    // The values are wrong by length, by alphabet or by control characters. A carriage return or
    // line feed in a value would end the command early and let the rest pass as another one.
    const THostile rows[] = {
        {"2 MB APN", "Apn", "Apn", QString(2 * 1024 * 1024, 'a')},
        {"Cyrillic APN", "Apn", "Apn", "интернет пример"},
        {"9-digit SIM PIN", "SimPin", "SIMPin", "123456789"},
        {"60-character server", "Server", "eServer", QString(60, 's')},
        {"Cyrillic login", "Login", "Login", "пользователь"},
        {"password with CR LF", "Password", nullptr, "pass\r\nword"},
    };
    for (const THostile& h : rows) {
        // One argument of a command line holds at most 128 KiB.
        const QString set = h.value.size() > 100000 ? h.value.left(100000) : h.value;
        // A value over 100000 characters is cut for --set, which with "Apn=" still fits one
        // argument. The settings file below takes it at its full two megabytes.
        QTest::newRow(qPrintable(QString("--set, ") + h.name)) << "set" << h.field << "" << set;
        if (h.iniKey)
            QTest::newRow(qPrintable(QString("--load-ini, ") + h.name)) << "ini" << h.field << h.iniKey << h.value;
    }
}

void TestCli::hostileValues()
{
    QFETCH(QString, path);
    QFETCH(QString, field);
    QFETCH(QString, iniKey);
    QFETCH(QString, value);
    TVantaSim sim;
    QVERIFY(sim.Server.Start());
    // A device that answers is served, so an exit code of 2 cannot be put down to a port that
    // failed.
    QStringList args{"write", "--device", "vanta", "--port", sim.Server.Path()};
    if (path == "set")
        args << "--set" << field + "=" + value;
    else
        args << "--load-ini" << SettingsFile(iniKey, value);
    const TRun r = Cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("не записано: ") && r.err.contains(field), qPrintable(r.err.left(2000)));
    // The message names the field alone. Repeating the value would put a password on the screen or
    // flood the terminal with megabytes.
    QVERIFY2(!r.err.contains(value), "the refusal repeats the value");
    // Holds for both ways of giving the value. With a settings file the device may have been read
    // first, so the stronger check below, that nothing at all was received, is made for --set
    // only.
    QCOMPARE(sim.Writes(), QStringList());
    if (path == "set")  // judged before the port was opened
        QCOMPARE(sim.Model->Received(), QStringList());
}

void TestCli::sameWriteTwice_data()
{
    QTest::addColumn<QStringList>("args");
    // Whether the first run has to send anything. The second run must send no setting in any row.
    QTest::addColumn<bool>("changes");
    QTest::newRow("--set") << QStringList{"--set", "Apn=m2m.example", "--set", "Keepalive=45"} << true;
    QTest::newRow("field names in any case") << QStringList{"--set", "APN=m2m.example", "--set", "keepalive=45"}
                                             << true;
    QTest::newRow("settings file") << QStringList{"--load-ini", "@/changed.ini"} << true;
    // The file holds what the device has, so even the first write has nothing to do, just as with
    // no fields at all.
    QTest::newRow("settings file the device holds") << QStringList{"--load-ini", "@/held.ini"} << false;
    QTest::newRow("nothing given") << QStringList{} << false;
}

void TestCli::sameWriteTwice()
{
    QFETCH(QStringList, args);
    QFETCH(bool, changes);
    // Both files are written for every row, whichever of them the row loads, so the rows do not
    // depend on their order.
    QVERIFY(!SettingsFile().isEmpty());
    QVERIFY(!SettingsFile("Apn", "m2m.example").isEmpty());
    TVantaSim sim;
    QVERIFY(sim.Server.Start());
    const QStringList write = QStringList{"write", "--device", "vanta", "--port", sim.Server.Path()} + Expand(args);
    const TRun first = Cli(write);
    QCOMPARE(first.code, 0);
    // Compares two truths: something was written exactly when the row says that it changes the
    // device.
    QCOMPARE(!sim.Writes().isEmpty(), changes);
    if (changes) {
        QCOMPARE(first.out.trimmed(), QStringLiteral("Запись настроек завершилась успешно"));
        QCOMPARE(sim.Model->SavedValue("APN"), QStringLiteral("m2m.example"));
    }
    // Forgets the first run's commands, so the lists below belong to the second run alone. The
    // model keeps its saved settings, which is what the second run is compared with.
    sim.Model->ClearReceived();
    const TRun again = Cli(write);
    QCOMPARE(again.code, 0);
    QVERIFY2(again.err.contains("нечего записывать: настройки не изменены"), qPrintable(again.err));
    QCOMPARE(again.out, QString());
    // The second run cannot know that the settings are equal without asking the device. Commands
    // must have arrived, but none of them a write.
    QVERIFY(!sim.Model->Received().isEmpty());  // it was read
    QCOMPARE(sim.Writes(), QStringList());
}

void TestCli::refusalsInRussian_data()
{
    QTest::addColumn<QString>("device");     // the simulated device served on {port}
    QTest::addColumn<QStringList>("args");   // "@": the test's folder
    QTest::addColumn<QByteArray>("plan");    // written to @/plan.csv when not empty
    QTest::addColumn<QStringList>("profile");  // KEY=VALUE of the network profile, when not empty
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("message");  // the first lines of standard error ("…" at the end: its start)
    // A refusal of the command line against a simulated Vanta: one line, exit 2.
    auto refused = [](const char* name, const QStringList& args, const QString& message, const QByteArray& plan = {}) {
        QTest::newRow(name) << "vanta" << args << plan << QStringList() << 2 << QStringList{message};
    };
    const QStringList write{"write", "--device", "vanta", "--port", "{port}"};
    refused("a value too long", write + QStringList{"--set", "SimPin=12345"}, "не записано: SimPin: не более 4 символов");
    refused("a character the device cannot take", write + QStringList{"--set", "Login=логин"},
            "не записано: Login: символ «л» не передаётся устройству");
    refused("a box of 1 or 0", write + QStringList{"--set", "Monitor=2"}, "не записано: Monitor: только 1 или 0");
    refused("an unknown field", write + QStringList{"--set", "Colour=red"},
            "не записано: неизвестное поле Colour (поля: Port1Meter, Port1, …");
    refused("a pair without a value", write + QStringList{"--set", "Apn"}, "--set задаётся как FIELD=VALUE");
    refused("an unknown option", {"detect", "--port", "{port}", "--speed", "9600"}, "неизвестный параметр --speed");
    refused("a flag given a value", {"read", "--device", "vanta", "--port", "{port}", "--json=1"},
            "параметр --json не принимает значения");
    refused("a required option", {"detect"}, "нужен параметр --port");
    refused("an unknown device", {"write", "--device", "toaster", "--port", "{port}"},
            "неизвестное устройство toaster (устройства: vanta|vanta-lite|brill|…");
    refused("an unknown verb", {"frobnicate"}, "неизвестная команда: frobnicate");
    refused("a console verb missing", {"tibor"}, "нужна команда (read|log|abonent|delete-abonent|delete-driver|upload)");
    refused("a plan's quote left open", {"batch", "@/plan.csv"}, "@/plan.csv: строка 2: кавычки не закрыты",
            "port,device,set\n{port},vanta,\"Apn=a\n");
    refused("a plan's port twice", {"batch", "@/plan.csv"},
            "@/plan.csv: строка 3 ({port}): этот порт уже указан в строке 2",
            "port,device\n{port},vanta\n{port},halden\n");
    refused("a plan's unknown field", {"batch", "@/plan.csv"},
            "@/plan.csv: строка 2 ({port}): неизвестное поле Colour (поля: …", "port,device,set\n{port},vanta,Colour=red\n");
    // The reasons the families' own checks give.
    refused("a meter number past the list", write + QStringList{"--set", "Port1Meter=99"},
            "не записано: Port1Meter: целое число от 0 до 52");
    // Serves the same device that it names in --device, so each family's own rules are met. The
    // meter rows show why that matters: a Vanta takes 0 to 52, the switch 1 to 52.
    auto family = [](const char* name, const QString& device, const QString& set, const QString& message) {
        QTest::newRow(name) << device << QStringList{"write", "--device", device, "--port", "{port}", "--set", set}
                            << QByteArray() << QStringList() << 2 << QStringList{message};
    };
    family("a speed off the switch's list", "quill", "Port2=9601,8,N,1",
           "не записано: Port2: скорость только из ряда 300 600 1200 …");
    family("a switch's parity", "quill", "Port3=9600,8,M,1", "не записано: Port3: чётность только N, O или E");
    family("a switch's meter number", "quill", "Port2Meter=53", "не записано: Port2Meter: номер типа прибора учёта от 1 до 52");
    family("a radio modem's mode", "halden", "Mode=router",
           "не записано: Mode: только одно из: ROUTER, CANPROXY, RS485, MONITOR");
    family("a radio modem's empty key", "halden", "NetKey=", "не записано: NetKey: не может быть пустым");
    family("a speed above the radio modem's list", "halden", "Port=230400,8,N,1",
           "не записано: Port: скорость не более 115200");
    family("a phone number too long", "assv030", "Abonent=12345678901",
           "не записано: Abonent: не более 10 цифр, как в маске ввода, или пусто");
    family("a modem's parity", "enfora", "Parity=X", "не записано: Parity: чётность только N, O или E");
    // The bad value comes from the network profile and not from the command line. The message
    // therefore has to say that the profile is at fault and which of its entries.
    QTest::newRow("a double quote in the network profile")
        << "enfora" << QStringList{"write", "--device", "enfora", "--meter", "8", "--port", "{port}"} << QByteArray()
        << QStringList{"Default=custom", "APN=m2m.test", "Server1=10.1.1.1", "Server2=10.2.2.2", "TcpPort=6502",
                       "Login=us\"er", "Password=secret"}
        << 2 << QStringList{"не записано: сетевой профиль: логин: символ «\"» не передаётся устройству"};
    // The exception with exit code 1: the command line is good and the port fails, so the progress
    // line and the general message come before the reason.
    QTest::newRow("a port that does not exist")
        << "vanta" << QStringList{"read", "--device", "vanta", "--port", "@/none"} << QByteArray() << QStringList() << 1
        << QStringList{"Ожидание соединения с com портом...", "Соединение с COM портом не удалось",
                       "порт @/none: нет такого файла"};
    QTest::newRow("a cable of an unknown device")
        << "vanta"
        << QStringList{"cable", "--device", "toaster", "--interface", "x", "--meter", "y", "--svg", "@/cable.svg"}
        << QByteArray() << QStringList() << 2
        << QStringList{"cable: неизвестное устройство toaster (устройства: \"Ulvo\", \"Enfora1318\", …"};
}

// Refused command lines, end to end in a locale that is not UTF-8: the
// refusal is Russian UTF-8 with none of the older English words, nothing is
// sent, and the usage (which stays as it is) may follow.
void TestCli::refusalsInRussian()
{
    QFETCH(QString, device);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, profile);
    QFETCH(int, code);
    QFETCH(QStringList, message);
    const std::shared_ptr<orven::sim::TDeviceModel> model = ModelFor(device);
    QVERIFY2(model, qPrintable(device));
    TPtyServer server(model);
    QVERIFY(server.Start());
    // The terminal's path is known only once the server has started, so the arguments, the plan
    // and the expected messages are all filled here, first {port} and then "@".
    auto fill = [&](QString text) { return Here(text.replace(QLatin1String("{port}"), server.Path())); };
    for (QString& a : args)
        a = fill(a);
    if (!plan.isEmpty())
        QVERIFY(!WriteFile("plan.csv", fill(QString::fromUtf8(plan)).toUtf8()).isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale is not UTF-8. Messages encoded by the locale would lose their Russian letters,
    // and the comparisons below would fail.
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    env.remove("LANGUAGE");
    // No network profile of the machine's: one of the test's own, or none.
    env.insert("ORVEN_PROFILE", m_dir.filePath("System.ini"));
    // An earlier row may have left its profile in the shared folder, and a row without one has to
    // run without one.
    QFile::remove(m_dir.filePath("System.ini"));
    if (!profile.isEmpty()) {
        // The inner block matters: QSettings writes its file at the latest when it is destroyed,
        // which must happen before orven-cli reads it.
        QSettings store(m_dir.filePath("System.ini"), QSettings::IniFormat);
        for (const QString& pair : profile)
            store.setValue(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    const TRun r = Cli(args, 60000, env);
    QCOMPARE(r.code, code);
    // The usage text is English by design, so lines from "usage: " on are left out before the
    // words are checked.
    QStringList said;  // the lines before the usage
    for (const QString& line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("usage: ")))
            break;
        said << line;
    }
    // Checked before the loop, which indexes said by the position in message and would otherwise
    // run past its end.
    QVERIFY2(said.size() >= message.size(), qPrintable(r.err));
    for (int i = 0; i < message.size(); ++i) {
        const QString expected = fill(message[i]);
        // A final ellipsis marks a beginning: "неизвестное поле Colour (поля: …" is compared
        // without its last character as a prefix, so the long list of fields need not be repeated
        // here. Other lines must be equal in full.
        if (expected.endsWith(QChar(0x2026)))
            QVERIFY2(said[i].startsWith(expected.chopped(1)), qPrintable(said[i]));
        else
            QCOMPARE(said[i], expected);
    }
    // Fragments of English wording, some with a space to keep them from matching inside longer
    // words. They are searched in everything said before the usage, file paths included, so a new
    // row must not bring one in by its names.
    for (const char* word : {"not written", "unknown", "line ", "refused", "nothing", "cannot", "takes", "required",
                             "fields", "devices", "option", "verb", "changed", "given", "speed is", "parity", "digits",
                             "number", "empty", "such", "valid", "chosen", "profile", "quote", "busy", "permission",
                             "exactly", "interface", "meter", " of "})
        QVERIFY2(!said.join('\n').contains(QLatin1String(word)), qPrintable(QString(word) + ": " + said.join('\n')));
    // A batch adds a closing line to its reason, to say that the devices of the plan's good lines
    // were left alone as well.
    if (args.first() == "batch")
        QCOMPARE(said.last(), QStringLiteral("ничего не отправлено"));
    QCOMPARE(model->Received(), QStringList());
}

// Returns a fresh model on each call, so changes made in one row do not reach the next. A new
// device name in the rows needs a branch here; an unknown one gives null.
std::shared_ptr<orven::sim::TDeviceModel> TestCli::ModelFor(const QString& device)
{
    if (device == "vanta")
        return std::make_shared<TVantaModel>(TVantaModel::Vanta);
    if (device == "quill")
        return std::make_shared<orven::sim::TQuillModel>();
    if (device == "halden")
        return std::make_shared<orven::sim::THaldenModel>();
    if (device == "assv030")
        return std::make_shared<orven::sim::TAssv030Model>();
    if (device == "enfora")
        return std::make_shared<orven::sim::TSorelModel>(orven::sim::TSorelModel::Enfora);
    return nullptr;
}

void TestCli::refusedBeforeThePortOpens_data()
{
    QTest::addColumn<QString>("device");    // the simulated device served on {port}
    QTest::addColumn<QStringList>("args");  // after the verb's --device and --port; "@": the test's folder
    QTest::addColumn<QString>("verb");      // write, diff or batch (a plan of one line: @/plan.csv)
    QTest::addColumn<QString>("err");       // a line of standard error
    // The verb defaults to write. For batch the args are bare FIELD=VALUE pairs without --set,
    // because they go into the plan's set column.
    auto row = [](const char* name, const char* device, const QStringList& args, const QString& err,
                  const char* verb = "write") {
        QTest::newRow(name) << device << args << verb << err;
    };
    // Two digits of the ten that the field takes. Too few is refused with its own message,
    // different from the one for too many.
    row("assv030: a phone number typed in part", "assv030", {"--set", "Abonent=12"},
        "не записано: Abonent: номер набран не полностью");
    row("assv030: the PIN kept for the device", "assv030", {"--set", "SimPin=7394"},
        "не записано: SimPin: этот код не допускается");
    row("assv030: a server address in part", "assv030", {"--set", "AbonServer=1921"},
        "не записано: AbonServer: четыре числа от 0 до 255 через точку");
    row("assv030: a settings file without its section", "assv030", {"--load-ini", "@/other.ini"},
        "не записано: файл настроек @/other.ini: нет раздела [Network setting ASSV030]");
    row("vanta: the PIN kept for the device", "vanta", {"--set", "SimPin=7394"},
        "не записано: SimPin: этот код не допускается");
    // "-" means that the value is read from standard input, which the test makes empty. The PIN is
    // then an empty string and fails the rule of exactly four characters.
    row("vanta: an empty PIN from standard input", "vanta", {"--set-file", "SmsPin=-"},
        "не записано: SmsPin: ровно 4 символа");
    row("vanta: a settings file without its section", "vanta", {"--load-ini", "@/other.ini"},
        "не записано: файл настроек @/other.ini: нет раздела [Network setting Vanta]");
    row("vanta: a working mode the list lacks in the file", "vanta", {"--load-ini", "@/vanta-bad.ini"},
        "не записано: файл настроек @/vanta-bad.ini: DevMode: только одно из: orvenNet, клиент, сервер, модем");
    row("halden: a settings file without its section", "halden", {"--load-ini", "@/other.ini"},
        "не записано: файл настроек @/other.ini: нет раздела [Network setting Halden]");
    row("halden: a mode the modem lacks in the file", "halden", {"--load-ini", "@/halden-bad.ini"},
        "не записано: файл настроек @/halden-bad.ini: Mode: только одно из: ROUTER, CANPROXY, RS485, MONITOR");
    // Shared by three rows that give one combination in three ways: as a single --line, as four
    // fields and in a plan. The message names the combination, so the four values have to be
    // judged together and not one at a time.
    const QString format = "модем не работает с форматом символа 8 бит данных, чётность E, стоповых бит 2";
    row("enfora: a character format the modem lacks", "enfora", {"--line", "9600,8,E,2"}, "не записано: " + format);
    row("enfora: the same format by its four values", "enfora",
        {"--set", "Baud=9600", "--set", "DataBits=8", "--set", "Parity=E", "--set", "StopBits=2"},
        "не записано: " + format);
    row("batch: the same format in a plan", "enfora", {"Baud=9600", "DataBits=8", "Parity=E", "StopBits=2"},
        "@/plan.csv: строка 2 ({port}): " + format, "batch");
    // A comparison writes nothing, so its message lacks the "не записано: " that begins the same
    // reason for write.
    row("diff: a settings file without the section", "vanta", {"--ini", "@/other.ini"},
        "файл настроек @/other.ini: нет раздела [Network setting Vanta]", "diff");
    row("batch: a phone number typed in part", "assv030", {"Abonent=12"},
        "@/plan.csv: строка 2 ({port}): Abonent: номер набран не полностью", "batch");
    row("batch: the PIN kept for the device", "vanta", {"SimPin=7394"},
        "@/plan.csv: строка 2 ({port}): SimPin: этот код не допускается", "batch");
}

// What can be judged without the device is refused before its port opens:
// exit 2, the reason, and nothing opened or sent.
void TestCli::refusedBeforeThePortOpens()
{
    QFETCH(QString, device);
    QFETCH(QStringList, args);
    QFETCH(QString, verb);
    QFETCH(QString, err);
    // All three files are written for every row; a row loads at most one of them.
    QVERIFY(!WriteFile("other.ini", "[Network setting Other]\nApn=a.b\n").isEmpty());
    QVERIFY(!WriteFile("vanta-bad.ini", "[Network setting Vanta]\nApn=a.b\nDevMode=летучий\n").isEmpty());
    QVERIFY(!WriteFile("halden-bad.ini", "[Network setting Halden]\nMode=FOO\nPower=5\n").isEmpty());
    const std::shared_ptr<orven::sim::TDeviceModel> model = ModelFor(device);
    QVERIFY2(model, qPrintable(device));
    TPtyServer server(model);
    QVERIFY(server.Start());
    auto fill = [&](QString text) { return Here(text.replace(QLatin1String("{port}"), server.Path())); };
    QStringList words;
    if (verb == "batch") {
        QVERIFY(!WriteFile("plan.csv", fill("port,device,set\n{port}," + device + "," + args.join(';') + "\n").toUtf8())
                     .isEmpty());
        words = QStringList{"batch", Here("@/plan.csv")};
    } else {
        words = QStringList{verb, "--device", device, "--port", server.Path()} + Expand(args);
    }
    // Standard input holds nothing.
    const TRun r = Cli(words, 60000, {}, [] {
        // Runs in the child before orven-cli takes over, so the test's own standard input is
        // untouched. Without it the row that reads a PIN from "-" would wait for, or take,
        // whatever the test was started with.
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
    });
    QVERIFY2(r.code == 2, qPrintable(QString::number(r.code) + "\n" + r.err));
    // The list is asked for a whole line, so extra words before or after the reason fail as well.
    QVERIFY2(r.err.split('\n').contains(fill(err)), qPrintable(r.err));
    QVERIFY2(!r.err.contains("Ожидание соединения"), qPrintable(r.err));
    QCOMPARE(model->Received(), QStringList());
}

void TestCli::relativePortIsAPath_data()
{
    QTest::addColumn<QString>("port");  // as given, from the test's folder
    QTest::newRow("a bare name") << "bare-link";
    QTest::newRow("a name after ./") << "./dot-link";
    QTest::newRow("a name in a folder") << "sub/sub-link";
}

// A port named relative to the current folder is that file, as a shell
// names it, with or without "./".
void TestCli::relativePortIsAPath()
{
    QFETCH(QString, port);
    // The simulator puts its link into this folder in one of the rows, so the folder has to exist
    // before the simulator starts.
    QVERIFY(QDir(m_dir.path()).mkpath("sub"));
    // The simulator gets the full path and orven-cli the relative one. Both reach the same link
    // only if orven-cli resolves the name from its current folder.
    QVERIFY(!StartSim({"--model", "vanta", "--banner-delay", "50", "--link", m_dir.filePath(port)}).isEmpty());
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // The folder is changed in the child alone, as the current folder belongs to the whole process
    // and later tests share this one. The name is encoded beforehand and captured by value. Code
    // 98 tells a failed change from orven-cli's own codes.
    const TRun r = Cli({"detect", "--port", port, "--attempts", "20"}, 60000, {}, [folder] {
        if (::chdir(folder.constData()) != 0)
            ::_exit(98);
    });
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + "\n" + r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("4 Vanta"));
}

void TestCli::windowAnswersWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    QTest::newRow("--version") << "--version" << "orven-config ";
    QTest::newRow("--help") << "--help" << "--demo";
    QTest::newRow("-h") << "-h" << "--screenshot";
}

// The window's own options that only print need no display.
void TestCli::windowAnswersWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With none of these set, starting a graphical application would fail for want of a display.
    // Exit code 0 therefore shows that the option was answered before one was needed.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(name);
    // Called directly because Cli is meant for orven-cli and adds a setting of its own to the
    // environment.
    const TRun r = orven::test::RunProgram(m_bin + "/orven-config", {option}, 60000, env);
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + "\n" + r.err));
    QVERIFY2(r.out.contains(says), qPrintable(r.out));
}

void TestCli::diffNamesWhatItLeavesOut_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("leftOut");  // the line naming what the comparison leaves out
    QTest::newRow("halden: the meter and the line")
        << "halden" << "Не сравнивались (их нет в файле настроек): Прибор учета (Meter), Настройки интерфейса (Port)";
    QTest::newRow("vanta: the ports")
        << "vanta"
        << "Не сравнивались (их нет в файле настроек): Настройки 1-го порта: прибор учета (Port1Meter), Настройки "
           "1-го порта (Port1), Настройки 2-го порта: прибор учета (Port2Meter), Настройки 2-го порта (Port2)";
}

// A device that holds its own settings file: the comparison says so, and
// names the settings the file does not hold, which it could not compare.
void TestCli::diffNamesWhatItLeavesOut()
{
    QFETCH(QString, device);
    QFETCH(QString, leftOut);
    const std::shared_ptr<orven::sim::TDeviceModel> model = ModelFor(device);
    TPtyServer server(model);
    QVERIFY(server.Start());
    const QString ini = m_dir.filePath(device + ".ini");
    const QStringList base{"--device", device, "--port", server.Path()};
    // The file is saved from the device that it is then compared with, so a setting that read and
    // diff treat differently would show up as a difference.
    TRun r = Cli(QStringList{"read"} + base + QStringList{"--save-ini", ini});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = Cli(QStringList{"diff"} + base + QStringList{"--ini", ini});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The whole output is compared: exactly these two lines. Any reported difference would add a
    // line and fail.
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts), (QStringList{"Устройство хранит настройки файла", leftOut}));
}

void TestCli::resentCredentialsSaidApart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("write") << QStringList{};
    QTest::newRow("write --json") << QStringList{"--json"};
    QTest::newRow("write --dry-run") << QStringList{"--dry-run"};
    QTest::newRow("write --dry-run --json") << QStringList{"--dry-run", "--json"};
}

// A Vanta write sends the login and password again as read: they are no
// change, and every output says them apart from the changes.
void TestCli::resentCredentialsSaidApart()
{
    QFETCH(QStringList, options);
    TVantaSim sim;
    QVERIFY(sim.Server.Start());
    const TRun r = Cli(QStringList{"write", "--device", "vanta", "--port", sim.Server.Path(), "--set",
                                   "Apn=m2m.example", "--set", "Keepalive=45"}
                       + options);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const bool dry = options.contains("--dry-run");
    // Split into lines so that the checks below match whole lines. A login named among the changed
    // fields would make "изменено: Apn, Keepalive" fail.
    const QStringList err = r.err.split('\n');
    if (!dry) {
        QVERIFY2(err.contains("изменено: Apn, Keepalive"), qPrintable(r.err));
        QVERIFY2(err.contains("отправлены повторно: Login, Password"), qPrintable(r.err));
        // The login goes out with the value read from the device, although the command line did
        // not mention it.
        QVERIFY(sim.Writes().contains("AT$LOGIN=gdata"));
    }
    if (options.contains("--json")) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
        // The two outputs differ in shape: a dry run prints the list of changes itself, a real
        // write an object that holds the list under "Changes".
        const QJsonArray changes = dry ? doc.array() : doc.object().value("Changes").toArray();
        QStringList fields;
        QJsonValue resent;
        for (const QJsonValue& v : changes) {
            // An entry is either a change, with "Field", or the note with "Resent". The names
            // gathered must be Apn and Keepalive in that order, and the note must hold Login and
            // Password; if there is no note, resent stays null and the comparison fails.
            if (v.toObject().contains("Field"))
                fields << v.toObject().value("Field").toString();
            if (v.toObject().contains("Resent"))
                resent = v.toObject().value("Resent");
        }
        QCOMPARE(fields, (QStringList{"Apn", "Keepalive"}));
        QCOMPARE(resent, QJsonValue(QJsonArray{"Login", "Password"}));
    } else if (dry) {
        QVERIFY2(r.out.contains("Отправляются повторно, без изменений: Логин для доступа к GPRS, Пароль для доступа к "
                                "GPRS\n"),
                 qPrintable(r.out));
        // The caption followed by a colon would be a line of its own for the login, which is how
        // it would look as a change. In the line above a comma follows it.
        QVERIFY2(!r.out.contains("Логин для доступа к GPRS: "), qPrintable(r.out));
    }
}

void TestCli::readShowsCaptionsAndEntries_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("lines");  // lines of the read's text
    // Shows the three forms: a list's number with its entry in brackets, plain text, and a
    // password given as stars instead of its value.
    QTest::newRow("vanta") << "vanta"
                           << QStringList{"Режим работы (DevMode): 1 (клиент)", "APN (имя точки доступа) (Apn): internet",
                                          "Пароль для доступа к GPRS (Password): ****"};
    QTest::newRow("halden") << "halden" << QStringList{"Режим работы (Mode): ROUTER"};
}

// `read` prints each setting by the panel's caption, a list's entry beside
// its number, and the field's name for scripts.
void TestCli::readShowsCaptionsAndEntries()
{
    QFETCH(QString, device);
    QFETCH(QStringList, lines);
    TPtyServer server(ModelFor(device));
    QVERIFY(server.Start());
    const TRun r = Cli({"read", "--device", device, "--port", server.Path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Whole lines are looked for, in any order and among others, so a setting added to the device
    // does not disturb this test.
    const QStringList out = r.out.split('\n');
    for (const QString& line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + "\n" + r.out));
}

void TestCli::graphicsOnlyForCable_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("graphics");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << false;
    QTest::newRow("help read") << QStringList{"help", "read"} << 0 << false;
    QTest::newRow("cable --help") << QStringList{"cable", "--help"} << 0 << false;
    QTest::newRow("ports") << QStringList{"ports"} << 0 << false;
    QTest::newRow("detect") << QStringList{"detect", "--port", "@/none"} << 1 << false;
    QTest::newRow("read") << QStringList{"read", "--device", "vanta", "--port", "@/none"} << 1 << false;
    // The one row that expects graphics also proves the method: if the loader's report or the
    // pattern stopped working, the rows that expect none would still pass, but this one would
    // fail.
    QTest::newRow("cable") << QStringList{"cable", "--device", "Vanta", "--interface", "rs232 ПОРТ1", "--meter",
                                          "спт-941", "--png", "@/cable.png"}
                           << 0 << true;
}

void TestCli::graphicsOnlyForCable()
{
    // Scripts run the command line thousands of times: only the diagram
    // export pays for loading Qt Gui (and with it Qt Svg, the fonts, D-Bus).
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(bool, graphics);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The report goes to standard error together with orven-cli's own messages, so this test does
    // not compare that text and prints just its end on a failure.
    env.insert("LD_DEBUG", "files");  // the dynamic loader names every object it loads
    const TRun r = Cli(Expand(args), 60000, env);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + "\n" + r.err.right(2000)));
    // Matches the library's name after "file=", with or without a folder before it and whatever
    // version follows ".so".
    static const QRegularExpression gui(QStringLiteral("file=\\S*libQt6Gui\\.so"));
    QCOMPARE(r.err.contains(gui), graphics);
}

// Gives the test a core application without a display, so the suite runs on a machine that has
// none; the windows it tests are separate processes.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
