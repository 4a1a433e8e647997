/*
 * Gathers the reasons to refuse a write without asking the device anything. A value passes the
 * table's check first and the family's own check second, and the first refusal stands. A settings
 * file is judged as a whole before its values are, so a judgement holds either a fault or invalid
 * values, never both. JudgeWrite adds the file's reasons to those for the given fields, while
 * LoadSettingsFile uses the same judgement to decide whether the panel's loading runs at all.
 */
#include "job/write_values.h"
#include "shell/refusal_texts.h"
#include "shell/settings_ini.h"

namespace orven {

QStringList TSettingsFileJudgement::Reasons() const
{
    if (!Fault.isEmpty())
        return {Fault};
    QStringList reasons;
    for (const TFileValueFault& f : Invalid)
        reasons << reason::SettingsFile(Path, f.Reason);
    return reasons;
}

QString TSettingsFileJudgement::ReasonFor(const TSettingDesc& s) const
{
    // Settings are matched by address: `s` must be the very table entry the judgement walked, as
    // an equal copy finds nothing.
    for (const TFileValueFault& f : Invalid)
        if (f.Setting == &s)
            return f.Reason;
    return QString();
}

namespace {

// Why `value` is no value of `s` a write can send; empty when it is one.
QString JudgeValue(const TFamilyDeviceInfo& family, const TSettingDesc& s, const QString& value)
{
    QString why = CheckSettingValue(s, value);
    // The family's check is optional and sees only values the table has accepted; a refusal is
    // whatever text it leaves in `why`.
    if (why.isEmpty() && family.Check)
        family.Check(QLatin1String(s.Field), value, why);
    return why;
}

} // namespace

TSettingsFileJudgement JudgeSettingsFile(const TFamilyDeviceInfo& family, const IFamilyDevice& device,
                                         const QString& path)
{
    TSettingsFileJudgement j;
    j.Path = path;
    const QString section = device.IniSection();
    if (section.isEmpty()) {
        j.Fault = reason::NoSettingsFile();
        return j;
    }
    TSettingsIniFile ini;
    QString error;
    if (!ini.Open(path, true, error))
        j.Fault = reason::SettingsFile(path, error);
    else if (!ini.HasSection(section))
        j.Fault = reason::SettingsFile(path, reason::NoSection(section));
    else if (!ini.CheckSection(section, error))
        j.Fault = reason::SettingsFile(path, error);
    if (!j.Fault.isEmpty())
        return j;
    for (const TSettingDesc& s : device.Table()) {
        if (!s.IniKey || !s.Writable)
            continue;
        const QString text = ini.ReadString(section, QLatin1String(s.IniKey));
        if (text.isEmpty())
            continue;
        // Both are fresh for each setting, so one value's reason cannot pass to the next. A reason
        // left by FileValue counts even when it returns false, and a text that turns into an empty
        // value is not judged further.
        QString value, why;
        if (device.FileValue(s, text, value, why) && !value.isEmpty())
            why = JudgeValue(family, s, value);
        if (!why.isEmpty())
            j.Invalid.append({&s, why});
    }
    return j;
}

TSettingsFileJudgement JudgeSettingsFile(const TFamilyDeviceInfo& family, const QString& device,
                                         const QString& path)
{
    TAppCore app;
    // `app` is declared before the device made with it, so it outlives the device.
    const std::unique_ptr<IFamilyDevice> d = family.Make ? family.Make(app, device.toLower()) : nullptr;
    if (!d) {
        TSettingsFileJudgement j;
        j.Path = path;
        j.Fault = reason::NoSettingsFile();
        return j;
    }
    return JudgeSettingsFile(family, *d, path);
}

QStringList JudgeWrite(const TFamilyDeviceInfo& family, const QString& device, const QList<TGivenValue>& given,
                       const QString& settingsFile)
{
    QStringList reasons;
    // Keyed by the table's spelling of the field, whatever letter case was given; a field given
    // twice keeps its last accepted value.
    QHash<QString, QString> values;
    for (const TGivenValue& g : given) {
        const TSettingDesc* s = FindSetting(family.Table, g.Field);
        if (!s || !s->Writable)
            reasons << reason::UnknownField(g.Field, SettingFields(family.Table, true));
        else if (const QString why = JudgeValue(family, *s, g.Value); !why.isEmpty())
            reasons << why;
        else
            values.insert(QLatin1String(s->Field), g.Value);
    }
    // The joint check runs only when every given value was accepted, since a refused one would be
    // absent from `values`.
    if (reasons.isEmpty() && family.CheckTogether)
        if (const QString why = family.CheckTogether(device.toLower(), values); !why.isEmpty())
            reasons << why;
    if (!settingsFile.isEmpty())
        reasons << JudgeSettingsFile(family, device, settingsFile).Reasons();
    return reasons;
}

TPanelMessage LoadSettingsFile(const TFamilyDeviceInfo& family, const QString& device, const QString& path,
                               const std::function<TPanelMessage()>& load)
{
    const TSettingsFileJudgement j = JudgeSettingsFile(family, device, path);
    if (!j.Fault.isEmpty() || j.Invalid.isEmpty())
        return load();
    // The bare reasons are used here, because Reasons() would repeat the file's path for each
    // value.
    QStringList marks;
    for (const TFileValueFault& f : j.Invalid)
        marks << f.Reason;
    return {TPanelMessage::Error, QStringLiteral("Ошибка"), reason::InvalidValues(marks)};
}

} // namespace orven
