#pragma once
#include "panels/device_panel.h"
#include "tibor/tibor_panel_logic.h"
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace orven {
class TFormAbonent;

// A warning (OK) or a question (Yes / No) of the Tibor panel.
struct TTiborMessage {
    enum TKind { Warning, Question } Kind = Warning;
    QString Text;
};

// Shown while the window waits for a console job to end before it closes: what
// it waits for and the job's current step, and a button that stops the job
// before its next command. It closes itself when the job has ended.
class TTiborJobWait : public QDialog {
    Q_OBJECT
public:
    explicit TTiborJobWait(TTiborPanelLogic& logic, QWidget* parent);
    // Shows the dialog modally until the running job has ended.
    void WaitForJob();

    QLabel *lblWhat, *lblStep;
    QPushButton* btnStop;

public slots:
    void btnStopClick();
    // Esc and the window's close button stop the job too.
    void reject() override { btnStopClick(); }

private:
    void ShowStep();
    TTiborPanelLogic& m_logic;
    QTimer* m_timer;
};

// The panel of the Tibor console: identity, free space, drivers, subscribers,
// system log and the driver upload. It has no port controls: the main window
// never disables it for want of a port. The jobs and the configuration live in
// TTiborPanelLogic; this panel shows them and asks the user.
class TFrameTibor : public TDevicePanel {
    Q_OBJECT
public:
    TFrameTibor(TPanelHost& host, QWidget* parent);
    ~TFrameTibor() override;

    void ResetFrame() override;
    // The console jobs end by themselves within their bounded exchanges, but a
    // large console takes minutes: while the window is shown, a close says
    // what it waits for and lets the user stop the job at its next command.
    void StopReadThread() override;
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }

    std::shared_ptr<TTiborPanelLogic> Logic;
    TFormAbonent* FormAbonent;
    TTiborJobWait* JobWait;

    // Message boxes (true: Yes) and the subscriber dialog (its result) go
    // through here, so tests never block on them.
    std::function<bool(const TTiborMessage&)> ShowMessage;
    std::function<int()> ExecAbonentDialog;
    // The driver file chosen with the browse button (empty: cancelled).
    std::function<QString()> AskDriverFile;

    QWidget *PanelMain, *PanelWriteDriver;
    QPushButton *btnReadConfig, *btnDeleteDriver, *btnSysLog, *btnAddAbonent, *btnDelAbonent, *btnEditAbonent,
        *btnWriteDriver;
    QLabel *lImeiTibor, *lVersionTibor, *lblFreeSpace, *lblNameDriver, *lblFileDriver;
    QLineEdit *eImeiTibor, *eVersionTibor, *edtFreeSpace, *edtNameDriver, *edtFileDriver;
    QToolButton* btnBrowseDriver;
    QTableWidget *tblDrivers, *tblAbonents;
    QPlainTextEdit* edtSysLog;

public slots:
    void btnReadConfigClick();
    void btnSysLogClick();
    void btnWriteDriverClick();
    void btnDeleteDriverClick();
    void btnDelAbonentClick();
    void btnEditAbonentClick();
    void btnAddAbonentClick();
    void ShowConfig();
    void ShowSysLog();

protected:
    QWidget* OuterBox() override { return PanelMain; }

private:
    void Build();
    bool Warn(const QString& text) { return ShowMessage({TTiborMessage::Warning, text}); }
    bool Ask(const QString& text) { return ShowMessage({TTiborMessage::Question, text}); }
    // Shows the dialog in `mode`; on Yes starts the add or edit job, else unlocks.
    void RunAbonentDialog(int mode);
    // Shows the subscriber command the dialog built; false: cancelled.
    bool ConfirmAbonent(const TAbonent& built);
};

} // namespace orven
