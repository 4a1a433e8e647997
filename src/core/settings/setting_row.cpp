/*
 * Translates between a panel control and a setting's value, and judges whether a control differs
 * from what was read and can be written. ControlValue is the shared way of reading a control:
 * ControlReason builds on it to explain a refusal, and JudgeControl uses both to fill in the
 * change and invalid results. No state is kept here; results are returned or put into the control
 * passed in. The small functions at the end let the header's templates reach the settings file
 * with only a forward declaration of its class.
 */
#include "setting_row.h"
#include "shell/refusal_texts.h"
#include "shell/settings_ini.h"

namespace orven {

namespace {

// Equal limits, such as 0 and 0, mean that the row has no bounds, so a table row cannot use them
// to allow just one value.
bool Bounded(const TSettingDesc& d) { return d.Max > d.Min; }

// An edit's text as a whole number: plain digits with an optional sign, no
// blanks, within the table's bounds.
bool EditNumber(const TSettingDesc& d, const QString& text, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // toInt tolerates blanks around the digits, so the trimmed comparison is what refuses " 12".
    // On failure value is left as it was.
    if (!ok || text.trimmed() != text || (Bounded(d) && (v < d.Min || v > d.Max)))
        return false;
    value = v;
    return true;
}

} // namespace

QString DefaultUnchosenReason() { return reason::NothingChosen(); }

TRowValue ControlValue(TRowControl how, const TSettingDesc& d, const TPanelControlState& c)
{
    // Guards against an index past the end of the items as well as against -1.
    const bool chosen = c.ItemIndex >= 0 && c.ItemIndex < c.Items.size();
    switch (how) {
    case TRowControl::None:
        return {QVariant(), false};
    case TRowControl::Edit:
        if (d.Kind == TSettingKind::Number) {
            int v = 0;
            // A text that fails is handed back as typed. With bounds 1 to 100, "250" gives the
            // text "250" with Ok false, which can still be compared with the value read.
            return EditNumber(d, c.Text, v) ? TRowValue{v, true} : TRowValue{c.Text, false};
        }
        return {c.Text, true};
    case TRowControl::ListText:
        return {c.Items.value(c.ItemIndex), chosen};
    case TRowControl::ListNumber:
        // The third item has index 2 and gives the value 3; ShowValue takes the 1 off again.
        return chosen ? TRowValue{c.ItemIndex + 1, true} : TRowValue{QVariant(), false};
    case TRowControl::Check:
        return {c.Checked, true};
    }
    return {};
}

void ShowValue(TRowControl how, const QVariant& value, TPanelControlState& c)
{
    switch (how) {
    case TRowControl::None:
        break;
    case TRowControl::Edit:
        c.Text = value.toString();
        break;
    case TRowControl::ListText:
        c.ItemIndex = int(c.Items.indexOf(value.toString()));
        break;
    case TRowControl::ListNumber: {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (ok && n >= 1 && n <= c.Items.size())
            c.ItemIndex = n - 1;
        break;
    }
    case TRowControl::Check:
        c.Checked = value.toBool();
        break;
    }
}

QString ControlReason(TRowControl how, const TSettingDesc& d, const TRowRules& rules, const TPanelControlState& c,
                      const QString& unchosen)
{
    const TRowValue v = ControlValue(how, d, c);
    // A list can fail only by having no valid selection, so neither the table's bounds nor its
    // rule is consulted.
    if (how == TRowControl::ListText || how == TRowControl::ListNumber)
        return v.Ok ? QString() : unchosen;
    if (how != TRowControl::Edit)
        return QString();
    // Numbers are settled before the NotEmpty rule, since an empty text already fails to parse.
    if (d.Kind == TSettingKind::Number)
        return v.Ok ? QString() : Bounded(d) ? reason::WholeNumberBetween(d.Min, d.Max) : reason::WholeNumber();
    if (rules.NotEmpty && c.Text.isEmpty())
        return reason::NotEmpty();
    return CheckFieldValue(d.Rule, c.Text);
}

QString ControlFileText(TRowControl how, const TPanelControlState& c)
{
    switch (how) {
    case TRowControl::ListText:
    case TRowControl::ListNumber:
        // Lists are saved by item text, so a file still finds its item after the list is
        // reordered. With nothing selected the text is empty.
        return c.Items.value(c.ItemIndex);
    case TRowControl::Check:
        return c.Checked ? QStringLiteral("1") : QStringLiteral("0");
    case TRowControl::Edit:
    case TRowControl::None:
        break;
    }
    return c.Text;
}

void PutFileText(TRowControl how, const QString& text, TPanelControlState& c)
{
    switch (how) {
    case TRowControl::ListText:
    case TRowControl::ListNumber:
        c.ItemIndex = int(c.Items.indexOf(text));
        break;
    case TRowControl::Check:
        // Looks at the first character only: "1" and "10" both tick the box, while "0" or an empty
        // text clears it.
        c.Checked = text.startsWith(QLatin1Char('1'));
        break;
    case TRowControl::Edit:
        c.Text = text;
        break;
    case TRowControl::None:
        break;
    }
}

QVariant ShownRecordValue(const TSettingDesc& d, const QVariant& raw)
{
    // With bounds 1 to 3, a raw 0 becomes an invalid QVariant. Compare counts such a value from
    // the device as a difference, and Preview records that nothing was held.
    if (d.Kind == TSettingKind::Choice && Bounded(d)) {
        bool ok = false;
        const int n = raw.toInt(&ok);
        if (!ok || n < d.Min || n > d.Max)
            return QVariant();
    }
    return raw;
}

TRowJudgement JudgeControl(TRowControl how, const TSettingDesc& d, const TRowRules& rules,
                           const TPanelControlState& c, const QVariant& read, bool changedBefore,
                           const QVariant& fresh)
{
    const TRowValue v = ControlValue(how, d, c);
    TRowJudgement j;
    // An empty read value means there is nothing to compare with yet, so the earlier mark is
    // carried over and the next record is not touched.
    if (rules.ChangeNeedsRead && read.toString().isEmpty()) {
        j.Judged = false;
        j.Changed = changedBefore;
    } else if (!v.Ok && rules.UnparsedIsChange) {
        // PutNext stays false, so text that could not be parsed does not reach the next record.
        j.Changed = true;
    } else {
        j.Changed = !SameSettingValue(d, read, v.Value);
        // Say 5 was read and 7 typed: Next is 7. When 5 is typed again, the next record goes back
        // to the fresh value, or with KeepNewWhenSame it keeps the 7.
        if (j.Changed || !rules.KeepNewWhenSame) {
            j.PutNext = true;
            j.Next = j.Changed ? v.Value : fresh;
        }
    }
    // Only a changed row can be invalid. The "-" is never displayed; it just makes the reason
    // non-empty for a list with nothing selected.
    j.Invalid = j.Changed && !ControlReason(how, d, rules, c, QStringLiteral("-")).isEmpty();
    return j;
}

void WriteIniText(TSettingsIniFile& ini, const QString& section, const char* key, const QString& text)
{
    ini.WriteString(section, QLatin1String(key), text);
}

QString ReadIniText(const TSettingsIniFile& ini, const QString& section, const char* key)
{
    return ini.ReadString(section, QLatin1String(key));
}

void MarkIniSecrets(TSettingsIniFile& ini, const QString& section, TSettingTable table)
{
    // Save calls this once, after its loop over the keys, even if that loop wrote none.
    ini.MarkSecrets(section, table);
}

} // namespace orven
