#include "vanta_session.h"
#include "shell/field_text.h"
#include "vanta/async_vantanew.h"
#include <QCoreApplication>

namespace orven {

using namespace vc;

bool TVantaSession::Read()
{
    Panel->ClearSettings();
    Panel->ResetHighlights();
    return RunRead(pVanta, [this] { return new TReadConfVantanewThread(App, Panel); });
}

bool TVantaSession::Write()
{
    Panel->DisableWriteButton();
    return RunWrite([this] { return new TWriteConfVantanewThread(App, Panel); });
}

// ---- fields of the command line -----------------------------------------------------

namespace {

struct TField {
    const char* name;
    int control;
    enum { Edit, Box, Mode, Active, Meter, Port } kind;
    int port;
};

const TField kFields[] = {
    {"Apn", eApnVanta, TField::Edit, 0},
    {"Server", eServer1Vanta, TField::Edit, 0},
    {"TcpPort", eTCPportVanta, TField::Edit, 0},
    {"Login", eLoginVanta, TField::Edit, 0},
    {"Password", ePasswordVanta, TField::Edit, 0},
    {"Keepalive", eKeepaliveVanta, TField::Edit, 0},
    {"CTimeout", eCTimeountVanta, TField::Edit, 0},
    {"Wpwrup", eWpwrupVanta, TField::Edit, 0},
    {"Inittime", eInittimeVanta, TField::Edit, 0},
    {"Pwrdntime", ePwrdntimeVanta, TField::Edit, 0},
    {"DevMode", cbDevmodeVanta, TField::Mode, 0},
    {"ActivePort", cbActiveportVanta, TField::Active, 0},
    {"Monitor", cbOnOffMonitorVanta, TField::Box, 0},
    {"SmsPinOn", cbOnOffSmspinVanta, TField::Box, 0},
    {"SimPinOn", cbOnOffSimpinVanta, TField::Box, 0},
    {"SmsPin", eSmspinVanta, TField::Edit, 0},
    {"SimPin", eSimpinVanta, TField::Edit, 0},
    {"Port1Meter", sDevice1Vanta, TField::Meter, 1},
    {"Port2Meter", sDevice2Vanta, TField::Meter, 2},
    {"Port1", sSpeed1Vanta, TField::Port, 1},
    {"Port2", sSpeed2Vanta, TField::Port, 2},
};

} // namespace

QStringList VantaFieldNames()
{
    QStringList names;
    for (const TField& f : kFields)
        names << QString::fromLatin1(f.name);
    return names;
}

namespace {

const TField* FindField(const QString& field)
{
    for (const TField& c : kFields)
        if (field.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

bool CheckVantaField(const QString& field, const QString& value, QString& reason)
{
    const TField* f = FindField(field);
    if (!f) {
        reason = QStringLiteral("unknown field %1 (fields: %2)").arg(field, VantaFieldNames().join(QStringLiteral(", ")));
        return false;
    }
    const QString name = QString::fromLatin1(f->name);
    switch (f->kind) {
    case TField::Edit: {
        const QString why = CheckFieldValue(TVantaPanelLogic::FieldRule(f->control), value);
        if (!why.isEmpty()) {
            reason = QStringLiteral("%1 %2").arg(name, why);
            return false;
        }
        return true;
    }
    case TField::Box:
        if (value != QLatin1String("1") && value != QLatin1String("0")) {
            reason = QStringLiteral("%1 takes 1 or 0").arg(name);
            return false;
        }
        return true;
    case TField::Mode:
    case TField::Active:
    case TField::Meter: {
        int n = 0;
        if (!WholeNumberText(value, n)) {
            reason = QStringLiteral("%1 takes a whole number").arg(name);
            return false;
        }
        return true;
    }
    case TField::Port: {
        int speed, bits, parity, stop;
        if (!ParsePortText(value, speed, bits, parity, stop)) {
            reason = QStringLiteral("%1 takes speed,data bits,parity,stop bits such as 19200,8,E,2").arg(name);
            return false;
        }
        return true;
    }
    }
    return false;
}

bool ApplyVantaField(TVantaPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckVantaField(field, value, reason))
        return false;
    const TField* f = FindField(field);
    const QString name = QString::fromLatin1(f->name);
    const int id = f->control;
    const TVantaControlState& c = panel.Control(id);
    auto disabled = [&] {
        reason = QStringLiteral("%1 is not available for this device or working mode").arg(name);
        return false;
    };
    switch (f->kind) {
    case TField::Edit:
        if (!panel.IsEnabled(id))
            return disabled();
        // The panel judges the value as it judges typing; a refused value
        // shows as an invalid mark that VantaWriteRefusal names.
        panel.SetText(id, value);
        return true;
    case TField::Box:
        if (!panel.IsEnabled(id))
            return disabled();
        panel.SetChecked(id, value == QLatin1String("1"));
        return true;
    case TField::Mode:
    case TField::Active:
    case TField::Meter: {
        int n = 0;
        const int offset = f->kind == TField::Active ? 1 : 0;
        if (!WholeNumberText(value, n) || n - offset < 0 || n - offset >= c.Items.size()) {
            reason = QStringLiteral("%1 takes a number from %2 to %3").arg(name).arg(offset).arg(c.Items.size() - 1 + offset);
            return false;
        }
        if (!panel.IsEnabled(id))
            return disabled();
        panel.SelectItem(id, n - offset);
        return true;
    }
    case TField::Port: {
        const int lists[4] = {id, id + 1, id + 2, id + 3};  // speed, data bits, stop bits, parity
        int speed, bits, parity, stop;
        ParsePortText(value, speed, bits, parity, stop);
        if (speed >= panel.Control(lists[0]).Items.size()) {
            reason = QStringLiteral("%1 takes speed,data bits,parity,stop bits such as 19200,8,E,2").arg(name);
            return false;
        }
        for (int l : lists)
            if (!panel.IsEnabled(l)) {
                reason = QStringLiteral("%1 can be set only with the meter type \"Расширенные настройки\"").arg(name);
                return false;
            }
        panel.SelectItem(lists[0], speed);
        panel.SelectItem(lists[1], bits);
        panel.SelectItem(lists[2], stop);
        panel.SelectItem(lists[3], parity);
        return true;
    }
    }
    return false;
}

QString VantaWriteRefusal(const TVantaPanelLogic& panel)
{
    static const char* const kInvalid[] = {"Apn",  "Server", "Keepalive", "CTimeout", "TcpPort",
                                           "Wpwrup", "Inittime", "Pwrdntime", "SmsPin", "SimPin",
                                           "Login", "Password", "Port1", "Port2"};
    static_assert(std::size(kInvalid) == kVantaInvalidCount);
    QStringList bad;
    for (int i = 0; i < kVantaInvalidCount; ++i)
        if (panel.Invalid()[i])
            bad << QStringLiteral("%1 %2").arg(QString::fromLatin1(kInvalid[i]), panel.InvalidReason(i));
    if (!bad.isEmpty())
        return QStringLiteral("invalid value: %1").arg(bad.join(QStringLiteral("; ")));
    if (panel.Control(sDevice1Vanta).ItemIndex == 0)
        return QStringLiteral("no meter type chosen for port 1");
    if (panel.App.SelectedDevice == 3 && panel.Control(sDevice2Vanta).ItemIndex == 0)
        return QStringLiteral("no meter type chosen for port 2");
    return QString();
}

bool VantaNothingToWrite(const TVantaPanelLogic& panel)
{
    return VantaWriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
