/*
 * Builds the panel's widgets and shows the state held by the shared Logic object. A user's pick in
 * a list goes to Logic by port and list, and Logic reports changes through OnChanged, which runs
 * Refresh. The read and write buttons lock the panel first and then start a job that works with
 * the same Logic. Ports are numbered from 1 in calls and from 0 in m_ports.
 */
#include "frame_quill.h"
#include "quill/quill_device.h"
#include "panels/panel_widgets.h"
#include "quill/async_quill.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orven {

// Refresh casts each number from 0 to kQuillListCount - 1 to TQuillList and uses the result
// without a null check, so a list added to that range needs a case here too.
QComboBox* TFrameQuill::TPortControls::List(TQuillList list) const
{
    switch (list) {
    case qlDevice: return sDeviceQuill;
    case qlSpeed: return sSpeedQuill;
    case qlBit: return sBitQuill;
    case qlStopBit: return sStopBitQuill;
    case qlParity: return sParityQuill;
    default: return nullptr;
    }
}

TFrameQuill::TFrameQuill(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<TQuillPanelLogic>(host.App()))
{
    // The widgets must exist before OnChanged is set, because Refresh dereferences them. The
    // direct Refresh call then shows the state Logic already has.
    Build();
    Logic->OnChanged = [this] { Refresh(); };
    Refresh();
}

TFrameQuill::~TFrameQuill()
{
    // Running jobs hold the panel's logic; from now on it shows nothing here.
    Logic->OnChanged = nullptr;
    m_destroying = true;
}

void TFrameQuill::Build()
{
    setFont(PanelFont());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pQuill = new QFrame(this);
    pQuill->setObjectName(QStringLiteral("pQuill"));
    pQuill->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(pQuill);
    auto* rows = new QVBoxLayout(pQuill);
    rows->setContentsMargins(5, 5, 5, 5);
    auto* columns = new QHBoxLayout();
    rows->addLayout(columns);

    for (int port = 1; port <= kQuillPorts; ++port) {
        TPortControls& c = m_ports[port - 1];
        const TQuillPortControls& s = Logic->Port(port);
        const QString n = QString::number(port);
        // Puts the port number between prefix and suffix: for port 2, "sSpeed" gives
        // "sSpeed2Quill", and "lblCaptionPort" with an empty suffix gives "lblCaptionPort2".
        auto name = [&n](const char* prefix, const char* suffix = "Quill") {
            return QLatin1String(prefix) + n + QLatin1String(suffix);
        };
        auto* column = new QVBoxLayout();
        c.lblCaptionPort = new QLabel(s.Caption, pQuill);
        c.lblCaptionPort->setObjectName(name("lblCaptionPort", ""));
        column->addWidget(c.lblCaptionPort);
        c.pSetPortQuill = new QFrame(pQuill);
        c.pSetPortQuill->setObjectName(name("pSetPort"));
        c.pSetPortQuill->setFrameShape(QFrame::StyledPanel);
        auto* box = new QVBoxLayout(c.pSetPortQuill);
        auto list = [&](TQuillList which, const char* prefix, QWidget* parent) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(name(prefix));
            // The width follows the minimum contents length instead of the longest item, so a long
            // item name does not widen the port's column.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // `activated` comes only from a user's choice, so the setCurrentIndex calls in Refresh
            // do not come back as input. `port` and `which` are captured by value because the
            // handler runs long after this loop has ended.
            connect(combo, qOverload<int>(&QComboBox::activated), this,
                    [this, port, which](int i) { Logic->SelectItem(port, which, i); });
            return combo;
        };
        c.sDeviceQuill = list(qlDevice, "sDevice", c.pSetPortQuill);
        c.sDeviceQuill->setMinimumContentsLength(22);
        CaptionList(c.sDeviceQuill, MeterTypeName(s.Caption));
        SearchAnywhere(c.sDeviceQuill);
        box->addWidget(c.sDeviceQuill);
        // The four value lists sit in a frame of their own, so Refresh can disable them together
        // while the meter-type list above stays usable.
        c.pOtherSetPortQuill = new QFrame(c.pSetPortQuill);
        c.pOtherSetPortQuill->setObjectName(name("pOtherSetPort"));
        auto* grid = new QGridLayout(c.pOtherSetPortQuill);
        grid->setContentsMargins(0, 0, 0, 0);
        auto label = [&](const char* text, const char* prefix) {
            auto* l = new QLabel(QString::fromUtf8(text), c.pOtherSetPortQuill);
            l->setObjectName(name(prefix));
            return l;
        };
        c.lSpeedQuill = label("Скорость передачи", "lSpeed");
        c.sSpeedQuill = list(qlSpeed, "sSpeed", c.pOtherSetPortQuill);
        c.lBitQuill = label("Биты данных", "lBit");
        c.sBitQuill = list(qlBit, "sBit", c.pOtherSetPortQuill);
        c.lStopBitQuill = label("Стоп биты", "lStopBit");
        c.sStopBitQuill = list(qlStopBit, "sStopBit", c.pOtherSetPortQuill);
        c.lParityQuill = label("Чётность", "lParity");
        c.sParityQuill = list(qlParity, "sParity", c.pOtherSetPortQuill);
        int row = 0;
        // Each pair becomes one grid row, label on the left and list on the right, so the order
        // here is the order on screen.
        for (auto [l, s2] : {std::pair{c.lSpeedQuill, c.sSpeedQuill}, std::pair{c.lBitQuill, c.sBitQuill},
                             std::pair{c.lStopBitQuill, c.sStopBitQuill}, std::pair{c.lParityQuill, c.sParityQuill}}) {
            l->setBuddy(s2);
            grid->addWidget(l, row, 0);
            grid->addWidget(s2, row, 1);
            ++row;
        }
        box->addWidget(c.pOtherSetPortQuill);
        column->addWidget(c.pSetPortQuill);
        column->addStretch();
        columns->addLayout(column);
    }

    auto* buttons = new QHBoxLayout();
    bReadSetQuill = new QPushButton(QStringLiteral("Определить"), pQuill);
    bReadSetQuill->setObjectName(QStringLiteral("bReadSetQuill"));
    bWriteSetQuill = new QPushButton(QStringLiteral("Записать"), pQuill);
    bWriteSetQuill->setObjectName(QStringLiteral("bWriteSetQuill"));
    connect(bReadSetQuill, &QPushButton::clicked, this, &TFrameQuill::bReadSetQuillClick);
    connect(bWriteSetQuill, &QPushButton::clicked, this, &TFrameQuill::bWriteSetQuillClick);
    buttons->addWidget(bReadSetQuill);
    buttons->addStretch();
    buttons->addWidget(bWriteSetQuill);
    rows->addLayout(buttons);
}

// Copies the whole state from Logic to the widgets and writes nothing back, so it may run at any
// time after Build.
void TFrameQuill::Refresh()
{
    pQuill->setEnabled(Logic->PanelEnabled());
    bReadSetQuill->setEnabled(Logic->ReadButtonEnabled());
    bWriteSetQuill->setEnabled(Logic->WriteButtonEnabled());
    for (int port = 1; port <= kQuillPorts; ++port) {
        const TPortControls& c = m_ports[port - 1];
        const TQuillPortControls& s = Logic->Port(port);
        for (int l = 0; l < kQuillListCount; ++l) {
            QComboBox* combo = c.List(TQuillList(l));
            const TQuillListState& ls = s.Lists[l];
            // Refilling the list and setting its index would otherwise emit currentIndexChanged
            // for changes the user did not make.
            const QSignalBlocker block(combo);
            if (combo->count() != ls.Items.size()) {
                combo->clear();
                combo->addItems(ls.Items);
            }
            // An index of -1 leaves the list with nothing chosen.
            combo->setCurrentIndex(ls.ItemIndex);
            combo->setEnabled(ls.Enabled);
            // A value list left empty on a port to be written is invalid.
            combo->setPalette(s.Invalid && l != qlDevice && ls.ItemIndex < 0 ? InvalidPalette(palette()) : palette());
        }
        // Disabling the frame disables the lists inside it, even those whose own state above is
        // enabled.
        c.pOtherSetPortQuill->setEnabled(s.OtherEnabled);
        // Italic always; a changed port's caption green and bold.
        QFont f = PanelFont();
        f.setItalic(true);
        f.setBold(s.Changed);
        c.lblCaptionPort->setFont(f);
        QPalette pal = palette();
        if (s.Changed)
            pal.setColor(QPalette::WindowText, kMarked);
        c.lblCaptionPort->setPalette(pal);
    }
}

// Finds the port by comparing pointers with the meter-type lists only. Any other sender, a speed
// list for example, gives 0, which the callers take as "do nothing".
int TFrameQuill::PortOf(QComboBox* sender) const
{
    for (int port = 1; port <= kQuillPorts; ++port)
        if (m_ports[port - 1].sDeviceQuill == sender)
            return port;
    return 0;
}

void TFrameQuill::sDeviceChange(QComboBox* sender)
{
    if (const int port = PortOf(sender))
        Logic->sDeviceChange(port);
}

void TFrameQuill::EncoderIndexDevice(int index, QComboBox* sender)
{
    if (const int port = PortOf(sender)) {
        Logic->EncoderIndexDevice(index, port);
        // Called directly, so the lists show the new choice without depending on a report through
        // OnChanged.
        Refresh();
    }
}

void TFrameQuill::bReadSetQuillClick()
{
    if (!Logic->CanRead())
        return;
    Logic->ResetFrame();
    Logic->LockPanel();
    // Handles waiting events, repaints among them, before the job starts. The lock has to come
    // first, since a click already in the queue is delivered here as well.
    QCoreApplication::processEvents();
    ReadJob.Start(new TReadConfQuillThread(Host.App(), Logic));
}

void TFrameQuill::bWriteSetQuillClick()
{
    if (!Logic->CanWrite())
        return;
    // Cancel leaves the panel, its marks and the switch as they were.
    if (!Host.ConfirmWrite(QuillWritePreview(*Logic)))
        return;
    // The lock comes after the confirmation, so a cancelled write has nothing to unlock.
    Logic->LockPanel();
    QCoreApplication::processEvents();
    // The choice and the change flags are read only now, after the confirmation and the event
    // processing, and handed to the job together.
    WriteJob.Start(new TWriteConfQuillThread(Host.App(), Logic, Logic->Choice(), Logic->ChangedFlags()));
}

} // namespace orven
