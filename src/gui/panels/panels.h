#pragma once
// The device panels of the main window. A family that has no settings panel
// yet shows an empty frame of its class; a family's own panel lives in its folder.
#include "device_panel.h"

namespace orven {
} // namespace orven

#include "assv030/frame_assv030.h"
#include "halden/frame_halden.h"
#include "quill/frame_quill.h"
#include "sorel/frame_sorel.h"
#include "tibor/frame_tibor.h"
#include "vanta/frame_vanta.h"
