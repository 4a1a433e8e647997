// Command-line verbs of the Sorel family: read and write an Enfora 1318, a
// Sorel modem or an ASSV030 adapter with its alternative firmware the way
// their settings panel does, and run the GSM signal test.
#include "cli_host.h"
#include "cli_texts.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/app_core.h"
#include "line_codes.h"
#include "sorel/sorel_device.h"
#include "table_verbs.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orven::cli {

namespace {

// Printed both when a write names no source of values and when --meter and --line are combined or
// repeated.
const QString kEitherValue =
    QStringLiteral("нужен один из параметров --meter INDEX и --line SPEED,BITS,PARITY,STOP (или --set FIELD=VALUE)");

// The family's entry, the window's restart prompts and information boxes
// written to stderr.
TFamilyDeviceInfo CliFamily(QTextStream& err)
{
    // The entry is a copy, so replacing Make leaves the family's own entry as it was. The new Make
    // keeps a reference to `err`, so the entry must not be used after that stream is gone.
    TFamilyDeviceInfo f = SorelFamilyDevice();
    f.Make = [&err](TAppCore& app, const QString& device) -> std::unique_ptr<IFamilyDevice> {
        const int menu = SorelDeviceMenu(device);
        if (menu < 0)
            return nullptr;
        auto d = std::make_unique<TSorelFamilyDevice>(app, menu);
        d->OnNotice = [&err](const QString& text) { err << text << Qt::endl; };
        return d;
    };
    return f;
}

// The values of "--NAME VALUE" and "--NAME=VALUE" in `args`, in order; with
// `take` they are taken out of `args`.
QStringList OptionValues(QStringList& args, const QString& name, bool take)
{
    // With `take`, {"--meter", "5", "--json"} gives {"5"} and leaves {"--json"}.
    QStringList values;
    const QString flag = QStringLiteral("--") + name, joined = flag + QLatin1Char('=');
    for (qsizetype i = 0; i < args.size();) {
        qsizetype used = 0;
        // A last word "--NAME" with nothing after it is not counted and stays in `args`, where the
        // shared argument parser gets to judge it.
        if (args[i] == flag && i + 1 < args.size()) {
            values << args[i + 1];
            used = 2;
        } else if (args[i].startsWith(joined)) {
            values << args[i].mid(joined.size());
            used = 1;
        }
        // After a removal the next word has moved into position i, so i stays. Otherwise both
        // words of a pair are stepped over, so that a value is not itself looked at as an option.
        if (used && take)
            args.remove(i, used);
        else
            i += used ? used : 1;
    }
    return values;
}

// --line SPEED,BITS,PARITY,STOP as the four list indexes; false with a reason.
bool ParseLine(const QString& text, TSorelPortChoice& c, QString& reason)
{
    // A speed's position in this list becomes SpeedIndex in the write, so the order matters and
    // must stay in step with the settings table's indexes. "9600,8,N,1" gives Speed 5, DataBits 1,
    // Parity 0 and StopBits 0.
    const QStringList speeds{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        reason = QStringLiteral("--line задаётся как SPEED,BITS,PARITY,STOP, например 9600,8,N,1");
        return false;
    }
    // indexOf gives -1 for a part that is not in its list, which the checks below look for. Spaces
    // around a part are dropped, and a lower-case parity letter is accepted.
    c.Speed = int(speeds.indexOf(parts[0].trimmed()));
    c.DataBits = int(QStringList{"7", "8"}.indexOf(parts[1].trimmed()));
    c.Parity = int(QStringList{"N", "O", "E"}.indexOf(parts[2].trimmed().toUpper()));
    c.StopBits = int(QStringList{"1", "2"}.indexOf(parts[3].trimmed()));
    const QString option = QStringLiteral("--line");
    if (c.Speed < 0)
        reason = reason::Of(option, reason::SpeedOneOf(speeds));
    else if (c.DataBits < 0)
        reason = reason::Of(option, reason::DataBitsSevenOrEight());
    else if (c.Parity < 0)
        reason = reason::Of(option, reason::ParityNOE());
    else if (c.StopBits < 0)
        reason = reason::Of(option, reason::StopBitsOneOrTwo());
    // Only the first bad part is named. An empty `reason` means success, so the caller has to pass
    // it in empty.
    return reason.isEmpty();
}

// The application, the view and the chosen port as the main window sets them
// up, and the family's device over them.
struct TCliSorel {
    // App and View are built before this body runs, and the device comes last because it is made
    // over an App that already has its view and port.
    TCliSorel(QTextStream& err, int menu, const QString& port) : View(err, port)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.Link.SetSelectedPort(port);
        Device = std::make_unique<TSorelFamilyDevice>(App, menu);
        Device->OnNotice = [&err](const QString& text) { err << text << Qt::endl; };
    }
    // The view is detached first: members are destroyed in reverse order, Device, then View, then
    // App, so App would otherwise hold a pointer to a destroyed view for a while.
    ~TCliSorel() { App.SetView(nullptr); }
    TAppCore App;
    TCliView View;
    std::unique_ptr<TSorelFamilyDevice> Device;
};

// Parses the arguments and turns the device name into its menu number. On false the reason has
// already been written to `err` and the caller only returns 2; `menu` is usable only after true.
bool Prepare(const QStringList& args, const QStringList& flags, const QStringList& options, const QString& verb,
             TArgs& a, int& menu, QTextStream& err)
{
    if (!PrepareFamilyArgs(args, flags, options, verb, a, err))
        return false;
    menu = SorelDeviceMenu(a.Value("device"));
    if (menu < 0) {
        err << text::UnknownDevice(a.Value("device"), SorelFamilyDevice().Devices.join(QLatin1Char('|'))) << "\n";
        UsageError(verb, err);
        return false;
    }
    return true;
}

int RunSorelRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    // The search runs on a copy because OptionValues takes a list it may change; the shared read
    // still gets the arguments as they were given.
    if (!OptionValues(rest, QStringLiteral("save-ini"), false).isEmpty()) {
        err << text::kNoSettingsFile << "\n";
        return UsageError(QStringLiteral("read"), err);
    }
    return RunTableRead(CliFamily(err), args, out, err);
}

// The generic write, with --meter and --line mapped onto the table's fields.
int RunSorelWrite(const QStringList& given, QTextStream& out, QTextStream& err)
{
    QStringList args = given;
    // A request for help carries no values, so it goes to the shared write before the check below
    // could refuse it for that.
    if (AsksForHelp(args))
        return RunTableWrite(CliFamily(err), args, out, err);
    // --meter and --line are taken out because the shared write does not know them. --set stays in
    // place and is only counted here.
    const QStringList meter = OptionValues(args, QStringLiteral("meter"), true);
    const QStringList line = OptionValues(args, QStringLiteral("line"), true);
    const QStringList sets = OptionValues(args, QStringLiteral("set"), false);
    // Both options together, or one of them twice, make the sum exceed 1. With neither, at least
    // one --set, --set-file or --from-json has to be there.
    if (meter.size() + line.size() > 1
        || (meter.isEmpty() && line.isEmpty() && sets.isEmpty()
            && OptionValues(args, QStringLiteral("set-file"), false).isEmpty()
            && OptionValues(args, QStringLiteral("from-json"), false).isEmpty())) {
        err << kEitherValue << "\n";
        return UsageError(QStringLiteral("write"), err);
    }
    // Made only for its meter table, to learn the highest number; no port is chosen for it.
    const TAppCore app;
    if (!meter.isEmpty()) {
        const int last = app.Meters.AdvancedIndex();
        bool ok = false;
        const int n = meter[0].toInt(&ok);
        // The last number, the entry for port settings given by hand, is within the range too.
        if (!ok || n < 1 || n > last)
            return NotWritten(reason::Of(QStringLiteral("--meter"), reason::MeterNumber(1, last)), err);
        // Passed on as an ordinary --set, so a Meter the user also gave by --set is refused as the
        // same field given twice.
        args << QStringLiteral("--set") << QStringLiteral("Meter=%1").arg(n);
    }
    if (!line.isEmpty()) {
        QString reason;
        TSorelPortChoice choice;
        if (!ParseLine(line[0], choice, reason))
            return NotWritten(reason, err);
        // A scratch record carries the four indexes so that the table itself turns each into the
        // value its field takes. The --set words thus agree with the table without a second
        // conversion kept here.
        TReadSettingsSorel r;
        r.SpeedIndex = choice.Speed;
        r.DataBitsIndex = choice.DataBits;
        r.ParityIndex = choice.Parity;
        r.StopBitsIndex = choice.StopBits;
        for (const char* field : {"Baud", "DataBits", "Parity", "StopBits"})
            args << QStringLiteral("--set")
                 << QStringLiteral("%1=%2").arg(QLatin1String(field),
                                                SorelRecordValue(r, *FindSetting(SorelSettingTable(), QLatin1String(field))).toString());
    }
    // The values, the character format they make and the network profile
    // are judged by the family's checks in the shared write, before the port
    // opens.
    return RunTableWrite(CliFamily(err), args, out, err);
}

// SIGINT and SIGTERM reach the event loop through this pipe.
int g_stopPipe[2] = {-1, -1};

// A signal handler may call very little, and write() is allowed there. It sends one byte and
// leaves the stopping to the event loop. The pipe does not block, so a full one cannot hang the
// handler, and bytes already waiting wake the loop anyway.
extern "C" void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_stopPipe[1], &c, 1);
}

void PrintSignal(const TSorelPanelLogic& p, const TTestSignalData& d, bool json, QTextStream& out)
{
    // Both percentages are rounded to two decimals for JSON: Level 20 gives 62.5, and 3 errors out
    // of 7 give 42.86.
    const double levelPercent = qRound(d.Level * 3.125 * 100) / 100.0;
    const double errorsPercent = qRound(d.Errors / 7.0 * 10000) / 100.0;
    // Registration is not part of `d`. It is taken from the image the panel shows at the moment of
    // printing.
    const bool registered = p.Control(sc::iRegistrationSorel).Image == 1;
    if (json) {
        QJsonObject o;
        o.insert(QLatin1String("Operator"), d.Operator);
        o.insert(QLatin1String("Level"), d.Level);
        o.insert(QLatin1String("Errors"), d.Errors);
        o.insert(QLatin1String("LevelPercent"), levelPercent);
        o.insert(QLatin1String("ErrorsPercent"), errorsPercent);
        // Each level step is 2 dBm above -113, so level 20 gives -73. An unknown level becomes
        // null, not a number that could pass for a measurement.
        o.insert(QLatin1String("Dbm"), d.LevelUnknown ? QJsonValue() : QJsonValue(-113 + 2 * d.Level));
        o.insert(QLatin1String("Ip"), d.IpAddress);
        o.insert(QLatin1String("Registered"), registered);
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
    // The text line writes its percentages with the locale's decimal separator, which may be a
    // comma; the JSON numbers keep the point.
    const QLocale locale;
    out << d.Operator << '\t' << d.Level << '\t' << d.Errors << '\t' << locale.toString(d.Level * 3.125, 'f', 2)
        << "%\t" << locale.toString(d.Errors / 7.0 * 100, 'f', 2) << "%\t"
        << (d.LevelUnknown ? QStringLiteral("нет измерения") : QStringLiteral("%1 dBm").arg(-113 + 2 * d.Level))
        << '\t' << d.IpAddress << Qt::endl;
}

int RunSorelSignal(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    if (!Prepare(args, {"json"}, {"device", "port", "count"}, QStringLiteral("signal"), a, menu, err))
        return 2;
    // -1 stands for no limit: the test then runs until a signal stops it or a command fails.
    int count = -1;
    if (a.Has("count")) {
        bool ok = false;
        count = a.Value("count").toInt(&ok);
        if (!ok || count < 1) {
            err << text::WholeNumberFromOne(QStringLiteral("--count")) << "\n";
            return 2;
        }
    }
    const bool json = a.flags.contains("json");
    TCliSorel cli(err, menu, a.Value("port"));
    TSorelPanelLogic& p = cli.Device->Panel();
    // The settings have to be read first, as CanTestSignal judges the panel by what the read left
    // in it.
    if (!cli.Device->Read())
        return 1;
    if (!p.CanTestSignal()) {
        err << QStringLiteral("тест сигнала возможен только на настроенном модеме: сначала запишите его настройки")
            << Qt::endl;
        return 1;
    }

    // A stop request, from --count or a signal, works as the stop button:
    // the cycle under way finishes, then the port is let go.
    bool stopping = false;
    // Reached from both the row count and the signals, so the guard passes on only the first
    // request. `stopping` also decides the exit code at the end.
    auto stop = [&] {
        if (!stopping) {
            stopping = true;
            cli.Device->Session().StopSignal();
        }
    };
    // The pipe exists before the handlers are installed, so a signal never meets an unset
    // descriptor. O_NONBLOCK also lets the draining loop below end on an empty pipe.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err << QStringLiteral("не удалось следить за сигналами прерывания\n");
        return 1;
    }
    QSocketNotifier notifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        char c;
        // Emptied completely, because the notifier would fire again while bytes remain. Several
        // signals in a row thus count as one stop.
        while (read(g_stopPipe[0], &c, 1) > 0) {
        }
        stop();
    });
    struct sigaction action = {};
    // The previous actions are kept in oldInt and oldTerm so that the process gets them back after
    // the test.
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    // OnChanged may come with no new row or with several. This index runs on between calls, so
    // each row is printed once and in order.
    qsizetype printed = 0;
    p.OnChanged = [&] {
        while (printed < p.Signals.size()) {
            PrintSignal(p, p.Signals[printed++], json, out);
            if (count > 0 && printed >= count)
                stop();
        }
    };
    int code = 1;
    if (cli.Device->Session().StartSignal()) {
        cli.Device->Session().WaitSignal();
        // Ended without a stop request: a command failed (its status is shown).
        code = stopping ? 0 : 1;
    }
    // The callback refers to locals of this function, while the panel belongs to `cli`, which is
    // destroyed after them. It is removed before they go.
    p.OnChanged = nullptr;
    // The order matters: the old handlers return first, so that no signal writes to a closed
    // descriptor, and the notifier is switched off before the pipe it watches is closed.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    notifier.setEnabled(false);
    close(g_stopPipe[0]);
    close(g_stopPipe[1]);
    g_stopPipe[0] = g_stopPipe[1] = -1;
    return code;
}

// A namespace-scope object, so its constructor runs at program start and nothing here has to call
// it. It hands over this family's own read and write functions, which check their arguments and
// then call the generic ones, and adds `signal` as an extra verb.
const TFamilyRegistration kSorelFamily({
    20,
    {QStringLiteral("sorel"), QStringLiteral("enfora"), QStringLiteral("assv030-fw")},
    QStringLiteral("--port PATH [--json] [--show-secrets]"),
    QStringLiteral("  The modems are found by a scan of speeds and character formats; the ASSV030 firmware is "
                   "read after its restart.\n"
                   "  The password is shown as **** unless --show-secrets is given.\n"),
    &RunSorelRead,
    QStringLiteral("--port PATH (--meter INDEX | --line SPEED,BITS,PARITY,STOP | --set FIELD=VALUE ... | "
                   "--from-json FILE) [--dry-run] [--verify] [--json]"),
    QStringLiteral("  Fields (any letter case):\n") + SettingsHelpText(SorelSettingTable())
        + QStringLiteral(
            "  Reads first, then stores the network profile and the modem's port towards the meter:\n"
            "  --meter N is --set Meter=N (1 is the first meter type of the panel's list);\n"
            "  --line: by hand, such as 9600,8,N,1 (parity N, O or E): Baud, DataBits, Parity and StopBits.\n"
            "  A never configured modem is written after its restart, as the panel asks.\n"
            "  APN, servers, TCP port, Login and Password come from the network profile, never from the command\n"
            "  line.\n"
            "  Every value is checked before the port is opened; a refused value, or a format the modem has no\n"
            "  \"+ICF\" format for, exits with 2 and nothing is sent.\n"
            "  Every write sends its fixed block (the port settings, and the network profile where the modem\n"
            "  does not hold it): --dry-run reads, lists the port values that change, what is always sent and\n"
            "  the commands, and sends nothing more.\n"
            "  --from-json FILE: write the port values of a backup, each checked as --set checks it.\n")
        + BackupHelp() + text::kVerifyHelp + QStringLiteral("\n  ") + SorelVerifyNote() + QLatin1Char('\n'),
    &RunSorelWrite,
    {{QStringLiteral("signal"), QStringLiteral("--device sorel|enfora|assv030-fw --port PATH [--count N] [--json]"),
      QStringLiteral("run the GSM signal test, one line per cycle"),
      QStringLiteral("Reads the modem first, then polls operator, level, errors and (for the modems) the IP "
                     "address\n"
                     "until N cycles have been shown or SIGINT/SIGTERM stops it the way the stop button does "
                     "(the cycle\n"
                     "under way finishes, then the port is let go). A line: operator, level, errors, level %, "
                     "errors %,\n"
                     "dBm, IP address, separated by tabs; --json prints one object per line.\n"
                     "Exit 1 when a command of the test failed.\n"),
      &RunSorelSignal}},
});

} // namespace

} // namespace orven::cli
