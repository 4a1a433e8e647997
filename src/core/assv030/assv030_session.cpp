/*
 * Runs the panel's read and write jobs without a window, and carries settings between plain text
 * and the panel's controls. A value given as text goes through CheckAssv30Field and, if it passes,
 * ApplyAssv30Field puts it into its control, so the panel's own change rules set the changed and
 * invalid marks. The refusal functions turn those marks into reasons. The preview builds its
 * commands and rows from the same plan the write job sends, so the two agree as long as both start
 * from the same panel state.
 */
#include "assv030_session.h"
#include "assv030/async_assv30.h"
#include "job/secrets.h"
#include "settings/meter_rows.h"
#include "shell/field_text.h"
#include "shell/refusal_texts.h"
#include <QCoreApplication>

namespace orven {

using namespace ac;

// The old settings and highlights are dropped and Write is switched off before the job is started,
// so nothing of an earlier read is taken for the result of this one.
bool TAssv030Session::Read()
{
    Panel->ClearSettings();
    Panel->ResetHighlights();
    Panel->DisableWriteButton();
    return RunRead(pAssv30, [this] { return new TReadConfAssv30Thread(App, Panel); });
}

bool TAssv030Session::Write()
{
    const bool done = RunWrite([this] { return new TWriteConfAssv30Thread(App, Panel); });
    // With the check on, the check's status follows the success status; a
    // check that ran (or failed to ask) means the write itself succeeded.
    const TVerifyReport report = App.VerifyReport();
    // The report counts only while VerifyWrites is on: the write job resets it at its start only
    // then, so with the option off it could still be that of an earlier write.
    return done || (App.VerifyWrites && (report.Ran || !report.Error.isEmpty()));
}

// ---- fields of the command line -----------------------------------------------------

namespace {

// The panel's speed list stops at 115200.
const int kPanelSpeeds = 10;

// The control each writable field of the table is set through.
struct TFieldDef {
    const char* Name;
    int Edit;
};

// Meter and Port share the meter list as their control, since choosing a port also moves that
// list. A search by control therefore finds Meter, the earlier of the two.
const TFieldDef kFields[] = {
    {"ModemId", eImeiAssv30},          {"Apn", eApnAssv30},
    {"Server", eServerAssv30},         {"Login", eLoginAssv30},
    {"Password", ePasswordAssv30},     {"Keepalive", eKeepaliveAssv30},
    {"CTimeout", eCTimeountAssv30},    {"Abonent", eAbonentAssv30},
    {"AbonServer", eAbonentServerAssv30}, {"AbonTime", eAbonentTimeAssv30},
    {"SimPinOn", cbOnOffSimpinAssv30}, {"SimPin", eSimpinAssv30},
    {"Meter", sDevice1Assv30},         {"Port", sDevice1Assv30},
};

// A phone number or an address typed into its mask, as digits.
QString MaskDigits(int most) { return QStringLiteral("не более %1 цифр, как в маске ввода, или пусто").arg(most); }

// Letter case is ignored, so "modemid" finds ModemId. The result points into the static table and
// is null for a name that has no control here.
const TFieldDef* FindField(const QString& field)
{
    for (const TFieldDef& f : kFields)
        if (field.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace

bool CheckAssv30Field(const QString& field, const QString& value, QString& reason)
{
    const TSettingDesc* s = FindSetting(Assv30SettingTable(), field);
    if (!s || !s->Writable) {
        reason = reason::UnknownField(field, SettingFields(Assv30SettingTable(), true));
        return false;
    }
    // The table's syntax is judged before the rules below, which is why a Port text that still
    // fails ParsePortText is reported as a speed above the panel's list.
    reason = CheckSettingValue(*s, value);
    if (!reason.isEmpty())
        return false;
    // From here on the table's spelling is used, not the caller's: the comparisons below heed
    // letter case, while the field may have been typed as "abonent".
    const QString name = QLatin1String(s->Field);
    QString mask;
    int speed, bits, parity, stop;
    // The masks as the panel judges them once filled: a number typed in full
    // or not at all, an address of four numbers.
    if (name == QLatin1String("Abonent"))
        reason = !FillAbonentMask(value, mask) ? reason::Of(name, MaskDigits(10))
                 : !AbonentMaskValid(mask)     ? reason::Of(name, reason::NumberIncomplete())
                                               : QString();
    else if (name == QLatin1String("AbonServer"))
        reason = !FillAbonServerMask(value, mask) ? reason::Of(name, MaskDigits(12))
                 : !AbonServerMaskValid(mask)     ? reason::Of(name, reason::IpAddress())
                                                  : QString();
    else if (name == QLatin1String("SimPin") && !value.isEmpty() && PinRefused(value))
        reason = reason::Of(name, reason::Pin(value));
    else if (name == QLatin1String("Port") && !ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds))
        reason = reason::Of(name, reason::SpeedAtMost(115200));
    return reason.isEmpty();
}

bool Assv30FileValue(const QString& field, const QString& text, QString& value, QString& reason)
{
    // Fields without a mask pass through unchanged and unjudged; their value is left to
    // CheckAssv30Field.
    value = text;
    const bool abonent = field == QLatin1String("Abonent");
    if (!abonent && field != QLatin1String("AbonServer"))
        return true;
    // Cleared first, so that a refused text and an empty mask both leave no value behind.
    value.clear();
    reason = CheckAssv30Value(field, text);
    if (reason.isEmpty() && !(abonent ? AbonentMaskValid(text) : AbonServerMaskValid(text)))
        reason = abonent ? reason::NumberIncomplete() : reason::IpAddress();
    if (!reason.isEmpty()) {
        reason = reason::Of(field, reason);
        return false;
    }
    // The digits typed into the mask's free positions; a mask left empty (a
    // settings file may hold it with its outer blanks trimmed) is no value.
    const QString& empty = abonent ? kAbonentEmptyMask : kAbonServerEmptyMask;
    if (text.trimmed() == empty.trimmed())
        return true;
    // A blank in the empty mask marks a free position. Digits that belong to the mask itself are
    // skipped: with a mask of "7( )", the text "7(5)" would give "5", not "75".
    for (qsizetype i = 0; i < text.size() && i < empty.size(); ++i)
        if (empty[i] == QLatin1Char(' ') && text[i].isDigit())
            value += text[i];
    return true;
}

bool ApplyAssv30Field(TAssv030PanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckAssv30Field(field, value, reason))
        return false;
    // The result is used without a null test, so each writable field of the setting table needs
    // its entry in kFields.
    const TFieldDef* f = FindField(field);
    const QString name = QLatin1String(f->Name);
    // For Port this asks about the meter list, not the four port lists: those are disabled while a
    // known meter is shown, and choosing the free settings comes first.
    if (!panel.IsEnabled(f->Edit)) {
        reason = reason::CannotSetNow(name);
        return false;
    }
    QString mask;
    if (name == QLatin1String("Abonent")) {
        // The filling has already succeeded in CheckAssv30Field, so its result need not be looked
        // at again.
        FillAbonentMask(value, mask);
        panel.SetText(f->Edit, mask);
    } else if (name == QLatin1String("AbonServer")) {
        FillAbonServerMask(value, mask);
        panel.SetText(f->Edit, mask);
    } else if (name == QLatin1String("SimPinOn")) {
        panel.SetChecked(f->Edit, value == QLatin1String("1"));
    } else if (name == QLatin1String("Meter") || name == QLatin1String("Port")) {
        // The order here is speed, data bits, stop bits, parity, unlike the text of Port, which
        // gives the parity before the stop bits.
        static const int kPortLists[4] = {sSpeed1Assv30, sBit1Assv30, sStopBit1Assv30, sParity1Assv30};
        return ApplyMeterPort(panel, name, value, sDevice1Assv30, kPortLists, kPanelSpeeds, reason);
    } else {
        // Numbers too go in as typed: the panel's own rules judge the text.
        panel.SetText(f->Edit, value);
    }
    return true;
}

QString Assv30InvalidReason(const TAssv030PanelLogic& panel, const QString& field)
{
    const TAssv30Invalids& iv = panel.Invalid();
    // The guard's reason first; when the guard takes the text, the panel's own rule.
    const QString text = FindField(field) ? panel.Control(FindField(field)->Edit).Text : QString();
    // Each entry pairs a field with its mark and the panel's own rule. Login and Password have no
    // such rule, so when the guard gives no reason either, the general "invalid" text is returned.
    const QPair<const char*, QPair<bool, QString>> marks[] = {
        {"ModemId", {iv.ModemIdInvalid, QStringLiteral("не может быть пустым или 0")}},
        {"Apn", {iv.ApnInvalid, reason::NotEmpty()}},
        {"Server", {iv.ServerInvalid, reason::NotEmpty()}},
        {"Login", {iv.LoginInvalid, QString()}},
        {"Password", {iv.PasswordInvalid, QString()}},
        {"Keepalive", {iv.KeepaliveInvalid, reason::WholeNumberBetween(0, 65535)}},
        {"CTimeout", {iv.CTimeoutInvalid, reason::WholeNumberBetween(1, 65535)}},
        {"SimPin", {iv.SimPinInvalid, reason::Pin(text)}},
        {"Abonent", {iv.AbonentInvalid, reason::NumberIncomplete()}},
        {"AbonServer", {iv.AbonServerInvalid, reason::IpAddress()}},
        {"AbonTime", {iv.AbonTimeInvalid, reason::WholeNumberBetween(2, 30)}},
    };
    for (const auto& [name, mark] : marks) {
        // The comparison heeds letter case, so callers must pass the field as the table spells it.
        if (field != QLatin1String(name) || !mark.first)
            continue;
        const bool secret = field == QLatin1String("Password") || field == QLatin1String("SimPin");
        const QString why = FieldValueReason(Assv30ValueRule(field), text, secret);
        return !why.isEmpty() ? why : !mark.second.isEmpty() ? mark.second : reason::Invalid();
    }
    return QString();
}

QString Assv30EditInvalidReason(const TAssv030PanelLogic& panel, int edit)
{
    // The meter list gives "Meter" and the PIN box "SimPinOn"; neither has an invalid mark, so the
    // answer for them is empty.
    for (const TFieldDef& f : kFields)
        if (f.Edit == edit)
            return Assv30InvalidReason(panel, QLatin1String(f.Name));
    return QString();
}

QString Assv30WriteRefusal(const TAssv030PanelLogic& panel)
{
    QStringList bad;
    for (const TSettingDesc& s : Assv30SettingTable()) {
        const QString why = Assv30InvalidReason(panel, QLatin1String(s.Field));
        if (!why.isEmpty())
            bad << reason::Of(QLatin1String(s.Field), why);
    }
    // Invalid values are reported together and come before the missing meter, which is entry 0 of
    // the list.
    if (!bad.isEmpty())
        return reason::InvalidValues(bad);
    if (panel.Control(sDevice1Assv30).ItemIndex == 0)
        return reason::NoMeterChosen();
    return QString();
}

QString Assv30VerifyNote()
{
    return QStringLiteral("the core stays in configuration mode: once AT$SAVE's 10-second pause is over, the "
                          "written settings are asked back with the read's queries (AT$SIMPIN? tells only whether "
                          "the PIN check is on) before the port closes. Every setting written is compared; a new "
                          "SIM PIN where the check was already on is named unchecked (SimPin).");
}

TWritePreview Assv30WritePreview(TAssv030PanelLogic& panel)
{
    const TAssv30WriteInput in = Assv30WriteInputOf(panel);
    // Filled by the plan but not used here: the preview lists the commands even for a value the
    // write would refuse. Assv30WriteRefusal answers that question.
    QString refused;
    TWritePreview preview;
    for (const TAssv30WriteStep& step : PlanAssv30Write(in, refused))
        if (!step.Command.isEmpty())
            preview.Commands << MaskSecrets(step.Command);
    const TSettingsASSV30 written = Assv30WrittenRecord(in);
    const TSettingsASSV30& read = panel.ReadSettings();
    const TSettingTable table = Assv30SettingTable();
    for (const TAssv30WrittenSetting& w : Assv30WrittenSettings(in)) {
        // The row's caption comes from the field and its value from w.Value. For Meter these
        // differ: the value shown is Profile. Both names must exist in the setting table, as the
        // results are used unchecked.
        const TSettingDesc& s = *FindSetting(table, w.Field);
        if (w.Field == QLatin1String("SimPin")) {
            // The PIN (or "0": the check off) is sent; the device never tells it.
            preview.Rows.append({w.Field, QString::fromUtf8(s.Caption), QString(), written.SimPin, s.Secret, false});
            continue;
        }
        const TSettingDesc& v = *FindSetting(table, w.Value);
        const QVariant held = Assv30RecordValue(w.Value, read);
        preview.Rows.append({w.Field, QString::fromUtf8(s.Caption), ShownSettingValue(v, held, true),
                             ShownSettingValue(v, Assv30RecordValue(w.Value, written), true), s.Secret,
                             held.isValid()});
    }
    return preview;
}

bool Assv30NothingToWrite(const TAssv030PanelLogic& panel)
{
    // A refusal is ruled out first because CanWrite alone does not tell an invalid panel from an
    // unchanged one.
    return Assv30WriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
