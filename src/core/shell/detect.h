#pragma once
#include <QByteArray>
#include <QString>

namespace orven {

// Device codes recognised from start-up banners.
enum TDeviceCode : int {
    kDevNone = 0,
    kDevEnfora = 1,
    kDevVanta = 4,
    kDevVantaLite = 5,
    kDevVantaL = 6,
    kDevVantaLRef = 7,
    kDevBrill = 8,
    kDevHalden = 9,
    kDevTibor = 10,
    kDevAssv030 = 11,
    kDevOtherReady = 12,
};

// Code of what one listening attempt read (at most 65 bytes; only the first 64
// are looked at, NUL bytes count as byte 255).
int DeviceCodeFromBanner(const QByteArray& received);

// Human name of a device code, e.g. "Vanta".
QString DeviceCodeName(int code);

} // namespace orven
