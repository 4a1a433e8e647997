// Diagram engine: shape geometry, hit tests, connectors, wires, highlight.
#include "paint_connect_groups.h"
#include "paint_element.h"
#include "paint_group_elements.h"
#include "paint_port.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

// Checks the diagram engine from the bottom up: single boxes and lines first, then connectors
// built from them, then wires that join pin groups of two connectors. Each test makes its own
// TPaintSurface and hands its address to the shapes, so no state passes from one test to the next.
// Most checks read the shapes' public coordinates and colours; the tests that paint lend the
// surface a QPainter through Canvas and take it back afterwards. In the hover tests a wire and its
// connectors act on the same groups, and the groups' Active flag settles which of them may change
// the colours.
class TestHelpPaint : public QObject {
    Q_OBJECT
private slots:
    void boxStoresCornersFromSize();
    void hitTest_data();
    void hitTest();
    void slantedBoundIsNotScaledByLength();
    void portGeometry_data();
    void portGeometry();
    void portNamesAndEmptyBoxes();
    void findGroup();
    void hopRouting_data();
    void hopRouting();
    void wireHoverLightsPinsAndRestores();
    void connectorHoverLeavesWirePinsAlone();
    void multiLineTextIsCentredAsBlock();
};

void TestHelpPaint::boxStoresCornersFromSize()
{
    TPaintSurface s;
    // A box is given by its width and height, and the constructor turns them into the opposite
    // corner: 10 + 70 = 80 and 20 + 216 = 236. The line further down gets the same four numbers
    // but keeps the last two as its end point.
    TElement box(&s, Qt::black, 10, 20, 70, 216, TElement::KindBox, "x", 1, psSolid);
    QCOMPARE(box.X2, 80);
    QCOMPARE(box.Y2, 236);
    QCOMPARE(box.PenWidth, 1);
    QCOMPARE(box.HighlightColor, QColor(0, 255, 0));
    // Color is what is shown now, and the creation colour is kept apart from it. Writing red first
    // shows that Unhighlight does not bring back the colour found before Highlight.
    box.Color = Qt::red;
    box.Highlight();
    QCOMPARE(box.Color, QColor(0, 255, 0));
    box.Unhighlight();
    QCOMPARE(box.Color, QColor(Qt::black)); // back to the colour given at creation

    TElement line(&s, Qt::black, 10, 20, 70, 216, TElement::KindLine, "", 0, psSolid);
    QCOMPARE(line.X2, 70);
    QCOMPARE(line.Y2, 216);
}

// Qt Test calls this before hitTest and then runs that test once per row, taking the << values in
// column order. The QRect merely carries four constructor arguments, so its width and height are a
// size for kind 1 and an end point for kind 0.
void TestHelpPaint::hitTest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("coords"); // x1, y1, x2/width, y2/height as given to Create
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");

    const QRect box(10, 10, 40, 20); // corners (10,10)-(50,30)
    QTest::newRow("box top-left corner") << 1 << box << 1 << QPoint(10, 10) << true;
    QTest::newRow("box bottom-right corner") << 1 << box << 1 << QPoint(50, 30) << true;
    QTest::newRow("box right border") << 1 << box << 1 << QPoint(50, 20) << true;
    QTest::newRow("box just outside right") << 1 << box << 1 << QPoint(51, 20) << false;
    QTest::newRow("box just above") << 1 << box << 1 << QPoint(20, 9) << false;

    // Lines: the rect carries start (x, y) and end (width, height) points.
    const QRect hor(100, 50, 200, 50);
    // A straight line is hit up to and including its pen width: with pen 5, 5 px off is a hit and
    // 6 px a miss. The tolerance does not lengthen the line, so x = 201 misses although the line
    // ends at 200.
    QTest::newRow("horizontal on line") << 0 << hor << 5 << QPoint(150, 50) << true;
    QTest::newRow("horizontal 5 above") << 0 << hor << 5 << QPoint(150, 45) << true;
    QTest::newRow("horizontal 5 below") << 0 << hor << 5 << QPoint(150, 55) << true;
    QTest::newRow("horizontal 6 below") << 0 << hor << 5 << QPoint(150, 56) << false;
    QTest::newRow("horizontal pen 1, 2 below") << 0 << hor << 1 << QPoint(150, 52) << false;
    QTest::newRow("horizontal past end") << 0 << hor << 5 << QPoint(201, 50) << false;
    const QRect horRev(200, 50, 100, 50);
    // This line runs from 200 back to 100. Its left end must still be hit, so the range check
    // cannot rely on the start being the smaller x.
    QTest::newRow("horizontal reversed") << 0 << horRev << 5 << QPoint(100, 53) << true;

    const QRect ver(30, 200, 30, 100);
    QTest::newRow("vertical within pen") << 0 << ver << 5 << QPoint(35, 150) << true;
    QTest::newRow("vertical outside pen") << 0 << ver << 5 << QPoint(36, 150) << false;
    QTest::newRow("vertical beyond end") << 0 << ver << 5 << QPoint(30, 99) << false;

    const QRect sl(0, 0, 100, 50);
    // C is the cross product |dy * (px - x1) - dx * (py - y1)|, here with dy = 50 and dx = 100, so
    // this point gives 50*50 - 100*25 = 0. A hit needs both C of at most 1000 and a point inside
    // the line's bounding rectangle.
    QTest::newRow("slanted on line") << 0 << sl << 5 << QPoint(50, 25) << true;
    // C = |50*60 - 100*25| = 500
    QTest::newRow("slanted near line") << 0 << sl << 5 << QPoint(60, 25) << true;
    // C = |50*70 - 100*25| = 1000: bound included
    QTest::newRow("slanted at bound") << 0 << sl << 5 << QPoint(70, 25) << true;
    // C = |50*71 - 100*25| = 1050
    QTest::newRow("slanted over bound") << 0 << sl << 5 << QPoint(71, 25) << false;
    // On the line's extension: C = 0 but outside the bounding rectangle
    QTest::newRow("slanted extension") << 0 << sl << 5 << QPoint(102, 51) << false;
    const QRect slUp(100, 0, 0, 50); // falling to the left
    QTest::newRow("slanted reversed bounds") << 0 << slUp << 5 << QPoint(50, 25) << true;

    // The point lies well inside the box, so the miss comes from the kind alone: 2 is neither a
    // line nor a box.
    QTest::newRow("unknown kind") << 2 << box << 1 << QPoint(20, 20) << false;
}

void TestHelpPaint::hitTest()
{
    QFETCH(int, kind);
    QFETCH(QRect, coords);
    QFETCH(int, penWidth);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    TPaintSurface s;
    TElement e(&s, Qt::black, coords.x(), coords.y(), coords.width(), coords.height(), kind, "",
               0, psSolid);
    // The constructor takes no pen width, so it has to be set before HitTest, whose tolerance for
    // straight lines depends on it.
    e.PenWidth = penWidth;
    QCOMPARE(e.HitTest(point.x(), point.y()), hit);
}

void TestHelpPaint::slantedBoundIsNotScaledByLength()
{
    // A long slanted line accepts only points very close to it: one pixel off
    // a 1000 px long line already gives a cross product of about 1000.
    TPaintSurface s;
    TElement longLine(&s, Qt::black, 0, 0, 1000, 10, TElement::KindLine, "", 0, psSolid);
    longLine.PenWidth = 5;
    // On the line C is 10*500 - 1000*5 = 0. With dx = 1000 each pixel up or down adds 1000 to C,
    // so the next point, 2 px lower, is already over the bound.
    QVERIFY(longLine.HitTest(500, 5));
    QVERIFY(!longLine.HitTest(500, 7)); // |10*500 - 1000*7| = 2000
    // A short one is lenient: 10 px off a 20 px line is still a hit.
    TElement shortLine(&s, Qt::black, 0, 0, 20, 100, TElement::KindLine, "", 0, psSolid);
    // At x = 10 this line is at y = 50, so the point is 10 px too high. With dx = 20 a vertical
    // pixel adds just 20 to C, and 200 stays far below the bound.
    QVERIFY(shortLine.HitTest(10, 40)); // |100*10 - 20*40| = 200
}

// Pins zigzag in two columns: odd ones start at the base line, even ones one pin width further
// out, 79 + 24 = 103. Names share one column 10 px past the outer pins, 103 + 24 + 10 = 137, and
// end at 137 + 53 = 190. Mirrored, the same steps go left: 909 - 24 = 885, 885 - 24 = 861 and 861
// - 10 - 53 = 798.
void TestHelpPaint::portGeometry_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("bodyLeft");
    QTest::addColumn<QList<int>>("pinLefts");   // pins 1..4
    QTest::addColumn<int>("nameLeft");
    QTest::addColumn<QPoint>("topLeft0");
    QTest::addColumn<QPoint>("bottomRight0");

    // Body 10..80, pin base line 79, pins 24 wide, name box 53 x 23.
    QTest::newRow("pins right") << false << 10 << 10 << QList<int>{79, 103, 79, 103} << 137
                                << QPoint(79, 10) << QPoint(190, 33);
    // x is the body's right edge: body 908..978, base line 909.
    QTest::newRow("pins left") << true << 978 << 908 << QList<int>{885, 861, 885, 861} << 798
                               << QPoint(798, 10) << QPoint(909, 34);
}

void TestHelpPaint::portGeometry()
{
    QFETCH(bool, mirrored);
    QFETCH(int, x);
    QFETCH(int, bodyLeft);
    QFETCH(QList<int>, pinLefts);
    QFETCH(int, nameLeft);
    QFETCH(QPoint, topLeft0);
    QFETCH(QPoint, bottomRight0);

    TPaintSurface s;
    const TTextPin labels[] = {{1, "RX"}};
    TPaintPort port(&s, 4, labels, 1, x, 10, mirrored, "Vanta\nRS232", Qt::black, 70, 24, 24);
    QCOMPARE(port.Height, 96);
    QCOMPARE(port.Elements[0]->X1, bodyLeft);
    QCOMPARE(port.Elements[0]->X2, bodyLeft + 70);
    QCOMPARE(port.Elements[0]->Y2, 106);
    QCOMPARE(port.Elements[0]->TextOrientation, 1);
    QCOMPARE(port.Elements[0]->PenWidth, 2);
    // For n pins, slot 0 holds the body, slots 1 to n the pin boxes and slots n + 1 to 2n the
    // names. With n = 4, pin 1 is Elements[1], its name is Elements[5], and slot 9 is the first
    // free one. Groups count from 0, so Groups[i] belongs to pin i + 1.
    for (int i = 0; i < 4; ++i) {
        const TElement& pin = *port.Elements[i + 1];
        QCOMPARE(pin.X1, pinLefts[i]);
        QCOMPARE(pin.Y1, 10 + 24 * i);
        QCOMPARE(pin.X2 - pin.X1, 24);
        QCOMPARE(pin.Text, QString::number(i + 1));
        QCOMPARE(pin.PenWidth, 2);
        const TElement& name = *port.Elements[4 + i + 1];
        QCOMPARE(name.X1, nameLeft);
        QCOMPARE(name.X2 - name.X1, 53);
        QCOMPARE(name.Y2 - name.Y1, 23);
        QCOMPARE(name.PenWidth, 1);
        QCOMPARE(port.Groups[i]->Mirrored, mirrored);
        QCOMPARE(port.Groups[i]->Count, 2);
    }
    // TopLeft matches the left box of the pair and BottomRight the right one. With pins right that
    // is the name box, so the bottom is 10 + 23 = 33; mirrored it is the pin box, so the bottom is
    // 10 + 24 = 34.
    QCOMPARE(port.Groups[0]->TopLeft, topLeft0);
    QCOMPARE(port.Groups[0]->BottomRight, bottomRight0);
    // Slots past the last used one stay null, so a loop over the whole array must test each
    // pointer or stop at the pin count.
    for (int k = 9; k < TPaintPort::ElementSlots; ++k)
        QVERIFY(!port.Elements[k]);
    for (int g = 4; g < TPaintPort::MaxPins; ++g)
        QVERIFY(!port.Groups[g]);
}

void TestHelpPaint::portNamesAndEmptyBoxes()
{
    TPaintSurface s;
    // Labels in any order; pins 1, 4, 6, 9 have none.
    const TTextPin labels[] = {{8, "CTS"}, {2, "RX"}, {5, "GND"}, {3, "TX"}, {7, "RTS"}};
    TPaintPort port(&s, 9, labels, 5, 10, 10, false, "DB9\nRS232", Qt::black, 70, 24, 24);
    QStringList names;
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(port.Elements[i + 1]->Text, QString::number(i + 1));
        QVERIFY(port.Elements[9 + i + 1]); // every pin has its name box, empty or not
        names << port.Elements[9 + i + 1]->Text;
        QCOMPARE(port.Groups[i]->Text, names.last());
    }
    QCOMPARE(names, (QStringList{"", "RX", "TX", "", "GND", "", "RTS", "CTS", ""}));

    // Drawing on an image uses every slot without trouble.
    QImage img(300, 260, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The surface borrows the painter through a plain pointer. Locals are destroyed in reverse
    // order, the painter before the port and the surface, so Canvas is cleared first to keep it
    // from pointing at a dead painter.
    s.Canvas = &p;
    port.Draw();
    s.Canvas = nullptr;
}

void TestHelpPaint::findGroup()
{
    TPaintSurface s;
    const TTextPin labels[] = {{6, "PWR"}, {3, "PWR"}, {8, "(PWR)"}};
    TPaintPort port(&s, 9, labels, 3, 10, 10, false, "DB9", Qt::black, 70, 24, 24);
    // Pin 6 comes first in labels, yet the search goes by pin number and finds pin 3, which is
    // Groups[2].
    QCOMPARE(port.FindGroup("PWR"), port.Groups[2].get()); // the lower pin number
    QCOMPARE(port.FindGroup("(PWR)"), port.Groups[7].get());
    QCOMPARE(port.FindGroup("pwr"), nullptr);              // case-sensitive
    QCOMPARE(port.FindGroup(""), nullptr);                 // pins without names never match
    // PinGroup counts pins from 1, so pin 9 is Groups[8]. Numbers outside 1 to 9 give null instead
    // of reading past the pins in use.
    QCOMPARE(port.PinGroup(9), port.Groups[8].get());
    QCOMPARE(port.PinGroup(10), nullptr);
    QCOMPARE(port.PinGroup(0), nullptr);
}

// A wire leaves each connector by a level stub of 25 px plus the offset, and a third line joins
// the stub ends: with offset 20, 190 + 45 = 235 and 798 - 45 = 753. The height is the whole-number
// middle of the group: pin 2 spans 34 to 57, and (34 + 57) / 2 = 45. On the same side both stubs
// end at x = 225, so the joining line is vertical.
void TestHelpPaint::hopRouting_data()
{
    QTest::addColumn<bool>("mirroredB");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<QLine>>("segments");

    // Pin 2 of a connector at (10,10), pins right: attachment (190, 45).
    // Pin 3 of a connector at x 978 mirrored: attachment (798, 70).
    QTest::newRow("facing, no offset")
        << true << 0
        << QList<QLine>{QLine(190, 45, 215, 45), QLine(215, 45, 773, 70), QLine(773, 70, 798, 70)};
    QTest::newRow("facing, offset 20")
        << true << 20
        << QList<QLine>{QLine(190, 45, 235, 45), QLine(235, 45, 753, 70), QLine(753, 70, 798, 70)};
    // Pin 3 of a second connector on the left at y 300: attachment (190, 359).
    QTest::newRow("same side")
        << false << 10
        << QList<QLine>{QLine(190, 45, 225, 45), QLine(225, 45, 225, 359), QLine(225, 359, 190, 359)};
}

void TestHelpPaint::hopRouting()
{
    QFETCH(bool, mirroredB);
    QFETCH(int, offset);
    QFETCH(QList<QLine>, segments);

    TPaintSurface s;
    TPaintPort a(&s, 9, nullptr, 0, 10, 10, false, "A", Qt::black, 70, 24, 24);
    TPaintPort b(&s, 9, nullptr, 0, mirroredB ? 978 : 10, mirroredB ? 10 : 300, mirroredB, "B",
                 Qt::black, 70, 24, 24);
    // The order sets the direction: the first line starts at the first group and the last line
    // ends at the second. The groups belong to the ports, which are declared before the wire and
    // so outlive it.
    TPaintGroupElements* groups[] = {a.Groups[1].get(), b.Groups[2].get()};
    TPaintConnectGroups wire(&s, groups, 2, Qt::blue, offset, psDash);
    QCOMPARE(wire.LineCount, 3);
    QCOMPARE(wire.LineWidth, 5);
    for (int k = 0; k < 3; ++k) {
        const TElement& l = *wire.Lines[k];
        QCOMPARE(QLine(l.X1, l.Y1, l.X2, l.Y2), segments[k]);
        QCOMPARE(l.Kind, int(TElement::KindLine));
        QCOMPARE(l.PenWidth, 5);
        QCOMPARE(l.PenStyle, int(psDash));
        QCOMPARE(l.Color, QColor(Qt::blue));
    }
    QVERIFY(!wire.Lines[3]);

    // The count decides, not the array: with one group there is no pair to join, so no line is
    // made.
    TPaintConnectGroups single(&s, groups, 1, Qt::blue, 0, psSolid);
    QCOMPARE(single.LineCount, 0);
    for (const auto& l : single.Lines)
        QVERIFY(!l);
}

namespace {
// True when all boxes of the group show their highlight colour. GroupBase is the matching check
// for the creation colour; a group with Count 0 would pass both.
bool GroupLit(const TPaintGroupElements& g)
{
    for (int i = 0; i < g.Count; ++i)
        if (g.Elements[i]->Color != g.Elements[i]->HighlightColor)
            return false;
    return true;
}
bool GroupBase(const TPaintGroupElements& g)
{
    for (int i = 0; i < g.Count; ++i)
        if (g.Elements[i]->Color != g.Elements[i]->BaseColor)
            return false;
    return true;
}
bool WireLit(const TPaintConnectGroups& w)
{
    for (int k = 0; k < w.LineCount; ++k)
        if (w.Lines[k]->Color != QColor(0, 255, 0))
            return false;
    return true;
}
} // namespace

void TestHelpPaint::wireHoverLightsPinsAndRestores()
{
    TPaintSurface s;
    int repaints = 0;
    s.OnRepaint = [&] { ++repaints; };
    TPaintPort a(&s, 4, nullptr, 0, 10, 10, false, "A", Qt::black, 70, 24, 24);
    TPaintPort b(&s, 4, nullptr, 0, 978, 10, true, "B", Qt::black, 70, 24, 24);
    TPaintGroupElements* groups[] = {a.Groups[0].get(), b.Groups[3].get()};
    // The wire's own green differs from the highlight green (0, 255, 0), so the lit and the normal
    // state can be told apart.
    TPaintConnectGroups wire(&s, groups, 2, QColor(0, 128, 0), 0, psSolid);

    // Middle of the first stub (190,21)-(215,21).
    QVERIFY(wire.MouseMove(200, 23));
    QVERIFY(WireLit(wire));
    QVERIFY(GroupLit(*a.Groups[0]) && GroupLit(*b.Groups[3]));
    // Lighting pins through the wire also clears Active, which takes them out of the connector's
    // own hover. The next calls need this: x = 200 is right of a's name boxes, which end at 190,
    // so a.MouseMove would otherwise turn pin 1 off again.
    QVERIFY(!a.Groups[0]->Active && !b.Groups[3]->Active);
    QVERIFY(GroupBase(*a.Groups[1]));
    // Three lines and four boxes changed colour, but the surface was asked to repaint once.
    QCOMPARE(repaints, 1);

    // The connectors' own hover must not switch the wire's pins off.
    a.MouseMove(200, 23);
    b.MouseMove(200, 23);
    QVERIFY(GroupLit(*a.Groups[0]) && GroupLit(*b.Groups[3]));

    // Away: everything back to its own colour in the same pass.
    QVERIFY(!wire.MouseMove(500, 400));
    QCOMPARE(wire.Lines[1]->Color, QColor(0, 128, 0));
    QVERIFY(GroupBase(*a.Groups[0]) && GroupBase(*b.Groups[3]));
    QVERIFY(a.Groups[0]->Active && b.Groups[3]->Active);

    // Hovering a joined pin lights the whole wire too.
    QVERIFY(wire.MouseMove(870, 90)); // pin 4 box of b: 861..885 x 82..106
    QVERIFY(WireLit(wire));
}

// No wire is built here. Clearing Active by hand puts a group into the state in which a lit wire
// leaves its pins.
void TestHelpPaint::connectorHoverLeavesWirePinsAlone()
{
    TPaintSurface s;
    TPaintPort a(&s, 4, nullptr, 0, 10, 10, false, "A", Qt::black, 70, 24, 24);
    // A free pin under the mouse lights by itself, and only it.
    QVERIFY(!a.MouseMove(150, 40)); // name box of pin 2
    QVERIFY(GroupLit(*a.Groups[1]));
    QVERIFY(GroupBase(*a.Groups[0]));
    // An inactive group is skipped altogether.
    a.Groups[2]->Active = false;
    // The mouse then goes to (0, 0), over no box. Pin 2 is still active and falls back to its own
    // colour, while pin 3 is skipped and keeps the highlight.
    a.Groups[2]->HighlightAll();
    a.MouseMove(0, 0);
    QVERIFY(GroupLit(*a.Groups[2]));
    QVERIFY(GroupBase(*a.Groups[1]));
}

void TestHelpPaint::multiLineTextIsCentredAsBlock()
{
    // Horizontal box 200 x 120 with two lines: ink in two bands, and the
    // block as a whole centred vertically.
    TPaintSurface s;
    // White on a white image, so the dark pixels counted below are those of the text. The letter
    // has no detached parts, so each text line gives one unbroken band of rows.
    TElement box(&s, Qt::white, 0, 0, 200, 120, TElement::KindBox, "ЖЖЖ\nЖЖЖ", 0, psSolid);
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::white);
    s.Canvas = &p;
    box.Draw();
    s.Canvas = nullptr;
    p.end();

    std::vector<int> inkRows;
    int minX = 200, maxX = -1;
    // Rows are visited from top to bottom and noted once, so inkRows is sorted without duplicates.
    // A jump of more than 1 between neighbours then marks a new band: rows 30, 31, 60, 61 make
    // two.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (inkRows.empty() || inkRows.back() != y)
                    inkRows.push_back(y);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    QVERIFY(!inkRows.empty());
    int bands = 1;
    for (size_t i = 1; i < inkRows.size(); ++i)
        if (inkRows[i] != inkRows[i - 1] + 1)
            ++bands;
    QCOMPARE(bands, 2);
    // Both values are empty rows, above and below the ink, with 119 as the last row. The few
    // pixels of tolerance leave room for font metrics.
    const int top = inkRows.front(), bottom = 119 - inkRows.back();
    QVERIFY2(std::abs(top - bottom) <= 6, qPrintable(QString("%1 vs %2").arg(top).arg(bottom)));
    QVERIFY(std::abs(minX - (199 - maxX)) <= 2);

    // Vertical text reads upwards: its ink is taller than wide.
    TElement vbox(&s, Qt::white, 0, 0, 120, 200, TElement::KindBox, "ЖЖЖЖЖ", 1, psSolid);
    QImage vimg(120, 200, QImage::Format_RGB32);
    vimg.fill(Qt::white);
    QPainter vp(&vimg);
    s.Canvas = &vp;
    vbox.Draw();
    s.Canvas = nullptr;
    vp.end();
    // Starts as a null rectangle; uniting that with the first dark pixel gives just the pixel, so
    // no corner at (0, 0) creeps into the bounds.
    QRect ink;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(vimg.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(ink.height() > 2 * ink.width());
    QVERIFY(std::abs(ink.center().y() - 100) <= 3);
    QVERIFY(std::abs(ink.center().x() - 60) <= 4);
}

// Supplies main() with the application object that font and text drawing need. The .moc include
// has to follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestHelpPaint)
#include "test_help_paint.moc"
