/*
 * Supplies the modem's network values from the platform's store or from built-in defaults. Each
 * loader hands ReadNetworkProfile a flag and a lookup function; the template decides whether
 * stored values replace the defaults, and pads both server addresses last. Stored values are used
 * only when the profile name is neither empty nor "orven".
 */
#include "network_profile.h"
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace orven {

const char* const kDefaultServer1 = "10.40.1.10";
const char* const kDefaultServer2 = "10.40.2.10";

TNetworkProfile TNetworkProfile::Defaults()
{
    TNetworkProfile p;
    p.ProfileName = QStringLiteral("orven");
    p.Apn = QStringLiteral("ORVEN.DV");
    p.KeepAlive = QStringLiteral("30");
    p.Server1 = QString::fromLatin1(kDefaultServer1);
    p.Server2 = QString::fromLatin1(kDefaultServer2);
    p.TcpPort = QStringLiteral("6502");
    return p;
}

QString NormaliseServerAddress(const QString& address)
{
    QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return address;
    // All parts are checked before one is changed, so a bad part leaves the whole address as
    // given.
    for (const QString& part : parts) {
        if (part.isEmpty())
            return address;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return address;
    }
    for (QString& part : parts) {
        const int value = part.toInt();
        // The length tests leave padded parts alone: "5" becomes "005", "27" becomes "027", and
        // "005" stays. There is no range check, so "999" is kept too.
        if (value < 10 && part.size() == 1)
            part.prepend(QStringLiteral("00"));
        else if (value < 100 && part.size() == 2)
            part.prepend(QLatin1Char('0'));
    }
    return parts.join(QLatin1Char('.'));
}

QString NetworkProfilePath()
{
    const QString env = qEnvironmentVariable("ORVEN_PROFILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/OrvenResurs/System.ini");
}

TNetworkProfile LoadNetworkProfileFromFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return ReadNetworkProfile(false, [](const QString&) { return QString(); });
    QSettings store(path, QSettings::IniFormat);
    return ReadNetworkProfile(store.status() == QSettings::NoError, [&](const QString& name) {
        // QSettings does not accept an empty key, so the default value needs a name. A value
        // absent from a custom profile comes back empty, not as the built-in default.
        return store.value(name.isEmpty() ? QStringLiteral("Default") : name).toString();
    });
}

TNetworkProfile LoadNetworkProfile()
{
#ifdef Q_OS_WIN
    QSettings store(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\OrvenResurs\\System"),
                    QSettings::NativeFormat);
    // A key that is absent or holds no values counts as not opened, which gives the defaults.
    const bool opened = !store.childKeys().isEmpty();
    return ReadNetworkProfile(opened, [&](const QString& name) {
        return store.value(name.isEmpty() ? QStringLiteral(".") : name).toString();
    });
#else
    return LoadNetworkProfileFromFile(NetworkProfilePath());
#endif
}

} // namespace orven
