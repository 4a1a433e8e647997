// The family's headless device for the generic verbs: the panel logic and its
// session, set up as the main window does for the chosen device type.
#include "job/family_device.h"
#include "shell/detect.h"
#include "vanta/async_vantanew.h"
#include "vanta/vanta_session.h"

namespace orven {

namespace {

// Links a kind to its numbers: the constructor below uses Menu and Type, OpenVantaWithoutDevice
// goes from Type to Code, and VantaFamilyDevice finds a row by Name.
struct TVantaKind {
    const char* Name;  // --device name
    int Menu;          // the device menu's index
    TVantaPanelLogic::TDeviceType Type;
    int Code;          // the banner's device code
};
// Each Type stands in one row, so a search by type has one answer. The VantaL codes have no row:
// without a device, a panel of type VantaLite is opened under kDevVantaLite.
const TVantaKind kKinds[] = {
    {"vanta", 3, TVantaPanelLogic::Vanta, kDevVanta},
    {"vanta-lite", 4, TVantaPanelLogic::VantaLite, kDevVantaLite},
    {"brill", 5, TVantaPanelLogic::Brill, kDevBrill},
};

// Holds no settings of its own. The panel logic keeps them and the session is given the same
// panel, so Apply and Write work on one state. The app is held by reference and must outlive this
// object.
class TVantaDevice : public IFamilyDevice {
public:
    TVantaDevice(TAppCore& app, const TVantaKind& kind)
        : m_app(app), m_panel(std::make_shared<TVantaPanelLogic>(app)), m_session(app, m_panel)
    {
        // CanWrite compares this menu index with 3 to decide whether a second meter must be
        // chosen.
        app.SelectedDevice = kind.Menu;
        m_panel->ResetFrame();
        m_panel->SetDeviceType(kind.Type);
        // Comes last because SetDeviceType switches the port lists off; in the other order they
        // would stay off.
        m_panel->EnablePortControls();
    }

    TSettingTable Table() const override { return VantaSettingTable(); }
    bool Read() override { return m_session.Read(); }
    void Quiet() override { m_session.Stop(); }
    QVariant DeviceValue(const TSettingDesc& s) const override { return VantaDeviceValue(*m_panel, s); }
    QVariant PanelValue(const TSettingDesc& s) const override { return VantaPanelValue(*m_panel, s); }
    QString EntryText(const TSettingDesc& s, const QVariant& value) const override
    {
        return VantaEntryText(*m_panel, QLatin1String(s.Field), value.toString());
    }
    QString InvalidReason(const TSettingDesc& s) const override { return VantaInvalidReason(*m_panel, s); }
    QString IniSection() const override { return TVantaPanelLogic::NetworkSection(); }
    bool FileValue(const TSettingDesc& s, const QString& text, QString& value, QString& reason) const override
    {
        return VantaFileValue(*m_panel, s, text, value, reason);
    }

    QString LoadIni(const QString& path) override
    {
        // Loading fills only enabled controls, so the panel is opened first; on a closed panel
        // values from the file could be passed over.
        OpenWithoutDevice();
        return Message(m_panel->LoadNetworkSettings(path));
    }
    // ShowReadSettings raises the count tested here, so a panel that has shown a read, or was
    // opened here before, keeps its contents.
    void OpenWithoutDevice() override
    {
        // Without a read the panel's settings are closed.
        if (m_panel->ShownReads() == 0)
            OpenVantaWithoutDevice(m_app, *m_panel);
    }
    QString SaveIni(const QString& path) override { return Message(m_panel->SaveNetworkSettings(path)); }

    bool Apply(const TSettingDesc& s, const QString& value, QString& reason) override
    {
        return ApplyVantaField(*m_panel, QLatin1String(s.Field), value, reason);
    }
    QString Refusal() const override { return VantaWriteRefusal(*m_panel); }
    bool NothingToWrite() const override { return VantaNothingToWrite(*m_panel); }
    TWritePreview Preview() const override { return VantaWritePreview(*m_panel); }
    // Works the answer out instead of listing it: for each kind a temporary panel is opened as
    // after a read, and the fields the check cannot ask are kept only where that panel lets the
    // user set them.
    QString VerifyNote() const override
    {
        // What a write can send and the check cannot ask, by kind and firmware.
        const struct {
            const char* Name;
            TVantaPanelLogic::TDeviceType Type;
            int Newer, Older;  // the banner's device code with newer, reference or older firmware
        } kinds[] = {{"Vanta", TVantaPanelLogic::Vanta, kDevVanta, kDevVanta},
                     {"Vanta Lite", TVantaPanelLogic::VantaLite, kDevVantaLite, kDevVantaLite},
                     {"VantaL", TVantaPanelLogic::VantaLite, kDevVantaL, kDevVantaLRef},
                     {"Brill", TVantaPanelLogic::Brill, kDevBrill, kDevBrill}};
        QStringList perKind;
        for (const auto& k : kinds) {
            // Of those the panel of the kind lets the user set.
            auto unchecked = [&k](int device, int compare) {
                TAppCore app;
                app.SetDetectedDevice(device);
                TVantaPanelLogic panel(app);
                panel.ResetFrame();
                panel.SetDeviceType(k.Type);
                // EnableSettingsByType only asks whether this is 1, so 0 also stands for older
                // firmware there. It has to be set before ShowReadSettings, which uses it.
                panel.FirmwareCompare() = compare;
                panel.ShowReadSettings();
                QStringList fields;
                for (const QString& f : VantaUncheckedFields(device, compare))
                    if (VantaFieldSettable(panel, f))
                        fields << f;
                return fields.isEmpty() ? QStringLiteral("none") : fields.join(QStringLiteral(", "));
            };
            const QString newer = unchecked(k.Newer, 1), older = unchecked(k.Older, 0);
            perKind << QLatin1String(k.Name) + QStringLiteral(" ")
                           + (newer == older ? newer
                                             : QStringLiteral("(newer firmware than the reference) %1, (the reference "
                                                              "or older) %2")
                                                   .arg(newer, older));
        }
        return QStringLiteral(
                   "The device is still in configuration mode after AT$SAVE: each setting written is asked back at "
                   "once, before the port closes, with the query the read uses for it; a cleared login or password "
                   "is asked back as empty. A PIN is compared by its on/off state (the device never reports the "
                   "PIN): a new PIN where it was already on is named unchecked. Not asked, so named unchecked when "
                   "written: %1.")
            .arg(perKind.join(QStringLiteral("; ")));
    }
    bool Write() override { return m_session.Write(); }

private:
    // An empty result means success: an Information message gives "", while any other kind gives
    // "Caption: Text", or the text alone without a caption.
    static QString Message(const TPanelMessage& m)
    {
        if (m.Kind == TPanelMessage::Information)
            return QString();
        return m.Caption.isEmpty() ? m.Text : m.Caption + QStringLiteral(": ") + m.Text;
    }

    TAppCore& m_app;
    // Declared before the session, which the constructor builds from it; members are initialised
    // in the order they stand here.
    std::shared_ptr<TVantaPanelLogic> m_panel;
    TVantaSession m_session;
};

} // namespace

// Opens the panel as if a device of its kind had just been read, showing m_read as it is, so
// settings can be filled in offline.
void OpenVantaWithoutDevice(TAppCore& app, TVantaPanelLogic& panel)
{
    for (const TVantaKind& k : kKinds)
        if (k.Type == panel.DeviceType()) {
            app.SetDetectedDevice(k.Code);
            break;
        }
    // Taken as newer than the reference, which opens the wider choice: for kDevVanta, 1 enables
    // mode, connection wait, TCP port, active port and both PINs by type, while 0 enables none of
    // them. The device code and this value must stand before ShowReadSettings uses them.
    panel.FirmwareCompare() = 1;
    panel.ShowReadSettings();
}

TFamilyDeviceInfo VantaFamilyDevice()
{
    TFamilyDeviceInfo info;
    info.Family = QStringLiteral("vanta");
    for (const TVantaKind& k : kKinds)
        info.Devices << QLatin1String(k.Name);
    info.Table = VantaSettingTable();
    // A PIN the panel refuses whatever the device.
    info.Check = &CheckVantaField;
    // Names are compared without regard to case; an unknown one gives a null pointer.
    info.Make = [](TAppCore& app, const QString& device) -> std::unique_ptr<IFamilyDevice> {
        for (const TVantaKind& k : kKinds)
            if (device.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0)
                return std::make_unique<TVantaDevice>(app, k);
        return nullptr;
    };
    return info;
}

} // namespace orven
