/*
 * Lets the user pick a device, a meter and their interfaces, and shows the resulting pin-out
 * diagram, which can be saved as an image. A choice that changes the wiring ends in paintShem,
 * which rebuilds Diagram, takes its height, lays the window out again and asks for a repaint. The
 * paint box passes its events back through callbacks, and painting lends its painter to Surface
 * for the length of one draw. Closing empties the diagram, but the window and the choices in the
 * lists stay.
 */
#include "help_cable_unit.h"
#include "window_look.h"
#include "window_placement.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kMargin = 20;      // window edge to the lists
constexpr int kComboWidth = 144; // two lists and the 700 px between them span the paint box
// 144 + 700 + 144 = 988, the width given by cable::kDiagramWidth. The three numbers have to change
// together with it, or the diagram no longer fits the box.
constexpr int kListGap = 700;

// A list as wide as its longest item needs (never narrower than the layout's
// list width), and a drop-down at least as wide as its items with the scroll
// bar beside them.
int FitList(QComboBox* box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QAbstractItemView* view = box->view();
    // The bar takes room from the items only when the list is longer than the drop-down shows at
    // once, so shorter lists get no extra width.
    const int scrollBar = box->count() > box->maxVisibleItems()
                              ? view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view)
                              : 0;
    // The column hint covers the item text alone, so the frame on the left and right is added.
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() + scrollBar);
    return qMax(kComboWidth, box->sizeHint().width());
}
// Measured from the bottom of the device list, so the interface label and list have to fit into
// it. With a 16 px label and a 24 px list they take 2 + 16 + 2 + 24 = 44 px.
constexpr int kPaintBoxGap = 60; // device list to paint box
constexpr int kBottomMargin = 10;

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt reports moves only while a button is held, and pointing at a wire would
    // do nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The callbacks may be unset; calling an empty std::function would throw.
    if (OnPaint)
        OnPaint(painter);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(pos.x(), pos.y());
}

void TPaintBox::contextMenuEvent(QContextMenuEvent* event)
{
    // Screen coordinates, because the handler passes them to QMenu::exec, which expects those.
    if (OnContextMenu)
        OnContextMenu(event->globalPos());
}

// Diagram keeps a pointer to Surface, so Surface has to stay declared before it: members are built
// in that order and destroyed in reverse. LayOut comes last because it measures the labels and
// lists made here.
TfHelpCable::TfHelpCable(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Diagram(&Surface)
{
    setWindowTitle(QStringLiteral("Справка: расшивки кабелей"));
    CloseOnEscape(this);

    Label1 = new QLabel(QStringLiteral("--Устройсво--"), this);
    cbDevice = new QComboBox(this);
    cbDevice->addItems(cable::Devices());
    // Filling an empty list selects its first item. Index -1 undoes that and makes currentText()
    // empty, which Rebuild takes as no selection.
    cbDevice->setCurrentIndex(-1);

    Label4 = new QLabel(QStringLiteral("Интерфейс"), this);
    cbDevPort = new QComboBox(this);
    Label4->hide();
    cbDevPort->hide();

    Label3 = new QLabel(QStringLiteral("--Прибор учета--"), this);
    cbPribor = new QComboBox(this);
    cbPribor->addItems(cable::Meters());
    cbPribor->setCurrentIndex(-1);
    cbPribor->setMaxVisibleItems(20);

    Label5 = new QLabel(QStringLiteral("Интерфейс"), this);
    cbPriborPort = new QComboBox(this);
    cbPriborPort->addItems(cable::MeterInterfaces());
    cbPriborPort->setCurrentIndex(-1);
    Label5->hide();
    cbPriborPort->hide();

    Label2 = new QLabel(QStringLiteral("Преобразователь Ulvo"), this);
    Label2->hide();

    PaintBox1 = new TPaintBox(this);
    PaintBox1->OnPaint = [this](QPainter& p) { PaintBox1Paint(p); };
    PaintBox1->OnMouseMove = [this](int x, int y) { PaintBox1MouseMove(x, y); };
    PaintBox1->OnContextMenu = [this](const QPoint& pos) { ShowSaveMenu(pos); };
    Surface.OnRepaint = [this] { PaintBox1->update(); };

    // User choices only: filling a list from code must not rebuild.
    connect(cbDevice, &QComboBox::activated, this, [this] { cbDeviceChange(); });
    connect(cbPribor, &QComboBox::activated, this, [this] { cbPriborChange(); });
    connect(cbDevPort, &QComboBox::activated, this, [this] { paintShem(); });
    connect(cbPriborPort, &QComboBox::activated, this, [this] { paintShem(); });

    LayOut();
}

TfHelpCable::~TfHelpCable()
{
    // Done here while Surface and the paint box still exist: members are destroyed after this
    // body, and child widgets later still, in the QWidget destructor.
    Diagram.Clear();
}

void TfHelpCable::LayOut()
{
    const int comboHeight = cbDevice->sizeHint().height();
    const int labelHeight = Label1->sizeHint().height();
    const int top = kMargin + labelHeight + 4;

    // The paint box spans the two lists and the gap between them; the device
    // lists grow to the right from the left edge, the meter lists to the left
    // from the right edge, so a wide list never moves the diagram.
    const int devX = kMargin;
    const int paintWidth = kComboWidth + kListGap + kComboWidth;
    const int rightEdge = devX + paintWidth;
    const int devWidth = qMax(FitList(cbDevice), FitList(cbDevPort));
    const int meterWidth = qMax(FitList(cbPribor), FitList(cbPriborPort));
    // The right edge is 20 + 988 = 1008, so a list 144 px wide starts at 864 and one 200 px wide
    // at 808.
    const int meterX = rightEdge - meterWidth;

    // A label wider than its list gives a negative offset and sticks out equally on both sides.
    auto centreAbove = [&](QLabel* label, int x, int width, int y) {
        const int w = label->sizeHint().width();
        label->setGeometry(x + (width - w) / 2, y, w, labelHeight);
    };

    centreAbove(Label1, devX, devWidth, kMargin);
    cbDevice->setGeometry(devX, top, devWidth, comboHeight);
    centreAbove(Label3, meterX, meterWidth, kMargin);
    cbPribor->setGeometry(meterX, top, meterWidth, comboHeight);

    const int portLabelY = top + comboHeight + 2;
    const int portY = portLabelY + labelHeight + 2;
    centreAbove(Label4, devX, devWidth, portLabelY);
    cbDevPort->setGeometry(devX, portY, devWidth, comboHeight);
    centreAbove(Label5, meterX, meterWidth, portLabelY);
    cbPriborPort->setGeometry(meterX, portY, meterWidth, comboHeight);

    const int windowWidth = rightEdge + kMargin;
    const int l2w = Label2->sizeHint().width();
    Label2->setGeometry((windowWidth - l2w) / 2, portY + (comboHeight - labelHeight) / 2, l2w,
                        labelHeight);

    // The interface row has its place here even while hidden, so the diagram does not jump when
    // the row appears.
    const int paintTop = top + comboHeight + kPaintBoxGap;
    PaintBox1->setGeometry(devX, paintTop, paintWidth, PaintHeight);
    setFixedSize(windowWidth, paintTop + PaintHeight + kBottomMargin);
}

// The old interfaces are dropped first, since the offered set depends on the device. No interface
// is selected afterwards, so nothing is rebuilt here; that happens when an interface or a meter is
// chosen. The new items may need a wider list, hence the layout.
void TfHelpCable::cbDeviceChange()
{
    cbDevPort->show();
    Label4->show();
    cbDevPort->clear();
    cbDevPort->addItems(cable::DeviceInterfaces(cbDevice->currentText()));
    cbDevPort->setCurrentIndex(-1);
    LayOut();
}

// The selection is set from code, which does not emit activated, so paintShem has to be called at
// the end.
void TfHelpCable::cbPriborChange()
{
    cbPriborPort->show();
    Label5->show();
    switch (cable::MeterPortRuleOf(cbPribor->currentText())) {
    case cable::MeterPortRule::FixedRs232:
        cbPriborPort->setCurrentIndex(cbPriborPort->findText(QStringLiteral("RS232")));
        cbPriborPort->setEnabled(false);
        break;
    case cable::MeterPortRule::FixedRs485:
        cbPriborPort->setCurrentIndex(cbPriborPort->findText(QStringLiteral("RS485")));
        cbPriborPort->setEnabled(false);
        break;
    case cable::MeterPortRule::Free:
        cbPriborPort->setCurrentIndex(-1);
        cbPriborPort->setEnabled(true);
        break;
    // Both the selection and the enabled state carry over: after a meter with FixedRs232 the list
    // still shows RS232 and stays disabled.
    case cable::MeterPortRule::Keep:
        break;
    }
    paintShem();
}

void TfHelpCable::paintShem()
{
    Label2->hide();
    Diagram.Rebuild(cbDevice->currentText(), cbDevPort->currentText(), cbPribor->currentText(),
                    cbPriborPort->currentText());
    Label2->setVisible(Diagram.ConverterShown());
    // Being set is also the sign that there is something to draw; until the first rebuild the
    // paint and mouse handlers return at once.
    DrawDiagram = [this] { Diagram.Draw(); };

    // Has to follow Rebuild and precede LayOut, which sizes the paint box and the window from this
    // value rather than asking the diagram.
    PaintHeight = Diagram.Height();
    LayOut();
    PaintBox1->update();
}

void TfHelpCable::PaintBox1Paint(QPainter& painter)
{
    if (!DrawDiagram)
        return;
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Surface.Canvas = &painter;
    DrawDiagram();
    // The painter is a local of paintEvent, so the pointer must not outlive this call.
    Surface.Canvas = nullptr;
}

void TfHelpCable::PaintBox1MouseMove(int x, int y)
{
    if (!DrawDiagram)
        return;
    Diagram.MouseMove(x, y);
}

void TfHelpCable::FormClose()
{
    // PaintHeight is left alone, so the window keeps its size although the diagram is now empty.
    Diagram.Clear();
}

void TfHelpCable::closeEvent(QCloseEvent* event)
{
    FormClose();
    PaintBox1->update();
    event->accept(); // hides; the window is kept for the next showing
}

void TfHelpCable::showEvent(QShowEvent* event)
{
    KeepOnScreen(this);
    QWidget::showEvent(event);
}

bool TfHelpCable::SaveScheme(const QString& file, QString* error)
{
    // Lower case makes "A.SVG" count as SVG. Any other suffix, or none, selects PNG.
    const QString suffix = QFileInfo(file).suffix().toLower();
    const cable::ImageFormat format =
        suffix == QLatin1String("svg") ? cable::ImageFormat::Svg : cable::ImageFormat::Png;
    return cable::SaveDiagram(Diagram, PaintBox1->width(), PaintBox1->height(), format, file,
                              error);
}

void TfHelpCable::ShowSaveMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Сохранить схему..."));
    // There is nothing to save before the first diagram or after closing has cleared it.
    save->setEnabled(Diagram.ConnectorCount() > 0);
    if (menu.exec(globalPos) != save)
        return;

    QString selectedFilter;
    QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранение схемы"), QStringLiteral("схема.png"),
        QStringLiteral("Изображение PNG (*.png);;Рисунок SVG (*.svg)"), &selectedFilter);
    if (file.isEmpty())
        return;
    // A name typed without a suffix gets one from the chosen filter: "схема" with the SVG filter
    // becomes "схема.svg". SaveScheme then picks the format from that suffix, so this has to come
    // first.
    if (QFileInfo(file).suffix().isEmpty())
        file += selectedFilter.contains(QLatin1String("svg")) ? QStringLiteral(".svg")
                                                              : QStringLiteral(".png");
    QString error;
    if (!SaveScheme(file, &error))
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось сохранить схему: %1").arg(error));
}
