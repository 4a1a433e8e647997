#pragma once
// orven-cli and orven-devsim run as scripts run them: separate processes,
// with the prescribed pauses scaled to nothing.
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace orven::test {

struct TCliRun {
    int code;  // the exit code, or one of the codes below
    QString out;
    QString err;
};

// Codes of a run that gave no exit code; `err` says what happened.
constexpr int kTimedOut = -1;     // did not end in time (and was killed)
constexpr int kNotStarted = -2;   // could not be started (missing, no permission)
constexpr int kCrashed = -3;      // ended by a signal

// `program` with `args` and the environment `env`; `inChild` (if any) runs in
// the child process before the program starts, e.g. to change the user.
inline TCliRun RunProgram(const QString& program, const QStringList& args, int timeoutMs,
                          const QProcessEnvironment& env, const std::function<void()>& inChild = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return {p.error() == QProcess::FailedToStart ? kNotStarted : kTimedOut, {},
                QStringLiteral("%1 did not start: %2").arg(program, p.errorString())};
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {kTimedOut, {}, "timed out"};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::CrashExit)
        return {kCrashed, out, err + QStringLiteral("\n%1 crashed").arg(program)};
    return {p.exitCode(), out, err};
}

// The environment of a command-line run: pauses scaled to nothing.
inline QProcessEnvironment CliEnvironment()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("ORVEN_PAUSE_SCALE", "0");
    return e;
}

// orven-cli with `args` from the folder `bin`; kTimedOut when it did not end in 90 s.
inline TCliRun RunCli(const QString& bin, const QStringList& args)
{
    return RunProgram(bin + "/orven-cli", args, 90000, CliEnvironment());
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
