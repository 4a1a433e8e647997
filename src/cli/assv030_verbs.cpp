// Command-line verbs of the ASSV030 core: the generic read and write over the
// family's settings table and device (assv030/assv030_device.cpp).
#include "cli_verbs.h"

namespace orven::cli {

namespace {

const TFamilyRegistration kAssv030Family({
    50,
    {QStringLiteral("assv030")},
    QString(),
    QStringLiteral("  Reads the ASSV030 core after its restart. The password and the PIN are shown as **** unless "
                   "--show-secrets is given.\n"),
    {},
    QString(),
    QStringLiteral("  Each write ends with AT$SAVE and the device's 10-second pause.\n"),
    {},
    {},
});

} // namespace

} // namespace orven::cli
