// orven-devsim --link: the simulator makes its link, replaces only a stale
// link of an earlier run, and never removes anything else at the path. With
// --background it returns once the port and link are ready, lets go of the
// caller's output, and runs on until its link is removed.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestDevsimLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linkPath_data();
    void linkPath();
    void foreignFileAtExitIsKept();
    void backgroundReturnsOnceReady();
    void backgroundRefusals_data();
    void backgroundRefusals();

private:
    QString m_devsim;
};

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool Stop(QProcess& p)
{
    p.terminate();
    if (p.waitForFinished(10000))
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    p.kill();
    p.waitForFinished(5000);
    return false;
}

} // namespace

void TestDevsimLink::initTestCase()
{
    m_devsim = qEnvironmentVariable("ORVEN_BIN_DIR") + "/orven-devsim";
    QVERIFY2(QFile::exists(m_devsim), "ORVEN_BIN_DIR must name the folder of orven-devsim");
}

void TestDevsimLink::linkPath_data()
{
    QTest::addColumn<QString>("existing");  // what is at the path before the run
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("stale link to a pseudo-terminal") << "pts-link" << true;
    QTest::newRow("regular file") << "file" << false;
    QTest::newRow("empty regular file") << "empty" << false;
    QTest::newRow("link to another file") << "file-link" << false;
    QTest::newRow("folder") << "dir" << false;
}

void TestDevsimLink::linkPath()
{
    QFETCH(QString, existing);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath("port");
    const QString other = dir.filePath("other.txt");
    const QByteArray content("user data\n");
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (existing == "pts-link")
        QVERIFY(QFile::link("/dev/pts/98765", path));
    else if (existing == "file")
        QVERIFY(QFile::copy(other, path));
    else if (existing == "empty")
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else if (existing == "file-link")
        QVERIFY(QFile::link(other, path));
    else if (existing == "dir")
        QVERIFY(QDir(dir.path()).mkdir("port"));

    QProcess sim;
    sim.start(m_devsim, {"--link", path});
    if (!accepted) {
        QVERIFY(sim.waitForFinished(10000));
        QVERIFY(sim.exitCode() != 0);
        QVERIFY(!sim.readAllStandardError().isEmpty());
        const QFileInfo left(path);
        QCOMPARE(left.isSymLink(), existing == "file-link");
        if (existing == "dir")
            QVERIFY(left.isDir());
        else
            QCOMPARE(ReadAll(path), existing == "empty" ? QByteArray() : content);
        QCOMPARE(ReadAll(other), content);
        return;
    }
    QVERIFY(sim.waitForReadyRead(10000));
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();
    QVERIFY(pty.startsWith("/dev/"));
    QCOMPARE(QFileInfo(path).symLinkTarget(), pty);
    QVERIFY(Stop(sim));
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo::exists(path));
}

void TestDevsimLink::foreignFileAtExitIsKept()
{
    // The user puts a file where the link was while the simulator runs.
    QTemporaryDir dir;
    const QString path = dir.filePath("port");
    QProcess sim;
    sim.start(m_devsim, {"--link", path});
    QVERIFY(sim.waitForReadyRead(10000));
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(QFile::remove(path));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    QVERIFY(Stop(sim));
    QCOMPARE(ReadAll(path), QByteArray("mine"));
}

namespace {

// A shell line run to its end: the exit code and standard output, or -1 when
// it did not end in 20 s (as a command substitution waits for every holder of
// its pipe).
int RunShell(const QString& line, QString& out)
{
    QProcess sh;
    sh.start("bash", {"-c", line});
    if (!sh.waitForFinished(20000)) {
        sh.kill();
        sh.waitForFinished(5000);
        return -1;
    }
    out = QString::fromUtf8(sh.readAllStandardOutput());
    return sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
}

} // namespace

void TestDevsimLink::backgroundReturnsOnceReady()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brill");
    // The path is used on the very next line, as a pasted script does.
    QString out;
    const QString cli = qEnvironmentVariable("ORVEN_BIN_DIR") + "/orven-cli";
    const int code = RunShell(QStringLiteral("set -e; pty=$('%1' --model brill --banner-delay 50 --link '%2' --background); "
                                             "echo \"$pty\"; ORVEN_PAUSE_SCALE=0 '%3' detect --port '%2'")
                                  .arg(m_devsim, path, cli),
                              out);
    QCOMPARE(code, 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QString pty = lines[0];
    QVERIFY(pty.startsWith("/dev/pts/"));
    QCOMPARE(lines[1], QStringLiteral("8 Brill"));
    QCOMPARE(QFileInfo(path).symLinkTarget(), pty);
    // Removing the link ends the simulator: its terminal goes.
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pty), 10000);
}

void TestDevsimLink::backgroundRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no link to stop it by") << QStringList{"--background"} << 2;
    QTest::newRow("link refused (a file is there)") << QStringList{"--background", "--link", "FILE"} << 1;
    QTest::newRow("unknown model") << QStringList{"--background", "--link", "LINK", "--model", "nosuch"} << 2;
}

void TestDevsimLink::backgroundRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    args.replaceInStrings(QRegularExpression("^FILE$"), file);
    args.replaceInStrings(QRegularExpression("^LINK$"), dir.filePath("link"));
    QProcess sim;
    sim.start(m_devsim, args);
    QVERIFY(sim.waitForFinished(20000));
    QCOMPARE(sim.exitCode(), code);
    QVERIFY(!sim.readAllStandardError().isEmpty());
    QVERIFY(sim.readAllStandardOutput().isEmpty());
    QVERIFY(!QFileInfo(dir.filePath("link")).isSymLink());
}

QTEST_GUILESS_MAIN(TestDevsimLink)
#include "test_devsim_link.moc"
