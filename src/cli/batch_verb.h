#pragma once
#include "cli_verbs.h"

namespace orven::cli {

// orven-cli batch PLAN [--jobs N] [--dry-run] [--verify] [--report FILE] [--json] [--trace FILE [--trace-hex]]
int RunBatch(const QStringList& args, QTextStream& out, QTextStream& err);
// The verb's entry for the usage.
TVerbEntry BatchVerb();

} // namespace orven::cli
