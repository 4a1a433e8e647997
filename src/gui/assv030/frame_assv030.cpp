/*
 * Builds the widgets of the ASSV030 settings panel and keeps them in step with TAssv030PanelLogic,
 * which holds the state. Input travels from a widget's signal into the logic under a control id;
 * the logic's OnChanged then runs Refresh, which copies the state back into the widgets. Build has
 * to come before the first Refresh, because it fills the id table that Refresh walks. The Read and
 * Write handlers lock the panel, stop the running read and start a new job that shares the logic
 * with the panel.
 */
#include "frame_assv030.h"
#include "assv030/assv030_session.h"
#include "assv030/async_assv30.h"
#include "job/panel_session.h"
#include "job/write_values.h"
#include "panels/panel_widgets.h"
#include <QCheckBox>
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
#include <QToolButton>
#include <QVBoxLayout>

namespace orven {

namespace {

// Has to match the blank given after the semicolon in the input masks set by Build, because
// MaskText and Refresh translate between it and the logic's space.
const QChar kBlank(QLatin1Char('_'));

// A mask edit's text as the panel logic keeps it: a blank where nothing is typed.
QString MaskText(const QLineEdit* e)
{
    // displayText() keeps the mask's fixed characters and blanks, while text() would drop the
    // blanks and with them the position of each digit. With "10" typed into the address mask this
    // gives "10_.___.___.___", and the logic receives the same text with spaces for the
    // underscores.
    QString t = e->displayText();
    t.replace(kBlank, QLatin1Char(' '));
    return t;
}

} // namespace

// OnChanged is connected only after Build, since Refresh reads Label6, Label7 and Label8, which
// have no value until then. The closing Refresh shows the state the logic started with, for which
// no change was announced.
TFrameAssv030::TFrameAssv030(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<TAssv030PanelLogic>(host.App()))
{
    ShowMessage = [this](const TAssv30Message& m) { ShowPanelMessage(this, m); };
    Build();
    Logic->OnChanged = [this] { Refresh(); };
    Refresh();
}

// OnChanged is cleared first because its lambda captures this panel: a job may keep the logic
// alive longer than the panel, and a later change would call Refresh on a deleted object.
TFrameAssv030::~TFrameAssv030()
{
    // Running jobs hold the panel's logic; from now on they leave it alone.
    Logic->OnChanged = nullptr;
    Logic->SetDestroying(true);
    m_destroying = true;
}

// Runs once, from the constructor. Captions, length limits and button texts come from the logic's
// control states, so the logic must exist already. Qt's default Tab order follows the order in
// which the widgets are created here, so moving a block also moves its place in that order.
void TFrameAssv030::Build()
{
    using namespace ac;
    setFont(PanelFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pAssv30 = new QFrame(this);
    outer->addWidget(pAssv30);
    // Enters a widget under its id, which is how Refresh and Control() find it; a control left out
    // would never show the logic's state. It returns a plain QWidget, hence the casts where a
    // frame's own methods are needed.
    auto reg = [this](int id, QWidget* w, const char* name) {
        m_widgets[id] = w;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The ac:: prefix is needed wherever this class has a member of the same name, which would
    // otherwise hide the id. Ids without such a member, like lApnAssv30, do without it.
    reg(ac::pAssv30, pAssv30, "pAssv30");
    auto label = [&](int id, const char* name, QWidget* parent) {
        auto* l = new QLabel(Logic->Control(id).Text, parent);
        reg(id, l, name);
        return l;
    };
    auto edit = [&](int id, const char* name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        reg(id, e, name);
        // Without a positive limit in the logic the edit keeps Qt's default length.
        if (Logic->Control(id).MaxLength > 0)
            e->setMaxLength(Logic->Control(id).MaxLength);
        // textEdited is sent for the user's edits but not for setText(), so Refresh can write into
        // the edit without its text coming back as input.
        connect(e, &QLineEdit::textEdited, this, [this, id, e](const QString& t) {
            // The mask is looked up at each edit, not when connecting, so Build may set it after
            // this helper has returned.
            Logic->SetText(id, e->inputMask().isEmpty() ? t : MaskText(e));
        });
        return e;
    };
    auto list = [&](int id, const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        reg(id, c, name);
        // activated is sent for a user's choice only, not when the program changes the index, so
        // showing the logic's state does not feed back into it.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, id](int i) { Logic->SelectItem(id, i); });
        return c;
    };
    auto* columns = new QHBoxLayout(pAssv30);
    columns->setContentsMargins(5, 5, 5, 5);

    // Left: the network settings.
    auto* left = new QVBoxLayout();
    pNetworkSetAssv30 = reg(ac::pNetworkSetAssv30, new QFrame(pAssv30), "pNetworkSetAssv30");
    static_cast<QFrame*>(pNetworkSetAssv30)->setFrameShape(QFrame::StyledPanel);
    auto* netBox = new QVBoxLayout(pNetworkSetAssv30);
    auto* head = new QHBoxLayout();
    Image2 = MakeMenuIcon(pNetworkSetAssv30, "Image2");
    reg(ac::Image2, Image2, "Image2");
    connect(Image2, &QToolButton::clicked, this, &TFrameAssv030::Image2Click);
    head->addWidget(Image2);
    Label5 = label(ac::Label5, "Label5", pNetworkSetAssv30);
    Label5->setFont(PanelFont(16, true));
    head->addWidget(Label5);
    head->addStretch();
    netBox->addLayout(head);
    auto* net = new QGridLayout();
    netBox->addLayout(net);
    int row = 0;
    // Puts the control in column 0 and its caption to the right, then moves on to the next row.
    // The counter is shared with the check box below, so rows follow the order of the calls.
    auto netRow = [&](QWidget* control, QLabel* caption) {
        caption->setBuddy(control);
        control->setFixedWidth(153);
        net->addWidget(control, row, 0);
        net->addWidget(caption, row, 1);
        ++row;
    };
    QWidget* p = pNetworkSetAssv30;
    eApnAssv30 = edit(ac::eApnAssv30, "eApnAssv30", p);
    netRow(eApnAssv30, label(lApnAssv30, "lApnAssv30", p));
    eServerAssv30 = edit(ac::eServerAssv30, "eServerAssv30", p);
    netRow(eServerAssv30, label(lServerAssv30, "lServerAssv30", p));
    eLoginAssv30 = edit(ac::eLoginAssv30, "eLoginAssv30", p);
    netRow(eLoginAssv30, label(lLoginAssv30, "lLoginAssv30", p));
    ePasswordAssv30 = edit(ac::ePasswordAssv30, "ePasswordAssv30", p);
    netRow(ePasswordAssv30, label(lPasswordAssv30, "lPasswordAssv30", p));
    eKeepaliveAssv30 = edit(ac::eKeepaliveAssv30, "eKeepaliveAssv30", p);
    netRow(eKeepaliveAssv30, label(lKeepaliveAssv30, "lKeepaliveAssv30", p));
    eCTimeountAssv30 = edit(ac::eCTimeountAssv30, "eCTimeountAssv30", p);
    netRow(eCTimeountAssv30, label(lCTimeoutAssv30, "lCTimeoutAssv30", p));
    eAbonentAssv30 = edit(ac::eAbonentAssv30, "eAbonentAssv30", p);
    // Only the zeros are places to type, each taking an optional digit; "+7" and the punctuation
    // are fixed. An empty field shows "+7(___)___-__-__" and reaches the logic with spaces for the
    // underscores.
    eAbonentAssv30->setInputMask(QStringLiteral("+7(000)000-00-00;_"));
    // Routes this edit's key presses through eventFilter, which can drop a character before the
    // edit sees it.
    eAbonentAssv30->installEventFilter(this);
    netRow(eAbonentAssv30, label(lAbonentAssv30, "lAbonentAssv30", p));
    eAbonentServerAssv30 = edit(ac::eAbonentServerAssv30, "eAbonentServerAssv30", p);
    eAbonentServerAssv30->setInputMask(QStringLiteral("000.000.000.000;_"));
    netRow(eAbonentServerAssv30, label(lAbonentServerAssv30, "lAbonentServerAssv30", p));
    eAbonentTimeAssv30 = edit(ac::eAbonentTimeAssv30, "eAbonentTimeAssv30", p);
    netRow(eAbonentTimeAssv30, label(lAbonentTimeAssv30, "lAbonentTimeAssv30", p));
    cbOnOffSimpinAssv30 = new QCheckBox(Logic->Control(ac::cbOnOffSimpinAssv30).Text, p);
    reg(ac::cbOnOffSimpinAssv30, cbOnOffSimpinAssv30, "cbOnOffSimpinAssv30");
    connect(cbOnOffSimpinAssv30, &QCheckBox::clicked, this,
            [this](bool on) { Logic->SetChecked(ac::cbOnOffSimpinAssv30, on); });
    // The nine edits above fill rows 0 to 8, so the box takes row 9, and the increment leaves row
    // 10 for the PIN edit.
    net->addWidget(cbOnOffSimpinAssv30, row++, 0);
    eSimpinAssv30 = edit(ac::eSimpinAssv30, "eSimpinAssv30", p);
    MakeSecretEdit(eSimpinAssv30);
    MakeSecretEdit(ePasswordAssv30);
    QLabel* simpinCaption = label(lSimpinAssv30, "lSimpinAssv30", p);
    netRow(eSimpinAssv30, simpinCaption);
    CaptionOnOffBox(cbOnOffSimpinAssv30, simpinCaption);
    left->addWidget(pNetworkSetAssv30);
    left->addStretch();
    columns->addLayout(left);

    // Right: the meter port, the serial number and the buttons.
    auto* right = new QVBoxLayout();
    Label6 = label(ac::Label6, "Label6", pAssv30);
    right->addWidget(Label6);
    pSetAllPortsAssv30 = reg(ac::pSetAllPortsAssv30, new QFrame(pAssv30), "pSetAllPortsAssv30");
    static_cast<QFrame*>(pSetAllPortsAssv30)->setFrameShape(QFrame::StyledPanel);
    auto* port = new QGridLayout(pSetAllPortsAssv30);
    sDevice1Assv30 = list(ac::sDevice1Assv30, "sDevice1Assv30", pSetAllPortsAssv30);
    CaptionList(sDevice1Assv30, MeterTypeName(QString()));
    SearchAnywhere(sDevice1Assv30);
    port->addWidget(sDevice1Assv30, 0, 0, 1, 4);
    // These four arrays run in parallel: one index stands for the same setting in each. At i = 1,
    // lBit1Assv30 goes to row 1, column 1, with sBit1Assv30 right below it in row 2.
    const int ids[4] = {ac::sSpeed1Assv30, ac::sBit1Assv30, ac::sStopBit1Assv30, ac::sParity1Assv30};
    const int captions[4] = {lSpeed1Assv30, lBit1Assv30, lStopBit1Assv30, lParity1Assv30};
    const char* names[4] = {"sSpeed1Assv30", "sBit1Assv30", "sStopBit1Assv30", "sParity1Assv30"};
    const char* captionNames[4] = {"lSpeed1Assv30", "lBit1Assv30", "lStopBit1Assv30", "lParity1Assv30"};
    QComboBox* lists[4];
    for (int i = 0; i < 4; ++i) {
        QLabel* head = label(captions[i], captionNames[i], pSetAllPortsAssv30);
        port->addWidget(head, 1, i);
        lists[i] = list(ids[i], names[i], pSetAllPortsAssv30);
        head->setBuddy(lists[i]);
        port->addWidget(lists[i], 2, i);
    }
    // Unpacks the lists in the order of the ids array; reordering one without the other would give
    // a member the wrong list.
    sSpeed1Assv30 = lists[0];
    sBit1Assv30 = lists[1];
    sStopBit1Assv30 = lists[2];
    sParity1Assv30 = lists[3];
    right->addWidget(pSetAllPortsAssv30);
    Label7 = label(ac::Label7, "Label7", pAssv30);
    QFont warn = PanelFont(13);
    warn.setBold(true);
    warn.setUnderline(true);
    Label7->setFont(warn);
    Label7->setAlignment(Qt::AlignCenter);
    right->addWidget(Label7);
    Label8 = label(ac::Label8, "Label8", pAssv30);
    Label8->setAlignment(Qt::AlignCenter);
    right->addWidget(Label8);
    auto* ident = new QGridLayout();
    QLabel* imeiCaption = label(lImeiAssv30, "lImeiAssv30", pAssv30);
    ident->addWidget(imeiCaption, 0, 0);
    eImeiAssv30 = edit(ac::eImeiAssv30, "eImeiAssv30", pAssv30);
    imeiCaption->setBuddy(eImeiAssv30);
    ident->addWidget(eImeiAssv30, 0, 1);
    QLabel* versionCaption = label(lVersionAssv30, "lVersionAssv30", pAssv30);
    ident->addWidget(versionCaption, 1, 0);
    eVersionAssv30 = edit(ac::eVersionAssv30, "eVersionAssv30", pAssv30);
    versionCaption->setBuddy(eVersionAssv30);
    // Filled by Refresh alone: a read-only edit sends no textEdited, so nothing from here reaches
    // the logic.
    eVersionAssv30->setReadOnly(true);
    ident->addWidget(eVersionAssv30, 1, 1);
    right->addLayout(ident);
    auto* buttons = new QHBoxLayout();
    // Both buttons are registered like the settings, so Refresh enables or disables them from the
    // logic's state.
    bReadSetAssv30 = new QPushButton(Logic->Control(ac::bReadSetAssv30).Text, pAssv30);
    reg(ac::bReadSetAssv30, bReadSetAssv30, "bReadSetAssv30");
    bWriteSetAssv30 = new QPushButton(Logic->Control(ac::bWriteSetAssv30).Text, pAssv30);
    reg(ac::bWriteSetAssv30, bWriteSetAssv30, "bWriteSetAssv30");
    connect(bReadSetAssv30, &QPushButton::clicked, this, &TFrameAssv030::bReadSetAssv30Click);
    connect(bWriteSetAssv30, &QPushButton::clicked, this, &TFrameAssv030::bWriteSetAssv30Click);
    buttons->addWidget(bReadSetAssv30);
    buttons->addStretch();
    buttons->addWidget(bWriteSetAssv30);
    right->addLayout(buttons);
    right->addStretch();
    columns->addLayout(right);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    SetFileMenu(PopupMenu2, Image2);
    miSaveNetworkSetASSV030 = PopupMenu2->addAction(QStringLiteral("Сохранить настройки в файл"));
    miLoadNetworkSetASSV030 = PopupMenu2->addAction(QStringLiteral("Загрузить настройки из файла"));
    miPrevNetworkSetASSV030 = PopupMenu2->addAction(QStringLiteral("Восстановить считанные настройки"));
    connect(miSaveNetworkSetASSV030, &QAction::triggered, this, &TFrameAssv030::miSaveNetworkSetASSV030Click);
    connect(miLoadNetworkSetASSV030, &QAction::triggered, this, &TFrameAssv030::miLoadNetworkSetASSV030Click);
    connect(miPrevNetworkSetASSV030, &QAction::triggered, this, &TFrameAssv030::miPrevNetworkSetASSV030Click);
}

// Walks the whole id table and skips ids without a widget. Enabled state is set for every widget
// found; the rest depends on its type.
void TFrameAssv030::Refresh()
{
    const QPalette normal = palette();
    for (int id = 0; id < ac::kCount; ++id) {
        QWidget* w = m_widgets[id];
        if (!w)
            continue;
        const TAssv30ControlState& s = Logic->Control(id);
        w->setEnabled(s.Enabled);
        // Starts from the panel's own palette on each pass, so an edit that is no longer invalid
        // gets its normal colours back.
        QPalette p = normal;
        if (s.Invalid) {
            p.setColor(QPalette::Base, kInvalidBack);
            p.setColor(QPalette::Text, Qt::white);
        }
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!e->inputMask().isEmpty()) {
                // Compared in the logic's form, with spaces. Writing only on a difference matters,
                // as setText() moves the cursor to the end and would disturb someone typing in the
                // middle.
                if (MaskText(e) != s.Text) {
                    QString t = s.Text;
                    // A digit place of the mask accepts its blank character but not a space, so
                    // the spaces must be turned back before setText() or the digits could shift.
                    t.replace(QLatin1Char(' '), kBlank);
                    e->setText(t);
                }
            } else if (e->text() != s.Text) {
                // text() is the real content even where the edit hides what is typed, so the
                // comparison also holds for the password and the PIN.
                e->setText(s.Text);
            }
            e->setPalette(p);
            ShowInvalidReason(e, s.Invalid ? Assv30EditInvalidReason(*Logic, id) : QString());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            ShowComboState(c, s.Items, s.ItemIndex);
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            // Keeps setChecked() from sending toggled, so that showing the state does not look
            // like a user's click.
            const QSignalBlocker block(b);
            b->setChecked(s.Checked);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // These two keep the look Build gave them; only their enabled state follows the logic.
            if (l == Label7 || l == Label8)
                continue;
            if (l == Label6) {
                // Set on every pass in both directions: italic and underlined while the state is
                // not Plain, upright again once it is.
                QFont f = l->font();
                f.setPixelSize(16);
                f.setItalic(!s.Plain);
                f.setUnderline(!s.Plain);
                l->setFont(f);
            }
            ShowMarkedCaption(l, s.Marked, normal.color(QPalette::WindowText));
        }
    }
}

bool TFrameAssv030::eventFilter(QObject* watched, QEvent* event)
{
    // Keys that give no text, such as the arrows, skip the check and go on to the edit. Otherwise
    // the first character is put to the logic, and a refused one ends here.
    if (watched == eAbonentAssv30 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && !TAssv030PanelLogic::eAbonentAssv30KeyPress(text.at(0)))
            return true;  // the key is dropped
    }
    return TDevicePanel::eventFilter(watched, event);
}

// ---- buttons and menu ---------------------------------------------------------------

void TFrameAssv030::bReadSetAssv30Click()
{
    // The old values and marks are cleared and writing is disabled before the panel is locked and
    // the new read begins.
    Logic->ClearSettings();
    Logic->ResetHighlights();
    Logic->DisableWriteButton();
    Logic->LockPanel();
    // Lets the cleared, locked panel be painted before the jobs change over. Waiting input is
    // delivered here too, which is why the lock comes first.
    QCoreApplication::processEvents();
    // The earlier read is stopped before a new one starts, since both would work on the same
    // logic.
    StopReadKeepingLock(*Logic, ReadJob);
    // The job receives the shared pointer, so the logic outlasts the panel if the panel is closed
    // during the read.
    StartReadJobWithWait(new TReadConfAssv30Thread(Host.App(), Logic));
}

void TFrameAssv030::bWriteSetAssv30Click()
{
    // The preview comes first: Cancel leaves the panel, its marks and the
    // running read as they were.
    if (!Host.ConfirmWrite(Assv30WritePreview(*Logic)))
        return;
    // Same order as for a read, but nothing is cleared: the values in the panel are what is to be
    // written.
    Logic->LockPanel();
    QCoreApplication::processEvents();
    StopReadKeepingLock(*Logic, ReadJob);
    WriteJob.Start(new TWriteConfAssv30Thread(Host.App(), Logic));
}

void TFrameAssv030::Image2Click() { PopupBelow(PopupMenu2, Image2); }

void TFrameAssv030::miSaveNetworkSetASSV030Click()
{
    // An empty name means no file was chosen; nothing is saved and no message appears.
    const QString name = Host.AskSaveFileName();
    if (!name.isEmpty())
        ShowMessage(Logic->SaveNetworkSettings(name));
}

void TFrameAssv030::miLoadNetworkSetASSV030Click()
{
    // The load is passed as a callable, so LoadSettingsFile decides when it runs. It captures the
    // local name by reference and must not be kept after this method returns.
    const QString name = Host.AskOpenFileName();
    if (!name.isEmpty())
        ShowMessage(LoadSettingsFile(Assv30FamilyDevice(), QStringLiteral("assv030"), name,
                                     [&] { return Logic->LoadNetworkSettings(name); }));
}

} // namespace orven
