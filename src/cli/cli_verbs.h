#pragma once
#include <QMultiMap>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace orven::cli {

using TVerb = std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)>;

struct TVerbEntry {
    const char* name;
    const char* usage;
    TVerb run;
};

int RunPorts(const QStringList& args, QTextStream& out, QTextStream& err);
int RunDetect(const QStringList& args, QTextStream& out, QTextStream& err);

// Verbs of the device families and of the help windows.
std::vector<TVerbEntry> ExtraVerbs();

// Parses "--name value" pairs and bare "--flag"s; repeated options keep every
// value. False (with a message) on a stray argument.
struct TArgs {
    QMultiMap<QString, QString> values;
    QStringList flags;
    bool Has(const QString& n) const { return values.contains(n) || flags.contains(n); }
    QString Value(const QString& n) const { return values.value(n); }
    QStringList All(const QString& n) const;
};
bool ParseArgs(const QStringList& args, const QStringList& flagNames, TArgs& parsed, QTextStream& err);

} // namespace orven::cli
