// The family's headless device for the generic verbs.
#include "job/family_device.h"

namespace orven {

TFamilyDeviceInfo Assv30FamilyDevice() { return {}; }

} // namespace orven
