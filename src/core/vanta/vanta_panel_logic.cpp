/*
 * Keeps the whole state of the settings panel without drawing it. An input sets a control and runs
 * its handler, which compares the control with the record as read, m_read, sets or clears the
 * change and invalid marks, and keeps pending values in m_new. ShowReadSettings and the file load
 * go through the same handlers, so a value is judged alike wherever it came from. The app's
 * detected device and the firmware comparison decide which controls are open and must be set
 * before ShowReadSettings. The write button depends on the marks and the chosen meters.
 */
#include "vanta_panel_logic.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/refusal_texts.h"
#include "shell/text_rules.h"
#include "shell/value_guard.h"
#include "vanta/network_ini.h"
#include "vanta/settings_vanta.h"

namespace orven {

using namespace vc;

namespace {

const char* const kSection = "Network setting Vanta";
// Used both as a list item and in cbDevmodeVantaChange, which recognises the mode by its text, so
// the two must stay one constant.
const char* const kModem = "модем";
const char* const kOrvenNet = "orvenNet";

enum TRule { NoRule, NotEmpty, RuleA, RuleB };

// Ties an edit to its label, its record member and its two marks. The member pointer lets one row
// reach the same setting in both m_read and m_new, so TextChange serves all rows.
struct TTextRule {
    int edit;
    int label;
    QString TSettingsVanta::*field;
    int change;
    int invalid;
    TRule rule;
};

// The ten text settings, in the order of their handlers.
const TTextRule kTextRules[] = {
    {eApnVanta, lApnVanta, &TSettingsVanta::Apn, chApn, ivApn, NotEmpty},
    {eServer1Vanta, lServer1Vanta, &TSettingsVanta::Server, chServer, ivServer, NotEmpty},
    {eTCPportVanta, lTCPportVanta, &TSettingsVanta::TcpPort, chTcpPort, ivTcpPort, RuleA},
    {eLoginVanta, lLoginVanta, &TSettingsVanta::Login, chLogin, ivLogin, NoRule},
    {ePasswordVanta, lPasswordVanta, &TSettingsVanta::Password, chPassword, ivPassword, NoRule},
    {eKeepaliveVanta, lKeepaliveVanta, &TSettingsVanta::Keepalive, chKeepalive, ivKeepalive, RuleB},
    {eCTimeountVanta, lCTimeoutVanta, &TSettingsVanta::CTimeout, chCTimeout, ivCTimeout, RuleA},
    {eWpwrupVanta, lWpwrupVanta, &TSettingsVanta::Wpwrup, chWpwrup, ivWpwrup, RuleA},
    {eInittimeVanta, lInittimeVanta, &TSettingsVanta::Inittime, chInittime, ivInittime, RuleA},
    {ePwrdntimeVanta, lPwrdntimeVanta, &TSettingsVanta::Pwrdntime, chPwrdntime, ivPwrdntime, RuleA},
};

const TTextRule* TextRuleOf(int edit)
{
    for (const TTextRule& r : kTextRules)
        if (r.edit == edit)
            return &r;
    return nullptr;
}

// The box that holds each control (-1: none).
int ParentOf(int id)
{
    // A control without a case of its own falls into the network box, so a new control placed
    // elsewhere needs a case here.
    switch (id) {
    case pVanta: return -1;
    case pNetworkSetVanta:
    case pSetAllPortsVanta:
    case eImeiVanta:
    case eVersionVanta:
    case bReadSetVanta:
    case bWriteSetVanta: return pVanta;
    case pSetPort1Vanta:
    case pSetPort2Vanta: return pSetAllPortsVanta;
    case lSetPort1Vanta:
    case sDevice1Vanta:
    case pOtherSetPort1Vanta: return pSetPort1Vanta;
    case sSpeed1Vanta:
    case sBit1Vanta:
    case sStopBit1Vanta:
    case sParity1Vanta: return pOtherSetPort1Vanta;
    case lSetPort2Vanta:
    case sDevice2Vanta:
    case pOtherSetPort2Vanta: return pSetPort2Vanta;
    case sSpeed2Vanta:
    case sBit2Vanta:
    case sStopBit2Vanta:
    case sParity2Vanta: return pOtherSetPort2Vanta;
    default: return pNetworkSetVanta;
    }
}

// The controls of one port. Lists(i) numbers the parameter lists 0 speed, 1 data bits, 2 stop
// bits, 3 parity; the presets in EncoderIndexDevice stand in the same order and must keep to it.
struct TPortControls {
    int caption, box, device, speed, bits, stopBits, parity;
    int Lists(int i) const { return i == 0 ? speed : i == 1 ? bits : i == 2 ? stopBits : parity; }
};
const TPortControls kPorts[2] = {
    {lSetPort1Vanta, pSetPort1Vanta, sDevice1Vanta, sSpeed1Vanta, sBit1Vanta, sStopBit1Vanta, sParity1Vanta},
    {lSetPort2Vanta, pSetPort2Vanta, sDevice2Vanta, sSpeed2Vanta, sBit2Vanta, sStopBit2Vanta, sParity2Vanta},
};

bool Breaks(TRule rule, const QString& text)
{
    switch (rule) {
    case NotEmpty: return text.isEmpty();
    case RuleA: return !VantaNumberRuleA(text);
    case RuleB: return !VantaNumberRuleB(text);
    default: return false;
    }
}

// The value of a text of decimal digits only (no sign, no blanks); -1 for any
// other text. Very long numbers give a value above every limit.
qint64 DecimalValue(const QString& text)
{
    if (text.isEmpty())
        return -1;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // Digits stop counting once the value reaches 1000000000, so v stays below 10000000000 and
        // cannot overflow. For "70000000000" it ends at 7000000000, still far above 65535.
        if (v < 1000000000)
            v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// True when `text` is the decimal form of `number`.
bool SameNumber(int number, const QString& text)
{
    // Compares by value, not by text: " 2" and "02" both equal 2. Text that is no number equals
    // nothing, so such a read value makes any selection count as a change.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n == number;
}

} // namespace

bool VantaNumberRuleA(const QString& text)
{
    // Zero and the -1 for empty or non-digit text both fail the first test; "00080" gives 80 and
    // passes, "65536" fails the second.
    const qint64 v = DecimalValue(text);
    return v > 0 && v <= 65535;
}

bool VantaNumberRuleB(const QString& text)
{
    // Differs from rule A in taking "0"; empty text and a sign, as in "-5", still give -1 and
    // fail.
    const qint64 v = DecimalValue(text);
    return v >= 0 && v <= 65535;
}

bool VantaPinRefused(const QString& pin) { return PinRefused(pin); }

TFieldRule TVantaPanelLogic::FieldRule(int editId)
{
    if (editId == eSmspinVanta)
        return VantaValueRule(chSmsPin);
    if (editId == eSimpinVanta)
        return VantaValueRule(chSimPin);
    if (const TTextRule* r = TextRuleOf(editId))
        return VantaValueRule(TVantaChange(r->change));
    return TFieldRule{};
}

// Explains a mark that is set now; a clear mark or a number outside the enum gives an empty
// string. The reason is worked out again from the control's present text, the field rule first,
// then the panel's own rule.
QString TVantaPanelLogic::InvalidReason(int invalid) const
{
    if (invalid < 0 || invalid >= kVantaInvalidCount || !m_invalid[invalid])
        return QString();
    if (invalid == ivPort1 || invalid == ivPort2)
        return reason::NothingChosen();
    if (invalid == ivSmsPin || invalid == ivSimPin) {
        const QString text = m_c[invalid == ivSmsPin ? eSmspinVanta : eSimpinVanta].Text;
        const QString why = CheckFieldValue(FieldRule(invalid == ivSmsPin ? eSmspinVanta : eSimpinVanta), text);
        return !why.isEmpty() ? why : reason::Pin(text);
    }
    for (const TTextRule& r : kTextRules) {
        if (r.invalid != invalid)
            continue;
        const QString why = CheckFieldValue(FieldRule(r.edit), m_c[r.edit].Text);
        if (!why.isEmpty())
            return why;
        switch (r.rule) {
        case NotEmpty: return reason::NotEmpty();
        case RuleA: return reason::WholeNumberBetween(1, 65535);
        case RuleB: return reason::WholeNumberBetween(0, 65535);
        default: break;
        }
    }
    return reason::Invalid();
}

// Both records start from the defaults, and the port lists and both buttons are closed.
// ResetFrame, SetDeviceType and EnablePortControls then prepare the panel for a kind.
TVantaPanelLogic::TVantaPanelLogic(TAppCore& app) : TPanelControls(vc::kCount, ParentOf), App(app)
{
    m_read = kDefaultSettingsVanta;
    m_new = kDefaultSettingsVanta;
    auto caption = [this](int id, const char* text) { m_c[id].Text = QString::fromUtf8(text); };
    caption(lDevmodeVanta, "Режим работы");
    caption(lApnVanta, "APN (имя точки доступа)");
    caption(lServer1Vanta, "Адрес сервера (Ip-адрес или DNS)");
    caption(lTCPportVanta, "TCP порт");
    caption(lLoginVanta, "Логин для доступа к GPRS");
    caption(lPasswordVanta, "Пароль для доступа к GPRS");
    caption(lKeepaliveVanta, "Время отправки сигнала Keepalive, с");
    caption(lCTimeoutVanta, "Время ожидания подключения, мин");
    caption(lWpwrupVanta, "Время ожидания запуска модема, мс");
    caption(lInittimeVanta, "Время инициализации, мс");
    caption(lPwrdntimeVanta, "Время отключения, мс");
    caption(lActiveportVanta, "Активный порт");
    caption(cbOnOffSmspinVanta, "Вкл./Выкл.");
    caption(lSmspinVanta, "Пин код для Sms-команд (4 симв)");
    caption(cbOnOffSimpinVanta, "Вкл./Выкл.");
    caption(lSimpinVanta, "Пин код для Sim-карты (4 симв)");
    caption(cbOnOffMonitorVanta, "Вкл./Выкл.");
    caption(lOnOffMonitorVanta, "Мониторинг сигнала и Sms");
    caption(lSetPort1Vanta, "Настройки 1-го порта:");
    caption(lSetPort2Vanta, "Настройки 2-го порта:");
    caption(bReadSetVanta, "Определение настроек");
    caption(bWriteSetVanta, "Запись настроек");

    // The position in this list is the mode number: the handler puts ItemIndex into DevMode and
    // compares it with the number read, so 1 is the client mode and 3 the modem. Reordering the
    // items would change the pending value.
    m_c[cbDevmodeVanta].Items = {QString::fromUtf8(kOrvenNet), QStringLiteral("клиент"), QStringLiteral("сервер"),
                                 QString::fromUtf8(kModem)};
    m_c[cbDevmodeVanta].ItemIndex = 0;
    const std::pair<int, int> limits[] = {{eApnVanta, 128},      {eServer1Vanta, 32},  {eTCPportVanta, 5},
                                          {eLoginVanta, 32},     {ePasswordVanta, 32}, {eKeepaliveVanta, 5},
                                          {eCTimeountVanta, 5},  {eWpwrupVanta, 5},    {eInittimeVanta, 5},
                                          {ePwrdntimeVanta, 5},  {eSmspinVanta, 4},    {eSimpinVanta, 4}};
    for (auto [id, max] : limits)
        m_c[id].MaxLength = max;

    QStringList meters;
    // Starts at 1 because the prompt takes position 0 in both lists. A list position is then also
    // the index into MeterTable, which EncoderIndexDevice relies on.
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    m_c[sDevice1Vanta].Items = QStringList{QStringLiteral("Нажать для выбора прибора учета:")} + meters;
    m_c[sDevice2Vanta].Items = QStringList{QStringLiteral("Нажмите для выбора прибора учета:")} + meters;
    for (const TPortControls& p : kPorts) {
        m_c[p.device].ItemIndex = 0;
        // PortShowsRead compares positions in these lists with those the conversion functions
        // give, so the items and their order have to match those functions and the meter table's
        // indexes.
        m_c[p.speed].Items = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
        m_c[p.bits].Items = {"7", "8"};
        m_c[p.stopBits].Items = {"1", "2"};
        m_c[p.parity].Items = {"None", "Odd", "Even"};
        for (int i = 0; i < 4; ++i)
            m_c[p.Lists(i)].Enabled = false;
    }
    m_c[lSetPort2Vanta].Enabled = false;
    m_c[sDevice2Vanta].Enabled = false;
    m_c[bReadSetVanta].Enabled = false;
    m_c[bWriteSetVanta].Enabled = false;
}

// Filters single keys for two edits and lets the others take any key. Text set through SetText
// does not pass here, so the handlers check the whole text.
bool TVantaPanelLogic::KeyAllowed(int editId, QChar key)
{
    if (editId == eApnVanta)
        return IsAllowedKey(key, false);
    if (editId == eKeepaliveVanta)
        return IsAllowedKey(key, true);
    return true;
}

// ---- input --------------------------------------------------------------------------

void TVantaPanelLogic::SetText(int editId, const QString& text)
{
    TUpdate u(*this);
    PutText(editId, text);
}

void TVantaPanelLogic::SetChecked(int boxId, bool on)
{
    TUpdate u(*this);
    PutChecked(boxId, on);
}

void TVantaPanelLogic::SelectItem(int listId, int index)
{
    TUpdate u(*this);
    TVantaControlState& c = m_c[listId];
    // An index outside the list becomes -1, none selected, so the handler does not see a position
    // without an item.
    c.ItemIndex = index >= 0 && index < c.Items.size() ? index : -1;
    RunHandler(listId);
}

// Sets the text and runs the handler in one step. Assigning Text alone would leave the marks and
// the pending value as they were.
void TVantaPanelLogic::PutText(int id, const QString& text)
{
    m_c[id].Text = text;
    RunHandler(id);
}

void TVantaPanelLogic::PutChecked(int id, bool on)
{
    m_c[id].Checked = on;
    RunHandler(id);
}

// Finds the text settings through the table and passes on the row's position, not the control id;
// the rest go by the switch. A control without a handler, such as a label, is passed over.
void TVantaPanelLogic::RunHandler(int id)
{
    for (int i = 0; i < int(std::size(kTextRules)); ++i)
        if (kTextRules[i].edit == id) {
            TextChange(i);
            return;
        }
    switch (id) {
    case cbOnOffSmspinVanta: cbOnOffSmspinVantaChange(); break;
    case eSmspinVanta: eSmspinVantaChange(); break;
    case cbOnOffSimpinVanta: cbOnOffSimpinVantaChange(); break;
    case eSimpinVanta: eSimpinVantaChange(); break;
    case cbOnOffMonitorVanta: cbOnOffMonitorVantaChange(); break;
    case cbDevmodeVanta: cbDevmodeVantaChange(); break;
    case cbActiveportVanta: cbActiveportVantaChange(); break;
    case sDevice1Vanta: sDevice1VantaChange(); break;
    case sDevice2Vanta: sDevice2VantaChange(); break;
    case sSpeed1Vanta:
    case sBit1Vanta:
    case sStopBit1Vanta:
    case sParity1Vanta: advancedSettingsPort1Change(); break;
    case sSpeed2Vanta:
    case sBit2Vanta:
    case sStopBit2Vanta:
    case sParity2Vanta: advancedSettingsPort2Change(); break;
    default: break;
    }
}

// ---- marks --------------------------------------------------------------------------

void TVantaPanelLogic::SetMark(int label, int change, bool on)
{
    m_c[label].Marked = on;
    m_changed[change] = on;
}

void TVantaPanelLogic::UpdateWriteButton() { m_c[bWriteSetVanta].Enabled = CanWrite(); }

// Three things are needed: a meter chosen where one is required, at least one change, and no
// invalid mark. One invalid field therefore holds back the valid changes too.
bool TVantaPanelLogic::CanWrite() const
{
    if (m_c[sDevice1Vanta].ItemIndex == 0)
        return false;
    // 3 is the menu index of the Vanta, as in vanta_device.cpp; the other kinds are not asked for
    // a second meter.
    if (App.SelectedDevice == 3 && m_c[sDevice2Vanta].ItemIndex == 0)
        return false;
    bool any = false;
    for (bool c : m_changed)
        any = any || c;
    for (bool i : m_invalid)
        if (i)
            return false;
    return any;
}

// For this code the port 1 handlers leave m_new.Profile1 as it is, while the change mark still
// follows the lists.
bool TVantaPanelLogic::VantaLRef() const { return App.DetectedDevice() == kDevVantaLRef; }

void TVantaPanelLogic::TextChange(int rule)
{
    TUpdate u(*this);
    const TTextRule& r = kTextRules[rule];
    const QString text = m_c[r.edit].Text;
    // With "80" read, typing "443" sets the mark and the pending value "443"; typing "80" again
    // clears both.
    if (text != m_read.*r.field) {
        SetMark(r.label, r.change, true);
        m_new.*r.field = text;
    } else {
        SetMark(r.label, r.change, false);
        (m_new.*r.field).clear();
    }
    const bool refused = !FieldValueAllowed(FieldRule(r.edit), text);
    // The login and password go with every write, changed or not: a refused
    // value is marked as read too.
    const bool sentAlways = r.change == chLogin || r.change == chPassword;
    // A bad value that came from the device and was not touched stays unmarked and does not block
    // a write, as with an empty TCP port read and shown. Login and password are the exception, and
    // for them only the field rule counts.
    const bool bad = (m_changed[r.change] && (Breaks(r.rule, text) || refused)) || (sentAlways && refused);
    m_invalid[r.invalid] = bad;
    m_c[r.edit].Invalid = bad;
    UpdateWriteButton();
}

// Compares the box with the on/off state read and sets a first mark and pending value, then hands
// over to PinEditChange, which decides again with the text included. The result of that second
// call is what remains.
void TVantaPanelLogic::PinBoxChange(bool sms)
{
    TUpdate u(*this);
    const int box = sms ? cbOnOffSmspinVanta : cbOnOffSimpinVanta;
    const int edit = sms ? eSmspinVanta : eSimpinVanta;
    const int label = sms ? lSmspinVanta : lSimpinVanta;
    const int change = sms ? chSmsPin : chSimPin;
    const QString& state = sms ? m_read.SmsPinState : m_read.SimPinState;
    QString& pending = sms ? m_new.SmsPin : m_new.SimPin;
    const bool on = m_c[box].Checked;
    if ((!on && state == QLatin1String("ENABLED")) || (on && state == QLatin1String("DISABLED"))) {
        SetMark(label, change, true);
        pending = on ? m_c[edit].Text : QStringLiteral("0");
    } else {
        SetMark(label, change, false);
        pending.clear();
    }
    PinEditChange(sms);
}

void TVantaPanelLogic::PinEditChange(bool sms)
{
    TUpdate u(*this);
    const int box = sms ? cbOnOffSmspinVanta : cbOnOffSimpinVanta;
    const int edit = sms ? eSmspinVanta : eSimpinVanta;
    const int label = sms ? lSmspinVanta : lSimpinVanta;
    const int change = sms ? chSmsPin : chSimPin;
    const int invalid = sms ? ivSmsPin : ivSimPin;
    const QString& state = sms ? m_read.SmsPinState : m_read.SimPinState;
    QString& pending = sms ? m_new.SmsPin : m_new.SimPin;
    const bool on = m_c[box].Checked;
    const QString text = m_c[edit].Text;
    // The state is to be switched, or, for the SMS PIN only, it is unknown and the box is on.
    // Switching on needs the PIN, switching off needs "0": with ENABLED read and the box cleared,
    // "0" is pending whatever the edit holds.
    if ((!on && state == QLatin1String("ENABLED")) || (on && state == QLatin1String("DISABLED"))
        || (sms && on && state == QLatin1String("UNKNOWN"))) {
        SetMark(label, change, true);
        pending = on ? text : QStringLiteral("0");
    } else if (on && !text.isEmpty()) {
        // No switch is needed, but a PIN was typed: with ENABLED read, the box on and "4821" in
        // the edit, this is a new PIN. With the edit empty nothing is marked.
        SetMark(label, change, true);
        pending = text;
    } else {
        SetMark(label, change, false);
        pending.clear();
    }
    // The text is checked only when the box is on; when it is off, what is left in the edit does
    // not matter.
    const bool bad = m_changed[change] && on && (VantaPinRefused(text) || !FieldValueAllowed(FieldRule(edit), text));
    m_invalid[invalid] = bad;
    m_c[edit].Invalid = bad;
    UpdateWriteButton();
}

void TVantaPanelLogic::cbOnOffMonitorVantaChange()
{
    TUpdate u(*this);
    const bool on = m_c[cbOnOffMonitorVanta].Checked;
    // Only "0" and "1" can be compared. If anything else was read, the box does not count as
    // changed and nothing is pending for it.
    if ((!on && m_read.Monitor == QLatin1String("1")) || (on && m_read.Monitor == QLatin1String("0"))) {
        SetMark(lOnOffMonitorVanta, chMonitor, true);
        m_new.Monitor = on ? QStringLiteral("1") : QStringLiteral("0");
    } else {
        SetMark(lOnOffMonitorVanta, chMonitor, false);
        m_new.Monitor.clear();
    }
    UpdateWriteButton();
}

void TVantaPanelLogic::cbDevmodeVantaChange()
{
    TUpdate u(*this);
    const TVantaControlState& mode = m_c[cbDevmodeVanta];
    const QString text = mode.ItemIndex >= 0 ? mode.Items.value(mode.ItemIndex) : QString();
    // Taken from the item's text, because the list differs by kind: a Brill's has no modem item.
    // No selection gives an empty text, which is treated like a mode other than modem.
    const bool modem = text == QString::fromUtf8(kModem);
    if (modem) {
        for (int id : {eApnVanta, eServer1Vanta, eLoginVanta, ePasswordVanta, eTCPportVanta, eKeepaliveVanta,
                       eCTimeountVanta, eWpwrupVanta, eInittimeVanta, ePwrdntimeVanta, cbActiveportVanta,
                       cbOnOffSimpinVanta, eSimpinVanta, cbOnOffSmspinVanta, eSmspinVanta, cbOnOffMonitorVanta})
            m_c[id].Enabled = false;
    } else {
        // These five are open in every mode but modem, whatever the kind; the others depend on
        // kind and firmware, so EnableSettingsByType decides them.
        for (int id : {eApnVanta, eServer1Vanta, eLoginVanta, ePasswordVanta, eKeepaliveVanta})
            m_c[id].Enabled = true;
        EnableSettingsByType();
    }
    const int detected = App.DetectedDevice();
    TVantaControlState& active = m_c[cbActiveportVanta];
    // Runs after EnableSettingsByType and has the last word on the active port and the TCP port.
    // Where an active port can be chosen, the first item is selected to begin with.
    if (text == QString::fromUtf8(kOrvenNet) || modem || detected == kDevVantaLite || detected == kDevVantaL) {
        active.ItemIndex = -1;
        active.Enabled = false;
        if (!modem)
            m_c[eTCPportVanta].Enabled = true;
    } else {
        active.ItemIndex = active.Items.isEmpty() ? -1 : 0;
        active.Enabled = true;
        m_c[eTCPportVanta].Enabled = true;
    }
    if (!m_read.DevMode.isEmpty()) {
        // A mode the list does not have (none selected) counts as unchanged.
        if (mode.ItemIndex >= 0 && !SameNumber(mode.ItemIndex, m_read.DevMode)) {
            SetMark(lDevmodeVanta, chDevMode, true);
            m_new.DevMode = QString::number(mode.ItemIndex);
        } else {
            SetMark(lDevmodeVanta, chDevMode, false);
            m_new.DevMode.clear();
        }
    }
    // The selection of the active port may just have changed, and that handler opens the port
    // boxes for it and renews its mark.
    cbActiveportVantaChange();
    UpdateWriteButton();
}

void TVantaPanelLogic::cbActiveportVantaChange()
{
    TUpdate u(*this);
    const int index = m_c[cbActiveportVanta].ItemIndex;
    const int mode = m_c[cbDevmodeVanta].ItemIndex;
    auto port = [this](int p, bool on) {
        m_c[kPorts[p].box].Enabled = on;
        m_c[kPorts[p].caption].Enabled = on;
    };
    // With an active port chosen only its box is open. With none, modem mode opens port 1 alone
    // and any other mode opens both.
    if (index == 0) {
        port(0, true);
        port(1, false);
    } else if (index == 1) {
        port(0, false);
        port(1, true);
    } else if (mode == 3) {
        port(0, true);
        port(1, false);
    } else {
        port(0, true);
        port(1, true);
    }
    // No selection is no choice: it counts as unchanged.
    if ((mode == 1 || mode == 2) && index >= 0 && !m_read.ActivePort.isEmpty()
        && !SameNumber(index + 1, m_read.ActivePort)) {
        // The device counts ports from 1 and the list from 0: with "1" read and the second item
        // chosen, index 1 gives 2, which differs, so "2" is pending.
        SetMark(lActiveportVanta, chActivePort, true);
        m_new.ActivePort = QString::number(index + 1);
    } else {
        SetMark(lActiveportVanta, chActivePort, false);
        m_new.ActivePort.clear();
    }
    UpdateWriteButton();
}

// Brings the four lists into line with the meter picked, then sets the port's change mark, then
// the invalid marks, then the write button; each step uses the result of the ones before.
void TVantaPanelLogic::DeviceChange(int port)
{
    TUpdate u(*this);
    const TPortControls& p = kPorts[port - 1];
    const int index = m_c[p.device].ItemIndex;
    // The last meter in the list is the one with free parameters: its lists are opened for
    // editing, while any other meter brings its presets and keeps them closed.
    const int last = m_c[p.device].Items.size() - 1;
    bool& sync = port == 1 ? SyncMeterType1 : SyncMeterType2;
    if (index != last) {
        EncoderIndexDevice(port, index);
    } else {
        // Keeps ShowReadPort from setting the meter list back to the meter read, which would undo
        // the choice just made; only the four parameters are taken from the read.
        sync = false;
        ShowReadPort(port);
        sync = true;
    }
    bool allSelected = true;
    for (int i = 0; i < 4; ++i)
        allSelected = allSelected && m_c[p.Lists(i)].ItemIndex >= 0;
    m_c[p.caption].Enabled = index > 0 && !App.Link.SelectedPort().isEmpty() && allSelected;
    SetPortListsEnabled(port, index == last);
    // A choice counts as a change when the meter type or the port parameters
    // it brings differ from what the read showed, whatever profile number the
    // device reported (or when it reported none that could be read).
    qint32& pending = port == 1 ? m_new.Profile1 : m_new.Profile2;
    const bool keepPending = port == 1 && VantaLRef();
    if (PortShowsRead(port)) {
        SetMark(p.caption, port == 1 ? chPort1 : chPort2, false);
        if (!keepPending)
            pending = -1;
    } else {
        SetMark(p.caption, port == 1 ? chPort1 : chPort2, true);
        if (!keepPending)
            pending = index;
    }
    CheckPortLists(port);
    UpdateWriteButton();
}

// True when the meter and all four parameters stand as read. The read parameters are turned into
// list positions first, so both sides are compared in one form.
bool TVantaPanelLogic::PortShowsRead(int port) const
{
    const TPortControls& p = kPorts[port - 1];
    const bool one = port == 1;
    return m_c[p.speed].ItemIndex == SpeedToIndex(one ? m_read.Speed1 : m_read.Speed2)
           && m_c[p.bits].ItemIndex == DataBitsToIndex(one ? m_read.DataBits1 : m_read.DataBits2)
           && m_c[p.stopBits].ItemIndex == StopBitsToIndex(one ? m_read.StopBits1 : m_read.StopBits2)
           && m_c[p.parity].ItemIndex == ParityToIndex(one ? m_read.Parity1 : m_read.Parity2)
           && m_c[p.device].ItemIndex == (one ? m_read.MeterIndex1 : m_read.MeterIndex2);
}

// Needs the change mark to be set already: an empty list is an error only in a changed port. A
// meter whose speed preset is outside the list leaves that list at -1, which sets ivPort1 or
// ivPort2 and keeps CanWrite false.
void TVantaPanelLogic::CheckPortLists(int port)
{
    const TPortControls& p = kPorts[port - 1];
    const bool changed = m_changed[port == 1 ? chPort1 : chPort2];
    bool bad = false;
    for (int i = 0; i < 4; ++i) {
        TVantaControlState& list = m_c[p.Lists(i)];
        list.Invalid = changed && list.ItemIndex < 0;
        bad = bad || list.Invalid;
    }
    m_invalid[port == 1 ? ivPort1 : ivPort2] = bad;
}

void TVantaPanelLogic::EncoderIndexDevice(int port, int index)
{
    TUpdate u(*this);
    // Table entry 0 stands in for no selection (-1) and for an index above 100, so the table is
    // not read outside 0 to 100.
    if (index < 0 || index > 100)
        index = 0;
    const TStructSetDevice& e = App.Meters.MeterTable[index];
    const TPortControls& p = kPorts[port - 1];
    const int presets[4] = {e.SpeedIndex, e.DataBitsIndex, e.StopBitsIndex, e.ParityIndex};
    for (int i = 0; i < 4; ++i) {
        TVantaControlState& list = m_c[p.Lists(i)];
        list.ItemIndex = presets[i] >= 0 && presets[i] < list.Items.size() ? presets[i] : -1;
    }
}

// Runs when one of a port's four lists is edited. A difference from the read marks the whole port
// and makes the chosen meter's position the pending profile, as in DeviceChange; the parameters
// themselves are not stored in m_new here.
void TVantaPanelLogic::AdvancedSettingsChange(int port)
{
    TUpdate u(*this);
    const TPortControls& p = kPorts[port - 1];
    const bool one = port == 1;
    if (PortShowsRead(port)) {
        SetMark(p.caption, one ? chPort1 : chPort2, false);
    } else {
        SetMark(p.caption, one ? chPort1 : chPort2, true);
        if (!(one && VantaLRef()))
            (one ? m_new.Profile1 : m_new.Profile2) = m_c[p.device].ItemIndex;
    }
    CheckPortLists(port);
    UpdateWriteButton();
}

void TVantaPanelLogic::EnableSettingsByType()
{
    TUpdate u(*this);
    // working mode, connection wait, TCP port, three times, active port, SIM, SMS, monitoring
    bool on[8];
    // 1 means newer than the reference; 0 and -1 are treated alike here.
    const int fc = m_firmwareCompare;
    switch (App.DetectedDevice()) {
    case kDevVanta: {
        const bool n = fc == 1;
        const bool row[8] = {n, n, n, false, n, n, n, false};
        std::copy(row, row + 8, on);
        break;
    }
    case kDevVantaLite: {
        const bool row[8] = {true, true, true, false, false, fc == 1, true, false};
        std::copy(row, row + 8, on);
        break;
    }
    case kDevVantaL: std::fill(on, on + 8, false); break;
    case kDevVantaLRef: {
        const bool row[8] = {false, false, true, false, false, false, false, false};
        std::copy(row, row + 8, on);
        break;
    }
    case kDevBrill: std::fill(on, on + 8, true); break;
    // An unknown code leaves the controls as they were.
    default: return;
    }
    m_c[cbDevmodeVanta].Enabled = on[0];
    m_c[eCTimeountVanta].Enabled = on[1];
    m_c[eTCPportVanta].Enabled = on[2];
    for (int id : {eWpwrupVanta, eInittimeVanta, ePwrdntimeVanta})
        m_c[id].Enabled = on[3];
    m_c[cbActiveportVanta].Enabled = on[4];
    m_c[cbOnOffSimpinVanta].Enabled = on[5];
    m_c[eSimpinVanta].Enabled = on[5];
    m_c[cbOnOffSmspinVanta].Enabled = on[6];
    m_c[eSmspinVanta].Enabled = on[6];
    m_c[cbOnOffMonitorVanta].Enabled = on[7];
}

// ---- main-window operations -----------------------------------------------------------

void TVantaPanelLogic::SetDeviceType(TDeviceType kind)
{
    // Leaves the panel closed: ShowReadSettings opens the network and port boxes. Controls are set
    // directly, without handlers, so no mark changes here.
    TUpdate u(*this);
    m_type = kind;
    const bool lite = kind == VantaLite;
    m_c[lSetPort1Vanta].Text = kind == Vanta  ? QStringLiteral("Настройки 1-го порта:")
                               : lite         ? QStringLiteral("Настройки порта:")
                                              : QStringLiteral("Настройки порта RS232:");
    m_c[lSetPort2Vanta].Text =
        kind == Brill ? QStringLiteral("Настройки порта RS485:") : QStringLiteral("Настройки 2-го порта:");
    m_c[lSetPort2Vanta].Visible = !lite;
    m_c[pSetPort2Vanta].Visible = !lite;
    QStringList modes{QString::fromUtf8(kOrvenNet), QStringLiteral("клиент"), QStringLiteral("сервер")};
    // The modem goes last, so the numbers 0 to 2 mean the same for each kind and 3 is missing for
    // a Brill.
    if (kind != Brill)
        modes << QString::fromUtf8(kModem);
    m_c[cbDevmodeVanta].Items = modes;
    m_c[cbActiveportVanta].Items = kind == Vanta   ? QStringList{"1", "2"}
                                   : kind == Brill ? QStringList{"RS232", "RS485"}
                                                   : QStringList{};
    m_c[cbDevmodeVanta].ItemIndex = -1;
    m_c[cbActiveportVanta].ItemIndex = -1;
    for (const TPortControls& p : kPorts)
        for (int i = 0; i < 4; ++i)
            m_c[p.Lists(i)].Enabled = false;
    m_c[pNetworkSetVanta].Enabled = false;
    m_c[pSetAllPortsVanta].Enabled = false;
}

// Puts the panel back to its empty state. ResetPorts comes last and sets the lists directly,
// without the handlers, which would compare them with the blank record and could set marks again.
void TVantaPanelLogic::ResetFrame()
{
    TUpdate u(*this);
    ResetHighlights();
    ClearSettings();
    ResetPorts();
}

void TVantaPanelLogic::EnablePortControls()
{
    TUpdate u(*this);
    for (const TPortControls& p : kPorts) {
        m_c[p.device].Enabled = true;
        for (int i = 0; i < 4; ++i)
            m_c[p.Lists(i)].Enabled = true;
    }
    m_c[bReadSetVanta].Enabled = true;
}

void TVantaPanelLogic::DisablePortControls()
{
    TUpdate u(*this);
    for (const TPortControls& p : kPorts) {
        m_c[p.device].Enabled = false;
        for (int i = 0; i < 4; ++i)
            m_c[p.Lists(i)].Enabled = false;
    }
    m_c[bReadSetVanta].Enabled = false;
}

// ---- job operations -----------------------------------------------------------------

void TVantaPanelLogic::LockPanel() { SetLocked(pVanta, App, true); }

void TVantaPanelLogic::UnlockPanel() { SetLocked(pVanta, App, false); }

void TVantaPanelLogic::DisableWriteButton() { SetEnabled({bWriteSetVanta}, false); }

// Opens the button without asking CanWrite; the next UpdateWriteButton call works it out anew.
void TVantaPanelLogic::EnableWriteButton() { SetEnabled({bWriteSetVanta}, true); }

void TVantaPanelLogic::ResetPorts()
{
    TUpdate u(*this);
    for (const TPortControls& p : kPorts) {
        for (int i = 0; i < 4; ++i) {
            m_c[p.Lists(i)].ItemIndex = -1;
            m_c[p.Lists(i)].Invalid = false;
        }
        // Position 0 is the prompt, so CanWrite refuses until a meter is chosen or shown from a
        // read.
        m_c[p.device].ItemIndex = 0;
    }
    m_invalid[ivPort1] = m_invalid[ivPort2] = false;
    DisablePort1Lists();
    DisablePort2Lists();
    m_c[eVersionVanta].Text.clear();
    m_c[eImeiVanta].Text.clear();
}

void TVantaPanelLogic::SetPortListsEnabled(int port, bool on)
{
    TUpdate u(*this);
    const TPortControls& p = kPorts[port - 1];
    for (int i = 0; i < 4; ++i)
        m_c[p.Lists(i)].Enabled = on;
}

// Puts the port's read values into its lists without running handlers, so the caller has to bring
// the marks up to date, as DeviceChange does.
void TVantaPanelLogic::ShowReadPort(int port)
{
    TUpdate u(*this);
    const TPortControls& p = kPorts[port - 1];
    const bool one = port == 1;
    // DeviceChange switches the flag off for its own call; with it on, the meter list follows the
    // read, with -1 for a meter the list does not have.
    if (one ? SyncMeterType1 : SyncMeterType2) {
        const int meter = one ? m_read.MeterIndex1 : m_read.MeterIndex2;
        m_c[p.device].ItemIndex = meter >= 0 && meter < m_c[p.device].Items.size() ? meter : -1;
    }
    // A value with no conversion clears the selection; one the list is too
    // short for (230400 baud) leaves it as it is.
    auto select = [this](int list, int index) {
        if (index < 0)
            m_c[list].ItemIndex = -1;
        else if (index < m_c[list].Items.size())
            m_c[list].ItemIndex = index;
    };
    select(p.speed, SpeedToIndex(one ? m_read.Speed1 : m_read.Speed2));
    select(p.bits, DataBitsToIndex(one ? m_read.DataBits1 : m_read.DataBits2));
    select(p.parity, ParityToIndex(one ? m_read.Parity1 : m_read.Parity2));
    select(p.stopBits, StopBitsToIndex(one ? m_read.StopBits1 : m_read.StopBits2));
}

// Shows m_read in the controls through their handlers, so values as read come out unmarked. The
// order matters: controls are opened by type first, the mode goes before the active port, and the
// boxes open last. The port lists are not filled here; that is ShowReadPort's part.
void TVantaPanelLogic::ShowReadSettings()
{
    TUpdate u(*this);
    ++m_shownReads;
    EnableSettingsByType();
    m_c[eImeiVanta].Text = m_read.ModemId;
    m_c[eVersionVanta].Text = m_read.Version;
    PutText(eApnVanta, m_read.Apn);
    PutText(eKeepaliveVanta, m_read.Keepalive);
    PutText(eServer1Vanta, m_read.Server);
    PutText(eTCPportVanta, m_read.TcpPort);
    PutText(eLoginVanta, m_read.Login);
    PutText(ePasswordVanta, m_read.Password);
    PutText(eCTimeountVanta, m_read.CTimeout);
    PutText(eWpwrupVanta, m_read.Wpwrup);
    PutText(eInittimeVanta, m_read.Inittime);
    PutText(ePwrdntimeVanta, m_read.Pwrdntime);
    // Turns a number read into a list position. With offset 1 and two items, "2" gives 1, while
    // "3" gives 2, past the end, and so -1. Text that is no number also gives -1.
    auto numbered = [](const QString& text, int offset, int count) {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok) - offset;
        return ok && n >= 0 && n < count ? n : -1;
    };
    if (!m_read.DevMode.isEmpty()) {
        m_c[cbDevmodeVanta].ItemIndex = numbered(m_read.DevMode, 0, m_c[cbDevmodeVanta].Items.size());
        cbDevmodeVantaChange();
    }
    // Has to follow the mode handler, which selects the first item by itself. In mode 0 there is
    // no active port, so the value read is not shown.
    if (!m_read.ActivePort.isEmpty() && m_c[cbDevmodeVanta].ItemIndex != 0) {
        m_c[cbActiveportVanta].ItemIndex = numbered(m_read.ActivePort, 1, m_c[cbActiveportVanta].Items.size());
        cbActiveportVantaChange();
    }
    PutChecked(cbOnOffSmspinVanta, m_read.SmsPinState == QLatin1String("ENABLED"));
    PutChecked(cbOnOffSimpinVanta, m_read.SimPinState == QLatin1String("ENABLED"));
    if (m_read.Monitor == QLatin1String("0"))
        PutChecked(cbOnOffMonitorVanta, false);
    else if (m_read.Monitor == QLatin1String("1"))
        PutChecked(cbOnOffMonitorVanta, true);
    m_c[pSetAllPortsVanta].Enabled = true;
    m_c[pNetworkSetVanta].Enabled = true;
}

// Replaces read values by the given pairs of control and value and works the marks out again. A
// changed text without a pair is taken as read and loses its mark. With "net2" typed for the APN
// and the pair "net1", m_read.Apn becomes "net2", then "net1", and TextChange marks the field;
// without the pair it ends unmarked.
void TVantaPanelLogic::ShowHeldControls(const QList<QPair<int, QString>>& held)
{
    TUpdate u(*this);
    for (const TTextRule& r : kTextRules)
        if (m_changed[r.change])
            m_read.*r.field = m_c[r.edit].Text;
    auto state = [](const QString& flag) {
        return flag == QLatin1String("1") ? QStringLiteral("ENABLED")
               : flag == QLatin1String("0") ? QStringLiteral("DISABLED")
                                            : flag;
    };
    for (const auto& [id, value] : held) {
        if (const TTextRule* r = TextRuleOf(id))
            m_read.*r->field = value;
        else if (id == cbOnOffSmspinVanta)
            m_read.SmsPinState = state(value);
        else if (id == cbOnOffSimpinVanta)
            m_read.SimPinState = state(value);
    }
    for (int rule = 0; rule < int(std::size(kTextRules)); ++rule)
        TextChange(rule);
    for (const auto& [id, value] : held)
        if (id == cbOnOffSmspinVanta || id == cbOnOffSimpinVanta)
            PinBoxChange(id == cbOnOffSmspinVanta);
    UpdateWriteButton();
}

// Clears only the highlights. The change marks in m_changed stay until ClearSettings or a handler
// clears them.
void TVantaPanelLogic::ResetHighlights()
{
    TUpdate u(*this);
    for (int id : {lDevmodeVanta, lLoginVanta, lPasswordVanta, lApnVanta, lKeepaliveVanta, lCTimeoutVanta,
                   lTCPportVanta, lInittimeVanta, lWpwrupVanta, lPwrdntimeVanta, lSimpinVanta, lSmspinVanta,
                   lServer1Vanta, lOnOffMonitorVanta, lActiveportVanta, lSetPort1Vanta, lSetPort2Vanta})
        m_c[id].Marked = false;
}

void TVantaPanelLogic::DisablePortPanel()
{
    TUpdate u(*this);
    m_c[pSetAllPortsVanta].Enabled = false;
}

void TVantaPanelLogic::DisableNetworkPanel()
{
    TUpdate u(*this);
    m_c[pNetworkSetVanta].Enabled = false;
}

// The speed goes as the item's text and the rest as list positions, -1 where nothing is selected.
QString TVantaPanelLogic::BuildPortString(int port) const
{
    const TPortControls& p = kPorts[port - 1];
    return BuildMeterPortString(App.Meters, ListText(p.speed), m_c[p.bits].ItemIndex, m_c[p.parity].ItemIndex,
                                m_c[p.stopBits].ItemIndex, m_c[p.device].ItemIndex);
}

int TVantaPanelLogic::MeterListIndex(int port) const { return m_c[kPorts[port - 1].device].ItemIndex; }
int TVantaPanelLogic::MeterListCount(int port) const { return m_c[kPorts[port - 1].device].Items.size(); }

void TVantaPanelLogic::ClearSettings()
{
    TUpdate u(*this);
    // Both records are blanked before a control is touched, so the handlers called below compare
    // with empty values and set no change marks.
    m_read = BlankSettingsVanta();
    m_new = BlankSettingsVanta();
    m_changed.fill(false);
    m_invalid.fill(false);
    for (const TTextRule& r : kTextRules)
        m_c[r.edit].Invalid = false;
    m_c[eSmspinVanta].Invalid = false;
    m_c[eSimpinVanta].Invalid = false;
    for (const TPortControls& p : kPorts)
        for (int i = 0; i < 4; ++i)
            m_c[p.Lists(i)].Invalid = false;
    for (int id : {eApnVanta, eKeepaliveVanta, eServer1Vanta, eTCPportVanta, eLoginVanta, ePasswordVanta,
                   eInittimeVanta, ePwrdntimeVanta, eWpwrupVanta, eCTimeountVanta, eSimpinVanta, eSmspinVanta})
        PutText(id, QString());
    eLoginVantaChange();
    ePasswordVantaChange();
    // The mode handler may select the first active port, so the active port is cleared after it
    // and its own handler is run once more.
    m_c[cbDevmodeVanta].ItemIndex = -1;
    cbDevmodeVantaChange();
    m_c[cbActiveportVanta].ItemIndex = -1;
    cbActiveportVantaChange();
    PutChecked(cbOnOffMonitorVanta, false);
    PutChecked(cbOnOffSimpinVanta, false);
    PutChecked(cbOnOffSmspinVanta, false);
    m_c[eImeiVanta].Text.clear();
    m_c[eVersionVanta].Text.clear();
}

// ---- network-settings file ----------------------------------------------------------

QString TVantaPanelLogic::NetworkSection() { return QString::fromUtf8(kSection); }

TVantaMessage TVantaPanelLogic::SaveNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    // Saves what the controls show, changed or not, rather than the record read. The port
    // parameters are not part of the file.
    return SavePanelSection(fileName, [&](TNetworkIniFile& ini) {
        ini.WriteString(section, QStringLiteral("Apn"), m_c[eApnVanta].Text);
        ini.WriteString(section, QStringLiteral("TCPPort"), m_c[eTCPportVanta].Text);
        ini.WriteString(section, QStringLiteral("eServer"), m_c[eServer1Vanta].Text);
        ini.WriteString(section, QStringLiteral("Password"), m_c[ePasswordVanta].Text);
        ini.WriteString(section, QStringLiteral("Login"), m_c[eLoginVanta].Text);
        ini.WriteString(section, QStringLiteral("Keepalive"), m_c[eKeepaliveVanta].Text);
        ini.WriteString(section, QStringLiteral("Timeout"), m_c[eCTimeountVanta].Text);
        ini.WriteString(section, QStringLiteral("Inittime"), m_c[eInittimeVanta].Text);
        ini.WriteString(section, QStringLiteral("Wpwrup"), m_c[eWpwrupVanta].Text);
        ini.WriteString(section, QStringLiteral("Pwrdntime"), m_c[ePwrdntimeVanta].Text);
        // Lists are saved by the text of the item, which the load looks up again.
        ini.WriteString(section, QStringLiteral("DevMode"), ListText(cbDevmodeVanta));
        ini.WriteString(section, QStringLiteral("Activeport"), ListText(cbActiveportVanta));
        ini.WriteBool(section, QStringLiteral("SMS"), m_c[cbOnOffSmspinVanta].Checked);
        ini.WriteString(section, QStringLiteral("SMSPin"), m_c[eSmspinVanta].Text);
        ini.WriteBool(section, QStringLiteral("SIM"), m_c[cbOnOffSimpinVanta].Checked);
        ini.WriteString(section, QStringLiteral("SIMPin"), m_c[eSimpinVanta].Text);
        ini.WriteBool(section, QStringLiteral("Monitor"), m_c[cbOnOffMonitorVanta].Checked);
        ini.MarkSecrets(section, VantaSettingTable());
    });
}

TVantaMessage TVantaPanelLogic::LoadNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    // Values pass through the handlers, so a loaded value is marked and checked like a typed one.
    // Controls closed by kind, firmware or mode are not filled from the file.
    return LoadPanelSection(fileName, section, QStringLiteral("Информация"), [&](const TNetworkIniFile& ini) {
        TUpdate u(*this);
        auto read = [&](const char* key) { return ini.ReadString(section, QString::fromLatin1(key)); };
        // The mode goes first because its handler opens and closes the controls tested below: a
        // file with the modem mode closes the edits, and their values are then passed over.
        if (IsEnabled(cbDevmodeVanta)) {
            const int index = m_c[cbDevmodeVanta].Items.indexOf(read("DevMode"));
            // A mode this kind does not offer leaves the selection alone, whereas an active port
            // not found below becomes none selected, which counts as unchanged.
            if (index >= 0) {
                m_c[cbDevmodeVanta].ItemIndex = index;
                cbDevmodeVantaChange();
            }
        }
        const std::pair<int, const char*> edits[] = {
            {eApnVanta, "Apn"},           {eTCPportVanta, "TCPPort"},   {eServer1Vanta, "eServer"},
            {ePasswordVanta, "Password"}, {eLoginVanta, "Login"},       {eKeepaliveVanta, "Keepalive"},
            {eCTimeountVanta, "Timeout"}, {eInittimeVanta, "Inittime"}, {eWpwrupVanta, "Wpwrup"},
            {ePwrdntimeVanta, "Pwrdntime"}};
        for (auto [id, key] : edits)
            if (IsEnabled(id))
                PutText(id, read(key));
        if (IsEnabled(cbActiveportVanta)) {
            m_c[cbActiveportVanta].ItemIndex = m_c[cbActiveportVanta].Items.indexOf(read("Activeport"));
            cbActiveportVantaChange();
        }
        // The box goes before the PIN, so the last handler run sees both. With ENABLED read and
        // the box on, a PIN from the file then counts as a new one.
        if (IsEnabled(cbOnOffSmspinVanta)) {
            PutChecked(cbOnOffSmspinVanta, ini.ReadBool(section, QStringLiteral("SMS")));
            PutText(eSmspinVanta, read("SMSPin"));
        }
        if (IsEnabled(cbOnOffSimpinVanta)) {
            PutChecked(cbOnOffSimpinVanta, ini.ReadBool(section, QStringLiteral("SIM")));
            PutText(eSimpinVanta, read("SIMPin"));
        }
        if (IsEnabled(cbOnOffMonitorVanta))
            PutChecked(cbOnOffMonitorVanta, ini.ReadBool(section, QStringLiteral("Monitor")));
    });
}

} // namespace orven
