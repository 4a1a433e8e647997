// Command-line verbs of the Sorel family: read and write an Enfora 1318, a
// Sorel modem or an ASSV030 adapter with its alternative firmware the way
// their settings panel does, and run the GSM signal test.
#include "cli_host.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/app_core.h"
#include "sorel/sorel_session.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orven::cli {

namespace {

struct TDeviceName {
    const char* name;
    int menu;  // the device menu's index
};
const TDeviceName kDevices[] = {{"sorel", sdSorel}, {"enfora", sdEnfora}, {"assv030-fw", sdAssv30Fw}};

const char* const kFirmwareRestart =
    "Переключите П1:1 в положение OFF и перезагрузите устройство!!! Устройство загружается длительное время.";
const char* const kModemRestart = "Перезагрузите устройство!!!";

QString SorelDeviceChoice()
{
    QStringList names;
    for (const TDeviceName& d : kDevices)
        names << QLatin1String(d.name);
    return names.join(QLatin1Char('|'));
}

int DeviceMenu(const QString& name)
{
    for (const TDeviceName& d : kDevices)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.menu;
    return -1;
}

// The application, the headless panel and the chosen port, as the main
// window sets them up for the panel.
struct TCliSorel {
    TCliSorel(QTextStream& err, int menu, const QString& port)
        : View(err, port), Panel(std::make_shared<TSorelPanelLogic>(App)), Session(App, Panel)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.SelectedDevice = menu;
        App.Link.SetSelectedPort(port);
        Panel->OnInfo = [&err](const QString& text) { err << text << Qt::endl; };
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }
    ~TCliSorel() { App.SetView(nullptr); }
    TAppCore App;
    TCliView View;
    std::shared_ptr<TSorelPanelLogic> Panel;
    TSorelSession Session;
};

bool Prepare(const QStringList& args, const QStringList& flags, const QStringList& options, const QString& verb,
             TArgs& a, int& menu, QTextStream& err)
{
    if (!PrepareFamilyArgs(args, flags, options, verb, a, err))
        return false;
    menu = DeviceMenu(a.Value("device"));
    if (menu < 0) {
        err << "unknown device: " << a.Value("device") << " (devices: " << SorelDeviceChoice() << ")\n";
        UsageError(verb, err);
        return false;
    }
    return true;
}

// The read before a write or a signal test; false when it did not reach its end.
bool ReadFirst(TCliSorel& cli, QTextStream& err)
{
    if (cli.App.SelectedDevice == sdAssv30Fw)
        err << kFirmwareRestart << Qt::endl;
    return cli.Session.Read();
}

QString ReadStateName(int state)
{
    switch (state) {
    case rsDefault: return QStringLiteral("default");
    case rsCustom: return QStringLiteral("custom");
    case rsNotConfigured: return QStringLiteral("not-configured");
    default: return QStringLiteral("not-read");
    }
}

void PrintRead(TSorelPanelLogic& p, bool json, bool secrets, QTextStream& out)
{
    const TReadSettingsSorel& s = p.ReadSettings();
    const QStringList speeds = p.Control(sc::sSpeedSorel).Items;
    const QVariant baud = s.SpeedIndex >= 0 && s.SpeedIndex < speeds.size() ? QVariant(speeds[s.SpeedIndex].toInt())
                                                                             : QVariant();
    const QString password = ShownSecret(s.Password, secrets);
    const TFieldList fields = {
        {"SpeedIndex", s.SpeedIndex},
        {"DataBitsIndex", s.DataBitsIndex},
        {"ParityIndex", s.ParityIndex},
        {"StopBitsIndex", s.StopBitsIndex},
        {"Baud", baud},
        {"Apn", s.Apn},
        {"Server1", s.Server1},
        {"Server2", s.Server2},
        {"Port", s.Port},
        {"Login", s.Login},
        {"Password", password},
        {"Auth", s.Authentication},
        {"Imei", p.Control(sc::eImeiSorel).Text},
        {"ReadState", ReadStateName(p.ReadStateValue())},
    };
    PrintFields(fields, json, out);
}

// --line SPEED,BITS,PARITY,STOP as the four list indexes; false with a reason.
bool ParseLine(const QString& text, const QStringList& speeds, TSorelPortChoice& c, QString& reason)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        reason = QStringLiteral("--line takes SPEED,BITS,PARITY,STOP such as 9600,8,N,1");
        return false;
    }
    c.Speed = int(speeds.indexOf(parts[0].trimmed()));
    c.DataBits = int(QStringList{"7", "8"}.indexOf(parts[1].trimmed()));
    c.Parity = int(QStringList{"N", "O", "E"}.indexOf(parts[2].trimmed().toUpper()));
    c.StopBits = int(QStringList{"1", "2"}.indexOf(parts[3].trimmed()));
    if (c.Speed < 0)
        reason = QStringLiteral("--line: the speed is one of ") + speeds.join(QLatin1Char(' '));
    else if (c.DataBits < 0)
        reason = QStringLiteral("--line: data bits are 7 or 8");
    else if (c.Parity < 0)
        reason = QStringLiteral("--line: parity is N, O or E");
    else if (c.StopBits < 0)
        reason = QStringLiteral("--line: stop bits are 1 or 2");
    return reason.isEmpty();
}

int RunSorelRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    if (!Prepare(args, {"json", "show-secrets"}, {"device", "port"}, QStringLiteral("read"), a, menu, err))
        return 2;
    TCliSorel cli(err, menu, a.Value("port"));
    if (!ReadFirst(cli, err))
        return 1;
    PrintRead(*cli.Panel, a.flags.contains("json"), a.flags.contains("show-secrets"), out);
    return 0;
}

int RunSorelWrite(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    if (!Prepare(args, {}, {"device", "port", "meter", "line"}, QStringLiteral("write"), a, menu, err))
        return 2;
    if (a.Has("meter") == a.Has("line")) {
        err << "give either --meter INDEX or --line SPEED,BITS,PARITY,STOP\n";
        return UsageError(QStringLiteral("write"), err);
    }
    // Everything is judged before the port is opened.
    TCliSorel cli(err, menu, a.Value("port"));
    TSorelPanelLogic& p = *cli.Panel;
    const int meters = p.Control(sc::sDeviceSorel).Items.size();
    TSorelPortChoice line;
    int meter = meters - 1;  // "Расширенные настройки": the lists set by hand
    if (a.Has("meter")) {
        bool ok = false;
        meter = a.Value("meter").toInt(&ok);
        if (!ok || meter < 1 || meter >= meters)
            return NotWritten(QStringLiteral("--meter takes the number of a meter type, 1 to %1").arg(meters - 1), err);
        const TStructSetDevice& e = cli.App.Meters.MeterTable[meter];
        line = {int(p.Control(sc::sSpeedSorel).Items.indexOf(QString::number(e.Speed))), e.DataBitsIndex,
                e.StopBitsIndex, e.ParityIndex};
    } else {
        QString reason;
        if (!ParseLine(a.Value("line"), p.Control(sc::sSpeedSorel).Items, line, reason))
            return NotWritten(reason, err);
    }
    // The modems take only the character formats of "+ICF"; the adapter's
    // firmware takes any.
    if (menu != sdAssv30Fw && FindModemFormat(MakeModemFormats(), line.DataBits, line.StopBits, line.Parity) == 0)
        return NotWritten(QStringLiteral("the modem has no character format for %1 data bits, parity %2, %3 stop bits")
                              .arg(p.Control(sc::sBitSorel).Items.value(line.DataBits),
                                   p.Control(sc::sParitySorel).Items.value(line.Parity),
                                   p.Control(sc::sStopBitSorel).Items.value(line.StopBits)),
                          err);
    // The network profile the modems are given is judged as every other value.
    if (menu != sdAssv30Fw) {
        const QString refused = SorelProfileRefusal(cli.App.NetworkProfile);
        if (!refused.isEmpty())
            return NotWritten(
                QStringLiteral("the network profile holds a value the modem cannot take (%1)").arg(refused), err);
    }

    if (!ReadFirst(cli, err))
        return 1;
    p.SelectItem(sc::sDeviceSorel, meter);
    if (a.Has("line")) {
        p.SelectItem(sc::sSpeedSorel, line.Speed);
        p.SelectItem(sc::sBitSorel, line.DataBits);
        p.SelectItem(sc::sStopBitSorel, line.StopBits);
        p.SelectItem(sc::sParitySorel, line.Parity);
    }
    if (!p.CanWrite())
        return NotWritten(QStringLiteral("the panel would not write after this read"), err);
    if (menu != sdAssv30Fw && p.ReadStateValue() == rsNotConfigured)
        err << kModemRestart << Qt::endl;
    const bool ok = cli.Session.Write();
    out << cli.App.StatusText() << Qt::endl;
    return ok ? 0 : 1;
}

// SIGINT and SIGTERM reach the event loop through this pipe.
int g_stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_stopPipe[1], &c, 1);
}

void PrintSignal(const TSorelPanelLogic& p, const TTestSignalData& d, bool json, QTextStream& out)
{
    const double levelPercent = qRound(d.Level * 3.125 * 100) / 100.0;
    const double errorsPercent = qRound(d.Errors / 7.0 * 10000) / 100.0;
    const bool registered = p.Control(sc::iRegistrationSorel).Image == 1;
    if (json) {
        QJsonObject o;
        o.insert(QLatin1String("Operator"), d.Operator);
        o.insert(QLatin1String("Level"), d.Level);
        o.insert(QLatin1String("Errors"), d.Errors);
        o.insert(QLatin1String("LevelPercent"), levelPercent);
        o.insert(QLatin1String("ErrorsPercent"), errorsPercent);
        o.insert(QLatin1String("Dbm"), d.LevelUnknown ? QJsonValue() : QJsonValue(-113 + 2 * d.Level));
        o.insert(QLatin1String("Ip"), d.IpAddress);
        o.insert(QLatin1String("Registered"), registered);
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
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
    int count = -1;
    if (a.Has("count")) {
        bool ok = false;
        count = a.Value("count").toInt(&ok);
        if (!ok || count < 1) {
            err << "--count takes a whole number of 1 or more\n";
            return 2;
        }
    }
    const bool json = a.flags.contains("json");
    TCliSorel cli(err, menu, a.Value("port"));
    TSorelPanelLogic& p = *cli.Panel;
    if (!ReadFirst(cli, err))
        return 1;
    if (!p.CanTestSignal()) {
        err << "the signal test needs a configured modem: write it first" << Qt::endl;
        return 1;
    }

    // A stop request, from --count or a signal, works as the stop button:
    // the cycle under way finishes, then the port is let go.
    bool stopping = false;
    auto stop = [&] {
        if (!stopping) {
            stopping = true;
            cli.Session.StopSignal();
        }
    };
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err << "cannot watch for interrupts\n";
        return 1;
    }
    QSocketNotifier notifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        char c;
        while (read(g_stopPipe[0], &c, 1) > 0) {
        }
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    qsizetype printed = 0;
    p.OnChanged = [&] {
        while (printed < p.Signals.size()) {
            PrintSignal(p, p.Signals[printed++], json, out);
            if (count > 0 && printed >= count)
                stop();
        }
    };
    int code = 1;
    if (cli.Session.StartSignal()) {
        cli.Session.WaitSignal();
        // Ended without a stop request: a command failed (its status is shown).
        code = stopping ? 0 : 1;
    }
    p.OnChanged = nullptr;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    notifier.setEnabled(false);
    close(g_stopPipe[0]);
    close(g_stopPipe[1]);
    g_stopPipe[0] = g_stopPipe[1] = -1;
    return code;
}

const TFamilyRegistration kSorelFamily({
    20,
    {QStringLiteral("sorel"), QStringLiteral("enfora"), QStringLiteral("assv030-fw")},
    QStringLiteral("--port PATH [--json] [--show-secrets]"),
    QStringLiteral("  The modems are found by a scan of speeds and character formats; the ASSV030 firmware is "
                   "read after its restart.\n"
                   "  The password is shown as **** unless --show-secrets is given.\n"),
    &RunSorelRead,
    QStringLiteral("--port PATH (--meter INDEX | --line SPEED,BITS,PARITY,STOP)"),
    QStringLiteral("  Reads first, then stores the network profile and the modem's port towards the meter:\n"
                   "  --meter: the number of a meter type of the panel's list (1 is the first);\n"
                   "  --line: by hand, such as 9600,8,N,1 (parity N, O or E).\n"
                   "  A never configured modem is written after its restart, as the panel asks.\n"
                   "  A format the modem has no \"+ICF\" format for exits with 2 and nothing is sent.\n"),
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
