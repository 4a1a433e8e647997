/*
 * Runs the Vanta read and write jobs and links named settings to the controls of the panel. Read
 * and Write prepare the panel and the report, then hand a job to the session. The preview turns a
 * write plan into masked commands and captioned rows. The rest works through kBindings, which
 * gives for a setting name its control, its kind, its invalid mark and the way to take it from the
 * read record. A value given by name is checked first and then entered through the panel's own
 * input methods, so the same handlers run as for a user's input.
 */
#include "vanta_session.h"
#include "shell/field_text.h"
#include "shell/refusal_texts.h"
#include "job/secrets.h"
#include "vanta/async_vantanew.h"
#include <QCoreApplication>
#include <array>

namespace orven {

using namespace vc;

bool TVantaSession::Read()
{
    // The old record and marks are cleared before the job exists, so nothing from an earlier read
    // is left for the new one to mix with. RunRead gets a function that creates the job, not a
    // finished job.
    Panel->ClearSettings();
    Panel->ResetHighlights();
    return RunRead(pVanta, [this] { return new TReadConfVantanewThread(App, Panel); });
}

bool TVantaSession::Write()
{
    Panel->DisableWriteButton();
    // The report is emptied before the job runs, because the return below reads Ran from it: a
    // report left by an earlier write would make a failed write count as a success. This also
    // relies on RunWrite not returning before the job has ended.
    App.SetVerifyReport({});
    const bool ok = RunWrite([this] { return new TWriteConfVantanewThread(App, Panel); });
    // A check after the write shows its own status after the success status;
    // it runs only once the write has succeeded.
    return ok || App.VerifyReport().Ran;
}

// Gives the list entry behind a number, for the fields shown as lists. Device modes and meters
// count from 0 and the active port from 1, so ActivePort "2" is entry 1.
QString VantaEntryText(const TVantaPanelLogic& panel, const QString& field, const QString& value)
{
    int list = -1, offset = 0;
    bool profile = false;
    if (field == QLatin1String("DevMode")) {
        list = cbDevmodeVanta;
    } else if (field == QLatin1String("ActivePort")) {
        list = cbActiveportVanta;
        offset = 1;
    } else if (field == QLatin1String("Port1Meter") || field == QLatin1String("Port2Meter")) {
        list = field == QLatin1String("Port1Meter") ? sDevice1Vanta : sDevice2Vanta;
        profile = true;
    }
    bool ok = false;
    const int n = value.toInt(&ok);
    // Other fields, and values that are not whole numbers, such as an empty one, have no entry
    // name.
    if (list < 0 || !ok)
        return QString();
    // A meter profile of 99 is the list's last entry.
    const QStringList& items = panel.Control(list).Items;
    // In a meter list of five entries, 99 becomes index 4. QStringList::value returns an empty
    // text for an index outside the list, so ActivePort "0" (index -1) or an empty list needs no
    // check of its own.
    return items.value(profile && n == 99 ? int(items.size()) - 1 : n - offset);
}

TWritePreview VantaWritePreview(TVantaPanelLogic& panel)
{
    const int device = panel.App.DetectedDevice();
    const TVantaWritePlan plan =
        PlanVantaWrite(GatherVantaWriteInput(panel), device, CompareFirmware(device, DeviceFirmwareVersion()));
    const TSettingTable table = VantaSettingTable();
    // Label texts may end in a colon, which is dropped so that a caption can stand alone or get
    // its own ending: "Port 1:" becomes "Port 1", and for a meter row "Port 1: прибор учета".
    auto caption = [&](int label) {
        QString text = panel.Control(label).Text;
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text;
    };
    TWritePreview preview;
    for (const TVantaWriteStep& step : plan.Steps) {
        // A step may carry a command, a field or both. One without a field adds only its command,
        // and one without a command adds only its row.
        if (!step.Command.isEmpty())
            preview.Commands << MaskSecrets(step.Command);
        if (!step.Field)
            continue;
        const QString field = step.ShownField();
        const TSettingDesc* s = FindSetting(table, field);
        // A field the table does not know is shown under its own name and is not marked secret.
        // The values go into the row as they are, with the flag beside them; masking here covers
        // only the commands.
        TPreviewRow row{field, s ? QString::fromUtf8(s->Caption) : field, step.Device, step.New, s && s->Secret};
        row.Resent = step.Resent;
        if (field == QLatin1String("Port1Meter") || field == QLatin1String("Port2Meter"))
            row.Caption = caption(field == QLatin1String("Port1Meter") ? lSetPort1Vanta : lSetPort2Vanta)
                          + QStringLiteral(": прибор учета");
        else if (field == QLatin1String("Port1") || field == QLatin1String("Port2"))
            row.Caption = caption(field == QLatin1String("Port1") ? lSetPort1Vanta : lSetPort2Vanta);
        // Both names stay empty for fields that are not lists, so the row then has only its raw
        // values.
        row.DeviceName = VantaEntryText(panel, field, row.Device);
        row.NewName = VantaEntryText(panel, field, row.New);
        preview.Rows << row;
    }
    // The save command is not taken from the plan's steps but added after them, so even a plan
    // without steps gives a preview with this one command.
    preview.Commands << QStringLiteral("AT$SAVE");
    return preview;
}

// ---- the table's rows on the panel ------------------------------------------------

namespace {

// Where a row of the table lives on the panel, and how a read gives it.
struct TBinding {
    const char* field;
    int control;  // -1: shown only
    // The kind decides how a value is entered and how it is taken back from the panel. Pin is an
    // edit with an on/off box that goes with it; Mode, Active and Meter are single lists; for Port
    // the control is the speed list, the first of the port's four. Shown rows have no control, so
    // their -1 must not reach the panel.
    enum { Edit, Box, Pin, Mode, Active, Meter, Port, Shown } kind;
    int invalid;  // the invalid mark (-1: none)
    // Takes the value from the read record, or from the panel for the rows that are not part of
    // that record. An invalid QVariant means the device did not give it.
    QVariant (*read)(const TSettingsVanta& r, const TVantaPanelLogic& p);
};

// A text of the read, or nothing when the device did not give it.
QVariant Given(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }
// "1"/"0" and "ENABLED"/"DISABLED" as a flag; anything else was not given.
QVariant GivenFlag(const QString& text)
{
    if (text == QLatin1String("1") || text == QLatin1String("ENABLED"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("DISABLED"))
        return false;
    return QVariant();
}
// A number of the read: a meter-list index, a profile, a port's speed or
// time (-1: the device did not give it).
QVariant GivenNumber(qint32 n) { return n < 0 ? QVariant() : QVariant(n); }
// Joins a port's read values in the order speed, data bits, parity, stop bits: 9600, 8, "n" and 1
// give "9600,8,N,1". If one part is missing there is no value at all, so a half-read port is never
// shown as a line format.
QVariant PortRead(qint32 speed, qint32 bits, const QString& parity, qint32 stop)
{
    if (speed < 0 || bits < 0 || stop < 0 || parity.isEmpty())
        return QVariant();
    return QStringLiteral("%1,%2,%3,%4").arg(speed).arg(bits).arg(parity.toUpper()).arg(stop);
}

using S = TSettingsVanta;
using L = TVantaPanelLogic;
// Apn, Server, Login and Password are returned even when empty, so for them an empty text is a
// value, while Given turns an empty text into no value. The order of the rows is also the order in
// which VantaWriteRefusal lists the invalid fields.
const TBinding kBindings[] = {
    {"ModemId", -1, TBinding::Shown, -1, [](const S& r, const L&) { return QVariant(r.ModemId); }},
    {"Version", -1, TBinding::Shown, -1, [](const S& r, const L&) { return QVariant(r.Version); }},
    {"Port1Meter", sDevice1Vanta, TBinding::Meter, -1, [](const S& r, const L&) { return GivenNumber(r.MeterIndex1); }},
    {"Profile1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Profile1); }},
    {"Speed1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Speed1); }},
    {"DataBits1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.DataBits1); }},
    {"StopBits1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.StopBits1); }},
    {"Interval1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Interval1); }},
    {"WaitTime1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.WaitTime1); }},
    {"Parity1", -1, TBinding::Shown, -1, [](const S& r, const L&) { return Given(r.Parity1); }},
    {"Port1", sSpeed1Vanta, TBinding::Port, ivPort1,
     [](const S& r, const L&) { return PortRead(r.Speed1, r.DataBits1, r.Parity1, r.StopBits1); }},
    {"Port2Meter", sDevice2Vanta, TBinding::Meter, -1, [](const S& r, const L&) { return GivenNumber(r.MeterIndex2); }},
    {"Profile2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Profile2); }},
    {"Speed2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Speed2); }},
    {"DataBits2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.DataBits2); }},
    {"StopBits2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.StopBits2); }},
    {"Interval2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.Interval2); }},
    {"WaitTime2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return GivenNumber(r.WaitTime2); }},
    {"Parity2", -1, TBinding::Shown, -1, [](const S& r, const L&) { return Given(r.Parity2); }},
    {"Port2", sSpeed2Vanta, TBinding::Port, ivPort2,
     [](const S& r, const L&) { return PortRead(r.Speed2, r.DataBits2, r.Parity2, r.StopBits2); }},
    {"Apn", eApnVanta, TBinding::Edit, ivApn, [](const S& r, const L&) { return QVariant(r.Apn); }},
    {"Server", eServer1Vanta, TBinding::Edit, ivServer, [](const S& r, const L&) { return QVariant(r.Server); }},
    {"Keepalive", eKeepaliveVanta, TBinding::Edit, ivKeepalive, [](const S& r, const L&) { return Given(r.Keepalive); }},
    {"Login", eLoginVanta, TBinding::Edit, ivLogin, [](const S& r, const L&) { return QVariant(r.Login); }},
    {"Password", ePasswordVanta, TBinding::Edit, ivPassword, [](const S& r, const L&) { return QVariant(r.Password); }},
    {"CTimeout", eCTimeountVanta, TBinding::Edit, ivCTimeout, [](const S& r, const L&) { return Given(r.CTimeout); }},
    {"TcpPort", eTCPportVanta, TBinding::Edit, ivTcpPort, [](const S& r, const L&) { return Given(r.TcpPort); }},
    {"DevMode", cbDevmodeVanta, TBinding::Mode, -1, [](const S& r, const L&) { return Given(r.DevMode); }},
    {"Wpwrup", eWpwrupVanta, TBinding::Edit, ivWpwrup, [](const S& r, const L&) { return Given(r.Wpwrup); }},
    {"Inittime", eInittimeVanta, TBinding::Edit, ivInittime, [](const S& r, const L&) { return Given(r.Inittime); }},
    {"Pwrdntime", ePwrdntimeVanta, TBinding::Edit, ivPwrdntime, [](const S& r, const L&) { return Given(r.Pwrdntime); }},
    {"SmsPinOn", cbOnOffSmspinVanta, TBinding::Box, -1, [](const S& r, const L&) { return GivenFlag(r.SmsPinState); }},
    // The device tells whether a PIN's check is on, never the PIN.
    {"SmsPin", eSmspinVanta, TBinding::Pin, ivSmsPin, [](const S&, const L&) { return QVariant(); }},
    {"SmsPinState", -1, TBinding::Shown, -1, [](const S& r, const L&) { return QVariant(r.SmsPinState); }},
    {"SimPinOn", cbOnOffSimpinVanta, TBinding::Box, -1, [](const S& r, const L&) { return GivenFlag(r.SimPinState); }},
    {"SimPin", eSimpinVanta, TBinding::Pin, ivSimPin, [](const S&, const L&) { return QVariant(); }},
    {"SimPinState", -1, TBinding::Shown, -1, [](const S& r, const L&) { return QVariant(r.SimPinState); }},
    {"ActivePort", cbActiveportVanta, TBinding::Active, -1, [](const S& r, const L&) { return Given(r.ActivePort); }},
    {"Monitor", cbOnOffMonitorVanta, TBinding::Box, -1, [](const S& r, const L&) { return GivenFlag(r.Monitor); }},
    {"DetectedDevice", -1, TBinding::Shown, -1, [](const S&, const L& p) { return QVariant(p.App.DetectedDevice()); }},
    {"FirmwareCompare", -1, TBinding::Shown, -1,
     [](const S&, const L& p) { return QVariant(p.FirmwareCompare()); }},
};

// Finds a row by name in any letter case. The pointer leads into the constant table and stays
// valid; an unknown name gives nullptr.
const TBinding* BindingOf(const QString& field)
{
    for (const TBinding& b : kBindings)
        if (field.compare(QLatin1String(b.field), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// The four lists of a port: speed, data bits, stop bits, parity.
std::array<int, 4> PortLists(int speedList) { return {speedList, speedList + 1, speedList + 2, speedList + 3}; }

} // namespace

// Only differences in edits and boxes are passed on. Those in lists, ports and PINs, and names
// without a row, are left out.
void TVantaPanelLogic::ShowHeld(const TVerifyReport& report)
{
    QList<QPair<int, QString>> held;
    for (const TVerifyMismatch& m : report.Differ)
        if (const TBinding* b = BindingOf(m.Field); b && (b->kind == TBinding::Edit || b->kind == TBinding::Box))
            held.append({b->control, m.Held});
    ShowHeldControls(held);
}

bool VantaFieldSettable(const TVantaPanelLogic& panel, const QString& field)
{
    const TBinding* b = BindingOf(field);
    // The test for a control comes first, so IsEnabled is not asked about the -1 of a shown row.
    return b && b->control >= 0 && panel.IsEnabled(b->control);
}

QStringList VantaFieldNames() { return SettingFields(VantaSettingTable(), true); }

// Judges a name and a value without a panel, so it cannot tell whether the control is enabled or
// how long its list is; ApplyVantaField checks that. On success the reason is left empty.
bool CheckVantaField(const QString& field, const QString& value, QString& reason)
{
    const TSettingDesc* s = FindSetting(VantaSettingTable(), field);
    if (!s || !s->Writable) {
        // The parameter has the same name as the namespace, but a name before "::" is looked up
        // only among namespaces and types, so both can be used here.
        reason = reason::UnknownField(field, VantaFieldNames());
        return false;
    }
    reason = CheckSettingValue(*s, value);
    // A PIN given is meant to be used (its box goes on with it): the panel's
    // PIN rule holds for it whatever the device.
    const TBinding* b = BindingOf(field);
    // The general check goes first and its reason is kept; the PIN rule is asked only when that
    // check found nothing. So "123", too short, and "7394" are refused here at the latest.
    if (reason.isEmpty() && b && b->kind == TBinding::Pin && VantaPinRefused(value))
        reason = reason::Of(QLatin1String(s->Field), reason::Pin(value));
    return reason.isEmpty();
}

// Enters a value as a user would, after checking it. For edits and PINs, true means that the text
// was handed to the panel, not that the panel found it valid.
bool ApplyVantaField(TVantaPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckVantaField(field, value, reason))
        return false;
    // The row is used without a null check: each writable setting of the table must have a row
    // here with a real control.
    const TBinding* f = BindingOf(field);
    // The reasons use the table's spelling of the name, since the caller may have written it in
    // other letter case.
    const QString name = QString::fromLatin1(f->field);
    const int id = f->control;
    const TVantaControlState& c = panel.Control(id);
    auto disabled = [&] {
        reason = reason::NotForThisDevice(name);
        return false;
    };
    switch (f->kind) {
    case TBinding::Edit:
    case TBinding::Pin:
        if (!panel.IsEnabled(id))
            return disabled();
        // A PIN given on the command line is meant to be used: its box goes
        // on first, as the user ticks it before typing.
        if (f->kind == TBinding::Pin) {
            const int box = id == eSmspinVanta ? cbOnOffSmspinVanta : cbOnOffSimpinVanta;
            // A box that is already on is left alone, so its handler does not run again.
            if (!panel.Control(box).Checked && panel.IsEnabled(box))
                panel.SetChecked(box, true);
        }
        // The panel judges the value as it judges typing; a refused value
        // shows as an invalid mark that VantaWriteRefusal names.
        panel.SetText(id, value);
        return true;
    case TBinding::Box:
        if (!panel.IsEnabled(id))
            return disabled();
        panel.SetChecked(id, value == QLatin1String("1"));
        return true;
    case TBinding::Mode:
    case TBinding::Active:
    case TBinding::Meter: {
        int n = 0;
        // The active port is given from 1 but its list counts from 0: "2" selects index 1, and "0"
        // would be -1 and is refused.
        const int offset = f->kind == TBinding::Active ? 1 : 0;
        // The number is judged before the enabled state, so a wrong number is reported as such
        // even on a disabled list. An empty list refuses every number. A meter is given here by
        // its list index, so 99 does not stand for the last entry as it does in VantaEntryText.
        if (!WholeNumberText(value, n) || n - offset < 0 || n - offset >= c.Items.size()) {
            // Turns the last index back into the caller's counting: three active-port entries give
            // 3 - 1 + 1 = 3, so the reason names 1 to 3.
            const int last = int(c.Items.size()) - 1 + offset;
            reason = reason::Of(name, f->kind == TBinding::Meter ? reason::MeterNumber(offset, last)
                                                                  : reason::WholeNumberBetween(offset, last));
            return false;
        }
        if (!panel.IsEnabled(id))
            return disabled();
        panel.SelectItem(id, n - offset);
        return true;
    }
    case TBinding::Port: {
        // PortLists counts up from the speed list's id, so the enum must keep speed, data bits,
        // stop bits and parity next to each other in that order.
        const std::array<int, 4> lists = PortLists(id);
        int speed, bits, parity, stop;
        ParsePortText(value, speed, bits, parity, stop);
        // The speed is compared with the list this panel has at the moment, before a selection is
        // changed.
        if (speed >= panel.Control(lists[0]).Items.size()) {
            reason = reason::Of(name, reason::LineFormat());
            return false;
        }
        // All four lists are checked before the first one is set, so a refusal cannot leave the
        // port half changed.
        for (int l : lists)
            if (!panel.IsEnabled(l)) {
                reason = reason::ByHandOnly(name);
                return false;
            }
        panel.SelectItem(lists[0], speed);
        panel.SelectItem(lists[1], bits);
        // The lists run stop bits then parity, while the text has parity before stop bits; the
        // indexes must cross over here.
        panel.SelectItem(lists[2], stop);
        panel.SelectItem(lists[3], parity);
        return true;
    }
    case TBinding::Shown:
        break;
    }
    return false;
}

// Turns a list's word from a file into the number that ApplyVantaField expects; other kinds pass
// through unchanged. The word must match an entry exactly.
bool VantaFileValue(const TVantaPanelLogic& panel, const TSettingDesc& s, const QString& text, QString& value,
                    QString& reason)
{
    const TBinding* b = BindingOf(QLatin1String(s.Field));
    value = text;
    if (!b || (b->kind != TBinding::Mode && b->kind != TBinding::Active))
        return true;
    // A list the file names by its word; a kind without the list passes
    // over it as its panel does.
    const QStringList& words = panel.Control(b->control).Items;
    const qsizetype index = words.indexOf(text);
    // The word at index 1 becomes "2" for the active port and "1" for the mode. An unknown word
    // has index -1, and the number made from it must not be used, as the function then returns
    // false.
    value = words.isEmpty() ? QString() : QString::number(index + (b->kind == TBinding::Active ? 1 : 0));
    if (index >= 0 || words.isEmpty())
        return true;
    reason = reason::Of(QLatin1String(s.Field), reason::OneOf(words));
    return false;
}

// The value as last read from the device, whatever the user has since entered. No row, or nothing
// given by the device, yields an invalid QVariant.
QVariant VantaDeviceValue(const TVantaPanelLogic& panel, const TSettingDesc& s)
{
    const TBinding* b = BindingOf(QLatin1String(s.Field));
    return b ? b->read(panel.ReadSettings(), panel) : QVariant();
}

// The value the controls show now. Lists are given as numbers, counted as ApplyVantaField takes
// them, and a list without a selection gives no value.
QVariant VantaPanelValue(const TVantaPanelLogic& panel, const TSettingDesc& s)
{
    const TBinding* b = BindingOf(QLatin1String(s.Field));
    if (!b)
        return QVariant();
    // A shown row has no control to ask, so it gets an empty state. The conditional makes a copy,
    // which the reference keeps alive until the function ends.
    const TVantaControlState& c = b->kind == TBinding::Shown ? TVantaControlState{} : panel.Control(b->control);
    switch (b->kind) {
    case TBinding::Edit:
    case TBinding::Pin: return c.Text;
    case TBinding::Box: return c.Checked;
    case TBinding::Mode:
    case TBinding::Meter: return c.ItemIndex >= 0 ? QVariant(c.ItemIndex) : QVariant();
    case TBinding::Active: return c.ItemIndex >= 0 ? QVariant(c.ItemIndex + 1) : QVariant();
    case TBinding::Port: {
        const std::array<int, 4> l = PortLists(b->control);
        for (int id : l)
            if (panel.Control(id).ItemIndex < 0)
                return QVariant();
        auto text = [&](int id) { return panel.Control(id).Items.value(panel.Control(id).ItemIndex); };
        // Builds the same form as PortRead, with parity (l[3]) before stop bits (l[2]). Only the
        // first letter of the parity entry is used, so "None" would give "N".
        return QStringLiteral("%1,%2,%3,%4").arg(text(l[0]), text(l[1]), text(l[3]).left(1), text(l[2]));
    }
    case TBinding::Shown: break;
    }
    // Shown rows end up here, as their only value is the one from the read.
    return VantaDeviceValue(panel, s);
}

QString VantaInvalidReason(const TVantaPanelLogic& panel, const TSettingDesc& s)
{
    const TBinding* b = BindingOf(QLatin1String(s.Field));
    return b && b->invalid >= 0 ? panel.InvalidReason(b->invalid) : QString();
}

// Gives the reason why the panel cannot be written, or an empty text. Invalid fields are collected
// and reported together; the meter choice is looked at only when there are none.
QString VantaWriteRefusal(const TVantaPanelLogic& panel)
{
    QStringList bad;
    for (const TBinding& b : kBindings)
        if (b.invalid >= 0 && panel.Invalid()[b.invalid])
            bad << reason::Of(QString::fromLatin1(b.field), panel.InvalidReason(b.invalid));
    if (!bad.isEmpty())
        return reason::InvalidValues(bad);
    // Index 0 of a meter list counts as no meter chosen. The second port is held to this only when
    // the selected device is 3.
    if (panel.Control(sDevice1Vanta).ItemIndex == 0)
        return reason::NoMeterChosenForPort(1);
    if (panel.App.SelectedDevice == 3 && panel.Control(sDevice2Vanta).ItemIndex == 0)
        return reason::NoMeterChosenForPort(2);
    return QString();
}

bool VantaNothingToWrite(const TVantaPanelLogic& panel)
{
    // The refusal is ruled out first, so a panel with invalid values is not reported as one with
    // nothing to write.
    return VantaWriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
