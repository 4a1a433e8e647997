#include "assv030_session.h"
#include "assv030/async_assv30.h"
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
    return RunWrite([this] { return new TWriteConfAssv30Thread(App, Panel); });
}

// ---- fields of the command line -----------------------------------------------------

namespace {

// The panel's speed list stops at 115200.
const int kPanelSpeeds = 10;

struct TFieldDef {
    const char* Name;
    int Edit;  // the edit it is typed into (-1: not an edit)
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

QStringList Assv30FieldNames()
{
    QStringList names;
    for (const TFieldDef& f : kFields)
        names << QLatin1String(f.Name);
    return names;
}

bool CheckAssv30Field(const QString& field, const QString& value, QString& reason)
{
    const TFieldDef* f = FindField(field);
    if (!f) {
        reason = QStringLiteral("unknown field %1 (fields: %2)").arg(field, Assv30FieldNames().join(QStringLiteral(", ")));
        return false;
    }
    const QString name = QLatin1String(f->Name);
    int n = 0;
    QString mask;
    if (name == QLatin1String("Abonent")) {
        if (!FillAbonentMask(value, mask)) {
            reason = QStringLiteral("Abonent takes up to 10 digits as typed into the mask, or nothing");
            return false;
        }
    } else if (name == QLatin1String("AbonServer")) {
        if (!FillAbonServerMask(value, mask)) {
            reason = QStringLiteral("AbonServer takes up to 12 digits as typed into the mask, or nothing");
            return false;
        }
    } else if (name == QLatin1String("SimPinOn")) {
        if (value != QLatin1String("1") && value != QLatin1String("0")) {
            reason = QStringLiteral("SimPinOn takes 1 or 0");
            return false;
        }
    } else if (name == QLatin1String("Meter")) {
        if (!WholeNumberText(value, n)) {
            reason = QStringLiteral("Meter takes the number of a meter type");
            return false;
        }
    } else if (name == QLatin1String("Port")) {
        int speed, bits, parity, stop;
        if (!ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds)) {
            reason = QStringLiteral("Port takes speed,data bits,parity,stop bits such as 19200,8,N,1");
            return false;
        }
    } else {
        const QString why = CheckAssv30Value(name, value);
        if (!why.isEmpty()) {
            reason = QStringLiteral("%1 %2").arg(name, why);
            return false;
        }
    }
    return true;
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
        panel.SetText(f->Edit, value);
    }
    return true;
}

QString Assv30WriteRefusal(const TAssv030PanelLogic& panel)
{
    const TAssv30Invalids& iv = panel.Invalid();
    QStringList bad;
    auto note = [&](bool on, const char* text) {
        if (on)
            bad << QString::fromUtf8(text);
    };
    note(iv.ModemIdInvalid, "ModemId is empty, \"0\" or refused");
    note(iv.ApnInvalid, "Apn is empty or refused");
    note(iv.ServerInvalid, "Server is empty or refused");
    note(iv.LoginInvalid, "Login is refused");
    note(iv.PasswordInvalid, "Password is refused");
    note(iv.KeepaliveInvalid, "Keepalive is not a number from 0 to 65535");
    note(iv.CTimeoutInvalid, "CTimeout is not a number from 1 to 65535");
    note(iv.SimPinInvalid, "SimPin is not 4 characters, or is refused");
    note(iv.AbonentInvalid, "Abonent is partly typed");
    note(iv.AbonServerInvalid, "AbonServer is partly typed or has a group above 255");
    note(iv.AbonTimeInvalid, "AbonTime is not a number from 2 to 30");
    if (!bad.isEmpty())
        return QStringLiteral("invalid value: %1").arg(bad.join(QStringLiteral("; ")));
    if (panel.Control(sDevice1Assv30).ItemIndex == 0)
        return QStringLiteral("no meter type chosen");
    return QString();
}

bool Assv30NothingToWrite(const TAssv030PanelLogic& panel)
{
    return Assv30WriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
