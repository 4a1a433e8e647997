/*
 * Converts ASSV030 settings between the device's text, the masked text of the phone and address
 * fields, and the typed values behind a table of named settings. A phone or address from the
 * device is put into mask form, with an empty string standing for not set, and goes back to device
 * form by dropping or filling the mask's characters. The table describes each setting under a
 * field name, and the same names select a value from a settings record or a length and key rule.
 * The functions keep no changing state, so they can be called in any order.
 */
#include "settings_assv30.h"
#include "shell/text_rules.h"

namespace orven {

const TSettingsASSV30 kDefaultSettingsASSV30{};
// Ten blanks for digits among six fixed characters, 16 in all. AbonentMaskValid and the length
// rule for "Abonent" rely on these counts, so a change here must be carried over to them.
const QString kAbonentEmptyMask = QStringLiteral("+7(   )   -  -  ");
// Twelve blanks in four groups of three, parted by three dots, 15 characters in all.
// AbonServerMaskValid recognises the untouched mask by those three dots.
const QString kAbonServerEmptyMask = QStringLiteral("   .   .   .   ");

namespace {

// Compares with ASCII '0' to '9', so digits of other scripts that QChar::isDigit accepts are
// refused.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Puts `digits` into the free (blank) positions of `emptyMask` in order.
bool FillMask(const QString& emptyMask, const QString& digits, QString& maskText)
{
    // Works on a copy so that maskText stays as it was when the digits do not fit. With the phone
    // mask, "0001112233" gives "+7(000)111-22-33".
    QString out = emptyMask;
    int d = 0;
    for (int i = 0; i < out.size() && d < digits.size(); ++i) {
        if (out[i] != QLatin1Char(' '))
            continue;
        if (!IsDigit(digits[d]))
            return false;
        out[i] = digits[d++];
    }
    // Digits left over mean the mask is full, as with an 11th phone digit. Too few digits are no
    // failure here: the remaining positions stay blank, and the mask validity checks judge the
    // result.
    if (d < digits.size())
        return false;
    maskText = out;
    return true;
}

QString WithoutBlanks(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace

QString AbonentFromDevice(const QString& piece)
{
    // Expects a two-character prefix and ten digits. The prefix is not compared, just replaced by
    // "+7(", so "+70001112233" becomes "+7(000)111-22-33". Any other length counts as no number.
    if (piece.size() != 12)
        return QString();
    return QStringLiteral("+7(") + piece.mid(2, 3) + QLatin1Char(')') + piece.mid(5, 3) + QLatin1Char('-')
           + piece.mid(8, 2) + QLatin1Char('-') + piece.mid(10, 2);
}

QString AbonServerFromDevice(const QString& piece)
{
    if (piece.size() < 7)
        return QString();
    const QStringList groups = SplitDelimited(piece, QLatin1Char('.'));
    if (groups.size() != 4)
        return QString();
    QStringList padded;
    for (const QString& g : groups) {
        // Without this check an empty group would be padded to "000" and pass for a real zero.
        if (g.isEmpty())
            return QString();
        padded << g.rightJustified(3, QLatin1Char('0'));
    }
    return padded.join(QLatin1Char('.'));
}

QString AbonentToDevice(const QString& maskText)
{
    QString s = maskText;
    for (QChar c : {QLatin1Char('-'), QLatin1Char('('), QLatin1Char(')'), QLatin1Char(' ')})
        s.remove(c);
    // An unfilled mask shrinks to the bare "+7", which is turned into an empty string, the form
    // for no number.
    return s == QLatin1String("+7") ? QString() : s;
}

QString AbonServerToDevice(const QString& maskText)
{
    QString s = maskText;
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    return s == QLatin1String("000.000.000.000") ? QString() : s;
}

// Turns the empty string for "not set" into the blank mask; AbonentToDevice and AbonServerToDevice
// turn the blank mask back into an empty string.
QString AbonentMaskText(const QString& value) { return value.isEmpty() ? kAbonentEmptyMask : value; }
QString AbonServerMaskText(const QString& value) { return value.isEmpty() ? kAbonServerEmptyMask : value; }

bool FillAbonentMask(const QString& digits, QString& maskText) { return FillMask(kAbonentEmptyMask, digits, maskText); }
bool FillAbonServerMask(const QString& digits, QString& maskText)
{
    return FillMask(kAbonServerEmptyMask, digits, maskText);
}

bool AbonentMaskValid(const QString& maskText)
{
    // Without blanks the untouched mask is "+7()--", 6 characters, and the full one is 16. A count
    // in between is a half-typed number and is refused.
    const int n = WithoutBlanks(maskText).size();
    return n == 6 || n == 16;
}

bool AbonServerMaskValid(const QString& maskText)
{
    const QString bare = WithoutBlanks(maskText);
    // Three characters or fewer is the untouched mask, of which just the dots remain; leaving the
    // address out is allowed.
    if (bare.size() <= 3)
        return true;
    // Tests the original text, since the blanks that betray a half-filled group are already gone
    // from the bare copy.
    if (maskText.contains(QLatin1Char(' ')))
        return false;
    for (const QString& g : bare.split(QLatin1Char('.'))) {
        qint32 v = 0;
        // Three positions can hold up to 999, so the 255 limit of an address group has to be
        // checked by value.
        if (!IsDecimalInteger(g, &v) || v > 255)
            return false;
    }
    return true;
}

// Accepts an optional sign followed by ASCII digits. The value is written just on success, and the
// pointer may be null when only the check is wanted.
bool IsDecimalInteger(const QString& text, qint32* value)
{
    int i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')))
        i = 1;
    // Catches both the empty text and a lone sign.
    if (i >= text.size())
        return false;
    // QString::toInt tolerates surrounding whitespace, so " 12" has to be turned down here, before
    // the conversion.
    for (int k = i; k < text.size(); ++k)
        if (!IsDigit(text[k]))
            return false;
    bool ok = false;
    // With the form already checked, this fails on overflow: "2147483648" is one past the qint32
    // range and gives false.
    const qint32 v = text.toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

// For callers that need a number or an exception: text that IsDecimalInteger refuses, overflow
// included, throws TConvertError with the text quoted.
qint32 StrToIntAssv30(const QString& text)
{
    qint32 v = 0;
    if (!IsDecimalInteger(text, &v))
        throw TConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

TSettingTable Assv30SettingTable()
{
    using K = TSettingKind;
    // Takes the limits from Assv30ValueRule by field name, so a misspelt name would silently get
    // the general text limit.
    auto rule = [](const char* field) { return Assv30ValueRule(QLatin1String(field)); };
    // Built once, on the first call. The field names must match the strings compared in
    // Assv30RecordValue and Assv30ValueRule, and a numeric range is stated twice, in the hint text
    // and in the two closing numbers, so both need changing together.
    static const TSettingDesc table[] = {
        {"ModemId", "S/N:", nullptr, K::Text, rule("ModemId"), false, true,
         "the serial number, up to 8 characters, not empty and not \"0\""},
        {"Version", "Версия прошивки:", nullptr, K::Text, {}, false, false},
        {"Apn", "APN (имя точки доступа)", "Apn", K::Text, rule("Apn"), false, true, "up to 64 characters, not empty"},
        {"Server", "Адрес сервера (Ip-адрес)", "Server", K::Text, rule("Server"), false, true,
         "up to 64 characters, not empty"},
        {"SimPinOn", "Вкл./Выкл. пин кода для Sim-карты", "SIM", K::Flag, {}, false, true,
         "1 or 0: the SIM card's PIN check on or off"},
        {"SimPin", "Пин код для Sim-карты (4 симв)", "SIMPin", K::Text, rule("SimPin"), true, true,
         "4 characters, not 7394 (with SimPinOn=1)"},
        {"Login", "Логин для доступа к GPRS", "Login", K::Text, rule("Login"), false, true,
         "up to 64 characters (sent back with every write)"},
        {"Password", "Пароль для доступа к GPRS", "Password", K::Text, rule("Password"), true, true,
         "up to 64 characters (sent back with every write)"},
        {"Keepalive", "Время отправки сигнала Keepalive, с", "Keepalive", K::Number, rule("Keepalive"), false, true,
         "0 to 65535 (seconds)", 0, 65535},
        {"CTimeout", "Время ожидания подключения, мин", "Timeout", K::Number, rule("CTimeout"), false, true,
         "1 to 65535 (minutes)", 1, 65535},
        {"Abonent", "Тел. номер диспетчера", "Abonent", K::Text, rule("Abonent"), false, true,
         "the 10 digits typed into the phone mask (0001112233), or nothing"},
        {"AbonServer", "Ip-адрес сервера диспетчера", "AbonentServer", K::Text, rule("AbonServer"), false, true,
         "the 12 digits typed into the address mask (192168001005), or nothing"},
        {"AbonTime", "Макс. время входящего вызова, (2-30) мин", "AbonentTime", K::Number, rule("AbonTime"), false,
         true, "2 to 30 (minutes)", 2, 30},
        {"Meter", "Прибор учета", nullptr, K::Choice, {}, false, true,
         "the number of a meter type; the port follows the meter-type table"},
        {"Port", "Настройки интерфейса", nullptr, K::Line, {}, false, true,
         "speed,data bits,parity,stop bits such as 19200,8,N,1, speed up to 115200 (meter type \"Расширенные "
         "настройки\")"},
        {"MeterIndex", "Прибор учета (номер в списке)", nullptr, K::Number, {}, false, false},
        {"Profile", "Профиль прибора учета", nullptr, K::Number, {}, false, false},
        {"Speed", "Скорость передачи", nullptr, K::Number, {}, false, false},
        {"DataBits", "Биты данных", nullptr, K::Number, {}, false, false},
        {"Parity", "Чётность", nullptr, K::Text, {}, false, false},
        {"StopBits", "Стоп биты", nullptr, K::Number, {}, false, false},
        {"SimPinState", "Состояние пин кода Sim-карты", nullptr, K::Text, {}, false, false},
        {"DetectedDevice", "Код устройства по заставке", nullptr, K::Number, {}, false, false},
    };
    return table;
}

// Returns an invalid QVariant for a field that is unknown or not given. Text fields differ: an
// empty one comes back as an empty string.
QVariant Assv30RecordValue(const QString& field, const TSettingsASSV30& s)
{
    // A number the device gave as text: the number, else the text itself.
    auto number = [](const QString& text) {
        qint32 v = 0;
        // "19200" gives the number 19200, an empty text gives no value, and something like "abc"
        // is passed on as text so that an odd reply stays visible.
        return IsDecimalInteger(text, &v) ? QVariant(v) : text.isEmpty() ? QVariant() : QVariant(text);
    };
    // Pairs names with pointers into the caller's record, so nothing is copied until a name
    // matches.
    const QPair<const char*, const QString*> texts[] = {
        {"ModemId", &s.ModemId},   {"Version", &s.Version}, {"Apn", &s.Apn},       {"Server", &s.Server},
        {"Login", &s.Login},       {"Password", &s.Password}, {"Abonent", &s.Abonent}, {"AbonServer", &s.AbonServer},
        {"Parity", &s.Parity},     {"SimPinState", &s.SimPinState},
    };
    // SimPin is not among them: the device never tells its PIN (not given).
    for (const auto& [name, value] : texts)
        if (field == QLatin1String(name))
            return *value;
    const QPair<const char*, const QString*> numbers[] = {
        {"Keepalive", &s.Keepalive}, {"CTimeout", &s.CTimeout}, {"AbonTime", &s.AbonTime}, {"Profile", &s.Profile},
        {"Speed", &s.Speed},         {"DataBits", &s.DataBits}, {"StopBits", &s.StopBits},
    };
    for (const auto& [name, value] : numbers)
        if (field == QLatin1String(name))
            return number(*value);
    // Both names give the position in the meter list; "Meter" is the one the table offers as a
    // choice.
    if (field == QLatin1String("MeterIndex") || field == QLatin1String("Meter"))
        return s.MeterIndex;
    // Three outcomes: no state read gives no value, "ENABLED" gives true, and any other state
    // gives false.
    if (field == QLatin1String("SimPinOn"))
        return s.SimPinState.isEmpty() ? QVariant() : QVariant(s.SimPinState == QLatin1String("ENABLED"));
    // Speed alone decides whether the port is known. The parts are joined in the order the table's
    // hint describes, such as "19200,8,N,1".
    if (field == QLatin1String("Port"))
        return s.Speed.isEmpty() ? QVariant()
                                 : QVariant(QStringList{s.Speed, s.DataBits, s.Parity, s.StopBits}.join(QLatin1Char(',')));
    return QVariant();
}

TFieldRule Assv30ValueRule(const QString& field)
{
    TFieldRule r;
    // The general text limit is the starting point, and it stays for names not listed below,
    // unknown ones included.
    r.MaxLength = kAssv30TextMax;
    if (field == QLatin1String("Keepalive") || field == QLatin1String("CTimeout")
        || field == QLatin1String("AbonTime")) {
        r.MaxLength = kAssv30NumberMax;
        r.Keys = TKeyFilter::Digits;
    } else if (field == QLatin1String("ModemId")) {
        r.MaxLength = kAssv30ModemIdMax;
    } else if (field == QLatin1String("SimPin")) {
        r.MaxLength = 4;
    } else if (field == QLatin1String("Abonent")) {
        // Counts the whole mask text, "+7(000)111-22-33", not the ten digits typed into it. The 15
        // for "AbonServer" likewise includes the three dots.
        r.MaxLength = 16;
    } else if (field == QLatin1String("AbonServer")) {
        r.MaxLength = 15;
    }
    return r;
}

} // namespace orven
