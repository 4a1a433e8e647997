/*
 * Puts a family's own check in front of the generic table write, so that one refused --set pair
 * ends the run before that write starts, and builds the help text for such a verb.
 */
#include "checked_write.h"
#include "family_cli.h"

namespace orven::cli {

int RunCheckedTableWrite(const TFamilyDeviceInfo& family, const TFieldCheck& check, const QStringList& args,
                         QTextStream& out, QTextStream& err)
{
    const QString option = QStringLiteral("--set");
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString pair;
        if (args[i] == option && i + 1 < args.size())
            pair = args[++i];
        else if (args[i].startsWith(option + QLatin1Char('=')))
            pair = args[i].mid(option.size() + 1);
        // Without "=" the generic verb names its usage.
        if (!pair.contains(QLatin1Char('=')))
            continue;
        QString reason;
        // The value is everything after the first "=": Name=a=b is judged as field Name with value
        // a=b.
        if (!check(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1), reason))
            return NotWritten(reason, err);
    }
    return RunTableWrite(family, args, out, err);
}

QString CheckedWriteDetails(TSettingTable table, const QString& verifyNote, const QString& more)
{
    // .arg binds tighter than +, so %1 is filled only in the options' literal; a percent sign in
    // the table's text or in `more` stays as it is.
    return QStringLiteral("  Fields (any letter case):\n") + SettingsHelpText(table)
           + QStringLiteral("  Every value is checked before the port is opened; a refused value exits with 2 and "
                            "nothing is sent.\n"
                            "  Settings the device already holds are not written again: exit 0.\n"
                            "  --dry-run: read, apply, print what would change and the commands, send nothing more.\n"
                            "  --verify: %1 A difference exits with 1.\n")
                 .arg(verifyNote)
           + more;
}

} // namespace orven::cli
