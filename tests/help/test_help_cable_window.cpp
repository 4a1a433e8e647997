// Cable help window: list behaviour, converter label, sizing, hover, close.
#include "help_cable_unit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Imitates a user's choice. setCurrentIndex() alone does not emit activated(), so the signal is
// sent by hand, after the index is set because a handler may read it. A failed check here only
// leaves this helper; the test is marked failed but runs on.
void Choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

QStringList Items(const QComboBox* box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

// Calls the paint handler directly on a white image of the paint box's size, so drawing can be
// examined without showing the window.
QImage Render(TfHelpCable& w)
{
    QImage img(w.PaintBox1->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    w.PaintBox1Paint(p);
    return img;
}

// Counts exact matches only; a blended pixel at the edge of a line is not included.
int CountColour(const QImage& img, const QColor& c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

// The highlight colour. It differs from the green wire, which is (0, 128, 0), so a count of lit
// pixels never includes a wire at rest.
const QColor kLit(0, 255, 0);

} // namespace

// Each test builds its own window, so choices do not carry over between tests. Most steps go
// through Choose() and then read the window's public widgets and its Diagram; hovering is tested
// with real mouse events once and with direct handler calls elsewhere.
class TestHelpCableWindow : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void deviceChoiceFillsInterfacesWithoutRebuild();
    void meterChoiceSetsInterfaceList();
    void converterLabelAndHeight();
    void hoverLightsWireAndPinsThenRestores();
    void hoverOnFreePinLightsOnlyIt();
    void hoverKeepsSharedPinLit_data();
    void hoverKeepsSharedPinLit();
    void listsShowTheirLongestItem_data();
    void listsShowTheirLongestItem();
    void closeFreesDiagramButKeepsChoices();
    void saveScheme();
    void typingCyrillicChoosesDevice();
};

void TestHelpCableWindow::startState()
{
    TfHelpCable w;
    QCOMPARE(w.windowTitle(), QString("Справка: расшивки кабелей"));
    QCOMPARE(w.cbDevice->currentIndex(), -1);
    QCOMPARE(w.cbPribor->currentIndex(), -1);
    QCOMPARE(Items(w.cbDevice),
             (QStringList{"Ulvo", "Enfora1318", "Sorel", "Vanta", "Dorn/Quill", "ПК"}));
    QCOMPARE(w.cbPribor->count(), 41);
    QCOMPARE(Items(w.cbPriborPort), (QStringList{"RS232", "RS485"}));
    // isHidden() is used because the window is not shown: isVisible() would be false for each
    // child and prove nothing.
    QVERIFY(w.cbDevPort->isHidden() && w.Label4->isHidden());
    QVERIFY(w.cbPriborPort->isHidden() && w.Label5->isHidden());
    QVERIFY(w.Label2->isHidden());
    QCOMPARE(w.Label1->text(), QString("--Устройсво--"));
    QCOMPARE(w.Label3->text(), QString("--Прибор учета--"));
    QCOMPARE(w.PaintBox1->height(), 20);
    QCOMPARE(w.PaintBox1->width(), 988);
    QCOMPARE(w.PaintBox1->x(), w.cbDevice->x());
    QCOMPARE(w.cbDevice->x(), 20);
    // The lists sit at the two ends of the paint box, 20 px from the edges.
    QCOMPARE(w.cbPribor->x() + w.cbPribor->width(), w.PaintBox1->x() + w.PaintBox1->width());
    // The paint box spans 20 to 1008, so with the same 20 px on the right the window is 1028 wide.
    QCOMPARE(w.width() - (w.cbPribor->x() + w.cbPribor->width()), 20);
    QCOMPARE(w.PaintBox1->y() - (w.cbDevice->y() + w.cbDevice->height()), 60);
    // Stays false until the first rebuild.
    QVERIFY(!w.DrawDiagram);
    // Painting and hovering do nothing before the first rebuild.
    w.PaintBox1MouseMove(100, 100);
    QCOMPARE(CountColour(Render(w), Qt::black), 0);
}

void TestHelpCableWindow::deviceChoiceFillsInterfacesWithoutRebuild()
{
    TfHelpCable w;
    Choose(w.cbDevice, "Sorel");
    Choose(w.cbDevPort, "RS232 (DB9)");
    Choose(w.cbPribor, "ТеРОСС");
    QCOMPARE(w.Diagram.WireCount(), 3);
    // Kept to show below that a device choice alone does not resize the paint box.
    const int height = w.PaintBox1->height();

    Choose(w.cbDevice, "Vanta");
    QVERIFY(w.cbDevPort->isVisible() || !w.cbDevPort->isHidden());
    QVERIFY(!w.Label4->isHidden());
    QCOMPARE(Items(w.cbDevPort), (QStringList{"RS232 порт1", "RS485 порт2"}));
    // No interface is preselected, which is why the diagram cannot be rebuilt yet.
    QCOMPARE(w.cbDevPort->currentIndex(), -1);
    // The previous diagram stays until an interface or a meter is chosen.
    QCOMPARE(w.Diagram.WireCount(), 3);
    QCOMPARE(w.Diagram.PortSlots[0]->Caption, QString("DB9\nRS232"));
    QCOMPARE(w.PaintBox1->height(), height);

    Choose(w.cbDevPort, "RS232 порт1");
    // The caption is the telling check here, since both the old and the new diagram have three
    // wires.
    QCOMPARE(w.Diagram.PortSlots[0]->Caption, QString("Vanta\nRS232"));
    QCOMPARE(w.Diagram.WireCount(), 3);
}

void TestHelpCableWindow::meterChoiceSetsInterfaceList()
{
    // One row per meter choice with the text and the enabled state its interface list must show.
    // An empty text means that nothing is selected.
    struct Step {
        const char* meter;
        const char* port; // expected text
        bool enabled;
    };
    // Each step follows the previous one in the same window.
    const Step steps[] = {
        {"ВКТ-5", "RS232", false},
        {"СКМ-2", "RS232", false},           // left as it was
        {"КМ-5(РМ-5)", "RS485", false},
        {"ТЭМ-104", "", true},
        {"Пульсар 2М", "", true},            // left as it was
        {"Turbo Flou GFG-F", "RS485", false},
        {"МКТС", "", true},
        {"\"ORVEN\" Dorn/Quill", "RS232", false},
        {"Взлет РСЛ-212", "RS232", false},
    };
    // The window is shared by the steps on purpose: СКМ-2 and Пульсар 2М keep whatever the meter
    // before them left, so the first stays fixed at RS232 and the second stays empty and enabled.
    TfHelpCable w;
    for (const Step& s : steps) {
        Choose(w.cbPribor, QString::fromUtf8(s.meter));
        QVERIFY(!w.cbPriborPort->isHidden() && !w.Label5->isHidden());
        QCOMPARE(w.cbPriborPort->currentText(), QString::fromUtf8(s.port));
        QCOMPARE(w.cbPriborPort->isEnabled(), s.enabled);
    }

    // A kept selection feeds the next diagram: ВКГ-2 after an RS485 choice.
    Choose(w.cbPribor, "ТЭМ-106");
    Choose(w.cbPriborPort, "RS485");
    Choose(w.cbDevice, "Sorel");
    Choose(w.cbDevPort, "RS232 (DB9)");
    // This meter keeps the RS485 chosen for ТЭМ-106. With an RS232 device that draws the
    // converter, while the five wires still run straight from device to meter.
    Choose(w.cbPribor, "ВКГ-2");
    QCOMPARE(w.cbPriborPort->currentText(), QString("RS485"));
    QVERIFY(w.Diagram.ConverterShown());
    QVERIFY(!w.Label2->isHidden());
    QCOMPARE(w.Diagram.WireCount(), 5);
}

void TestHelpCableWindow::converterLabelAndHeight()
{
    struct Case {
        const char* device;
        const char* devPort;
        const char* meter;
        const char* meterPort; // nullptr: left to the meter's rule
        bool converter;
        int height;
    };
    const Case cases[] = {
        {"Sorel", "RS232 (RJ45)", "Ulvo", "RS485", true, 212},
        {"Sorel", "RS232 (DB9)", "ТеРОСС", nullptr, false, 236},
        {"Vanta", "RS232 порт1", "СПТ-941", nullptr, false, 342},
        {"Dorn/Quill", "RS485 (RJ45)", "ТеРОСС", nullptr, true, 236},
    };
    TfHelpCable w;
    // Reusing one window makes the label disappear and return: it is shown, hidden twice and shown
    // again. The height also has to shrink, from 342 to 236 in the last step.
    for (const Case& c : cases) {
        Choose(w.cbDevice, QString::fromUtf8(c.device));
        Choose(w.cbDevPort, QString::fromUtf8(c.devPort));
        Choose(w.cbPribor, QString::fromUtf8(c.meter));
        // Only a meter with a free interface needs this choice; for the others the meter choice
        // already settles it.
        if (c.meterPort)
            Choose(w.cbPriborPort, QString::fromUtf8(c.meterPort));
        QCOMPARE(!w.Label2->isHidden(), c.converter);
        QCOMPARE(w.PaintBox1->height(), c.height);
        QCOMPARE(w.PaintBox1->width(), 988);
        // The window grows with the paint box, 10 px below it.
        QCOMPARE(w.height(), w.PaintBox1->y() + c.height + 10);
    }
}

void TestHelpCableWindow::hoverLightsWireAndPinsThenRestores()
{
    TfHelpCable w;
    Choose(w.cbDevice, "Sorel");
    Choose(w.cbDevPort, "RS232 (DB9)");
    Choose(w.cbPribor, "ТеРОСС");
    w.show();
    // Real mouse events are sent to the paint box below, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The reference picture for the restore check, taken while nothing is lit.
    const QImage before = Render(w);
    QCOMPARE(CountColour(before, kLit), 0);

    // A point on each segment of the blue wire (pin 3 -> meter TX).
    // Device pin 3: attachment (190, 69); meter pin 3: (798, 70).
    const QPoint onSegments[] = {{200, 69}, {500, 70}, {785, 72}};
    // Slot 1 holds the blue wire, after the green one in slot 0. Groups[2] is pin 3 on both
    // connectors, the two ends of this wire.
    TPaintConnectGroups* blue = w.Diagram.WireSlots[1].get();
    TPaintGroupElements* devPin = w.Diagram.PortSlots[0]->Groups[2].get();
    TPaintGroupElements* meterPin = w.Diagram.PortSlots[3]->Groups[2].get();
    for (const QPoint& pt : onSegments) {
        QTest::mouseMove(w.PaintBox1, pt);
        // Hitting one segment must light all three of them, not just the one under the mouse.
        QCOMPARE(blue->Lines[0]->Color, kLit);
        QCOMPARE(blue->Lines[1]->Color, kLit);
        QCOMPARE(blue->Lines[2]->Color, kLit);
        for (auto* g : {devPin, meterPin})
            for (int i = 0; i < g->Count; ++i)
                QCOMPARE(g->Elements[i]->Color, kLit);
        // Other wires and pins stay as they are.
        QCOMPARE(w.Diagram.WireSlots[0]->Lines[1]->Color, QColor(0, 128, 0));
        QCOMPARE(w.Diagram.PortSlots[0]->Groups[1]->Elements[0]->Color, QColor(Qt::black));
        QVERIFY(CountColour(Render(w), kLit) > 0);

        // Away from everything: one move restores wire and pins together.
        QTest::mouseMove(w.PaintBox1, QPoint(600, 200));
        // The wire returns to its own blue and not to black, unlike the pins.
        QCOMPARE(blue->Lines[1]->Color, QColor(0, 0, 255));
        for (auto* g : {devPin, meterPin}) {
            QVERIFY(g->Active);
            for (int i = 0; i < g->Count; ++i)
                QCOMPARE(g->Elements[i]->Color, QColor(Qt::black));
        }
        // Comparing whole pictures also catches a leftover that the colour checks above do not
        // look at.
        QCOMPARE(Render(w), before);
    }
}

void TestHelpCableWindow::hoverOnFreePinLightsOnlyIt()
{
    TfHelpCable w;
    Choose(w.cbDevice, "Sorel");
    Choose(w.cbDevPort, "RS232 (DB9)");
    Choose(w.cbPribor, "ТеРОСС");
    // Pin 1 of the device (no wire): pin box at 79..103 x 10..34.
    w.PaintBox1MouseMove(90, 20);
    // The box and its text light together, so two elements of the same group are checked.
    TPaintGroupElements* pin1 = w.Diagram.PortSlots[0]->Groups[0].get();
    QCOMPARE(pin1->Elements[0]->Color, kLit);
    QCOMPARE(pin1->Elements[1]->Color, kLit);
    // Color keeps the wire's resting colour while the lines carry the shown one, so equality means
    // the wire is not lit.
    for (const auto& wire : w.Diagram.WireSlots)
        if (wire)
            QCOMPARE(wire->Lines[0]->Color, wire->Color);
    w.PaintBox1MouseMove(600, 200);
    QCOMPARE(pin1->Elements[0]->Color, QColor(Qt::black));
}

// Both rows are chosen for a pin with two wires, where lighting one wire and restoring the other
// meet.
void TestHelpCableWindow::hoverKeepsSharedPinLit_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("devicePort");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<QString>("meterPort");
    // Two wires end on the same pin: the device's RTS-CTS loop beside the
    // meter's CTS, and the shared supply pin of the Logika meters.
    QTest::newRow("Sorel to ВКТ-7, CTS") << "Sorel" << "RS232 (DB9)" << "ВКТ-7" << "RS232";
    QTest::newRow("Dorn/Quill to СПТ-941, PWR") << "Dorn/Quill" << "RS232 (RJ45)" << "СПТ-941" << "RS232";
}

void TestHelpCableWindow::hoverKeepsSharedPinLit()
{
    QFETCH(QString, device);
    QFETCH(QString, devicePort);
    QFETCH(QString, meter);
    QFETCH(QString, meterPort);
    TfHelpCable w;
    Choose(w.cbDevice, device);
    Choose(w.cbDevPort, devicePort);
    Choose(w.cbPribor, meter);
    // With a fixed interface the list is disabled and the meterPort column is not used.
    if (w.cbPriborPort->isEnabled())
        Choose(w.cbPriborPort, meterPort);

    // The first pair of wires that share a pin; the earlier one is hovered.
    TPaintConnectGroups* earlier = nullptr;
    TPaintConnectGroups* later = nullptr;
    TPaintGroupElements* shared = nullptr;
    for (std::size_t i = 0; i < w.Diagram.WireSlots.size() && !shared; ++i)
        for (std::size_t j = i + 1; j < w.Diagram.WireSlots.size() && !shared; ++j) {
            TPaintConnectGroups* a = w.Diagram.WireSlots[i].get();
            TPaintConnectGroups* b = w.Diagram.WireSlots[j].get();
            // The null checks sit in the loop condition because the slots after the last wire are
            // empty.
            for (int gi = 0; a && b && gi < a->GroupCount && !shared; ++gi)
                for (int gj = 0; gj < b->GroupCount && !shared; ++gj)
                    if (a->Groups[gi] == b->Groups[gj]) {
                        earlier = a;
                        later = b;
                        shared = a->Groups[gi];
                    }
        }
    // Must hold before the next loop, which uses the earlier and the later wire found together
    // with the shared pin.
    QVERIFY(shared);

    // A point on a segment of the earlier wire that the later one does not touch.
    std::optional<QPoint> onEarlier;
    for (int k = 0; k < earlier->LineCount && !onEarlier; ++k) {
        const TElement& line = *earlier->Lines[k];
        const QPoint mid((line.X1 + line.X2) / 2, (line.Y1 + line.Y2) / 2);
        // The midpoint has to miss the later wire altogether; otherwise both could light up and
        // the test would say nothing about the shared pin.
        if (line.HitTest(mid.x(), mid.y()) && !later->HitTest(mid.x(), mid.y()))
            onEarlier = mid;
    }
    QVERIFY(onEarlier);

    // True only if each element of the pin is lit, so a half-restored pin counts as dark.
    auto groupLit = [](const TPaintGroupElements* g) {
        for (int i = 0; i < g->Count; ++i)
            if (g->Elements[i]->Color != kLit)
                return false;
        return true;
    };
    w.PaintBox1MouseMove(onEarlier->x(), onEarlier->y());
    QCOMPARE(earlier->Lines[0]->Color, kLit);
    // The later wire stays in its own colour although one of its pins is lit.
    QCOMPARE(later->Lines[0]->Color, later->Color);
    QVERIFY(groupLit(shared));
    for (int i = 0; i < earlier->GroupCount; ++i)
        QVERIFY(groupLit(earlier->Groups[i]));

    // Away from everything: the shared pin goes back too.
    w.PaintBox1MouseMove(600, w.PaintBox1->height() + 100);
    // The point is 100 px below the paint box, so nothing can be under it. The restored pin is
    // compared with its own BaseColor instead of a fixed black.
    QCOMPARE(earlier->Lines[0]->Color, earlier->Color);
    QCOMPARE(shared->Elements[0]->Color, shared->Elements[0]->BaseColor);
    QVERIFY(shared->Active);
}

void TestHelpCableWindow::listsShowTheirLongestItem_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("list"); // index into Lists()
    QTest::newRow("meters") << "" << 2;
    QTest::newRow("devices") << "" << 0;
    QTest::newRow("meter interfaces") << "" << 3;
    // The interface list depends on the device, so each device gets a row of its own. The other
    // lists need no device and leave that column empty.
    for (const QString& device : cable::Devices())
        QTest::addRow("interfaces of %s", qPrintable(device)) << device << 1;
}

void TestHelpCableWindow::listsShowTheirLongestItem()
{
    QFETCH(QString, device);
    QFETCH(int, list);
    TfHelpCable w;
    if (!device.isEmpty())
        Choose(w.cbDevice, device);
    QComboBox* const lists[] = {w.cbDevice, w.cbDevPort, w.cbPribor, w.cbPriborPort};
    QComboBox* box = lists[list];
    // The interface lists are hidden until a choice is made and have no usable size before they
    // are shown.
    box->show();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With an empty list the loop below would check nothing and pass.
    QVERIFY(box->count() > 0);

    // The closed list: every item fits the text field beside the arrow.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = false;
    opt.frame = box->hasFrame();
    // Asks the style for the text area, because the frame and the arrow take a different width in
    // each style.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    const QFontMetrics fm(box->font());
    for (int i = 0; i < box->count(); ++i)
        QVERIFY2(fm.horizontalAdvance(box->itemText(i)) <= field.width(), qPrintable(box->itemText(i)));

    // The open list: items fit beside its scroll bar.
    box->showPopup();
    QAbstractItemView* view = box->view();
    // The popup may need some event processing before it is visible, so the check is repeated
    // until it holds or times out.
    QTRY_VERIFY(view->isVisible());
    // The viewport leaves out the scroll bar, so an item hidden behind the bar fails here.
    QVERIFY(view->viewport()->width() >= view->sizeHintForColumn(0));
    box->hidePopup();
    // The diagram keeps its place and size.
    QCOMPARE(w.PaintBox1->width(), 988);
    // Wider lists must not push or stretch the paint box.
    QCOMPARE(w.PaintBox1->x(), 20);
}

void TestHelpCableWindow::closeFreesDiagramButKeepsChoices()
{
    TfHelpCable w;
    w.show();
    Choose(w.cbDevice, "Vanta");
    Choose(w.cbDevPort, "RS232 порт1");
    Choose(w.cbPribor, "СПТ-941");
    QCOMPARE(w.Diagram.WireCount(), 7);
    QVERIFY(w.close());
    QVERIFY(w.isHidden());
    // Closing empties the diagram but does not reset the widgets: the choices, the paint box
    // height of 342 and DrawDiagram stay as they were.
    QCOMPARE(w.Diagram.ConnectorCount(), 0);
    QCOMPARE(w.Diagram.WireCount(), 0);
    QCOMPARE(w.cbDevPort->currentText(), QString("RS232 порт1"));
    QCOMPARE(w.cbPribor->currentText(), QString("СПТ-941"));
    QVERIFY(!w.cbPriborPort->isHidden());
    QCOMPARE(w.PaintBox1->height(), 342);
    QVERIFY(w.DrawDiagram);

    w.show();
    // DrawDiagram is still true, so the paint handler runs on an empty diagram and has to cope
    // with that.
    QCOMPARE(CountColour(Render(w), Qt::black), 0); // empty until the next change
    w.PaintBox1MouseMove(200, 45);                  // nothing to hover, nothing breaks
    Choose(w.cbPriborPort, "RS232");
    // One new choice is enough to bring back the seven wires, because the device, its interface
    // and the meter were kept.
    QCOMPARE(w.Diagram.WireCount(), 7);
}

void TestHelpCableWindow::saveScheme()
{
    TfHelpCable w;
    Choose(w.cbDevice, "ПК");
    Choose(w.cbDevPort, "RS232 (DB9)");
    Choose(w.cbPribor, "ВКТ-7");
    QTemporaryDir dir;
    QString error;
    QVERIFY(w.SaveScheme(dir.filePath("a.png"), &error));
    // The height follows from the +12V box below the nine-pin connector: 236 + 48 + 10 = 294.
    QCOMPARE(QImage(dir.filePath("a.png")).size(), QSize(988, 294));
    QVERIFY(w.SaveScheme(dir.filePath("a.svg"), &error));
    // A size limit is enough here to rule out an empty file or a bare frame; the command line test
    // looks at the content.
    QVERIFY(QFile(dir.filePath("a.svg")).size() > 1000);
    // The directory does not exist, so saving must return false and explain why in the error text.
    QVERIFY(!w.SaveScheme(dir.filePath("no/such/dir/a.png"), &error));
    QVERIFY(!error.isEmpty());
}

void TestHelpCableWindow::typingCyrillicChoosesDevice()
{
    // Typing the first letter in the closed list picks the item like a
    // mouse choice does and fills the interface list.
    TfHelpCable w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.cbDevice->setFocus();
    // The Cyrillic letter has no Qt key code to press, so it is sent as the event's text, which is
    // what the list's keyboard search reads.
    QTest::sendKeyEvent(QTest::Click, w.cbDevice, Qt::Key_unknown, QString("П"), Qt::NoModifier);
    QCOMPARE(w.cbDevice->currentText(), QString("ПК"));
    QVERIFY(!w.cbDevPort->isHidden());
    // The letter must do more than change the shown text: the interface list has to be filled for
    // the new device.
    QCOMPARE(Items(w.cbDevPort), QStringList{"RS232 (DB9)"});

    // Arrow keys on the closed interface list rebuild the diagram.
    w.cbDevPort->setFocus();
    QTest::keyClick(w.cbDevPort, Qt::Key_Down);
    QCOMPARE(w.cbDevPort->currentText(), QString("RS232 (DB9)"));
    // No meter is chosen, so the device connector in slot 0 is the sign that the arrow key caused
    // a rebuild.
    QVERIFY(w.Diagram.PortSlots[0]);
}

QTEST_MAIN(TestHelpCableWindow)
#include "test_help_cable_window.moc"
