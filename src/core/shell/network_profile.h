#pragma once
#include <QString>

namespace orven {

// Network values the modem jobs store in a modem; read once at start.
struct TNetworkProfile {
    QString ProfileName;
    QString Apn;
    QString KeepAlive;
    QString Server1;
    QString Server2;
    QString Login;
    QString Password;
    QString TcpPort;

    static TNetworkProfile Defaults();
};

// Default server addresses of the maker's data network (before normalisation).
extern const char* const kDefaultServer1;
extern const char* const kDefaultServer2;

// Zero-pads each of four numeric dotted parts to three digits ("10.0.5.27" ->
// "010.000.005.027"). Anything that is not four numeric parts is left as it is.
QString NormaliseServerAddress(const QString& address);

// Reads the profile from a store with the registry's value names: "" (the key's
// default value), "APN", "Keep_Alive", "Server1", "Server2", "Login", "Password",
// "TcpPort". `lookup(name, &found)` gives a value; `keyOpened` false gives defaults.
template <typename Lookup>
TNetworkProfile ReadNetworkProfile(bool keyOpened, Lookup lookup)
{
    TNetworkProfile p = TNetworkProfile::Defaults();
    if (keyOpened) {
        const QString name = lookup(QString());
        if (!name.isEmpty() && name != QLatin1String("orven")) {
            p.ProfileName = QStringLiteral("custom");
            p.Apn = lookup(QStringLiteral("APN"));
            p.KeepAlive = lookup(QStringLiteral("Keep_Alive"));
            p.Server1 = lookup(QStringLiteral("Server1"));
            p.Server2 = lookup(QStringLiteral("Server2"));
            p.Login = lookup(QStringLiteral("Login"));
            p.Password = lookup(QStringLiteral("Password"));
            p.TcpPort = lookup(QStringLiteral("TcpPort"));
        }
    }
    p.Server1 = NormaliseServerAddress(p.Server1);
    p.Server2 = NormaliseServerAddress(p.Server2);
    return p;
}

// The platform's store: the registry key "Software\OrvenResurs\System" under
// HKEY_LOCAL_MACHINE on Windows; elsewhere the INI file named by ORVEN_PROFILE or
// <config dir>/OrvenResurs/System.ini, keys in [General], "Default" for the
// key's default value. A missing file counts as a key that cannot be opened.
TNetworkProfile LoadNetworkProfile();
TNetworkProfile LoadNetworkProfileFromFile(const QString& path);
QString NetworkProfilePath();

} // namespace orven
