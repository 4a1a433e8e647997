// Command-line verbs of the Quill port switch: read its four ports and write
// the ones that change, the way its settings panel does.
#include "cli_host.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/app_core.h"
#include "line_codes.h"
#include "quill/quill_session.h"

namespace orven::cli {

namespace {

// The application, the headless panel and the chosen port, as the main
// window sets them up for the panel.
struct TCliQuill {
    TCliQuill(QTextStream& err, const QString& port)
        : View(err, port), Panel(std::make_shared<TQuillPanelLogic>(App)), Session(App, Panel)
    {
        ApplyPauseScaleFromEnvironment();
        App.SetView(&View);
        App.SelectedDevice = 1;
        App.Link.SetSelectedPort(port);
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }
    ~TCliQuill() { App.SetView(nullptr); }
    TAppCore App;
    TCliView View;
    std::shared_ptr<TQuillPanelLogic> Panel;
    TQuillSession Session;
};

// The ports in the documented key order: Port, SpeedIndex, Baud, DataBits,
// StopBits, Parity.
void PrintPorts(const TQuillPanelLogic& p, bool json, QTextStream& out)
{
    QStringList ports;
    for (int i = 1; i <= kQuillPorts; ++i) {
        const TQuillPortState& s = p.State()[i - 1];
        const qint32 baud = QuillSpeeds()[size_t(s.SpeedIndex)];
        const int bits = IndexToDataBits(s.DataBitsIndex);
        const int stop = IndexToStopBits(s.StopBitsIndex);
        const QString parity = QString(IndexToParity(s.ParityIndex)).toUpper();
        if (!json) {
            out << "Port" << i << ": " << baud << ',' << bits << ',' << parity << ',' << stop << '\n';
            continue;
        }
        ports << QStringLiteral("{\"Port\":%1,\"SpeedIndex\":%2,\"Baud\":%3,\"DataBits\":%4,\"StopBits\":%5,"
                                "\"Parity\":\"%6\"}")
                     .arg(i)
                     .arg(s.SpeedIndex)
                     .arg(baud)
                     .arg(bits)
                     .arg(stop)
                     .arg(parity);
    }
    if (json)
        out << QStringLiteral("{\"Ports\":[") << ports.join(QLatin1Char(',')) << QStringLiteral("]}") << Qt::endl;
    out.flush();
}

int RunQuillRead(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"json"}, {"device", "port"}, QStringLiteral("read"), a, err))
        return 2;
    TCliQuill cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    PrintPorts(*cli.Panel, a.flags.contains("json"), out);
    return 0;
}

int RunQuillWrite(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {}, {"device", "port", "set"}, QStringLiteral("write"), a, err))
        return 2;
    // Everything is judged before the port is opened: a refused command line
    // sends nothing.
    const QStringList sets = a.All("set");
    TAppCore rules;
    TQuillPanelLogic judge(rules);
    QList<int> byHand, byMeter;
    QMap<int, QString> meters;
    for (const QString& s : sets) {
        if (!s.contains(QLatin1Char('='))) {
            err << "--set takes FIELD=VALUE\n";
            return UsageError(QStringLiteral("write"), err);
        }
        const QString field = s.section(QLatin1Char('='), 0, 0);
        const QString value = s.section(QLatin1Char('='), 1);
        QString reason;
        if (!CheckQuillField(judge, field, value, reason))
            return NotWritten(reason, err);
        bool meter = false;
        const int port = QuillFieldPort(field, meter);
        if ((meter ? byMeter : byHand).contains(port))
            return NotWritten(QStringLiteral("%1 is given twice").arg(field), err);
        (meter ? byMeter : byHand) << port;
        if (meter)
            meters.insert(port, value);
    }
    for (int port : byHand)
        if (meters.contains(port) && meters.value(port).toInt() != judge.AdvancedIndex())
            return NotWritten(QStringLiteral("Port%1 is set by hand only with the last meter type (%2), not with "
                                             "Port%1Meter=%3")
                                  .arg(port)
                                  .arg(judge.AdvancedIndex())
                                  .arg(meters.value(port)),
                              err);

    TCliQuill cli(err, a.Value("port"));
    if (!cli.Session.Read())
        return 1;
    TQuillPanelLogic& p = *cli.Panel;
    // A meter type first: a port set by hand then takes its own values.
    QStringList ordered;
    for (const QString& s : sets) {
        bool meter = false;
        QuillFieldPort(s.section(QLatin1Char('='), 0, 0), meter);
        if (meter)
            ordered.prepend(s);
        else
            ordered.append(s);
    }
    for (const QString& s : ordered) {
        QString reason;
        if (!ApplyQuillField(p, s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), reason))
            return NotWritten(reason, err);
    }
    if (!p.CanWrite()) {
        err << "nothing to write: the device already holds these settings" << Qt::endl;
        return 0;
    }
    // The final status: on standard output when the switch took every port;
    // otherwise it stands on standard error (as every status does).
    if (!cli.Session.Write())
        return 1;
    out << cli.App.StatusText() << Qt::endl;
    return 0;
}

const TFamilyRegistration kQuillFamily({
    30,
    {QStringLiteral("quill")},
    QStringLiteral("--port PATH [--json]"),
    QStringLiteral("  The four ports of the switch: speed, data bits, parity and stop bits; --json prints\n"
                   "  {\"Ports\":[{\"Port\":1,\"SpeedIndex\":7,\"Baud\":9600,\"DataBits\":8,\"StopBits\":1,"
                   "\"Parity\":\"N\"}, ...]}.\n"),
    &RunQuillRead,
    QStringLiteral("--port PATH [--set PortN=BAUD,BITS,PARITY,STOP ...] [--set PortNMeter=INDEX ...]"),
    QStringLiteral("  Reads first, then changes the ports as the panel would and writes only the changed ones:\n"
                   "  PortN (N 1 to 4): by hand, such as Port2=19200,8,E,1 (BAUD one of 300 600 1200 1800 2400 "
                   "4800 7200\n"
                   "  9600 14400 19200 28800 38400 57600 115200 230400; parity N, O or E; stop bits 1 or 2);\n"
                   "  PortNMeter: the number of a meter type of the panel's list (1 is the first, 52 stands for\n"
                   "  settings by hand). Every value is checked before the port is opened; a refused value exits\n"
                   "  with 2 and nothing is sent. Ports the switch already holds so are not written: exit 0.\n"
                   "  A port the switch refuses, a reply that fails its CRC or no reply: exit 1.\n"),
    &RunQuillWrite,
    {},
});

} // namespace

} // namespace orven::cli
