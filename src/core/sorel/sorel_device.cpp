// The family's headless device for the generic verbs.
#include "job/family_device.h"

namespace orven {

TFamilyDeviceInfo SorelFamilyDevice() { return {}; }

} // namespace orven
