/*
 * Gathers the family, settings, batch and shell verbs into one list and routes `read` and `write`
 * to the family that --device names. Families add themselves to a shared registry during static
 * initialisation, and Families() hands out sorted copies of it for the lookups. A run of `read` or
 * `write` goes from DeviceArgument to FindFamily and then to the family's own function or, where
 * that is empty, to the shared verb over its settings table. The help of both verbs is built from
 * the same registry, at the moment it is shown.
 */
#include "batch_verb.h"
#include "cli_texts.h"
#include "cli_verbs.h"
#include "settings_verbs.h"
#include "shell_verbs.h"
#include "table_verbs.h"
#include <algorithm>
#ifdef ORVEN_WITH_HELP
#include "drawing_loader.h"
#endif

namespace orven::cli {

namespace {

// Filled during static initialisation by each family's TFamilyRegistration.
std::vector<TFamilyVerbs>& Registry()
{
    // A function's static is made at its first call, so a family's registration may run before or
    // after this file's own static initialisation without meeting an unbuilt vector.
    static std::vector<TFamilyVerbs> families;
    return families;
}

// The value of --device in `args` ("--device NAME" or "--device=NAME").
bool DeviceArgument(const QStringList& args, QString& device)
{
    // Only looks and removes nothing: the family gets the whole command line and parses it again.
    // The first --device wins. A last word "--device" without a value counts as missing, while
    // "--device=" yields an empty name, which is then refused as unknown.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--device") && i + 1 < args.size()) {
            device = args[i + 1];
            return true;
        }
        if (args[i].startsWith(QLatin1String("--device="))) {
            // 9 is the length of "--device=", so "--device=quill" gives "quill".
            device = args[i].mid(9);
            return true;
        }
    }
    return false;
}

// `read` and `write`: the family named by --device runs the verb.
int RunFamilyVerb(const QString& verb, const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString device;
    if (!DeviceArgument(args, device)) {
        err << text::OptionRequired(QStringLiteral("--device")) << "\n";
        return UsageError(verb, err);
    }
    // `family` and `run` below point into this copy, so it has to live until the verb has
    // returned.
    const std::vector<TFamilyVerbs> families = Families();
    const TFamilyVerbs* family = FindFamily(families, device);
    if (!family) {
        err << text::UnknownDevice(device, DeviceChoice()) << "\n";
        return UsageError(verb, err);
    }
    const bool read = verb == QLatin1String("read");
    const TVerb& run = read ? family->read : family->write;
    // An empty std::function tests false. Halden registers neither verb and Quill registers no
    // `read`, so those go on to the settings table.
    if (run)
        return run(args, out, err);
    // A family that leaves the verb to its settings table.
    const std::vector<TFamilyDeviceInfo> devices = FamilyDevices();
    const TFamilyDeviceInfo* table = FindFamilyDevice(devices, device);
    // Neither a function nor a table serves the verb: refused with 2 before any verb has started.
    if (!table) {
        err << QStringLiteral("у устройства %1 нет команды %2").arg(device, verb) << "\n";
        return UsageError(verb, err);
    }
    return read ? RunTableRead(*table, args, out, err) : RunTableWrite(*table, args, out, err);
}

} // namespace

// Runs while the program's static objects are built. The order of that across source files is not
// fixed, which is why each family carries an `order`.
TFamilyRegistration::TFamilyRegistration(TFamilyVerbs family) { Registry().push_back(std::move(family)); }

std::vector<TFamilyVerbs> Families()
{
    // Sorts a copy and leaves the registry as it was filled. Quill (30) comes before Halden (40)
    // whichever registered first; families with the same number keep their order of registration.
    std::vector<TFamilyVerbs> families = Registry();
    std::stable_sort(families.begin(), families.end(),
                     [](const TFamilyVerbs& a, const TFamilyVerbs& b) { return a.order < b.order; });
    return families;
}

QString DeviceChoice()
{
    QStringList names;
    for (const TFamilyVerbs& f : Families())
        names += f.devices;
    return names.join(QLatin1Char('|'));
}

const TFamilyVerbs* FindFamily(const std::vector<TFamilyVerbs>& families, const QString& name)
{
    // The result points into the caller's vector and dies with it: keep the vector in a variable,
    // never pass a temporary.
    for (const TFamilyVerbs& f : families)
        for (const QString& d : f.devices)
            if (name.compare(d, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// Verbs of the device families and of the help windows, in the order `usage` lists them.
std::vector<TVerbEntry> ExtraVerbs()
{
    std::vector<TVerbEntry> verbs;
#ifdef ORVEN_WITH_HELP
    verbs.push_back({QStringLiteral("cable"),
                     QStringLiteral("--device NAME --interface NAME --meter NAME [--meter-interface NAME] "
                                    "(--svg FILE | --png FILE)"),
                     QStringLiteral("write a cable pin-out diagram"),
                     QStringLiteral("The names are those of the cable help window (any letter case); a wrong name "
                                    "is answered with the list of valid ones.\n"),
                     [](const QStringList& args, QTextStream& out, QTextStream& err) {
                         QString why;
                         // The module is loaded when the verb runs, so listing the verbs or
                         // showing their help does not need it.
                         const TDrawing* drawing = Drawing(&why);
                         if (!drawing) {
                             err << text::NoDrawing(why) << Qt::endl;
                             return 1;
                         }
                         return drawing->cable(args, out, err);
                     }});
#endif
    const std::vector<TFamilyVerbs> families = Families();
    // The options of every family, for `read` (false) or `write` (true).
    auto details = [](bool write) {
        // This lambda captures nothing and asks for the families again, so the copies kept in the
        // verbs' details stay valid after ExtraVerbs has returned.
        QString text = QStringLiteral("Devices (any letter case) and their options:\n");
        const std::vector<TFamilyDeviceInfo> devices = FamilyDevices();
        for (const TFamilyVerbs& f : Families()) {
            const QString head = QStringLiteral("--device ") + f.devices.join(QLatin1Char('|')) + QLatin1Char(' ');
            // A family without verbs of its own is described by its settings table.
            const TFamilyDeviceInfo* table = FindFamilyDevice(devices, f.devices.value(0));
            // The same choice as RunFamilyVerb makes, so the help matches what runs. Halden, with
            // no function of its own, gets the table's options and then its own details; Quill's
            // `write` has a function and is described by its writeOptions.
            if (!write)
                text += head + (!f.read && table ? TableReadOptions() : f.readOptions) + QLatin1Char('\n') + f.readDetails;
            else if (!f.write && table)
                text += head + TableWriteOptions() + QLatin1Char('\n') + TableWriteDetails(*table) + f.writeDetails;
            else if (!f.writeOptions.isEmpty())
                text += head + f.writeOptions + QLatin1Char('\n') + f.writeDetails;
            else  // no choice of --device here; its details say where its writes are
                text += f.writeDetails;
        }
        return text;
    };
    verbs.push_back({QStringLiteral("read"), QStringLiteral("--device DEVICE --port PATH [options]"),
                     QStringLiteral("read a device's settings (a Vanta family device after its restart)"),
                     std::function<QString()>([details] { return details(false); }),
                     [](const QStringList& args, QTextStream& out, QTextStream& err) {
                         return RunFamilyVerb(QStringLiteral("read"), args, out, err);
                     }});
    verbs.push_back({QStringLiteral("write"), QStringLiteral("--device DEVICE --port PATH [options]"),
                     QStringLiteral("read a device, change its settings as its panel would, and write them"),
                     std::function<QString()>([details] { return details(true); }),
                     [](const QStringList& args, QTextStream& out, QTextStream& err) {
                         return RunFamilyVerb(QStringLiteral("write"), args, out, err);
                     }});
    verbs.push_back(BatchVerb());
    // Each verb is taken as a copy because its `run` may be wrapped below, and `families` is
    // const.
    for (const TFamilyVerbs& f : families)
        for (TVerbEntry v : f.verbs) {
            // The signal test's text output: a header line names its columns.
            if (v.name == QLatin1String("signal"))
                v.run = WithHeaderLine(QStringLiteral("Оператор\tУровень\tОшибки\tУровень, %\tОшибки, %\tdBm\tIP-адрес"),
                                       {QStringLiteral("--json")}, v.run);
            verbs.push_back(v);
        }
    for (TVerbEntry& v : SettingsVerbs())
        verbs.push_back(std::move(v));
    for (const TVerbEntry& v : ShellVerbs())
        verbs.push_back(v);
    return verbs;
}

} // namespace orven::cli
