#pragma once
// The plan of orven-cli batch: one line per device (port, device, settings
// file, FIELD=VALUE pairs), read from a CSV file as a spreadsheet saves it or
// from JSON lines, and judged whole before any port is opened.
#include "cli_verbs.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace orven::cli {

struct TPlanLine {
    int Number = 0;    // the line of the plan file (1 is its first line)
    QString Port;
    QString Device;
    QString Settings;  // a settings file (absolute, or relative to the plan's folder), or empty
    QStringList Sets;  // FIELD=VALUE, in the order given
};

// Reads the plan: CSV with the header port,device,settings,set (any order and
// letter case; settings and set may be left out; "," or ";" between columns,
// fields quoted as spreadsheets quote them; a UTF-8 byte-order mark and CRLF
// line ends are taken), the set column's pairs separated by ";"; or JSON
// lines, one object a line with the same keys (set: a string as in the CSV or
// an array of "FIELD=VALUE" strings). Blank lines and comment lines (those
// that start with "#") are skipped; a plan with control characters (other
// than tabs and line ends) is refused without echoing them. Settings files
// named relative to the plan are found beside it. False with one message per
// fault, each naming its line.
bool ReadPlan(const QString& path, QList<TPlanLine>& lines, QStringList& errors);

// Everything about the plan that can be judged without a device: the device
// names, the ports (given, and none twice, by any of its names), each field
// at most once a line, the settings files (readable, with
// the device's section), the fields and their values, and the check after a
// write where `verify`. One message per fault, naming its line; empty when
// the plan is good. Opens no port.
QStringList CheckPlan(const QList<TPlanLine>& lines, bool verify);

// `orven-cli write`: the verb that hands the line to its family's write.
TVerb WriteVerb();

// The words the family's write verb is given for the line.
QStringList WriteArgs(const TPlanLine& line, bool dryRun, bool verify);

} // namespace orven::cli
