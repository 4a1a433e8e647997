#pragma once
#include "panels/device_panel.h"
#include "tibor/tibor_panel_logic.h"
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace orven {
class TFormAbonent;

// A warning (OK) or a question (Yes / No) of the Tibor panel.
struct TTiborMessage {
    enum TKind { Warning, Question } Kind = Warning;
    QString Text;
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
    // The console jobs end by themselves within their bounded exchanges: a
    // close or the window's end waits for the running one.
    void StopReadThread() override { Logic->Job.Wait(); }
    void LockPanel() override { Logic->LockPanel(); }
    void UnlockPanel() override { Logic->UnlockPanel(); }

    std::shared_ptr<TTiborPanelLogic> Logic;
    TFormAbonent* FormAbonent;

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
};

} // namespace orven
