#pragma once
#include "job/app_core.h"
#include "panels/panels.h"
#include <QActionGroup>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <functional>

class TfHelpSpeed;
class TfHelpSet;
class TfHelpCable;

namespace orven {
class TfWriteSetWait;
class TfExchangeLog;
class TPaneExchangeSink;
class TfWritePreview;
class TfNetPort;
class TPortWatch;
class TFileAlone;

// A window part built the first time something asks for it: the window builds
// the device panel it starts with, each other panel when its device is first
// chosen, and a help window when it is first opened. Reads like a plain
// pointer (asking through it builds the part); Built() looks without building.
template <class T>
class TOnDemand {
public:
    void SetMaker(std::function<T*()> make) { m_make = std::move(make); }
    T* get() const
    {
        if (!m_panel && m_make)
            m_panel = m_make();
        return m_panel;
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    T* Built() const { return m_panel; }

private:
    std::function<T*()> m_make;
    mutable T* m_panel = nullptr;
};

// The main window: menus for the COM port, the device type and help, one device
// panel at a time, the progress bar and the status bar.
class TForm1 : public QMainWindow, public IAppView, public TPanelHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TAppCore App_;
    int SelectedDevice() const { return App_.SelectedDevice; }
    QString SelectedPort() const { return App_.Link.SelectedPort(); }

    // TPanelHost
    TAppCore& App() override { return App_; }
    TfWriteSetWait* WaitDialog() override { return fWriteSetWait; }
    QString AskSaveFileName() override;
    QString AskOpenFileName() override;
    // Tests answer the file dialogs here instead of a person.
    std::function<QString(bool save)> FileNameOverride;
    // Shows the preview of a write unless "Больше не спрашивать" was chosen.
    bool ConfirmWrite(const TWritePreview& preview) override;
    // Tests answer the preview dialog here (QDialog::Accepted or Rejected)
    // instead of a person.
    std::function<int(TfWritePreview& dialog)> PreviewOverride;
    // Tests fill and answer the network port dialog here instead of a person.
    std::function<int(TfNetPort& dialog)> NetPortOverride;
    // The network ports chosen last, newest first, listed in the port menu.
    QStringList NetPorts() const { return m_netPorts; }
    static constexpr int kNetPortsKept = 5;
    // Whether a window that has no remembered choice asks before a write
    // (the program turns it on; tests that do not look at the preview leave it off).
    static bool AskBeforeWriteByDefault;
    // The clock of the elapsed-time panel, in milliseconds (tests set their own).
    std::function<qint64()> NowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Shown while a close waits for a job that must not be cut.
    static const char* const kCloseWaitText;
    // The window was asked to close while such a job ran; it closes when the job ends.
    bool ClosePending() const { return m_closePending; }

    // IAppView
    void ShowStatusText(const QString& text) override;
    void ShowProgress(const TProgressState& state) override;
    void CloseWaitDialog() override;
    void BeginBusy() override;
    void EndBusy() override;

    // Menus and controls.
    QMenu* miComPort;
    QMenu* miDevice;
    QMenu* miOptions;
    QAction* miAskBeforeWrite;
    QAction* miVerifyWrites;
    // The shown panel's settings-file actions (hidden for a panel without them).
    QMenu* miFile;
    // A settings file edited without a device (its items at the end of miFile).
    TFileAlone* FileAlone = nullptr;
    QMenu* miHelp;
    QAction* miHelpItemSpeed;
    QAction* miHelpItem;
    QAction* miHelpItemCables;
    QAction* miExchangeLog;
    QAction* miAbout;
    // «О программе», made when first opened.
    QMessageBox* fAbout = nullptr;
    QAction *miEnfora, *miSorel, *miQuill, *miVanta, *miVantaLite, *miBrill, *miHalden, *miAssv30,
        *miAssv030Firmware, *miPultTibor;
    QActionGroup* PortGroup;
    QProgressBar* ProgressBar;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QTimer* Timer1;
    // Made when first needed.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    TOnDemand<TFrameQuill> FrameQuill;
    TOnDemand<TFrameSorel> FrameSorel;
    TOnDemand<TFrameVanta> FrameVanta;
    TOnDemand<TFrameAssv030> FrameAssv030;
    TOnDemand<TFrameHalden> FrameHalden;
    TOnDemand<TFrameTibor> FrameTibor;
    TfWriteSetWait* fWriteSetWait;
    TOnDemand<TfHelpSpeed> fHelpSpeed;
    TOnDemand<TfHelpSet> fHelpSet;
    TOnDemand<TfHelpCable> fHelpCable;
    // Follows the ports coming and going while the window runs.
    TPortWatch* PortWatch = nullptr;
    // Made when first opened; every job's exchange is logged from the start
    // (in the pane's sink, kept by the window) and shown in it then.
    TfExchangeLog* fExchangeLog = nullptr;

    // Demo mode (simulated devices on virtual ports): the device menu has
    // miDemoRestart, which restarts the simulated device on the chosen port
    // as the engineer would switch a real one off and on. Set before the
    // window is made.
    static bool DemoMode;
    QAction* miDemoRestart = nullptr;
    void miDemoRestartClick();

    // Where the window keeps the last port and device between runs (an INI
    // file of its own); empty: nothing is remembered and the window starts
    // with no port and Enfora 1318.
    static QString StateFile;
    // Qt's own texts (file dialogs, message-box buttons) in Russian, like the
    // rest of the window; false when Qt's translations are not installed.
    static bool InstallQtTranslations();
    // The status text with, after "Выбрано некорректное устройство", the
    // device that answered.
    QString WithAnsweringDevice(const QString& text) const;

    // All six panels (those not built yet are built).
    QList<TDevicePanel*> Panels() const;
    // The panels built so far.
    QList<TDevicePanel*> BuiltPanels() const;
    TDevicePanel* ShownPanel() const;

public slots:
    void miComPortClick();
    void MenuPortClick(QAction* item);
    // «Сетевой порт…»: asks for a port behind a serial server and chooses it.
    void miNetPortClick();
    void miEnforaClick();
    void miSorelClick();
    void miQuillClick();
    void miVantaClick();
    void miVantaLiteClick();
    void miBrillClick();
    void miHaldenClick();
    void miAssv30Click();
    void miAssv030FirmwareClick();
    void miPultTiborClick();
    void miHelpItemSpeedClick();
    void miHelpItemClick();
    void miHelpItemCablesClick();
    // F1: the setup help, at the tab of the chosen device where it has one.
    void HelpForDevice();
    void miExchangeLogClick();
    void miAboutClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void Timer1StartTimer();
    void Timer1Timer();
    QAction* AddDevice(const QString& caption, int index, void (TForm1::*handler)());
    void SwitchDevice(QAction* item, int index, TDevicePanel* target);
    void StopLinkJobs();
    void FitToContent();
    template <class T>
    void PreparePanel(TOnDemand<T>& panel);
    QFileDialog* FileDialog(bool save);
    void SetBusyLook(bool busy);
    void ShowFileMenuOf(TDevicePanel* panel);
    void CloseWhenJobsEnd();
    void SetUpGuide();
    void RememberChoice(const QString& key, const QVariant& value);
    void RestoreChoice();
    QActionGroup* m_deviceGroup;
    QWidget* m_panelArea;
    std::shared_ptr<TPaneExchangeSink> m_exchangeSink;
    TDevicePanel* m_filePanel = nullptr;
    qint64 m_busyStartMs = 0;
    bool m_closePending = false;
    QStringList m_netPorts;
};

} // namespace orven
