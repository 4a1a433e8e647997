#pragma once
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace orven {
class TJobSlot;

// "Restart the device" dialog with a countdown, shown modally while a read job
// listens for the device's start-up banner. Its stop button and Esc stop the job.
class TfWriteSetWait : public QDialog {
    Q_OBJECT
public:
    explicit TfWriteSetWait(QWidget* parent = nullptr);

    int WaitSeconds = 30;
    QString Message;
    bool StoppedByUser = false;
    // The panel's reference to the job it has just started.
    TJobSlot* JobReference = nullptr;
    // The clock of the countdown, in milliseconds (tests set their own).
    std::function<qint64()> NowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };

    // Shows the dialog modally for `job`; returns when it is closed.
    void ShowFor(TJobSlot* job);
    // Run by the job on the user-interface thread.
    void CloseWaitDialog();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* lblTime;
    // Stops the wait (as Esc does): the job ends with "Ожидание прервано".
    QPushButton* bStopWait;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void FormCreate();
    void Timer1StartTimer();
    void Timer1Timer();
    qint64 m_startMs = 0;
    bool m_closing = false;
};

} // namespace orven
