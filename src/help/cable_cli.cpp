/*
 * Turns command words into one cable diagram on disk. The words are first gathered into a map,
 * then the names are brought to the spelling of the cable lists and checked against them, and the
 * meter interface is settled by the meter's port rule. Only after that is the diagram built,
 * measured and saved, so a usage error leaves no file behind.
 */
#include "cable_cli.h"

#include "cable_diagram.h"
#include "cli_texts.h"
#include "paint_element.h"

#include <QMap>

namespace {

const char* const kUsage =
    "usage: cable --device NAME --interface NAME --meter NAME [--meter-interface NAME]\n"
    "             (--svg FILE | --png FILE)\n";

QString Quoted(const QStringList& names)
{
    QStringList q;
    for (const QString& n : names)
        q << QLatin1Char('"') + n + QLatin1Char('"');
    return q.join(QStringLiteral(", "));
}

// The list's own spelling of `name`, matched without regard to letter case
// ("vanta" is "Vanta"); `name` itself when the list lacks it.
QString Spelling(const QStringList& list, const QString& name)
{
    for (const QString& n : list)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

// Hands back exit code 2 so that a caller can report and leave in a single return statement.
int Usage(QTextStream& err, const QString& message)
{
    err << "cable: " << message << '\n' << kUsage;
    err.flush();
    return 2;
}

} // namespace

int RunCableCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    static const QStringList known = {
        QStringLiteral("--device"), QStringLiteral("--interface"), QStringLiteral("--meter"),
        QStringLiteral("--meter-interface"), QStringLiteral("--svg"), QStringLiteral("--png")};

    // The keys keep their leading dashes, exactly as they stand in `known`.
    QMap<QString, QString> opt;
    for (int i = 0; i < args.size(); ++i) {
        QString a = args[i];
        // Help is answered when the loop reaches it, so a faulty option further left is reported
        // first. In "--device -h" the "-h" has already been taken as the device name.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out << kUsage;
            out.flush();
            return 0;
        }
        // "--name=value" is "--name value".
        QString value;
        // The split is at the first '=', so "--svg=a=b.svg" gives the option "--svg" and the value
        // "a=b.svg". An eq of -1 means that the value is the next word.
        const qsizetype eq = a.startsWith(QLatin1String("--")) ? a.indexOf(QLatin1Char('=')) : -1;
        if (eq >= 0) {
            value = a.mid(eq + 1);
            a.truncate(eq);
        }
        if (!known.contains(a))
            return Usage(err, orven::cli::text::UnknownOption(a));
        if (eq < 0 && i + 1 >= args.size())
            return Usage(err, orven::cli::text::MissingValue(a));
        if (opt.contains(a))
            return Usage(err, orven::cli::text::OptionTwice(a));
        // Stepping i past the value keeps the loop from reading it as an option.
        opt.insert(a, eq >= 0 ? value : args[++i]);
    }

    for (const char* required : {"--device", "--interface", "--meter"})
        if (!opt.contains(QLatin1String(required)))
            return Usage(err, orven::cli::text::OptionRequired(QLatin1String(required)));
    const bool svg = opt.contains(QStringLiteral("--svg"));
    const bool png = opt.contains(QStringLiteral("--png"));
    // Equal flags mean both options or neither.
    if (svg == png)
        return Usage(err, QStringLiteral("нужен ровно один из параметров --svg FILE и --png FILE"));

    const QString device = Spelling(cable::Devices(), opt.value(QStringLiteral("--device")));
    // Needs the corrected device name, as the interface list depends on it. An unknown device has
    // an empty list, which leaves the interface as typed until the device check below rejects the
    // command.
    const QString devicePort = Spelling(cable::DeviceInterfaces(device), opt.value(QStringLiteral("--interface")));
    const QString meter = Spelling(cable::Meters(), opt.value(QStringLiteral("--meter")));

    if (!cable::Devices().contains(device))
        return Usage(err, orven::cli::text::UnknownDevice(device, Quoted(cable::Devices())));
    const QStringList interfaces = cable::DeviceInterfaces(device);
    if (!interfaces.contains(devicePort))
        return Usage(err, QStringLiteral("неизвестный интерфейс %1 устройства %2 (интерфейсы: %3)")
                              .arg(devicePort, device, Quoted(interfaces)));
    if (!cable::Meters().contains(meter))
        return Usage(err, QStringLiteral("неизвестный прибор учёта %1 (приборы учёта: %2)")
                              .arg(meter, Quoted(cable::Meters())));

    // The meter interface as the window would hold it right after the meter
    // was chosen; a meter that leaves the list as it was takes the given one.
    QString meterPort;
    const bool given = opt.contains(QStringLiteral("--meter-interface"));
    const QString wanted = Spelling(cable::MeterInterfaces(), opt.value(QStringLiteral("--meter-interface")));
    if (given && !cable::MeterInterfaces().contains(wanted))
        return Usage(err, QStringLiteral("неизвестный интерфейс прибора учёта %1 (интерфейсы: %2)")
                              .arg(wanted, Quoted(cable::MeterInterfaces())));
    switch (cable::MeterPortRuleOf(meter)) {
    case cable::MeterPortRule::FixedRs232:
    case cable::MeterPortRule::FixedRs485: {
        const QString fixed = cable::MeterPortRuleOf(meter) == cable::MeterPortRule::FixedRs232
                                  ? QStringLiteral("RS232")
                                  : QStringLiteral("RS485");
        // Repeating the meter's own interface is accepted; only a conflicting one is an error.
        if (given && wanted != fixed)
            return Usage(err, QStringLiteral("у прибора учёта %1 только интерфейс %2").arg(meter, fixed));
        meterPort = fixed;
        break;
    }
    case cable::MeterPortRule::Free:
    case cable::MeterPortRule::Keep:
        // Without --meter-interface this is empty, and Rebuild() then adds no converter.
        meterPort = wanted;
        break;
    }

    // Declared before the diagram, which holds a pointer to it, so it is destroyed after the
    // diagram.
    TPaintSurface surface;
    cable::TCableDiagram diagram(&surface);
    diagram.Rebuild(device, devicePort, meter, meterPort);

    const QString file = opt.value(svg ? QStringLiteral("--svg") : QStringLiteral("--png"));
    QString error;
    // Height() follows from the connectors placed, so it is meaningful only after Rebuild().
    if (!cable::SaveDiagram(diagram, cable::kDiagramWidth, diagram.Height(),
                            svg ? cable::ImageFormat::Svg : cable::ImageFormat::Png, file,
                            &error)) {
        err << "cable: " << orven::cli::text::CannotWrite(file, error) << '\n';
        err.flush();
        return 1;
    }
    out << "cable: wrote " << file << " (" << cable::kDiagramWidth << "x" << diagram.Height()
        << ", " << diagram.ConnectorCount() << " connectors, " << diagram.WireCount()
        << " wires)\n";
    out.flush();
    return 0;
}
