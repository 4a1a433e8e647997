#include "halden_panel_logic.h"
#include "line_codes.h"
#include "halden/settings_halden.h"
#include "shell/settings_ini.h"
#include "shell/text_rules.h"

namespace orven {

using namespace hc;

namespace {

const char* const kSection = "Network setting Halden";
const int kPortLists[4] = {sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden};

// The box that holds each control (-1: none).
int ParentOf(int id)
{
    switch (id) {
    case pHalden: return -1;
    case cbModeHalden:
    case lModeHalden:
    case cbChannelHalden:
    case lChannelHalden:
    case ePowerHalden:
    case lPowerHalden:
    case eAccessKeyHalden:
    case lAccessKeyHalden: return pNetworkSetHalden;
    case sDeviceHalden:
    case sSpeedHalden:
    case lSpeedHalden:
    case sBitHalden:
    case lBitHalden:
    case sStopBitHalden:
    case lStopBitHalden:
    case sParityHalden:
    case lParityHalden: return pSetPortHalden;
    default: return pHalden;
    }
}

} // namespace

bool HaldenPowerValue(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || text.trimmed() != text || v < kHaldenPowerMin || v > kHaldenPowerMax)
        return false;
    value = v;
    return true;
}

THaldenPanelLogic::THaldenPanelLogic(TAppCore& app) : TPanelControls(hc::kCount, ParentOf), App(app)
{
    RegisterHaldenSecrets();
    m_read = kDefaultSettingsHalden;
    m_new = kDefaultSettingsHalden;
    auto caption = [this](int id, const char* text) { m_c[id].Text = QString::fromUtf8(text); };
    caption(Label10, "Настройки сетевого соединения");
    caption(lModeHalden, "Режим работы");
    caption(lChannelHalden, "Диапазон");
    caption(lPowerHalden, "Мощность излучения (-16dBm .. 14dBm)");
    caption(lAccessKeyHalden, "Ключ доступа к сети (макc. 60 симв.)");
    caption(Label9, "Настройки интерфейса");
    caption(lSpeedHalden, "Скорость передачи");
    caption(lBitHalden, "Биты данных");
    caption(lStopBitHalden, "Стоп биты");
    caption(lParityHalden, "Чётность");
    caption(lImeiHalden, "Считаный S/N:");
    caption(lVersionHalden, "Версия прошивки:");
    caption(bReadSetHalden, "Определение настроек");
    caption(bWriteSetHalden, "Запись настроек");
    m_c[cbModeHalden].Items = HaldenModes();
    m_c[cbChannelHalden].Items = {QStringLiteral("1) 864-865МГц"), QStringLiteral("2) 866-868МГц"),
                                  QStringLiteral("3) 868.7-869.2МГц")};
    m_c[ePowerHalden].Text = QStringLiteral("0");
    m_c[eAccessKeyHalden].MaxLength = kHaldenKeyMax;
    QStringList meters{QStringLiteral("Нажать для выбора прибора учета:")};
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    m_c[sDeviceHalden].Items = meters;
    m_c[sDeviceHalden].ItemIndex = 0;
    m_c[sSpeedHalden].Items = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    m_c[sBitHalden].Items = {"7", "8"};
    m_c[sStopBitHalden].Items = {"1", "2"};
    m_c[sParityHalden].Items = {"None", "Odd", "Even"};
    for (int id : {int(Label10), int(pNetworkSetHalden), int(Label9), int(pSetPortHalden), int(sSpeedHalden),
                   int(sBitHalden), int(sStopBitHalden), int(sParityHalden), int(bReadSetHalden),
                   int(bWriteSetHalden)})
        m_c[id].Enabled = false;
}

// ---- input --------------------------------------------------------------------------

void THaldenPanelLogic::SetText(int editId, const QString& text)
{
    TUpdate u(*this);
    PutText(editId, text);
}

void THaldenPanelLogic::SelectItem(int listId, int index)
{
    TUpdate u(*this);
    THaldenControlState& c = m_c[listId];
    c.ItemIndex = index >= 0 && index < c.Items.size() ? index : -1;
    RunHandler(listId);
}

void THaldenPanelLogic::PutText(int id, const QString& text)
{
    m_c[id].Text = text;
    RunHandler(id);
}

void THaldenPanelLogic::RunHandler(int id)
{
    switch (id) {
    case cbModeHalden: cbModeHaldenChange(); break;
    case cbChannelHalden: cbChannelHaldenChange(); break;
    case ePowerHalden: ePowerHaldenChange(); break;
    case eAccessKeyHalden: eAccessKeyHaldenChange(); break;
    case sDeviceHalden: sDeviceHaldenChange(); break;
    case sSpeedHalden:
    case sBitHalden:
    case sStopBitHalden:
    case sParityHalden: advancedSettingsChange(); break;
    default: break;
    }
}

bool THaldenPanelLogic::eAccessKeyHaldenKeyPress(QChar key) { return IsAllowedKey(key, false); }

bool THaldenPanelLogic::ePowerHaldenKeyPress(QChar key, int from, int length)
{
    if (key.unicode() < 32 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return true;
    // The "-" goes to the very start of what stays once the selection is replaced.
    QString stays = m_c[ePowerHalden].Text;
    stays.remove(from, length);
    if (key == QLatin1Char('-') && from == 0 && !stays.contains(QLatin1Char('-'))) {
        TUpdate u(*this);
        m_c[ePowerHalden].MaxLength = 3;
        return true;
    }
    return false;
}

bool THaldenPanelLogic::cbChannelHaldenKeyPress(QChar key)
{
    return key.unicode() < 32 || (key >= QLatin1Char('1') && key <= QLatin1Char('7'));
}

// ---- change rules -------------------------------------------------------------------

void THaldenPanelLogic::SetMark(int label, bool on)
{
    m_c[label].Marked = on;
}

void THaldenPanelLogic::cbModeHaldenChange()
{
    TUpdate u(*this);
    if (!m_read.Mode.isEmpty()) {
        const QString text = ListText(cbModeHalden);
        m_changed.ModeChanged = text != m_read.Mode;
        SetMark(lModeHalden, m_changed.ModeChanged);
        m_new.Mode = m_changed.ModeChanged ? text : QString();
    }
    // A changed mode must be one the device knows.
    m_invalid.ModeInvalid = m_changed.ModeChanged && m_c[cbModeHalden].ItemIndex < 0;
    m_c[cbModeHalden].Invalid = m_invalid.ModeInvalid;
    UpdateWriteButton();
}

void THaldenPanelLogic::cbChannelHaldenChange()
{
    TUpdate u(*this);
    const int band = m_c[cbChannelHalden].ItemIndex + 1;
    m_changed.BandChanged = band != m_read.Band;
    SetMark(lChannelHalden, m_changed.BandChanged);
    if (m_changed.BandChanged)
        m_new.Band = band;
    m_invalid.BandInvalid = m_c[cbChannelHalden].ItemIndex < 0 && m_changed.BandChanged;
    m_c[cbChannelHalden].Invalid = m_invalid.BandInvalid;
    UpdateWriteButton();
}

void THaldenPanelLogic::ePowerHaldenChange()
{
    TUpdate u(*this);
    int value = 0;
    if (!HaldenPowerValue(m_c[ePowerHalden].Text, value)) {
        m_changed.PowerChanged = true;
        m_invalid.PowerInvalid = true;
    } else {
        m_invalid.PowerInvalid = false;
        m_changed.PowerChanged = value != m_read.Power;
        m_new.Power = m_changed.PowerChanged ? value : 0;
    }
    SetMark(lPowerHalden, m_changed.PowerChanged);
    m_c[ePowerHalden].Invalid = m_invalid.PowerInvalid;
    UpdateWriteButton();
}

void THaldenPanelLogic::eAccessKeyHaldenChange()
{
    TUpdate u(*this);
    const QString text = m_c[eAccessKeyHalden].Text;
    m_changed.KeyChanged = text != m_read.NetKey;
    SetMark(lAccessKeyHalden, m_changed.KeyChanged);
    m_new.NetKey = m_changed.KeyChanged ? text : QString();
    // Empty, or refused by the input guard (pasted or loaded characters the
    // key filter would have dropped, more than 60 characters).
    m_invalid.KeyInvalid = m_changed.KeyChanged && (text.isEmpty() || !CheckHaldenKey(text).isEmpty());
    m_c[eAccessKeyHalden].Invalid = m_invalid.KeyInvalid;
    UpdateWriteButton();
}

void THaldenPanelLogic::sDeviceHaldenChange()
{
    TUpdate u(*this);
    const int index = m_c[sDeviceHalden].ItemIndex;
    const bool advanced = index == MeterListCount() - 1;
    if (!advanced) {
        const TStructSetDevice& e = App.Meters.MeterTable[index >= 0 && index <= 100 ? index : 0];
        const int presets[4] = {e.SpeedIndex, e.DataBitsIndex, e.StopBitsIndex, e.ParityIndex};
        for (int i = 0; i < 4; ++i) {
            THaldenControlState& list = m_c[kPortLists[i]];
            list.ItemIndex = presets[i] >= 0 && presets[i] < list.Items.size() ? presets[i] : -1;
        }
    } else {
        SyncMeterType = false;
        ShowReadPort();
        SyncMeterType = true;
    }
    bool allSelected = true;
    for (int id : kPortLists)
        allSelected = allSelected && m_c[id].ItemIndex >= 0;
    m_c[Label9].Enabled = index > 0 && !App.Link.SelectedPort().isEmpty() && allSelected;
    SetPortListsEnabled(advanced);
    m_changed.PortChanged = !advanced;
    SetMark(Label9, !advanced);
    CheckPortLists();
    UpdateWriteButton();
}

void THaldenPanelLogic::advancedSettingsChange()
{
    TUpdate u(*this);
    const bool same = m_c[sSpeedHalden].ItemIndex == SpeedToIndex(m_read.Speed)
                      && m_c[sBitHalden].ItemIndex == DataBitsToIndex(m_read.DataBits)
                      && m_c[sStopBitHalden].ItemIndex == StopBitsToIndex(m_read.StopBits)
                      && m_c[sParityHalden].ItemIndex == ParityToIndex(m_read.Parity)
                      && m_c[sDeviceHalden].ItemIndex == m_read.MeterIndex;
    m_changed.PortChanged = !same;
    SetMark(Label9, !same);
    CheckPortLists();
    UpdateWriteButton();
}

void THaldenPanelLogic::CheckPortLists()
{
    bool bad = false;
    for (int id : kPortLists) {
        m_c[id].Invalid = m_changed.PortChanged && m_c[id].ItemIndex < 0;
        bad = bad || m_c[id].Invalid;
    }
    m_invalid.PortInvalid = bad;
}

bool THaldenPanelLogic::CanWrite() const
{
    return m_c[sDeviceHalden].ItemIndex != 0 && m_changed.Any() && !m_invalid.Any();
}

void THaldenPanelLogic::UpdateWriteButton()
{
    m_c[bWriteSetHalden].Enabled = CanWrite();
}

// ---- operations ---------------------------------------------------------------------

void THaldenPanelLogic::ResetFrame()
{
    TUpdate u(*this);
    ClearSettings();
    ResetHighlights();
    for (int id : kPortLists)
        m_c[id].ItemIndex = -1;
    m_c[sDeviceHalden].ItemIndex = 0;
    SetPortListsEnabled(false);
    m_c[eImeiHalden].Text.clear();
    m_c[eVersionHalden].Text.clear();
}

void THaldenPanelLogic::ClearSettings()
{
    TUpdate u(*this);
    m_read = kDefaultSettingsHalden;
    m_new = kDefaultSettingsHalden;
    m_changed = THaldenChanges{};
    m_invalid = THaldenInvalids{};
    for (int id : {int(cbModeHalden), int(cbChannelHalden), int(ePowerHalden), int(eAccessKeyHalden), int(sSpeedHalden),
                   int(sBitHalden), int(sStopBitHalden), int(sParityHalden)})
        m_c[id].Invalid = false;
    m_c[cbModeHalden].ItemIndex = -1;
    m_c[cbChannelHalden].ItemIndex = -1;
    PutText(ePowerHalden, QStringLiteral("0"));
    PutText(eAccessKeyHalden, QString());
    m_c[eImeiHalden].Text.clear();
    m_c[eVersionHalden].Text.clear();
}

void THaldenPanelLogic::ShowHeld(const TSettingsHalden& held, const THaldenChanges& changed)
{
    TUpdate u(*this);
    // The radio settings, each judged again by its own handler against what
    // the device holds; then the port.
    if (changed.ModeChanged)
        m_read.Mode = held.Mode;
    if (changed.BandChanged)
        m_read.Band = held.Band;
    if (changed.PowerChanged)
        m_read.Power = held.Power;
    if (changed.KeyChanged)
        m_read.NetKey = held.NetKey;
    cbModeHaldenChange();
    cbChannelHaldenChange();
    ePowerHaldenChange();
    eAccessKeyHaldenChange();
    if (changed.PortChanged) {
        m_read.Speed = held.Speed;
        m_read.DataBits = held.DataBits;
        m_read.Parity = held.Parity;
        m_read.StopBits = held.StopBits;
        // The meter type is the panel's own choice: the device holds its line.
        m_read.MeterIndex = m_c[sDeviceHalden].ItemIndex;
        advancedSettingsChange();
    }
    UpdateWriteButton();
}

void THaldenPanelLogic::ResetHighlights()
{
    TUpdate u(*this);
    for (int id : {lModeHalden, lChannelHalden, lPowerHalden, lAccessKeyHalden, Label9})
        m_c[id].Marked = false;
}

void THaldenPanelLogic::EnablePortControls() { SetEnabled({sDeviceHalden, sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden, bReadSetHalden}, true); }

void THaldenPanelLogic::DisablePortControls() { SetEnabled({sDeviceHalden, sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden, bReadSetHalden}, false); }

void THaldenPanelLogic::SetPortListsEnabled(bool on) { SetEnabled({sSpeedHalden, sBitHalden, sStopBitHalden, sParityHalden}, on); }

void THaldenPanelLogic::LockPanel() { SetLocked(pHalden, App, true); }

void THaldenPanelLogic::UnlockPanel() { SetLocked(pHalden, App, false); }

void THaldenPanelLogic::DisableWriteButton() { SetEnabled({bWriteSetHalden}, false); }

void THaldenPanelLogic::ShowReadPort()
{
    TUpdate u(*this);
    if (SyncMeterType)
        m_c[sDeviceHalden].ItemIndex = m_read.MeterIndex >= 0 && m_read.MeterIndex < MeterListCount() ? m_read.MeterIndex : -1;
    const int speed = SpeedToIndex(m_read.Speed);
    m_c[sSpeedHalden].ItemIndex = speed < m_c[sSpeedHalden].Items.size() ? speed : -1;
    m_c[sBitHalden].ItemIndex = DataBitsToIndex(m_read.DataBits);
    m_c[sParityHalden].ItemIndex = ParityToIndex(m_read.Parity);
    m_c[sStopBitHalden].ItemIndex = StopBitsToIndex(m_read.StopBits);
}

void THaldenPanelLogic::ShowReadSettings()
{
    TUpdate u(*this);
    m_c[eImeiHalden].Text = m_read.ModemId;
    m_c[eVersionHalden].Text = m_read.Version;
    m_c[cbModeHalden].ItemIndex = m_c[cbModeHalden].Items.indexOf(m_read.Mode);
    if (m_read.Band >= 1 && m_read.Band <= 3)
        m_c[cbChannelHalden].ItemIndex = m_read.Band - 1;
    PutText(ePowerHalden, QString::number(m_read.Power));
    PutText(eAccessKeyHalden, m_read.NetKey);
    for (int id : {Label10, Label9, pNetworkSetHalden, pSetPortHalden})
        m_c[id].Enabled = true;
    ++m_shownReads;
}

void THaldenPanelLogic::DisablePortPanel()
{
    TUpdate u(*this);
    m_c[pSetPortHalden].Enabled = false;
}

void THaldenPanelLogic::DisableNetworkPanel()
{
    TUpdate u(*this);
    m_c[pNetworkSetHalden].Enabled = false;
}

QString THaldenPanelLogic::BuildPortString() const
{
    return BuildMeterPortString(App.Meters, ListText(sSpeedHalden), m_c[sBitHalden].ItemIndex,
                                m_c[sParityHalden].ItemIndex, m_c[sStopBitHalden].ItemIndex,
                                m_c[sDeviceHalden].ItemIndex);
}

// ---- pop-up menu --------------------------------------------------------------------

THaldenMessage THaldenPanelLogic::SaveNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    return SavePanelSection(fileName, [&](TSettingsIniFile& ini) {
        ini.WriteString(section, QStringLiteral("Mode"), ListText(cbModeHalden));
        ini.WriteString(section, QStringLiteral("Band"), ListText(cbChannelHalden));
        ini.WriteString(section, QStringLiteral("Power"), m_c[ePowerHalden].Text);
        ini.WriteString(section, QStringLiteral("AccessKey"), m_c[eAccessKeyHalden].Text);
        ini.MarkSecrets(section, HaldenSettingTable());
    });
}

THaldenMessage THaldenPanelLogic::LoadNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    return LoadPanelSection(fileName, section, QString(), [&](const TSettingsIniFile& ini) {
        TUpdate u(*this);
        m_c[cbModeHalden].ItemIndex = m_c[cbModeHalden].Items.indexOf(ini.ReadString(section, QStringLiteral("Mode")));
        cbModeHaldenChange();
        m_c[cbChannelHalden].ItemIndex
            = m_c[cbChannelHalden].Items.indexOf(ini.ReadString(section, QStringLiteral("Band")));
        cbChannelHaldenChange();
        PutText(ePowerHalden, ini.ReadString(section, QStringLiteral("Power")));
        PutText(eAccessKeyHalden, ini.ReadString(section, QStringLiteral("AccessKey")));
    });
}

void THaldenPanelLogic::miPrevNetworkSetHaldenClick()
{
    TUpdate u(*this);
    ShowReadSettings();
    for (int id : {lModeHalden, lChannelHalden, lPowerHalden, lAccessKeyHalden})
        m_c[id].Marked = false;
    m_changed.ModeChanged = m_changed.BandChanged = m_changed.PowerChanged = m_changed.KeyChanged = false;
    m_new.Mode.clear();
    m_new.Band = -1;
    m_new.Power = 0;
    m_new.NetKey.clear();
    // With nothing changed, the band and mode rules hold no invalid mark.
    m_invalid.BandInvalid = m_invalid.ModeInvalid = false;
    m_c[cbChannelHalden].Invalid = m_c[cbModeHalden].Invalid = false;
    UpdateWriteButton();
}

} // namespace orven
