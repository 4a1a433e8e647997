/*
 * Turns modem settings between the panel's list indexes, the network profile and the text the
 * modem sends and takes. Profile values go from SorelProfileRefusal through CheckSorelValue to
 * SorelValueRule, and an empty result means nothing was refused. Port settings are held as list
 * indexes, converted to speeds, bit counts and a parity letter when a write command is built, and
 * converted back when a reply is parsed. The functions keep no changing state between calls, so
 * their order matters only to the caller.
 */
#include "settings_sorel.h"
#include "line_codes.h"
#include "shell/text_rules.h"
#include "shell/refusal_texts.h"
#include <QHash>

namespace orven {

// Entries 1 to 6 are filled and entry 0 stays unset, because FindModemFormat returns 0 for "no
// such format". Parity together with stop bits index 1 has no entry.
TModemFormats MakeModemFormats()
{
    // data bits index, stop bits index, parity
    TModemFormats f;
    f[1] = {QStringLiteral("1"), 1, 1, false};
    f[2] = {QStringLiteral("2"), 1, 0, true};
    f[3] = {QStringLiteral("3"), 1, 0, false};
    f[4] = {QStringLiteral("4"), 0, 1, false};
    f[5] = {QStringLiteral("5"), 0, 0, true};
    f[6] = {QStringLiteral("6"), 0, 0, false};
    return f;
}

// Any nonzero parity index counts as parity, so indexes (1, 0, 1) and (1, 0, 2) both give format
// 2; which parity it is comes from IcfParityCode. Indexes (1, 1, 1) match nothing and give 0.
int FindModemFormat(const TModemFormats& formats, int dataBitsIndex, int stopBitsIndex, int parityIndex)
{
    for (int i = 1; i <= 6; ++i) {
        const TSetModem& m = formats[i];
        if (m.DataBitsIndex == dataBitsIndex && m.StopBitsIndex == stopBitsIndex && m.Parity == (parityIndex != 0))
            return i;
    }
    return 0;
}

QString IcfParityCode(int parityIndex)
{
    return parityIndex == 1 ? QStringLiteral("0") : QStringLiteral("1");
}

// Fields count from 1 and are not trimmed: "+CSQ: 17,0" cut at ",:" gives " 17" for n = 2. Two
// delimiters in a row enclose an empty field, and an `n` beyond the last field gives a null
// string.
QString DelimitedField(const QString& text, int n, const QString& delimiters)
{
    int field = 1;
    int from = 0;
    // Runs one position past the end so that the end of the text closes the last field like a
    // delimiter.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !delimiters.contains(text[i]))
            continue;
        if (field == n)
            return text.mid(from, i - from);
        ++field;
        from = i + 1;
    }
    return QString();
}

namespace {

// Lower-cases ASCII letters only.
QString AsciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

bool SameApn(const QString& a, const QString& b) { return AsciiLower(a) == AsciiLower(b); }

bool HoldsProfile(const TReadSettingsSorel& read, const TNetworkProfile& profile)
{
    // The two servers may be stored in either order, but both must be there: A,A does not match a
    // profile of A,B.
    const bool servers = (read.Server1 == profile.Server1 && read.Server2 == profile.Server2)
                         || (read.Server1 == profile.Server2 && read.Server2 == profile.Server1);
    return SameApn(read.Apn, profile.Apn) && servers && read.Port == profile.TcpPort
           && read.Authentication == QLatin1String("0");
}

TFieldRule SorelValueRule(TSorelValue value)
{
    switch (value) {
    case TSorelValue::Apn: return {100, 0, TKeyFilter::Host, TCharset::Ascii};  // the GSM limit of an APN
    case TSorelValue::Server1:
    case TSorelValue::Server2: return {64, 0, TKeyFilter::Host, TCharset::Ascii};
    case TSorelValue::Login:
    case TSorelValue::Password: return {32, 0, TKeyFilter::Any, TCharset::Ascii};
    case TSorelValue::TcpPort: return {5, 0, TKeyFilter::Digits, TCharset::Ascii};
    case TSorelValue::Imei: return {20, 0, TKeyFilter::Digits, TCharset::Ascii};
    }
    return {};
}

// Returns the reason the value cannot be sent, or an empty string when it can. The field rule is
// applied first, then the characters that would break the command's quoting; a comma is refused
// only in the login and password, where it would shift the split between them.
QString CheckSorelValue(TSorelValue value, const QString& text)
{
    const bool secret = value == TSorelValue::Password;
    const QString why = FieldValueReason(SorelValueRule(value), text, secret);
    if (!why.isEmpty())
        return why;
    // The values travel in double quotes, the login and password as "login,password".
    QChar bad;
    if (text.contains(QLatin1Char('"')))
        bad = QLatin1Char('"');
    else if ((value == TSorelValue::Login || secret) && text.contains(QLatin1Char(',')))
        bad = QLatin1Char(',');
    else
        return QString();
    // For a password a null character is passed, so that no part of the secret reaches the refusal
    // text.
    return reason::UncarriedCharacter(secret ? QChar() : bad);
}

// Stops at the first refused value and names it. With the login or the password empty, neither is
// checked.
QString SorelProfileRefusal(const TNetworkProfile& profile)
{
    const QList<QPair<TSorelValue, QString>> values{{TSorelValue::Apn, profile.Apn},
                                                    {TSorelValue::Server1, profile.Server1},
                                                    {TSorelValue::Server2, profile.Server2},
                                                    {TSorelValue::TcpPort, profile.TcpPort}};
    for (const auto& [what, text] : values)
        if (const QString why = CheckSorelValue(what, text); !why.isEmpty())
            return reason::Of(SorelValueName(what), why);
    // The login and the password go out together, and only as a pair.
    if (!profile.Login.isEmpty() && !profile.Password.isEmpty())
        for (const auto& [what, text] : {qMakePair(TSorelValue::Login, profile.Login),
                                          qMakePair(TSorelValue::Password, profile.Password)})
            if (const QString why = CheckSorelValue(what, text); !why.isEmpty())
                return reason::Of(SorelValueName(what), why);
    return QString();
}

QString SorelValueName(TSorelValue value)
{
    switch (value) {
    case TSorelValue::Apn: return QStringLiteral("APN");
    case TSorelValue::Server1: return QStringLiteral("сервер 1");
    case TSorelValue::Server2: return QStringLiteral("сервер 2");
    case TSorelValue::Login: return QStringLiteral("логин");
    case TSorelValue::Password: return QStringLiteral("пароль");
    case TSorelValue::TcpPort: return QStringLiteral("TCP порт");
    case TSorelValue::Imei: return QStringLiteral("IMEI");
    }
    return QString();
}

// Only the first character decides; the empty test must come first because it guards `reply[0]`.
bool Assv30FwIdentityOk(const QString& reply)
{
    return !reply.isEmpty() && reply[0] == QLatin1Char('8');
}

// Items missing from the reply overwrite their text fields with empty strings, while fields not
// assigned here, such as Server2 and Port, keep what the caller had in them.
void ParseVzlRead(const QString& reply, TReadSettingsSorel& s)
{
    QHash<QString, QString> values;
    for (const QString& item : SplitDelimited(reply, QLatin1Char(','))) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? item : item.left(eq)).toLower();
        // The first item of a name wins. Only the first "=" splits it, so "password=a=b" yields
        // "a=b".
        if (!values.contains(name))
            values.insert(name, eq < 0 ? QString() : item.mid(eq + 1));
    }
    // A missing or non-numeric value becomes -1 before the index conversion, which keeps it apart
    // from a real 0.
    auto number = [&](const char* name) {
        bool ok = false;
        const int v = values.value(QLatin1String(name)).toInt(&ok);
        return ok ? v : -1;
    };
    s.Apn = values.value(QStringLiteral("apn"));
    s.Login = values.value(QStringLiteral("login"));
    s.Password = values.value(QStringLiteral("password"));
    s.Server1 = values.value(QStringLiteral("server1"));
    s.SpeedIndex = SpeedToIndex(number("baudrate"));
    s.DataBitsIndex = DataBitsToIndex(number("charsize"));
    s.ParityIndex = ParityToIndex(values.value(QStringLiteral("parity")));
    s.StopBitsIndex = StopBitsToIndex(number("stop"));
}

// Uses the same item names that ParseVzlRead looks up, so a renamed item has to change in both.
QString VzlWriteCommand(const TSorelPortChoice& c)
{
    static const char* const kParity[] = {"N", "O", "E"};
    // The range test keeps an index such as -1 from reading outside the table; the parity item is
    // then sent empty.
    const QString parity = c.Parity >= 0 && c.Parity <= 2 ? QString::fromLatin1(kParity[c.Parity]) : QString();
    return QStringLiteral("AT$VZLWRITE=baudrate=%1,charsize=%2,parity=%3,stop=%4")
        .arg(IndexToSpeed(c.Speed))
        .arg(IndexToDataBits(c.DataBits))
        .arg(parity)
        .arg(IndexToStopBits(c.StopBits));
}

} // namespace orven
