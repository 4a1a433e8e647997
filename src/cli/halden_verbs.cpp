// Command-line verbs of the Halden radio modem: the generic read, and the
// generic write over the family's settings table (halden/halden_device.cpp)
// with what the table cannot say judged before the port opens.
#include "checked_write.h"
#include "halden/halden_session.h"

namespace orven::cli {

namespace {

int RunHaldenWrite(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // A mode the modem knows, a key that is not empty, a speed the panel lists.
    return RunCheckedTableWrite(HaldenFamilyDevice(), &CheckHaldenField, args, out, err);
}

const TFamilyRegistration kHaldenFamily({
    40,
    {QStringLiteral("halden")},
    QString(),
    QStringLiteral("  Reads after the modem's restart. The access key (NetKey) is shown as **** unless "
                   "--show-secrets is given.\n"),
    {},
    TableWriteOptions(),
    CheckedWriteDetails(HaldenSettingTable(), HaldenVerifyNote()),
    &RunHaldenWrite,
    {},
});

} // namespace
} // namespace orven::cli
