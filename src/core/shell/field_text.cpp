/*
 * Checks typed field values strictly before they become numbers or list indexes.
 */
#include "field_text.h"
#include "line_codes.h"
#include <QStringList>

namespace orven {

bool WholeNumberText(const QString& text, int& value, bool sign)
{
    if (text.isEmpty())
        return false;
    // toInt would also take blanks around the number and a leading "+", so the characters are
    // checked first. A lone "-" passes this loop and fails in toInt, as does 2147483648.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(sign && i == 0 && c == QLatin1Char('-')))
            return false;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

bool ParsePortText(const QString& value, int& speed, int& bits, int& parity, int& stop, int speedItems)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // Set before the count check, so a text with too few or too many parts leaves no old index
    // behind.
    speed = bits = parity = stop = -1;
    if (parts.size() != 4)
        return false;
    int n = 0;
    speed = WholeNumberText(parts[0], n) ? SpeedToIndex(n) : -1;
    bits = WholeNumberText(parts[1], n) ? DataBitsToIndex(n) : -1;
    parity = parts[2].size() == 1 ? ParityToIndex(parts[2]) : -1;
    stop = WholeNumberText(parts[3], n) ? StopBitsToIndex(n) : -1;
    return speed >= 0 && (speedItems <= 0 || speed < speedItems) && bits >= 0 && stop >= 0 && parity >= 0;
}

} // namespace orven
