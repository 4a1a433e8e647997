/*
 * Turns the console's text answers into configuration values and the dialog's fields into the
 * strings the console takes, and the other way round. Lists are cut into colon items and a single
 * subscriber into named lines; only the subscriber's name is then decoded from Windows-1251. In
 * the sending direction BuildAbonent joins the port and parameter strings and ends with
 * CheckAbonent, so a refusal comes back as a text to show. The functions keep no changing state
 * between calls, and a list beyond the capacity throws.
 */
#include "tibor_config.h"
#include "shell/text_rules.h"
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace orven {

namespace {

// Works by code, not by QChar::isSpace, because raw answers still hold Windows-1251 bytes as
// characters: isSpace would also accept U+0085 and U+00A0, and 0x85 is the ellipsis in that code
// page, so a name ending in it would lose its last character.
bool Blank(QChar c) { return c.unicode() <= 32; }

QString TrimControls(const QString& text)
{
    int from = 0, to = text.size();
    while (from < to && Blank(text[from]))
        ++from;
    while (to > from && Blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString CapacityText()
{
    return QStringLiteral("в списке пульта больше %1 записей").arg(TConfigTibor::kCapacity);
}

// name=value items of a parameter string, cut at ";" only; the first item of a name counts.
QString ParamValue(const QStringList& items, const QString& name)
{
    // Items without "=" are passed over. The cut is at the first "=" and names compare with letter
    // case; a missing name looks the same as an empty value.
    for (const QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && item.left(eq) == name)
            return item.mid(eq + 1);
    }
    return QString();
}

} // namespace

QStringList ColonItems(const QString& answer) { return SplitDelimited(answer, QLatin1Char(':')); }

QString StripOkLines(const QString& answer)
{
    QString text = answer;
    // CR LF has to go first, since the next line looks for bare LF only. "ABPORT:x\r\nOK\r\n"
    // becomes "ABPORT:x\nOK\n" and then "ABPORT:x"; an OK without a line end after it stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove(QStringLiteral("\nOK\n"));
    return text;
}

QString NamedLineValue(const QString& answer, const QString& name)
{
    const QStringList lines = StripOkLines(answer).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        if (line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            return TrimControls(line.mid(colon + 1));
    }
    return QString();
}

QString SysLogFromAnswer(const QString& answer) { return TrimControls(StripOkLines(answer)); }

void ReadDriverList(const QString& answer, TConfigTibor& config)
{
    // Emptied before anything can return or throw, so an answer without drivers or with too many
    // leaves an empty list, not the earlier one.
    config.DriverCount = 0;
    config.DriverNames.clear();
    config.DriverSizes.clear();
    if (!answer.contains(QStringLiteral("DRIVER:")))
        return;
    const QStringList items = ColonItems(answer);
    // Three items make a driver: a label, the name, the size. Integer division drops an unfinished
    // tail, so 7 items give 2 drivers, read from items 1 and 2, then 4 and 5.
    const int count = int(items.size() / 3);
    if (count > TConfigTibor::kCapacity)
        throw TTiborRangeError(CapacityText().toStdString());
    for (int i = 0; i < count; ++i) {
        config.DriverNames << items[3 * i + 1].left(255);
        bool ok = false;
        const qint32 size = items[3 * i + 2].toInt(&ok, 10);
        config.DriverSizes << (ok ? size : -1);
    }
    config.DriverCount = count;
}

QStringList ReadAbonentKeys(const QString& answer)
{
    QStringList keys;
    if (!answer.contains(QStringLiteral("ABONENT:")))
        return keys;
    const QStringList items = ColonItems(answer);
    const int count = int(items.size() / 2);
    if (count > TConfigTibor::kCapacity)
        throw TTiborRangeError(CapacityText().toStdString());
    for (int i = 0; i < count; ++i)
        keys << items[2 * i + 1];
    return keys;
}

bool ReadAbonentView(const QString& answer, TAbonent& a)
{
    if (!answer.contains(QStringLiteral("ABONENT:")))
        return false;
    // Key is not touched, so the caller has to set it. A line the answer lacks empties its field,
    // which keeps values of an earlier subscriber from surviving in a reused object.
    a.Name = FromWindows1251(NamedLineValue(answer, QStringLiteral("ABNAME")));
    a.Driver = NamedLineValue(answer, QStringLiteral("ABDRIVER"));
    a.DevId = NamedLineValue(answer, QStringLiteral("ABDEVID"));
    a.Port = NamedLineValue(answer, QStringLiteral("ABPORT"));
    a.Params = NamedLineValue(answer, QStringLiteral("ABPARAMS"));
    return true;
}

QString FromWindows1251(const QString& latin1Bytes)
{
    QStringDecoder decoder("windows-1251");
    // toLatin1 gives the original bytes back as long as each character is at most U+00FF: U+00C0
    // becomes byte 0xC0, which decodes to the Cyrillic capital A.
    return decoder.decode(latin1Bytes.toLatin1());
}

// Encodes character by character so that the first one refused can be named. An empty text also
// gives an empty result without touching bad, so callers must test for an empty text before taking
// emptiness as failure.
QByteArray ToWindows1251(const QString& text, QString* bad)
{
    QStringEncoder encoder("windows-1251");
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        // Surrogate pairs stay together so the refusal names the whole character.
        const int len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const QByteArray b = encoder.encode(ch);
        if (encoder.hasError() || b.size() != 1) {
            if (bad)
                *bad = ch;
            return QByteArray();
        }
        out += b;
        i += len - 1;
    }
    return out;
}

QString ShownSerialNumber(const QString& serial)
{
    if (serial.size() != 18)
        return serial;
    // With two dashes 16 characters remain: "ABCDEFGHI-JKLMN-OP" becomes "ABCDEFGHIJKLMNOP" and is
    // shown as "JK-LMNOP".
    QString rest = serial;
    rest.remove(QLatin1Char('-'));
    return rest.mid(9, 2) + QLatin1Char('-') + rest.mid(11, 5);
}

QString PortSettingsPattern()
{
    return QStringLiteral(R"(^(\d{3,6}),(7|8),(N|E|O),(1|2),(\d{2,3}),(\d{3,4})$)");
}

bool ParsePortSettings(const QString& text, TPortSettings& out)
{
    static const QRegularExpression re(PortSettingsPattern());
    const QRegularExpressionMatch m = re.match(text);
    // out is written only after this test, so a refused text leaves it as it was.
    // "9600,8,N,1,10,1000" gives interval 10 and timeout 1000.
    if (!m.hasMatch() || m.lastCapturedIndex() != 6)
        return false;
    out.Speed = m.captured(1);
    out.Bits = m.captured(2);
    const QString p = m.captured(3);
    out.Parity = p == QLatin1String("N") ? QStringLiteral("None") : p == QLatin1String("O") ? QStringLiteral("Odd") : QStringLiteral("Even");
    out.Stop = m.captured(4);
    out.Interval = m.captured(5).toInt();
    out.Timeout = m.captured(6).toInt();
    return true;
}

QString BuildPortSettings(const TPortSettings& s)
{
    // The first letter of "None", "Odd" or "Even" is the letter the pattern expects. For
    // ParsePortSettings to read the text back, the interval needs 10 to 999 and the timeout 100 to
    // 9999.
    return s.Speed + QLatin1Char(',') + s.Bits + QLatin1Char(',') + s.Parity.left(1) + QLatin1Char(',') + s.Stop +
           QLatin1Char(',') + QString::number(s.Interval) + QLatin1Char(',') + QString::number(s.Timeout);
}

TAbonentParams ReadParams(const QString& params, const QString& driver, const TAbonentParams& shown)
{
    TAbonentParams out = shown;
    if (params.isEmpty()) {
        out.Password.clear();
        out.Address.clear();
        out.PasswordType = QStringLiteral("HEX");
        out.ShowExtra = false;
        return out;
    }
    const QStringList items = params.split(QLatin1Char(';'));
    const QString p = ParamValue(items, QStringLiteral("p"));
    // Only "m23x" has its type letter split off. From "p=123456h" it gets "123456" and HEX, while
    // another driver gets "123456h" whole with type NONE.
    if (driver != QLatin1String("m23x")) {
        out.Password = p;
        out.PasswordType = QStringLiteral("NONE");
    } else if (p.size() == 7) {
        const QChar type = p[6];
        out.PasswordType = type == QLatin1Char('a')   ? QStringLiteral("ASCII")
                           : type == QLatin1Char('h') ? QStringLiteral("HEX")
                                                      : QStringLiteral("NONE");
        out.Password = p.left(6);
    } else if (p.size() == 6) {
        // A password of type NONE is written without a type letter.
        out.Password = p;
        out.PasswordType = QStringLiteral("NONE");
    } else {
        out.Password.clear();
        out.PasswordType = QStringLiteral("HEX");
    }
    out.Address = ParamValue(items, QStringLiteral("n"));
    const QString t = ParamValue(items, QStringLiteral("t"));
    bool ok = false;
    const int period = t.toInt(&ok, 10);
    // Shown as the console holds it, even beyond what the dialog lets the user type.
    out.ViewPeriod = (!t.isEmpty() && ok) ? period : 10;
    out.ShowExtra = ParamValue(items, QStringLiteral("a")) == QLatin1String("t");
    return out;
}

TAbonentParams ReadParams(const QString& params, const QString& driver)
{
    return ReadParams(params, driver, TAbonentParams{});
}

QString CheckParamsField(TTiborField field, const QString& value)
{
    const QString caption = field == TTiborField::Password ? QStringLiteral("Пароль администратора")
                                                           : QStringLiteral("Сетевой адрес");
    for (QChar c : value)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("Поле «%1» содержит управляющий символ").arg(caption);
    // ";" parts the items of the parameter string and "=" a name from its value.
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('=')))
        return QStringLiteral("Поле «%1» не может содержать знаки «;» и «=»").arg(caption);
    if (!FieldValueAllowed(TiborFieldRule(field), value))
        return QStringLiteral("Поле «%1» принимает не больше %2 латинских букв, цифр или знаков")
            .arg(caption)
            .arg(TiborFieldRule(field).MaxLength);
    return QString();
}

// On success the result is never empty, because the "a" item is always written; an empty result
// therefore comes with a warning. An m23x password "123456" of type HEX with address "5" and
// period 10 gives "p=123456h;n=5;a=f;t=10"; without password and address "a=f;t=10" remains.
QString BuildParams(const TAbonentParams& p, const QString& driver, QString& warning)
{
    warning = CheckParamsField(TTiborField::Password, p.Password);
    if (warning.isEmpty())
        warning = CheckParamsField(TTiborField::Address, p.Address);
    if (!warning.isEmpty())
        return QString();
    QString s;
    if (!p.Password.isEmpty()) {
        s = QStringLiteral("p=") + p.Password;
        if (driver == QLatin1String("m23x")) {
            // ReadParams tells a typed m23x password from an untyped one by length, 7 or 6, so
            // another length could not be read back.
            if (p.Password.size() != 6) {
                warning = QStringLiteral("Некорректный пароль");
                return QString();
            }
            if (p.PasswordType == QLatin1String("HEX"))
                s += QLatin1Char('h');
            else if (p.PasswordType == QLatin1String("ASCII"))
                s += QLatin1Char('a');
        }
    }
    if (!p.Address.isEmpty()) {
        if (!s.isEmpty())
            s += QLatin1Char(';');
        s += QStringLiteral("n=") + p.Address;
    }
    if (!s.isEmpty())
        s += QLatin1Char(';');
    s += p.ShowExtra ? QStringLiteral("a=t") : QStringLiteral("a=f");
    if (p.ViewPeriod != 0)
        s += QStringLiteral(";t=") + QString::number(p.ViewPeriod);
    return s;
}

// Fills out step by step and may stop halfway, so out is usable only when the returned text is
// empty.
QString BuildAbonent(const TAbonentForm& f, TAbonent& out)
{
    if (f.Key == 0)
        return QStringLiteral("Не введён ключ");
    out.Key = QString::number(f.Key);
    out.Name = f.Name.trimmed();
    out.DevId = f.DevId.trimmed();
    if (out.DevId.isEmpty())
        return QStringLiteral("Не введён номер прибора");
    out.Driver = f.Driver.trimmed();
    if (out.Driver.isEmpty())
        return QStringLiteral("Не выбран драйвер");
    if (f.Port.Speed.isEmpty() || f.Port.Bits.isEmpty() || f.Port.Parity.isEmpty() || f.Port.Stop.isEmpty())
        return QStringLiteral("Не выбраны настройки порта");
    out.Port = BuildPortSettings(f.Port);
    QString warning;
    // Needs the trimmed driver: BuildParams compares it exactly with "m23x".
    out.Params = BuildParams(f.Params, out.Driver, warning);
    if (!warning.isEmpty())
        return warning;
    // Beyond the dialog's own checks: nothing leaves that the console cannot take whole.
    return CheckAbonent(out);
}

TFieldRule TiborFieldRule(TTiborField field)
{
    TFieldRule r;
    switch (field) {
    case TTiborField::Name: r.MaxLength = 16; r.Charset = TCharset::Windows1251; break;
    case TTiborField::Driver: break;
    case TTiborField::DevId: r.MaxLength = 16; break;
    case TTiborField::Password: r.MaxLength = 16; break;
    case TTiborField::Address: r.MaxLength = 15; break;
    case TTiborField::DriverName: r.MaxLength = 8; break;
    }
    return r;
}

QString CheckAbonent(const TAbonent& a)
{
    auto control = [](const QString& s) {
        // C1 controls too: Windows-1251 carries U+0098 as the byte 0x98.
        for (QChar c : s)
            if (c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
                return true;
        return false;
    };
    const QPair<const char*, const QString*> fields[] = {{"Ключ", &a.Key},          {"Название", &a.Name},
                                                         {"Драйвер", &a.Driver},    {"№ прибора", &a.DevId},
                                                         {"Настройки порта", &a.Port}, {"Параметры", &a.Params}};
    // Runs before the character-set tests, so a control character is reported as such. Each value
    // is appended to an AT command, where a line end could cut the command in two.
    for (const auto& [caption, value] : fields)
        if (control(*value))
            return QStringLiteral("Поле «%1» содержит управляющий символ").arg(QString::fromUtf8(caption));
    QString bad;
    // An empty result means refusal only because the name is known not to be empty. After this
    // test each character is one byte, so the length test below counts bytes as well.
    if (!a.Name.isEmpty() && ToWindows1251(a.Name, &bad).isEmpty())
        return QStringLiteral("Символ «%1» названия нельзя передать пульту (его нет в кодировке Windows-1251)").arg(bad);
    if (a.Name.size() > 16)
        return QStringLiteral("Название длиннее 16 символов");
    if (a.DevId.size() > 16)
        return QStringLiteral("№ прибора длиннее 16 символов");
    for (const QString* v : {&a.Key, &a.Driver, &a.DevId, &a.Port, &a.Params})
        if (!IsPrintableAscii(*v))
            return QStringLiteral("Поля абонента, кроме названия, принимают только латинские буквы, цифры и знаки");
    return QString();
}

} // namespace orven
