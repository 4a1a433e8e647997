#pragma once
// The Halden's settings as operative rows: its table joined with the record,
// the panel's controls, the write's commands and the check's queries.
#include "halden/halden_panel_logic.h"
#include "job/job.h"
#include "settings/setting_row.h"

namespace orven {

using THaldenQuery = TReadQuery<TSettingsHalden>;
using THaldenRow = TSettingRow<TSettingsHalden, THaldenChanges, THaldenInvalids>;
using THaldenRows = TSettingRows<TSettingsHalden, THaldenChanges, THaldenInvalids>;

// Every row of HaldenSettingTable, in its order.
const THaldenRows& HaldenRows();
// The rows a write sends, in the order it sends them (progress 1 to 5 between them).
std::span<const THaldenRow* const> HaldenWriteOrder();

// The read's queries: the command, the mark its reply must hold, and what the
// reply gives the record.
namespace haldenq {
extern const THaldenQuery kModemId, kVersion, kPort, kMode, kBand, kPower, kKey;
}

} // namespace orven
