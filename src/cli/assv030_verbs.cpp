// Command-line verbs of the Vzljot ASSV030 core: the generic read, and the
// generic write over the family's settings table (assv030/assv030_device.cpp)
// with what the table cannot say judged before the port opens.
#include "assv030/assv030_session.h"
#include "checked_write.h"

namespace orven::cli {

namespace {

int RunAssv030Write(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Digits that fit the phone and address masks, a speed the panel lists.
    return RunCheckedTableWrite(Assv30FamilyDevice(), &CheckAssv30Field, args, out, err);
}

const TFamilyRegistration kAssv030Family({
    50,
    {QStringLiteral("assv030")},
    QString(),
    QStringLiteral("  Reads the ASSV030 core after its restart. The password and the PIN are shown as **** unless "
                   "--show-secrets is given.\n"),
    {},
    TableWriteOptions(),
    CheckedWriteDetails(Assv30SettingTable(), Assv30VerifyNote(),
                        QStringLiteral("  Each write ends with AT$SAVE and the device's 10-second pause.\n")),
    &RunAssv030Write,
    {},
});

} // namespace

} // namespace orven::cli
