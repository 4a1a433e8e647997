#include "halden_session.h"
#include "halden/async_halden.h"
#include "job/secrets.h"
#include "shell/field_text.h"
#include "shell/refusal_texts.h"
#include <QCoreApplication>

namespace orven {

using namespace hc;

bool THaldenSession::Read()
{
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
    if (!s || !s->Writable) {
        reason = reason::UnknownField(field, SettingFields(HaldenSettingTable(), true));
        return false;
    }
    reason = CheckSettingValue(*s, value);
    const QString name = QLatin1String(s->Field);
    int speed, bits, parity, stop;
    if (!reason.isEmpty())
        return false;
    if (name == QLatin1String("Mode") && !CheckHaldenMode(value).isEmpty())
        reason = reason::Of(name, reason::OneOf(HaldenModes()));
    else if (name == QLatin1String("NetKey") && value.isEmpty())
        reason = reason::Of(name, reason::NotEmpty());
    else if (name == QLatin1String("Port") && !ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds))
        reason = reason::Of(name, reason::SpeedAtMost(115200));
    return reason.isEmpty();
}

bool HaldenFileValue(const THaldenPanelLogic& panel, const QString& field, const QString& text, QString& value,
                     QString& reason)
{
    value = text;
    if (field != QLatin1String("Band"))
        return true;
    const QStringList& words = panel.Control(cbChannelHalden).Items;
    value = QString::number(words.indexOf(text) + 1);
    if (words.contains(text))
        return true;
    reason = reason::Of(field, reason::OneOf(words));
    return false;
}

bool ApplyHaldenField(THaldenPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckHaldenField(field, value, reason))
        return false;
    const QString name = QLatin1String(FindSetting(HaldenSettingTable(), field)->Field);
    auto unavailable = [&] {
        reason = reason::CannotSetNow(name);
        return false;
    };
    int n = 0;
    if (name == QLatin1String("Mode")) {
        if (!panel.IsEnabled(cbModeHalden))
            return unavailable();
        panel.SelectItem(cbModeHalden, panel.Control(cbModeHalden).Items.indexOf(value));
    } else if (name == QLatin1String("Band")) {
        if (!panel.IsEnabled(cbChannelHalden))
            return unavailable();
        WholeNumberText(value, n);
        panel.SelectItem(cbChannelHalden, n - 1);
    } else if (name == QLatin1String("Power")) {
        if (!panel.IsEnabled(ePowerHalden))
            return unavailable();
        panel.SetText(ePowerHalden, value);
    } else if (name == QLatin1String("NetKey")) {
        if (!panel.IsEnabled(eAccessKeyHalden))
            return unavailable();
        panel.SetText(eAccessKeyHalden, value);
    } else if (name == QLatin1String("Meter")) {
        WholeNumberText(value, n);
        const int count = panel.MeterListCount();
        if (n < 1 || n >= count) {
            reason = reason::Of(name, reason::MeterNumber(1, count - 1));
            return false;
        }
        if (!panel.IsEnabled(sDeviceHalden))
            return unavailable();
        panel.SelectItem(sDeviceHalden, n);
    } else {
        if (!panel.IsEnabled(sDeviceHalden))
            return unavailable();
        int speed, bits, parity, stop;
        ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds);
        panel.SelectItem(sDeviceHalden, panel.MeterListCount() - 1);
        panel.SelectItem(sSpeedHalden, speed);
        panel.SelectItem(sBitHalden, bits);
        panel.SelectItem(sStopBitHalden, stop);
        panel.SelectItem(sParityHalden, parity);
    }
    return true;
}

QString HaldenInvalidReason(const THaldenPanelLogic& panel, const QString& field)
{
    const THaldenInvalids& iv = panel.Invalid();
    if (field == QLatin1String("Mode") && iv.ModeInvalid)
        return reason::NoSuchMode();
    if (field == QLatin1String("Band") && iv.BandInvalid)
        return reason::NoSuchBand();
    if (field == QLatin1String("Power") && iv.PowerInvalid)
        return reason::WholeNumberBetween(-16, 14);
    if (field == QLatin1String("NetKey") && iv.KeyInvalid) {
        const QString key = panel.Control(eAccessKeyHalden).Text;
        return key.isEmpty() ? reason::NotEmpty() : CheckHaldenKey(key);
    }
    if (field == QLatin1String("Port") && iv.PortInvalid)
        return reason::NothingChosen();
    return QString();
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
    const QString portString = changed.PortChanged ? panel.BuildPortString() : QString();
    QString refused;
    TWritePreview preview;
    for (const THaldenWriteStep& step : PlanHaldenWrite(panel.NewSettings(), changed, portString, refused))
        if (!step.Command.isEmpty())
            preview.Commands << MaskSecrets(step.Command);
    const TSettingsHalden written = HaldenWrittenRecord(panel.NewSettings(), portString);
    for (const QString& field : HaldenWrittenFields(changed)) {
        const TSettingDesc& s = *FindSetting(HaldenSettingTable(), field);
        const QVariant held = HaldenRecordValue(field, panel.ReadSettings());
        preview.Rows.append({field, QString::fromUtf8(s.Caption), ShownSettingValue(s, held, true),
                             ShownSettingValue(s, HaldenRecordValue(field, written), true), s.Secret, held.isValid()});
    }
    return preview;
}

bool HaldenNothingToWrite(const THaldenPanelLogic& panel)
{
    return HaldenWriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
