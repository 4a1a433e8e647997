#include "assv030_session.h"
#include "assv030/async_assv30.h"
#include "job/secrets.h"
#include "shell/field_text.h"
#include <QCoreApplication>

namespace orven {

using namespace ac;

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

const TFieldDef kFields[] = {
    {"ModemId", eImeiAssv30},          {"Apn", eApnAssv30},
    {"Server", eServerAssv30},         {"Login", eLoginAssv30},
    {"Password", ePasswordAssv30},     {"Keepalive", eKeepaliveAssv30},
    {"CTimeout", eCTimeountAssv30},    {"Abonent", eAbonentAssv30},
    {"AbonServer", eAbonentServerAssv30}, {"AbonTime", eAbonentTimeAssv30},
    {"SimPinOn", cbOnOffSimpinAssv30}, {"SimPin", eSimpinAssv30},
    {"Meter", sDevice1Assv30},         {"Port", sDevice1Assv30},
};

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
        reason = QStringLiteral("unknown field %1 (fields: %2)")
                     .arg(field, SettingFields(Assv30SettingTable(), true).join(QStringLiteral(", ")));
        return false;
    }
    reason = CheckSettingValue(*s, value);
    if (!reason.isEmpty())
        return false;
    const QString name = QLatin1String(s->Field);
    QString mask;
    int speed, bits, parity, stop;
    if (name == QLatin1String("Abonent") && !FillAbonentMask(value, mask))
        reason = QStringLiteral("Abonent takes up to 10 digits as typed into the mask, or nothing");
    else if (name == QLatin1String("AbonServer") && !FillAbonServerMask(value, mask))
        reason = QStringLiteral("AbonServer takes up to 12 digits as typed into the mask, or nothing");
    else if (name == QLatin1String("Port") && !ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds))
        reason = QStringLiteral("Port takes a speed of at most 115200");
    return reason.isEmpty();
}

bool ApplyAssv30Field(TAssv030PanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckAssv30Field(field, value, reason))
        return false;
    const TFieldDef* f = FindField(field);
    const QString name = QLatin1String(f->Name);
    if (!panel.IsEnabled(f->Edit)) {
        reason = QStringLiteral("%1 cannot be set now (no read, or the link was lost)").arg(name);
        return false;
    }
    QString mask;
    if (name == QLatin1String("Abonent")) {
        FillAbonentMask(value, mask);
        panel.SetText(f->Edit, mask);
    } else if (name == QLatin1String("AbonServer")) {
        FillAbonServerMask(value, mask);
        panel.SetText(f->Edit, mask);
    } else if (name == QLatin1String("SimPinOn")) {
        panel.SetChecked(f->Edit, value == QLatin1String("1"));
    } else if (name == QLatin1String("Meter")) {
        int n = 0;
        WholeNumberText(value, n);
        const int count = panel.MeterListCount();
        if (n < 1 || n >= count) {
            reason = QStringLiteral("Meter takes a number from 1 to %1").arg(count - 1);
            return false;
        }
        panel.SelectItem(sDevice1Assv30, n);
    } else if (name == QLatin1String("Port")) {
        int speed, bits, parity, stop;
        ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds);
        panel.SelectItem(sDevice1Assv30, panel.MeterListCount() - 1);
        panel.SelectItem(sSpeed1Assv30, speed);
        panel.SelectItem(sBit1Assv30, bits);
        panel.SelectItem(sStopBit1Assv30, stop);
        panel.SelectItem(sParity1Assv30, parity);
    } else {
        // Numbers too go in as typed: the panel's own rules judge the text.
        panel.SetText(f->Edit, value);
    }
    return true;
}

QString Assv30InvalidReason(const TAssv030PanelLogic& panel, const QString& field)
{
    const TAssv30Invalids& iv = panel.Invalid();
    const QPair<const char*, QPair<bool, const char*>> marks[] = {
        {"ModemId", {iv.ModemIdInvalid, "is empty, \"0\" or refused"}},
        {"Apn", {iv.ApnInvalid, "is empty or refused"}},
        {"Server", {iv.ServerInvalid, "is empty or refused"}},
        {"Login", {iv.LoginInvalid, "is refused"}},
        {"Password", {iv.PasswordInvalid, "is refused"}},
        {"Keepalive", {iv.KeepaliveInvalid, "is not a number from 0 to 65535"}},
        {"CTimeout", {iv.CTimeoutInvalid, "is not a number from 1 to 65535"}},
        {"SimPin", {iv.SimPinInvalid, "is not 4 characters, or is refused"}},
        {"Abonent", {iv.AbonentInvalid, "is partly typed"}},
        {"AbonServer", {iv.AbonServerInvalid, "is partly typed or has a group above 255"}},
        {"AbonTime", {iv.AbonTimeInvalid, "is not a number from 2 to 30"}},
    };
    for (const auto& [name, mark] : marks)
        if (field == QLatin1String(name) && mark.first)
            return QString::fromUtf8(mark.second);
    return QString();
}

QString Assv30WriteRefusal(const TAssv030PanelLogic& panel)
{
    QStringList bad;
    for (const TSettingDesc& s : Assv30SettingTable()) {
        const QString why = Assv30InvalidReason(panel, QLatin1String(s.Field));
        if (!why.isEmpty())
            bad << QStringLiteral("%1 %2").arg(QLatin1String(s.Field), why);
    }
    if (!bad.isEmpty())
        return QStringLiteral("invalid value: %1").arg(bad.join(QStringLiteral("; ")));
    if (panel.Control(sDevice1Assv30).ItemIndex == 0)
        return QStringLiteral("no meter type chosen");
    return QString();
}

QString Assv30VerifyNote()
{
    return QStringLiteral("the core stays in configuration mode: once AT$SAVE's 10-second pause is over, the "
                          "written settings are asked back with the read's queries (AT$SIMPIN? tells only whether "
                          "the PIN check is on) before the port closes.");
}

TWritePreview Assv30WritePreview(TAssv030PanelLogic& panel)
{
    const TAssv30WriteInput in = Assv30WriteInputOf(panel);
    QString refused;
    TWritePreview preview;
    for (const TAssv30WriteStep& step : PlanAssv30Write(in, refused))
        if (!step.Command.isEmpty())
            preview.Commands << MaskSecrets(step.Command);
    const TSettingsASSV30 written = Assv30WrittenRecord(in);
    const TSettingsASSV30& read = panel.ReadSettings();
    const TSettingTable table = Assv30SettingTable();
    for (const TAssv30WrittenSetting& w : Assv30WrittenSettings(in)) {
        const TSettingDesc& s = *FindSetting(table, w.Field);
        if (w.Field == QLatin1String("SimPin")) {
            // The PIN (or "0": the check off) is sent; the device never tells it.
            preview.Rows.append({w.Field, QString::fromUtf8(s.Caption), QString(), written.SimPin, s.Secret});
            continue;
        }
        const TSettingDesc& v = *FindSetting(table, w.Value);
        preview.Rows.append({w.Field, QString::fromUtf8(s.Caption),
                             ShownSettingValue(v, Assv30RecordValue(w.Value, read), true),
                             ShownSettingValue(v, Assv30RecordValue(w.Value, written), true), s.Secret});
    }
    return preview;
}

bool Assv30NothingToWrite(const TAssv030PanelLogic& panel)
{
    return Assv30WriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
