#include "cli_verbs.h"
#ifdef ORVEN_WITH_HELP
#include "cable_cli.h"
#endif

namespace orven::cli {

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
    return verbs;
}

} // namespace orven::cli
