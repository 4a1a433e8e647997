/*
 * Holds a modem settings panel as plain control records in m_c, with no widgets behind them.
 * Choosing a meter type copies its port settings from the meter table into four lists, and from
 * those the write and test buttons are judged. Jobs hand in what they read or measured through the
 * Show methods, which turn it into texts, positions and enabled flags. m_readState gates writing
 * and testing on top of the button flags. Private helpers change m_c silently, and the public
 * method that calls them ends with Notify.
 */
#include "sorel_panel_logic.h"
#include <QLocale>

namespace orven {

using namespace sc;

namespace {

// The boxes that hold each control (a control is usable only when they are on).
int Parent(int id)
{
    // Walking up from a control ends at pSorel, whose -1 means no box above it. Controls without a
    // case fall under pSingalSorel, so a new control for another box needs its own case here.
    switch (id) {
    case pSorel: return -1;
    case pSetPortSorel:
    case pSingalSorel:
    case eImeiSorel:
    case lImeiSorel:
    case bReadSetSorel:
    case bWriteSetSorel: return pSorel;
    case sDeviceSorel:
    case pOtherSetPortSorel: return pSetPortSorel;
    case lSpeedSorel:
    case sSpeedSorel:
    case lBitSorel:
    case sBitSorel:
    case lStopBitSorel:
    case sStopBitSorel:
    case lParitySorel:
    case sParitySorel: return pOtherSetPortSorel;
    default: return pSingalSorel;
    }
}

const char* const kOperatorCaption = "Оператор мобильной связи:";
const char* const kLevelCaption = "Уровень сигнала:";
const char* const kErrorsCaption = "Ошибки:";

// QLocale() takes the default locale, so the decimal separator follows it: 62.5 gives "62.50%" or
// "62,50%".
QString Percent(double value)
{
    return QLocale().toString(value, 'f', 2) + QLatin1Char('%');
}

} // namespace

TSorelPanelLogic::TSorelPanelLogic(TAppCore& app) : TPanelControls(sc::kCount, Parent), App(app), m_formats(MakeModemFormats())
{
    // The prompt takes the place of table entry 0 and the loop starts at 1, so a list index is
    // also an index into MeterTable.
    QStringList meters{QStringLiteral("Нажать для выбора прибора учета:")};
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    m_c[sDeviceSorel].Items = meters;
    // EncoderIndexDevice finds a speed here by its text, and jobs receive only the position (9600
    // is 5), so entries must not be reordered lightly.
    m_c[sSpeedSorel].Items = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    m_c[sBitSorel].Items = {"7", "8"};
    m_c[sStopBitSorel].Items = {"1", "2"};
    m_c[sParitySorel].Items = {"None", "Odd", "Even"};
    m_c[lSpeedSorel].Text = QStringLiteral("Скорость передачи");
    m_c[lBitSorel].Text = QStringLiteral("Биты данных");
    m_c[lStopBitSorel].Text = QStringLiteral("Стоп биты");
    m_c[lParitySorel].Text = QStringLiteral("Чётность");
    m_c[lImeiSorel].Text = QStringLiteral("Считаный IMEI:");
    m_c[bReadSetSorel].Text = QStringLiteral("Определить");
    m_c[bWriteSetSorel].Text = QStringLiteral("Записать");
    m_c[lOperatorSorel].Text = QStringLiteral("Оператор мобильной связи:   ");
    m_c[lSignalLevelSorel].Text = QString::fromUtf8(kLevelCaption);
    m_c[lSignalErrorsSorel].Text = QString::fromUtf8(kErrorsCaption);
    // The two maxima match the divisors in LevelCaption (1/32 per step) and ErrorsCaption (7);
    // change them together.
    m_c[pbSignalLevelSorel].Maximum = 32;
    m_c[pbSignalErrorsSorel].Maximum = 7;
    m_c[lIpAddressSorel].Text = QStringLiteral("IP-адрес:");
    m_c[bClearIpSorel].Text = QStringLiteral("Очистить");
    m_c[bSignalDiagStartSorel].Text = QStringLiteral("Проверка сигнала");
    m_c[bSignalDiagStopSorel].Text = QStringLiteral("Остановить проверку");
    for (int id : {pSetPortSorel, sDeviceSorel, pOtherSetPortSorel, bReadSetSorel, bWriteSetSorel, pSingalSorel,
                   bSignalDiagStartSorel, bSignalDiagStopSorel})
        m_c[id].Enabled = false;
}

// Image -1 is neither of the two pictures ShowSignal picks, so no registration result is shown.
// The operator caption and the address are left to the caller.
void TSorelPanelLogic::ClearSignalLook()
{
    m_c[pbSignalLevelSorel].Position = 0;
    m_c[pbSignalErrorsSorel].Position = 0;
    m_c[lSignalLevelSorel].Text = QString::fromUtf8(kLevelCaption);
    m_c[lSignalErrorsSorel].Text = QString::fromUtf8(kErrorsCaption);
    m_c[iRegistrationSorel].Image = -1;
}

// With the state back at rsNotRead, CanWrite and CanTestSignal refuse until a job sets it again
// through ReadState(). m_read and m_imei keep their last values; only the fields are emptied.
void TSorelPanelLogic::ResetFrame()
{
    m_readState = rsNotRead;
    m_firmwareId.clear();
    m_firmwareVersion.clear();
    for (int id : {sSpeedSorel, sBitSorel, sStopBitSorel, sParitySorel})
        m_c[id].ItemIndex = -1;
    // Set directly and not through SelectItem: sDeviceChange would fill the port lists just
    // emptied from table entry 0.
    m_c[sDeviceSorel].ItemIndex = 0;
    m_c[eImeiSorel].Text.clear();
    m_c[eIpAddressSorel].Text.clear();
    for (int id : {pSetPortSorel, bWriteSetSorel, bSignalDiagStartSorel, bSignalDiagStopSorel, pSingalSorel})
        m_c[id].Enabled = false;
    ClearSignalLook();
    m_c[lOperatorSorel].Text = QString::fromUtf8(kOperatorCaption);
    Notify();
}

// The write and test buttons are not in this list because they depend on what is chosen, which
// VerifyChangePort judges.
void TSorelPanelLogic::EnablePortControls()
{
    SetEnabled({sDeviceSorel, sSpeedSorel, sBitSorel, sStopBitSorel, sParitySorel, bReadSetSorel}, true);
}

void TSorelPanelLogic::DisablePortControls()
{
    SetEnabled({sDeviceSorel, sSpeedSorel, sBitSorel, sStopBitSorel, sParitySorel, bReadSetSorel}, false);
}

void TSorelPanelLogic::SelectItem(int listId, int index)
{
    TSorelControlState& c = m_c[listId];
    // An index outside the list becomes "nothing chosen": parity has three items, so 3 turns into
    // -1.
    c.ItemIndex = index >= 0 && index < c.Items.size() ? index : -1;
    if (listId == sDeviceSorel)
        sDeviceChange();
    else
        Notify();
}

void TSorelPanelLogic::sDeviceChange()
{
    const int index = m_c[sDeviceSorel].ItemIndex;
    // The lists must be filled before VerifyChangePort looks at them, or it would judge the
    // previous meter type's values.
    EncoderIndexDevice(index);
    VerifyChangePort();
    // Only the last entry opens the four port lists for editing; for the others they show the
    // table's values but stay shut.
    m_c[pOtherSetPortSorel].Enabled = index == m_c[sDeviceSorel].Items.size() - 1;
    Notify();
}

void TSorelPanelLogic::EncoderIndexDevice(int index)
{
    if (index < 0 || index >= App.Meters.MeterCount)
        return;
    const TStructSetDevice& e = App.Meters.MeterTable[index];
    // The table holds the speed as a number and the other three as list indexes. A speed missing
    // from the list gives -1, which makes VerifyChangePort keep both buttons off.
    m_c[sSpeedSorel].ItemIndex = int(m_c[sSpeedSorel].Items.indexOf(QString::number(e.Speed)));
    m_c[sBitSorel].ItemIndex = e.DataBitsIndex;
    m_c[sStopBitSorel].ItemIndex = e.StopBitsIndex;
    m_c[sParitySorel].ItemIndex = e.ParityIndex;
}

void TSorelPanelLogic::VerifyChangePort()
{
    // Index 0 is the prompt and -1 is no choice, so neither counts as a meter type.
    bool on = m_c[sDeviceSorel].ItemIndex > 0 && !App.Link.SelectedPort().isEmpty();
    for (int id : {sSpeedSorel, sBitSorel, sStopBitSorel, sParitySorel})
        on = on && m_c[id].ItemIndex >= 0;
    m_c[bWriteSetSorel].Enabled = on;
    m_c[bSignalDiagStartSorel].Enabled = on;
}

// VerifyChangePort can turn the button on without any read, so the read state is asked here as
// well.
bool TSorelPanelLogic::CanWrite() const
{
    return m_readState != rsNotRead && IsEnabled(bWriteSetSorel);
}

bool TSorelPanelLogic::CanTestSignal() const
{
    return m_readState != rsNotRead && IsEnabled(bSignalDiagStartSorel);
}

TSorelPortChoice TSorelPanelLogic::PortChoice() const
{
    // The values go by position, so speed, data bits, stop bits, parity must match
    // TSorelPortChoice. A list with no choice gives -1.
    return {m_c[sSpeedSorel].ItemIndex, m_c[sBitSorel].ItemIndex, m_c[sStopBitSorel].ItemIndex,
            m_c[sParitySorel].ItemIndex};
}

// A refusal comes before anything is changed. After true the panel is in its test state, and the
// caller goes on to start the job.
bool TSorelPanelLogic::bSignalDiagStartSorelClick()
{
    if (m_readState == rsNotRead)
        return false;
    m_signal = TTestSignalData{};
    ClearSignalLook();
    // Turning off pSetPortSorel shuts the device and port lists inside it too. SignalTestEnded
    // turns the same six controls on again, so both lists must be kept equal.
    for (int id : {pSetPortSorel, bClearIpSorel, eIpAddressSorel, bSignalDiagStartSorel, bWriteSetSorel,
                   bReadSetSorel})
        m_c[id].Enabled = false;
    m_c[bSignalDiagStopSorel].Enabled = true;
    App.BeginBusy();
    m_c[eIpAddressSorel].Text.clear();
    m_c[eImeiSorel].Text.clear();
    Notify();
    return true;
}

// The other controls stay off until SignalTestEnded, since the job may still be finishing its
// cycle.
void TSorelPanelLogic::bSignalDiagStopSorelClick()
{
    m_c[bSignalDiagStopSorel].Enabled = false;
    App.EndBusy();
    Notify();
}

// Clears only what is displayed: m_imei, m_signal and Signals keep their values.
void TSorelPanelLogic::bClearIpSorelClick()
{
    m_c[eIpAddressSorel].Text.clear();
    m_c[eImeiSorel].Text.clear();
    m_c[lOperatorSorel].Text = QString::fromUtf8(kOperatorCaption);
    ClearSignalLook();
    Notify();
}

void TSorelPanelLogic::LockPanel() { SetLocked(pSorel, App, true); }

void TSorelPanelLogic::UnlockPanel() { SetLocked(pSorel, App, false); }

void TSorelPanelLogic::DisableWriteButton() { SetEnabled({bWriteSetSorel}, false); }

void TSorelPanelLogic::ShowImei(const QString& imei)
{
    m_imei = imei;
    m_c[eImeiSorel].Text = imei;
    Notify();
}

void TSorelPanelLogic::ShowFirmware(const QString& id, const QString& version)
{
    m_firmwareId = id;
    m_firmwareVersion = version;
    // The base version joins both parts and calls ShowImei, so m_imei ends up as, say, "A1, ПО:
    // 2.0". Without the qualifier this method would call itself forever.
    ISorelPanelOps::ShowFirmware(id, version);
}

void TSorelPanelLogic::SetListsFrom(const TReadSettingsSorel& s)
{
    auto set = [this](int id, int index) {
        // Settings read from a device may hold an index the list lacks; it is shown as no choice.
        m_c[id].ItemIndex = index >= 0 && index < m_c[id].Items.size() ? index : -1;
    };
    set(sSpeedSorel, s.SpeedIndex);
    set(sBitSorel, s.DataBitsIndex);
    set(sParitySorel, s.ParityIndex);
    set(sStopBitSorel, s.StopBitsIndex);
}

void TSorelPanelLogic::ShowReadSettings()
{
    ++ShownReads;
    // The last entry is the one with open port lists. The index is set directly, so the table's
    // values for that entry are not loaded and the lists show what was read.
    m_c[sDeviceSorel].ItemIndex = m_c[sDeviceSorel].Items.size() - 1;
    m_c[pOtherSetPortSorel].Enabled = true;
    SetListsFrom(m_read);
    for (int id : {bWriteSetSorel, sDeviceSorel, bSignalDiagStartSorel, pSetPortSorel, pSingalSorel})
        m_c[id].Enabled = true;
    Notify();
}

// pSingalSorel is not opened here, so after ResetFrame the signal controls stay shut even if
// choosing a meter type turns the start button's own flag on.
void TSorelPanelLogic::ShowNotConfigured()
{
    ++ShownNotConfigured;
    m_c[sDeviceSorel].Enabled = true;
    m_c[pSetPortSorel].Enabled = true;
    m_c[bSignalDiagStartSorel].Enabled = false;
    Notify();
}

void TSorelPanelLogic::ShowInfo(const QString& text)
{
    Infos << text;
    if (OnInfo)
        OnInfo(text);
}

QString TSorelPanelLogic::LevelCaption(int level)
{
    // One step is 1/32 of the scale: level 20 gives 20 * 0.03125 * 100 = 62.50 percent.
    return QStringLiteral("Уровень сигнала:   ") + Percent(level * 0.03125 * 100);
}

QString TSorelPanelLogic::ErrorsCaption(int errors)
{
    // The 7.0 keeps the division from being done in integers: 2 errors give 28.57 percent, not 0.
    return QStringLiteral("Ошибки:   ") + Percent(errors / 7.0 * 100);
}

void TSorelPanelLogic::ShowSignal(const TTestSignalData& data)
{
    m_signal = data;
    Signals << data;
    m_c[pbSignalErrorsSorel].Position = data.Errors;
    m_c[pbSignalLevelSorel].Position = data.Level;
    m_c[lOperatorSorel].Text = QStringLiteral("Оператор мобильной связи: ") + data.Operator;
    m_c[lSignalLevelSorel].Text = LevelCaption(data.Level);
    m_c[lSignalErrorsSorel].Text = ErrorsCaption(data.Errors);
    m_c[eIpAddressSorel].Text = data.IpAddress;
    // Picture 1 needs an address that is neither empty nor all zeros. The comparison is by text,
    // so only this exact twelve-digit spelling counts as zeros.
    m_c[iRegistrationSorel].Image =
        !data.IpAddress.isEmpty() && data.IpAddress != QLatin1String("000.000.000.000") ? 1 : 0;
    Notify();
}

void TSorelPanelLogic::SignalTestEnded()
{
    for (int id : {pSetPortSorel, bClearIpSorel, eIpAddressSorel, bSignalDiagStartSorel, bWriteSetSorel,
                   bReadSetSorel})
        m_c[id].Enabled = true;
    m_c[bSignalDiagStopSorel].Enabled = false;
    App.EndBusy();
    Notify();
}

} // namespace orven
