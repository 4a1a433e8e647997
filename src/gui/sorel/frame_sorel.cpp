/*
 * Builds the modem panel's widgets and keeps them in step with the state held by a shared logic
 * object. Widgets are stored under the logic's control ids, so Refresh can walk the ids and copy
 * texts, list items, positions and enabled flags across. User input goes the other way, through
 * list choices and button clicks. The read, write and signal-test handlers pick a job class from
 * the device type selected at the click and start it in a job slot. The logic can outlive the
 * panel, so the destructor unhooks the callbacks that point back here.
 */
#include "frame_sorel.h"
#include "panels/panel_widgets.h"
#include "shell/write_set_wait_unit.h"
#include "sorel/async_assv_30_fw.h"
#include "sorel/async_sorel.h"
#include "sorel/sorel_device.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orven {

namespace {

// Guards the read, write and signal-test handlers: with another device type selected in the main
// window, they return without starting a job.
bool IsSorelDevice(int device) { return device == sdEnfora || device == sdSorel || device == sdAssv30Fw; }

} // namespace

using namespace sc;

const char* const TFrameSorel::kFirmwareWaitText =
    "Переключите П1:1 в положение OFF и перезагрузите устройство!!!\r\n Устройство загружается длительное время.";

// The widgets must exist before OnChanged is hooked, because Refresh writes to them. The closing
// Refresh brings them to the logic's present state, as changes made before the hook was set were
// not reported here.
TFrameSorel::TFrameSorel(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<TSorelPanelLogic>(host.App()))
{
    ShowMessage = [this](const QString& text) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Внимание"), text, QMessageBox::Ok, this);
        box.exec();
    };
    Build();
    Logic->OnChanged = [this] { Refresh(); };
    // Looks up ShowMessage at the time of the call, so a replacement assigned later takes effect
    // for the logic's messages too.
    Logic->OnInfo = [this](const QString& text) { ShowMessage(text); };
    Refresh();
}

// Both callbacks capture this panel, while the logic is shared with the jobs and may live on after
// it. Leaving them set would let a late state change call into a destroyed panel.
TFrameSorel::~TFrameSorel()
{
    // Running jobs hold the panel's logic; from now on it shows nothing here.
    Logic->OnChanged = nullptr;
    Logic->OnInfo = nullptr;
    m_destroying = true;
    // Only asks the signal test to end; nothing here waits for it.
    if (SignalJob.Running())
        SignalJob.Job()->requestInterruption();
}

// Converts the level to dBm at 2 dBm a step: level 16 gives -113 + 2 * 16 = -81 dBm. An unknown
// level has no number to convert, so it is tested first.
QString TFrameSorel::LevelToolTip(const TTestSignalData& data)
{
    if (data.LevelUnknown)
        return QStringLiteral("нет измерения");
    return QStringLiteral("%1 dBm").arg(-113 + 2 * data.Level);
}

QString TFrameSorel::LevelWords(const TTestSignalData& data)
{
    // The level as "+CSQ" gives it: 2 dBm a step from -113 dBm at 0.
    if (data.LevelUnknown)
        return QStringLiteral("нет сигнала");
    const int level = data.Level;
    // The thresholds are tested from the highest down, so the first match wins. Level 16 fails 20,
    // passes 15 and gives "хороший (-81 dBm)"; level 1 falls through to "нет сигнала (-111 dBm)",
    // which unlike an unknown level still shows its number.
    const char* word = level >= 20   ? "отличный"
                       : level >= 15 ? "хороший"
                       : level >= 10 ? "удовлетворительный"
                       : level >= 2  ? "слабый"
                                     : "нет сигнала";
    return QStringLiteral("%1 (%2 dBm)").arg(QString::fromUtf8(word)).arg(-113 + 2 * level);
}

// Draws the picture in code instead of loading a file. An image value other than 1 gives the grey
// mast with a red cross, so callers must handle "no picture" themselves, as Refresh does for
// negative values.
QPixmap TFrameSorel::RegistrationPicture(int image)
{
    QPixmap p(100, 50);
    // A new pixmap has undefined contents, so it is cleared before anything is painted on it.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const bool registered = image == 1;
    const QColor ink = registered ? QColor(20, 130, 40) : QColor(120, 120, 120);
    // An antenna mast with its signal bars.
    g.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(20, 44), QPointF(20, 10));
    g.drawLine(QPointF(20, 10), QPointF(10, 4));
    g.drawLine(QPointF(20, 10), QPointF(30, 4));
    g.setPen(Qt::NoPen);
    g.setBrush(ink);
    // Four bars, 8, 16, 24 and 32 high, at x = 40, 50, 60 and 70. Subtracting the height from 44
    // puts their feet on one line, level with the foot of the mast.
    for (int i = 0; i < 4; ++i) {
        const qreal h = 8 + i * 8;
        g.drawRect(QRectF(40 + i * 10, 44 - h, 7, h));
    }
    if (registered) {
        g.setPen(QPen(QColor(20, 130, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Qt::NoBrush);
        g.drawPolyline(QPolygonF({QPointF(80, 26), QPointF(87, 34), QPointF(97, 14)}));
    } else {
        g.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(80, 14), QPointF(96, 34));
        g.drawLine(QPointF(96, 14), QPointF(80, 34));
    }
    return p;
}

// Creates the controls and lays them out in two halves. The small helpers below create a widget,
// enter it in m_widgets and name it, so a control added without them is not touched by the loop in
// Refresh.
void TFrameSorel::Build()
{
    setFont(PanelFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pSorel = new QFrame(this);
    outer->addWidget(pSorel);

    // The id is an index into m_widgets, so it must lie within 0 to kCount - 1, and two widgets
    // must not share one: the later would displace the earlier and leave it without updates.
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
    auto list = [&](int id, const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        reg(id, c, name);
        // The activated signal comes from a choice by the user, not from an index set in code.
        // Refresh can therefore set the index without the change coming back to the logic as
        // input.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, id](int i) { Logic->SelectItem(id, i); });
        return c;
    };
    auto button = [&](int id, const char* name, QWidget* parent, void (TFrameSorel::*click)()) {
        auto* b = new QPushButton(Logic->Control(id).Text, parent);
        reg(id, b, name);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    auto box = [&](int id, const char* name, QWidget* parent) {
        auto* f = new QFrame(parent);
        reg(id, f, name);
        return f;
    };
    // Headings have fixed text and no state in the logic, so they get an object name but no id.
    auto heading = [&](const char* text, const char* name, QWidget* parent) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(PanelFont(16, true));
        return l;
    };
    // The sc:: prefix is needed: inside the class the plain name means the widget member, which
    // hides the id of the same name.
    reg(sc::pSorel, pSorel, "pSorel");
    auto* halves = new QHBoxLayout(pSorel);
    halves->setContentsMargins(5, 5, 5, 5);

    // Left half: the modem's port towards the meter, its identity and the buttons.
    auto* left = new QVBoxLayout();
    left->addWidget(heading("Настройка модема", "Label2", pSorel));
    pSetPortSorel = box(sc::pSetPortSorel, "pSetPortSorel", pSorel);
    static_cast<QFrame*>(pSetPortSorel)->setFrameShape(QFrame::StyledPanel);
    auto* port = new QVBoxLayout(pSetPortSorel);
    sDeviceSorel = list(sc::sDeviceSorel, "sDeviceSorel", pSetPortSorel);
    CaptionList(sDeviceSorel, MeterTypeName(QString()));
    SearchAnywhere(sDeviceSorel);
    port->addWidget(sDeviceSorel);
    pOtherSetPortSorel = box(sc::pOtherSetPortSorel, "pOtherSetPortSorel", pSetPortSorel);
    auto* lists = new QGridLayout(pOtherSetPortSorel);
    lists->setContentsMargins(0, 0, 0, 0);
    lSpeedSorel = label(sc::lSpeedSorel, "lSpeedSorel", pOtherSetPortSorel);
    sSpeedSorel = list(sc::sSpeedSorel, "sSpeedSorel", pOtherSetPortSorel);
    lBitSorel = label(sc::lBitSorel, "lBitSorel", pOtherSetPortSorel);
    sBitSorel = list(sc::sBitSorel, "sBitSorel", pOtherSetPortSorel);
    lStopBitSorel = label(sc::lStopBitSorel, "lStopBitSorel", pOtherSetPortSorel);
    sStopBitSorel = list(sc::sStopBitSorel, "sStopBitSorel", pOtherSetPortSorel);
    lParitySorel = label(sc::lParitySorel, "lParitySorel", pOtherSetPortSorel);
    sParitySorel = list(sc::sParitySorel, "sParitySorel", pOtherSetPortSorel);
    // Pairs each caption with its list, so one loop can link them and place them in the same
    // column, caption above list.
    const QPair<QLabel*, QComboBox*> columns[] = {
        {lSpeedSorel, sSpeedSorel}, {lBitSorel, sBitSorel}, {lStopBitSorel, sStopBitSorel}, {lParitySorel, sParitySorel}};
    for (int i = 0; i < 4; ++i) {
        columns[i].first->setBuddy(columns[i].second);
        lists->addWidget(columns[i].first, 0, i);
        lists->addWidget(columns[i].second, 1, i);
    }
    port->addWidget(pOtherSetPortSorel);
    left->addWidget(pSetPortSorel);
    auto* ident = new QHBoxLayout();
    lImeiSorel = label(sc::lImeiSorel, "lImeiSorel", pSorel);
    eImeiSorel = new QLineEdit(pSorel);
    reg(sc::eImeiSorel, eImeiSorel, "eImeiSorel");
    lImeiSorel->setBuddy(eImeiSorel);
    eImeiSorel->setReadOnly(true);
    eImeiSorel->setMinimumWidth(200);
    ident->addWidget(lImeiSorel);
    ident->addWidget(eImeiSorel, 1);
    left->addLayout(ident);
    auto* buttons = new QHBoxLayout();
    bReadSetSorel = button(sc::bReadSetSorel, "bReadSetSorel", pSorel, &TFrameSorel::bReadSetSorelClick);
    bWriteSetSorel = button(sc::bWriteSetSorel, "bWriteSetSorel", pSorel, &TFrameSorel::bWriteSetSorelClick);
    buttons->addWidget(bReadSetSorel);
    buttons->addStretch();
    buttons->addWidget(bWriteSetSorel);
    left->addLayout(buttons);
    left->addStretch();
    halves->addLayout(left);

    // Right half: the GSM signal test.
    auto* right = new QVBoxLayout();
    right->addWidget(heading("Проверка сигнала", "Label1", pSorel));
    pSingalSorel = box(sc::pSingalSorel, "pSingalSorel", pSorel);
    static_cast<QFrame*>(pSingalSorel)->setFrameShape(QFrame::StyledPanel);
    auto* signal = new QGridLayout(pSingalSorel);
    lOperatorSorel = label(sc::lOperatorSorel, "lOperatorSorel", pSingalSorel);
    iRegistrationSorel = new QLabel(pSingalSorel);
    reg(sc::iRegistrationSorel, iRegistrationSorel, "iRegistrationSorel");
    iRegistrationSorel->setFixedSize(50, 25);
    // The picture is drawn at 100 by 50 and scaled to this 50 by 25 label.
    iRegistrationSorel->setScaledContents(true);
    signal->addWidget(lOperatorSorel, 0, 0);
    signal->addWidget(iRegistrationSorel, 0, 1, Qt::AlignRight);
    // Sets only the lower end of the range; the maximum and the position come from the logic in
    // Refresh.
    auto bar = [&](int id, const char* name) {
        auto* b = new QProgressBar(pSingalSorel);
        reg(id, b, name);
        b->setTextVisible(false);
        b->setMinimum(0);
        b->setFixedHeight(16);
        return b;
    };
    lSignalLevelSorel = label(sc::lSignalLevelSorel, "lSignalLevelSorel", pSingalSorel);
    pbSignalLevelSorel = bar(sc::pbSignalLevelSorel, "pbSignalLevelSorel");
    lSignalErrorsSorel = label(sc::lSignalErrorsSorel, "lSignalErrorsSorel", pSingalSorel);
    pbSignalErrorsSorel = bar(sc::pbSignalErrorsSorel, "pbSignalErrorsSorel");
    signal->addWidget(lSignalLevelSorel, 1, 0, 1, 2);
    signal->addWidget(pbSignalLevelSorel, 2, 0);
    // Has no id in the logic: its text is worked out from the signal data at the end of Refresh.
    lSignalWordsSorel = new QLabel(pSingalSorel);
    lSignalWordsSorel->setObjectName(QStringLiteral("lSignalWordsSorel"));
    // Reserves room for the longest wording with a three-digit level, so the bar beside it keeps
    // its width when the words change.
    lSignalWordsSorel->setMinimumWidth(
        lSignalWordsSorel->fontMetrics().horizontalAdvance(QStringLiteral("удовлетворительный (-113 dBm)")) + 4);
    signal->addWidget(lSignalWordsSorel, 2, 1);
    signal->addWidget(lSignalErrorsSorel, 3, 0, 1, 2);
    signal->addWidget(pbSignalErrorsSorel, 4, 0, 1, 2);
    auto* ip = new QHBoxLayout();
    lIpAddressSorel = label(sc::lIpAddressSorel, "lIpAddressSorel", pSingalSorel);
    eIpAddressSorel = new QLineEdit(pSingalSorel);
    reg(sc::eIpAddressSorel, eIpAddressSorel, "eIpAddressSorel");
    lIpAddressSorel->setBuddy(eIpAddressSorel);
    eIpAddressSorel->setReadOnly(true);
    bClearIpSorel = button(sc::bClearIpSorel, "bClearIpSorel", pSingalSorel, &TFrameSorel::bClearIpSorelClick);
    ip->addWidget(lIpAddressSorel);
    ip->addWidget(eIpAddressSorel, 1);
    ip->addWidget(bClearIpSorel);
    signal->addLayout(ip, 5, 0, 1, 2);
    auto* test = new QHBoxLayout();
    bSignalDiagStartSorel =
        button(sc::bSignalDiagStartSorel, "bSignalDiagStartSorel", pSingalSorel, &TFrameSorel::bSignalDiagStartSorelClick);
    bSignalDiagStopSorel =
        button(sc::bSignalDiagStopSorel, "bSignalDiagStopSorel", pSingalSorel, &TFrameSorel::bSignalDiagStopSorelClick);
    test->addWidget(bSignalDiagStartSorel);
    test->addStretch();
    test->addWidget(bSignalDiagStopSorel);
    signal->addLayout(test, 6, 0, 1, 2);
    right->addWidget(pSingalSorel);
    right->addStretch();
    halves->addLayout(right);
    pSingalSorel->setMinimumWidth(300);
}

// Copies the whole state from the logic to the widgets, and is safe to repeat after any change.
// Plain frames match none of the type branches and take only the enabled flag, which also disables
// the controls inside them.
void TFrameSorel::Refresh()
{
    for (int id = 0; id < kCount; ++id) {
        QWidget* w = m_widgets[id];
        if (!w)
            continue;
        const TSorelControlState& s = Logic->Control(id);
        w->setEnabled(s.Enabled);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Setting the text of a line edit drops the selection and moves the cursor, so equal
            // text is left alone; the user may be copying the value.
            if (e->text() != s.Text)
                e->setText(s.Text);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            ShowComboState(c, s.Items, s.ItemIndex);
        } else if (auto* b = qobject_cast<QProgressBar*>(w)) {
            // The maximum goes first because a progress bar ignores a value outside its range.
            // With an old maximum of 10, a position of 20 would be lost if it were set before the
            // new maximum.
            b->setMaximum(s.Maximum);
            b->setValue(s.Position);
        } else if (auto* p = qobject_cast<QPushButton*>(w)) {
            // This test comes before the general label branch: the picture is a QLabel too, and
            // setting a text on it would remove the pixmap.
            p->setText(s.Text);
        } else if (w == iRegistrationSorel) {
            // Repaints only when the image number changes. The field starts at -2, so a first
            // state of -1 still counts as a change.
            if (m_shownImage != s.Image) {
                m_shownImage = s.Image;
                if (s.Image < 0)
                    iRegistrationSorel->clear();
                else
                    iRegistrationSorel->setPixmap(RegistrationPicture(s.Image));
            }
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(s.Text);
        }
    }
    // The level in dBm, once a result is shown.
    const bool shown = Logic->Control(sc::iRegistrationSorel).Image >= 0;
    // A negative image means no result is shown; the tool tip and the words are then emptied, so
    // an old level does not linger.
    pbSignalLevelSorel->setToolTip(shown ? LevelToolTip(Logic->SignalData()) : QString());
    lSignalWordsSorel->setText(shown ? LevelWords(Logic->SignalData()) : QString());
}

// ---- main-window operations ---------------------------------------------------------

void TFrameSorel::StopReadThread()
{
    // Stops the two jobs that listen on the port; the write job is not touched here.
    ReadJob.Stop();
    SignalJob.Stop();
}

// ---- buttons ------------------------------------------------------------------------

void TFrameSorel::bReadSetSorelClick()
{
    // Kept in a local because events are processed further down: the check and the choice of job
    // then use the same device type even if the selection changes in between.
    const int device = Host.App().SelectedDevice;
    if (!IsSorelDevice(device))
        return;
    Logic->ResetFrame();
    Logic->LockPanel();
    // Lets pending events, repaints among them, run before the job starts.
    QCoreApplication::processEvents();
    if (device != sdAssv30Fw) {
        ReadJob.Start(new TReadConfSorelThread(Host.App(), Logic));
        return;
    }
    // The job has to be started first, since ShowFor is modal and returns only when the dialog is
    // closed. The time and the message are set before the call for the same reason.
    ReadJob.Start(new TReadConfAssv30FwThread(Host.App(), Logic));
    TfWriteSetWait* wait = Host.WaitDialog();
    wait->WaitSeconds = kFirmwareWaitSeconds;
    wait->Message = QString::fromUtf8(kFirmwareWaitText);
    wait->ShowFor(&ReadJob);
}

void TFrameSorel::bWriteSetSorelClick()
{
    const int device = Host.App().SelectedDevice;
    // Taken before the confirmation and the event processing, so the later decision about the wait
    // dialog rests on the state the write was allowed with.
    const int readState = Logic->ReadStateValue();
    if (readState == rsNotRead || !IsSorelDevice(device))
        return;
    // Asked before the panel is locked, so a refusal can return without unlocking anything.
    if (!Host.ConfirmWrite(SorelWritePreview(Host.App(), *Logic)))
        return;
    Logic->LockPanel();
    QCoreApplication::processEvents();
    if (device == sdAssv30Fw) {
        WriteJob.Start(new TWriteConfAssv30FwThread(Host.App(), Logic, Logic->PortChoice()));
        return;
    }
    WriteJob.Start(new TWriteConfSorelThread(Host.App(), Logic, Logic->PortChoice(), eImeiSorel->text()));
    // Reached only for the device types other than the ASSV030 firmware, whose branch has already
    // returned.
    if (readState == rsNotConfigured)
        Host.WaitDialog()->ShowFor(&WriteJob);
}

void TFrameSorel::bSignalDiagStartSorelClick()
{
    const int device = Host.App().SelectedDevice;
    // The device test stands first, so the logic's own start handler does not run for a foreign
    // device type. A false result from that handler also cancels the start.
    if (!IsSorelDevice(device) || !Logic->bSignalDiagStartSorelClick())
        return;
    QCoreApplication::processEvents();
    if (device == sdAssv30Fw)
        SignalJob.Start(new TTestSignalAssv30FwThread(Host.App(), Logic, Logic->PortChoice()));
    else
        SignalJob.Start(new TTestSignalSorelThread(Host.App(), Logic, Logic->PortChoice()));
}

void TFrameSorel::bSignalDiagStopSorelClick()
{
    // The job's real type decides, not the selected device, which may have changed since the test
    // began. With no job in the slot both casts give null and only the logic is told.
    if (auto* job = dynamic_cast<TTestSignalSorelThread*>(SignalJob.Job()))
        job->RequestStop();
    if (auto* job = dynamic_cast<TTestSignalAssv30FwThread*>(SignalJob.Job()))
        job->RequestStop();
    Logic->bSignalDiagStopSorelClick();
}

void TFrameSorel::bClearIpSorelClick() { Logic->bClearIpSorelClick(); }

} // namespace orven
