#include "main.h"
#include "file_alone.h"
#include "exchange_log_pane.h"
#include "net_port_dialog.h"
#include "link/net_transport.h"
#include "write_preview_dialog.h"
#include "port_watch.h"
#include "write_set_wait_unit.h"
#include "line_codes.h"
#include "panels/panel_widgets.h"
#include "shell/detect.h"
#include "window_look.h"
#include "window_placement.h"
#include "window_texts.h"
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <QShortcut>
#include <QTabWidget>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>
#include <type_traits>

#if __has_include("help_speed_unit.h")
#include "help_cable_unit.h"
#include "help_settings_unit.h"
#include "help_speed_unit.h"
#define ORVEN_HAVE_HELP 1
#endif

namespace orven {

namespace {

// Menus after a separator of the menu bar sit at its right end.
class TRightAlignedMenusStyle : public QProxyStyle {
public:
    explicit TRightAlignedMenusStyle(QObject* parent) { setParent(parent); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DrawMenuBarSeparator)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

const char* const kAppTitle = "Программа по настройке устройств ООО «ORVEN» v3.4.7";
QString TForm1::StateFile;
bool TForm1::AskBeforeWriteByDefault = false;
bool TForm1::DemoMode = false;
const char* const TForm1::kCloseWaitText = "Дождитесь окончания записи настроек: программа закроется сама";

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    FormCreate();
}

TForm1::~TForm1()
{
    // Jobs end before what they use goes: read jobs are stopped and a running
    // write is let finish; then the panels go, and after them the link and the
    // rest of what the window owns.
    const QList<TDevicePanel*> built = BuiltPanels();
    for (TDevicePanel* p : built) {
        p->StopReadThread();
        p->WriteJob.Wait();
    }
    for (TDevicePanel* p : built)
        delete p;
    App_.SetView(nullptr);
}

QAction* TForm1::AddDevice(const QString& caption, int index, void (TForm1::*handler)())
{
    QAction* a = miDevice->addAction(caption);
    a->setCheckable(true);
    a->setData(index);
    m_deviceGroup->addAction(a);
    connect(a, &QAction::triggered, this, handler);
    return a;
}

void TForm1::FormCreate()
{
    setFont(WindowFont(16));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // Menus.
    miComPort = menuBar()->addMenu(QStringLiteral("Сом-порт: не выбран"));
    miComPort->setObjectName(QStringLiteral("miComPort"));
    miComPort->addAction(QStringLiteral("MenuItem1"))->setObjectName(QStringLiteral("MenuItem1"));
    PortGroup = new QActionGroup(this);
    PortGroup->setExclusive(true);
    connect(miComPort, &QMenu::aboutToShow, this, &TForm1::miComPortClick);

    miDevice = menuBar()->addMenu(QStringLiteral("Устройство: Enfora1318"));
    miDevice->setObjectName(QStringLiteral("miDevice"));
    m_deviceGroup = new QActionGroup(this);
    m_deviceGroup->setExclusive(true);
    miEnfora = AddDevice(QStringLiteral("Enfora1318"), 0, &TForm1::miEnforaClick);
    miSorel = AddDevice(QStringLiteral("ORVEN Sorel"), 2, &TForm1::miSorelClick);
    miQuill = AddDevice(QStringLiteral("ORVEN Dorn/Quill"), 1, &TForm1::miQuillClick);
    miVanta = AddDevice(QStringLiteral("ORVEN Vanta"), 3, &TForm1::miVantaClick);
    miVantaLite = AddDevice(QStringLiteral("ORVEN VantaLite"), 4, &TForm1::miVantaLiteClick);
    miBrill = AddDevice(QStringLiteral("ORVEN Brill"), 5, &TForm1::miBrillClick);
    miHalden = AddDevice(QStringLiteral("ORVEN Halden"), 6, &TForm1::miHaldenClick);
    miAssv30 = AddDevice(QStringLiteral("Взлет АССВ030 Ядро"), 7, &TForm1::miAssv30Click);
    miAssv030Firmware = AddDevice(QStringLiteral("Взлет АССВ030 Прошивка"), 8, &TForm1::miAssv030FirmwareClick);
    miPultTibor = AddDevice(QStringLiteral("Пульт Tibor"), 9, &TForm1::miPultTiborClick);
    if (DemoMode) {
        miDevice->addSeparator()->setData(-1);
        miDemoRestart = miDevice->addAction(QStringLiteral("Перезапустить устройство"));
        miDemoRestart->setObjectName(QStringLiteral("miDemoRestart"));
        miDemoRestart->setData(-1);
        connect(miDemoRestart, &QAction::triggered, this, &TForm1::miDemoRestartClick);
        // Only a simulated device can be restarted from here.
        connect(miDevice, &QMenu::aboutToShow, this, [this] {
            miDemoRestart->setEnabled(TPortRegistry::Instance().VirtualDevice(SelectedPort()) != nullptr);
        });
    }

    // Writes: the preview before one and the check after it.
    miOptions = menuBar()->addMenu(QStringLiteral("Запись"));
    miOptions->setObjectName(QStringLiteral("miOptions"));
    miAskBeforeWrite = miOptions->addAction(QStringLiteral("Показывать изменения перед записью"));
    miAskBeforeWrite->setObjectName(QStringLiteral("miAskBeforeWrite"));
    miAskBeforeWrite->setCheckable(true);
    miAskBeforeWrite->setChecked(AskBeforeWriteByDefault);
    miVerifyWrites = miOptions->addAction(QStringLiteral("Проверять устройство после записи"));
    miVerifyWrites->setObjectName(QStringLiteral("miVerifyWrites"));
    miVerifyWrites->setCheckable(true);
    connect(miAskBeforeWrite, &QAction::toggled, this,
            [this](bool on) { RememberChoice(QStringLiteral("AskBeforeWrite"), on); });
    connect(miVerifyWrites, &QAction::toggled, this, [this](bool on) {
        App_.VerifyWrites = on;
        RememberChoice(QStringLiteral("VerifyWrites"), on);
    });

    // The shown panel's settings-file actions, as its menu icon offers them.
    miFile = menuBar()->addMenu(QStringLiteral("Файл"));
    miFile->setObjectName(QStringLiteral("miFile"));
    miFile->menuAction()->setVisible(false);
    FileAlone = new TFileAlone(*this);

    // Help sits at the right end of the menu bar, a menu of it like the others
    // (the keyboard and a screen reader reach it with them).
    menuBar()->setStyle(new TRightAlignedMenusStyle(menuBar()));
    menuBar()->addSeparator();
    miHelp = menuBar()->addMenu(QStringLiteral("Справка"));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelpItemSpeed = miHelp->addAction(QStringLiteral("Скорости обмена приборов учета"));
    miHelpItem = miHelp->addAction(QStringLiteral("Порядок настройки устройств"));
    miHelpItem->setVisible(false);
    miHelpItemCables = miHelp->addAction(QStringLiteral("Расшивки кабелей"));
    miHelpItemCables->setVisible(false);
    connect(miHelpItemSpeed, &QAction::triggered, this, &TForm1::miHelpItemSpeedClick);
    connect(miHelpItem, &QAction::triggered, this, &TForm1::miHelpItemClick);
    connect(miHelpItemCables, &QAction::triggered, this, &TForm1::miHelpItemCablesClick);
    miExchangeLog = miHelp->addAction(QStringLiteral("Журнал обмена"));
    miExchangeLog->setObjectName(QStringLiteral("miExchangeLog"));
    connect(miExchangeLog, &QAction::triggered, this, &TForm1::miExchangeLogClick);
    miAbout = miHelp->addAction(words::About());
    miAbout->setObjectName(QStringLiteral("miAbout"));
    connect(miAbout, &QAction::triggered, this, &TForm1::miAboutClick);
    // The log records from the start, whether its pane is open or not, so
    // that what led to a failure is there when the pane is opened after it.
    m_exchangeSink = std::make_shared<TPaneExchangeSink>(TfExchangeLog::kMaxLines);
    App_.SetExchangeSink(m_exchangeSink);

    // Panels, progress bar and status bar.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_panelArea = new QWidget(central);
    auto* panelLayout = new QVBoxLayout(m_panelArea);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    PreparePanel(FrameQuill);
    PreparePanel(FrameSorel);
    PreparePanel(FrameVanta);
    PreparePanel(FrameAssv030);
    PreparePanel(FrameHalden);
    PreparePanel(FrameTibor);
    column->addWidget(m_panelArea, 0, Qt::AlignLeft | Qt::AlignTop);
    ProgressBar = new QProgressBar(central);
    ProgressBar->setFixedHeight(18);
    ProgressBar->setMaximum(12);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    auto* barRow = new QHBoxLayout();
    barRow->setContentsMargins(5, 0, 5, 0);
    barRow->addWidget(ProgressBar);
    column->addLayout(barRow);
    column->setSizeConstraint(QLayout::SetFixedSize);
    setCentralWidget(central);

    statusBar()->setFont(WindowFont(13));
    statusBar()->setFixedHeight(24);
    statusBar()->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(statusBar());
    StatusPanel1 = new QLabel(statusBar());
    StatusPanel1->setFixedWidth(70);
    StatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addPermanentWidget(StatusPanel1);

    miEnfora->setChecked(true);
    App_.SelectedDevice = 0;
    setWindowTitle(QString::fromUtf8(kAppTitle));
    App_.SetView(this);
    App_.Link.SetSelectedPort(QString());
    App_.Link.SetPortNotReadyHandler([this] {
        // Rebuilt on the user-interface thread; the menu is rebuilt anyway when opened.
        App_.Queue([this] { miComPortClick(); });
    });
    // The panel of the device the window starts with; it has its port
    // controls disabled as it is built.
    FrameSorel->show();
    ShowStatusText(QString());

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    FitToContent();
    CentreOnScreen(this);
    fWriteSetWait = new TfWriteSetWait(this);
#ifdef ORVEN_HAVE_HELP
    fHelpSpeed.SetMaker([this] { return new TfHelpSpeed(this); });
    fHelpSet.SetMaker([this] { return new TfHelpSet(this); });
    fHelpCable.SetMaker([this] { return new TfHelpCable(this); });
#endif
    SetUpGuide();
    PortWatch = new TPortWatch(*this);
}

void TForm1::FitToContent()
{
    // The window takes the size of the shown panel, and is wide enough for its
    // menus; the progress bar spans the whole width.
    int menus = 16;
    for (QMenu* m : {miComPort, miDevice, miOptions, miFile, miHelp})
        if (m->menuAction()->isVisible())
            menus += menuBar()->fontMetrics().horizontalAdvance(m->title()) + 24;
    ProgressBar->setMinimumWidth(qMax(0, menus - 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_panelArea->layout()->activate();
    centralWidget()->layout()->activate();
    const QSize content = centralWidget()->sizeHint();
    const int width = qMax(content.width(), menus);
    const int height = menuBar()->sizeHint().height() + content.height() + statusBar()->height();
    setFixedSize(width, height);
}

template <class T>
void TForm1::PreparePanel(TOnDemand<T>& panel)
{
    panel.SetMaker([this] {
        auto* p = new T(*this, m_panelArea);
        static_cast<QBoxLayout*>(m_panelArea->layout())->addWidget(p, 0, Qt::AlignLeft | Qt::AlignTop);
        p->hide();
        // The port controls as the window has set them on every panel so far
        // (the Tibor panel's are never switched).
        if constexpr (!std::is_same_v<T, TFrameTibor>) {
            if (App_.Link.SelectedPort().isEmpty())
                p->DisablePortControls();
            else
                p->EnablePortControls();
        }
        return p;
    });
}

QFileDialog* TForm1::FileDialog(bool save)
{
    QFileDialog*& dialog = save ? SaveDialog1 : OpenDialog1;
    if (dialog)
        return dialog;
    dialog = new QFileDialog(this, save ? QStringLiteral("Сохранение сетевых настроек") : QStringLiteral("Загрузка сетевых настроек"),
                             QDir::currentPath(), QStringLiteral("*.ini"));
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("ini"));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return dialog;
}

QList<TDevicePanel*> TForm1::Panels() const
{
    return {FrameQuill, FrameSorel, FrameVanta, FrameAssv030, FrameHalden, FrameTibor};
}

QList<TDevicePanel*> TForm1::BuiltPanels() const
{
    QList<TDevicePanel*> built;
    for (TDevicePanel* p : std::initializer_list<TDevicePanel*>{FrameQuill.Built(), FrameSorel.Built(), FrameVanta.Built(),
                                                                FrameAssv030.Built(), FrameHalden.Built(), FrameTibor.Built()})
        if (p)
            built << p;
    return built;
}

TDevicePanel* TForm1::ShownPanel() const
{
    for (TDevicePanel* p : BuiltPanels())
        if (p->isVisibleTo(const_cast<TForm1*>(this)))
            return p;
    return nullptr;
}

QString TForm1::AskSaveFileName()
{
    if (FileNameOverride)
        return FileNameOverride(true);
    QFileDialog* dialog = FileDialog(true);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

QString TForm1::AskOpenFileName()
{
    if (FileNameOverride)
        return FileNameOverride(false);
    QFileDialog* dialog = FileDialog(false);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

// ---- reporting ----------------------------------------------------------------------

void TForm1::ShowStatusText(const QString& text) { StatusPanel0->setText(WithAnsweringDevice(text)); }

void TForm1::ShowProgress(const TProgressState& s)
{
    if (s.Running) {
        ProgressBar->setTextVisible(false);
        ProgressBar->setRange(0, 0);
        return;
    }
    ProgressBar->setRange(0, s.Maximum);
    ProgressBar->setValue(s.Position);
    ProgressBar->setTextVisible(s.TextVisible);
}

void TForm1::CloseWaitDialog() { fWriteSetWait->CloseWaitDialog(); }

void TForm1::SetBusyLook(bool busy)
{
    for (QAction* menu : {miComPort->menuAction(), miDevice->menuAction(), miOptions->menuAction(), miFile->menuAction()})
        menu->setEnabled(!busy);
    miComPort->setEnabled(!busy);
    // The exchange log stays at hand while a job runs; the help waits.
    for (QAction* item : miHelp->actions())
        item->setEnabled(!busy || item == miExchangeLog);
    for (QWidget* w : {static_cast<QWidget*>(statusBar()), static_cast<QWidget*>(this),
                       static_cast<QWidget*>(ProgressBar)}) {
        if (busy)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
}

void TForm1::BeginBusy()
{
    FileAlone->Leave();
    SetBusyLook(true);
    Timer1->stop();
    Timer1StartTimer();
    Timer1->start();
}

void TForm1::EndBusy()
{
    SetBusyLook(false);
    Timer1Timer();
    Timer1->stop();
    if (m_closePending)
        CloseWhenJobsEnd();
}

void TForm1::Timer1StartTimer() { m_busyStartMs = NowMs(); }

void TForm1::Timer1Timer()
{
    const qint64 s = (NowMs() - m_busyStartMs) / 1000;
    StatusPanel1->setText(QStringLiteral("%1:%2:%3 ")
                              .arg(s / 3600)
                              .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(s % 60, 2, 10, QLatin1Char('0')));
}

// ---- COM port -----------------------------------------------------------------------

void TForm1::miComPortClick()
{
    const QStringList names = TPortRegistry::Instance().Ports();
    // The chosen port is checked again when it has come back after going.
    const QString remembered = App_.Link.SelectedPort();
    const QList<QAction*> old = miComPort->actions();
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        miComPort->removeAction(*it);
        PortGroup->removeAction(*it);
        (*it)->deleteLater();
    }
    for (int i = 0; i < names.size(); ++i) {
        QAction* item = new QAction(names[i], miComPort);
        item->setObjectName(QStringLiteral("ComPort%1").arg(i));
        item->setEnabled(true);
        item->setCheckable(true);
        item->setChecked(false);
        PortGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { MenuPortClick(item); });
        miComPort->addAction(item);
        if (item->text() == remembered)
            item->setChecked(true);
    }
    // The network ports chosen last, then the item that asks for another.
    for (const QString& net : m_netPorts) {
        if (names.contains(net))
            continue;
        QAction* item = new QAction(net, miComPort);
        item->setCheckable(true);
        item->setChecked(net == remembered);
        PortGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { MenuPortClick(item); });
        miComPort->addAction(item);
    }
    miComPort->addSeparator();
    QAction* ask = miComPort->addAction(QStringLiteral("Сетевой порт…"));
    ask->setObjectName(QStringLiteral("miNetPort"));
    connect(ask, &QAction::triggered, this, &TForm1::miNetPortClick);
}

void TForm1::miNetPortClick()
{
    const QString chosen = App_.Link.SelectedPort();
    TfNetPort dialog(IsNetPort(chosen) ? chosen : m_netPorts.value(0), this);
    const int answer = NetPortOverride ? NetPortOverride(dialog) : dialog.exec();
    const QString name = dialog.PortName();
    if (answer != QDialog::Accepted || name.isEmpty())
        return;
    m_netPorts.removeAll(name);
    m_netPorts.prepend(name);
    while (m_netPorts.size() > kNetPortsKept)
        m_netPorts.removeLast();
    RememberChoice(QStringLiteral("NetPorts"), m_netPorts);
    miComPortClick();
    for (QAction* item : miComPort->actions())
        if (item->text() == name) {
            MenuPortClick(item);
            break;
        }
}

void TForm1::StopLinkJobs()
{
    // Jobs that keep talking to a port (link watches, the signal test) end
    // before the port or the device changes.
    for (TDevicePanel* p : std::initializer_list<TDevicePanel*>{FrameVanta.Built(), FrameSorel.Built(),
                                                                FrameAssv030.Built(), FrameHalden.Built()})
        if (p)
            p->StopReadThread();
}

void TForm1::MenuPortClick(QAction* item)
{
    StopLinkJobs();
    item->setChecked(true);
    miComPort->setTitle(QStringLiteral("Сом-порт: ") + item->text());
    App_.Link.SetSelectedPort(item->text());
    RememberChoice(QStringLiteral("Port"), item->text());
    if (PortWatch)
        PortWatch->Chosen();
    for (TDevicePanel* p : BuiltPanels())
        if (p != FrameTibor.Built())
            p->EnablePortControls();
    // A demo port is named after the device on it ("SIM-ORVEN Halden"): it
    // chooses that device.
    if (DemoMode && TPortRegistry::Instance().VirtualDevice(item->text()))
        for (QAction* device : m_deviceGroup->actions())
            if (item->text() == QStringLiteral("SIM-") + device->text()) {
                device->trigger();
                break;
            }
}

// ---- device switch ------------------------------------------------------------------

void TForm1::SwitchDevice(QAction* item, int index, TDevicePanel* target)
{
    if (App_.SelectedDevice == index) {
        item->setChecked(true);
        return;
    }
    setEnabled(false);
    QCoreApplication::processEvents();
    for (TDevicePanel* p : std::initializer_list<TDevicePanel*>{FrameVanta.Built(), FrameAssv030.Built(),
                                                                FrameHalden.Built()})
        if (p)
            p->ResetHighlights();
    StopLinkJobs();
    StatusPanel0->clear();
    setEnabled(true);
    QCoreApplication::processEvents();

    miDevice->setTitle(QStringLiteral("Устройство: ") + item->text());
    target->ResetFrame();
    if (target == FrameVanta.Built()) {
        FrameVanta->SetDeviceType(index == 3   ? TFrameVanta::Vanta
                                  : index == 4 ? TFrameVanta::VantaLite
                                               : TFrameVanta::Brill);
    }
    target->show();
    for (TDevicePanel* p : BuiltPanels())
        if (p != target)
            p->hide();
    ShowFileMenuOf(target);
    App_.SelectedDevice = index;
    item->setChecked(true);
    FitToContent();
    CentreOnScreen(this);
    KeepOnScreen(this);
    RememberChoice(QStringLiteral("Device"), index);
}

void TForm1::ShowFileMenuOf(TDevicePanel* panel)
{
    m_filePanel = panel;
    for (QAction* a : miFile->actions())
        miFile->removeAction(a);
    QMenu* menu = panel->FileMenu();
    miFile->menuAction()->setVisible(menu != nullptr);
    if (!menu) {
        FileAlone->Leave();
        return;
    }
    // The panel's own items follow its icon; the menu stays open for a
    // settings file edited without a device.
    miFile->addActions(menu->actions());
    FileAlone->ShowIn(miFile, panel);
}

void TForm1::miEnforaClick() { SwitchDevice(miEnfora, 0, FrameSorel); }
void TForm1::miSorelClick() { SwitchDevice(miSorel, 2, FrameSorel); }
void TForm1::miQuillClick() { SwitchDevice(miQuill, 1, FrameQuill); }
void TForm1::miVantaClick() { SwitchDevice(miVanta, 3, FrameVanta); }
void TForm1::miVantaLiteClick() { SwitchDevice(miVantaLite, 4, FrameVanta); }
void TForm1::miBrillClick() { SwitchDevice(miBrill, 5, FrameVanta); }
void TForm1::miHaldenClick() { SwitchDevice(miHalden, 6, FrameHalden); }
void TForm1::miAssv30Click() { SwitchDevice(miAssv30, 7, FrameAssv030); }
void TForm1::miAssv030FirmwareClick() { SwitchDevice(miAssv030Firmware, 8, FrameSorel); }
void TForm1::miPultTiborClick() { SwitchDevice(miPultTibor, 9, FrameTibor); }

void TForm1::miDemoRestartClick()
{
    if (auto device = TPortRegistry::Instance().VirtualDevice(SelectedPort())) {
        device->PowerCycle();
        ShowStatusText(QStringLiteral("Устройство перезапущено"));
    }
}

// ---- help ---------------------------------------------------------------------------

void TForm1::miHelpItemSpeedClick()
{
#ifdef ORVEN_HAVE_HELP
    const TMeterTable& t = App_.Meters;
    for (int i = 1; i <= t.MeterCount - 2; ++i) {
        const TStructSetDevice& e = t.MeterTable[i];
        fHelpSpeed->AddMeterRow(e.Name, QString::number(e.Speed), QString::number(IndexToDataBits(e.DataBitsIndex)),
                                QString::number(IndexToStopBits(e.StopBitsIndex)),
                                QString(IndexToParity(e.ParityIndex)));
    }
    fHelpSpeed->show();
    fHelpSpeed->raise();
#endif
}

void TForm1::miHelpItemClick()
{
#ifdef ORVEN_HAVE_HELP
    fHelpSet->show();
    fHelpSet->raise();
#endif
}

void TForm1::miHelpItemCablesClick()
{
#ifdef ORVEN_HAVE_HELP
    fHelpCable->show();
    fHelpCable->raise();
#endif
}

void TForm1::HelpForDevice()
{
#ifdef ORVEN_HAVE_HELP
    if (!miHelpItem->isEnabled())
        return;  // no help while a job runs, as with the menu
    switch (App_.SelectedDevice) {
    case 0:
    case 2: fHelpSet->OpenAt(fHelpSet->tsSorel, QString()); break;
    case 3:
    case 5: fHelpSet->OpenAt(fHelpSet->tsVanta, QString()); break;
    case 4: fHelpSet->OpenAt(fHelpSet->tsVantaLite, QString()); break;
    default:  // no setup text of its own: the help opens at its start and says so
        fHelpSet->OpenAt(fHelpSet->tsSorel, words::NoHelpPage(m_deviceGroup->checkedAction()->text()));
        break;
    }
    miHelpItemClick();
#endif
}

// ---- finding one's way --------------------------------------------------------------

void TForm1::SetUpGuide()
{
    miHelpItem->setVisible(true);
    miHelpItemCables->setVisible(true);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setObjectName(QStringLiteral("HelpKey"));
    connect(f1, &QShortcut::activated, this, &TForm1::HelpForDevice);
    // The reason of an invalid field shows in the status bar while it has the
    // focus (the panel puts it there when it changes under the focus).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!isAncestorOf(now) && !isAncestorOf(old))
            return;
        const QString was = InvalidReasonOf(old), is = InvalidReasonOf(now);
        if (!is.isEmpty())
            statusBar()->showMessage(is);
        else if (!was.isEmpty() && statusBar()->currentMessage() == was)
            statusBar()->clearMessage();
    });
    RestoreChoice();
}

bool TForm1::InstallQtTranslations()
{
    auto* texts = new QTranslator(qApp);
    if (!texts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    return QCoreApplication::installTranslator(texts);
}

QString TForm1::WithAnsweringDevice(const QString& text) const
{
    static const QString wrong = QStringLiteral("Выбрано некорректное устройство");
    if (!text.endsWith(wrong))
        return text;
    QString name;
    switch (App_.DetectedDevice()) {
    case kDevEnfora: name = QStringLiteral("Enfora1318"); break;
    case kDevVanta: name = QStringLiteral("ORVEN Vanta"); break;
    case kDevVantaLite: name = QStringLiteral("ORVEN VantaLite"); break;
    case kDevVantaL:
    case kDevVantaLRef: name = QStringLiteral("ORVEN VantaL"); break;
    case kDevBrill: name = QStringLiteral("ORVEN Brill"); break;
    case kDevHalden: name = QStringLiteral("ORVEN Halden"); break;
    case kDevTibor: name = QStringLiteral("Пульт Tibor"); break;
    case kDevAssv030: name = QStringLiteral("Взлет АССВ030 Ядро"); break;
    case kDevOtherReady: name = QStringLiteral("устройство с другим сообщением READY"); break;
    default: return text;
    }
    return text + QStringLiteral(" (ответило: %1)").arg(name);
}

void TForm1::RememberChoice(const QString& key, const QVariant& value)
{
    if (StateFile.isEmpty())
        return;
    QSettings state(StateFile, QSettings::IniFormat);
    state.setValue(QStringLiteral("Window/") + key, value);
}

void TForm1::RestoreChoice()
{
    if (StateFile.isEmpty())
        return;
    QSettings state(StateFile, QSettings::IniFormat);
    const QString port = state.value(QStringLiteral("Window/Port")).toString();
    m_netPorts = state.value(QStringLiteral("Window/NetPorts")).toStringList().mid(0, kNetPortsKept);
    miAskBeforeWrite->setChecked(state.value(QStringLiteral("Window/AskBeforeWrite"), AskBeforeWriteByDefault).toBool());
    miVerifyWrites->setChecked(state.value(QStringLiteral("Window/VerifyWrites"), false).toBool());
    bool known = false;
    const int device = state.value(QStringLiteral("Window/Device")).toInt(&known);
    if (known && device != App_.SelectedDevice)
        for (QAction* item : miDevice->actions())
            if (item->data().toInt() == device) {
                item->trigger();
                break;
            }
    // A port that is gone stays unchosen, as at a first start.
    if (port.isEmpty() || (!TPortRegistry::Instance().Ports().contains(port) && !m_netPorts.contains(port)))
        return;
    miComPortClick();
    for (QAction* item : miComPort->actions())
        if (item->text() == port) {
            MenuPortClick(item);
            break;
        }
}

bool TForm1::ConfirmWrite(const TWritePreview& preview)
{
    if (FileAlone->RefusesWrite())
        return false;
    if (!miAskBeforeWrite->isChecked())
        return true;
    TfWritePreview dialog(preview, this);
    const int answer = PreviewOverride ? PreviewOverride(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return false;
    if (dialog.DontAsk->isChecked())
        miAskBeforeWrite->setChecked(false);
    return true;
}

void TForm1::miExchangeLogClick()
{
    // Beside the window, not over the panel whose exchange it shows (placed
    // once shown, when its frame is known).
    if (!fExchangeLog)
        fExchangeLog = new TfExchangeLog(this, m_exchangeSink);
    const bool opening = !fExchangeLog->isVisible();
    fExchangeLog->show();
    if (opening)
        PlaceBeside(fExchangeLog, this);
    fExchangeLog->raise();
    fExchangeLog->activateWindow();
}

void TForm1::miAboutClick()
{
    if (!fAbout) {
        fAbout = new QMessageBox(QMessageBox::Information, words::About(), words::AboutText(QStringLiteral(ORVEN_VERSION)),
                                 QMessageBox::Ok, this);
        fAbout->setObjectName(QStringLiteral("fAbout"));
    }
    fAbout->open();
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    KeepOnScreen(this);
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // What can be stopped is stopped and waited for: read jobs, those that keep
    // a link alive among them (they see the request within one wait slice).
    for (TDevicePanel* p : BuiltPanels())
        p->StopReadThread();
    // A write is never cut: the window says what it waits for and closes by
    // itself once the write has ended.
    bool writing = false;
    for (TDevicePanel* p : BuiltPanels())
        writing = writing || p->WriteJob.Running();
    if (writing) {
        if (!m_closePending) {
            m_closePending = true;
            statusBar()->showMessage(QString::fromUtf8(kCloseWaitText));
            for (TDevicePanel* p : BuiltPanels())
                connect(&p->WriteJob, &TJobSlot::Finished, this, &TForm1::CloseWhenJobsEnd,
                        Qt::UniqueConnection);
        }
        e->ignore();
        return;
    }
    m_closePending = false;
    statusBar()->clearMessage();
    QMainWindow::closeEvent(e);
}

void TForm1::CloseWhenJobsEnd()
{
    // Asked from a job's end (its last synchronised call or its termination
    // handler): the close runs once the call has returned.
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_closePending)
                close();
        },
        Qt::QueuedConnection);
}

} // namespace orven
