#pragma once
// Set-up and output the device families' verbs share.
#include "cli_verbs.h"
#include "shell/setting_table.h"
#include <QList>
#include <QPair>
#include <QTextStream>
#include <QVariant>

namespace orven::cli {

// Simulated devices need no pauses; a test run may shorten them with
// ORVEN_PAUSE_SCALE (a factor from 0 to 1; anything else is ignored).
void ApplyPauseScaleFromEnvironment();

// Parses a family verb's command line, which must give --device and --port.
// False, with the verb's usage written, when it does not.
bool PrepareFamilyArgs(const QStringList& args, const QStringList& flags, const QStringList& options,
                       const QString& verb, TArgs& a, QTextStream& err);

// A write refused before anything was sent: the reason on stderr; returns 2.
int NotWritten(const QString& reason, QTextStream& err);

// A secret as a read prints it: stars unless it is empty or secrets are shown.
QString ShownSecret(const QString& secret, bool showSecrets);

// A setting as the text outputs name it: "Caption (Field)", the caption
// without its closing colon.
QString SettingName(const TSettingDesc& s);

// Named values of a read, one "Name: value" per line or one compact JSON object.
using TFieldList = QList<QPair<const char*, QVariant>>;
void PrintFields(const TFieldList& fields, bool json, QTextStream& out);

} // namespace orven::cli
