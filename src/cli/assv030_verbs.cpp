// Command-line verbs of the Vzljot ASSV030 core: read and write it the way its
// settings panel does.
#include "assv030/assv030_session.h"
#include "cli_host.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/app_core.h"
#include "shell/settings_ini.h"

namespace orven::cli {

namespace {

constexpr int kAssv30Menu = 7;  // the device menu's index

// The settings as read, one "Field: value" per line or one JSON object.
void PrintSettings(const TSettingsASSV30& s, int detected, bool json, bool secrets, QTextStream& out)
{
    const QString hidden = ShownSecret(s.Password, secrets);
    const TFieldList fields = {
        {"ModemId", s.ModemId},     {"Version", s.Version},         {"MeterIndex", s.MeterIndex},
        {"Profile", s.Profile},     {"Speed", s.Speed},             {"DataBits", s.DataBits},
        {"Parity", s.Parity},       {"StopBits", s.StopBits},       {"Apn", s.Apn},
        {"Server", s.Server},       {"Keepalive", s.Keepalive},     {"Login", s.Login},
        {"Password", hidden},       {"CTimeout", s.CTimeout},       {"SimPin", s.SimPin},
        {"SimPinState", s.SimPinState}, {"Abonent", s.Abonent},     {"AbonServer", s.AbonServer},
        {"AbonTime", s.AbonTime},   {"DetectedDevice", detected},
    };
    PrintFields(fields, json, out);
}

// Common set-up of both verbs: the application, the panel and the chosen
// port, as the main window does it.
struct TCliAssv030 {
    TCliAssv030(QTextStream& err, const QString& port)
        : View(err, port), Panel(std::make_shared<TAssv030PanelLogic>(App)), Session(App, Panel)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.SelectedDevice = kAssv30Menu;
        Panel->ResetFrame();
        App.Link.SetSelectedPort(port);
        Panel->EnablePortControls();
    }
    ~TCliAssv030() { Quiet(); }
    // Stops the read job without reporting the link it ends.
    void Quiet()
    {
        App.SetView(nullptr);
        Session.Stop();
    }
    TAppCore App;
    TCliView View;
    std::shared_ptr<TAssv030PanelLogic> Panel;
    TAssv030Session Session;
};

int RunAssv030Read(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"json", "show-secrets"}, {"device", "port", "save-ini"}, QStringLiteral("read"), a, err))
        return 2;
    TCliAssv030 cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    cli.Quiet();
    TAssv030PanelLogic& p = *cli.Panel;
    PrintSettings(p.ReadSettings(), cli.App.DetectedDevice(), a.flags.contains("json"),
                  a.flags.contains("show-secrets"), out);
    if (a.Has("save-ini")) {
        const TAssv30Message m = p.SaveNetworkSettings(a.Value("save-ini"));
        err << m.Text << Qt::endl;
        if (m.Kind != TAssv30Message::Information)
            return 2;
    }
    return 0;
}

int RunAssv030Write(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {}, {"device", "port", "load-ini", "set"}, QStringLiteral("write"), a, err))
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
        if (!CheckAssv30Field(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return NotWritten(reason, err);
    }
    if (a.Has("load-ini")) {
        TSettingsIniFile ini;
        QString error;
        // The panel's own section is judged here too, before the port opens.
        if (!ini.Open(a.Value("load-ini"), true, error)
            || !ini.CheckSection(QStringLiteral("Network setting ASSV030"), error))
            return NotWritten(QStringLiteral("settings file %1: %2").arg(a.Value("load-ini"), error), err);
    }
    TCliAssv030 cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    TAssv030PanelLogic& p = *cli.Panel;
    auto refuse = [&](const QString& reason) {
        cli.Quiet();
        return NotWritten(reason, err);
    };
    if (a.Has("load-ini")) {
        const TAssv30Message m = p.LoadNetworkSettings(a.Value("load-ini"));
        if (m.Kind != TAssv30Message::Information)
            return refuse(m.Caption + QStringLiteral(": ") + m.Text);
    }
    for (const QString& s : sets) {
        QString reason;
        if (!ApplyAssv30Field(p, s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return refuse(reason);
    }
    const QString refusal = Assv30WriteRefusal(p);
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (Assv30NothingToWrite(p)) {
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

const TFamilyRegistration kAssv030Family({
    50,
    {QStringLiteral("assv030")},
    QStringLiteral("--port PATH [--json] [--show-secrets] [--save-ini FILE]"),
    QStringLiteral("  Reads the ASSV030 core after its restart. The password is shown as **** unless --show-secrets "
                   "is given.\n"),
    &RunAssv030Read,
    QStringLiteral("--port PATH [--load-ini FILE] [--set FIELD=VALUE ...]"),
    QStringLiteral("  Fields (any letter case): ") + Assv30FieldNames().join(QStringLiteral(", ")) +
        QStringLiteral("\n"
                       "  Abonent: the 10 digits typed into the phone mask (0001112233), or nothing;\n"
                       "  AbonServer: the 12 digits typed into the address mask (192168001005), or nothing;\n"
                       "  SimPinOn: 1 or 0; Meter: the number of a meter type; Port: speed,data bits,parity,stop bits "
                       "such as 19200,8,N,1.\n"
                       "  Every value is checked before the port is opened; a refused value exits with 2 and "
                       "nothing is sent.\n"
                       "  Settings the device already holds are not written again: exit 0.\n"
                       "  Each write ends with AT$SAVE and the device's 10-second pause.\n"),
    &RunAssv030Write,
    {},
});

} // namespace

} // namespace orven::cli
