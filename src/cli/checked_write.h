#pragma once
// A family's own write verb over its settings table, for a family whose
// values need more than the table can say (a text among the device's own
// words, digits that must fit a mask): each --set is judged by the family's
// check too before any port opens, then the generic write runs.
#include "table_verbs.h"
#include <functional>

namespace orven::cli {

// The family's judgement of one FIELD=VALUE: false with the reason.
using TFieldCheck = std::function<bool(const QString& field, const QString& value, QString& reason)>;

// Every --set FIELD=VALUE judged by `check` (a refusal: exit 2, nothing
// opened), then RunTableWrite with `args` as they are.
int RunCheckedTableWrite(const TFamilyDeviceInfo& family, const TFieldCheck& check, const QStringList& args,
                         QTextStream& out, QTextStream& err);

// The write's help for such a family: the table's fields, the options, what
// --verify asks back (`verifyNote`), then `more`. Builds no device, so a
// registration made before main may use it.
QString CheckedWriteDetails(TSettingTable table, const QString& verifyNote, const QString& more = QString());

} // namespace orven::cli
