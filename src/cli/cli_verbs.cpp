#include "cli_verbs.h"
#include "cli_host.h"
#include "cli_texts.h"
#include "job/detect_job.h"
#include "job/job_slot.h"
#include "link/exchange_log.h"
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

bool ParseArgs(const QStringList& args, const QStringList& flagNames, const QStringList& valueNames, TArgs& parsed,
               QTextStream& err)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--")) || a.size() == 2) {
            err << text::UnexpectedArgument(a) << "\n";
            return false;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        if (flagNames.contains(name)) {
            if (eq >= 0) {
                err << text::OptionWithoutValue(QStringLiteral("--") + name) << "\n";
                return false;
            }
            parsed.flags << name;
            continue;
        }
        if (!valueNames.contains(name)) {
            err << text::UnknownOption(QStringLiteral("--") + name) << "\n";
            return false;
        }
        if (eq >= 0) {
            parsed.values.insert(name, a.mid(eq + 1));
            continue;
        }
        if (i + 1 >= args.size()) {
            err << text::MissingValue(a) << "\n";
            return false;
        }
        parsed.values.insert(name, args[++i]);
    }
    return true;
}

bool AsksForHelp(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

std::vector<TVerbEntry> Verbs()
{
    std::vector<TVerbEntry> verbs = {
        {QStringLiteral("ports"), QString(), QStringLiteral("list serial ports, one per line"), QString(), &RunPorts},
        {QStringLiteral("detect"), QStringLiteral("--port PATH [--attempts N]"),
         QStringLiteral("wait for a device's start-up banner; prints its code and name"),
         QStringLiteral("--attempts: how many times to listen for the banner (default 145)\n"), &RunDetect},
    };
    for (TVerbEntry& v : ExtraVerbs())
        verbs.push_back(std::move(v));
    for (TVerbEntry& v : verbs)
        if (TalksToDevice(v)) {
            v.synopsis += QStringLiteral(" [--trace FILE [--trace-hex]]");
            v.details += QStringLiteral("--trace FILE: record the exchange with the device in FILE (\"-\": standard "
                                        "error), secrets masked;\n--trace-hex: each line also in hex\n");
        }
    return verbs;
}

bool TalksToDevice(const TVerbEntry& verb) { return verb.synopsis.contains(QLatin1String("--port")); }

std::optional<int> TakeTraceOptions(QStringList& args, QTextStream& err)
{
    QString path;
    bool trace = false;
    bool hex = false;
    for (int i = 0; i < args.size();) {
        const QString& a = args[i];
        if (a == QLatin1String("--trace-hex")) {
            hex = true;
            args.removeAt(i);
        } else if (a == QLatin1String("--trace")) {
            if (i + 1 >= args.size()) {
                err << text::MissingValue(a) << "\n";
                return 2;
            }
            trace = true;
            path = args[i + 1];
            args.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--trace="))) {
            trace = true;
            path = a.mid(8);
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    if (hex && !trace) {
        err << QStringLiteral("--trace-hex задаётся только вместе с --trace FILE\n");
        return 2;
    }
    if (!trace)
        return std::nullopt;
    if (path.isEmpty()) {
        err << QStringLiteral("--trace: нужно имя файла («-»: стандартный поток ошибок)\n");
        return 2;
    }
    QString why;
    auto sink = TFileExchangeSink::Open(path, hex, &why);
    if (!sink) {
        err << text::CannotWrite(QStringLiteral("протокол обмена в ") + path, why) << "\n";
        return 2;
    }
    SetDefaultExchangeSink(std::move(sink));
    return std::nullopt;
}

const TVerbEntry* FindVerb(const std::vector<TVerbEntry>& verbs, const QString& name)
{
    for (const TVerbEntry& v : verbs)
        if (v.name == name)
            return &v;
    return nullptr;
}

QString VerbUsage(const TVerbEntry& verb)
{
    QString text = QStringLiteral("usage: orven-cli ") + verb.name;
    if (!verb.synopsis.isEmpty())
        text += QLatin1Char(' ') + verb.synopsis;
    return text + QLatin1Char('\n') + verb.summary + QLatin1Char('\n') + verb.details;
}

int UsageError(const QString& verb, QTextStream& err)
{
    const std::vector<TVerbEntry> verbs = Verbs();
    if (const TVerbEntry* v = FindVerb(verbs, verb))
        err << VerbUsage(*v);
    err.flush();
    return 2;
}

int RunPorts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << text::UnexpectedArgument(args.first()) << "\n";
        return UsageError(QStringLiteral("ports"), err);
    }
    for (const QString& p : TPortRegistry::Instance().Ports())
        out << p << "\n";
    return 0;
}

int RunDetect(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!ParseArgs(args, {}, {"port", "attempts"}, a, err))
        return UsageError(QStringLiteral("detect"), err);
    if (!a.Has("port")) {
        err << text::OptionRequired(QStringLiteral("--port")) << "\n";
        return UsageError(QStringLiteral("detect"), err);
    }
    bool ok = true;
    const int attempts = a.Has("attempts") ? a.Value("attempts").toInt(&ok) : 145;
    if (!ok || attempts < 1) {
        err << text::WholeNumberFromOne(QStringLiteral("--attempts")) << "\n";
        return 2;
    }
    TAppCore app;
    TCliView view(err, a.Value("port"));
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
