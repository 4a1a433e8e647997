#pragma once
// One binder between a panel's widgets and its logic's control states: a
// setting's control with its caption bound to its row (caption text and
// buddy, range, length limit and secret look from the table, edits passed
// in), and every registered widget refreshed from its state with its change
// mark, invalid look and the reason as its tool tip.
#include "settings/setting_row.h"
#include <QPalette>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace orven {

class TRowBinder {
public:
    using TState = std::function<const TPanelControlState&(int id)>;
    using TSetText = std::function<void(int id, const QString& text)>;
    using TSelect = std::function<void(int id, int index)>;

    TRowBinder(TState state, TSetText setText, TSelect select)
        : m_state(std::move(state)), m_setText(std::move(setText)), m_select(std::move(select))
    {
    }

    // A widget refreshed from the control `id` (a caption, a box, a list of
    // the family's own); a list passes the user's pick in.
    void Register(int id, QWidget* w);
    // The control of the setting `d` and its caption (may be null): the
    // caption's text and buddy, the control's range, length limit and secret
    // look, its edits passed in; the invalid reason in the table's words.
    void Bind(int id, QWidget* control, int captionId, QLabel* caption, const TSettingDesc& d);
    // Every registered widget from its state, signals blocked.
    void Refresh(const QPalette& normal) const;
    // A new control for a row shown as `how`: a drop-down list, a number box
    // (a Number edit) or a line edit.
    static QWidget* MakeControl(TRowControl how, const TSettingDesc& d, QWidget* parent);
    // The text field of a bound number box (its spin box's own edit), or null.
    QLineEdit* NumberText(int id) const;

private:
    struct TBound {
        int Id;
        QWidget* Widget;
        const TSettingDesc* Desc;  // null: not a setting's control
    };
    TState m_state;
    TSetText m_setText;
    TSelect m_select;
    std::vector<TBound> m_bound;
};

} // namespace orven
