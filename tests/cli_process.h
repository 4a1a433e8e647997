#pragma once
// orven-cli and orven-devsim run as scripts run them: separate processes,
// with the prescribed pauses scaled to nothing.
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace orven::test {

struct TCliRun {
    int code;
    QString out;
    QString err;
};

// The environment of a command-line run: pauses scaled to nothing.
inline QProcessEnvironment CliEnvironment()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("ORVEN_PAUSE_SCALE", "0");
    return e;
}

// orven-cli with `args` from the folder `bin`; code -1 when it did not end in 90 s.
inline TCliRun RunCli(const QString& bin, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(CliEnvironment());
    p.start(bin + "/orven-cli", args);
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "timed out"};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// orven-devsim processes a test starts; Stop() ends them all.
class TSimProcesses {
public:
    ~TSimProcesses() { Stop(); }
    // orven-devsim serving `model` from the folder `bin`; its pseudo-terminal's
    // path, or empty when it did not say it in 5 s.
    QString Start(const QString& bin, const QString& model)
    {
        return StartWith(bin, {"--model", model, "--banner-delay", "50"});
    }
    // orven-devsim with the arguments `args`; its path as Start() gives it.
    QString StartWith(const QString& bin, const QStringList& args)
    {
        auto* p = new QProcess;
        m_peers << p;
        p->start(bin + "/orven-devsim", args);
        if (!p->waitForReadyRead(5000))
            return {};
        return QString::fromUtf8(p->readLine()).trimmed();
    }
    void Stop()
    {
        for (QProcess* p : m_peers) {
            p->terminate();
            if (!p->waitForFinished(2000))
                p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        m_peers.clear();
    }

private:
    QList<QProcess*> m_peers;
};

} // namespace orven::test
