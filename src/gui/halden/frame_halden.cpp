#include "frame_halden.h"
#include "halden/async_halden.h"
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
    : TDevicePanel(host, parent), Logic(std::make_shared<THaldenPanelLogic>(host.App()))
{
    ShowMessage = [this](const THaldenMessage& m) { ShowPanelMessage(this, m); };
    Build();
    Logic->OnChanged = [this] { Refresh(); };
    Refresh();
}

TFrameHalden::~TFrameHalden()
{
    // Running jobs hold the panel's logic; from now on they leave it alone.
    Logic->OnChanged = nullptr;
    Logic->SetDestroying(true);
    m_destroying = true;
}

void TFrameHalden::Build()
{
    setFont(PanelFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pHalden = new QFrame(this);
    outer->addWidget(pHalden);
    auto reg = [this](int id, QWidget* w, const char* name) {
        m_widgets[id] = w;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    reg(int(hc::pHalden), pHalden, "pHalden");
    auto label = [&](int id, const char* name, QWidget* parent) {
        auto* l = new QLabel(Logic->Control(id).Text, parent);
        reg(id, l, name);
        return l;
    };
    auto list = [&](int id, const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        reg(id, c, name);
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, id](int i) { Logic->SelectItem(id, i); });
        return c;
    };
    auto* columns = new QHBoxLayout(pHalden);
    columns->setContentsMargins(5, 5, 5, 5);

    // Left: the network settings.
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
    pNetworkSetHalden = reg(int(hc::pNetworkSetHalden), new QFrame(pHalden), "pNetworkSetHalden");
    static_cast<QFrame*>(pNetworkSetHalden)->setFrameShape(QFrame::StyledPanel);
    auto* net = new QGridLayout(pNetworkSetHalden);
    int row = 0;
    auto netRow = [&](QWidget* control, QLabel* caption) {
        caption->setBuddy(control);
        control->setFixedWidth(153);
        net->addWidget(control, row, 0);
        net->addWidget(caption, row, 1);
        ++row;
    };
    cbModeHalden = list(int(hc::cbModeHalden), "cbModeHalden", pNetworkSetHalden);
    netRow(cbModeHalden, label(lModeHalden, "lModeHalden", pNetworkSetHalden));
    cbChannelHalden = list(int(hc::cbChannelHalden), "cbChannelHalden", pNetworkSetHalden);
    cbChannelHalden->installEventFilter(this);
    netRow(cbChannelHalden, label(lChannelHalden, "lChannelHalden", pNetworkSetHalden));
    ePowerHalden = new QSpinBox(pNetworkSetHalden);
    reg(int(hc::ePowerHalden), ePowerHalden, "ePowerHalden");
    ePowerHalden->setRange(kHaldenPowerMin, kHaldenPowerMax);
    m_powerText = ePowerHalden->findChild<QLineEdit*>();
    ePowerHalden->installEventFilter(this);
    connect(ePowerHalden, &QSpinBox::textChanged, this,
            [this](const QString& t) { Logic->SetText(hc::ePowerHalden, t); });
    netRow(ePowerHalden, label(lPowerHalden, "lPowerHalden", pNetworkSetHalden));
    eAccessKeyHalden = new QLineEdit(pNetworkSetHalden);
    reg(int(hc::eAccessKeyHalden), eAccessKeyHalden, "eAccessKeyHalden");
    eAccessKeyHalden->setValidator(new TLengthValidator(kHaldenKeyMax, eAccessKeyHalden));
    eAccessKeyHalden->installEventFilter(this);
    connect(eAccessKeyHalden, &QLineEdit::textEdited, this,
            [this](const QString& t) { Logic->SetText(hc::eAccessKeyHalden, t); });
    MakeSecretEdit(eAccessKeyHalden);
    netRow(eAccessKeyHalden, label(lAccessKeyHalden, "lAccessKeyHalden", pNetworkSetHalden));
    left->addWidget(pNetworkSetHalden);
    auto* ident = new QGridLayout();
    QLabel* imeiCaption = label(lImeiHalden, "lImeiHalden", pHalden);
    ident->addWidget(imeiCaption, 0, 0);
    eImeiHalden = new QLineEdit(pHalden);
    imeiCaption->setBuddy(eImeiHalden);
    reg(int(hc::eImeiHalden), eImeiHalden, "eImeiHalden");
    eImeiHalden->setReadOnly(true);
    ident->addWidget(eImeiHalden, 0, 1);
    QLabel* versionCaption = label(lVersionHalden, "lVersionHalden", pHalden);
    ident->addWidget(versionCaption, 1, 0);
    eVersionHalden = new QLineEdit(pHalden);
    versionCaption->setBuddy(eVersionHalden);
    reg(int(hc::eVersionHalden), eVersionHalden, "eVersionHalden");
    eVersionHalden->setReadOnly(true);
    ident->addWidget(eVersionHalden, 1, 1);
    left->addLayout(ident);
    left->addStretch();
    columns->addLayout(left);

    // Right: the meter port and the buttons.
    auto* right = new QVBoxLayout();
    Label9 = label(hc::Label9, "Label9", pHalden);
    Label9->setFont(PanelFont(16, true));
    right->addWidget(Label9);
    pSetPortHalden = reg(int(hc::pSetPortHalden), new QFrame(pHalden), "pSetPortHalden");
    static_cast<QFrame*>(pSetPortHalden)->setFrameShape(QFrame::StyledPanel);
    auto* port = new QGridLayout(pSetPortHalden);
    sDeviceHalden = list(int(hc::sDeviceHalden), "sDeviceHalden", pSetPortHalden);
    CaptionList(sDeviceHalden, MeterTypeName(QString()));
    SearchAnywhere(sDeviceHalden);
    port->addWidget(sDeviceHalden, 0, 0, 1, 4);
    const int ids[4] = {hc::sSpeedHalden, hc::sBitHalden, hc::sStopBitHalden, hc::sParityHalden};
    const int captions[4] = {lSpeedHalden, lBitHalden, lStopBitHalden, lParityHalden};
    const char* names[4] = {"sSpeedHalden", "sBitHalden", "sStopBitHalden", "sParityHalden"};
    const char* captionNames[4] = {"lSpeedHalden", "lBitHalden", "lStopBitHalden", "lParityHalden"};
    QComboBox* lists[4];
    for (int i = 0; i < 4; ++i) {
        QLabel* head = label(captions[i], captionNames[i], pSetPortHalden);
        port->addWidget(head, 1, i);
        lists[i] = list(ids[i], names[i], pSetPortHalden);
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
    reg(int(hc::bReadSetHalden), bReadSetHalden, "bReadSetHalden");
    bWriteSetHalden = new QPushButton(Logic->Control(hc::bWriteSetHalden).Text, pHalden);
    reg(int(hc::bWriteSetHalden), bWriteSetHalden, "bWriteSetHalden");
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
    SetFileMenu(PopupMenu3, Image3);
    miSaveNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Сохранить настройки в файл"));
    miLoadNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Загрузить настройки из файла"));
    miPrevNetworkSetHalden = PopupMenu3->addAction(QStringLiteral("Восстановить считанные настройки"));
    connect(miSaveNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miSaveNetworkSetHaldenClick);
    connect(miLoadNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miLoadNetworkSetHaldenClick);
    connect(miPrevNetworkSetHalden, &QAction::triggered, this, &TFrameHalden::miPrevNetworkSetHaldenClick);
}

void TFrameHalden::Refresh()
{
    const QPalette normal = palette();
    for (int id = 0; id < kCount; ++id) {
        QWidget* w = m_widgets[id];
        if (!w)
            continue;
        const THaldenControlState& s = Logic->Control(id);
        w->setEnabled(s.Enabled);
        const QPalette p = s.Invalid ? InvalidPalette(normal) : normal;
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            if (spin->text() != s.Text) {
                const QSignalBlocker block(spin);
                bool ok = false;
                const int v = s.Text.toInt(&ok);
                if (ok && v >= spin->minimum() && v <= spin->maximum())
                    spin->setValue(v);
                else
                    m_powerText->setText(s.Text);
            }
            if (s.MaxLength > 0 && m_powerText->maxLength() != s.MaxLength)
                SetMaxLengthKeepingSelection(m_powerText, s.MaxLength);
            spin->setPalette(p);
            ShowInvalidReason(spin, s.Invalid ? reason::WholeNumberBetween(kHaldenPowerMin, kHaldenPowerMax) : QString());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != s.Text)
                e->setText(s.Text);
            e->setPalette(p);
            ShowInvalidReason(e, s.Invalid ? FieldReason(e, HaldenKeyRule(), s.Text, kEmptyReason) : QString());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            ShowComboState(c, s.Items, s.ItemIndex);
            c->setPalette(p);
            ShowInvalidReason(c, s.Invalid ? kNoSelectionReason : QString());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            ShowMarkedCaption(l, s.Marked, normal.color(QPalette::WindowText));
        }
    }
}

bool TFrameHalden::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            const QChar key = text.at(0);
            bool allowed = true;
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
    Logic->ClearSettings();
    Logic->ResetHighlights();
    Logic->DisableWriteButton();
    Logic->LockPanel();
    QCoreApplication::processEvents();
    StopReadKeepingLock(*Logic, ReadJob);
    StartReadJobWithWait(new TReadConfHaldenThread(Host.App(), Logic));
}

void TFrameHalden::bWriteSetHaldenClick()
{
    // The preview comes first: Cancel leaves the panel, its marks and the
    // running read as they were.
    if (!Host.ConfirmWrite(HaldenWritePreview(*Logic)))
        return;
    Logic->LockPanel();
    QCoreApplication::processEvents();
    StopReadKeepingLock(*Logic, ReadJob);
    WriteJob.Start(new TWriteConfHaldenThread(Host.App(), Logic));
}

void TFrameHalden::Image3Click() { PopupBelow(PopupMenu3, Image3); }

void TFrameHalden::miSaveNetworkSetHaldenClick()
{
    const QString name = Host.AskSaveFileName();
    if (!name.isEmpty())
        ShowMessage(Logic->SaveNetworkSettings(name));
}

void TFrameHalden::miLoadNetworkSetHaldenClick()
{
    const QString name = Host.AskOpenFileName();
    if (!name.isEmpty())
        ShowMessage(LoadSettingsFile(HaldenFamilyDevice(), QStringLiteral("halden"), name,
                                     [&] { return Logic->LoadNetworkSettings(name); }));
}

} // namespace orven
