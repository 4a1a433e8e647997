#include "cli_verbs.h"
#include "cli_host.h"
#include "job/detect_job.h"
#include "job/job_slot.h"
#include "link/transport.h"
#include "shell/detect.h"
#include <QMultiMap>

namespace orven::cli {

QStringList TArgs::All(const QString& n) const
{
    QStringList v = values.values(n);
    std::reverse(v.begin(), v.end());  // QMultiMap gives the newest first
    return v;
}

bool ParseArgs(const QStringList& args, const QStringList& flagNames, TArgs& parsed, QTextStream& err)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            err << "unexpected argument: " << a << "\n";
            return false;
        }
        const QString name = a.mid(2);
        if (flagNames.contains(name)) {
            parsed.flags << name;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "missing value for " << a << "\n";
            return false;
        }
        parsed.values.insert(name, args[++i]);
    }
    return true;
}

int RunPorts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "usage: orven-cli ports\n";
        return 2;
    }
    for (const QString& p : TPortRegistry::Instance().Ports())
        out << p << "\n";
    return 0;
}

int RunDetect(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!ParseArgs(args, {}, a, err) || !a.Has("port")) {
        err << "usage: orven-cli detect --port PATH [--attempts N]\n";
        return 2;
    }
    bool ok = true;
    const int attempts = a.Has("attempts") ? a.Value("attempts").toInt(&ok) : 145;
    if (!ok || attempts < 1) {
        err << "--attempts takes a whole number of 1 or more\n";
        return 2;
    }
    TAppCore app;
    TCliView view(err);
    app.SetView(&view);
    app.Link.SetSelectedPort(a.Value("port"));
    THeadlessPanel panel;
    TJobSlot slot;
    auto* job = new TDetectJob(app, &panel, attempts);
    int code = 0;
    QObject::connect(job, &TDetectJob::Detected, &slot, [&code](int c) { code = c; }, Qt::DirectConnection);
    slot.Start(job);
    slot.Wait();
    if (code == 0)
        return 1;
    out << code << " " << DeviceCodeName(code) << Qt::endl;
    return 0;
}

} // namespace orven::cli
