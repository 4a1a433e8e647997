// The console's answers and the subscriber's strings. Mode 0: an answer read
// every way the jobs read one (colon items, named lines, the log, the driver
// and subscriber lists, a subscriber's view); a subscriber read from the
// console that holds a character the input guard refuses must be refused by
// the check that stands before it is sent back. Mode 1: a subscriber built by
// the dialog's rules, stored and viewed on the console, reads back to itself,
// and so do its parameter and port-settings strings.
#include "fuzz_common.h"
#include "shell/text_rules.h"
#include "tibor/tibor_config.h"

using namespace orven;
using namespace orven::fuzz;

namespace {

// A text of the fuzzer's bytes, printable ASCII, with some Cyrillic letters
// where the byte is high.
QString Text(TBytes& in, int most, bool cyrillic)
{
    QString s;
    const int n = in.Byte() % (most + 1);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = in.Byte();
        if (cyrillic && b >= 0xC0)
            s += QChar(0x0410 + (b - 0xC0));  // А..я
        else
            s += QChar(32 + b % 95);
    }
    return s;
}

void Readings(const QString& answer)
{
    Require(ColonItems(answer) == SplitDelimited(answer, QLatin1Char(':')), "colon items are the split at \":\"");
    const QString stripped = StripOkLines(answer);
    Require(!stripped.contains(QStringLiteral("\r\n")) || answer.contains(QStringLiteral("\r\r\n")),
            "CR LF becomes LF");
    for (const char* name : {"ABNAME", "abport", "MDMID", ""}) {
        const QString v = NamedLineValue(answer, QLatin1String(name));
        Require(v.isEmpty() || (v.front().unicode() > 32 && v.back().unicode() > 32), "a named value is trimmed");
        Require(!v.contains(QLatin1Char('\n')), "a named value is one line");
    }
    const QString log = SysLogFromAnswer(answer);
    Require(log.isEmpty() || (log.front().unicode() > 32 && log.back().unicode() > 32), "the log is trimmed");

    TConfigTibor config;
    const int items = int(ColonItems(answer).size());
    try {
        ReadDriverList(answer, config);
        const int expected = answer.contains(QStringLiteral("DRIVER:")) ? items / 3 : 0;
        Require(config.DriverCount == expected && config.DriverNames.size() == expected
                    && config.DriverSizes.size() == expected,
                "a driver per three colon items");
        const QStringList cut = ColonItems(answer);
        for (int i = 0; i < expected; ++i) {
            Require(config.DriverNames[i] == cut[3 * i + 1].left(255), "a driver name is its item, at most 255 characters");
            bool number = false;
            const int size = cut[3 * i + 2].toInt(&number, 10);
            Require(config.DriverSizes[i] == (number ? size : -1), "a size is its item's number, or -1");
        }
    } catch (const TTiborRangeError&) {
        Require(answer.contains(QStringLiteral("DRIVER:")) && items / 3 > TConfigTibor::kCapacity,
                "only a list beyond the capacity is refused");
    }
    try {
        const QStringList keys = ReadAbonentKeys(answer);
        Require(keys.size() == (answer.contains(QStringLiteral("ABONENT:")) ? items / 2 : 0),
                "a subscriber per two colon items");
    } catch (const TTiborRangeError&) {
        Require(answer.contains(QStringLiteral("ABONENT:")) && items / 2 > TConfigTibor::kCapacity,
                "only a list beyond the capacity is refused");
    }

    TAbonent a;
    a.Key = QStringLiteral("1");
    if (!ReadAbonentView(answer, a)) {
        Require(!answer.contains(QStringLiteral("ABONENT:")) && a.Name.isEmpty(), "a view without ABONENT: is left alone");
        return;
    }
    // Whatever the console holds may be shown; what the guard refuses never
    // goes back to it unmarked.
    const bool refused = !FieldValueAllowed(TiborFieldRule(TTiborField::Name), a.Name)
                         || !FieldValueAllowed(TiborFieldRule(TTiborField::Driver), a.Driver)
                         || !FieldValueAllowed(TiborFieldRule(TTiborField::DevId), a.DevId)
                         || !IsPrintableAscii(a.Port) || !IsPrintableAscii(a.Params);
    if (refused)
        Require(!CheckAbonent(a).isEmpty(), "a subscriber holding a refused character is refused before it is sent",
                QStringLiteral("name %1 chars").arg(a.Name.size()));
    // Its strings read as the dialog reads them.
    TPortSettings port;
    ParsePortSettings(a.Port, port);
    ReadParams(a.Params, a.Driver);
    ReadParams(a.Params, QStringLiteral("m23x"));
}

void RoundTrip(TBytes& in)
{
    TAbonentForm form;
    form.Key = 1 + int(in.Byte()) * 65536 % 16777215;
    form.Name = Text(in, 20, true);
    form.Driver = (in.Byte() & 1) ? QStringLiteral("m23x") : Text(in, 8, false);
    form.DevId = Text(in, 18, false);
    static const char* const kSpeeds[] = {"300", "9600", "19200", "115200", "230400"};
    static const char* const kParities[] = {"None", "Odd", "Even"};
    form.Port.Speed = QLatin1String(kSpeeds[in.Byte() % 5]);
    form.Port.Bits = (in.Byte() & 1) ? QStringLiteral("8") : QStringLiteral("7");
    form.Port.Parity = QLatin1String(kParities[in.Byte() % 3]);
    form.Port.Stop = (in.Byte() & 1) ? QStringLiteral("2") : QStringLiteral("1");
    form.Port.Interval = 10 + in.Byte() * 4 % 990;
    form.Port.Timeout = 200 + in.Byte() * 39 % 9800;
    static const char* const kTypes[] = {"HEX", "ASCII", "NONE"};
    form.Params.PasswordType = QLatin1String(kTypes[in.Byte() % 3]);
    form.Params.Password = Text(in, 16, false);
    form.Params.Address = Text(in, 15, false);
    form.Params.ShowExtra = in.Byte() & 1;
    form.Params.ViewPeriod = 1 + (in.Byte() * 7 + in.Byte()) % 600;

    TAbonent built;
    const QString warning = BuildAbonent(form, built);
    if (!warning.isEmpty())
        return;  // the dialog stays open; nothing is sent
    // Stored on the console and viewed again.
    const QByteArray name = ToWindows1251(built.Name);
    Require(built.Name.isEmpty() || !name.isEmpty(), "a name that passed the checks has its Windows-1251 form");
    const QString view = QStringLiteral("\r\nABONENT: ") + built.Key + QStringLiteral("\r\nABNAME: ") + Latin1(name)
                         + QStringLiteral("\r\nABDRIVER: ") + built.Driver + QStringLiteral("\r\nABDEVID: ") + built.DevId
                         + QStringLiteral("\r\nABPORT: ") + built.Port + QStringLiteral("\r\nABPARAMS: ") + built.Params
                         + QStringLiteral("\r\n\r\nOK\r\n");
    TAbonent back;
    back.Key = built.Key;
    Require(ReadAbonentView(view, back), "the view is read");
    Require(back == built, "a subscriber stored on the console reads back to itself",
            QStringLiteral("params [%1] / [%2]").arg(built.Params, back.Params));

    TPortSettings port;
    Require(ParsePortSettings(back.Port, port), "the port string reads back");
    Require(port.Speed == form.Port.Speed && port.Bits == form.Port.Bits && port.Parity == form.Port.Parity
                && port.Stop == form.Port.Stop && port.Interval == form.Port.Interval
                && port.Timeout == form.Port.Timeout,
            "the port string reads back to the port settings", back.Port);

    const TAbonentParams p = ReadParams(back.Params, back.Driver);
    const TAbonentParams& want = form.Params;
    const bool m23x = back.Driver == QLatin1String("m23x");
    // A password of the "m23x" driver without a type letter does not read back (6 characters).
    const bool passwordKept = !(m23x && want.PasswordType == QLatin1String("NONE") && !want.Password.isEmpty());
    const QString detail = QStringLiteral("params [%1]").arg(back.Params);
    if (passwordKept) {
        Require(p.Password == want.Password, "the password reads back", detail);
        if (m23x && !want.Password.isEmpty())
            Require(p.PasswordType == want.PasswordType, "the password type reads back", detail);
    }
    Require(p.Address == want.Address, "the network address reads back", detail);
    Require(p.ShowExtra == want.ShowExtra, "the extra-parameters flag reads back", detail);
    Require(p.ViewPeriod == want.ViewPeriod, "the display period reads back", detail);
}

} // namespace

ORVEN_FUZZ_TARGET(tibor)
{
    EnsureApp();
    TBytes in(data, size);
    if (in.Byte() & 1)
        RoundTrip(in);
    else
        Readings(Latin1(in.Rest()));
    return 0;
}
