// Command-line verbs of the Vanta family: read and write a Vanta, Vanta Lite
// or Brill the way its settings panel does.
#include "cli_host.h"
#include "cli_verbs.h"
#include "clock.h"
#include "job/app_core.h"
#include "vanta/vanta_session.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace orven::cli {

namespace {

const char* const kReadUsage =
    "usage: orven-cli read --device vanta|vanta-lite|brill --port PATH [--json] [--show-secrets] [--save-ini FILE]\n";
const char* const kWriteUsage =
    "usage: orven-cli write --device vanta|vanta-lite|brill --port PATH [--load-ini FILE] [--set FIELD=VALUE ...]\n";

// Menu index and panel type of a --device name.
bool DeviceByName(const QString& name, int& menu, TVantaPanelLogic::TDeviceType& type)
{
    if (name == QLatin1String("vanta")) {
        menu = 3;
        type = TVantaPanelLogic::Vanta;
    } else if (name == QLatin1String("vanta-lite")) {
        menu = 4;
        type = TVantaPanelLogic::VantaLite;
    } else if (name == QLatin1String("brill")) {
        menu = 5;
        type = TVantaPanelLogic::Brill;
    } else {
        return false;
    }
    return true;
}

// The settings as read, one "Field: value" per line or one JSON object.
void PrintSettings(const TSettingsVanta& s, int detected, int compare, bool json, bool secrets, QTextStream& out)
{
    const QString hidden = s.Password.isEmpty() || secrets ? s.Password : QStringLiteral("****");
    const QList<QPair<const char*, QVariant>> fields = {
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
    if (json) {
        QJsonObject o;
        for (const auto& [k, v] : fields)
            o.insert(QLatin1String(k), QJsonValue::fromVariant(v));
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
    for (const auto& [k, v] : fields)
        out << k << ": " << v.toString() << "\n";
    out.flush();
}

// Common set-up of both verbs: the application, the panel of the chosen device
// type and the chosen port, as the main window does it.
struct TCliVanta {
    TCliVanta(QTextStream& err, int menu, TVantaPanelLogic::TDeviceType type, const QString& port)
        : View(err), Panel(std::make_shared<TVantaPanelLogic>(App)), Session(App, Panel)
    {
        // Simulated devices need no pauses; a test run may shorten them.
        bool scaled = false;
        const double scale = qEnvironmentVariable("ORVEN_PAUSE_SCALE").toDouble(&scaled);
        if (scaled && scale >= 0 && scale <= 1)
            Clock::SetPauseScale(scale);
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

bool Prepare(const QStringList& args, const QStringList& flags, const char* usage, TArgs& a, int& menu,
             TVantaPanelLogic::TDeviceType& type, QTextStream& err)
{
    if (!ParseArgs(args, flags, a, err) || !a.Has("device") || !a.Has("port")) {
        err << usage;
        return false;
    }
    if (!DeviceByName(a.Value("device"), menu, type)) {
        err << "unknown device: " << a.Value("device") << "\n" << usage;
        return false;
    }
    return true;
}

} // namespace

int RunVantaRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    int menu = 0;
    TVantaPanelLogic::TDeviceType type{};
    if (!Prepare(args, {"json", "show-secrets"}, kReadUsage, a, menu, type, err))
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
    if (!Prepare(args, {}, kWriteUsage, a, menu, type, err))
        return 2;
    const QStringList sets = a.All("set");
    for (const QString& s : sets)
        if (!s.contains(QLatin1Char('='))) {
            err << "--set takes FIELD=VALUE\n" << kWriteUsage;
            return 2;
        }
    TCliVanta cli(err, menu, type, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    TVantaPanelLogic& p = *cli.Panel;
    auto refuse = [&](const QString& reason) {
        cli.Quiet();
        err << "not written: " << reason << Qt::endl;
        return 2;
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
