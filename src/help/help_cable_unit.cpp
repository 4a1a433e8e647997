#include "help_cable_unit.h"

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

namespace {

constexpr int kMargin = 20;      // window edge to the lists
constexpr int kComboWidth = 144; // two lists and the 700 px between them span the paint box
constexpr int kListGap = 700;
constexpr int kPaintBoxGap = 60; // device list to paint box
constexpr int kBottomMargin = 10;

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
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
    if (OnContextMenu)
        OnContextMenu(event->globalPos());
}

TfHelpCable::TfHelpCable(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Diagram(&Surface)
{
    setWindowTitle(QStringLiteral("fHelpCable"));

    Label1 = new QLabel(QStringLiteral("--Устройсво--"), this);
    cbDevice = new QComboBox(this);
    cbDevice->addItems(cable::Devices());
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
    Diagram.Clear();
}

void TfHelpCable::LayOut()
{
    const int comboHeight = cbDevice->sizeHint().height();
    const int labelHeight = Label1->sizeHint().height();
    const int top = kMargin + labelHeight + 4;

    const int devX = kMargin;
    const int meterX = devX + kComboWidth + kListGap;
    const int paintWidth = meterX + kComboWidth - devX;

    auto centreAbove = [&](QLabel* label, int x, int y) {
        const int w = label->sizeHint().width();
        label->setGeometry(x + (kComboWidth - w) / 2, y, w, labelHeight);
    };

    centreAbove(Label1, devX, kMargin);
    cbDevice->setGeometry(devX, top, kComboWidth, comboHeight);
    centreAbove(Label3, meterX, kMargin);
    cbPribor->setGeometry(meterX, top, kComboWidth, comboHeight);

    const int portLabelY = top + comboHeight + 2;
    const int portY = portLabelY + labelHeight + 2;
    centreAbove(Label4, devX, portLabelY);
    cbDevPort->setGeometry(devX, portY, kComboWidth, comboHeight);
    centreAbove(Label5, meterX, portLabelY);
    cbPriborPort->setGeometry(meterX, portY, kComboWidth, comboHeight);

    const int windowWidth = meterX + kComboWidth + kMargin;
    const int l2w = Label2->sizeHint().width();
    Label2->setGeometry((windowWidth - l2w) / 2, portY + (comboHeight - labelHeight) / 2, l2w,
                        labelHeight);

    const int paintTop = top + comboHeight + kPaintBoxGap;
    PaintBox1->setGeometry(devX, paintTop, paintWidth, PaintHeight);
    setFixedSize(windowWidth, paintTop + PaintHeight + kBottomMargin);
}

void TfHelpCable::cbDeviceChange()
{
    cbDevPort->show();
    Label4->show();
    cbDevPort->clear();
    cbDevPort->addItems(cable::DeviceInterfaces(cbDevice->currentText()));
    cbDevPort->setCurrentIndex(-1);
}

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
    DrawDiagram = [this] { Diagram.Draw(); };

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
    Diagram.Clear();
}

void TfHelpCable::closeEvent(QCloseEvent* event)
{
    FormClose();
    PaintBox1->update();
    event->accept(); // hides; the window is kept for the next showing
}

bool TfHelpCable::SaveScheme(const QString& file, QString* error)
{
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
    save->setEnabled(Diagram.ConnectorCount() > 0);
    if (menu.exec(globalPos) != save)
        return;

    QString selectedFilter;
    QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранение схемы"), QStringLiteral("схема.png"),
        QStringLiteral("Изображение PNG (*.png);;Рисунок SVG (*.svg)"), &selectedFilter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += selectedFilter.contains(QLatin1String("svg")) ? QStringLiteral(".svg")
                                                              : QStringLiteral(".png");
    QString error;
    if (!SaveScheme(file, &error))
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось сохранить схему: %1").arg(error));
}
