// Command-line verbs of the Vanta family: read and write a Vanta, Vanta Lite
// or Brill the way its settings panel does, through the generic verbs over the
// family's settings table.
#include "cli_verbs.h"
#include "job/family_device.h"

namespace orven::cli {

QString VantaDeviceChoice() { return VantaFamilyDevice().Devices.join(QLatin1Char('|')); }

namespace {

const TFamilyRegistration kVantaFamily({
    10,
    VantaFamilyDevice().Devices,
    QString(),
    QStringLiteral("  Reads after the device's restart. The password is shown as **** unless --show-secrets is "
                   "given.\n"),
    {},
    QString(),
    QString(),
    {},
    {},
});

} // namespace
} // namespace orven::cli
