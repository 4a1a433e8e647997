#pragma once
#include "shell/settings_ini.h"

namespace orven {

// The Vanta panel's network settings live in its own section of a settings file.
using TNetworkIniFile = TSettingsIniFile;

} // namespace orven
