/*
 * Holds what the panel, the jobs and the command line share about Halden settings: the default
 * record, the accepted modes, the input rules, the setting table and the port parser. The key and
 * mode rules serve both the check functions and the table entries, so a limit changed in a rule
 * applies to both.
 */
#include "settings_halden.h"
#include "job/secrets.h"
#include "shell/refusal_texts.h"
#include "shell/text_rules.h"
#include <QRegularExpression>

namespace orven {

// Band and the port numbers start at -1, meaning not known. Power starts at 0, which is also a
// real setting, so it cannot show whether a read has taken place.
const TSettingsHalden kDefaultSettingsHalden{};

const QStringList& HaldenModes()
{
    static const QStringList modes{QStringLiteral("ROUTER"), QStringLiteral("CANPROXY"), QStringLiteral("RS485"),
                                   QStringLiteral("MONITOR")};
    return modes;
}

// The rule sets a length and a character filter only; that a key must not be empty is demanded by
// CheckHaldenField and the NetKey row.
TFieldRule HaldenKeyRule()
{
    TFieldRule r;
    r.MaxLength = kHaldenKeyMax;
    r.Keys = TKeyFilter::Host;
    return r;
}

TFieldRule HaldenModeRule()
{
    TFieldRule r;
    r.MaxLength = 16;
    return r;
}

QString CheckHaldenKey(const QString& key) { return CheckFieldValue(HaldenKeyRule(), key); }

QString CheckHaldenMode(const QString& mode)
{
    const QString why = CheckFieldValue(HaldenModeRule(), mode);
    if (!why.isEmpty())
        return why;
    // The comparison respects letter case, so "router" is refused although ROUTER is in the list.
    if (!HaldenModes().contains(mode))
        return reason::NoSuchMode();
    return QString();
}

bool IsHaldenPortString(const QString& text)
{
    // All six parts are required: 9600,8,N,1,50,100 matches, but 9600,8,N,1, the form the Port
    // field takes, does not.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
    return pattern.match(text).hasMatch();
}

// The text has to stay equal to the command in the NetKey row, or the key would no longer be
// recognised for masking.
void RegisterHaldenSecrets() { AddSecretCommand(QStringLiteral("AT$NETKEY=")); }

TSettingTable HaldenSettingTable()
{
    using K = TSettingKind;
    // The last flag of each entry says whether the field is writable. MeterIndex and the entries
    // after it are not: the port parts among them are changed through Meter or Port.
    static const TSettingDesc table[] = {
        {"ModemId", "Считаный S/N:", nullptr, K::Text, {}, false, false},
        {"Version", "Версия прошивки:", nullptr, K::Text, {}, false, false},
        {"Mode", "Режим работы", "Mode", K::Text, HaldenModeRule(), false, true, "ROUTER, CANPROXY, RS485 or MONITOR"},
        {"Band", "Диапазон", "Band", K::Choice, {}, false, true,
         "1 to 3 (1) 864-865 MHz, 2) 866-868 MHz, 3) 868.7-869.2 MHz)", 1, 3},
        {"Power", "Мощность излучения (-16dBm .. 14dBm)", "Power", K::Number, {}, false, true, "-16 to 14 (dBm)",
         kHaldenPowerMin, kHaldenPowerMax},
        {"NetKey", "Ключ доступа к сети (макc. 60 симв.)", "AccessKey", K::Text, HaldenKeyRule(), true, true,
         "up to 60 Latin letters, digits, \"-\" and \".\""},
        {"Meter", "Прибор учета", nullptr, K::Choice, {}, false, true,
         "the number of a meter type; the port follows the meter-type table"},
        {"Port", "Настройки интерфейса", nullptr, K::Line, {}, false, true,
         "speed,data bits,parity,stop bits such as 9600,8,N,1, speed up to 115200 (meter type \"Расширенные "
         "настройки\")"},
        {"MeterIndex", "Прибор учета (номер в списке)", nullptr, K::Number, {}, false, false},
        {"Speed", "Скорость передачи", nullptr, K::Number, {}, false, false},
        {"DataBits", "Биты данных", nullptr, K::Number, {}, false, false},
        {"StopBits", "Стоп биты", nullptr, K::Number, {}, false, false},
        {"Parity", "Чётность", nullptr, K::Text, {}, false, false},
        {"DetectedDevice", "Код устройства по заставке", nullptr, K::Number, {}, false, false},
    };
    return table;
}

void TakeHaldenPort(const QString& value, TSettingsHalden& s)
{
    auto number = [](const QString& text) {
        bool ok = false;
        const qint32 v = text.toInt(&ok, 10);
        // The same -1 as in a fresh record, so a missing or unreadable part shows as not known
        // instead of 0.
        return ok ? v : -1;
    };
    // From 9600,8,N,1,50,100 this takes speed 9600, 8 data bits, parity N and 1 stop bit; the last
    // two parts are ignored. Parity is stored as it comes, without a check.
    const TDelimitedText port(value, QLatin1Char(','));
    s.Speed = number(port.Piece(0));
    s.DataBits = number(port.Piece(1));
    s.Parity = port.Piece(2);
    s.StopBits = number(port.Piece(3));
}

} // namespace orven
