#pragma once
// A setting's operative row: besides what its table row says (caption, file
// key, kind, bounds, guard), how the family's record holds it, which panel
// control shows it, how a write sends it and how a check asks it back. The
// generic code here judges a control against what was read (change and
// invalid marks with their reasons), loads and saves the settings file, gives
// the preview and compares a check; a family keeps only its protocol order and
// its cross-field rules.
#include "shell/panel_state.h"
#include "shell/refusal_texts.h"
#include "shell/setting_table.h"
#include "shell/write_preview.h"
#include <QVariant>
#include <span>

namespace orven {

template <class TRecord>
struct TReadQuery;
class TSettingsIniFile;

// How a panel control shows a setting's value.
enum class TRowControl {
    None,        // no control: a read shows it, nothing edits it
    Edit,        // an edit: a Text as typed; a Number parsed strictly, within the table's bounds
    ListText,    // a drop-down list: the selected item's text
    ListNumber,  // a drop-down list: the selected item's number, counted from 1
    Check,       // a check box: a Flag
};

// A row's own rules, beside those its table row gives.
struct TRowRules {
    bool ChangeNeedsRead = false;   // judged only once a read gave a value; before that the marks stay
    bool KeepNewWhenSame = false;   // a value back to what was read leaves the next record's value
    bool UnparsedIsChange = false;  // a text that is no value counts as changed (and is invalid)
    bool NotEmpty = false;          // an empty text is invalid
};

// What a control holds as the setting's value. `Ok` false: none the row can
// take (nothing selected, a number that is not one); `Value` is then the
// control's text for an edit and null for a list.
struct TRowValue {
    QVariant Value;
    bool Ok = true;
};

TRowValue ControlValue(TRowControl how, const TSettingDesc& d, const TPanelControlState& c);
// Shows `value` in the control. A list whose items lack it: a text list
// selects nothing, a numbered list stays as it was.
void ShowValue(TRowControl how, const QVariant& value, TPanelControlState& c);
// Why the control's value cannot be written (empty: it can), in the command
// line's words; `unchosen` for a list with nothing selected.
QString ControlReason(TRowControl how, const TSettingDesc& d, const TRowRules& rules, const TPanelControlState& c,
                      const QString& unchosen);
// The settings file's text of a control (a list's item text, 1/0 for a box)
// and the control set from it (a list's item by its text).
QString ControlFileText(TRowControl how, const TPanelControlState& c);
void PutFileText(TRowControl how, const QString& text, TPanelControlState& c);
// A record's value as a read shows it: a bounded choice outside its bounds is none.
QVariant ShownRecordValue(const TSettingDesc& d, const QVariant& raw);

// The outcome of judging a control against what was read.
struct TRowJudgement {
    bool Judged = true;   // false: the row waits for a read; its change mark stays
    bool Changed = false;
    bool Invalid = false;
    bool PutNext = false;  // the next record takes `Next`
    QVariant Next;
};
TRowJudgement JudgeControl(TRowControl how, const TSettingDesc& d, const TRowRules& rules,
                           const TPanelControlState& c, const QVariant& read, bool changedBefore,
                           const QVariant& fresh);

// One operative row over the family's record R, its change flags F and its
// invalid flags I (the named flags the jobs and tests use).
template <class R, class F, class I>
struct TSettingRow {
    const char* Field;                          // joins the table row
    TRowControl How = TRowControl::None;
    int Control = -1;                           // the panel control that shows it
    int Caption = -1;                           // its caption (text from the table)
    QVariant (*Get)(const R&) = nullptr;        // the record's raw value
    void (*Put)(R&, const QVariant&) = nullptr;
    bool F::*Changed = nullptr;
    bool I::*Invalid = nullptr;
    const char* Command = nullptr;              // what a write sends before the value
    const char* RefusedAs = nullptr;            // the write's refusal word for it
    const TReadQuery<R>* AskBack = nullptr;     // how a check asks it back (null: it cannot)
    QString (*Unchosen)() = nullptr;            // why a list with nothing selected is refused
    TRowRules Rules{};

    QString UnchosenReason() const;
};

// The generic machinery over a family's rows.
template <class R, class F, class I>
class TSettingRows {
public:
    using TRow = TSettingRow<R, F, I>;

    TSettingRows(TSettingTable table, std::span<const TRow> rows, const R& fresh)
        : m_table(table), m_rows(rows), m_fresh(fresh)
    {
    }

    TSettingTable Table() const { return m_table; }
    std::span<const TRow> Rows() const { return m_rows; }
    const TSettingDesc& Desc(const TRow& r) const { return *FindSetting(m_table, QLatin1String(r.Field)); }
    const TRow* Find(const QString& field) const
    {
        for (const TRow& r : m_rows)
            if (field.compare(QLatin1String(r.Field), Qt::CaseInsensitive) == 0)
                return &r;
        return nullptr;
    }
    const TRow* OfControl(int id) const
    {
        for (const TRow& r : m_rows)
            if (r.Control == id)
                return &r;
        return nullptr;
    }

    // The row's control judged against `read`: the change flag, the caption's
    // mark, the invalid flag and the control's invalid look; the next record
    // takes the value as the row's rules say.
    void Judge(const TRow& r, std::vector<TPanelControlState>& c, const R& read, R& next, F& changed,
               I& invalid) const
    {
        const TRowJudgement j = JudgeControl(r.How, Desc(r), r.Rules, c[r.Control], r.Get(read),
                                             changed.*r.Changed, r.Get(m_fresh));
        if (j.Judged) {
            changed.*r.Changed = j.Changed;
            if (r.Caption >= 0)
                c[r.Caption].Marked = j.Changed;
        }
        if (j.PutNext)
            r.Put(next, j.Next);
        invalid.*r.Invalid = j.Invalid;
        c[r.Control].Invalid = j.Invalid;
    }

    // As a read shows the setting (null: the record holds none).
    QVariant DeviceValue(const TRow& r, const R& record) const { return ShownRecordValue(Desc(r), r.Get(record)); }
    // As the panel holds it now: what a write would send.
    QVariant PanelValue(const TRow& r, const std::vector<TPanelControlState>& c) const
    {
        return r.How == TRowControl::None ? QVariant() : ControlValue(r.How, Desc(r), c[r.Control]).Value;
    }
    // Why the row is marked invalid (empty: it is not). A row the family
    // judges itself (no control of its own) gives its unchosen reason.
    QString InvalidReason(const TRow& r, const std::vector<TPanelControlState>& c, const I& invalid) const
    {
        if (!r.Invalid || !(invalid.*r.Invalid))
            return QString();
        if (r.How == TRowControl::None)
            return r.UnchosenReason();
        return ControlReason(r.How, Desc(r), r.Rules, c[r.Control], r.UnchosenReason());
    }
    // A numbered list's entry for `value` as the panel shows it (empty for
    // other controls, or a number the list lacks).
    QString EntryText(const TRow& r, const std::vector<TPanelControlState>& c, const QVariant& value) const
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        return r.How == TRowControl::ListNumber && ok ? c[r.Control].Items.value(n - 1) : QString();
    }
    // A settings file's text in the command line's form: a numbered list's
    // item text as its number; false with the reason when the list lacks it.
    bool FileValue(const TRow& r, const std::vector<TPanelControlState>& c, const QString& text, QString& value,
                   QString& reason) const
    {
        value = text;
        if (r.How != TRowControl::ListNumber)
            return true;
        const QStringList& words = c[r.Control].Items;
        value = QString::number(words.indexOf(text) + 1);
        if (words.contains(text))
            return true;
        reason = reason::Of(QLatin1String(r.Field), reason::OneOf(words));
        return false;
    }
    // One value of the command line (already judged by the family's check)
    // put into the row's control as its user would: false with the reason
    // when the control cannot be used now.
    template <class P>
    bool Apply(P& panel, const TRow& r, const QString& value, QString& why) const
    {
        if (!panel.IsEnabled(r.Control)) {
            why = reason::CannotSetNow(QLatin1String(r.Field));
            return false;
        }
        const TPanelControlState& c = panel.Control(r.Control);
        switch (r.How) {
        case TRowControl::ListText:
            panel.SelectItem(r.Control, int(c.Items.indexOf(value)));
            break;
        case TRowControl::ListNumber:
            panel.SelectItem(r.Control, value.toInt() - 1);
            break;
        case TRowControl::Check:
            if constexpr (requires { panel.SetChecked(0, true); })
                panel.SetChecked(r.Control, value == QLatin1String("1"));
            break;
        case TRowControl::Edit:
        case TRowControl::None:
            panel.SetText(r.Control, value);
            break;
        }
        return true;
    }

    // Marks, change flags and invalid flags off; the next record's values fresh.
    void Restore(std::vector<TPanelControlState>& c, R& next, F& changed, I& invalid) const
    {
        for (const TRow& r : Edited()) {
            if (r.Caption >= 0)
                c[r.Caption].Marked = false;
            c[r.Control].Invalid = false;
            changed.*r.Changed = false;
            invalid.*r.Invalid = false;
            r.Put(next, r.Get(m_fresh));
        }
    }

    // The section's keys in table order, each the control's file text.
    void Save(TSettingsIniFile& ini, const QString& section, const std::vector<TPanelControlState>& c) const;
    // Each key of the section into its control, in table order; `judge` runs
    // the row's rule after it.
    template <class J>
    void Load(const TSettingsIniFile& ini, const QString& section, std::vector<TPanelControlState>& c,
              J&& judge) const;

    // Preview rows: what was read against what is written.
    void Preview(std::span<const TRow* const> order, const F& changed, const R& read, const R& written,
                 TWritePreview& preview) const
    {
        for (const TRow* r : order) {
            if (!(changed.*r->Changed))
                continue;
            const TSettingDesc& d = Desc(*r);
            const QVariant held = DeviceValue(*r, read);
            preview.Rows.append({QLatin1String(d.Field), QString::fromUtf8(d.Caption), ShownSettingValue(d, held, true),
                                 ShownSettingValue(d, DeviceValue(*r, written), true), d.Secret, held.isValid()});
        }
    }
    // The check after a write: every written row compared with what the device
    // was asked (`unanswered`: rows it gave no answer for); a row that cannot
    // be asked back is named unchecked.
    void Compare(std::span<const TRow* const> order, const F& changed, const R& written, const R& held,
                 const QStringList& unanswered, TVerifyReport& report) const
    {
        for (const TRow* r : order) {
            if (!(changed.*r->Changed))
                continue;
            const TSettingDesc& d = Desc(*r);
            if (!r->AskBack) {
                report.Uncheck(QLatin1String(d.Field));
                continue;
            }
            const QVariant a = DeviceValue(*r, written);
            const QVariant b = unanswered.contains(QLatin1String(d.Field)) ? QVariant() : DeviceValue(*r, held);
            ++report.Compared;
            if (!b.isValid() || !SameSettingValue(d, a, b))
                report.Differ.append({d.Field, QString::fromUtf8(d.Caption), ShownSettingValue(d, a, true),
                                      ShownSettingValue(d, b, true), d.Secret});
        }
    }

    // The rows a panel control edits.
    std::vector<TRow> Edited() const
    {
        std::vector<TRow> rows;
        for (const TRow& r : m_rows)
            if (r.How != TRowControl::None && r.Changed && r.Invalid)
                rows.push_back(r);
        return rows;
    }

private:
    TSettingTable m_table;
    std::span<const TRow> m_rows;
    R m_fresh;
};

QString DefaultUnchosenReason();

template <class R, class F, class I>
QString TSettingRow<R, F, I>::UnchosenReason() const
{
    return Unchosen ? Unchosen() : DefaultUnchosenReason();
}

// The settings file's part (one call per key).
void WriteIniText(TSettingsIniFile& ini, const QString& section, const char* key, const QString& text);
QString ReadIniText(const TSettingsIniFile& ini, const QString& section, const char* key);
// A section that holds a secret makes a new file its owner's only.
void MarkIniSecrets(TSettingsIniFile& ini, const QString& section, TSettingTable table);

template <class R, class F, class I>
void TSettingRows<R, F, I>::Save(TSettingsIniFile& ini, const QString& section,
                                 const std::vector<TPanelControlState>& c) const
{
    for (const TSettingDesc& d : m_table)
        if (const TRow* r = d.IniKey ? Find(QLatin1String(d.Field)) : nullptr; r && r->How != TRowControl::None)
            WriteIniText(ini, section, d.IniKey, ControlFileText(r->How, c[r->Control]));
    MarkIniSecrets(ini, section, m_table);
}

template <class R, class F, class I>
template <class J>
void TSettingRows<R, F, I>::Load(const TSettingsIniFile& ini, const QString& section,
                                 std::vector<TPanelControlState>& c, J&& judge) const
{
    for (const TSettingDesc& d : m_table)
        if (const TRow* r = d.IniKey ? Find(QLatin1String(d.Field)) : nullptr; r && r->How != TRowControl::None) {
            PutFileText(r->How, ReadIniText(ini, section, d.IniKey), c[r->Control]);
            judge(*r);
        }
}

} // namespace orven

namespace orven {

// Get and Put of a plain member of the record, for a row.
template <class T>
struct TMemberOf;
template <class C, class V>
struct TMemberOf<V C::*> {
    using Class = C;
    using Value = V;
};
template <auto M>
QVariant MemberGet(const typename TMemberOf<decltype(M)>::Class& r)
{
    return QVariant::fromValue(r.*M);
}
template <auto M>
void MemberPut(typename TMemberOf<decltype(M)>::Class& r, const QVariant& v)
{
    r.*M = v.value<typename TMemberOf<decltype(M)>::Value>();
}

} // namespace orven
