#include "settings_vanta.h"
#include "shell/detect.h"
#include <QRegularExpression>
#include <QStringList>

namespace orven {

const TSettingsVanta kDefaultSettingsVanta{};

TSettingsVanta BlankSettingsVanta()
{
    TSettingsVanta s;
    for (qint32* n : {&s.MeterIndex1, &s.Profile1, &s.Speed1, &s.DataBits1, &s.StopBits1, &s.Interval1,
                      &s.WaitTime1, &s.MeterIndex2, &s.Profile2, &s.Speed2, &s.DataBits2, &s.StopBits2,
                      &s.Interval2, &s.WaitTime2})
        *n = 0;
    return s;
}

TFieldRule VantaValueRule(TVantaChange change)
{
    TFieldRule r;
    switch (change) {
    case chApn: r.MaxLength = 128; r.Keys = TKeyFilter::Host; break;
    case chServer:
    case chLogin:
    case chPassword: r.MaxLength = 32; break;
    case chKeepalive: r.MaxLength = 5; r.Keys = TKeyFilter::Digits; break;
    case chCTimeout:
    case chTcpPort:
    case chWpwrup:
    case chInittime:
    case chPwrdntime: r.MaxLength = 5; break;
    case chSmsPin:
    case chSimPin: r.MaxLength = 4; r.ExactLength = 4; break;
    case chDevMode:
    case chActivePort:
    case chMonitor: r.MaxLength = 1; r.Keys = TKeyFilter::Digits; break;
    default: break;
    }
    return r;
}

QString CheckVantaValue(TVantaChange change, const QString& value)
{
    if ((change == chSmsPin || change == chSimPin) && value == QLatin1String("0"))
        return QString();
    return CheckFieldValue(VantaValueRule(change), value);
}

bool IsVantaPortString(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
    return pattern.match(text).hasMatch();
}

namespace {
std::mutex g_versionLock;
TFirmwareVersion g_version;
} // namespace

TFirmwareVersion DeviceFirmwareVersion()
{
    std::lock_guard lock(g_versionLock);
    return g_version;
}

void SetDeviceFirmwareVersion(const TFirmwareVersion& version)
{
    std::lock_guard lock(g_versionLock);
    g_version = version;
}

QString ReferenceVersion(int detectedDevice)
{
    switch (detectedDevice) {
    case kDevVanta: return QStringLiteral("5.3.4724.26034");
    case kDevVantaLite: return QStringLiteral("1.5.552.2922");
    case kDevVantaL:
    case kDevVantaLRef: return QStringLiteral("1.2.232.1221");
    default: return QString();
    }
}

int CompareFirmware(int detectedDevice, const TFirmwareVersion& version)
{
    const QString reference = ReferenceVersion(detectedDevice);
    if (detectedDevice == kDevBrill || reference.isEmpty())
        return 1;
    const QStringList parts = reference.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const qint32 ref = parts.value(i).toInt();
        if (version.Numbers[i] > ref)
            return 1;
        if (version.Numbers[i] < ref)
            return -1;
    }
    return 0;
}

} // namespace orven
