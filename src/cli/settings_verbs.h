#pragma once
#include "cli_verbs.h"
#include "job/family_device.h"
#include <QJsonObject>

namespace orven::cli {

// `ini show`, `diff` and `schema`: verbs over the families' settings tables.
std::vector<TVerbEntry> SettingsVerbs();

} // namespace orven::cli
