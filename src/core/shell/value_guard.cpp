/*
 * Decides whether a value can go to the device or a settings file unchanged, and words the refusal
 * in Russian. JudgeFieldValue applies the tests of a rule in a fixed order and returns the first
 * failure; FieldValueReason turns that into text, and CheckFieldValue is the same call with the
 * value treated as secret. The two IsPrintable functions supply the character set test, for a
 * whole string or, through Carried, for one character.
 */
#include "value_guard.h"
#include "refusal_texts.h"
#include "text_rules.h"
#include <QStringEncoder>

namespace orven {

bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

bool IsPrintableWindows1251(const QString& text)
{
    // The code points 0x80 to 0x9F are control characters in Unicode, so they are refused here
    // whatever the encoder would do with them.
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && bytes.size() == text.size();
}

namespace {

// What is wrong with a value, if anything: the first rule it breaks.
struct TGuardFault {
    enum TKind { None, Control, TooLong, WrongLength, NotDigits, NotHost, Uncarried } Kind = None;
    int Count = 0;  // the length the rule asks for
    QChar Char;     // the character the device cannot take
};

bool Carried(TCharset charset, QChar c)
{
    return charset == TCharset::Ascii ? IsPrintableAscii(QString(c)) : IsPrintableWindows1251(QString(c));
}

TGuardFault JudgeFieldValue(const TFieldRule& rule, const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return {TGuardFault::Control, 0, c};
    if (rule.MaxLength > 0 && text.size() > rule.MaxLength)
        return {TGuardFault::TooLong, rule.MaxLength, {}};
    // An empty text passes an exact length, so a field can be left blank: with ExactLength 4, ""
    // and "1234" pass and "123" fails.
    if (rule.ExactLength > 0 && !text.isEmpty() && text.size() != rule.ExactLength)
        return {TGuardFault::WrongLength, rule.ExactLength, {}};
    // IsAllowedKey lets control characters through, so this test relies on the first loop having
    // refused them.
    if (rule.Keys != TKeyFilter::Any)
        for (QChar c : text)
            if (!IsAllowedKey(c, rule.Keys == TKeyFilter::Digits))
                return {rule.Keys == TKeyFilter::Digits ? TGuardFault::NotDigits : TGuardFault::NotHost, 0, c};
    const bool carried = rule.Charset == TCharset::Ascii ? IsPrintableAscii(text) : IsPrintableWindows1251(text);
    if (!carried) {
        // A character outside the basic plane (a surrogate pair) is not named.
        for (QChar c : text)
            if (!Carried(rule.Charset, c))
                return {TGuardFault::Uncarried, 0, c.isSurrogate() ? QChar() : c};
        return {TGuardFault::Uncarried, 0, {}};
    }
    return {};
}

// "символ", "символа" or "символов" after a number (`after` "не более": the genitive).
QString Characters(int n, bool genitive)
{
    // The numbers 11 to 14 break the last-digit pattern, hence lastTwo: 21 gives "символ" but 11
    // gives "символов". After "не более" 32 takes "символов", after "ровно" it takes "символа".
    const int last = n % 10, lastTwo = n % 100;
    if (genitive)
        return last == 1 && lastTwo != 11 ? QStringLiteral("символа") : QStringLiteral("символов");
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("символ");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("символа");
    return QStringLiteral("символов");
}

} // namespace

QString CheckFieldValue(const TFieldRule& rule, const QString& text)
{
    return FieldValueReason(rule, text, true);
}

QString FieldValueReason(const TFieldRule& rule, const QString& text, bool secret)
{
    const TGuardFault f = JudgeFieldValue(rule, text);
    switch (f.Kind) {
    case TGuardFault::None: return QString();
    case TGuardFault::Control: return QStringLiteral("управляющий символ не передаётся устройству");
    case TGuardFault::TooLong: return QStringLiteral("не более %1 %2").arg(f.Count).arg(Characters(f.Count, true));
    case TGuardFault::WrongLength: return QStringLiteral("ровно %1 %2").arg(f.Count).arg(Characters(f.Count, false));
    case TGuardFault::NotDigits: return QStringLiteral("только цифры");
    case TGuardFault::NotHost: return QStringLiteral("только латинские буквы, цифры, «-» и «.»");
    case TGuardFault::Uncarried: break;
    }
    return reason::UncarriedCharacter(secret ? QChar() : f.Char);
}

} // namespace orven
