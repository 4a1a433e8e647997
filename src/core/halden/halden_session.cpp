#include "halden_session.h"
#include "halden/async_halden.h"
#include "shell/field_text.h"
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
    return RunWrite([this] { return new TWriteConfHaldenThread(App, Panel); });
}

// ---- fields of the command line -----------------------------------------------------

namespace {

// The panel's speed list stops at 115200.
const int kPanelSpeeds = 10;

const char* const kFieldNames[] = {"Mode", "Band", "Power", "NetKey", "Meter", "Port"};

QString FindField(const QString& field)
{
    for (const char* n : kFieldNames)
        if (field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QLatin1String(n);
    return QString();
}

} // namespace

QStringList HaldenFieldNames()
{
    QStringList names;
    for (const char* n : kFieldNames)
        names << QLatin1String(n);
    return names;
}

bool CheckHaldenField(const QString& field, const QString& value, QString& reason)
{
    const QString name = FindField(field);
    if (name.isEmpty()) {
        reason = QStringLiteral("unknown field %1 (fields: %2)").arg(field, HaldenFieldNames().join(QStringLiteral(", ")));
        return false;
    }
    int n = 0;
    if (name == QLatin1String("Mode")) {
        const QString why = CheckHaldenMode(value);
        if (!why.isEmpty()) {
            reason = QStringLiteral("Mode takes one of %1").arg(HaldenModes().join(QStringLiteral(", ")));
            return false;
        }
    } else if (name == QLatin1String("Band")) {
        if (!WholeNumberText(value, n) || n < 1 || n > 3) {
            reason = QStringLiteral("Band takes a number from 1 to 3");
            return false;
        }
    } else if (name == QLatin1String("Power")) {
        if (!WholeNumberText(value, n, true) || n < kHaldenPowerMin || n > kHaldenPowerMax) {
            reason = QStringLiteral("Power takes a whole number from %1 to %2").arg(kHaldenPowerMin).arg(kHaldenPowerMax);
            return false;
        }
    } else if (name == QLatin1String("NetKey")) {
        const QString why = value.isEmpty() ? QStringLiteral("may not be empty") : CheckHaldenKey(value);
        if (!why.isEmpty()) {
            reason = QStringLiteral("NetKey %1").arg(why);
            return false;
        }
    } else if (name == QLatin1String("Meter")) {
        if (!WholeNumberText(value, n)) {
            reason = QStringLiteral("Meter takes the number of a meter type");
            return false;
        }
    } else {
        int speed, bits, parity, stop;
        if (!ParsePortText(value, speed, bits, parity, stop, kPanelSpeeds)) {
            reason = QStringLiteral("Port takes speed,data bits,parity,stop bits such as 9600,8,N,1");
            return false;
        }
    }
    return true;
}

bool ApplyHaldenField(THaldenPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    if (!CheckHaldenField(field, value, reason))
        return false;
    const QString name = FindField(field);
    auto unavailable = [&] {
        reason = QStringLiteral("%1 cannot be set now (no read, or the link was lost)").arg(name);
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
            reason = QStringLiteral("Meter takes a number from 1 to %1").arg(count - 1);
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

QString HaldenWriteRefusal(const THaldenPanelLogic& panel)
{
    const THaldenInvalids& iv = panel.Invalid();
    QStringList bad;
    if (iv.ModeInvalid)
        bad << QStringLiteral("Mode matches no working mode");
    if (iv.BandInvalid)
        bad << QStringLiteral("Band matches no band");
    if (iv.PowerInvalid)
        bad << QStringLiteral("Power is not a whole number from -16 to 14");
    if (iv.KeyInvalid) {
        const QString key = panel.Control(eAccessKeyHalden).Text;
        bad << QStringLiteral("NetKey %1").arg(key.isEmpty() ? QStringLiteral("may not be empty") : CheckHaldenKey(key));
    }
    if (iv.PortInvalid)
        bad << QStringLiteral("Port lacks a selection");
    if (!bad.isEmpty())
        return QStringLiteral("invalid value: %1").arg(bad.join(QStringLiteral("; ")));
    if (panel.Control(sDeviceHalden).ItemIndex == 0)
        return QStringLiteral("no meter type chosen");
    return QString();
}

bool HaldenNothingToWrite(const THaldenPanelLogic& panel)
{
    return HaldenWriteRefusal(panel).isEmpty() && !panel.CanWrite();
}

} // namespace orven
