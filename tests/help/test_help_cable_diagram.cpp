// Cable diagrams: connectors, wires and heights for the device/meter choices,
// and the "cable" export command.
#include "cable_cli.h"
#include "cable_diagram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using cable::TCableDiagram;

namespace {

// Falls back to the hex name for a colour outside the four wire colours, so an unexpected pen
// shows up as text such as "#ff00ff" in the failed comparison.
QString ColourName(const QColor& c)
{
    if (c == cable::WireGreen()) return "green";
    if (c == cable::WireBlue()) return "blue";
    if (c == cable::WireBlack()) return "black";
    if (c == cable::WireRed()) return "red";
    return c.name();
}

// "slot.pin" of a pin group on the diagram, or "?".
QString PinName(const TCableDiagram& d, const TPaintGroupElements* g)
{
    // Looks the group up by address, not by content, because two connectors of the same kind carry
    // identical pins. The index is 0-based and the printed pin 1-based, so Groups[2] of slot 0
    // gives "0.3".
    for (int s = 0; s < 10; ++s)
        if (d.PortSlots[s])
            for (int i = 0; i < TPaintPort::MaxPins; ++i)
                if (d.PortSlots[s]->Groups[i].get() == g)
                    return QString("%1.%2").arg(s).arg(i + 1);
    // Reached when a wire end belongs to no connector of this diagram. everyChoiceIsConsistent
    // searches the wire texts for this mark.
    return "?";
}

// One line per connector: "slot:caption/pins@x,y" with "|" for line breaks.
QStringList Ports(const TCableDiagram& d)
{
    QStringList out;
    // Empty slots are skipped but the slot number is printed, so a connector placed in the wrong
    // slot fails the comparison even when its caption and position are right.
    for (int s = 0; s < 10; ++s)
        if (const TPaintPort* p = d.PortSlots[s].get())
            out << QString("%1:%2/%3@%4,%5")
                       .arg(s)
                       .arg(QString(p->Caption).replace('\n', '|'))
                       .arg(p->PinCount)
                       .arg(p->X)
                       .arg(p->Y);
    return out;
}

// One line per wire in slot order: "colour a>b>c [dashed] [+offset]".
QStringList Wires(const TCableDiagram& d)
{
    QStringList out;
    for (int w = 0; w < 10; ++w) {
        // A gap between wires leaves no trace in this list; everyChoiceIsConsistent checks
        // separately that the slots are filled from 0.
        const TPaintConnectGroups* wire = d.WireSlots[w].get();
        if (!wire)
            continue;
        QStringList pins;
        // Pins keep the order stored in the wire, so "3.8>2.8" and "2.8>3.8" are different results
        // and the expected rows depend on the direction.
        for (int i = 0; i < wire->GroupCount; ++i)
            pins << PinName(d, wire->Groups[i]);
        QString line = ColourName(wire->Color) + ' ' + pins.join('>');
        if (wire->PenStyle == psDash)
            line += " dashed";
        // Offset 0 is left out, which keeps a plain two-pin wire as short as "green 0.2>3.2". A
        // shifted one reads "blue 0.1>3.3>7.4 +10".
        if (wire->Offset)
            line += QString(" +%1").arg(wire->Offset);
        out << line;
    }
    return out;
}

// The four wires from the converter's second connector (slot 2) to the КМ-5 connector (slot 3).
// They are the same for each device that needs the converter, so those rows state only their
// device side.
const QStringList kTail485 = {"green 2.1>3.1", "blue 2.2>3.2", "black 2.7>3.5", "red 2.8>3.4"};

} // namespace

// Drives the diagram model and the command line without a window. The model tests turn connectors
// and wires into short texts, so a table row can hold a whole expected diagram and a failure
// prints a readable difference.
class TestHelpCableDiagram : public QObject {
    Q_OBJECT
private slots:
    void diagram_data();
    void diagram();
    void everyChoiceIsConsistent();
    void meterInterfaceRules();
    void rebuildReplacesEverything();
    void cli_data();
    void cli();
    void cliWritesImageOfPaintBoxSize();
    void cliWriteFailureLeavesNothing();
};

void TestHelpCableDiagram::diagram_data()
{
    // Qt Test runs diagram() once per row. The values streamed into a row must follow this column
    // order and these exact types, and the names must match the QFETCH calls.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("devPort");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<QString>("meterPort");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("wires");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("converter");

    // Caption and pin count only. Each row adds the slot in front and the position behind, because
    // the same connector appears as device (slot 0) and as either side of the converter (slots 1
    // and 2).
    const QString k1 = "DB9|RS232/9", k2 = "RJ45|RS232/8", k3 = "RJ45|RS485/8";

    // X is the outer edge of a connector: the left edge for the device at 10, the right edge for
    // the meter at 978. A pin is 24 px high, so nine pins end at 10 + 216 = 226 and a 10 px margin
    // gives height 236.
    QTest::newRow("Sorel DB9 to ТеРОСС")
        << "Sorel" << "RS232 (DB9)" << "ТеРОСС" << "RS232"
        << QStringList{"0:" + k1 + "@10,10", "3:DB9|RS232/9@978,10"}
        << QStringList{"green 0.2>3.2", "blue 0.3>3.3", "black 0.5>3.5"} << 236 << false;

    // The left column stacks with 10 px gaps: four pins end at 106, the extra supply starts at 116
    // and ends at 188, and +12V starts at 198. The height comes from the terminal on the right:
    // 236 + 4 * 24 + 10 = 342.
    QTest::newRow("Vanta port 1 to СПТ-941 with supplies")
        << "Vanta" << "RS232 порт1" << "СПТ-941" << "RS232"
        << QStringList{"0:Vanta|RS232/4@10,10", "3:DB9|RS232/9@978,10",
                       "4:Доп.|ист.|Vanta/3@10,116", "7:Клемма|прибора/4@978,236",
                       "8:+12V/2@10,198"}
        << QStringList{"green 0.2>3.2>7.1", "blue 0.1>3.3>7.4 +10", "red 3.8>3.6 dashed +30",
                       "black 0.3>4.1 dashed", "red 4.3>8.1 dashed", "black 4.1>3.5>7.2 +20",
                       "red 4.3>7.3>3.6 +30"}
        << 342 << false;

    // The converter's two connectors meet back to back, slot 1 ending at 491 and slot 2 starting
    // at 497. With eight pins at most the height is 10 + 192 + 10 = 212.
    QTest::newRow("Sorel RJ45 to Ulvo RS485: converter, no wires")
        << "Sorel" << "RS232 (RJ45)" << "Ulvo" << "RS485"
        << QStringList{"0:" + k2 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:" + k3 + "@978,10"}
        << QStringList{} << 212 << true;

    // The PC has its data pins the other way round from Sorel: green leaves 0.3 instead of 0.2.
    // The +12V box is drawn and counts for the height, 236 + 48 + 10 = 294, although no wire
    // touches it.
    QTest::newRow("PC to ВКТ-7: +12V unwired, RTS/CTS crossed")
        << "ПК" << "RS232 (DB9)" << "ВКТ-7" << "RS232"
        << QStringList{"0:" + k1 + "@10,10", "3:DB9|RS232/9@978,10", "8:+12V/2@10,236"}
        << QStringList{"green 0.3>3.2", "blue 0.2>3.3", "black 0.5>3.5", "red 0.7>3.8",
                       "red 0.8>3.7"}
        << 294 << false;

    // Both red wires end on 3.8: one loops from 3.7 on the same connector, the other brings in
    // +12V from slot 8.
    QTest::newRow("Enfora DB9 to ВКТ-5: supply wired to CTS")
        << "Enfora1318" << "RS232 (DB9)" << "ВКТ-5" << "RS232"
        << QStringList{"0:" + k1 + "@10,10", "3:DB9|RS232/9@978,10", "8:+12V/2@10,236"}
        << QStringList{"green 0.2>3.2", "blue 0.3>3.3", "black 0.5>3.5", "red 3.7>3.8",
                       "red 8.1>3.8 dashed"}
        << 294 << false;

    // A converter splits the cable in two. Four wires run from slot 0 to slot 1 and three from
    // slot 2 to slot 3, and no wire joins slots 1 and 2.
    QTest::newRow("Quill RS485 to ТеРОСС through converter")
        << "Dorn/Quill" << "RS485 (RJ45)" << "ТеРОСС" << "RS232"
        << QStringList{"0:" + k3 + "@10,10", "1:" + k3 + "@491,10", "2:" + k2 + "@497,10",
                       "3:DB9|RS232/9@978,10"}
        << QStringList{"green 0.1>1.1", "blue 0.2>1.2", "black 0.7>1.7", "red 0.8>1.8",
                       "green 2.6>3.2", "blue 2.5>3.3", "black 2.7>3.5"}
        << 236 << true;

    // Only the device half differs from the Quill row: the four-pin Vanta connector has its
    // signals on pins 3, 4, 2 and 1, while the converter pins 1, 2, 7 and 8 stay the same.
    QTest::newRow("Vanta port 2 to МКТС RS232 through converter")
        << "Vanta" << "RS485 порт2" << "МКТС" << "RS232"
        << QStringList{"0:Vanta|RS485/4@10,10", "1:" + k3 + "@491,10", "2:" + k2 + "@497,10",
                       "3:DB9|RS232/9@978,10"}
        << QStringList{"green 0.3>1.1", "blue 0.4>1.2", "black 0.2>1.7", "red 0.1>1.8",
                       "green 2.6>3.2", "blue 2.5>3.3", "black 2.7>3.5"}
        << 236 << true;

    // This meter has its signals on pins 3, 2 and 1 instead of the 2, 3 and 5 of the DB9 meters,
    // so fixed pin numbers would give wrong wires here.
    QTest::newRow("Ulvo RJ45 to СПТ-961: meter pins found by name")
        << "Ulvo" << "RS232 (RJ45)" << "СПТ-961" << "RS232"
        << QStringList{"0:" + k2 + "@10,10", "3:Клемма|прибора X2|(RS232)/5@978,10"}
        << QStringList{"green 0.6>3.3", "blue 0.5>3.2", "black 0.7>3.1"} << 212 << false;

    // Green and blue leave the RJ45 on pins 5 and 6, the reverse of the Ulvo row above. The two
    // red wires share both the pin 3.6 and the offset 30.
    QTest::newRow("Quill RJ45 to СПТ-943: supply through terminal")
        << "Dorn/Quill" << "RS232 (RJ45)" << "СПТ-943" << "RS232"
        << QStringList{"0:" + k2 + "@10,10", "3:DB9|RS232/9@978,10",
                       "7:Клемма|прибора/4@978,236"}
        << QStringList{"green 0.5>3.2>7.1", "blue 0.6>3.3>7.4 +10", "black 0.7>3.5>7.2 +20",
                       "red 3.8>3.6 dashed +30", "red 0.8>7.3>3.6 +30"}
        << 342 << false;

    // The largest wire set in this table: four wires before the converter and five after it. The
    // offsets grow in steps of 7 here, against 10 in the rows without a converter.
    QTest::newRow("Sorel RS485 to СПТ-942: converter and nine wires")
        << "Sorel" << "RS485 (RJ45)" << "СПТ-942" << "RS232"
        << QStringList{"0:" + k3 + "@10,10", "1:" + k3 + "@491,10", "2:" + k2 + "@497,10",
                       "3:DB9|RS232/9@978,10", "7:Клемма|прибора/4@978,236"}
        << QStringList{"green 0.1>1.1", "blue 0.2>1.2", "black 0.7>1.7", "red 0.8>1.8",
                       "green 2.6>3.2>7.1", "blue 2.5>3.3>7.4 +7", "black 2.7>3.5>7.2 +14",
                       "red 3.8>3.6 dashed +21", "red 2.8>7.3>3.6 +21"}
        << 342 << true;

    // The meter connector has six pins, so the nine-pin device connector decides the height of
    // 236.
    QTest::newRow("ТС-215: connectors only")
        << "Sorel" << "RS232 (DB9)" << "ТС-215" << "RS232"
        << QStringList{"0:" + k1 + "@10,10", "3:DB9|RS232/6@978,10"} << QStringList{} << 236
        << false;

    // Ten meter pins make this connector the tallest one: 10 + 240 + 10 = 260.
    QTest::newRow("SA94/3 RS485: converter, connectors only")
        << "Sorel" << "RS232 (DB9)" << "SA94/3" << "RS485"
        << QStringList{"0:" + k1 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:Разъем X3|прибора|RS485/10@978,10"}
        << QStringList{} << 260 << true;

    // The three-pin terminal starts at 236 and ends at 308, so the height is 318 even though
    // nothing is wired to it.
    QTest::newRow("ТЭМ-104 RS232: terminal block, no wires")
        << "Enfora1318" << "RS232 (DB9)" << "ТЭМ-104" << "RS232"
        << QStringList{"0:" + k1 + "@10,10", "3:DB9|RS232/9@978,10",
                       "7:Клемма|прибора/3@978,236"}
        << QStringList{} << 318 << false;

    // The meter interface chooses whether the converter is drawn, but not the wiring of this
    // meter: the wires go from slot 0 to slot 3 past slots 1 and 2, and the meter connector stays
    // RS232.
    QTest::newRow("ВКГ-2 RS485 with an RS232 device: converter drawn, wired straight")
        << "Sorel" << "RS232 (DB9)" << "ВКГ-2" << "RS485"
        << QStringList{"0:" + k1 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:DB9|RS232/9@978,10", "8:+12V/2@10,236"}
        << QStringList{"green 0.2>3.2", "blue 0.3>3.3", "black 0.5>3.5", "red 3.7>3.8",
                       "red 8.1>3.8 dashed"}
        << 294 << true;

    // An empty meter interface draws no converter, even for an RS485 device, and the +12V box is
    // missing as well.
    QTest::newRow("ВКГ-2 with Vanta port 2 and no meter interface: no wires")
        << "Vanta" << "RS485 порт2" << "ВКГ-2" << ""
        << QStringList{"0:Vanta|RS485/4@10,10", "3:DB9|RS232/9@978,10"} << QStringList{} << 236
        << false;

    // Equal interfaces on both sides need no converter. The meter connector still reads RS232,
    // because its caption does not follow the chosen interface.
    QTest::newRow("ВКГ-2 with Ulvo RS485 and RS485 meter side: no wires")
        << "Ulvo" << "RS485 (RJ45)" << "ВКГ-2" << "RS485"
        << QStringList{"0:" + k3 + "@10,10", "3:DB9|RS232/9@978,10"} << QStringList{} << 236
        << false;

    // The last wire is stored from the meter to the converter, so its text must stay "3.8>2.8".
    // Turning the pins round in the model would fail this row.
    QTest::newRow("ВКГ-2 with Vanta port 2 over converter: last wire reversed")
        << "Vanta" << "RS485 порт2" << "ВКГ-2" << "RS232"
        << QStringList{"0:Vanta|RS485/4@10,10", "1:" + k3 + "@491,10", "2:" + k2 + "@497,10",
                       "3:DB9|RS232/9@978,10"}
        << QStringList{"green 0.3>1.1", "blue 0.4>1.2", "black 0.2>1.7", "red 0.1>1.8",
                       "green 2.6>3.2", "blue 2.5>3.3", "black 2.7>3.5", "red 3.7>3.8",
                       "red 3.8>2.8 dashed"}
        << 236 << true;

    // One dashed wire passes through three pins in different boxes. Here the left column is the
    // taller one: +12V starts at 198, and 198 + 48 + 10 = 256 exceeds the meter's 236.
    QTest::newRow("Vanta port 1 to ВКТ-7: CTS fed from the supplies")
        << "Vanta" << "RS232 порт1" << "ВКТ-7" << "RS232"
        << QStringList{"0:Vanta|RS232/4@10,10", "3:DB9|RS232/9@978,10",
                       "4:Доп.|ист.|Vanta/3@10,116", "8:+12V/2@10,198"}
        << QStringList{"green 0.2>3.2", "blue 0.1>3.3", "black 0.3>3.5", "red 3.7>3.8",
                       "red 3.8>4.3>8.1 dashed"}
        << 256 << false;

    // "КМ-5(РМ-5)": RS485 meter behind a converter for RS232 devices.
    const QStringList km5Conv = {"0:" + k1 + "@10,10", "1:" + k2 + "@491,10",
                                 "2:" + k3 + "@497,10", "3:DB9|RS485/9@978,10"};
    // The device side has three wires and the shared tail four, so seven slots are used. The tail
    // comes after the device wires because Wires() lists them in slot order.
    QTest::newRow("КМ-5 side A")
        << "Sorel" << "RS232 (DB9)" << "КМ-5(РМ-5)" << "RS485" << km5Conv
        << QStringList{"green 0.2>1.6", "blue 0.3>1.5", "black 0.5>1.7"} + kTail485 << 236
        << true;
    // Differs from side A only in the device pins 2 and 3, which are swapped for the PC.
    QTest::newRow("КМ-5 side B (PC)")
        << "ПК" << "RS232 (DB9)" << "КМ-5(РМ-5)" << "RS485" << km5Conv
        << QStringList{"green 0.3>1.6", "blue 0.2>1.5", "black 0.5>1.7"} + kTail485 << 236
        << true;
    // The dashed supply wire belongs to the device side but is listed after the tail, so it has to
    // take the last slot, not the fourth.
    QTest::newRow("КМ-5 side C")
        << "Ulvo" << "RS232 (RJ45)" << "КМ-5(РМ-5)" << "RS485"
        << QStringList{"0:" + k2 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:DB9|RS485/9@978,10"}
        << QStringList{"green 0.6>1.6", "blue 0.5>1.5", "black 0.7>1.7"} + kTail485
               + QStringList{"red 0.8>1.8 dashed"}
        << 236 << true;
    // Green and blue swap their device pins compared with side C; the dashed wire and its last
    // place are the same.
    QTest::newRow("КМ-5 side D (Quill RS232)")
        << "Dorn/Quill" << "RS232 (RJ45)" << "КМ-5(РМ-5)" << "RS485"
        << QStringList{"0:" + k2 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:DB9|RS485/9@978,10"}
        << QStringList{"green 0.5>1.6", "blue 0.6>1.5", "black 0.7>1.7"} + kTail485
               + QStringList{"red 0.8>1.8 dashed"}
        << 236 << true;
    // Three device wires and the tail, without the dashed supply wire that the two RJ45 devices
    // get.
    QTest::newRow("КМ-5 side E (Vanta port 1)")
        << "Vanta" << "RS232 порт1" << "КМ-5(РМ-5)" << "RS485"
        << QStringList{"0:Vanta|RS232/4@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:DB9|RS485/9@978,10"}
        << QStringList{"green 0.2>1.6", "blue 0.1>1.5", "black 0.3>1.7"} + kTail485 << 236
        << true;
    // Without a converter the wires run straight to the meter, and the red one of the tail (to pin
    // 3.4) is absent.
    QTest::newRow("КМ-5 side F: straight, no converter")
        << "Sorel" << "RS485 (RJ45)" << "КМ-5(РМ-5)" << "RS485"
        << QStringList{"0:" + k3 + "@10,10", "3:DB9|RS485/9@978,10"}
        << QStringList{"green 0.1>3.1", "blue 0.2>3.2", "black 0.7>3.5"} << 236 << false;
    // Same meter pins as side F. Only the device pins change, to 3, 4 and 2.
    QTest::newRow("КМ-5 side G (Vanta port 2): straight")
        << "Vanta" << "RS485 порт2" << "КМ-5(РМ-5)" << "RS485"
        << QStringList{"0:Vanta|RS485/4@10,10", "3:DB9|RS485/9@978,10"}
        << QStringList{"green 0.3>3.1", "blue 0.4>3.2", "black 0.2>3.5"} << 236 << false;

    // A device without a chosen interface leaves slot 0 empty and needs no converter, yet the
    // meter connector is still drawn in its usual place.
    QTest::newRow("device without interface: meter only, no wires")
        << "Sorel" << "" << "ТеРОСС" << "RS232" << QStringList{"3:DB9|RS232/9@978,10"}
        << QStringList{} << 236 << false;
    // The smallest diagram: just the two 10 px margins, which is also the height that Clear() must
    // give.
    QTest::newRow("nothing chosen") << "" << "" << "" << "" << QStringList{} << QStringList{}
                                    << 20 << false;
    QTest::newRow("МКТС RS485: not wired")
        << "Sorel" << "RS232 (DB9)" << "МКТС" << "RS485"
        << QStringList{"0:" + k1 + "@10,10", "1:" + k2 + "@491,10", "2:" + k3 + "@497,10",
                       "3:Разъем|RS485/4@978,10"}
        << QStringList{} << 236 << true;
    // A meter the diagram has no connector for leaves slot 3 empty, and without that end the
    // device gets no wires either.
    QTest::newRow("meter without connector rule")
        << "Sorel" << "RS232 (DB9)" << "СКМ-2" << "RS232" << QStringList{"0:" + k1 + "@10,10"}
        << QStringList{} << 236 << false;
}

void TestHelpCableDiagram::diagram()
{
    QFETCH(QString, device);
    QFETCH(QString, devPort);
    QFETCH(QString, meter);
    QFETCH(QString, meterPort);
    QFETCH(QStringList, ports);
    QFETCH(QStringList, wires);
    QFETCH(int, height);
    QFETCH(bool, converter);

    // Declared before the diagram so that it is destroyed after it; the diagram is handed its
    // address.
    TPaintSurface surface;
    TCableDiagram d(&surface);
    d.Rebuild(device, devPort, meter, meterPort);
    // Connectors are compared first because the wire texts are built from them, and a failed
    // QCOMPARE ends the row. A wrong connector is thus reported as such and not as a list of wrong
    // pins.
    QCOMPARE(Ports(d), ports);
    QCOMPARE(Wires(d), wires);
    QCOMPARE(d.Height(), height);
    QCOMPARE(d.ConverterShown(), converter);
}

void TestHelpCableDiagram::everyChoiceIsConsistent()
{
    // Every device, interface, meter and meter interface: wires join only
    // pins on the diagram, fit the slots, and connectors never overlap.
    TPaintSurface surface;
    // One diagram serves the whole loop, so leftovers of the previous choice would also break the
    // checks below.
    TCableDiagram d(&surface);
    QStringList meterPorts = cable::MeterInterfaces();
    // The empty text stands for a meter interface not chosen yet, a state some meters allow.
    meterPorts << QString();
    int diagrams = 0;
    for (const QString& device : cable::Devices())
        for (const QString& devPort : cable::DeviceInterfaces(device))
            for (const QString& meter : cable::Meters())
                for (const QString& meterPort : meterPorts) {
                    d.Rebuild(device, devPort, meter, meterPort);
                    ++diagrams;
                    const QString what = device + '/' + devPort + '/' + meter + '/' + meterPort;
                    // Nine wires is the most a choice may produce; the table row from Sorel RS485
                    // to СПТ-942 reaches it.
                    QVERIFY2(d.WireCount() <= 9, qPrintable(what));
                    for (const QString& w : Wires(d))
                        QVERIFY2(!w.contains('?'), qPrintable(what + ": " + w));
                    // Wires fill the slots from 0 without gaps.
                    for (int i = 0; i < d.WireCount(); ++i)
                        QVERIFY(d.WireSlots[i]);
                    // No choice uses these three slots.
                    QVERIFY(d.PortSlots[5] == nullptr && d.PortSlots[6] == nullptr
                            && d.PortSlots[9] == nullptr);
                    QVector<QRect> boxes;
                    for (const auto& p : d.PortSlots) {
                        if (!p)
                            continue;
                        QRect r;
                        // The box of a connector is the union of its elements, starting from a
                        // null rectangle that adds nothing. QRect includes both corner points,
                        // hence the minus 1: an element from 10 to 34 covers 10 to 33, and boxes
                        // that only touch do not count as overlapping.
                        for (const auto& e : p->Elements)
                            if (e)
                                r |= QRect(QPoint(e->X1, e->Y1), QPoint(e->X2 - 1, e->Y2 - 1));
                        QVERIFY2(r.left() >= 0 && r.right() < cable::kDiagramWidth
                                     && r.bottom() < d.Height(),
                                 qPrintable(what));
                        // Each box is compared with those collected before it, which covers each
                        // pair once.
                        for (const QRect& other : boxes)
                            QVERIFY2(!other.intersects(r), qPrintable(what));
                        boxes << r;
                    }
                }
    // Proves that the loops really ran: 41 * 3 * 11 = 1353 diagrams. A new device interface or
    // meter has to be added to this sum.
    QCOMPARE(diagrams, 41 * 3 * (3 + 2 + 2 + 1 + 1 + 2)); // 41 meters, 11 device interfaces
}

void TestHelpCableDiagram::meterInterfaceRules()
{
    using cable::MeterPortRule;
    QCOMPARE(cable::Meters().size(), 41);
    QCOMPARE(cable::Meters().first(), QString("Ulvo"));
    QCOMPARE(cable::Meters().last(), QString("\"ORVEN\" Dorn/Quill"));
    // The four tallies must add up to the 41 meters: 21 + 2 + 7 + 11. Moving a meter to another
    // rule changes two of them.
    int fixed232 = 0, fixed485 = 0, free = 0, keep = 0;
    for (const QString& m : cable::Meters()) {
        switch (cable::MeterPortRuleOf(m)) {
        case MeterPortRule::FixedRs232: ++fixed232; break;
        case MeterPortRule::FixedRs485: ++fixed485; break;
        case MeterPortRule::Free: ++free; break;
        case MeterPortRule::Keep: ++keep; break;
        }
    }
    QCOMPARE(fixed232, 21);
    QCOMPARE(fixed485, 2);
    QCOMPARE(free, 7);
    QCOMPARE(keep, 11);
    QCOMPARE(cable::MeterPortRuleOf("Взлет УСРВ-5хх ц"), MeterPortRule::FixedRs232);
    QCOMPARE(cable::MeterPortRuleOf("ВКГ-2"), MeterPortRule::Keep);
    QCOMPARE(cable::DeviceInterfaces("Vanta"), (QStringList{"RS232 порт1", "RS485 порт2"}));
    // An unknown device gives an empty list rather than an error.
    QCOMPARE(cable::DeviceInterfaces("Modem"), QStringList{});
}

void TestHelpCableDiagram::rebuildReplacesEverything()
{
    TPaintSurface surface;
    TCableDiagram d(&surface);
    // Starts with the fullest case, nine wires and a converter, so that a Rebuild that only
    // overwrites slots would leave wires 3 to 8 and the converter behind.
    d.Rebuild("Sorel", "RS485 (RJ45)", "СПТ-942", "RS232");
    QCOMPARE(d.WireCount(), 9);
    d.Rebuild("Sorel", "RS232 (DB9)", "ТеРОСС", "RS232");
    QCOMPARE(d.ConnectorCount(), 2);
    QCOMPARE(d.WireCount(), 3);
    QVERIFY(!d.ConverterShown());
    d.Clear();
    QCOMPARE(d.ConnectorCount(), 0);
    QCOMPARE(d.WireCount(), 0);
    QCOMPARE(d.Height(), 20);
}

void TestHelpCableDiagram::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errPart");

    // Complete except for the output option, so that a row can add just the one mistake it is
    // about.
    const QStringList base = {"--device", "Sorel", "--interface", "RS232 (DB9)", "--meter",
                              "ТеРОСС"};
    QTest::newRow("no output") << base << 2 << "нужен ровно один из параметров --svg FILE и --png FILE";
    QTest::newRow("both outputs") << base + QStringList{"--svg", "a.svg", "--png", "a.png"} << 2
                                  << "нужен ровно один из параметров --svg FILE и --png FILE";
    // The interface "x" is wrong too, but the message must name the device: the interface can only
    // be judged once the device is known.
    QTest::newRow("unknown device")
        << QStringList{"--device", "Modem", "--interface", "x", "--meter", "ТеРОСС", "--png", "a"}
        << 2 << "неизвестное устройство Modem (устройства: \"Ulvo\", \"Enfora1318\", \"Sorel\", \"Vanta\"";
    // This interface exists for Sorel, so the check has to use the chosen device's own list.
    QTest::newRow("interface of another device")
        << QStringList{"--device", "Vanta", "--interface", "RS232 (DB9)", "--meter", "ТеРОСС",
                       "--png", "a"}
        << 2 << "неизвестный интерфейс RS232 (DB9) устройства Vanta (интерфейсы: \"RS232 порт1\", \"RS485 порт2\"";
    QTest::newRow("unknown meter")
        << QStringList{"--device", "Sorel", "--interface", "RS232 (DB9)", "--meter", "ТеРОСС-2",
                       "--png", "a"}
        << 2 << "неизвестный прибор учёта ТеРОСС-2 (приборы учёта: \"Ulvo\", \"КМ-5(РМ-5)\"";
    QTest::newRow("bad meter interface") << base + QStringList{"--meter-interface", "RS422",
                                                               "--png", "a"}
                                         << 2 << "неизвестный интерфейс прибора учёта RS422 (интерфейсы: \"RS232\", \"RS485\"";
    // A meter with a fixed interface rejects the other one, although RS485 is a valid value in
    // itself.
    QTest::newRow("fixed meter interface contradicted")
        << base + QStringList{"--meter-interface", "RS485", "--png", "a"} << 2
        << "у прибора учёта ТеРОСС только интерфейс RS232";
    QTest::newRow("missing meter") << QStringList{"--device", "Sorel", "--interface",
                                                  "RS232 (DB9)", "--png", "a"}
                                   << 2 << "нужен параметр --meter";
    QTest::newRow("dangling option") << base + QStringList{"--png"} << 2 << "нет значения параметра --png";
    // The output option is missing here as well, so an unknown word has to be reported before the
    // check for --svg and --png.
    QTest::newRow("stray word") << base + QStringList{"extra"} << 2 << "неизвестный параметр extra";
    QTest::newRow("an option twice") << base + QStringList{"--png", "a", "--png", "b"} << 2
                                     << "параметр --png указан дважды";
}

void TestHelpCableDiagram::cli()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, errPart);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QTemporaryDir dir;
    // Rows pass relative names such as "a" and "a.svg". With the empty temporary directory as the
    // current one, a file written in spite of the error is found by the last check.
    QDir::setCurrent(dir.path());
    QCOMPARE(RunCableCli(args, out, err), code);
    QVERIFY2(errText.contains(errPart), qPrintable(errText));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestHelpCableDiagram::cliWritesImageOfPaintBoxSize()
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int height;
    };
    // The three cases cover a meter interface left out, one that is freely chosen, and one that
    // repeats the interface the meter is fixed to, which is accepted.
    const QList<Case> cases = {
        {{"--device", "Vanta", "--interface", "RS232 порт1", "--meter", "СПТ-941"}, 342},
        {{"--device", "Sorel", "--interface", "RS232 (RJ45)", "--meter", "Ulvo",
          "--meter-interface", "RS485"},
         212},
        {{"--device", "Sorel", "--interface", "RS232 (DB9)", "--meter", "ТеРОСС",
          "--meter-interface", "RS232"},
         236},
    };
    for (const Case& c : cases) {
        const QString png = dir.filePath("cable.png");
        const QString svg = dir.filePath("cable.svg");
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // Two runs are needed because the command takes exactly one output option. The names
        // repeat, so later cases also overwrite existing files.
        QCOMPARE(RunCableCli(c.args + QStringList{"--png", png}, out, err), 0);
        QCOMPARE(RunCableCli(c.args + QStringList{"--svg", svg}, out, err), 0);
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
        const QImage img(png);
        QCOMPARE(img.size(), QSize(988, c.height));
        // Drawn: black connector outlines on white.
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white));
        // The device connector starts at x 10 and y 10, and even the four-pin one reaches down to
        // 106, so (10, 50) lies on the left outline in each case.
        QCOMPARE(img.pixelColor(10, 50), QColor(Qt::black));
        QFile f(svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("<svg"));
        // The SVG must carry the same pixel size as the PNG, so that both formats show the same
        // area.
        QVERIFY(text.contains(QString("viewBox=\"0 0 988 %1\"").arg(c.height).toUtf8()));
    }
}

void TestHelpCableDiagram::cliWriteFailureLeavesNothing()
{
    QTemporaryDir dir;
    // The parent directories do not exist and must not be created, which makes the write fail
    // while the arguments are valid. That is why the code is 1 here and 2 in the argument errors.
    const QString target = dir.filePath("missing/sub/cable.png");
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(RunCableCli({"--device", "Sorel", "--interface", "RS232 (DB9)", "--meter", "ТеРОСС",
                          "--png", target},
                         out, err),
             1);
    // The text must go on after the colon with a reason, which depends on the system and is
    // therefore not compared.
    QVERIFY2(errText.startsWith("cable: не удалось записать " + target + ": "), qPrintable(errText));
    QVERIFY(!QFile::exists(target));
}

// Supplies main(), so this file builds into its own program. The class with Q_OBJECT is defined in
// a .cpp, which is why its moc file is included at the end.
QTEST_MAIN(TestHelpCableDiagram)
#include "test_help_cable_diagram.moc"
