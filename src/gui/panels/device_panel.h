#pragma once
#include "job/app_core.h"
#include "job/job.h"
#include "job/job_slot.h"
#include "shell/panel_state.h"
#include "shell/write_preview.h"
#include <QFrame>
#include <atomic>
#include <functional>

class QMenu;

namespace orven {
class TfWriteSetWait;

// What a settings panel needs from the main window.
class TPanelHost {
public:
    virtual ~TPanelHost() = default;
    virtual TAppCore& App() = 0;
    virtual TfWriteSetWait* WaitDialog() = 0;
    // The main window's save / open dialogs for network-settings files; an empty
    // name means the user cancelled.
    virtual QString AskSaveFileName() = 0;
    virtual QString AskOpenFileName() = 0;
    // Before a Write: shows what it will send and asks (unless the user has
    // turned the question off). False: cancelled, nothing may be sent and no
    // mark changes. Hosts without a window take every write.
    virtual bool ConfirmWrite(const TWritePreview& preview)
    {
        (void)preview;
        return true;
    }
};

// Base of the six device panels: the shared panel operations and the panel's
// references to its running read and write jobs.
class TDevicePanel : public QFrame, public IPanelOps {
    Q_OBJECT
public:
    TDevicePanel(TPanelHost& host, QWidget* parent);
    ~TDevicePanel() override;

    virtual void ResetFrame() {}
    virtual void EnablePortControls() {}
    virtual void DisablePortControls() {}
    virtual void ResetHighlights() {}
    // Stops the running read job and waits for it, serving user-interface events.
    virtual void StopReadThread() { ReadJob.Stop(); }

    void LockPanel() override;
    void UnlockPanel() override;
    void DisableWriteButton() override {}
    bool Destroying() const override { return m_destroying; }

    TJobSlot ReadJob;
    TJobSlot WriteJob;

    // The panel's settings-file menu and the icon that opens it (null: the
    // panel has none). The main window offers the same actions in its menu
    // bar, usable while the icon is.
    QMenu* FileMenu() const { return m_fileMenu; }
    QWidget* FileMenuIcon() const { return m_fileIcon; }

    // Settings files without a device, for a panel with a settings file (the
    // others do nothing). Opens the settings as the read of a blank device
    // opens them, whatever was shown before.
    virtual void OpenWithoutDevice() {}
    // The panel's own load and save of a settings file, without a dialog.
    virtual TPanelMessage LoadFileNamed(const QString& path)
    {
        Q_UNUSED(path);
        return {};
    }
    virtual TPanelMessage SaveFileNamed(const QString& path)
    {
        Q_UNUSED(path);
        return {};
    }
    // Takes the values shown as the ones read: change marks compare with them.
    virtual void TakeShownAsRead() {}
    // Shows `message` as the panel shows its own.
    virtual void ShowFileMessage(const TPanelMessage& message) { Q_UNUSED(message); }

signals:
    // The icon of the settings-file menu was enabled or disabled.
    void FileMenuUsable(bool usable);

protected:
    void SetFileMenu(QMenu* menu, QWidget* icon);
    // The box that a running job disables (the whole panel by default).
    virtual QWidget* OuterBox() { return this; }
    // Starts `job` as the panel's read job and shows the reboot-wait dialog.
    void StartReadJobWithWait(TJob* job);
    TPanelHost& Host;
    std::atomic<bool> m_destroying{false};  // read by the jobs on their threads

private:
    QMenu* m_fileMenu = nullptr;
    QWidget* m_fileIcon = nullptr;
};

// A panel of a family whose settings are not built yet: an empty frame.
class TPlaceholderPanel : public TDevicePanel {
    Q_OBJECT
public:
    TPlaceholderPanel(TPanelHost& host, QWidget* parent, const QString& caption);
};

#define ORVEN_PLACEHOLDER_PANEL(Name, Caption)                                              \
    class Name : public TPlaceholderPanel {                                                 \
    public:                                                                                 \
        Name(TPanelHost& host, QWidget* parent) : TPlaceholderPanel(host, parent, Caption) {} \
    };

} // namespace orven
