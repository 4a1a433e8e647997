#include "halden_session.h"
#include "halden/async_halden.h"
#include "line_codes.h"
#include <QCoreApplication>

namespace orven {

using namespace hc;

THaldenSession::THaldenSession(TAppCore& app, std::shared_ptr<THaldenPanelLogic> panel)
    : App(app), Panel(std::move(panel))
{
}

THaldenSession::~THaldenSession()
{
    Stop();
    WriteJob.Wait();
}

bool THaldenSession::Read()
{
    Panel->ClearSettings();
    Panel->ResetHighlights();
    Panel->DisableWriteButton();
    Panel->LockPanel();
    QCoreApplication::processEvents();
    Stop();
    const int shown = Panel->ShownReads();
    ReadJob.Start(new TReadConfHaldenThread(App, Panel));
    ServeEventsUntil([&] { return !ReadJob.Running() || (Panel->ShownReads() > shown && Panel->Control(pHalden).Enabled); });
    return Panel->ShownReads() > shown && ReadJob.Running();
}

bool THaldenSession::Write()
{
    Panel->LockPanel();
    QCoreApplication::processEvents();
    Stop();
    WriteJob.Start(new TWriteConfHaldenThread(App, Panel));
    WriteJob.Wait();
    return App.StatusText() == QStringLiteral("Запись настроек завершилась успешно");
}

void THaldenSession::Stop() { ReadJob.Stop(); }

// ---- fields of the command line -----------------------------------------------------

namespace {

const char* const kFieldNames[] = {"Mode", "Band", "Power", "NetKey", "Meter", "Port"};

QString FindField(const QString& field)
{
    for (const char* n : kFieldNames)
        if (field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QLatin1String(n);
    return QString();
}

bool WholeNumber(const QString& text, int& value, bool sign = false)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(sign && i == 0 && c == QLatin1Char('-')))
            return false;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// A port given as speed,data bits,parity,stop bits: the four list indexes.
bool ParsePort(const QString& value, int& speed, int& bits, int& parity, int& stop)
{
    const QStringList parts = value.split(QLatin1Char(','));
    speed = bits = parity = stop = -1;
    if (parts.size() != 4)
        return false;
    int n = 0;
    speed = WholeNumber(parts[0], n) ? SpeedToIndex(n) : -1;
    bits = WholeNumber(parts[1], n) ? DataBitsToIndex(n) : -1;
    parity = parts[2].size() == 1 ? ParityToIndex(parts[2]) : -1;
    stop = WholeNumber(parts[3], n) ? StopBitsToIndex(n) : -1;
    // The panel's speed list stops at 115200.
    return speed >= 0 && speed < 10 && bits >= 0 && stop >= 0 && parity >= 0;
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
        if (!WholeNumber(value, n) || n < 1 || n > 3) {
            reason = QStringLiteral("Band takes a number from 1 to 3");
            return false;
        }
    } else if (name == QLatin1String("Power")) {
        if (!WholeNumber(value, n, true) || n < kHaldenPowerMin || n > kHaldenPowerMax) {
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
        if (!WholeNumber(value, n)) {
            reason = QStringLiteral("Meter takes the number of a meter type");
            return false;
        }
    } else {
        int speed, bits, parity, stop;
        if (!ParsePort(value, speed, bits, parity, stop)) {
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
        WholeNumber(value, n);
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
        WholeNumber(value, n);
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
        ParsePort(value, speed, bits, parity, stop);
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
