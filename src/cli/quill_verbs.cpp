// Command-line verbs of the Quill port switch: read its four ports and write
// the ones that change, the way its settings panel does, through the verbs
// every family with a settings table shares.
#include "cli_texts.h"
#include "family_cli.h"
#include "quill/quill_device.h"
#include "quill/quill_session.h"
#include "table_verbs.h"

namespace orven::cli {

namespace {

// The switch's lines are judged against its own 15 speeds before the port is
// opened, and a port's meter type is chosen before its lines by hand, so
// "--set Port2Meter=52 --set Port2=..." and the reverse order mean the same.
int RunQuillWrite(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArgs a;
    if (!PrepareFamilyArgs(args, {"dry-run", "verify", "json"},
                           {"device", "port", "load-ini", "from-json", "set", "set-file"}, QStringLiteral("write"), a,
                           err))
        return 2;
    TAppCore rules;
    TQuillPanelLogic judge(rules);
    QStringList meterSets, lineSets;
    QMap<int, QString> meters;
    QList<int> byHand;
    for (const QString& s : a.All(QStringLiteral("set"))) {
        if (!s.contains(QLatin1Char('='))) {
            err << text::PairRequired(QStringLiteral("--set"), QStringLiteral("FIELD=VALUE")) << "\n";
            return UsageError(QStringLiteral("write"), err);
        }
        const QString field = s.section(QLatin1Char('='), 0, 0);
        const QString value = s.section(QLatin1Char('='), 1);
        QString reason;
        if (!CheckQuillField(judge, field, value, reason))
            return NotWritten(reason, err);
        bool meter = false;
        const int port = QuillFieldPort(field, meter);
        if (meter ? meters.contains(port) : byHand.contains(port))
            return NotWritten(text::FieldTwice(field), err);
        if (meter)
            meters.insert(port, value);
        else
            byHand << port;
        (meter ? meterSets : lineSets) << QStringLiteral("--set=") + s;
    }
    for (int port : byHand)
        if (meters.contains(port) && meters.value(port).toInt() != judge.AdvancedIndex())
            return NotWritten(QStringLiteral("Port%1 задаётся вручную только с последним типом прибора учёта (%2), "
                                             "а не с Port%1Meter=%3")
                                  .arg(port)
                                  .arg(judge.AdvancedIndex())
                                  .arg(meters.value(port)),
                              err);
    QStringList ordered;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--set")) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QLatin1String("--set=")))
            ordered << args[i];
    }
    return RunTableWrite(QuillFamilyDevice(), ordered + meterSets + lineSets, out, err);
}

const TFamilyRegistration kQuillFamily({
    30,
    {QStringLiteral("quill")},
    QString(),
    QString(),
    nullptr,
    TableWriteOptions(),
    QStringLiteral("  Fields (any letter case):\n") + SettingsHelpText(QuillSettingTable())
        + QStringLiteral("  Reads first, then changes the ports as the panel would and writes only the changed ones;\n"
                         "  every value is checked before the port is opened: a refused value exits with 2 and\n"
                         "  nothing is sent. Ports the switch already holds so are not written: exit 0.\n"
                         "  A port the switch refuses, a reply that fails its CRC or no reply: exit 1.\n"
                         "  --dry-run: read, apply, print the ports that would change and the packet in hex, send\n"
                         "  nothing more.\n"
                         "  --from-json FILE: write the ports of a backup, each checked as --set checks it.\n")
        + BackupHelp()
        + QStringLiteral("  --verify: after the write, the switch's four ports are read again and the written ports\n"
                         "  compared; a difference exits with 1. Every port written is compared: none is left\n"
                         "  unchecked.\n"),
    &RunQuillWrite,
    {},
});

} // namespace

} // namespace orven::cli
