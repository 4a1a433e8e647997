// The family's headless device for the generic verbs, its settings table,
// the preview of a write and the check after it.
#include "quill_device.h"
#include "line_codes.h"
#include "quill/quill_session.h"
#include "shell/refusal_texts.h"

namespace orven {

namespace {

constexpr TFieldRule kLineRule{12, 0, TKeyFilter::Any, TCharset::Ascii};
// "Расширенные настройки", the last entry of a port's meter-type list.
constexpr int kLastMeter = 52;

// Expands to two entries per port, the line first and the meter type second. #N turns the number
// into text that joins its neighbours, so N = 3 gives "Port3" and "Port3Meter".
#define QUILL_PORT(N, CAPTION, LINE_HELP, METER_HELP)                                                                \
    TSettingDesc{"Port" #N, CAPTION, nullptr, TSettingKind::Text, kLineRule, false, true, LINE_HELP},                \
        TSettingDesc{"Port" #N "Meter", CAPTION ", прибор учета", nullptr, TSettingKind::Choice, {}, false, true,   \
                     METER_HELP, 1, kLastMeter}

constexpr const char* kLineHelp = "by hand, BAUD,BITS,PARITY,STOP such as 19200,8,E,1 (BAUD one of 300 600 1200 "
                                  "1800 2400 4800 7200 9600 14400 19200 28800 38400 57600 115200 230400; parity N, "
                                  "O or E; stop bits 1 or 2)";
constexpr const char* kMeterHelp = "the number of a meter type of the port's list (1 is the first, 52 stands for "
                                   "settings by hand); it is chosen before the port's lines by hand";

// The ports must stay in ascending order with two entries each: the preview and the check find the
// line entry of port i + 1 at 2 * i, so port 3 is entry 4.
const TSettingDesc kQuillSettings[] = {
    QUILL_PORT(1, "1-й порт", kLineHelp, kMeterHelp),
    QUILL_PORT(2, "2-й порт", "as Port1", "as Port1Meter"),
    QUILL_PORT(3, "3-й порт", "as Port1", "as Port1Meter"),
    QUILL_PORT(4, "4-й порт", "as Port1", "as Port1Meter"),
};

#undef QUILL_PORT

// Serves both the device's and the panel's values; only the array passed in differs. An invalid
// QVariant stands for "no value": a field that is no port, a meter index of 0, or a line with an
// index outside its list.
QVariant PortValue(const TSettingDesc& s, const TQuillPortStates& ports)
{
    bool meter = false;
    const int port = QuillFieldPort(QLatin1String(s.Field), meter);
    if (port == 0)
        return QVariant();
    const TQuillPortState& p = ports[size_t(port - 1)];
    // 0 is what a port never read holds, so it counts as no choice and not as an entry of the
    // list.
    if (meter)
        return p.MeterIndex > 0 ? QVariant(p.MeterIndex) : QVariant();
    const QString line = QuillLineText(p);
    return line.isEmpty() ? QVariant() : QVariant(line);
}

// Gives the generic verbs a panel without a window. Apply changes the panel logic, and Read and
// Write go through a session built on that same object, so both work on one set of port states.
class TQuillDevice : public IFamilyDevice {
public:
    explicit TQuillDevice(TAppCore& app)
        : App(app), Panel(std::make_shared<TQuillPanelLogic>(app)), Session(app, Panel)
    {
        App.SelectedDevice = 1;
        Panel->ResetFrame();
        Panel->EnablePortControls();
    }

    TSettingTable Table() const override { return QuillSettingTable(); }
    bool Read() override { return Session.Read(); }
    void Quiet() override {}
    QVariant DeviceValue(const TSettingDesc& s) const override { return PortValue(s, Panel->State()); }
    QVariant PanelValue(const TSettingDesc& s) const override { return PortValue(s, Panel->Choice()); }
    QString EntryText(const TSettingDesc& s, const QVariant& value) const override
    {
        // A port's meter type is its number in the meter-type table, as in every port's list.
        bool meter = false, ok = false;
        const int n = value.toInt(&ok);
        // QuillFieldPort has to stand first in the chain, because it sets the `meter` that the
        // next operand reads. A line field, text that is no number, 0 or a number past the table
        // all give an empty name.
        return QuillFieldPort(QLatin1String(s.Field), meter) > 0 && meter && ok && n > 0 && n < App.Meters.MeterCount
                   ? App.Meters.MeterTable[size_t(n)].Name
                   : QString();
    }
    QString InvalidReason(const TSettingDesc& s) const override
    {
        bool meter = false;
        const int port = QuillFieldPort(QLatin1String(s.Field), meter);
        // `meter` is not looked at: Port2 and Port2Meter get the same reason, worded for Port2,
        // since the invalid mark belongs to the whole port.
        return port > 0 && Panel->Port(port).Invalid
                   ? reason::Of(QStringLiteral("Port%1").arg(port), reason::NothingChosen())
                   : QString();
    }
    QString IniSection() const override { return QString(); }
    QString LoadIni(const QString&) override { return reason::NoSettingsFile(); }
    QString SaveIni(const QString&) override { return reason::NoSettingsFile(); }
    bool Apply(const TSettingDesc& s, const QString& value, QString& reason) override
    {
        return ApplyQuillField(*Panel, QLatin1String(s.Field), value, reason);
    }
    QString Refusal() const override
    {
        // The lowest invalid port decides the text. The FindSetting result is dereferenced
        // unchecked, so the table must hold Port1 to Port4 under exactly these names.
        for (int port = 1; port <= kQuillPorts; ++port)
            if (Panel->Port(port).Invalid)
                return InvalidReason(*FindSetting(QuillSettingTable(), QStringLiteral("Port%1").arg(port)));
        return QString();
    }
    bool NothingToWrite() const override
    {
        // Goes by the Changed flags and does not compare values, the same flags by which the write
        // request picks its ports.
        for (int port = 1; port <= kQuillPorts; ++port)
            if (Panel->Port(port).Changed)
                return false;
        return true;
    }
    TWritePreview Preview() const override { return QuillWritePreview(*Panel); }
    QString VerifyNote() const override
    {
        return QStringLiteral("The switch's four ports are read again and the written ports compared.");
    }
    bool Write() override { return Session.Write(); }

private:
    TAppCore& App;
    // Must stay declared before Session: members are initialised in declaration order, and Session
    // is built from Panel.
    std::shared_ptr<TQuillPanelLogic> Panel;
    TQuillSession Session;
};

} // namespace

TSettingTable QuillSettingTable() { return kQuillSettings; }

QString QuillLineText(const TQuillPortState& p)
{
    // Checked before use because the speed index is a subscript below. A port never read holds -1
    // and so gives the empty text that PortValue turns into no value.
    if (p.SpeedIndex < 0 || p.SpeedIndex >= kQuillSpeedCount || p.DataBitsIndex < 0 || p.DataBitsIndex > 1
        || p.ParityIndex < 0 || p.ParityIndex > 2 || p.StopBitsIndex < 0 || p.StopBitsIndex > 1)
        return QString();
    // Indexes 9 (speed), 1 (data bits), 2 (parity) and 0 (stop bits) give "19200,8,E,1".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(QuillSpeeds()[size_t(p.SpeedIndex)])
        .arg(IndexToDataBits(p.DataBitsIndex))
        .arg(QString(IndexToParity(p.ParityIndex)).toUpper())
        .arg(IndexToStopBits(p.StopBitsIndex));
}

QString QuillHex(const QByteArray& packet) { return QString::fromLatin1(packet.toHex(' ').toUpper()); }

TWritePreview QuillWritePreview(const TQuillPanelLogic& panel)
{
    TWritePreview preview;
    const TQuillPortStates choice = panel.Choice();
    const TQuillChangedFlags changed = panel.ChangedFlags();
    for (int i = 0; i < kQuillPorts; ++i) {
        if (!changed[size_t(i)])
            continue;
        const TSettingDesc& s = kQuillSettings[2 * i];
        // The old line comes from the states last read or written, the new one from the current
        // choice; the old one is empty for a port never read.
        preview.Rows << TPreviewRow{QLatin1String(s.Field), QString::fromUtf8(s.Caption),
                                    QuillLineText(panel.State()[size_t(i)]), QuillLineText(choice[size_t(i)]), false};
    }
    int ports = 0;
    QString refused;
    // Built by the same function as the packet of the write job, so the hex shown follows any
    // change to the packet format.
    const QByteArray packet = QuillWriteRequest(choice, changed, ports, refused);
    // The count decides, not the packet: with no changed port the packet still holds the command
    // and its CRC. After a refused index the count is 0 too, so the rows are shown without a
    // command.
    if (ports > 0)
        preview.Commands << QuillHex(packet);
    return preview;
}

// Compares the lines as text and leaves the meter type out: the switch's reply carries none, and
// the decoder gives every port the same advanced index.
TVerifyReport QuillVerifyReport(const TQuillPortStates& written, const TQuillChangedFlags& changed,
                                const TQuillPortStates& held)
{
    TVerifyReport report;
    report.Ran = true;
    for (int i = 0; i < kQuillPorts; ++i) {
        const QString w = QuillLineText(written[size_t(i)]);
        const QString h = QuillLineText(held[size_t(i)]);
        if (!changed[size_t(i)] || w == h)
            continue;
        const TSettingDesc& s = kQuillSettings[2 * i];
        report.Differ << TVerifyMismatch{QLatin1String(s.Field), QString::fromUtf8(s.Caption), w, h, false};
    }
    // Counts the changed ports whether they match or not. With ports 1 and 3 written and only port
    // 3 different, Compared grows by 2 and Differ has one row.
    for (bool c : changed)
        report.Compared += c ? 1 : 0;
    return report;
}

TFamilyDeviceInfo QuillFamilyDevice()
{
    TFamilyDeviceInfo info;
    info.Family = QStringLiteral("quill");
    info.Devices = {QStringLiteral("quill")};
    info.Table = QuillSettingTable();
    // The device name is ignored, as the family has just one. The device keeps a reference to
    // `app`, so `app` must outlive it.
    info.Make = [](TAppCore& app, const QString&) -> std::unique_ptr<IFamilyDevice> {
        return std::make_unique<TQuillDevice>(app);
    };
    return info;
}

} // namespace orven
