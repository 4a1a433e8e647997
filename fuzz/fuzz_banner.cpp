// Banner detection: what one listening attempt read, against the table of
// start-up banners worked out here from its rules (the first 64 bytes, NUL
// bytes and the unread rest counting as byte 255, the banners in their search
// order, then any READY with no Latin letter and no blank before it).
#include "fuzz_common.h"
#include "shell/detect.h"

using namespace orven;
using namespace orven::fuzz;

namespace {

int Reference(const QByteArray& received)
{
    if (received.isEmpty())
        return kDevNone;
    QByteArray text = received.left(64);
    text.append(64 - text.size(), '\0');
    text.replace('\0', '\xFF');
    const std::pair<const char*, int> order[] = {
        {"ORVEN-VANTA READY", 4},        {"ORVEN-VANTAL READY", 6},         {"ORVEN-VANTALITE READY", 5},
        {"AT-Command Interpreter ready", 1}, {"ORVEN-BRILL READY", 8},       {"ORVEN-VZLET_ASSV030 READY", 11},
        {"ORVEN-HALDENA READY", 9},      {"ORVEN-HALDEN READY", 9},         {"ORVEN-TIBOR READY", 10}};
    for (const auto& [banner, code] : order)
        if (text.contains(banner))
            return code;
    // "^[^a-zA-Z ]*READY": READY must begin at the first Latin letter or blank.
    qsizetype first = 0;
    while (first < text.size()) {
        const char c = text[first];
        if (c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            break;
        ++first;
    }
    return text.mid(first, 5) == "READY" ? kDevOtherReady : kDevNone;
}

} // namespace

ORVEN_FUZZ_TARGET(banner)
{
    const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
    const int code = DeviceCodeFromBanner(received);
    const int expected = Reference(received);
    Require(code == expected, "the banner gives the code of the table",
            QStringLiteral("got %1, expected %2").arg(code).arg(expected));
    Require(!DeviceCodeName(code).isEmpty(), "every code has a name");
    return 0;
}
