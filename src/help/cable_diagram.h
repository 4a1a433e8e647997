// The cable pin-out diagram: which connectors and wires a choice of device,
// device interface, meter and meter interface gives, and where they go.
// Needs only QtGui, so the window, the command line and the tests share it.
#pragma once

#include "paint_connect_groups.h"
#include "paint_element.h"
#include "paint_port.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace cable {

// Width of the paint box the diagram is laid out for.
constexpr int kDiagramWidth = 988;

// Connector slots.
enum Slot : int {
    SlotDevice = 0,
    SlotConverterIn = 1,  // converter half facing the device
    SlotConverterOut = 2, // converter half facing the meter
    SlotMeter = 3,
    SlotAuxSupply = 4,
    SlotTerminal = 7,
    SlotSupply12V = 8,
};

// How choosing a meter sets up the meter interface list.
enum class MeterPortRule {
    FixedRs232, // "RS232" selected, list disabled
    FixedRs485, // "RS485" selected, list disabled
    Free,       // no selection, list enabled
    Keep,       // left as it was
};

const QStringList& Devices();
// Interfaces offered for a device; empty for an unknown one.
QStringList DeviceInterfaces(const QString& device);
const QStringList& Meters();
const QStringList& MeterInterfaces(); // "RS232", "RS485"
MeterPortRule MeterPortRuleOf(const QString& meter);

QColor WireGreen();
QColor WireBlue();
QColor WireBlack();
QColor WireRed();

enum class ImageFormat { Png, Svg };

class TCableDiagram {
public:
    explicit TCableDiagram(TPaintSurface* owner) : Owner(owner) {}
    TCableDiagram(const TCableDiagram&) = delete;
    TCableDiagram& operator=(const TCableDiagram&) = delete;

    // Replaces the diagram by the one for this choice. Empty texts stand for
    // no selection.
    void Rebuild(const QString& device, const QString& devicePort, const QString& meter,
                 const QString& meterPort);
    // Frees slot i's connector, then slot i's wire, for every slot.
    void Clear();
    // Connectors first, wires over them.
    void Draw();
    // Wires first, then connectors: a pin held by a lit wire is left alone.
    void MouseMove(int x, int y);

    // Paint box height for the current connectors (at least 20).
    int Height() const;
    bool ConverterShown() const { return converterShown_; }
    int ConnectorCount() const;
    int WireCount() const;

    TPaintSurface* Owner;
    std::array<std::unique_ptr<TPaintPort>, 10> PortSlots;
    std::array<std::unique_ptr<TPaintConnectGroups>, 10> WireSlots;

private:
    void AddPort(int slot, int code, int x, int y, bool mirrored);
    void AddWires(const QString& device, const QString& devicePort, const QString& meter,
                  const QString& meterPort);
    bool converterShown_ = false;
};

// Paints the diagram of `owner` into an image of width x height pixels on a
// white ground, or into an SVG picture of that size, and stores it in
// `file` whole or not at all. On failure returns false and sets *error.
bool SaveDiagram(TCableDiagram& diagram, int width, int height, ImageFormat format,
                 const QString& file, QString* error);
// Paints the diagram on a white ground with an already active painter.
void PaintDiagram(TCableDiagram& diagram, QPainter& painter, int width, int height);

} // namespace cable
