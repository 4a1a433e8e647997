#include "value_guard.h"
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
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && bytes.size() == text.size();
}

QString CheckFieldValue(const TFieldRule& rule, const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("holds a control character");
    if (rule.MaxLength > 0 && text.size() > rule.MaxLength)
        return QStringLiteral("takes at most %1 characters").arg(rule.MaxLength);
    if (rule.ExactLength > 0 && !text.isEmpty() && text.size() != rule.ExactLength)
        return QStringLiteral("takes exactly %1 characters").arg(rule.ExactLength);
    switch (rule.Keys) {
    case TKeyFilter::Any: break;
    case TKeyFilter::Digits:
    case TKeyFilter::Host:
        for (QChar c : text)
            if (!IsAllowedKey(c, rule.Keys == TKeyFilter::Digits))
                return rule.Keys == TKeyFilter::Digits ? QStringLiteral("takes digits only")
                                                        : QStringLiteral("takes Latin letters, digits, \"-\" and \".\" only");
        break;
    }
    const bool carried = rule.Charset == TCharset::Ascii ? IsPrintableAscii(text) : IsPrintableWindows1251(text);
    if (!carried)
        return rule.Charset == TCharset::Ascii ? QStringLiteral("holds a character the device cannot take (Latin letters, digits and signs only)")
                                               : QStringLiteral("holds a character the device cannot take");
    return QString();
}

} // namespace orven
