#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

namespace orven {

class TAppCore;
class TSettingsIniFile;

// State of one control as the user sees it. A panel uses the fields its
// controls have; the others keep their defaults.
struct TPanelControlState {
    QString Text;          // edit text (mask edits: literals kept, a blank where nothing is typed), caption
    QStringList Items;     // drop-down list items
    int ItemIndex = -1;    // -1: no selection
    bool Checked = false;  // check box
    bool Enabled = true;   // the control's own flag (its boxes may still be off)
    bool Visible = true;   // a hidden control is not usable either
    bool Marked = false;   // caption shown changed: green, bold
    bool Plain = false;    // box caption without its italic underline
    bool Invalid = false;  // field shown invalid: red background, white text
    int MaxLength = 0;     // most characters typing allows (0: any)
    int Position = 0;      // progress bars
    int Maximum = 0;       // progress bars
    int Image = -1;        // registration picture: -1 none, 0 not registered, 1 registered
};

// A message box a panel shows.
struct TPanelMessage {
    enum TKind { None, Information, Warning, Error } Kind = None;
    QString Caption;  // empty: the box has no caption of its own
    QString Text;
};

// The controls of a panel without widgets, the walk through the boxes that
// hold a control, and the change notice to the view. User-interface thread only.
class TPanelControls {
public:
    // The box that holds a control (-1: none).
    using TParentOf = int (*)(int id);

    TPanelControls(int count, TParentOf parentOf) : m_c(count), m_parentOf(parentOf) {}

    // Called after every change of the controls' state (nested changes report once).
    std::function<void()> OnChanged;

    const TPanelControlState& Control(int id) const { return m_c[id]; }
    // Enabled and shown, together with the boxes that hold it.
    bool IsEnabled(int id) const;
    // While held, unlocking is refused: a button that has locked the panel
    // stops the read job that watches the link, and that job's end must not
    // hand the panel (and the window) back before the button's own job runs.
    void HoldLock(bool on) { m_lockHeld = on; }

protected:
    // Groups changes so that the view is told once, when the outermost group ends.
    class TUpdate {
    public:
        explicit TUpdate(TPanelControls& p) : m_p(p) { ++m_p.m_updateDepth; }
        ~TUpdate()
        {
            if (--m_p.m_updateDepth == 0)
                m_p.Notify();
        }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TPanelControls& m_p;
    };

    void Notify()
    {
        if (OnChanged)
            OnChanged();
    }
    // The selected item's text of a drop-down list (empty: no selection).
    QString ListText(int id) const;
    // Turns the controls' own enabled flags on or off (the view told once).
    void SetEnabled(std::initializer_list<int> ids, bool on);
    // While a job runs: the panel's outermost box `root` off and the
    // application busy; unlocked, the box on and the application idle.
    void SetLocked(int root, TAppCore& app, bool locked);

    std::vector<TPanelControlState> m_c;

private:
    TParentOf m_parentOf;
    int m_updateDepth = 0;
    bool m_lockHeld = false;
};

// A panel's edits in their own section of a settings file. `write` puts the
// values; the message tells how it went ("Настройки успешно сохранены!").
TPanelMessage SavePanelSection(const QString& fileName, const std::function<void(TSettingsIniFile&)>& write);
// Reads `section` back through `read`, which runs only when the file holds the
// section. `doneCaption` is the caption of the message shown on success.
TPanelMessage LoadPanelSection(const QString& fileName, const QString& section, const QString& doneCaption,
                               const std::function<void(const TSettingsIniFile&)>& read);

} // namespace orven
