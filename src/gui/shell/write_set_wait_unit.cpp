#include "write_set_wait_unit.h"
#include "job/job_slot.h"
#include "window_look.h"
#include "window_placement.h"
#include "window_texts.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QThread>

namespace orven {

namespace {
const char* const kDefaultMessage = "Перезагрузите устройство!!!";
}

TfWriteSetWait::TfWriteSetWait(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Внимание!"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QFont f = WindowFont(13);
    setFont(f);
    QFont big = f;
    big.setPixelSize(15);
    Label1 = new QLabel(QString::fromUtf8(kDefaultMessage), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(big);
    // A long message (the ASSV030 firmware's) wraps, so that the box keeps
    // inside a small screen.
    Label1->setWordWrap(true);
    Label1->setMaximumWidth(420);
    Label2 = new QLabel(QStringLiteral("Ожидание перезагрузки:"), this);
    Label2->setFont(big);
    lblTime = new QLabel(QStringLiteral("00:00:00"), this);
    QFont bold = big;
    bold.setBold(true);
    lblTime->setFont(bold);
    lblTime->setMinimumWidth(56);
    // The box has no title-bar buttons: a button of its own stops the wait.
    bStopWait = new QPushButton(words::StopWaiting(), this);
    bStopWait->setObjectName(QStringLiteral("bStopWait"));
    bStopWait->setAutoDefault(false);  // Enter does not stop a wait by chance
    connect(bStopWait, &QPushButton::clicked, this, &TfWriteSetWait::close);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(15);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(Label1, 0, Qt::AlignVCenter);
    row->addWidget(Label2, 0, Qt::AlignVCenter);
    row->addWidget(lblTime, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(bStopWait, 0, Qt::AlignHCenter);
    Timer1 = new QTimer(this);
    Timer1->setInterval(50);  // the display changes once a second; 50 ms keeps it exact enough
    connect(Timer1, &QTimer::timeout, this, &TfWriteSetWait::Timer1Timer);
    FormCreate();
}

void TfWriteSetWait::FormCreate()
{
    WaitSeconds = 30;
    Message = QString::fromUtf8(kDefaultMessage);
}

void TfWriteSetWait::ShowFor(TJobSlot* job)
{
    JobReference = job;
    if (job && !job->Running()) {
        // The job has already ended (and closed the dialog it never saw).
        JobReference = nullptr;
        FormCreate();
        return;
    }
    exec();
}

void TfWriteSetWait::Timer1StartTimer() { m_startMs = NowMs(); }

void TfWriteSetWait::Timer1Timer()
{
    // Like a clock that counts down: the remaining time shown in whole seconds,
    // the fraction dropped (29.9 s left shows 00:00:29).
    const qint64 remainingMs = qMax<qint64>(0, qint64(WaitSeconds) * 1000 - (NowMs() - m_startMs));
    const qint64 remaining = remainingMs / 1000;
    lblTime->setText(QStringLiteral("%1:%2:%3")
                         .arg(remaining / 3600, 2, 10, QLatin1Char('0'))
                         .arg(remaining / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(remaining % 60, 2, 10, QLatin1Char('0')));
}

void TfWriteSetWait::showEvent(QShowEvent* e)
{
    Timer1StartTimer();
    Timer1->start();
    Timer1Timer();
    StoppedByUser = false;
    Label1->setText(Message);
    // Centred over the main window at the size of this showing's message.
    layout()->activate();
    adjustSize();
    if (parentWidget())
        move(parentWidget()->geometry().center() - QPoint(width() / 2, height() / 2));
    KeepOnScreen(this);
    QDialog::showEvent(e);
}

void TfWriteSetWait::hideEvent(QHideEvent* e)
{
    Timer1->stop();
    if (!StoppedByUser)
        JobReference = nullptr;
    QDialog::hideEvent(e);
}

void TfWriteSetWait::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    m_closing = true;
    Timer1->stop();
    FormCreate();
    if (JobReference && JobReference->Running()) {
        StoppedByUser = true;
        JobReference->Job()->requestInterruption();
        while (JobReference && JobReference->Running()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (JobReference && JobReference->Running())
                QThread::msleep(100);
        }
    }
    JobReference = nullptr;
    QDialog::closeEvent(e);
    m_closing = false;
}

void TfWriteSetWait::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfWriteSetWait::reject()
{
    // Esc and the window manager both come here: close, so that the job stops.
    if (!m_closing && isVisible()) {
        close();
        return;
    }
    QDialog::reject();
}

void TfWriteSetWait::CloseWaitDialog()
{
    if (!StoppedByUser)
        JobReference = nullptr;
    hide();
    close();
}

} // namespace orven
