#include "cli_verbs.h"
#include "vanta/vanta_session.h"
#ifdef ORVEN_WITH_HELP
#include "cable_cli.h"
#endif

namespace orven::cli {

int RunVantaRead(const QStringList& args, QTextStream& out, QTextStream& err);
int RunVantaWrite(const QStringList& args, QTextStream& out, QTextStream& err);

// Verbs of the device families and of the help windows, in the order `usage` lists them.
std::vector<TVerbEntry> ExtraVerbs()
{
    std::vector<TVerbEntry> verbs;
    const QString device = QStringLiteral("--device ") + VantaDeviceChoice();
#ifdef ORVEN_WITH_HELP
    verbs.push_back({QStringLiteral("cable"),
                     QStringLiteral("--device NAME --interface NAME --meter NAME [--meter-interface NAME] "
                                    "(--svg FILE | --png FILE)"),
                     QStringLiteral("write a cable pin-out diagram"),
                     QStringLiteral("The names are those of the cable help window (any letter case); a wrong name "
                                    "is answered with the list of valid ones.\n"),
                     &RunCableCli});
#endif
    verbs.push_back({QStringLiteral("read"),
                     device + QStringLiteral(" --port PATH [--json] [--show-secrets] [--save-ini FILE]"),
                     QStringLiteral("read a Vanta family device after its restart"),
                     QStringLiteral("The password is shown as **** unless --show-secrets is given.\n"),
                     &RunVantaRead});
    verbs.push_back({QStringLiteral("write"),
                     device + QStringLiteral(" --port PATH [--load-ini FILE] [--set FIELD=VALUE ...]"),
                     QStringLiteral("read a Vanta family device, change its settings as the panel would, and write "
                                    "what changed"),
                     QStringLiteral("Fields (any letter case): ") + VantaFieldNames().join(QStringLiteral(", ")) +
                         QStringLiteral("\n"
                                        "Port1, Port2: speed,data bits,parity,stop bits such as 19200,8,E,2; "
                                        "Monitor, SmsPinOn, SimPinOn: 1 or 0;\n"
                                        "DevMode, ActivePort, Port1Meter, Port2Meter: the number of the list's "
                                        "entry.\n"
                                        "Every value is checked before the port is opened; a refused value exits "
                                        "with 2 and nothing is sent.\n"
                                        "Settings the device already holds are not written again: exit 0.\n"),
                     &RunVantaWrite});
    return verbs;
}

} // namespace orven::cli
