#include "settings_halden.h"
#include "job/secrets.h"
#include <QRegularExpression>

namespace orven {

const TSettingsHalden kDefaultSettingsHalden{};

const QStringList& HaldenModes()
{
    static const QStringList modes{QStringLiteral("ROUTER"), QStringLiteral("CANPROXY"), QStringLiteral("RS485"),
                                   QStringLiteral("MONITOR")};
    return modes;
}

TFieldRule HaldenKeyRule()
{
    TFieldRule r;
    r.MaxLength = kHaldenKeyMax;
    r.Keys = TKeyFilter::Host;
    return r;
}

TFieldRule HaldenModeRule()
{
    TFieldRule r;
    r.MaxLength = 16;
    return r;
}

QString CheckHaldenKey(const QString& key) { return CheckFieldValue(HaldenKeyRule(), key); }

QString CheckHaldenMode(const QString& mode)
{
    const QString why = CheckFieldValue(HaldenModeRule(), mode);
    if (!why.isEmpty())
        return why;
    if (!HaldenModes().contains(mode))
        return QStringLiteral("is not a working mode of the device");
    return QString();
}

bool IsHaldenPortString(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
    return pattern.match(text).hasMatch();
}

void RegisterHaldenSecrets() { AddSecretCommand(QStringLiteral("AT$NETKEY=")); }

} // namespace orven
