// The ASSV030 core without a window, for the generic verbs: its panel logic
// and session behind IFamilyDevice.
#include "assv030/assv030_session.h"
#include "job/family_device.h"
#include "line_codes.h"

namespace orven {

namespace {

constexpr int kAssv30Menu = 7;  // the device menu's index

// Adapter between the generic verbs and one panel logic object, which it shares with the session.
// Apply and LoadIni change the controls, PanelValue reports what the controls show, and
// DeviceValue reports the settings last read, so a caller can set the two side by side before
// Write sends anything.
class TAssv030Device : public IFamilyDevice {
public:
    explicit TAssv030Device(TAppCore& app)
        : App(app), Panel(std::make_shared<TAssv030PanelLogic>(app)), Session(app, Panel)
    {
        // The order matters here: ResetFrame leaves the four port lists disabled, and
        // EnablePortControls must come after it to open them again.
        App.SelectedDevice = kAssv30Menu;
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }

    TSettingTable Table() const override { return Assv30SettingTable(); }
    bool Read() override { return Session.Read(); }
    void Quiet() override { Session.Stop(); }

    // The detected device is kept by the application, not in the panel's settings record, so it is
    // answered before the record is looked up.
    QVariant DeviceValue(const TSettingDesc& s) const override
    {
        if (QLatin1String(s.Field) == QLatin1String("DetectedDevice"))
            return App.DetectedDevice();
        return Assv30RecordValue(QLatin1String(s.Field), Panel->ReadSettings());
    }

    // Reports what the controls show now, edits included. A field with no control of its own falls
    // through to DeviceValue at the end.
    QVariant PanelValue(const TSettingDesc& s) const override
    {
        using namespace ac;
        const QString field = QLatin1String(s.Field);
        const TAssv030PanelLogic& p = *Panel;
        auto item = [&](int id) { return p.Control(id).ItemIndex; };
        const QPair<const char*, int> edits[] = {
            {"ModemId", eImeiAssv30},       {"Apn", eApnAssv30},           {"Server", eServerAssv30},
            {"Login", eLoginAssv30},        {"Password", ePasswordAssv30}, {"SimPin", eSimpinAssv30},
            {"Keepalive", eKeepaliveAssv30}, {"CTimeout", eCTimeountAssv30}, {"AbonTime", eAbonentTimeAssv30},
        };
        for (const auto& [name, id] : edits) {
            if (field != QLatin1String(name))
                continue;
            const QString text = p.Control(id).Text;
            qint32 n = 0;
            // A Number field gives an integer when its text parses, so "60" becomes 60. Text that
            // does not parse is returned as typed, so a bad entry stays visible instead of turning
            // into 0. Fields of other kinds stay text even when they hold digits only.
            return s.Kind == TSettingKind::Number && IsDecimalInteger(text, &n) ? QVariant(n) : QVariant(text);
        }
        // The masks as the device gives them back: nothing for an empty mask.
        if (field == QLatin1String("Abonent")) {
            const QString text = p.Control(eAbonentAssv30).Text;
            // The converted form serves only for the emptiness test; the value returned is the
            // mask text as shown.
            return AbonentToDevice(text).isEmpty() ? QString() : text;
        }
        if (field == QLatin1String("AbonServer")) {
            const QString text = p.Control(eAbonentServerAssv30).Text;
            return AbonServerToDevice(text).isEmpty() ? QString() : text;
        }
        if (field == QLatin1String("SimPinOn"))
            return p.Control(cbOnOffSimpinAssv30).Checked;
        if (field == QLatin1String("Meter"))
            return item(sDevice1Assv30);
        if (field == QLatin1String("Port")) {
            // One list without a selection is enough to make the port unknown, which is reported
            // as a null value. Otherwise the parts are joined as speed, data bits, parity, stop
            // bits; parity comes before stop bits here, unlike in the panel's kPortLists.
            if (item(sSpeed1Assv30) < 0 || item(sBit1Assv30) < 0 || item(sParity1Assv30) < 0 || item(sStopBit1Assv30) < 0)
                return QVariant();
            return QStringLiteral("%1,%2,%3,%4")
                .arg(p.Control(sSpeed1Assv30).Items.value(item(sSpeed1Assv30)))
                .arg(IndexToDataBits(item(sBit1Assv30)))
                .arg(IndexToParity(item(sParity1Assv30)))
                .arg(IndexToStopBits(item(sStopBit1Assv30)));
        }
        return DeviceValue(s);
    }

    // Gives a readable name for a meter number only. An index outside the list yields an empty
    // string too, because value() on the list returns a default there.
    QString EntryText(const TSettingDesc& s, const QVariant& value) const override
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        return QLatin1String(s.Field) == QLatin1String("Meter") && ok
                   ? Panel->Control(ac::sDevice1Assv30).Items.value(n)
                   : QString();
    }

    QString InvalidReason(const TSettingDesc& s) const override
    {
        return Assv30InvalidReason(*Panel, QLatin1String(s.Field));
    }

    QString IniSection() const override { return QStringLiteral("Network setting ASSV030"); }
    bool FileValue(const TSettingDesc& s, const QString& text, QString& value, QString& reason) const override
    {
        return Assv30FileValue(QLatin1String(s.Field), text, value, reason);
    }
    QString LoadIni(const QString& path) override { return Refused(Panel->LoadNetworkSettings(path)); }
    void OpenWithoutDevice() override
    {
        // Showing the record enables the network and port boxes that ResetFrame closed. The count
        // guards against a second call, which would put the read values back over edits made
        // since.
        if (Panel->ShownReads() == 0)
            Panel->ShowReadSettings();
    }
    QString SaveIni(const QString& path) override { return Refused(Panel->SaveNetworkSettings(path)); }

    bool Apply(const TSettingDesc& s, const QString& value, QString& reason) override
    {
        return ApplyAssv30Field(*Panel, QLatin1String(s.Field), value, reason);
    }
    QString Refusal() const override { return Assv30WriteRefusal(*Panel); }
    bool NothingToWrite() const override { return Assv30NothingToWrite(*Panel); }
    TWritePreview Preview() const override { return Assv30WritePreview(*Panel); }

    QString VerifyNote() const override { return Assv30VerifyNote(); }
    bool Write() override { return Session.Write(); }

private:
    static QString Refused(const TAssv30Message& m)
    {
        // An Information message means the file operation went through and is turned into an empty
        // string. Everything else becomes "Caption: Text", so callers need only test for
        // emptiness.
        return m.Kind == TAssv30Message::Information ? QString() : m.Caption + QStringLiteral(": ") + m.Text;
    }

    TAppCore& App;
    // Must stay declared before Session: members are initialised in declaration order, and
    // Session's constructor takes this pointer.
    std::shared_ptr<TAssv030PanelLogic> Panel;
    mutable TAssv030Session Session;
};

} // namespace

TFamilyDeviceInfo Assv30FamilyDevice()
{
    TFamilyDeviceInfo info;
    info.Family = QStringLiteral("assv030");
    info.Devices = {QStringLiteral("assv030")};
    info.Table = Assv30SettingTable();
    // The device name is ignored because the family has a single entry in Devices.
    info.Make = [](TAppCore& app, const QString&) { return std::make_unique<TAssv030Device>(app); };
    // Digits that fit the phone and address masks, a speed the panel lists.
    info.Check = &CheckAssv30Field;
    return info;
}

} // namespace orven
