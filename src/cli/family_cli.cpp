/*
 * Checks the command line of a device verb and formats refusals, secrets, setting names and read
 * results for output. The functions keep no state here; the pause scale is handed to Clock.
 */
#include "family_cli.h"
#include "cli_texts.h"
#include "clock.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace orven::cli {

void ApplyPauseScaleFromEnvironment()
{
    bool scaled = false;
    const double scale = qEnvironmentVariable("ORVEN_PAUSE_SCALE").toDouble(&scaled);
    // An unset variable is an empty text, which does not parse, so the scale stays as it was. A
    // NaN fails both comparisons.
    if (scaled && scale >= 0 && scale <= 1)
        Clock::SetPauseScale(scale);
}

bool PrepareFamilyArgs(const QStringList& args, const QStringList& flags, const QStringList& options,
                       const QString& verb, TArgs& a, QTextStream& err)
{
    if (!ParseArgs(args, flags, options, a, err)) {
        UsageError(verb, err);
        return false;
    }
    for (const char* required : {"device", "port"})
        if (!a.Has(QLatin1String(required))) {
            err << text::OptionRequired(QStringLiteral("--") + QLatin1String(required)) << "\n";
            UsageError(verb, err);
            return false;
        }
    return true;
}

int NotWritten(const QString& reason, QTextStream& err)
{
    err << text::kNotWritten << reason << Qt::endl;
    return 2;
}

QString ShownSecret(const QString& secret, bool showSecrets)
{
    return secret.isEmpty() || showSecrets ? secret : QStringLiteral("****");
}

QString SettingName(const TSettingDesc& s)
{
    QString caption = QString::fromUtf8(s.Caption).trimmed();
    // A caption "Speed:" of a field Baud becomes "Speed (Baud)"; without a caption the field's
    // name stands alone.
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.isEmpty() ? QLatin1String(s.Field) : QStringLiteral("%1 (%2)").arg(caption, QLatin1String(s.Field));
}

void PrintFields(const TFieldList& fields, bool json, QTextStream& out)
{
    if (json) {
        QJsonObject o;
        // QJsonObject sorts its keys, so the JSON does not keep the order of `fields` as the text
        // form does.
        for (const auto& [k, v] : fields)
            o.insert(QLatin1String(k), QJsonValue::fromVariant(v));
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
    for (const auto& [k, v] : fields)
        out << k << ": " << v.toString() << "\n";
    out.flush();
}

} // namespace orven::cli
