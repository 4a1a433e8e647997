// The family's headless device for the generic verbs.
#include "job/family_device.h"

namespace orven {

TFamilyDeviceInfo TiborFamilyDevice() { return {}; }

} // namespace orven
