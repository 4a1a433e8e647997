// Command-line verbs of the Halden radio modem: the generic read and write
// over the family's settings table and device (halden/halden_device.cpp).
#include "cli_verbs.h"

namespace orven::cli {

namespace {

const TFamilyRegistration kHaldenFamily({
    40,
    {QStringLiteral("halden")},
    QString(),
    QStringLiteral("  Reads after the modem's restart. The access key (NetKey) is shown as **** unless "
                   "--show-secrets is given.\n"),
    {},
    QString(),
    QString(),
    {},
    {},
});

} // namespace
} // namespace orven::cli
