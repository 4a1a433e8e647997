#include "device_panel.h"
#include "shell/write_set_wait_unit.h"
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <QVBoxLayout>

namespace orven {

namespace {

// The settings-file actions are usable while their icon is (enabled by itself
// and with the boxes that hold it): wherever else they are offered, they
// follow it.
class TIconWatch : public QObject {
public:
    TIconWatch(TDevicePanel* panel, QMenu* menu, QWidget* icon) : QObject(icon), m_panel(panel), m_menu(menu)
    {
        icon->installEventFilter(this);
        Follow(icon->isEnabled());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            Follow(static_cast<QWidget*>(watched)->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    void Follow(bool usable)
    {
        for (QAction* a : m_menu->actions())
            a->setEnabled(usable);
        emit m_panel->FileMenuUsable(usable);
    }
    TDevicePanel* m_panel;
    QMenu* m_menu;
};

} // namespace

TDevicePanel::TDevicePanel(TPanelHost& host, QWidget* parent) : QFrame(parent), Host(host) {}

TDevicePanel::~TDevicePanel()
{
    // Ask running jobs to stop and give them a moment; a job that reaches its
    // clean-up now only closes the port.
    m_destroying = true;
    if (ReadJob.Running() || WriteJob.Running()) {
        if (ReadJob.Running())
            ReadJob.Job()->requestInterruption();
        if (WriteJob.Running())
            WriteJob.Job()->requestInterruption();
        QThread::msleep(300);
    }
}

void TDevicePanel::SetFileMenu(QMenu* menu, QWidget* icon)
{
    m_fileMenu = menu;
    m_fileIcon = icon;
    new TIconWatch(this, menu, icon);
}

void TDevicePanel::LockPanel()
{
    OuterBox()->setEnabled(false);
    Host.App().BeginBusy();
}

void TDevicePanel::UnlockPanel()
{
    OuterBox()->setEnabled(true);
    Host.App().EndBusy();
}

void TDevicePanel::StartReadJobWithWait(TJob* job)
{
    ReadJob.Start(job);
    Host.WaitDialog()->ShowFor(&ReadJob);
}

TPlaceholderPanel::TPlaceholderPanel(TPanelHost& host, QWidget* parent, const QString& caption)
    : TDevicePanel(host, parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setMinimumSize(420, 160);
}

} // namespace orven
