/*
 * Builds a cable pin-out diagram from name tables and paints it to the screen surface, SVG or PNG.
 * TCableDiagram::Rebuild() empties the slots, places connectors chosen by device, interface and
 * meter, and then has AddWires() turn a wiring table into wire objects that join pins of those
 * connectors. Tables refer to connectors by slot, so the ports must exist before the wires. The
 * name strings serve as keys throughout: a device, interface or meter has to be spelled
 * identically in each function that tests it.
 */
#include "cable_diagram.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace cable {

namespace {

// Connector drawing constants.
constexpr int kBodyWidth = 70;
constexpr int kPinLength = 24;
constexpr int kPinPitch = 24;

// The values from K1 to T2 are indexes into the table in Catalogue(), so both must keep the same
// order. NoConnector has no entry there and is filtered out by AddPort().
enum Connector : int {
    K1, K2, K3, K4, K5, K6, K7,
    M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, M13, M14,
    T1, T2,
    NoConnector = -1,
};

// Only pins with a signal name are listed in `names`; `pins` is the total, so M13 has 10 pins but
// three names. An initializer_list merely refers to its elements, so entries should be initialised
// in place, as in the static table below.
struct ConnectorInfo {
    const char* caption;
    int pins;
    std::initializer_list<std::pair<int, const char*>> names;
};

// The code is not range-checked: callers must pass a real connector, not NoConnector.
const ConnectorInfo& Catalogue(int code)
{
    static const ConnectorInfo table[] = {
        /* K1 */ {"DB9\nRS232", 9, {{2, "RX"}, {3, "TX"}, {5, "GND"}, {7, "RTS"}, {8, "CTS"}}},
        /* K2 */ {"RJ45\nRS232", 8, {{5, "TX"}, {6, "RX"}, {7, "GND"}, {8, "VCC"}}},
        /* K3 */ {"RJ45\nRS485", 8, {{1, "A"}, {2, "B"}, {7, "GND"}, {8, "VCC"}}},
        /* K4 */ {"Vanta\nRS232", 4, {{1, "RX"}, {2, "TX"}, {3, "GND"}, {4, "RTS"}}},
        /* K5 */ {"Vanta\nRS485", 4, {{1, "+"}, {2, "-"}, {3, "A"}, {4, "B"}}},
        /* K6 */ {"Доп.\nист.\nVanta", 3, {{1, "-5V"}, {2, "GND"}, {3, "+5V"}}},
        /* K7 */ {"+12V", 2, {{1, "+"}, {2, "-"}}},
        /* M1 */ {"DB9\nRS232", 9, {{2, "RX"}, {3, "TX"}, {5, "GND"}}},
        /* M2 */ {"DB9\nRS232", 9, {{2, "RX"}, {3, "TX"}, {5, "GND"}, {7, "RTS"}, {8, "CTS"}}},
        /* M3 */ {"DB9\nRS232", 9, {{2, "RX"}, {3, "TX"}, {5, "GND"}, {6, "PWR"}, {8, "(PWR)"}}},
        /* M4 */ {"DB9\nRS232", 9, {{2, "RX"}, {3, "TX"}, {5, "GND"}, {8, "CTS"}}},
        /* M5 */ {"DB9\nRS232", 6, {{1, "DSR"}, {2, "DTR"}, {3, "TX"}, {4, "RX"}, {5, "GND"}}},
        /* M6 */ {"DB9\nRS485", 9, {{1, "A"}, {2, "B"}, {4, "VCC"}, {5, "GND"}}},
        /* M7 */ {"DB9\nRS485", 9, {{1, "A"}, {2, "B"}, {6, "VCC"}, {7, "GND"}}},
        /* M8 */ {"Клемма\nприбора\nRS232", 6, {{1, "TX"}, {2, "RTS"}, {3, "RX"}, {4, "CTS"}, {6, "GND"}}},
        /* M9 */ {"Клемма\nприбора\nRS485", 3, {{1, "A"}, {2, "GND"}, {3, "B"}}},
        /* M10 */ {"Клемма\nприбора\nRS485", 5, {{1, "T-"}, {2, "T+"}, {3, "R-"}, {4, "R+"}, {5, "GND"}}},
        /* M11 */ {"Клемма\nприбора X2\n(RS232)", 5, {{1, "GND"}, {2, "TX"}, {3, "RX"}, {4, "RTS"}, {5, "CTS"}}},
        /* M12 */ {"Разъем\nRS485", 4, {{1, "VCC"}, {2, "A"}, {3, "B"}, {4, "GND"}}},
        /* M13 */ {"Разъем X3\nприбора\nRS232", 10, {{3, "RXD"}, {5, "TXD"}, {9, "SG"}}},
        /* M14 */ {"Разъем X3\nприбора\nRS485", 10, {{2, "RXD"}, {4, "TXD"}, {6, "RSG"}, {8, "TSG"}, {9, "SG"}}},
        /* T1 */ {"Клемма\nприбора", 3, {{1, "RX"}, {2, "GND"}, {3, "TX"}}},
        /* T2 */ {"Клемма\nприбора", 4, {{1, "RX"}, {2, "GND"}, {3, "PWR"}, {4, "TX"}}},
    };
    return table[code];
}

// Matches by prefix, so a newly added meter of this family gets its connector and port rule
// without further edits. Its wires do not follow: GroupOf() lists the family name by name.
bool IsVzljot(const QString& meter)
{
    return meter.startsWith(QStringLiteral("Взлет"));
}

// An exact, case-sensitive comparison. The literals are decoded as UTF-8 because many of the names
// are Cyrillic.
bool OneOf(const QString& s, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (s == QString::fromUtf8(item))
            return true;
    return false;
}

// Meters whose interface needs a supply from the device side.
bool NeedsSupply(const QString& meter)
{
    return OneOf(meter, {"СПТ-941", "СПТ-942", "СПТ-943", "ВКТ-5", "ВКТ-7", "ВКГ-2"});
}

// The argument is an interface name from DeviceInterfaces(); the device itself does not matter
// here. It matters in SideOf(), since devices with the same connector can carry signals on
// different pins.
int DeviceConnector(const QString& d)
{
    if (d == QLatin1String("RS232 (DB9)")) return K1;
    if (d == QLatin1String("RS232 (RJ45)")) return K2;
    if (d == QLatin1String("RS485 (RJ45)")) return K3;
    if (d == QStringLiteral("RS232 порт1")) return K4;
    if (d == QStringLiteral("RS485 порт2")) return K5;
    return NoConnector;
}

// Meter connector and terminal block for a meter and its interface.
std::pair<int, int> MeterConnectors(const QString& m, const QString& p)
{
    // Both flags are false for an empty interface, and most branches below then give no connector
    // at all.
    const bool rs232 = p == QLatin1String("RS232");
    const bool rs485 = p == QLatin1String("RS485");
    if (m == QLatin1String("Ulvo"))
        return {rs232 ? K2 : rs485 ? K3 : NoConnector, NoConnector};
    if (m == QStringLiteral("КМ-5(РМ-5)"))
        return {rs485 ? M6 : NoConnector, NoConnector};
    // Over RS232 these meters show a DB9 connector with a terminal block under it, over RS485 a
    // single terminal block that takes the meter slot.
    if (OneOf(m, {"ТЭМ-104", "ТЭМ-106"})) {
        if (rs232) return {M1, T1};
        if (rs485) return {M9, NoConnector};
        return {NoConnector, NoConnector};
    }
    // The interface is ignored: the RS232 connector is shown even when the interface is RS485 or
    // empty.
    if (OneOf(m, {"ВКТ-5", "ВКТ-7", "ВКГ-2"}))
        return {M2, NoConnector};
    if (OneOf(m, {"ТеРОСС", "7КТ-Абакан", "MT200DS", "\"ORVEN\" Dorn/Quill"}) || IsVzljot(m))
        return {rs232 ? M1 : NoConnector, NoConnector};
    if (OneOf(m, {"СПТ-941", "СПТ-942", "СПТ-943"}))
        return rs232 ? std::pair<int, int>{M3, T2} : std::pair<int, int>{NoConnector, NoConnector};
    if (OneOf(m, {"СПТ-961", "СПТ-761"}))
        return {rs232 ? M11 : NoConnector, NoConnector};
    if (OneOf(m, {"SA94/2M", "SA94/3"}))
        return {rs232 ? M13 : rs485 ? M14 : NoConnector, NoConnector};
    if (m == QStringLiteral("МКТС"))
        return {rs232 ? M1 : rs485 ? M12 : NoConnector, NoConnector};
    if (m == QStringLiteral("Тепловычислитель ТВ7"))
        return {rs232 ? M4 : NoConnector, NoConnector};
    if (m == QLatin1String("Turbo Flou GFG-F"))
        return {rs485 ? M7 : NoConnector, NoConnector};
    if (OneOf(m, {"ЕК260", "ЕК270"}))
        return {rs232 ? M8 : rs485 ? M10 : NoConnector, NoConnector};
    if (m == QStringLiteral("ТС-215"))
        return {rs232 ? M5 : NoConnector, NoConnector};
    return {NoConnector, NoConnector};
}

// Device side of the wiring tables.
enum Side { SideNone, SideA, SideB, SideC, SideD, SideE, SideF, SideG };

// Sorts a device and its interface into a pin layout for the wiring tables. "RS232 (DB9)" is SideA
// for Sorel but SideB for "ПК", whose data pins 2 and 3 are swapped; likewise the RJ45 data pins 5
// and 6 swap between SideC and SideD. A combination not listed gives SideNone, for which the
// tables return no wires.
Side SideOf(const QString& device, const QString& d)
{
    if (d == QLatin1String("RS232 (DB9)")) {
        if (OneOf(device, {"Enfora1318", "Sorel"})) return SideA;
        if (device == QStringLiteral("ПК")) return SideB;
    } else if (d == QLatin1String("RS232 (RJ45)")) {
        if (OneOf(device, {"Ulvo", "Sorel"})) return SideC;
        if (device == QLatin1String("Dorn/Quill")) return SideD;
    } else if (d == QLatin1String("RS485 (RJ45)")) {
        if (OneOf(device, {"Ulvo", "Sorel", "Dorn/Quill"})) return SideF;
    } else if (d == QStringLiteral("RS232 порт1")) {
        if (device == QLatin1String("Vanta")) return SideE;
    } else if (d == QStringLiteral("RS485 порт2")) {
        if (device == QLatin1String("Vanta")) return SideG;
    }
    return SideNone;
}

// Meters in one group share a wiring table: WiringW1() to WiringW4() belong to W1 to W4. GroupNone
// leaves the connectors unwired.
enum Group { GroupNone, W1, W2, W3, W4 };

// Being in Meters() is not enough to get wires; a new meter also has to be entered here.
Group GroupOf(const QString& m, const QString& p)
{
    // Connectors within this group differ, which works because WiringW1() looks up the meter's
    // pins by signal name. "СПТ-961", for instance, has RX on pin 3 of M11, while M1 has it on pin
    // 2.
    if (OneOf(m, {"ТеРОСС", "7КТ-Абакан", "MT200DS", "Взлет ТРС-010", "Взлет ТСР-023",
                  "Взлет ТРСВ-024", "Взлет ТРС-026", "Взлет ТСРВ-030", "Взлет ТСРВ-042",
                  "Взлет УСРВ-5хх ц", "Взлет РСЛ-212", "\"ORVEN\" Dorn/Quill", "СПТ-961"}))
        return W1;
    // Over RS485 this meter has connector M12, which has no RX or TX pin for WiringW1() to find,
    // so it stays without wires.
    if (m == QStringLiteral("МКТС") && p == QLatin1String("RS232"))
        return W1;
    if (OneOf(m, {"СПТ-941", "СПТ-942", "СПТ-943"}))
        return W2;
    if (OneOf(m, {"ВКТ-5", "ВКТ-7", "ВКГ-2"}))
        return W3;
    if (m == QStringLiteral("КМ-5(РМ-5)"))
        return W4;
    return GroupNone;
}

// A pin in a wiring table: a connector slot and either a pin number or, for
// the meter's own signals, a signal name.
struct PinRef {
    // A null `name` means that `pin` counts; otherwise the pin is searched for by name and `pin`
    // is ignored.
    int slot;
    int pin;
    const char* name;
};

PinRef Pin(int slot, int pin) { return {slot, pin, nullptr}; }
PinRef Named(int slot, const char* name) { return {slot, 0, name}; }

// One wire through two or more pins, joined in the order given. AddWires() narrows `offset` to 8
// bits, so it must stay within 0 to 255; the tables go up to 30.
struct WireDef {
    QColor color;
    std::vector<PinRef> pins;
    int offset = 0;
    bool dashed = false;
};

constexpr int DEV = SlotDevice;
constexpr int CI = SlotConverterIn;
constexpr int CO = SlotConverterOut;
constexpr int MET = SlotMeter;
constexpr int AUX = SlotAuxSupply;
constexpr int TERM = SlotTerminal;
constexpr int SUP = SlotSupply12V;

WireDef Wire(const QColor& c, std::vector<PinRef> pins, int offset = 0, bool dashed = false)
{
    return WireDef{c, std::move(pins), offset, dashed};
}
WireDef Dashed(const QColor& c, std::vector<PinRef> pins, int offset = 0)
{
    return WireDef{c, std::move(pins), offset, true};
}

// Joins an RS485 device to the converter's RS485 end, which is K3 with A, B, GND and VCC on pins
// 1, 2, 7 and 8. SideF has the same pinout and connects pin to pin. SideG is K5, so its A on pin 3
// goes to 1, B on 4 to 2, "-" on 2 to 7 and "+" on 1 to 8. Other sides add nothing.
void AddConverterInput(std::vector<WireDef>& w, Side side)
{
    const QColor G = WireGreen(), B = WireBlue(), K = WireBlack(), R = WireRed();
    if (side == SideF) {
        w.push_back(Wire(G, {Pin(DEV, 1), Pin(CI, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 2), Pin(CI, 2)}));
        w.push_back(Wire(K, {Pin(DEV, 7), Pin(CI, 7)}));
        w.push_back(Wire(R, {Pin(DEV, 8), Pin(CI, 8)}));
    } else if (side == SideG) {
        w.push_back(Wire(G, {Pin(DEV, 3), Pin(CI, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 4), Pin(CI, 2)}));
        w.push_back(Wire(K, {Pin(DEV, 2), Pin(CI, 7)}));
        w.push_back(Wire(R, {Pin(DEV, 1), Pin(CI, 8)}));
    }
}

// Three wires, RX, TX and GND, from whichever connector faces the meter. For an RS485 device that
// is the converter's output, so `slot` changes along with the pin numbers.
std::vector<WireDef> WiringW1(Side side)
{
    const QColor G = WireGreen(), B = WireBlue(), K = WireBlack();
    std::vector<WireDef> w;
    // Pins of the device side that go to the meter's RX, TX and GND.
    int slot = DEV, rx = 0, tx = 0, gnd = 0;
    // For SideA, device pin 2 goes to the meter's RX, 3 to TX and 5 to GND. SideB has the same
    // connector with 2 and 3 exchanged.
    switch (side) {
    case SideA: rx = 2; tx = 3; gnd = 5; break;
    case SideB: rx = 3; tx = 2; gnd = 5; break;
    case SideC: rx = 6; tx = 5; gnd = 7; break;
    case SideD: rx = 5; tx = 6; gnd = 7; break;
    case SideE: rx = 2; tx = 1; gnd = 3; break;
    case SideF:
    case SideG:
        AddConverterInput(w, side);
        // The converter's output is then K2, where RX is pin 6, TX pin 5 and GND pin 7.
        slot = CO; rx = 6; tx = 5; gnd = 7;
        break;
    default: return w;
    }
    // The names are resolved in AddWires(). A meter connector without such a name loses that wire
    // and keeps the others.
    w.push_back(Wire(G, {Pin(slot, rx), Named(MET, "RX")}));
    w.push_back(Wire(B, {Pin(slot, tx), Named(MET, "TX")}));
    w.push_back(Wire(K, {Pin(slot, gnd), Named(MET, "GND")}));
    return w;
}

// Most wires here run from the device side to both the meter's DB9 connector M3 and its terminal
// block T2. The signals keep the same meter pins throughout: RX is 2 and terminal 1, TX is 3 and
// terminal 4, GND is 5 and terminal 2, PWR is 6 and terminal 3. Wires of different signals get
// different offsets, in steps of 10, or of 7 behind the converter.
std::vector<WireDef> WiringW2(Side side)
{
    const QColor G = WireGreen(), B = WireBlue(), K = WireBlack(), R = WireRed();
    std::vector<WireDef> w;
    switch (side) {
    case SideA:
        w.push_back(Wire(G, {Pin(DEV, 2), Pin(MET, 2), Pin(TERM, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 3), Pin(MET, 3), Pin(TERM, 4)}, 10));
        w.push_back(Wire(K, {Pin(DEV, 5), Pin(MET, 5), Pin(TERM, 2)}, 20));
        // A DB9 device has no supply pin in the catalogue, so power comes from the separate +12V
        // connector that Rebuild() adds for these meters.
        w.push_back(Wire(R, {Pin(SUP, 1), Pin(TERM, 3)}));
        break;
    case SideB:
        // Crossed compared with SideA: device pin 2 goes to the meter's TX on 3, and device pin 3
        // to its RX on 2.
        w.push_back(Wire(G, {Pin(DEV, 2), Pin(MET, 3), Pin(TERM, 4)}));
        w.push_back(Wire(B, {Pin(DEV, 3), Pin(MET, 2), Pin(TERM, 1)}, 10));
        w.push_back(Wire(K, {Pin(DEV, 5), Pin(MET, 5), Pin(TERM, 2)}, 20));
        w.push_back(Wire(R, {Pin(SUP, 1), Pin(TERM, 3)}));
        break;
    case SideC:
        w.push_back(Wire(G, {Pin(DEV, 6), Pin(MET, 2), Pin(TERM, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 5), Pin(MET, 3), Pin(TERM, 4)}, 10));
        w.push_back(Wire(K, {Pin(DEV, 7), Pin(MET, 5), Pin(TERM, 2)}, 20));
        // A dashed link between the meter's own pins "(PWR)" and "PWR". It has the same offset as
        // the solid supply wire that follows, which also ends at pin 6.
        w.push_back(Dashed(R, {Pin(MET, 8), Pin(MET, 6)}, 30));
        w.push_back(Wire(R, {Pin(DEV, 8), Pin(MET, 6), Pin(TERM, 3)}, 30));
        break;
    case SideD:
        w.push_back(Wire(G, {Pin(DEV, 5), Pin(MET, 2), Pin(TERM, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 6), Pin(MET, 3), Pin(TERM, 4)}, 10));
        w.push_back(Wire(K, {Pin(DEV, 7), Pin(MET, 5), Pin(TERM, 2)}, 20));
        w.push_back(Dashed(R, {Pin(MET, 8), Pin(MET, 6)}, 30));
        w.push_back(Wire(R, {Pin(DEV, 8), Pin(TERM, 3), Pin(MET, 6)}, 30));
        break;
    case SideE:
        w.push_back(Wire(G, {Pin(DEV, 2), Pin(MET, 2), Pin(TERM, 1)}));
        w.push_back(Wire(B, {Pin(DEV, 1), Pin(MET, 3), Pin(TERM, 4)}, 10));
        w.push_back(Dashed(R, {Pin(MET, 8), Pin(MET, 6)}, 30));
        // Ground and supply pass through the auxiliary source here: device pin 3 goes to AUX pin 1
        // and on to the meter, while AUX pin 3 is tied to the +12V connector and feeds PWR.
        // Rebuild() creates both supply connectors for this interface, as every meter of this
        // group is in NeedsSupply().
        w.push_back(Dashed(K, {Pin(DEV, 3), Pin(AUX, 1)}));
        w.push_back(Dashed(R, {Pin(AUX, 3), Pin(SUP, 1)}));
        w.push_back(Wire(K, {Pin(AUX, 1), Pin(MET, 5), Pin(TERM, 2)}, 20));
        w.push_back(Wire(R, {Pin(AUX, 3), Pin(TERM, 3), Pin(MET, 6)}, 30));
        break;
    case SideF:
    case SideG:
        AddConverterInput(w, side);
        w.push_back(Wire(G, {Pin(CO, 6), Pin(MET, 2), Pin(TERM, 1)}));
        w.push_back(Wire(B, {Pin(CO, 5), Pin(MET, 3), Pin(TERM, 4)}, 7));
        w.push_back(Wire(K, {Pin(CO, 7), Pin(MET, 5), Pin(TERM, 2)}, 14));
        w.push_back(Dashed(R, {Pin(MET, 8), Pin(MET, 6)}, 21));
        w.push_back(Wire(R, {Pin(CO, 8), Pin(TERM, 3), Pin(MET, 6)}, 21));
        break;
    default: break;
    }
    return w;
}

// `converter` tells whether Rebuild() placed the converter; only the RS485 sides look at it. Meter
// connector M2 has RX, TX, GND, RTS and CTS on pins 2, 3, 5, 7 and 8.
std::vector<WireDef> WiringW3(Side side, bool converter)
{
    const QColor G = WireGreen(), B = WireBlue(), K = WireBlack(), R = WireRed();
    std::vector<WireDef> w;
    switch (side) {
    case SideA:
        w.push_back(Wire(G, {Pin(DEV, 2), Pin(MET, 2)}));
        w.push_back(Wire(B, {Pin(DEV, 3), Pin(MET, 3)}));
        w.push_back(Wire(K, {Pin(DEV, 5), Pin(MET, 5)}));
        // Bridges the meter's RTS and CTS, since this side offers no handshake wires of its own.
        // The dashed wire then brings the supply to the same pin 8.
        w.push_back(Wire(R, {Pin(MET, 7), Pin(MET, 8)}));
        w.push_back(Dashed(R, {Pin(SUP, 1), Pin(MET, 8)}));
        break;
    case SideB:
        w.push_back(Wire(G, {Pin(DEV, 3), Pin(MET, 2)}));
        w.push_back(Wire(B, {Pin(DEV, 2), Pin(MET, 3)}));
        w.push_back(Wire(K, {Pin(DEV, 5), Pin(MET, 5)}));
        // This side does connect the handshake lines, crossed: RTS on 7 goes to the meter's CTS on
        // 8, and CTS on 8 to its RTS on 7. Hence there is no bridge and no supply wire.
        w.push_back(Wire(R, {Pin(DEV, 7), Pin(MET, 8)}));
        w.push_back(Wire(R, {Pin(DEV, 8), Pin(MET, 7)}));
        break;
    case SideC:
    case SideD:
        // The two RJ45 layouts differ just in the data pins: the meter's RX is fed from pin 6 for
        // SideC and from pin 5 for SideD.
        w.push_back(Wire(G, {Pin(DEV, side == SideC ? 6 : 5), Pin(MET, 2)}));
        w.push_back(Wire(B, {Pin(DEV, side == SideC ? 5 : 6), Pin(MET, 3)}));
        w.push_back(Wire(K, {Pin(DEV, 7), Pin(MET, 5)}));
        w.push_back(Wire(R, {Pin(MET, 7), Pin(MET, 8)}));
        w.push_back(Dashed(R, {Pin(DEV, 8), Pin(MET, 8)}));
        break;
    case SideE:
        w.push_back(Wire(G, {Pin(DEV, 2), Pin(MET, 2)}));
        w.push_back(Wire(B, {Pin(DEV, 1), Pin(MET, 3)}));
        w.push_back(Wire(K, {Pin(DEV, 3), Pin(MET, 5)}));
        w.push_back(Wire(R, {Pin(MET, 7), Pin(MET, 8)}));
        // One wire through three connectors: from the meter's pin 8 to the +5V pin of the
        // auxiliary source and on to the +12V connector.
        w.push_back(Dashed(R, {Pin(MET, 8), Pin(AUX, 3), Pin(SUP, 1)}));
        break;
    case SideF:
    case SideG:
        // An RS485 device reaches the RS232 meter only through the converter.
        if (!converter)
            break;
        AddConverterInput(w, side);
        w.push_back(Wire(G, {Pin(CO, 6), Pin(MET, 2)}));
        w.push_back(Wire(B, {Pin(CO, 5), Pin(MET, 3)}));
        w.push_back(Wire(K, {Pin(CO, 7), Pin(MET, 5)}));
        w.push_back(Wire(R, {Pin(MET, 7), Pin(MET, 8)}));
        if (side == SideF)
            w.push_back(Dashed(R, {Pin(CO, 8), Pin(MET, 8)}));
        else
            w.push_back(Dashed(R, {Pin(MET, 8), Pin(CO, 8)}));
        break;
    default: break;
    }
    return w;
}

// "КМ-5(РМ-5)": an RS485 meter. An RS232 device side goes through the
// converter (device side K2, meter side K3); an RS485 device side is wired
// straight to the meter.
std::vector<WireDef> WiringW4(Side side)
{
    const QColor G = WireGreen(), B = WireBlue(), K = WireBlack(), R = WireRed();
    std::vector<WireDef> w;
    // Parameters are the device pins that go to RX, TX and GND of the converter's input, K2 pins
    // 6, 5 and 7. SideA with (2, 3, 5) thus gives 2 to 6, 3 to 5 and 5 to 7.
    auto toConverter = [&](int rx, int tx, int gnd) {
        w.push_back(Wire(G, {Pin(DEV, rx), Pin(CI, 6)}));
        w.push_back(Wire(B, {Pin(DEV, tx), Pin(CI, 5)}));
        w.push_back(Wire(K, {Pin(DEV, gnd), Pin(CI, 7)}));
    };
    // The output is K3 and the meter connector M6, so A and B keep their numbers 1 and 2, while
    // GND goes from 7 to 5 and VCC from 8 to 4.
    auto converterToMeter = [&] {
        w.push_back(Wire(G, {Pin(CO, 1), Pin(MET, 1)}));
        w.push_back(Wire(B, {Pin(CO, 2), Pin(MET, 2)}));
        w.push_back(Wire(K, {Pin(CO, 7), Pin(MET, 5)}));
        w.push_back(Wire(R, {Pin(CO, 8), Pin(MET, 4)}));
    };
    // Takes the device pins for A, B and GND. No supply wire is drawn on this path.
    auto straight = [&](int a, int b, int gnd) {
        w.push_back(Wire(G, {Pin(DEV, a), Pin(MET, 1)}));
        w.push_back(Wire(B, {Pin(DEV, b), Pin(MET, 2)}));
        w.push_back(Wire(K, {Pin(DEV, gnd), Pin(MET, 5)}));
    };
    switch (side) {
    case SideA: toConverter(2, 3, 5); converterToMeter(); break;
    case SideB: toConverter(3, 2, 5); converterToMeter(); break;
    case SideC:
        toConverter(6, 5, 7);
        converterToMeter();
        // Among the RS232 device connectors only the RJ45 one, K2, has a VCC pin, so just SideC
        // and SideD can feed the converter from the device.
        w.push_back(Dashed(R, {Pin(DEV, 8), Pin(CI, 8)}));
        break;
    case SideD:
        toConverter(5, 6, 7);
        converterToMeter();
        w.push_back(Dashed(R, {Pin(DEV, 8), Pin(CI, 8)}));
        break;
    case SideE: toConverter(2, 1, 3); converterToMeter(); break;
    case SideF: straight(1, 2, 7); break;
    case SideG: straight(3, 4, 2); break;
    default: break;
    }
    return w;
}

} // namespace

const QStringList& Devices()
{
    static const QStringList list = {QStringLiteral("Ulvo"), QStringLiteral("Enfora1318"),
                                     QStringLiteral("Sorel"), QStringLiteral("Vanta"),
                                     QStringLiteral("Dorn/Quill"), QStringLiteral("ПК")};
    return list;
}

// An unknown device gives an empty list, which callers can use as "no such interface". The names
// must contain "RS232" or "RS485" literally, because Rebuild() searches them for the meter
// interface to decide on a converter.
QStringList DeviceInterfaces(const QString& device)
{
    if (device == QLatin1String("Sorel"))
        return {QStringLiteral("RS232 (DB9)"), QStringLiteral("RS232 (RJ45)"),
                QStringLiteral("RS485 (RJ45)")};
    if (OneOf(device, {"Ulvo", "Dorn/Quill"}))
        return {QStringLiteral("RS232 (RJ45)"), QStringLiteral("RS485 (RJ45)")};
    if (OneOf(device, {"Enfora1318", "ПК"}))
        return {QStringLiteral("RS232 (DB9)")};
    if (device == QLatin1String("Vanta"))
        return {QStringLiteral("RS232 порт1"), QStringLiteral("RS485 порт2")};
    return {};
}

// The list is built once, on first use. A meter that no other table mentions, such as "Эльф", is
// still valid: it gets the Keep rule, no meter connector and no wires.
const QStringList& Meters()
{
    static const QStringList list = [] {
        QStringList l;
        for (const char* m :
             {"Ulvo", "КМ-5(РМ-5)", "ТЭМ-104", "ТЭМ-106", "ВКТ-5", "ВКТ-7", "ТеРОСС", "СПТ-941",
              "СПТ-942", "СПТ-943", "СПТ-961", "7КТ-Абакан", "MT200DS", "Взлет ТРС-010",
              "Взлет ТСР-023", "Взлет ТРСВ-024", "Взлет ТРС-026", "Взлет ТСРВ-030",
              "Взлет ТСРВ-042", "Взлет УСРВ-5хх ц", "Взлет РСЛ-212", "SA94/2M", "SA94/3", "МКТС",
              "СКМ-2", "Dymetic 5102", "Тепловычислитель ТВ7", "Эльф", "СТУ-1",
              "Turbo Flou GFG-F", "ЕК260", "ЕК270", "ВКГ-2", "СПТ-761", "СПГ-741", "СПГ-742",
              "ТС-215", "Меркурий 230ART", "Пульсар 2М", "Пульсар 10М", "\"ORVEN\" Dorn/Quill"})
            l << QString::fromUtf8(m);
        return l;
    }();
    return list;
}

const QStringList& MeterInterfaces()
{
    static const QStringList list = {QStringLiteral("RS232"), QStringLiteral("RS485")};
    return list;
}

// Tells how choosing a meter affects its interface. A meter missing from these lists falls through
// to Keep, so a new meter with a single interface has to be added to one of the Fixed lists.
MeterPortRule MeterPortRuleOf(const QString& m)
{
    if (IsVzljot(m)
        || OneOf(m, {"ТеРОСС", "7КТ-Абакан", "MT200DS", "ВКТ-5", "ВКТ-7", "СПТ-941", "СПТ-942",
                     "СПТ-943", "СПТ-961", "СПТ-761", "Тепловычислитель ТВ7", "ТС-215",
                     "\"ORVEN\" Dorn/Quill"}))
        return MeterPortRule::FixedRs232;
    if (OneOf(m, {"КМ-5(РМ-5)", "Turbo Flou GFG-F"}))
        return MeterPortRule::FixedRs485;
    if (OneOf(m, {"ТЭМ-104", "ТЭМ-106", "МКТС", "ЕК260", "ЕК270", "SA94/2M", "SA94/3"}))
        return MeterPortRule::Free;
    return MeterPortRule::Keep;
}

QColor WireGreen() { return QColor(0, 128, 0); }
QColor WireBlue() { return QColor(0, 0, 255); }
QColor WireBlack() { return QColor(0, 0, 0); }
QColor WireRed() { return QColor(255, 0, 0); }

// Empties the slots and forgets the converter. Rebuild() depends on it, because AddPort() leaves a
// slot untouched when there is no connector for it, and an old one would otherwise remain on the
// drawing.
void TCableDiagram::Clear()
{
    for (int i = 0; i < 10; ++i) {
        PortSlots[i].reset();
        WireSlots[i].reset();
    }
    converterShown_ = false;
}

void TCableDiagram::AddPort(int slot, int code, int x, int y, bool mirrored)
{
    // The slot then stays empty; later steps test for that.
    if (code == NoConnector)
        return;
    const ConnectorInfo& info = Catalogue(code);
    std::vector<TTextPin> labels;
    for (const auto& [pin, name] : info.names)
        labels.push_back({pin, QString::fromUtf8(name)});
    PortSlots[slot] = std::make_unique<TPaintPort>(
        Owner, static_cast<std::uint8_t>(info.pins), labels.data(), int(labels.size()), x, y,
        mirrored, QString::fromUtf8(info.caption), QColor(0, 0, 0), kBodyWidth, kPinLength,
        kPinPitch);
}

// The order of steps matters. Supplies and terminal are placed below connectors whose height must
// already be known, and the wires come last because they attach to ports found in the slots.
void TCableDiagram::Rebuild(const QString& device, const QString& d, const QString& m,
                            const QString& p)
{
    Clear();
    const int W = kDiagramWidth;

    // Device column.
    AddPort(SlotDevice, DeviceConnector(d), 10, 10, false);
    // Zero when the interface is unknown or empty, so the formulas below still work.
    const int deviceHeight = PortSlots[SlotDevice] ? PortSlots[SlotDevice]->Height : 0;
    // The added 20 is the top margin of 10 plus a gap of 10, and a second connector below adds
    // another 10. With a device 100 high and an auxiliary source 80 high, the source starts at 120
    // and ends at 200, and the +12V connector starts at 210. Height() relies on the same spacing.
    if (NeedsSupply(m)) {
        if (d == QLatin1String("RS232 (DB9)")) {
            AddPort(SlotSupply12V, K7, 10, deviceHeight + 20, false);
        } else if (d == QStringLiteral("RS232 порт1")) {
            AddPort(SlotAuxSupply, K6, 10, deviceHeight + 20, false);
            AddPort(SlotSupply12V, K7, 10, deviceHeight + PortSlots[SlotAuxSupply]->Height + 30,
                    false);
        }
    }

    // Meter column.
    const auto [meterCode, terminalCode] = MeterConnectors(m, p);
    // The terminal block hangs below the meter connector, so without that connector it is left out
    // too.
    AddPort(SlotMeter, meterCode, W - 10, 10, true);
    if (PortSlots[SlotMeter])
        AddPort(SlotTerminal, terminalCode, W - 10, PortSlots[SlotMeter]->Height + 20, true);

    // Converter between two different interfaces.
    if (!d.isEmpty() && !p.isEmpty() && !d.contains(p)) {
        // The test is a substring search: "RS485 (RJ45)" does not contain "RS232", so that pair
        // needs a converter, while "RS232 порт1" does and is wired directly. An empty name on
        // either side means no converter.
        converterShown_ = true;
        const bool rs232Device = OneOf(d, {"RS232 (DB9)", "RS232 (RJ45)", "RS232 порт1"});
        // The input faces the device and takes its interface standard; the output takes the
        // opposite one. Their positions lie 3 to either side of the middle, with the input
        // mirrored so that the two stand back to back.
        AddPort(SlotConverterIn, rs232Device ? K2 : K3, W / 2 - 3, 10, true);
        AddPort(SlotConverterOut, rs232Device ? K3 : K2, W / 2 + 3, 10, false);
    }

    AddWires(device, d, m, p);
}

// Turns the wiring table of the meter's group into wire objects, resolving each pin against the
// ports now in the slots. Without a device connector there is nothing to wire.
void TCableDiagram::AddWires(const QString& device, const QString& d, const QString& m,
                             const QString& p)
{
    if (device.isEmpty() || !PortSlots[SlotDevice])
        return;
    const Side side = SideOf(device, d);
    std::vector<WireDef> defs;
    switch (GroupOf(m, p)) {
    case W1: defs = WiringW1(side); break;
    case W2: defs = WiringW2(side); break;
    case W3: defs = WiringW3(side, converterShown_); break;
    case W4: defs = WiringW4(side); break;
    case GroupNone: break;
    }

    // Advances only when a wire is stored, so skipped wires leave no gaps; definitions beyond the
    // last slot are dropped.
    int next = 0;
    for (const WireDef& def : defs) {
        if (next >= int(WireSlots.size()))
            break;
        // Starts as null pointers, so a reference to an empty slot leaves its entry null and marks
        // the wire incomplete.
        std::array<TPaintGroupElements*, TPaintConnectGroups::MaxGroups> groups{};
        // Pins beyond MaxGroups are ignored.
        const int count = std::min<int>(int(def.pins.size()), TPaintConnectGroups::MaxGroups);
        bool complete = true;
        for (int i = 0; i < count && complete; ++i) {
            const PinRef& ref = def.pins[i];
            const TPaintPort* port = PortSlots[ref.slot].get();
            if (port)
                groups[i] = ref.name ? port->FindGroup(QString::fromUtf8(ref.name))
                                     : port->PinGroup(ref.pin);
            complete = groups[i] != nullptr;
        }
        // A wire with an unresolved pin is dropped whole rather than drawn shorter. This lets the
        // tables name connectors that may be absent: "ТеРОСС" with RS485 is still in W1 but has no
        // meter connector, so its three wires vanish here.
        if (!complete)
            continue;
        WireSlots[next++] = std::make_unique<TPaintConnectGroups>(
            Owner, groups.data(), count, def.color, static_cast<std::uint8_t>(def.offset),
            def.dashed ? psDash : psSolid);
    }
}

// Ports go first, so the wires are painted over them. The surface needs its Canvas set at this
// point, which PaintDiagram() does when saving.
void TCableDiagram::Draw()
{
    for (auto& port : PortSlots)
        if (port)
            port->Draw();
    for (auto& wire : WireSlots)
        if (wire)
            wire->Draw();
}

void TCableDiagram::MouseMove(int x, int y)
{
    // Wires that share a pin: the wires that are not hit let go of their pins
    // before the hit ones light theirs, so a lit wire keeps a shared pin lit
    // whatever the slot order.
    std::array<bool, std::tuple_size_v<decltype(WireSlots)>> hit{};
    for (std::size_t i = 0; i < WireSlots.size(); ++i)
        hit[i] = WireSlots[i] && WireSlots[i]->HitTest(x, y);
    for (std::size_t i = 0; i < WireSlots.size(); ++i)
        if (WireSlots[i] && !hit[i])
            WireSlots[i]->SetLit(false);
    // A true entry implies a filled slot, so no null test is needed here.
    for (std::size_t i = 0; i < WireSlots.size(); ++i)
        if (hit[i])
            WireSlots[i]->SetLit(true);
    if (Owner)
        Owner->Repaint();
    for (auto& port : PortSlots)
        if (port)
            port->MouseMove(x, y);
}

// The tallest of the columns decides. A column is a top margin of 10 plus height and gap of 10 for
// each connector present: heights of 100, 80 and 60 give 10 + 110 + 90 + 70 = 280, matching the
// positions set in Rebuild(). The two converter halves stand side by side and so count separately.
// If the spacing in Rebuild() changes, this must change with it.
int TCableDiagram::Height() const
{
    auto column = [this](std::initializer_list<int> columnSlots) {
        int h = 10;
        for (int s : columnSlots)
            if (PortSlots[s])
                h += PortSlots[s]->Height + 10;
        return h;
    };
    return std::max({column({SlotDevice, SlotAuxSupply, SlotSupply12V}),
                     column({SlotConverterIn}), column({SlotConverterOut}),
                     column({SlotMeter, SlotTerminal}), 20});
}

int TCableDiagram::ConnectorCount() const
{
    return int(std::count_if(PortSlots.begin(), PortSlots.end(), [](const auto& p) { return bool(p); }));
}

int TCableDiagram::WireCount() const
{
    return int(std::count_if(WireSlots.begin(), WireSlots.end(), [](const auto& w) { return bool(w); }));
}

// Paints on a white ground by lending the painter to the diagram's surface for one Draw(). Owner
// is dereferenced here, so unlike in MouseMove() it must not be null.
void PaintDiagram(TCableDiagram& diagram, QPainter& painter, int width, int height)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    TPaintSurface* surface = diagram.Owner;
    QPainter* previous = surface->Canvas;
    surface->Canvas = &painter;
    diagram.Draw();
    // Puts the former canvas back, so the surface does not keep a pointer to a painter that the
    // caller is about to destroy.
    surface->Canvas = previous;
}

// Renders the complete image into memory first and touches the file only afterwards, so a
// rendering failure leaves an existing file as it was. On failure the result is false and the
// reason goes to *error, which may be null.
bool SaveDiagram(TCableDiagram& diagram, int width, int height, ImageFormat format,
                 const QString& file, QString* error)
{
    QByteArray data;
    if (format == ImageFormat::Png) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, rounded up to 3780.
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        {
            // The inner scope ends the painter before the image is saved; painting has to be
            // finished by then.
            QPainter painter(&image);
            PaintDiagram(diagram, painter, width, height);
        }
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            if (error)
                *error = QStringLiteral("не удалось построить изображение PNG");
            return false;
        }
    } else {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        // The same 96 dpi as the PNG, so that fonts sized in points come out alike in both
        // formats.
        svg.setResolution(96);
        svg.setTitle(QStringLiteral("Схема кабеля"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            if (error)
                *error = QStringLiteral("не удалось построить изображение SVG");
            return false;
        }
        PaintDiagram(diagram, painter, width, height);
        // The SVG document is completed when painting ends, so `data` is not whole before this
        // call.
        painter.end();
    }

    QSaveFile out(file);
    // QSaveFile writes to a temporary file and replaces the target in commit(). If opening fails,
    // the write is short or the commit fails, the target keeps its previous content.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace cable
