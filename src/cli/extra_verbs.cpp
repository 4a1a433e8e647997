#include "cli_verbs.h"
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
#ifdef ORVEN_WITH_HELP
    verbs.push_back({"cable",
                     "cable --device NAME --interface NAME --meter NAME [--meter-interface NAME] --svg FILE | --png FILE\n"
                     "                                         write a cable pin-out diagram",
                     &RunCableCli});
#endif
    verbs.push_back({"read",
                     "read --device vanta|vanta-lite|brill --port PATH [--json] [--show-secrets] [--save-ini FILE]\n"
                     "                                         read a Vanta family device after its restart",
                     &RunVantaRead});
    verbs.push_back({"write",
                     "write --device vanta|vanta-lite|brill --port PATH [--load-ini FILE] [--set FIELD=VALUE ...]\n"
                     "                                         read, change as the panel would, and write",
                     &RunVantaWrite});
    return verbs;
}

} // namespace orven::cli
