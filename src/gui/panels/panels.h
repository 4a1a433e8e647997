#pragma once
// The device panels of the main window. A family that has no settings panel
// yet shows an empty frame of its class.
#include "device_panel.h"

namespace orven {
ORVEN_PLACEHOLDER_PANEL(TFrameSorel, QStringLiteral("Enfora 1318 / ORVEN Sorel / Взлет АССВ030 Прошивка"))
ORVEN_PLACEHOLDER_PANEL(TFrameQuill, QStringLiteral("ORVEN Dorn/Quill"))
ORVEN_PLACEHOLDER_PANEL(TFrameAssv030, QStringLiteral("Взлет АССВ030 Ядро"))
ORVEN_PLACEHOLDER_PANEL(TFrameHalden, QStringLiteral("ORVEN Halden"))
ORVEN_PLACEHOLDER_PANEL(TFrameTibor, QStringLiteral("Пульт Tibor"))
} // namespace orven

#if __has_include("vanta/frame_vanta.h")
#include "vanta/frame_vanta.h"
#else
namespace orven {
class TFrameVanta : public TPlaceholderPanel {
public:
    TFrameVanta(TPanelHost& host, QWidget* parent)
        : TPlaceholderPanel(host, parent, QStringLiteral("ORVEN Vanta / VantaLite / Brill")) {}
    enum TDeviceType { Vanta, VantaLite, Brill };
    void SetDeviceType(TDeviceType) {}
};
} // namespace orven
#endif
