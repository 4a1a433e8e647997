// orven-devsim --link: the simulator makes its link, replaces only a stale
// link of an earlier run, and never removes anything else at the path.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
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

QTEST_GUILESS_MAIN(TestDevsimLink)
#include "test_devsim_link.moc"
