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

QString SettingValueRefusal(const TSettingDesc& s, const QString& value)
{
    if (CheckSettingValue(s, value).isEmpty())
        return QString();
    const QString name = QLatin1String(s.Field);
    if (!s.Writable)
        return QStringLiteral("%1 читается из устройства и не задаётся").arg(name);
    switch (s.Kind) {
    case TSettingKind::Text: return QStringLiteral("%1: %2").arg(name, FieldValueReason(s.Rule, value, s.Secret));
    case TSettingKind::Number:
    case TSettingKind::Choice:
        return s.Max > s.Min ? QStringLiteral("%1: целое число от %2 до %3").arg(name).arg(s.Min).arg(s.Max)
                             : QStringLiteral("%1: только целое число").arg(name);
    case TSettingKind::Flag: return QStringLiteral("%1: только 1 или 0").arg(name);
    case TSettingKind::Line:
        return QStringLiteral("%1: скорость,биты данных,чётность,стоповые биты, например 19200,8,E,2").arg(name);
    }
    return CheckSettingValue(s, value);
}

QString ShownSecret(const QString& secret, bool showSecrets)
{
    return secret.isEmpty() || showSecrets ? secret : QStringLiteral("****");
}

void PrintFields(const TFieldList& fields, bool json, QTextStream& out)
{
    if (json) {
        QJsonObject o;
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
