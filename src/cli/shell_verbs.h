#pragma once
// Command-line verbs of the window's shell, and the header line of a verb's
// text output.
#include "cli_verbs.h"

namespace orven::cli {

// `meters`: the meter-type table with the numbers the panels' lists give them.
std::vector<TVerbEntry> ShellVerbs();

// `run` with `header` as the first line of its standard output, written just
// before the verb's first output (nothing when it prints nothing). Words
// given in `unlessFlags` (such as "--json") leave the output as it is.
TVerb WithHeaderLine(const QString& header, const QStringList& unlessFlags, TVerb run);

// The text a banner wait starts with, and the prompt to restart the device
// that follows it on the terminal, as the window's reboot-wait dialog asks.
inline const QString kBannerWaitText = QStringLiteral("Установка связи с устройством...");
inline const QString kRestartPrompt = QStringLiteral("Перезагрузите устройство!!!");

} // namespace orven::cli
