/*
 * Lays out the modem's settings form and ties its widgets to THaldenPanelLogic by numeric control
 * id. State reaches the screen through Logic's OnChanged callback, which runs Refresh and has the
 * binder update the registered widgets. Edits and list picks go back through the closures given to
 * the binder, while typed characters in three of the fields first pass an event filter. The Read
 * and Write buttons lock the panel, stop a read in progress and give a new job the shared Logic.
 * Saving and loading a file ask the host for a name and show the message that comes back.
 */
#include "frame_halden.h"
#include "halden/async_halden.h"
#include "halden/halden_rows.h"
#include "halden/halden_session.h"
#include "job/panel_session.h"
#include "halden/settings_halden.h"
#include "job/write_values.h"
#include "panels/panel_widgets.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace orven {

using namespace hc;

TFrameHalden::TFrameHalden(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<THaldenPanelLogic>(host.App())),
      m_binder([this](int id) -> const TPanelControlState& { return Logic->Control(id); },
               [this](int id, const QString& t) { Logic->SetText(id, t); },
               [this](int id, int i) { Logic->SelectItem(id, i); })
{
    // Set as a replaceable function, so the handlers below never open a box directly.
    ShowMessage = [this](const THaldenMessage& m) { ShowPanelMessage(this, m); };
    Build();
    // Connected after Build, so a change in Logic cannot call Refresh while widgets are still
    // being made. The direct Refresh that follows then shows the initial state.
    Logic->OnChanged = [this] { Refresh(); };
    Refresh();
}

TFrameHalden::~TFrameHalden()
{
    // Running jobs hold the panel's logic; from now on they leave it alone.
    Logic->OnChanged = nullptr;
    // This body runs before the base destructor, which interrupts the jobs and waits 300 ms. Both
    // flags are therefore already set when a job wakes up to stop.
    Logic->SetDestroying(true);
    m_destroying = true;
}

// Creates the widgets once, from the constructor. Each id is entered in m_widgets before a member
// pointer is read back from that table, so the order of the steps matters.
void TFrameHalden::Build()
{
    setFont(PanelFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pHalden = new QFrame(this);
    outer->addWidget(pHalden);
    // Enters a widget under its id, for Control(id), and gives it its object name. It does not
    // register the widget with the binder; own and bound add that.
    auto reg = [this](int id, QWidget* w, const char* name) {
        m_widgets[id] = w;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Inside this class the member pHalden hides the id of the same name, so such ids need the
    // hc:: prefix. Ids without a matching member, such as lSpeedHalden, are found without it.
    reg(int(hc::pHalden), pHalden, "pHalden");
    m_binder.Register(hc::pHalden, pHalden);
    // A widget of the family's own: its state refreshed, a list's pick passed in.
    auto own = [&](int id, QWidget* w, const char* name) {
        m_binder.Register(id, reg(id, w, name));
        return w;
    };
    auto label = [&](int id, const char* name, QWidget* parent) {
        return static_cast<QLabel*>(own(id, new QLabel(Logic->Control(id).Text, parent), name));
    };
    auto list = [&](int id, const char* name, QWidget* parent) {
        return static_cast<QComboBox*>(own(id, new QComboBox(parent), name));
    };
    // A setting's control and caption, bound to its row.
    auto bound = [&](int id, const char* name, const char* captionName, QWidget* parent) {
        // The id must have a row in HaldenRows, because the result is dereferenced at once. The
        // row decides which kind of widget is made and which caption id goes with it.
        const THaldenRow& r = *HaldenRows().OfControl(id);
        QWidget* w = reg(id, TRowBinder::MakeControl(r.How, HaldenRows().Desc(r), parent), name);
        auto* caption = new QLabel(parent);
        reg(r.Caption, caption, captionName);
        m_binder.Bind(id, w, r.Caption, caption, HaldenRows().Desc(r));
        return std::pair{w, caption};
    };
    auto* columns = new QHBoxLayout(pHalden);
    columns->setContentsMargins(5, 5, 5, 5);

    // Left: the network settings, a column of captioned rows.
    auto* left = new QVBoxLayout();
    auto* head = new QHBoxLayout();
    Image3 = MakeMenuIcon(pHalden, "Image3");
    connect(Image3, &QToolButton::clicked, this, &TFrameHalden::Image3Click);
    head->addWidget(Image3);
    Label10 = label(hc::Label10, "Label10", pHalden);
    Label10->setFont(PanelFont(16, true));
    head->addWidget(Label10);
    head->addStretch();
    left->addLayout(head);
    pNetworkSetHalden = own(int(hc::pNetworkSetHalden), new QFrame(pHalden), "pNetworkSetHalden");
    static_cast<QFrame*>(pNetworkSetHalden)->setFrameShape(QFrame::StyledPanel);
    auto* net = new QGridLayout(pNetworkSetHalden);
    static const struct {
        int Id;
        const char *Name, *CaptionName;
    } kNetRows[] = {
        {hc::cbModeHalden, "cbModeHalden", "lModeHalden"},
        {hc::cbChannelHalden, "cbChannelHalden", "lChannelHalden"},
        {hc::ePowerHalden, "ePowerHalden", "lPowerHalden"},
        {hc::eAccessKeyHalden, "eAccessKeyHalden", "lAccessKeyHalden"},
    };
    // The control takes column 0 and its caption column 1 of the same row; the increment sits in
    // the second call. So cbModeHalden and lModeHalden share row 0, and eAccessKeyHalden ends up
    // in row 3.
    int row = 0;
    for (const auto& n : kNetRows) {
        const auto [control, caption] = bound(n.Id, n.Name, n.CaptionName, pNetworkSetHalden);
        control->setFixedWidth(153);
        net->addWidget(control, row, 0);
        net->addWidget(caption, row++, 1);
    }
    // These casts are unchecked and rely on MakeControl having made this kind of widget for each
    // row. If a row's How changes, the cast and the member's type must follow.
    cbModeHalden = static_cast<QComboBox*>(m_widgets[hc::cbModeHalden]);
    cbChannelHalden = static_cast<QComboBox*>(m_widgets[hc::cbChannelHalden]);
    ePowerHalden = static_cast<QSpinBox*>(m_widgets[hc::ePowerHalden]);
    eAccessKeyHalden = static_cast<QLineEdit*>(m_widgets[hc::eAccessKeyHalden]);
    // The key filter needs the caret and the selection, which are read from this inner text field
    // and not from the spin box.
    m_powerText = m_binder.NumberText(hc::ePowerHalden);
    for (QWidget* filtered : {static_cast<QWidget*>(cbChannelHalden), static_cast<QWidget*>(ePowerHalden),
                              static_cast<QWidget*>(eAccessKeyHalden)})
        filtered->installEventFilter(this);
    left->addWidget(pNetworkSetHalden);
    auto* ident = new QGridLayout();
    const auto [imei, imeiCaption] = bound(hc::eImeiHalden, "eImeiHalden", "lImeiHalden", pHalden);
    const auto [version, versionCaption] = bound(hc::eVersionHalden, "eVersionHalden", "lVersionHalden", pHalden);
    eImeiHalden = static_cast<QLineEdit*>(imei);
    eVersionHalden = static_cast<QLineEdit*>(version);
    // Both fields are bound like the settings above but cannot be typed into.
    eImeiHalden->setReadOnly(true);
    eVersionHalden->setReadOnly(true);
    ident->addWidget(imeiCaption, 0, 0);
    ident->addWidget(eImeiHalden, 0, 1);
    ident->addWidget(versionCaption, 1, 0);
    ident->addWidget(eVersionHalden, 1, 1);
    left->addLayout(ident);
    left->addStretch();
    columns->addLayout(left);

    // Right: the meter port and the buttons.
    auto* right = new QVBoxLayout();
    Label9 = label(hc::Label9, "Label9", pHalden);
    Label9->setFont(PanelFont(16, true));
    right->addWidget(Label9);
    pSetPortHalden = own(int(hc::pSetPortHalden), new QFrame(pHalden), "pSetPortHalden");
    static_cast<QFrame*>(pSetPortHalden)->setFrameShape(QFrame::StyledPanel);
    auto* port = new QGridLayout(pSetPortHalden);
    sDeviceHalden = list(int(hc::sDeviceHalden), "sDeviceHalden", pSetPortHalden);
    // An empty port caption gives the plain meter type name with a capital first letter. The list
    // already has its object name here, which CaptionList uses to name the hidden label.
    CaptionList(sDeviceHalden, MeterTypeName(QString()));
    SearchAnywhere(sDeviceHalden);
    port->addWidget(sDeviceHalden, 0, 0, 1, 4);
    // The four arrays run in parallel, and their index is also the grid column: i = 1 puts
    // lBitHalden above sBitHalden in column 1. A new entry must go into each array at the same
    // place, and the span of 4 above must grow with them.
    const int ids[4] = {hc::sSpeedHalden, hc::sBitHalden, hc::sStopBitHalden, hc::sParityHalden};
    const int captions[4] = {lSpeedHalden, lBitHalden, lStopBitHalden, lParityHalden};
    const char* names[4] = {"sSpeedHalden", "sBitHalden", "sStopBitHalden", "sParityHalden"};
    const char* captionNames[4] = {"lSpeedHalden", "lBitHalden", "lStopBitHalden", "lParityHalden"};
    QComboBox* lists[4];
    for (int i = 0; i < 4; ++i) {
        QLabel* head = label(captions[i], captionNames[i], pSetPortHalden);
        port->addWidget(head, 1, i);
        lists[i] = list(ids[i], names[i], pSetPortHalden);
        // The buddy link lets a screen reader announce the list by its visible caption.
        head->setBuddy(lists[i]);
        port->addWidget(lists[i], 2, i);
    }
    sSpeedHalden = lists[0];
    sBitHalden = lists[1];
    sStopBitHalden = lists[2];
    sParityHalden = lists[3];
    right->addWidget(pSetPortHalden);
    auto* buttons = new QHBoxLayout();
    bReadSetHalden = new QPushButton(Logic->Control(hc::bReadSetHalden).Text, pHalden);
    own(int(hc::bReadSetHalden), bReadSetHalden, "bReadSetHalden");
    bWriteSetHalden = new QPushButton(Logic->Control(hc::bWriteSetHalden).Text, pHalden);
    own(int(hc::bWriteSetHalden), bWriteSetHalden, "bWriteSetHalden");
    connect(bReadSetHalden, &QPushButton::clicked, this, &TFrameHalden::bReadSetHaldenClick);
    connect(bWriteSetHalden, &QPushButton::clicked, this, &TFrameHalden::bWriteSetHaldenClick);
    buttons->addWidget(bReadSetHalden);
    buttons->addStretch();
    buttons->addWidget(bWriteSetHalden);
    right->addLayout(buttons);
    right->addStretch();
    columns->addLayout(right);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // The menu is still empty, so the watch has no action to set in its first pass. The actions
    // added below start enabled and follow the icon from its next enabled change.
    SetFileMenu(PopupMenu3, Image3);
    miSaveNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Сохранить настройки в файл"));
    miLoadNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Загрузить настройки из файла"));
    miPrevNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Восстановить считанные настройки"));
    connect(miSaveNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miSaveNetworkSetHaldenClick);
    connect(miLoadNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miLoadNetworkSetHaldenClick);
    connect(miPrevNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miPrevNetworkSetHaldenClick);
}

void TFrameHalden::Refresh() { m_binder.Refresh(palette()); }

// Tests a typed character before the field sees it. Returning true swallows the key; other events
// go on to the base class.
bool TFrameHalden::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, skip the test. Backspace does carry a control
        // character, so the rule functions have to deal with it too.
        if (!text.isEmpty()) {
            const QChar key = text.at(0);
            bool allowed = true;
            // The power rule also gets the place where the character would land and how much it
            // replaces. With "25" fully selected that is position 0 and length 2; with the caret
            // at its end, 2 and 0.
            if (watched == eAccessKeyHalden)
                allowed = THaldenPanelLogic::eAccessKeyHaldenKeyPress(key);
            else if (watched == ePowerHalden)
                allowed = Logic->ePowerHaldenKeyPress(key, TypedAt(m_powerText), int(m_powerText->selectedText().size()));
            else if (watched == cbChannelHalden)
                allowed = THaldenPanelLogic::cbChannelHaldenKeyPress(key);
            if (!allowed)
                return true;  // the key is dropped
        }
    }
    return TDevicePanel::eventFilter(watched, event);
}

// ---- buttons and menu ---------------------------------------------------------------

void TFrameHalden::bReadSetHaldenClick()
{
    // The old values, marks and write permission are dealt with before the job starts, so they are
    // not left over from the earlier read while the new one runs.
    Logic->ClearSettings();
    Logic->ResetHighlights();
    Logic->DisableWriteButton();
    // The lock must come before processEvents, which delivers waiting events: a second click still
    // in the queue would otherwise enter this handler again.
    Logic->LockPanel();
    QCoreApplication::processEvents();
    StopReadKeepingLock(*Logic, ReadJob);
    // The job gets the shared pointer to Logic and not the panel. The wait dialog is opened on the
    // read slot by the same call.
    StartReadJobWithWait(new TReadConfHaldenThread(Host.App(), Logic));
}

void TFrameHalden::bWriteSetHaldenClick()
{
    // The preview comes first: Cancel leaves the panel, its marks and the
    // running read as they were.
    if (!Host.ConfirmWrite(HaldenWritePreview(*Logic)))
        return;
    // From here on the order is that of a read: lock, deliver waiting events, stop the old read,
    // then start.
    Logic->LockPanel();
    QCoreApplication::processEvents();
    StopReadKeepingLock(*Logic, ReadJob);
    // Writes have a slot of their own and start without the wait dialog that a read shows.
    WriteJob.Start(new TWriteConfHaldenThread(Host.App(), Logic));
}

void TFrameHalden::Image3Click() { PopupBelow(PopupMenu3, Image3); }

void TFrameHalden::miSaveNetworkSetHaldenClick()
{
    // An empty name means the dialog was cancelled, and then no message appears either.
    const QString name = Host.AskSaveFileName();
    if (!name.isEmpty())
        ShowMessage(Logic->SaveNetworkSettings(name));
}

void TFrameHalden::miLoadNetworkSetHaldenClick()
{
    // The lambda captures name by reference, so LoadSettingsFile has to call it before this
    // handler returns.
    const QString name = Host.AskOpenFileName();
    if (!name.isEmpty())
        ShowMessage(LoadSettingsFile(HaldenFamilyDevice(), QStringLiteral("halden"), name,
                                     [&] { return Logic->LoadNetworkSettings(name); }));
}

} // namespace orven
