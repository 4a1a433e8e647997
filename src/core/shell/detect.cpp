/*
 * Works out which device is on the line from the text it sends at start-up, and gives a label for
 * the resulting code. Known banners are looked up first; the loose READY pattern is tried only
 * when none of them is found, so a listed device is not reported as the generic one. Neither
 * function keeps state between calls.
 */
#include "detect.h"
#include <QRegularExpression>

namespace orven {

int DeviceCodeFromBanner(const QByteArray& received)
{
    if (received.isEmpty())
        return kDevNone;
    QByteArray text = received.left(64);
    text.append(64 - text.size(), '\0');
    for (char& c : text)
        if (c == '\0')
            c = char(0xFF);
    static const struct {
        const char* banner;
        int code;
    } kBanners[] = {
        {"ORVEN-VANTA READY", kDevVanta},          {"ORVEN-VANTAL READY", kDevVantaL},
        {"ORVEN-VANTALITE READY", kDevVantaLite},  {"AT-Command Interpreter ready", kDevEnfora},
        {"ORVEN-BRILL READY", kDevBrill},          {"ORVEN-VZLET_ASSV030 READY", kDevAssv030},
        {"ORVEN-HALDENA READY", kDevHalden},       {"ORVEN-HALDEN READY", kDevHalden},
        {"ORVEN-TIBOR READY", kDevTibor},
    };
    // The blank before READY keeps similar names apart: "ORVEN-VANTAL READY" does not contain
    // "ORVEN-VANTA READY". Row order matters only when the text holds two banners; the earlier row
    // wins.
    for (const auto& b : kBanners)
        if (text.contains(b.banner))
            return b.code;
    // Any other READY banner: no Latin letter and no blank before READY. Bytes are
    // taken one to one as characters so that nothing is lost to decoding.
    static const QRegularExpression kReady(QStringLiteral("\\A[^a-zA-Z ]*READY"));
    // CR, LF or byte 255 may precede READY, but "ORVEN-NEW READY" has letters first and gives
    // kDevNone.
    return kReady.match(QString::fromLatin1(text)).hasMatch() ? kDevOtherReady : kDevNone;
}

QString DeviceCodeName(int code)
{
    switch (code) {
    case kDevEnfora: return QStringLiteral("Enfora 1318");
    case kDevVanta: return QStringLiteral("Vanta");
    case kDevVantaLite: return QStringLiteral("Vanta Lite");
    case kDevVantaL: return QStringLiteral("VantaL");
    case kDevVantaLRef: return QStringLiteral("VantaL (reference firmware)");
    case kDevBrill: return QStringLiteral("Brill");
    case kDevHalden: return QStringLiteral("Halden");
    case kDevTibor: return QStringLiteral("Tibor");
    case kDevAssv030: return QStringLiteral("ASSV030");
    case kDevOtherReady: return QStringLiteral("READY device");
    default: return QStringLiteral("none");
    }
}

} // namespace orven
