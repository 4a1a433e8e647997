#include "setting_table.h"
#include "shell/field_text.h"
#include "shell/refusal_texts.h"
#include <QJsonArray>

namespace orven {

const TSettingDesc* FindSetting(TSettingTable table, const QString& field)
{
    for (const TSettingDesc& s : table)
        if (field.compare(QLatin1String(s.Field), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList SettingFields(TSettingTable table, bool writableOnly)
{
    QStringList names;
    for (const TSettingDesc& s : table)
        if (s.Writable || !writableOnly)
            names << QLatin1String(s.Field);
    return names;
}

namespace {

bool Bounded(const TSettingDesc& s) { return s.Max > s.Min; }

} // namespace

QString CheckSettingValue(const TSettingDesc& s, const QString& value)
{
    const QString name = QLatin1String(s.Field);
    if (!s.Writable)
        return QStringLiteral("%1 читается из устройства и не задаётся").arg(name);
    switch (s.Kind) {
    case TSettingKind::Text: {
        const QString why = FieldValueReason(s.Rule, value, s.Secret);
        return why.isEmpty() ? QString() : reason::Of(name, why);
    }
    case TSettingKind::Number:
    case TSettingKind::Choice: {
        int n = 0;
        const bool whole = WholeNumberText(value, n, s.Kind == TSettingKind::Number && s.Min < 0);
        if (!Bounded(s))
            return whole ? QString() : reason::Of(name, reason::WholeNumber());
        return whole && n >= s.Min && n <= s.Max ? QString()
                                                 : reason::Of(name, reason::WholeNumberBetween(s.Min, s.Max));
    }
    case TSettingKind::Flag:
        return value == QLatin1String("1") || value == QLatin1String("0") ? QString()
                                                                            : reason::Of(name, reason::OneOrZero());
    case TSettingKind::Line: {
        int speed, bits, parity, stop;
        return ParsePortText(value, speed, bits, parity, stop) ? QString() : reason::Of(name, reason::LineFormat());
    }
    }
    return QString();
}

QString ShownSettingValue(const TSettingDesc& s, const QVariant& value, bool showSecrets)
{
    if (!value.isValid())
        return QString();
    if (s.Kind == TSettingKind::Flag)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QString text = value.toString();
    return s.Secret && !showSecrets && !text.isEmpty() ? QStringLiteral("****") : text;
}

QJsonValue SettingJsonValue(const TSettingDesc& s, const QVariant& value, bool showSecrets)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (s.Kind) {
    case TSettingKind::Number:
    case TSettingKind::Choice: {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok ? QJsonValue(n) : QJsonValue(QJsonValue::Null);
    }
    case TSettingKind::Flag:
        return QJsonValue(value.toBool());
    case TSettingKind::Text:
    case TSettingKind::Line:
        break;
    }
    return QJsonValue(ShownSettingValue(s, value, showSecrets));
}

bool SameSettingValue(const TSettingDesc& s, const QVariant& a, const QVariant& b)
{
    switch (s.Kind) {
    case TSettingKind::Number:
    case TSettingKind::Choice: {
        bool okA = false, okB = false;
        const int x = a.toInt(&okA), y = b.toInt(&okB);
        return okA == okB && (!okA || x == y);
    }
    case TSettingKind::Flag:
        return a.toBool() == b.toBool();
    case TSettingKind::Text:
    case TSettingKind::Line:
        break;
    }
    return a.toString() == b.toString();
}

QString SettingsHelpText(TSettingTable table)
{
    QString text;
    for (const TSettingDesc& s : table) {
        if (!s.Writable)
            continue;
        text += QStringLiteral("  %1").arg(QLatin1String(s.Field));
        if (s.Help)
            text += QStringLiteral(": ") + QString::fromUtf8(s.Help);
        if (s.Secret)
            text += QStringLiteral(" (secret: also --set-file %1=FILE, \"-\" for standard input)").arg(QLatin1String(s.Field));
        text += QLatin1Char('\n');
    }
    return text;
}

QJsonObject SettingsJsonSchema(TSettingTable table, const QString& title, const QJsonObject& extra)
{
    QJsonObject props;
    QJsonArray required;
    for (const TSettingDesc& s : table) {
        QJsonObject p;
        switch (s.Kind) {
        case TSettingKind::Number:
        case TSettingKind::Choice:
            p.insert(QStringLiteral("type"), QStringLiteral("integer"));
            if (Bounded(s) && s.Writable) {
                p.insert(QStringLiteral("minimum"), s.Min);
                p.insert(QStringLiteral("maximum"), s.Max);
            }
            break;
        case TSettingKind::Flag:
            p.insert(QStringLiteral("type"), QStringLiteral("boolean"));
            break;
        case TSettingKind::Text:
        case TSettingKind::Line:
            p.insert(QStringLiteral("type"), QStringLiteral("string"));
            if (s.Rule.MaxLength > 0 && !s.Secret)
                p.insert(QStringLiteral("maxLength"), s.Rule.MaxLength);
            break;
        }
        // null: the device did not give the value (a field its kind has not).
        p.insert(QStringLiteral("type"), QJsonArray{p.value(QStringLiteral("type")), QStringLiteral("null")});
        if (s.Caption)
            p.insert(QStringLiteral("description"), QString::fromUtf8(s.Caption));
        props.insert(QLatin1String(s.Field), p);
        required.append(QLatin1String(s.Field));
    }
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        props.insert(it.key(), it.value());
        required.append(it.key());
    }
    return QJsonObject{
        {QStringLiteral("$schema"), QStringLiteral("https://json-schema.org/draft/2020-12/schema")},
        {QStringLiteral("title"), title},
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), props},
        {QStringLiteral("required"), required},
        {QStringLiteral("additionalProperties"), false},
    };
}

} // namespace orven
