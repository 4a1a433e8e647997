/*
 * Renders a planned write, and the check made after it, as text for people and as JSON. Rows
 * marked Resent are kept apart from the changes, so both forms list the changed rows first and
 * then name the resent ones. VerifyText and VerifyJson work from the same TVerifyReport: the text
 * picks its sentence by priority, while the JSON carries the lists side by side. The functions
 * keep no state between calls.
 */
#include "write_preview.h"
#include <QJsonObject>

namespace orven {

QString PreviewValue(const TPreviewRow& row, const QString& value)
{
    // An empty secret stays empty, so the reader can tell an unset one from one that is masked.
    return row.Secret && !value.isEmpty() ? QStringLiteral("****") : value;
}

QString PreviewShown(const TPreviewRow& row, bool device)
{
    const QString value = PreviewValue(row, device ? row.Device : row.New);
    const QString& name = device ? row.DeviceName : row.NewName;
    // The two-argument arg fills both places in one pass, so a "%2" inside the value stays as
    // text.
    return name.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, name);
}

namespace {

QString Quoted(const QString& value) { return QStringLiteral("«%1»").arg(value); }

QString Masked(bool secret, const QString& value) { return secret && !value.isEmpty() ? QStringLiteral("****") : value; }

} // namespace

namespace {

// resent selects which group of rows to take, captions whether the panel's words or the field
// names come back; the order of Rows is kept.
QStringList RowNames(const TWritePreview& preview, bool resent, bool captions)
{
    QStringList names;
    for (const TPreviewRow& r : preview.Rows)
        if (r.Resent == resent)
            names << (captions ? r.Caption : r.Field);
    return names;
}

} // namespace

QStringList ChangedFields(const TWritePreview& preview) { return RowNames(preview, false, false); }

QStringList ResentFields(const TWritePreview& preview) { return RowNames(preview, true, false); }

QString ResentText(const TWritePreview& preview)
{
    const QStringList captions = RowNames(preview, true, true);
    return captions.isEmpty() ? QString()
                              : QStringLiteral("Отправляются повторно, без изменений: %1")
                                    .arg(captions.join(QStringLiteral(", ")));
}

QString PreviewText(const TWritePreview& preview, bool withCommands)
{
    QString text;
    for (const TPreviewRow& r : preview.Rows)
        if (!r.Resent)
            text += QStringLiteral("%1: %2 -> %3\n").arg(r.Caption, Quoted(PreviewShown(r, true)), Quoted(PreviewShown(r, false)));
    if (const QString resent = ResentText(preview); !resent.isEmpty())
        text += resent + QLatin1Char('\n');
    if (!preview.Always.isEmpty())
        text += QStringLiteral("Всегда отправляется: %1\n").arg(preview.Always);
    if (withCommands && !preview.Commands.isEmpty()) {
        text += QStringLiteral("Команды:\n");
        for (const QString& c : preview.Commands)
            text += QStringLiteral("  %1\n").arg(c);
    }
    return text;
}

QJsonArray PreviewJson(const TWritePreview& preview, TSettingTable table)
{
    QJsonArray rows;
    for (const TPreviewRow& r : preview.Rows) {
        if (r.Resent)
            continue;
        const TSettingDesc* s = FindSetting(table, r.Field);
        auto typed = [&](const QString& value, bool given) {
            if (!given)
                return QJsonValue(QJsonValue::Null);
            // A value its kind cannot hold stays text rather than vanish.
            const QJsonValue v = s ? SettingJsonValue(*s, value) : QJsonValue();
            // For a known setting, where SettingJsonValue gives null, a value such as "abc" is
            // written as text and an empty one stays null. A field the table does not know is
            // written as text even when empty.
            return v.isNull() && (!s || !value.isEmpty()) ? QJsonValue(PreviewValue(r, value)) : v;
        };
        rows.append(QJsonObject{{QStringLiteral("Field"), r.Field},
                                {QStringLiteral("Device"), typed(r.Device, r.DeviceGiven)},
                                {QStringLiteral("New"), typed(r.New, true)}});
    }
    // This object and the next have other keys than the rows before them, so a consumer tells them
    // apart by key.
    if (const QStringList resent = ResentFields(preview); !resent.isEmpty())
        rows.append(QJsonObject{{QStringLiteral("Resent"), QJsonArray::fromStringList(resent)}});
    if (!preview.Always.isEmpty())
        rows.append(QJsonObject{{QStringLiteral("Always"), preview.Always}});
    return rows;
}

QString VerifyText(const TVerifyReport& report)
{
    // The error comes first: when it is set, differences and unchecked fields are left out of the
    // text.
    if (!report.Error.isEmpty())
        return QStringLiteral("Проверка не выполнена: %1").arg(report.Error);
    const QString unchecked = report.Unchecked.isEmpty()
                                  ? QString()
                                  : QStringLiteral("; не проверено: %1").arg(report.Unchecked.join(QStringLiteral(", ")));
    if (report.Differ.isEmpty()) {
        if (report.Unchecked.isEmpty())
            return QString::fromUtf8(kVerifyPassed);
        // Compared tells a partial check from none: 3 compared with SmsPin unchecked gives
        // kVerifyPassedChecked, 0 compared gives kVerifyNothingAsked, and the unchecked names
        // follow in both cases.
        return QString::fromUtf8(report.Compared > 0 ? kVerifyPassedChecked : kVerifyNothingAsked) + unchecked;
    }
    QStringList parts;
    for (const TVerifyMismatch& m : report.Differ)
        parts << QStringLiteral("%1 (записано %2, в устройстве %3)")
                     .arg(m.Caption, Quoted(Masked(m.Secret, m.Written)), Quoted(Masked(m.Secret, m.Held)));
    return QStringLiteral("Проверка: устройство хранит другие значения: %1").arg(parts.join(QStringLiteral("; ")))
           + unchecked;
}

QJsonObject VerifyJson(const TVerifyReport& report)
{
    QJsonArray differ;
    for (const TVerifyMismatch& m : report.Differ)
        differ.append(QJsonObject{{QStringLiteral("Field"), m.Field},
                                  {QStringLiteral("Caption"), m.Caption},
                                  {QStringLiteral("Written"), Masked(m.Secret, m.Written)},
                                  {QStringLiteral("Held"), Masked(m.Secret, m.Held)}});
    // Passed asks for more than an empty Differ: the check must have run without an error and left
    // nothing unchecked.
    return QJsonObject{{QStringLiteral("Passed"), report.Passed()},
                       {QStringLiteral("Error"), report.Error},
                       {QStringLiteral("Differ"), differ},
                       {QStringLiteral("Unchecked"), QJsonArray::fromStringList(report.Unchecked)}};
}

} // namespace orven
