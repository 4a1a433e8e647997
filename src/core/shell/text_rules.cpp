/*
 * Filters the keys of edits, cuts device replies into pieces and builds the success text of a
 * write. SplitDelimited does the cutting in one forward pass; TDelimitedText::Set stores its
 * result in place of the earlier pieces, and Piece reads them by zero-based index with a bounds
 * check. ReplyRest serves where the tail of a reply must stay uncut.
 */
#include "text_rules.h"

namespace orven {

bool IsAllowedKey(QChar key, bool digitsOnly)
{
    ushort c = key.unicode();
    // Lower case is folded to upper case first, so the one A-Z range further down covers both: 'k'
    // is tested as 'K'.
    if (c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    // Control characters pass even in digits-only mode, so a caller that must refuse them has to
    // test for them itself, as JudgeFieldValue does.
    if (c < 32 || c == 127)
        return true;
    if (c >= 128)
        return false;
    const bool digit = c >= '0' && c <= '9';
    if (digitsOnly)
        return digit;
    if (digit || c == '-' || c == '.' || (c >= 'A' && c <= 'Z'))
        return true;
    return false;
}

QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList pieces;
    // Like a C string, the text ends at its first NUL character.
    const int nul = text.indexOf(QChar(0));
    const int n = nul >= 0 ? nul : text.size();
    auto blank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    int i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString piece;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        piece += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += text[i++];
            }
        } else {
            const int from = i;
            // A blank ends a bare piece even without a delimiter: "+CSQ: 5,0" cut at commas gives
            // "+CSQ:", "5" and "0". A delimiter met at once gives an empty piece, so "a,,b" has
            // three pieces.
            while (i < n && text[i].unicode() > 32 && text[i] != delimiter)
                ++i;
            piece = text.mid(from, i - from);
        }
        pieces << piece;
        while (blank(i))
            ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            while (blank(i))
                ++i;
            // The text ends right after a delimiter (and the blanks after it):
            // "NAME: " holds an empty value.
            if (i >= n)
                pieces << QString();
        }
    }
    return pieces;
}

void TDelimitedText::Set(const QString& text, QChar delimiter)
{
    m_pieces = SplitDelimited(text, delimiter);
}

QString ReplyRest(const QString& reply, const QString& prefix, Qt::CaseSensitivity cs)
{
    const qsizetype at = reply.indexOf(prefix, 0, cs);
    return at < 0 ? QString() : reply.mid(at + prefix.size());
}

QString WriteDoneText(const QStringList& notResent)
{
    QString text = QStringLiteral("Запись настроек завершилась успешно");
    if (!notResent.isEmpty())
        text += QStringLiteral(" (не отправлены повторно, считанные значения нельзя передать устройству без "
                               "изменений: %1)")
                    .arg(notResent.join(QStringLiteral(", ")));
    return text;
}

QString TDelimitedText::Piece(int index) const
{
    if (index < 0 || index >= m_pieces.size())
        throw TSplitError("List index (" + std::to_string(index) + ") out of bounds");
    return m_pieces[index];
}

} // namespace orven
