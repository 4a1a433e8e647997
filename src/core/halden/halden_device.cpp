// The Halden radio modem without a window, for the generic verbs: its panel
// logic and session behind IFamilyDevice.
#include "halden/halden_rows.h"
#include "halden/halden_session.h"
#include "job/family_device.h"
#include "line_codes.h"

namespace orven {

namespace {

constexpr int kHaldenMenu = 6;  // the device menu's index

// Serves the generic verbs with a panel that has no window and a session that shares it. Apply and
// LoadIni work on the panel, and Write goes through the session. Device values come from the
// record last read and panel values mostly from the controls, so the two can differ while edits
// are waiting to be written.
class THaldenDevice : public IFamilyDevice {
public:
    explicit THaldenDevice(TAppCore& app)
        : App(app), Panel(std::make_shared<THaldenPanelLogic>(app)), Session(app, Panel)
    {
        // The read job checks the model only when this index is selected, so it is set before any
        // read can start.
        App.SelectedDevice = kHaldenMenu;
        // ResetFrame switches the port lists off, so the controls have to be enabled after it.
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }

    TSettingTable Table() const override { return HaldenSettingTable(); }
    bool Read() override { return Session.Read(); }
    void Quiet() override { Session.Stop(); }

    QVariant DeviceValue(const TSettingDesc& s) const override
    {
        // The detected model is kept by the application, not in the record. For other fields
        // without a row the result is an invalid value.
        if (QLatin1String(s.Field) == QLatin1String("DetectedDevice"))
            return App.DetectedDevice();
        const THaldenRow* r = HaldenRows().Find(QLatin1String(s.Field));
        return r ? HaldenRows().DeviceValue(*r, Panel->ReadSettings()) : QVariant();
    }

    QVariant PanelValue(const TSettingDesc& s) const override
    {
        using namespace hc;
        const THaldenRow* r = HaldenRows().Find(QLatin1String(s.Field));
        const THaldenPanelLogic& p = *Panel;
        // A row with both a control and a change flag is read straight from its control. The meter
        // type and the port are handled below, and what is left falls back to the device's value.
        if (r && r->How != TRowControl::None && r->Changed)
            return HaldenRows().PanelValue(*r, p.Controls());
        auto item = [&](int id) { return p.Control(id).ItemIndex; };
        if (QLatin1String(s.Field) == QLatin1String("Meter"))
            return item(sDeviceHalden);
        if (QLatin1String(s.Field) == QLatin1String("Port")) {
            // One list without a selection makes the whole port unknown, rather than giving a
            // string with a gap in it.
            if (item(sSpeedHalden) < 0 || item(sBitHalden) < 0 || item(sParityHalden) < 0 || item(sStopBitHalden) < 0)
                return QVariant();
            // The speed is the list's own text, so index 5 gives "9600"; the other three are
            // converted from their index.
            return QStringLiteral("%1,%2,%3,%4")
                .arg(p.Control(sSpeedHalden).Items.value(item(sSpeedHalden)))
                .arg(IndexToDataBits(item(sBitHalden)))
                .arg(IndexToParity(item(sParityHalden)))
                .arg(IndexToStopBits(item(sStopBitHalden)));
        }
        return DeviceValue(s);
    }

    QString EntryText(const TSettingDesc& s, const QVariant& value) const override
    {
        const THaldenRow* r = HaldenRows().Find(QLatin1String(s.Field));
        if (r && r->How != TRowControl::None)
            return HaldenRows().EntryText(*r, Panel->Controls(), value);
        // The meter type is the family's own list, counted from 0.
        bool ok = false;
        const int n = value.toInt(&ok);
        // An index outside the list gives an empty text, because value() does not fail on it.
        return QLatin1String(s.Field) == QLatin1String("Meter") && ok
                   ? Panel->Control(hc::sDeviceHalden).Items.value(n)
                   : QString();
    }

    QString InvalidReason(const TSettingDesc& s) const override
    {
        return HaldenInvalidReason(*Panel, QLatin1String(s.Field));
    }

    QString IniSection() const override { return QStringLiteral("Network setting Halden"); }
    bool FileValue(const TSettingDesc& s, const QString& text, QString& value, QString& reason) const override
    {
        return HaldenFileValue(*Panel, QLatin1String(s.Field), text, value, reason);
    }
    QString LoadIni(const QString& path) override { return Refused(Panel->LoadNetworkSettings(path)); }
    void OpenWithoutDevice() override
    {
        // ShowReadSettings raises this count itself, so a second call changes nothing and edits
        // made since then are kept.
        if (Panel->ShownReads() == 0)
            Panel->ShowReadSettings();
    }
    QString SaveIni(const QString& path) override { return Refused(Panel->SaveNetworkSettings(path)); }

    bool Apply(const TSettingDesc& s, const QString& value, QString& reason) override
    {
        return ApplyHaldenField(*Panel, QLatin1String(s.Field), value, reason);
    }
    QString Refusal() const override { return HaldenWriteRefusal(*Panel); }
    bool NothingToWrite() const override { return HaldenNothingToWrite(*Panel); }
    TWritePreview Preview() const override { return HaldenWritePreview(*Panel); }

    QString VerifyNote() const override { return HaldenVerifyNote(); }
    bool Write() override { return Session.Write(); }

private:
    static QString Refused(const THaldenMessage& m)
    {
        // Only an Information message counts as success, which the caller sees as an empty string.
        return m.Kind == THaldenMessage::Information ? QString() : m.Caption + QStringLiteral(": ") + m.Text;
    }

    // Held by reference, so the application object must outlive the device.
    TAppCore& App;
    // Declared before the session because members are initialised in this order and the session is
    // built from the panel.
    std::shared_ptr<THaldenPanelLogic> Panel;
    mutable THaldenSession Session;
};

} // namespace

TFamilyDeviceInfo HaldenFamilyDevice()
{
    TFamilyDeviceInfo info;
    info.Family = QStringLiteral("halden");
    info.Devices = {QStringLiteral("halden")};
    info.Table = HaldenSettingTable();
    info.Make = [](TAppCore& app, const QString&) { return std::make_unique<THaldenDevice>(app); };
    // A mode the modem knows, a key that is not empty, a speed the panel lists.
    info.Check = &CheckHaldenField;
    return info;
}

} // namespace orven
