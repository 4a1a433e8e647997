/*
 * Runs reads and writes of the Halden panel without a window and feeds it settings given as text.
 * A value is first checked against the setting table, then applied to the panel's controls, whose
 * change and invalid marks record the outcome. The refusal, the preview and the nothing-to-write
 * test look at those marks afterwards, so they describe the panel as it stands at the time of the
 * call.
 */
#include "halden_session.h"
#include "halden/async_halden.h"
#include "halden/halden_rows.h"
#include "job/secrets.h"
#include "settings/meter_rows.h"
#include "shell/field_text.h"
#include "shell/refusal_texts.h"
#include <QCoreApplication>

namespace orven {

using namespace hc;

bool THaldenSession::Read()
{
    // All three calls come before the job is started, so a read that fails does not leave the
    // settings of an earlier one on offer for writing.
    Panel->ClearSettings();
    Panel->ResetHighlights();
    Panel->DisableWriteButton();
    return RunRead(pHalden, [this] { return new TReadConfHaldenThread(App, Panel); });
}

bool THaldenSession::Write()
{
    const bool done = RunWrite([this] { return new TWriteConfHaldenThread(App, Panel); });
    // With the check on, the check's status follows the success status; a
    // check that ran (or failed to ask) means the write itself succeeded.
    const TVerifyReport report = App.VerifyReport();
    // A false result from RunWrite is not final while VerifyWrites is on: a report that ran or
    // holds an error still counts as a successful write. With it off, the report is ignored.
    return done || (App.VerifyWrites && (report.Ran || !report.Error.isEmpty()));
}

// ---- fields of the command line -----------------------------------------------------

namespace {

// The panel's speed list stops at 115200.
const int kPanelSpeeds = 10;

} // namespace

bool CheckHaldenField(const QString& field, const QString& value, QString& reason)
{
    const TSettingDesc* s = FindSetting(HaldenSettingTable(), field);
    // A field that is only shown, such as ModemId, is refused in the same way as a name the table
    // does not have.
    if (!s || !s->Writable) {
        reason = reason::UnknownField(field, SettingFields(HaldenSettingTable(), true));
        return false;
    }
    reason = CheckSettingValue(*s, value);
    // The table's spelling replaces the caller's, because the comparisons below respect letter
    // case: "netkey" has to become "NetKey" to meet its rule.
    const QString name = QLatin1String(s->Field);
    // ParsePortText needs places for the four parts; only its verdict is used here.
    int speed, bits, parity, stop;
    if (!reason.isEmpty())
        return false;
    if (name == QLatin1String("Mode") && !CheckHaldenMode(value).isEmpty())
        reason = reason::Of(name, reason::OneOf(HaldenModes()));
    else if (name == QLatin1String("NetKey") && value.isEmpty())
        reason = reason::Of(name, reason::NotEmpty());
    else if (name == QLatin1String("Port") && !ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds))
        reason = reason::Of(name, reason::SpeedAtMost(115200));
    // The reason was empty before the three rules above, so it holds text now only if one of them
    // failed.
    return reason.isEmpty();
}

bool HaldenFileValue(const THaldenPanelLogic& panel, const QString& field, const QString& text, QString& value,
                     QString& reason)
{
    // A field without a row keeps its text unchanged and is accepted here; CheckHaldenField is
    // what rejects unknown names.
    const THaldenRow* r = HaldenRows().Find(field);
    value = text;
    return !r || HaldenRows().FileValue(*r, panel.Controls(), text, value, reason);
}

bool ApplyHaldenField(THaldenPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    // This check also makes the dereference of Find below valid: it passes writable fields only,
    // and each of those has a row.
    if (!CheckHaldenField(field, value, reason))
        return false;
    const THaldenRow& row = *HaldenRows().Find(field);
    const QString name = QLatin1String(row.Field);
    if (row.How != TRowControl::None)
        return HaldenRows().Apply(panel, row, value, reason);
    // The meter type and the port: the family's own lists.
    static const int kPortLists[4] = {sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden};
    // The lists are given as speed, data bits, stop bits, parity, while the port text has parity
    // before stop bits, as in 9600,8,N,1.
    return ApplyMeterPort(panel, name, value, sDeviceHalden, kPortLists, kPanelSpeeds, reason);
}

QString HaldenInvalidReason(const THaldenPanelLogic& panel, const QString& field)
{
    // A table field without a row gives an empty reason, which lets HaldenWriteRefusal walk the
    // whole table without a test of its own.
    const THaldenRow* r = HaldenRows().Find(field);
    return r ? HaldenRows().InvalidReason(*r, panel.Controls(), panel.Invalid()) : QString();
}

QString HaldenWriteRefusal(const THaldenPanelLogic& panel)
{
    QStringList bad;
    for (const TSettingDesc& s : HaldenSettingTable()) {
        const QString why = HaldenInvalidReason(panel, QLatin1String(s.Field));
        if (!why.isEmpty())
            bad << reason::Of(QLatin1String(s.Field), why);
    }
    if (!bad.isEmpty())
        return reason::InvalidValues(bad);
    // Reached only when no setting is marked invalid, so bad values are reported before a missing
    // meter type. Index 0 of the list means that none is chosen.
    if (panel.Control(sDeviceHalden).ItemIndex == 0)
        return reason::NoMeterChosen();
    return QString();
}

QString HaldenVerifyNote()
{
    return QStringLiteral("the modem is still in configuration mode after AT$SAVE: the written settings are asked "
                          "back with AT$MODE?, AT$BAND?, AT$POWER?, AT$NETKEY? and AT$PORT1? before the port "
                          "closes; every setting written is compared, none is left unchecked.");
}

TWritePreview HaldenWritePreview(THaldenPanelLogic& panel)
{
    const THaldenChanges changed = panel.Changed();
    // The selectors are turned into a port string only when the port has changed; otherwise the
    // plan and the record below get an empty one.
    const QString portString = changed.PortChanged ? panel.BuildPortString() : QString();
    QString refused;
    TWritePreview preview;
    for (const THaldenWriteStep& step : PlanHaldenWrite(panel.NewSettings(), changed, portString, refused))
        if (!step.Command.isEmpty())
            preview.Commands << MaskSecrets(step.Command);
    // Sets the values last read beside the record as the write would leave it, for the changed
    // settings in sending order.
    HaldenRows().Preview(HaldenWriteOrder(), changed, panel.ReadSettings(),
                         HaldenWrittenRecord(panel.NewSettings(), portString), preview);
    return preview;
}

bool HaldenNothingToWrite(const THaldenPanelLogic& panel)
{
    // CanWrite alone is not enough, as an invalid mark can also keep the panel from writing; the
    // refusal has to be ruled out first.
    return HaldenWriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
