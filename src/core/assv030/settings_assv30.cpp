#include "settings_assv30.h"
#include "shell/text_rules.h"

namespace orven {

const TSettingsASSV30 kDefaultSettingsASSV30{};
const QString kAbonentEmptyMask = QStringLiteral("+7(   )   -  -  ");
const QString kAbonServerEmptyMask = QStringLiteral("   .   .   .   ");

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Puts `digits` into the free (blank) positions of `emptyMask` in order.
bool FillMask(const QString& emptyMask, const QString& digits, QString& maskText)
{
    QString out = emptyMask;
    int d = 0;
    for (int i = 0; i < out.size() && d < digits.size(); ++i) {
        if (out[i] != QLatin1Char(' '))
            continue;
        if (!IsDigit(digits[d]))
            return false;
        out[i] = digits[d++];
    }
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
    return s == QLatin1String("+7") ? QString() : s;
}

QString AbonServerToDevice(const QString& maskText)
{
    QString s = maskText;
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    return s == QLatin1String("000.000.000.000") ? QString() : s;
}

QString AbonentMaskText(const QString& value) { return value.isEmpty() ? kAbonentEmptyMask : value; }
QString AbonServerMaskText(const QString& value) { return value.isEmpty() ? kAbonServerEmptyMask : value; }

bool FillAbonentMask(const QString& digits, QString& maskText) { return FillMask(kAbonentEmptyMask, digits, maskText); }
bool FillAbonServerMask(const QString& digits, QString& maskText)
{
    return FillMask(kAbonServerEmptyMask, digits, maskText);
}

bool AbonentMaskValid(const QString& maskText)
{
    const int n = WithoutBlanks(maskText).size();
    return n == 6 || n == 16;
}

bool AbonServerMaskValid(const QString& maskText)
{
    const QString bare = WithoutBlanks(maskText);
    if (bare.size() <= 3)
        return true;
    if (maskText.contains(QLatin1Char(' ')))
        return false;
    for (const QString& g : bare.split(QLatin1Char('.'))) {
        qint32 v = 0;
        if (!IsDecimalInteger(g, &v) || v > 255)
            return false;
    }
    return true;
}

bool IsDecimalInteger(const QString& text, qint32* value)
{
    int i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')))
        i = 1;
    if (i >= text.size())
        return false;
    for (int k = i; k < text.size(); ++k)
        if (!IsDigit(text[k]))
            return false;
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

qint32 StrToIntAssv30(const QString& text)
{
    qint32 v = 0;
    if (!IsDecimalInteger(text, &v))
        throw TConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

TFieldRule Assv30ValueRule(const QString& field)
{
    TFieldRule r;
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
        r.MaxLength = 16;
    } else if (field == QLatin1String("AbonServer")) {
        r.MaxLength = 15;
    }
    return r;
}

} // namespace orven
