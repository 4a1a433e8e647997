// Command-line verbs of the Vanta family: read and write a Vanta, Vanta Lite
// or Brill the way its settings panel does.
#include "cli_host.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/app_core.h"
#include "shell/settings_ini.h"
#include "vanta/vanta_session.h"

namespace orven::cli {

namespace {

struct TDeviceName {
    const char* name;
    int menu;  // the device menu's index
    TVantaPanelLogic::TDeviceType type;
};
const TDeviceName kDevices[] = {
    {"vanta", 3, TVantaPanelLogic::Vanta},
    {"vanta-lite", 4, TVantaPanelLogic::VantaLite},
    {"brill", 5, TVantaPanelLogic::Brill},
};

// Menu index and panel type of a --device name, in any letter case.
bool DeviceByName(const QString& name, int& menu, TVantaPanelLogic::TDeviceType& type)
{
    for (const TDeviceName& d : kDevices)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) {
            menu = d.menu;
            type = d.type;
            return true;
        }
    return false;
}

// The settings as read, one "Field: value" per line or one JSON object.
void PrintSettings(const TSettingsVanta& s, int detected, int compare, bool json, bool secrets, QTextStream& out)
{
    const QString hidden = ShownSecret(s.Password, secrets);
    const TFieldList fields = {
        {"ModemId", s.ModemId},         {"Version", s.Version},         {"MeterIndex1", s.MeterIndex1},
        {"Profile1", s.Profile1},       {"Speed1", s.Speed1},           {"DataBits1", s.DataBits1},
        {"StopBits1", s.StopBits1},     {"Interval1", s.Interval1},     {"WaitTime1", s.WaitTime1},
        {"Parity1", s.Parity1},         {"MeterIndex2", s.MeterIndex2}, {"Profile2", s.Profile2},
        {"Speed2", s.Speed2},           {"DataBits2", s.DataBits2},     {"StopBits2", s.StopBits2},
        {"Interval2", s.Interval2},     {"WaitTime2", s.WaitTime2},     {"Parity2", s.Parity2},
        {"Apn", s.Apn},                 {"Server", s.Server},           {"Keepalive", s.Keepalive},
        {"Login", s.Login},             {"Password", hidden},           {"CTimeout", s.CTimeout},
        {"TcpPort", s.TcpPort},         {"DevMode", s.DevMode},         {"Wpwrup", s.Wpwrup},
        {"Inittime", s.Inittime},       {"Pwrdntime", s.Pwrdntime},     {"SmsPin", s.SmsPin},
        {"SmsPinState", s.SmsPinState}, {"SimPin", s.SimPin},           {"SimPinState", s.SimPinState},
        {"ActivePort", s.ActivePort},   {"Monitor", s.Monitor},         {"DetectedDevice", detected},
        {"FirmwareCompare", compare},
    };
    PrintFields(fields, json, out);
}

// Common set-up of both verbs: the application, the panel of the chosen device
// type and the chosen port, as the main window does it.
struct TCliVanta {
    TCliVanta(QTextStream& err, int menu, TVantaPanelLogic::TDeviceType type, const QString& port)
        : View(err, port), Panel(std::make_shared<TVantaPanelLogic>(App)), Session(App, Panel)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.SelectedDevice = menu;
        Panel->ResetFrame();
        Panel->SetDeviceType(type);
        App.Link.SetSelectedPort(port);
        Panel->EnablePortControls();
    }
    ~TCliVanta() { Quiet(); }
    // Stops the read job without reporting the link it ends.
    void Quiet()
    {
        App.SetView(nullptr);
        Session.Stop();
    }
    TAppCore App;
    TCliView View;
    std::shared_ptr<TVantaPanelLogic> Panel;
    TVantaSession Session;
};

bool Prepare(const QStringList& args, const QStringList& flags, const QStringList& options, const QString& verb,
             TArgs& a, int& menu, TVantaPanelLogic::TDeviceType& type, QTextStream& err)
{
    if (!PrepareFamilyArgs(args, flags, options, verb, a, err))
        return false;
    if (!DeviceByName(a.Value("device"), menu, type)) {
        err << "unknown device: " << a.Value("device") << " (devices: " << VantaDeviceChoice() << ")\n";
        UsageError(verb, err);
        return false;
    }
    return true;
}

} // namespace

QString VantaDeviceChoice()
{
    QStringList names;
    for (const TDeviceName& d : kDevices)
        names << QLatin1String(d.name);
    return names.join(QLatin1Char('|'));
}

int RunVantaRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    TVantaPanelLogic::TDeviceType type{};
    if (!Prepare(args, {"json", "show-secrets"}, {"device", "port", "save-ini"}, QStringLiteral("read"), a, menu,
                 type, err))
        return 2;
    TCliVanta cli(err, menu, type, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    cli.Quiet();
    TVantaPanelLogic& p = *cli.Panel;
    PrintSettings(p.ReadSettings(), cli.App.DetectedDevice(), p.FirmwareCompare(), a.flags.contains("json"),
                  a.flags.contains("show-secrets"), out);
    if (a.Has("save-ini")) {
        const TVantaMessage m = p.SaveNetworkSettings(a.Value("save-ini"));
        err << m.Text << Qt::endl;
        if (m.Kind != TVantaMessage::Information)
            return 2;
    }
    return 0;
}

int RunVantaWrite(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    TVantaPanelLogic::TDeviceType type{};
    if (!Prepare(args, {}, {"device", "port", "load-ini", "set"}, QStringLiteral("write"), a, menu, type, err))
        return 2;
    // Everything that can be judged without the device is judged before the
    // port is opened: a refused command line sends nothing.
    const QStringList sets = a.All("set");
    for (const QString& s : sets) {
        if (!s.contains(QLatin1Char('='))) {
            err << "--set takes FIELD=VALUE\n";
            return UsageError(QStringLiteral("write"), err);
        }
        QString reason;
        if (!CheckVantaField(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return NotWritten(reason, err);
    }
    if (a.Has("load-ini")) {
        TSettingsIniFile ini;
        QString error;
        // The panel's own section is judged here too, before the port opens.
        if (!ini.Open(a.Value("load-ini"), true, error)
            || !ini.CheckSection(QStringLiteral("Network setting Vanta"), error))
            return NotWritten(QStringLiteral("settings file %1: %2").arg(a.Value("load-ini"), error), err);
    }
    TCliVanta cli(err, menu, type, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    TVantaPanelLogic& p = *cli.Panel;
    auto refuse = [&](const QString& reason) {
        cli.Quiet();
        return NotWritten(reason, err);
    };
    if (a.Has("load-ini")) {
        const TVantaMessage m = p.LoadNetworkSettings(a.Value("load-ini"));
        if (m.Kind != TVantaMessage::Information)
            return refuse(m.Caption + QStringLiteral(": ") + m.Text);
    }
    for (const QString& s : sets) {
        QString reason;
        if (!ApplyVantaField(p, s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return refuse(reason);
    }
    const QString refusal = VantaWriteRefusal(p);
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (VantaNothingToWrite(p)) {
        cli.Quiet();
        err << "nothing to write: the device already holds these settings" << Qt::endl;
        return 0;
    }
    // The read job keeps the link alive until the write takes over; its end
    // is not news here.
    cli.App.SetView(nullptr);
    cli.Session.Stop();
    cli.App.SetView(&cli.View);
    const bool ok = cli.Session.Write();
    out << cli.App.StatusText() << Qt::endl;
    return ok ? 0 : 1;
}

} // namespace orven::cli

namespace orven::cli {
namespace {

const TFamilyRegistration kVantaFamily({
    10,
    {QStringLiteral("vanta"), QStringLiteral("vanta-lite"), QStringLiteral("brill")},
    QStringLiteral("--port PATH [--json] [--show-secrets] [--save-ini FILE]"),
    QStringLiteral("  Reads after the device's restart. The password is shown as **** unless --show-secrets is "
                   "given.\n"),
    &RunVantaRead,
    QStringLiteral("--port PATH [--load-ini FILE] [--set FIELD=VALUE ...]"),
    QStringLiteral("  Fields (any letter case): ") + VantaFieldNames().join(QStringLiteral(", ")) +
        QStringLiteral("\n"
                       "  Port1, Port2: speed,data bits,parity,stop bits such as 19200,8,E,2; "
                       "Monitor, SmsPinOn, SimPinOn: 1 or 0;\n"
                       "  DevMode, ActivePort, Port1Meter, Port2Meter: the number of the list's entry.\n"
                       "  Every value is checked before the port is opened; a refused value exits with 2 and "
                       "nothing is sent.\n"
                       "  Settings the device already holds are not written again: exit 0.\n"),
    &RunVantaWrite,
    {},
});

} // namespace
} // namespace orven::cli
