#include "cli_verbs.h"

namespace orven::cli {

std::vector<TVerbEntry> ExtraVerbs()
{
    std::vector<TVerbEntry> verbs;
    return verbs;
}

} // namespace orven::cli
