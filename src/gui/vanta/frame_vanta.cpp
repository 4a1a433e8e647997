/*
 * Builds the settings panel and keeps it in step with the panel logic, which holds the state of
 * the controls. Build creates the widgets and files those that mirror a logic control in m_widgets
 * by control id. User input goes from a widget's signal into Logic; Logic reports changes through
 * OnChanged, and Refresh then copies its state back onto the widgets. The read and write buttons
 * lock the panel and start a job that is handed the same shared Logic, so results come back by the
 * same route. Build has to run before the first Refresh, and OnChanged has to be cleared before
 * the panel dies.
 */
#include "frame_vanta.h"
#include "job/panel_session.h"
#include "job/write_values.h"
#include "panels/panel_widgets.h"
#include "vanta/async_vantanew.h"
#include "vanta/vanta_session.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace orven {

using namespace vc;

TFrameVanta::TFrameVanta(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<TVantaPanelLogic>(host.App()))
{
    // The callback captures this, so message boxes get the panel as their parent argument.
    ShowMessage = [this](const TVantaMessage& m) { ShowPanelMessage(this, m); };
    // Needs Logic already constructed, because captions and length limits are read from it while
    // the widgets are made. OnChanged is hooked up afterwards, so a Refresh cannot run on a
    // half-built panel.
    Build();
    Logic->OnChanged = [this] { Refresh(); };
    // Build gives the edits no text and the lists no items; this first pass fills them and applies
    // the enabled, visible and invalid states.
    Refresh();
}

TFrameVanta::~TFrameVanta()
{
    // Running jobs hold the panel's logic; from now on they leave it alone.
    Logic->OnChanged = nullptr;
    // Logic is shared and can outlive this object, while the OnChanged callback held a raw pointer
    // to it. With the callback cleared first, a later change in Logic can no longer call Refresh
    // on a destroyed panel.
    Logic->SetDestroying(true);
    m_destroying = true;
}

// Creates the widgets once and hands them to Qt parents, which delete them. The local lambdas
// create a widget, register it and connect it in one step; the ids passed to them must be the ones
// Logic uses for the same control.
void TFrameVanta::Build()
{
    setFont(PanelFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pVanta = new QFrame(this);
    pVanta->setObjectName(QStringLiteral("pVanta"));
    outer->addWidget(pVanta);
    auto* columns = new QHBoxLayout(pVanta);
    columns->setContentsMargins(5, 5, 5, 5);

    // Refresh reaches a widget only through this table. Headings that are made without reg, such
    // as Label3 or the port list captions, keep the text given here for good.
    auto reg = [this](int id, QWidget* w, const char* name) {
        m_widgets[id] = w;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto label = [&](int id, const char* name, QWidget* parent) {
        auto* l = new QLabel(Logic->Control(id).Text, parent);
        reg(id, l, name);
        return l;
    };
    // textEdited fires for typing but not for setText, so a Refresh that writes the edit does not
    // send the text back into Logic.
    auto edit = [&](int id, const char* name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        reg(id, e, name);
        // A MaxLength of 0 or less leaves the edit without a validator. The validator is a child
        // of the edit and is deleted with it.
        if (Logic->Control(id).MaxLength > 0)
            e->setValidator(new TLengthValidator(Logic->Control(id).MaxLength, e));
        connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) { Logic->SetText(id, t); });
        return e;
    };
    auto list = [&](int id, const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        reg(id, c, name);
        // activated is emitted for a choice by the user, not when the index is changed from code,
        // so refilling the list in Refresh does not count as a selection. It also fires when the
        // same item is picked again.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, id](int i) { Logic->SelectItem(id, i); });
        return c;
    };
    auto box = [&](int id, const char* name, QWidget* parent) {
        auto* c = new QCheckBox(Logic->Control(id).Text, parent);
        reg(id, c, name);
        // clicked, unlike toggled, stays silent on setChecked, so Logic hears of the user's clicks
        // and not of Refresh.
        connect(c, &QCheckBox::clicked, this, [this, id](bool on) { Logic->SetChecked(id, on); });
        return c;
    };

    // Left column: the network settings.
    pNetworkSetVanta = reg(int(vc::pNetworkSetVanta), new QFrame(pVanta), "pNetworkSetVanta");
    // reg returns a plain QWidget pointer; the cast is valid because the object registered just
    // above was created as a QFrame.
    static_cast<QFrame*>(pNetworkSetVanta)->setFrameShape(QFrame::StyledPanel);
    auto* net = new QGridLayout(pNetworkSetVanta);
    auto* head3 = new QLabel(QStringLiteral("Настройки сетевого соединения"), pNetworkSetVanta);
    head3->setObjectName(QStringLiteral("Label3"));
    head3->setFont(PanelFont(16, true));
    Image1 = MakeMenuIcon(pNetworkSetVanta, "Image1");
    connect(Image1, &QToolButton::clicked, this, &TFrameVanta::Image1Click);
    net->addWidget(Image1, 0, 0, Qt::AlignLeft);
    net->addWidget(head3, 0, 1, Qt::AlignLeft);
    // Row 0 holds the menu icon and the heading. The counter is shared by netRow and pinRow, so
    // the order of their calls below is the order on screen.
    int row = 1;
    auto netRow = [&](QWidget* control, QLabel* caption) {
        caption->setBuddy(control);
        control->setFixedWidth(153);
        net->addWidget(control, row, 0);
        net->addWidget(caption, row, 1);
        ++row;
    };
    // Inside this class the bare name means the widget member, which hides the id of the same
    // name; ids of such controls therefore need the vc:: prefix. Label ids without a member, such
    // as lDevmodeVanta, resolve through the using directive.
    cbDevmodeVanta = list(int(vc::cbDevmodeVanta), "cbDevmodeVanta", pNetworkSetVanta);
    netRow(cbDevmodeVanta, label(lDevmodeVanta, "lDevmodeVanta", pNetworkSetVanta));
    eApnVanta = edit(int(vc::eApnVanta), "eApnVanta", pNetworkSetVanta);
    // This edit and eKeepaliveVanta are the two whose key presses eventFilter checks. Another edit
    // would need both the filter installed here and a branch there.
    eApnVanta->installEventFilter(this);
    netRow(eApnVanta, label(lApnVanta, "lApnVanta", pNetworkSetVanta));
    eServer1Vanta = edit(int(vc::eServer1Vanta), "eServer1Vanta", pNetworkSetVanta);
    netRow(eServer1Vanta, label(lServer1Vanta, "lServer1Vanta", pNetworkSetVanta));
    eTCPportVanta = edit(int(vc::eTCPportVanta), "eTCPportVanta", pNetworkSetVanta);
    netRow(eTCPportVanta, label(lTCPportVanta, "lTCPportVanta", pNetworkSetVanta));
    eLoginVanta = edit(int(vc::eLoginVanta), "eLoginVanta", pNetworkSetVanta);
    netRow(eLoginVanta, label(lLoginVanta, "lLoginVanta", pNetworkSetVanta));
    ePasswordVanta = edit(int(vc::ePasswordVanta), "ePasswordVanta", pNetworkSetVanta);
    netRow(ePasswordVanta, label(lPasswordVanta, "lPasswordVanta", pNetworkSetVanta));
    eKeepaliveVanta = edit(int(vc::eKeepaliveVanta), "eKeepaliveVanta", pNetworkSetVanta);
    eKeepaliveVanta->installEventFilter(this);
    netRow(eKeepaliveVanta, label(lKeepaliveVanta, "lKeepaliveVanta", pNetworkSetVanta));
    eCTimeountVanta = edit(int(vc::eCTimeountVanta), "eCTimeountVanta", pNetworkSetVanta);
    netRow(eCTimeountVanta, label(lCTimeoutVanta, "lCTimeoutVanta", pNetworkSetVanta));
    eWpwrupVanta = edit(int(vc::eWpwrupVanta), "eWpwrupVanta", pNetworkSetVanta);
    netRow(eWpwrupVanta, label(lWpwrupVanta, "lWpwrupVanta", pNetworkSetVanta));
    eInittimeVanta = edit(int(vc::eInittimeVanta), "eInittimeVanta", pNetworkSetVanta);
    netRow(eInittimeVanta, label(lInittimeVanta, "lInittimeVanta", pNetworkSetVanta));
    ePwrdntimeVanta = edit(int(vc::ePwrdntimeVanta), "ePwrdntimeVanta", pNetworkSetVanta);
    netRow(ePwrdntimeVanta, label(lPwrdntimeVanta, "lPwrdntimeVanta", pNetworkSetVanta));
    cbActiveportVanta = list(int(vc::cbActiveportVanta), "cbActiveportVanta", pNetworkSetVanta);
    netRow(cbActiveportVanta, label(lActiveportVanta, "lActiveportVanta", pNetworkSetVanta));
    MakeSecretEdit(ePasswordVanta);
    // Puts an on/off box and its PIN edit into one grid cell, with the caption beside them. The
    // caption's buddy is the edit, while CaptionOnOffBox ties the same caption to the box.
    auto pinRow = [&](QCheckBox* onOff, QLineEdit* pin, QLabel* caption) {
        auto* pair = new QHBoxLayout();
        pair->setContentsMargins(0, 0, 0, 0);
        pair->addWidget(onOff);
        pin->setFixedWidth(71);
        MakeSecretEdit(pin);
        caption->setBuddy(pin);
        CaptionOnOffBox(onOff, caption);
        pair->addWidget(pin);
        net->addLayout(pair, row, 0);
        net->addWidget(caption, row, 1);
        ++row;
    };
    cbOnOffSmspinVanta = box(int(vc::cbOnOffSmspinVanta), "cbOnOffSmspinVanta", pNetworkSetVanta);
    eSmspinVanta = edit(int(vc::eSmspinVanta), "eSmspinVanta", pNetworkSetVanta);
    pinRow(cbOnOffSmspinVanta, eSmspinVanta, label(lSmspinVanta, "lSmspinVanta", pNetworkSetVanta));
    cbOnOffSimpinVanta = box(int(vc::cbOnOffSimpinVanta), "cbOnOffSimpinVanta", pNetworkSetVanta);
    eSimpinVanta = edit(int(vc::eSimpinVanta), "eSimpinVanta", pNetworkSetVanta);
    pinRow(cbOnOffSimpinVanta, eSimpinVanta, label(lSimpinVanta, "lSimpinVanta", pNetworkSetVanta));
    cbOnOffMonitorVanta = box(int(vc::cbOnOffMonitorVanta), "cbOnOffMonitorVanta", pNetworkSetVanta);
    QLabel* monitorCaption = label(lOnOffMonitorVanta, "lOnOffMonitorVanta", pNetworkSetVanta);
    // Here the box itself is the row's control, so netRow makes it the caption's buddy, unlike in
    // the PIN rows.
    netRow(cbOnOffMonitorVanta, monitorCaption);
    CaptionOnOffBox(cbOnOffMonitorVanta, monitorCaption);
    columns->addWidget(pNetworkSetVanta, 0, Qt::AlignTop);

    // Right column: the ports, the device's identity and the buttons.
    auto* right = new QVBoxLayout();
    pSetAllPortsVanta = reg(int(vc::pSetAllPortsVanta), new QFrame(pVanta), "pSetAllPortsVanta");
    static_cast<QFrame*>(pSetAllPortsVanta)->setFrameShape(QFrame::StyledPanel);
    auto* ports = new QVBoxLayout(pSetAllPortsVanta);
    auto* head4 = new QLabel(QStringLiteral("Настройки интерфейса"), pSetAllPortsVanta);
    head4->setObjectName(QStringLiteral("Label4"));
    head4->setFont(PanelFont(16, true));
    ports->addWidget(head4);
    // Builds one port's group: 1 means port 1, any other number port 2. The frame p holds the
    // whole group and the inner widget holds just the four line settings. Both are registered, so
    // Logic can hide the settings and leave the device list, or hide the port altogether.
    auto portBox = [&](int n) {
        const bool one = n == 1;
        QWidget* p = reg(one ? int(vc::pSetPort1Vanta) : int(vc::pSetPort2Vanta), new QFrame(pSetAllPortsVanta),
                         one ? "pSetPort1Vanta" : "pSetPort2Vanta");
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(0, 4, 0, 4);
        QLabel* caption = label(one ? int(vc::lSetPort1Vanta) : int(vc::lSetPort2Vanta), one ? "lSetPort1Vanta" : "lSetPort2Vanta", p);
        v->addWidget(caption);
        QComboBox* device = list(one ? int(vc::sDevice1Vanta) : int(vc::sDevice2Vanta), one ? "sDevice1Vanta" : "sDevice2Vanta", p);
        caption->setBuddy(device);
        SearchAnywhere(device);
        v->addWidget(device);
        QWidget* other = reg(one ? int(vc::pOtherSetPort1Vanta) : int(vc::pOtherSetPort2Vanta), new QWidget(p),
                             one ? "pOtherSetPort1Vanta" : "pOtherSetPort2Vanta");
        auto* g = new QGridLayout(other);
        g->setContentsMargins(0, 0, 0, 0);
        // Captions, ids and names are parallel arrays in the order speed, data bits, stop bits,
        // parity. The member assignments after the loop rely on that order too, so a change has to
        // be made in all of them.
        const char* captions[4] = {"Скорость передачи", "Биты данных", "Стоп биты", "Чётность"};
        const int ids[4] = {one ? int(vc::sSpeed1Vanta) : int(vc::sSpeed2Vanta), one ? int(vc::sBit1Vanta) : int(vc::sBit2Vanta),
                            one ? int(vc::sStopBit1Vanta) : int(vc::sStopBit2Vanta),
                            one ? int(vc::sParity1Vanta) : int(vc::sParity2Vanta)};
        const char* names[2][4] = {{"sSpeed1Vanta", "sBit1Vanta", "sStopBit1Vanta", "sParity1Vanta"},
                                   {"sSpeed2Vanta", "sBit2Vanta", "sStopBit2Vanta", "sParity2Vanta"}};
        QComboBox* lists[4];
        for (int i = 0; i < 4; ++i) {
            auto* head = new QLabel(QString::fromUtf8(captions[i]), other);
            g->addWidget(head, 0, i);
            // For port 2 and i = 2 this takes ids[2], sStopBit2Vanta, and names[1][2],
            // "sStopBit2Vanta"; the list then ends up in the member sStopBit2Vanta through
            // lists[2].
            lists[i] = list(ids[i], names[one ? 0 : 1][i], other);
            head->setBuddy(lists[i]);
            g->addWidget(lists[i], 1, i);
        }
        v->addWidget(other);
        ports->addWidget(p);
        if (one) {
            lSetPort1Vanta = caption;
            sDevice1Vanta = device;
            sSpeed1Vanta = lists[0];
            sBit1Vanta = lists[1];
            sStopBit1Vanta = lists[2];
            sParity1Vanta = lists[3];
        } else {
            lSetPort2Vanta = caption;
            sDevice2Vanta = device;
            sSpeed2Vanta = lists[0];
            sBit2Vanta = lists[1];
            sStopBit2Vanta = lists[2];
            sParity2Vanta = lists[3];
        }
    };
    portBox(1);
    portBox(2);
    right->addWidget(pSetAllPortsVanta);
    auto* ident = new QGridLayout();
    auto* imeiCaption = new QLabel(QStringLiteral("Считаный S/N:"), pVanta);
    ident->addWidget(imeiCaption, 0, 0);
    eImeiVanta = edit(int(vc::eImeiVanta), "eImeiVanta", pVanta);
    imeiCaption->setBuddy(eImeiVanta);
    // Read-only stops typing but not setText, so Refresh can still show the value held by Logic.
    // The same goes for the version field.
    eImeiVanta->setReadOnly(true);
    ident->addWidget(eImeiVanta, 0, 1);
    auto* versionCaption = new QLabel(QStringLiteral("Версия прошивки:"), pVanta);
    ident->addWidget(versionCaption, 1, 0);
    eVersionVanta = edit(int(vc::eVersionVanta), "eVersionVanta", pVanta);
    versionCaption->setBuddy(eVersionVanta);
    eVersionVanta->setReadOnly(true);
    ident->addWidget(eVersionVanta, 1, 1);
    right->addLayout(ident);
    auto* buttons = new QHBoxLayout();
    // The button text is taken from Logic just once, here: Refresh has no branch for push buttons
    // and updates only their enabled and visible state.
    bReadSetVanta = new QPushButton(Logic->Control(int(vc::bReadSetVanta)).Text, pVanta);
    reg(int(vc::bReadSetVanta), bReadSetVanta, "bReadSetVanta");
    bWriteSetVanta = new QPushButton(Logic->Control(int(vc::bWriteSetVanta)).Text, pVanta);
    reg(int(vc::bWriteSetVanta), bWriteSetVanta, "bWriteSetVanta");
    connect(bReadSetVanta, &QPushButton::clicked, this, &TFrameVanta::bReadSetVantaClick);
    connect(bWriteSetVanta, &QPushButton::clicked, this, &TFrameVanta::bWriteSetVantaClick);
    buttons->addWidget(bReadSetVanta);
    buttons->addStretch();
    buttons->addWidget(bWriteSetVanta);
    right->addLayout(buttons);
    right->addStretch();
    columns->addLayout(right);
    // Registered directly, since its object name is already set. Disabling this frame disables
    // everything inside it, whatever the single controls' own states are.
    m_widgets[vc::pVanta] = pVanta;

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Image1 has to exist by now; the same button later serves as the anchor below which the menu
    // pops up.
    SetFileMenu(PopupMenu1, Image1);
    miSaveNetworkSetVanta = PopupMenu1->addAction(QStringLiteral("Сохранить настройки в файл"));
    miLoadNetworkSetVanta = PopupMenu1->addAction(QStringLiteral("Загрузить настройки из файла"));
    miPrevNetworkSetVanta = PopupMenu1->addAction(QStringLiteral("Восстановить считанные настройки"));
    connect(miSaveNetworkSetVanta, &QAction::triggered, this, &TFrameVanta::miSaveNetworkSetVantaClick);
    connect(miLoadNetworkSetVanta, &QAction::triggered, this, &TFrameVanta::miLoadNetworkSetVantaClick);
    connect(miPrevNetworkSetVanta, &QAction::triggered, this, &TFrameVanta::miPrevNetworkSetVantaClick);
}

// Goes over all control ids and makes each registered widget match its state in Logic, whatever
// has changed. Frames and push buttons match none of the casts and get just the enabled and
// visible flags. Nothing is written back to Logic.
void TFrameVanta::Refresh()
{
    // Each edit and list starts again from the panel's own palette, so the invalid colours
    // disappear as soon as the flag is cleared.
    const QPalette normal = palette();
    for (int id = 0; id < kCount; ++id) {
        QWidget* w = m_widgets[id];
        // An id without a widget in this panel is skipped.
        if (!w)
            continue;
        const TVantaControlState& s = Logic->Control(id);
        w->setEnabled(s.Enabled);
        // The outer frame takes its enabled state from Logic but not its visibility.
        if (w != pVanta)
            w->setVisible(s.Visible);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // setText moves the cursor to the end and clears the undo history. Skipping equal text
            // keeps both while the user types in the middle of a value and Logic holds that same
            // text.
            if (e->text() != s.Text)
                e->setText(s.Text);
            QPalette p = normal;
            if (s.Invalid) {
                p.setColor(QPalette::Base, kInvalidBack);
                p.setColor(QPalette::Text, Qt::white);
            }
            e->setPalette(p);
            ShowInvalidReason(e, s.Invalid ? ReasonOf(id, s.Text) : QString());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            ShowComboState(c, s.Items, s.ItemIndex);
            QPalette p = normal;
            if (s.Invalid) {
                // Whether a combo box is painted with the Button or the Base colour depends on the
                // style and on whether it is editable, so both are set.
                p.setColor(QPalette::Button, kInvalidBack);
                p.setColor(QPalette::Base, kInvalidBack);
            }
            c->setPalette(p);
            ShowInvalidReason(c, s.Invalid ? kNoSelectionReason : QString());
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            // setChecked emits toggled when the state changes; the blocker keeps that from
            // reaching listeners while the panel is only showing what Logic already knows.
            const QSignalBlocker block(b);
            b->setChecked(s.Checked);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(s.Text);
            ShowMarkedCaption(l, s.Marked, normal.color(QPalette::WindowText));
        }
    }
}

QString TFrameVanta::ReasonOf(int id, const QString& text) const
{
    // The fallback explanation, used together with the field's rule and text in FieldReason.
    // Refresh asks for it only when an edit is marked invalid.
    QString otherwise;
    switch (id) {
    case vc::eApnVanta:
    case vc::eServer1Vanta: otherwise = kEmptyReason; break;
    // Zero belongs to this field's range, whereas the default range starts at 1: "0" lies inside
    // the range named here but outside the one named for eTCPportVanta. An edit added without its
    // own case gets the default range.
    case vc::eKeepaliveVanta: otherwise = reason::WholeNumberBetween(0, 65535); break;
    case vc::eSmspinVanta:
    case vc::eSimpinVanta: otherwise = PinReason(text); break;
    default: otherwise = reason::WholeNumberBetween(1, 65535); break;
    }
    return FieldReason(m_widgets[id], TVantaPanelLogic::FieldRule(id), text, otherwise);
}

bool TFrameVanta::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in these two edits are examined; other events, and text set by Refresh,
    // take the normal path.
    if ((watched == eApnVanta || watched == eKeepaliveVanta) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const int id = watched == eApnVanta ? int(vc::eApnVanta) : int(vc::eKeepaliveVanta);
        // Arrow keys and bare modifiers carry no text and pass. Backspace and similar keys do
        // carry a control character, so KeyAllowed has to accept those for them to work. Just the
        // first character of the key's text is tested.
        if (!text.isEmpty() && !TVantaPanelLogic::KeyAllowed(id, text.at(0)))
            return true;  // the key is discarded
    }
    return TDevicePanel::eventFilter(watched, event);
}

// ---- main-window operations ---------------------------------------------------------

void TFrameVanta::SetDeviceType(TDeviceType kind)
{
    // Any kind other than Vanta and VantaLite is treated as Brill, including kinds of other device
    // families.
    Logic->SetDeviceType(kind == Vanta       ? TVantaPanelLogic::Vanta
                         : kind == VantaLite ? TVantaPanelLogic::VantaLite
                                             : TVantaPanelLogic::Brill);
}

void TFrameVanta::ResetFrame() { Logic->ResetFrame(); }

void TFrameVanta::OpenWithoutDevice()
{
    // The reset comes first, so that what OpenVantaWithoutDevice sets up is not wiped again.
    Logic->ResetFrame();
    OpenVantaWithoutDevice(Host.App(), *Logic);
}

void TFrameVanta::TakeShownAsRead()
{
    // The lists and the monitor box as a read records them; the edits and the
    // PIN boxes as a check after a write takes what the device holds.
    TSettingsVanta& read = Logic->ReadSettings();
    // An index of -1 means nothing is selected and is recorded as an empty string. The mode is
    // stored as the index itself, the port counted from 1: the first item of each list gives
    // DevMode "0" but ActivePort "1".
    const int mode = Logic->Control(vc::cbDevmodeVanta).ItemIndex;
    const int port = Logic->Control(vc::cbActiveportVanta).ItemIndex;
    read.DevMode = mode >= 0 ? QString::number(mode) : QString();
    read.ActivePort = port >= 0 ? QString::number(port + 1) : QString();
    read.Monitor = Logic->Control(vc::cbOnOffMonitorVanta).Checked ? QStringLiteral("1") : QStringLiteral("0");
    auto flag = [&](int box) { return Logic->Control(box).Checked ? QStringLiteral("1") : QStringLiteral("0"); };
    // Each PIN box is passed its own current state as "1" or "0", as if the device had reported
    // it.
    Logic->ShowHeldControls({{vc::cbOnOffSmspinVanta, flag(vc::cbOnOffSmspinVanta)},
                             {vc::cbOnOffSimpinVanta, flag(vc::cbOnOffSimpinVanta)}});
}
void TFrameVanta::EnablePortControls() { Logic->EnablePortControls(); }
void TFrameVanta::DisablePortControls() { Logic->DisablePortControls(); }
void TFrameVanta::ResetHighlights() { Logic->ResetHighlights(); }
// Stops the read job alone; a running write job is not touched.
void TFrameVanta::StopReadThread() { ReadJob.Stop(); }

// ---- buttons and menu ---------------------------------------------------------------

void TFrameVanta::bReadSetVantaClick()
{
    // Old values and marks are cleared before the lock. The lock in turn precedes processEvents,
    // which delivers pending input as well as repaints, so a second click waiting in the queue
    // meets a locked panel.
    Logic->ClearSettings();
    Logic->ResetHighlights();
    Logic->LockPanel();
    QCoreApplication::processEvents();
    // An earlier read works on the same Logic, so it is dealt with before the new job starts. The
    // lock just taken has to survive this, since it now belongs to the new read.
    StopReadKeepingLock(*Logic, ReadJob);
    StartReadJobWithWait(new TReadConfVantanewThread(Host.App(), Logic));
}

void TFrameVanta::bWriteSetVantaClick()
{
    // Asked before anything is locked, stopped or marked: Cancel leaves the
    // panel as it was and sends nothing.
    if (!Host.ConfirmWrite(VantaWritePreview(*Logic)))
        return;
    Logic->DisableWriteButton();
    // Drops the report of an earlier write, so it cannot be taken for the result of this one.
    Host.App().SetVerifyReport({});
    Logic->LockPanel();
    QCoreApplication::processEvents();
    // A read may still be under way when the write begins; it is stopped first so that it does not
    // change the settings in Logic while the write job uses them.
    StopReadKeepingLock(*Logic, ReadJob);
    WriteJob.Start(new TWriteConfVantanewThread(Host.App(), Logic));
}

void TFrameVanta::Image1Click() { PopupBelow(PopupMenu1, Image1); }

void TFrameVanta::miSaveNetworkSetVantaClick()
{
    // An empty name means no file was chosen; then nothing is saved and no message appears.
    const QString name = Host.AskSaveFileName();
    if (!name.isEmpty())
        ShowMessage(Logic->SaveNetworkSettings(name));
}

void TFrameVanta::miLoadNetworkSetVantaClick()
{
    const QString name = Host.AskOpenFileName();
    if (name.isEmpty())
        return;
    // The family's device names follow the panel's kinds.
    const TFamilyDeviceInfo family = VantaFamilyDevice();
    // The actual load is passed as a callback, so LoadSettingsFile has the family, the current
    // kind's device name and the file name at hand around it. Its result is shown as a message in
    // either case.
    ShowMessage(LoadSettingsFile(family, family.Devices.value(Logic->DeviceType()), name,
                                 [&] { return Logic->LoadNetworkSettings(name); }));
}

void TFrameVanta::miPrevNetworkSetVantaClick() { Logic->miPrevNetworkSetVantaClick(); }

} // namespace orven
