#include "device_panel.h"
#include "shell/write_set_wait_unit.h"
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace orven {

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
