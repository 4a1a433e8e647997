// Command-line verbs of the Halden radio modem: read and write it the way its
// settings panel does.
#include "cli_host.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "halden/halden_session.h"
#include "job/app_core.h"
#include "shell/settings_ini.h"

namespace orven::cli {

namespace {

constexpr int kHaldenMenu = 6;  // the device menu's index

// The settings as read, one "Field: value" per line or one JSON object.
void PrintSettings(const TSettingsHalden& s, int detected, bool json, bool secrets, QTextStream& out)
{
    const QString key = ShownSecret(s.NetKey, secrets);
    const TFieldList fields = {
        {"ModemId", s.ModemId},   {"Version", s.Version},       {"Mode", s.Mode},
        {"Band", s.Band},         {"Power", s.Power},           {"NetKey", key},
        {"MeterIndex", s.MeterIndex}, {"Speed", s.Speed},       {"DataBits", s.DataBits},
        {"StopBits", s.StopBits}, {"Parity", s.Parity},         {"DetectedDevice", detected},
    };
    PrintFields(fields, json, out);
}

// The application, the panel and the chosen port, as the main window sets them up.
struct TCliHalden {
    TCliHalden(QTextStream& err, const QString& port)
        : View(err, port), Panel(std::make_shared<THaldenPanelLogic>(App)), Session(App, Panel)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.SelectedDevice = kHaldenMenu;
        Panel->ResetFrame();
        App.Link.SetSelectedPort(port);
        Panel->EnablePortControls();
    }
    ~TCliHalden() { Quiet(); }
    // Stops the link watch without reporting the link it ends.
    void Quiet()
    {
        App.SetView(nullptr);
        Session.Stop();
    }
    TAppCore App;
    TCliView View;
    std::shared_ptr<THaldenPanelLogic> Panel;
    THaldenSession Session;
};

int RunHaldenRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"json", "show-secrets"}, {"device", "port", "save-ini"}, QStringLiteral("read"), a, err))
        return 2;
    TCliHalden cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    cli.Quiet();
    PrintSettings(cli.Panel->ReadSettings(), cli.App.DetectedDevice(), a.flags.contains("json"),
                  a.flags.contains("show-secrets"), out);
    if (a.Has("save-ini")) {
        const THaldenMessage m = cli.Panel->SaveNetworkSettings(a.Value("save-ini"));
        err << m.Text << Qt::endl;
        if (m.Kind != THaldenMessage::Information)
            return 2;
    }
    return 0;
}

int RunHaldenWrite(const QStringList& args, QTextStream& out, QTextStream& err)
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
        if (!CheckHaldenField(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return NotWritten(reason, err);
    }
    if (a.Has("load-ini")) {
        TSettingsIniFile ini;
        QString error;
        // The panel's own section is judged here too, before the port opens.
        if (!ini.Open(a.Value("load-ini"), true, error)
            || !ini.CheckSection(QStringLiteral("Network setting Halden"), error))
            return NotWritten(QStringLiteral("settings file %1: %2").arg(a.Value("load-ini"), error), err);
    }
    TCliHalden cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    THaldenPanelLogic& p = *cli.Panel;
    auto refuse = [&](const QString& reason) {
        cli.Quiet();
        return NotWritten(reason, err);
    };
    if (a.Has("load-ini")) {
        const THaldenMessage m = p.LoadNetworkSettings(a.Value("load-ini"));
        if (m.Kind != THaldenMessage::Information)
            return refuse(m.Caption + QStringLiteral(": ") + m.Text);
    }
    for (const QString& s : sets) {
        QString reason;
        if (!ApplyHaldenField(p, s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return refuse(reason);
    }
    const QString refusal = HaldenWriteRefusal(p);
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (HaldenNothingToWrite(p)) {
        cli.Quiet();
        err << "nothing to write: the device already holds these settings" << Qt::endl;
        return 0;
    }
    // The link watch keeps the device in configuration mode until the write
    // takes over; its end is not news here.
    cli.App.SetView(nullptr);
    cli.Session.Stop();
    cli.App.SetView(&cli.View);
    const bool ok = cli.Session.Write();
    out << cli.App.StatusText() << Qt::endl;
    return ok ? 0 : 1;
}

const TFamilyRegistration kHaldenFamily({
    40,
    {QStringLiteral("halden")},
    QStringLiteral("--port PATH [--json] [--show-secrets] [--save-ini FILE]"),
    QStringLiteral("  Reads after the modem's restart. The access key (NetKey) is shown as **** unless "
                   "--show-secrets is given.\n"),
    &RunHaldenRead,
    QStringLiteral("--port PATH [--load-ini FILE] [--set FIELD=VALUE ...]"),
    QStringLiteral("  Fields (any letter case): ") + HaldenFieldNames().join(QStringLiteral(", ")) +
        QStringLiteral("\n"
                       "  Mode: ROUTER, CANPROXY, RS485 or MONITOR; Band: 1 to 3; Power: -16 to 14 (dBm);\n"
                       "  NetKey: up to 60 Latin letters, digits, \"-\" and \".\"; Meter: the number of the meter "
                       "type;\n"
                       "  Port: speed,data bits,parity,stop bits such as 9600,8,N,1 (meter type \"Расширенные "
                       "настройки\").\n"
                       "  Every value is checked before the port is opened; a refused value exits with 2 and "
                       "nothing is sent.\n"
                       "  Settings the device already holds are not written again: exit 0.\n"),
    &RunHaldenWrite,
    {},
});

} // namespace
} // namespace orven::cli
