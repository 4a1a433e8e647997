/*
 * Holds the state of the ASSV030 settings panel as plain control records in m_c and applies the
 * panel's rules to them without a window. Behind the controls stand m_read, the values the device
 * is taken to hold, and m_new, the values waiting to be sent. Input goes through PutText or
 * SelectItem to RunHandler, which picks the control's change rule; the rule compares with m_read,
 * sets the changed and invalid flags and recomputes the write button. ShowReadSettings puts m_read
 * on the controls after a read, and ShowHeld judges pending changes again against newly found
 * values. ResetFrame returns everything to the empty, closed state.
 */
#include "assv030_panel_logic.h"
#include "line_codes.h"
#include "assv030/settings_assv30.h"
#include "shell/settings_ini.h"
#include "shell/text_rules.h"

namespace orven {

using namespace ac;

namespace {

// Used by both save and load, so changing it would cut off files already saved.
// TAssv030Device::IniSection returns the same text.
const char* const kSection = "Network setting ASSV030";
// The order is relied on: sDevice1Assv30Change handles entry 0 as the speed and fills entries 1 to
// 3 from presets listed as data bits, stop bits, parity.
const int kPortLists[4] = {sSpeed1Assv30, sBit1Assv30, sStopBit1Assv30, sParity1Assv30};

// The box that holds each control (-1: none).
int ParentOf(int id)
{
    if (id == pAssv30)
        return -1;
    // Membership is decided by id ranges, so the order of the control ids is part of this rule. A
    // new control placed outside both ranges ends up directly under pAssv30 and is not governed by
    // either inner box.
    if (id > pNetworkSetAssv30 && id < pSetAllPortsAssv30)
        return pNetworkSetAssv30;
    if (id >= sDevice1Assv30 && id <= lParity1Assv30)
        return pSetAllPortsAssv30;
    return pAssv30;
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// See FitAbonentMask: `emptyMask` gives the literals and the free positions.
QString FitMask(const QString& emptyMask, const QString& text, bool padLeftFirstGroup)
{
    QString t = text;
    if (padLeftFirstGroup) {
        // A settings file trims the blanks of the first and the last group.
        const int firstDot = t.indexOf(QLatin1Char('.'));
        if (firstDot >= 0 && firstDot < 3)
            t = QString(3 - firstDot, QLatin1Char(' ')) + t;
    }
    // Blanks lost at the end are put back so that the length can match. An empty text becomes all
    // blanks here and comes out of this function as the empty mask.
    if (t.size() < emptyMask.size())
        t += QString(emptyMask.size() - t.size(), QLatin1Char(' '));
    // The text is kept as it is only if every free position holds a digit or a blank and every
    // literal is in its place. A text longer than the mask fails at once.
    bool layout = t.size() == emptyMask.size();
    for (int i = 0; layout && i < t.size(); ++i) {
        if (emptyMask[i] == QLatin1Char(' '))
            layout = t[i] == QLatin1Char(' ') || IsDigit(t[i]);
        else
            layout = t[i] == emptyMask[i];
    }
    if (layout)
        return t;
    // Anything else goes in as typed keys: its digits, in order, as far as they fit.
    QString out = emptyMask;
    // Works from the original text, not the padded copy. With a mask such as "(   )   ", the text
    // "12345" skips the bracket, fills 123, skips the second bracket and gives "(123)45 ". Digits
    // beyond the last free position are dropped.
    int pos = 0;
    for (QChar c : text) {
        if (!IsDigit(c))
            continue;
        while (pos < out.size() && emptyMask[pos] != QLatin1Char(' '))
            ++pos;
        if (pos >= out.size())
            break;
        out[pos++] = c;
    }
    return out;
}

} // namespace

QString FitAbonentMask(const QString& text) { return FitMask(kAbonentEmptyMask, text, false); }
QString FitAbonServerMask(const QString& text) { return FitMask(kAbonServerEmptyMask, text, true); }

// Fills in captions, length limits and list items directly, without running a change rule, so no
// label is marked and no change is pending after construction. Both records start from the
// defaults.
TAssv030PanelLogic::TAssv030PanelLogic(TAppCore& app) : TPanelControls(ac::kCount, ParentOf), App(app)
{
    m_read = kDefaultSettingsASSV30;
    m_new = kDefaultSettingsASSV30;
    auto caption = [this](int id, const char* text) { m_c[id].Text = QString::fromUtf8(text); };
    caption(Label5, "Настройки сетевого соединения");
    caption(lApnAssv30, "APN (имя точки доступа)");
    caption(lServerAssv30, "Адрес сервера (Ip-адрес)");
    caption(lLoginAssv30, "Логин для доступа к GPRS");
    caption(lPasswordAssv30, "Пароль для доступа к GPRS");
    caption(lKeepaliveAssv30, "Время отправки сигнала Keepalive, с");
    caption(lCTimeoutAssv30, "Время ожидания подключения, мин");
    caption(lAbonentAssv30, "Тел. номер диспетчера");
    caption(lAbonentServerAssv30, "Ip-адрес сервера диспетчера");
    caption(lAbonentTimeAssv30, "Макс. время входящего вызова, (2-30) мин");
    caption(cbOnOffSimpinAssv30, "Вкл./Выкл.");
    caption(lSimpinAssv30, "Пин код для Sim-карты (4 симв)");
    caption(Label6, "Настройки интерфейса");
    caption(lSpeed1Assv30, "Скорость передачи");
    caption(lBit1Assv30, "Биты данных");
    caption(lStopBit1Assv30, "Стоп биты");
    caption(lParity1Assv30, "Чётность");
    caption(Label7, "ВНИМАНИЕ! Убедитесь в правильности серийного номера (S/N) уст-ва!");
    m_c[Label8].Text = QStringLiteral("Если считанный S/N отличается от S/N на крышке уст-ва, то нужно \n"
                                      "заменить его на правильный, чтобы не было совпадений S/N у разных \n"
                                      "уст-в, иначе чтение данных с приборов учета будет невозможно!!!");
    caption(lImeiAssv30, "S/N:");
    caption(lVersionAssv30, "Версия прошивки:");
    caption(bReadSetAssv30, "Определение настроек");
    caption(bWriteSetAssv30, "Запись настроек");
    for (int id : {eApnAssv30, eServerAssv30, eLoginAssv30, ePasswordAssv30})
        m_c[id].MaxLength = kAssv30TextMax;
    for (int id : {eKeepaliveAssv30, eCTimeountAssv30, eAbonentTimeAssv30})
        m_c[id].MaxLength = kAssv30NumberMax;
    m_c[eAbonentAssv30].MaxLength = 16;
    m_c[eAbonentAssv30].Text = kAbonentEmptyMask;
    m_c[eAbonentServerAssv30].MaxLength = 15;
    m_c[eAbonentServerAssv30].Text = kAbonServerEmptyMask;
    m_c[eSimpinAssv30].MaxLength = 4;
    m_c[eImeiAssv30].MaxLength = kAssv30ModemIdMax;
    // Entry 0 is a prompt, not a meter. Since the loop starts at 1, a list index equals the
    // meter's index in MeterTable, and the port rules use it that way.
    QStringList meters{QStringLiteral("Нажать для выбора прибора учета:")};
    for (int i = 1; i < App.Meters.MeterCount; ++i)
        meters << App.Meters.MeterTable[i].Name;
    m_c[sDevice1Assv30].Items = meters;
    m_c[sDevice1Assv30].ItemIndex = 0;
    // Speeds are looked up by their decimal text, so each item must be written exactly as
    // QString::number gives it.
    m_c[sSpeed1Assv30].Items = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    // The item order of this list and the next two is fixed by ShowReadPort, which takes data bits
    // minus 7, stop bits minus 1, and None, Odd, Even as 0, 1, 2.
    m_c[sBit1Assv30].Items = {"7", "8"};
    m_c[sStopBit1Assv30].Items = {"1", "2"};
    m_c[sParity1Assv30].Items = {"None", "Odd", "Even"};
    for (int id : kPortLists)
        m_c[id].Enabled = false;
    m_c[bWriteSetAssv30].Enabled = false;
}

// ---- input --------------------------------------------------------------------------

void TAssv030PanelLogic::SetText(int editId, const QString& text)
{
    // Lives until the method returns, so the new text and everything its rule alters fall within
    // one update.
    TUpdate u(*this);
    PutText(editId, text);
}

void TAssv030PanelLogic::SetChecked(int boxId, bool on)
{
    TUpdate u(*this);
    m_c[boxId].Checked = on;
    // The PIN box is the one check box with a rule; for another id only the state is stored.
    if (boxId == cbOnOffSimpinAssv30)
        cbOnOffSimpinAssv30Change();
}

void TAssv030PanelLogic::SelectItem(int listId, int index)
{
    TUpdate u(*this);
    TAssv30ControlState& c = m_c[listId];
    // An index outside the list clears the selection instead of being stored, and the rule still
    // runs.
    c.ItemIndex = index >= 0 && index < c.Items.size() ? index : -1;
    RunHandler(listId);
}

// Stores a text and runs its rule. The two masked edits are brought into mask form first, so their
// rules compare like with like. MaxLength is not applied here, and the callers hold the TUpdate.
void TAssv030PanelLogic::PutText(int id, const QString& text)
{
    if (id == eAbonentAssv30)
        m_c[id].Text = FitAbonentMask(text);
    else if (id == eAbonentServerAssv30)
        m_c[id].Text = FitAbonServerMask(text);
    else
        m_c[id].Text = text;
    RunHandler(id);
}

// Links each control to its rule. An edit without a case here would accept text but never set a
// changed or invalid flag, so a new input needs its own entry.
void TAssv030PanelLogic::RunHandler(int id)
{
    switch (id) {
    case eApnAssv30: eApnAssv30Change(); break;
    case eServerAssv30: eServerAssv30Change(); break;
    case eLoginAssv30: eLoginAssv30Change(); break;
    case ePasswordAssv30: ePasswordAssv30Change(); break;
    case eKeepaliveAssv30: eKeepaliveAssv30Change(); break;
    case eCTimeountAssv30: eCTimeountAssv30Change(); break;
    case eImeiAssv30: eImeiAssv30Change(); break;
    case eAbonentAssv30: eAbonentAssv30Change(); break;
    case eAbonentServerAssv30: eAbonentServerAssv30Change(); break;
    case eAbonentTimeAssv30: eAbonentTimeAssv30Change(); break;
    case eSimpinAssv30: eSimpinAssv30Change(); break;
    case cbOnOffSimpinAssv30: cbOnOffSimpinAssv30Change(); break;
    case sDevice1Assv30: sDevice1Assv30Change(); break;
    case sSpeed1Assv30:
    case sBit1Assv30:
    case sStopBit1Assv30:
    case sParity1Assv30: advancedSettingsChange(); break;
    default: break;
    }
}

// Codes below 32 are let through so that control keys such as backspace (8) keep working; of the
// printable keys only digits pass.
bool TAssv030PanelLogic::eAbonentAssv30KeyPress(QChar key) { return key.unicode() < 32 || IsDigit(key); }

// ---- change rules -------------------------------------------------------------------

bool TAssv030PanelLogic::Compare(int edit, int label, const QString& read, bool& changed, QString& pending)
{
    // An empty pending value goes with an unchanged field. If "net" was read and "net2" is typed,
    // the label is marked and "net2" is pending; typing "net" again clears both.
    const QString& text = m_c[edit].Text;
    changed = text != read;
    m_c[label].Marked = changed;
    pending = changed ? text : QString();
    return changed;
}

// Brings m_read up to what the device is now found to hold, for the fields flagged in `changed`
// only, and leaves the typed texts alone. If "b" was read and "a" is typed, a held "a" ends the
// change, while a held "b" leaves it marked and pending.
void TAssv030PanelLogic::ShowHeld(const TSettingsASSV30& held, const TAssv30Changes& changed)
{
    TUpdate u(*this);
    // The edits, each judged again by its own rule against what the device
    // holds; then the port with its meter type.
    const struct {
        int Edit;
        QString TSettingsASSV30::*Value;
        bool TAssv30Changes::*Changed;
    } edits[] = {
        {eImeiAssv30, &TSettingsASSV30::ModemId, &TAssv30Changes::ModemIdChanged},
        {eApnAssv30, &TSettingsASSV30::Apn, &TAssv30Changes::ApnChanged},
        {eKeepaliveAssv30, &TSettingsASSV30::Keepalive, &TAssv30Changes::KeepaliveChanged},
        {eServerAssv30, &TSettingsASSV30::Server, &TAssv30Changes::ServerChanged},
        {eLoginAssv30, &TSettingsASSV30::Login, &TAssv30Changes::LoginChanged},
        {ePasswordAssv30, &TSettingsASSV30::Password, &TAssv30Changes::PasswordChanged},
        {eCTimeountAssv30, &TSettingsASSV30::CTimeout, &TAssv30Changes::CTimeoutChanged},
        {eAbonentAssv30, &TSettingsASSV30::Abonent, &TAssv30Changes::AbonentChanged},
        {eAbonentServerAssv30, &TSettingsASSV30::AbonServer, &TAssv30Changes::AbonServerChanged},
        {eAbonentTimeAssv30, &TSettingsASSV30::AbonTime, &TAssv30Changes::AbonTimeChanged},
    };
    for (const auto& e : edits)
        if (changed.*e.Changed) {
            // Must come before the rule runs, because the rule compares the edit with m_read.
            m_read.*e.Value = held.*e.Value;
            RunHandler(e.Edit);
        }
    // A PIN typed stays a change: the rule runs again only for a state found otherwise.
    if (changed.SimPinChanged && (held.SimPinState == QLatin1String("ENABLED")) != m_c[cbOnOffSimpinAssv30].Checked) {
        // Example: the box is ticked but the device holds DISABLED. The rule then sees a ticked
        // box against a disabled state and keeps the PIN pending. With a held ENABLED the two
        // agree and this step is skipped.
        m_read.SimPinState = held.SimPinState;
        eSimpinAssv30Change();
    }
    if (changed.PortChanged) {
        m_read.Speed = held.Speed;
        m_read.DataBits = held.DataBits;
        m_read.StopBits = held.StopBits;
        m_read.Parity = held.Parity;
        m_read.Profile = held.Profile;
        const bool free = m_c[sDevice1Assv30].ItemIndex == MeterListCount() - 1;
        // The last list entry is the free configuration, for which the device is expected to hold
        // kAssv30FreeProfile rather than the list index. For a listed meter the expected profile
        // is the one sDevice1Assv30Change left in m_new.
        const bool profileHeld = held.Profile == (free ? QString::number(kAssv30FreeProfile) : m_new.Profile);
        // When the profile was not taken over, -1 differs from whatever entry is selected, so
        // PortShowsRead fails and the port remains a pending change even if speed and format
        // agree.
        m_read.MeterIndex = profileHeld ? m_c[sDevice1Assv30].ItemIndex : -1;
        advancedSettingsChange();
    }
    UpdateWriteButton();
}

// Last step of the edit rules. The flag blocks writing and the control's own mark shows it.
// Compare has to run before this, since the write button is recomputed here from both the changed
// and the invalid flags.
void TAssv030PanelLogic::ShowInvalid(int edit, bool& mark, bool invalid)
{
    mark = invalid;
    m_c[edit].Invalid = invalid;
    UpdateWriteButton();
}

void TAssv030PanelLogic::eApnAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eApnAssv30, lApnAssv30, m_read.Apn, m_changed.ApnChanged, m_new.Apn);
    const QString& t = m_c[eApnAssv30].Text;
    // An empty or refused name counts as invalid only once it differs from the value read, so a
    // device that came with an empty one can still have its other settings written.
    ShowInvalid(eApnAssv30, m_invalid.ApnInvalid, changed && (t.isEmpty() || !CheckAssv30Value("Apn", t).isEmpty()));
}

void TAssv030PanelLogic::eServerAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eServerAssv30, lServerAssv30, m_read.Server, m_changed.ServerChanged, m_new.Server);
    const QString& t = m_c[eServerAssv30].Text;
    ShowInvalid(eServerAssv30, m_invalid.ServerInvalid,
                changed && (t.isEmpty() || !CheckAssv30Value("Server", t).isEmpty()));
}

void TAssv030PanelLogic::eLoginAssv30Change()
{
    TUpdate u(*this);
    Compare(eLoginAssv30, lLoginAssv30, m_read.Login, m_changed.LoginChanged, m_new.Login);
    // Sent with every write, changed or not: a refused value is marked as read too.
    ShowInvalid(eLoginAssv30, m_invalid.LoginInvalid, !CheckAssv30Value("Login", m_c[eLoginAssv30].Text).isEmpty());
}

void TAssv030PanelLogic::ePasswordAssv30Change()
{
    TUpdate u(*this);
    Compare(ePasswordAssv30, lPasswordAssv30, m_read.Password, m_changed.PasswordChanged, m_new.Password);
    // Sent with every write, changed or not: a refused value is marked as read too.
    ShowInvalid(ePasswordAssv30, m_invalid.PasswordInvalid,
                !CheckAssv30Value("Password", m_c[ePasswordAssv30].Text).isEmpty());
}

void TAssv030PanelLogic::eKeepaliveAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eKeepaliveAssv30, lKeepaliveAssv30, m_read.Keepalive, m_changed.KeepaliveChanged,
                                 m_new.Keepalive);
    const QString& t = m_c[eKeepaliveAssv30].Text;
    qint32 v = 0;
    // The upper limit is checked on the parsed number: 70000 is refused. Zero is not excluded by
    // this line, unlike in the connection timeout's rule.
    const bool ok = CheckAssv30Value("Keepalive", t).isEmpty() && IsDecimalInteger(t, &v) && v <= 65535;
    ShowInvalid(eKeepaliveAssv30, m_invalid.KeepaliveInvalid, changed && !ok);
}

void TAssv030PanelLogic::eCTimeountAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eCTimeountAssv30, lCTimeoutAssv30, m_read.CTimeout, m_changed.CTimeoutChanged,
                                 m_new.CTimeout);
    const QString& t = m_c[eCTimeountAssv30].Text;
    qint32 v = 0;
    // Same limit as for keepalive, with zero refused as well. A zero that was read and left alone
    // does not block a write, because the result counts only for a changed value.
    const bool ok = CheckAssv30Value("CTimeout", t).isEmpty() && IsDecimalInteger(t, &v) && v <= 65535 && v != 0;
    ShowInvalid(eCTimeountAssv30, m_invalid.CTimeoutInvalid, changed && !ok);
}

void TAssv030PanelLogic::eImeiAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eImeiAssv30, lImeiAssv30, m_read.ModemId, m_changed.ModemIdChanged, m_new.ModemId);
    const QString& t = m_c[eImeiAssv30].Text;
    // "0" is invalid even when it is exactly what was read, so writing stays blocked until a real
    // number is entered. The other two conditions apply to a changed value only.
    ShowInvalid(eImeiAssv30, m_invalid.ModemIdInvalid,
                (t.isEmpty() && changed) || t == QLatin1String("0")
                    || (changed && !CheckAssv30Value("ModemId", t).isEmpty()));
}

void TAssv030PanelLogic::eAbonentAssv30Change()
{
    TUpdate u(*this);
    const QString& t = m_c[eAbonentAssv30].Text;
    // The check comes first here: a partly typed number is invalid whether changed or not.
    const bool invalid = !AbonentMaskValid(t) || !CheckAssv30Value("Abonent", t).isEmpty();
    // The value read is compared as the mask shows it (an empty value as the empty mask).
    Compare(eAbonentAssv30, lAbonentAssv30, AbonentMaskText(m_read.Abonent), m_changed.AbonentChanged, m_new.Abonent);
    ShowInvalid(eAbonentAssv30, m_invalid.AbonentInvalid, invalid);
}

void TAssv030PanelLogic::eAbonentServerAssv30Change()
{
    TUpdate u(*this);
    Compare(eAbonentServerAssv30, lAbonentServerAssv30, AbonServerMaskText(m_read.AbonServer),
            m_changed.AbonServerChanged, m_new.AbonServer);
    // Validity does not depend on a change here, so an over-long address that ShowReadSettings
    // shows unmasked is marked invalid although it equals the value read.
    const QString& t = m_c[eAbonentServerAssv30].Text;
    ShowInvalid(eAbonentServerAssv30, m_invalid.AbonServerInvalid,
                !AbonServerMaskValid(t) || !CheckAssv30Value("AbonServer", t).isEmpty());
}

void TAssv030PanelLogic::eAbonentTimeAssv30Change()
{
    TUpdate u(*this);
    const bool changed = Compare(eAbonentTimeAssv30, lAbonentTimeAssv30, m_read.AbonTime, m_changed.AbonTimeChanged,
                                 m_new.AbonTime);
    const QString& t = m_c[eAbonentTimeAssv30].Text;
    qint32 v = 0;
    // Both ends are allowed: 2 and 30 pass, 1 and 31 do not.
    const bool ok = CheckAssv30Value("AbonTime", t).isEmpty() && IsDecimalInteger(t, &v) && v >= 2 && v <= 30;
    ShowInvalid(eAbonentTimeAssv30, m_invalid.AbonTimeInvalid, changed && !ok);
}

void TAssv030PanelLogic::eSimpinAssv30Change()
{
    TUpdate u(*this);
    const bool c = m_c[cbOnOffSimpinAssv30].Checked;
    const QString& s = m_read.SimPinState;
    const QString& pin = m_c[eSimpinAssv30].Text;
    // With the box ticked, it is a change if the PIN was read as disabled or unknown, or if a PIN
    // has been typed. With the box clear, it is a change only if the PIN was read as ENABLED. So
    // ticked, ENABLED and an empty edit means nothing to send, and so does a PIN typed while the
    // box is clear and the state is DISABLED.
    const bool changed = (c && (s == QLatin1String("DISABLED") || s == QLatin1String("UNKNOWN")))
                         || (c && !pin.isEmpty()) || (!c && s == QLatin1String("ENABLED"));
    m_c[lSimpinAssv30].Marked = changed;
    m_changed.SimPinChanged = changed;
    // A cleared box is passed on as "0" in place of a PIN; no change leaves the value empty.
    m_new.SimPin = changed ? (c ? pin : QStringLiteral("0")) : QString();
    // The typed PIN is judged only while the box is ticked, so leftover text cannot block
    // switching the PIN off.
    const bool invalid = changed && c
                         && (PinRefused(pin) || !CheckAssv30Value("SimPin", pin).isEmpty());
    ShowInvalid(eSimpinAssv30, m_invalid.SimPinInvalid, invalid);
}

void TAssv030PanelLogic::cbOnOffSimpinAssv30Change()
{
    // The box's own part of the rule is the same rule: its outcome decides.
    eSimpinAssv30Change();
}

// Finds the list entry for a speed given as text: "9600" gives 5, while "14400" and text that is
// not a number give -1.
int TAssv030PanelLogic::SpeedItem(const QString& speed) const
{
    qint32 v = 0;
    if (!IsDecimalInteger(speed, &v))
        return -1;
    return m_c[sSpeed1Assv30].Items.indexOf(QString::number(v));
}

void TAssv030PanelLogic::sDevice1Assv30Change()
{
    TUpdate u(*this);
    // Choosing a meter also decides the port: a listed meter brings its own presets, and the last
    // entry, the free configuration, starts from the port that was read and opens the lists for
    // editing.
    const int index = m_c[sDevice1Assv30].ItemIndex;
    const bool free = index == MeterListCount() - 1;
    if (free) {
        // Without this, ShowReadPort would also put the meter type back to the one read and undo
        // the choice being handled. It is switched on again right after the call.
        SyncMeterType = false;
        ShowReadPort();
        SyncMeterType = true;
    } else {
        // No selection (-1) and indexes above 100 fall back to table entry 0, which keeps the
        // access within the checked range.
        const TStructSetDevice& e = App.Meters.MeterTable[index >= 0 && index <= 100 ? index : 0];
        // A preset speed missing from the list gives -1, which leaves the list without a
        // selection.
        m_c[sSpeed1Assv30].ItemIndex = m_c[sSpeed1Assv30].Items.indexOf(QString::number(e.Speed));
        const int presets[3] = {e.DataBitsIndex, e.StopBitsIndex, e.ParityIndex};
        for (int i = 1; i < 4; ++i) {
            TAssv30ControlState& list = m_c[kPortLists[i]];
            // A data bits preset of 1 selects "8"; a preset outside its list clears the selection
            // instead of pointing past the items.
            list.ItemIndex = presets[i - 1] >= 0 && presets[i - 1] < list.Items.size() ? presets[i - 1] : -1;
        }
    }
    bool allSelected = true;
    for (int id : kPortLists)
        allSelected = allSelected && m_c[id].ItemIndex >= 0;
    // The heading is enabled only with a real meter chosen (not the prompt at 0), a port selected
    // in the link and a selection in all four lists.
    m_c[Label6].Enabled = index > 0 && !App.Link.SelectedPort().isEmpty() && allSelected;
    SetPortListsEnabled(free);
    // A choice is a change when the meter type or the port parameters it
    // brings differ from what the read showed, whatever profile the device
    // reported (or when it reported none that could be read).
    const bool same = PortShowsRead();
    qint32 p = -1;
    const bool numbered = !m_read.Profile.isEmpty() && IsDecimalInteger(m_read.Profile, &p);
    m_c[Label6].Marked = !same;
    // Plain asks for more than an unchanged port: the profile the device reported must also be a
    // number equal to the chosen index.
    m_c[Label6].Plain = same && numbered && index == p;
    m_changed.PortChanged = !same;
    if (same)
        m_new.Profile.clear();
    else
        m_new.Profile = QString::number(index);
    // Needed here because this rule sets PortChanged itself and does not pass through ShowInvalid.
    UpdateWriteButton();
}

// Tells whether the five lists match m_read, meter type included, so the same speed and format
// under another meter still counts as a change. Data bits or stop bits that were read as something
// other than a number make the answer false.
bool TAssv030PanelLogic::PortShowsRead() const
{
    qint32 bits = 0, stop = 0;
    // Each number is parsed to the left of the && that uses it; reordering these terms would
    // compare against the initial 0.
    return m_c[sSpeed1Assv30].ItemIndex == SpeedItem(m_read.Speed) && IsDecimalInteger(m_read.DataBits, &bits)
           && m_c[sBit1Assv30].ItemIndex == DataBitsToIndex(bits) && IsDecimalInteger(m_read.StopBits, &stop)
           && m_c[sStopBit1Assv30].ItemIndex == StopBitsToIndex(stop)
           && m_c[sParity1Assv30].ItemIndex == ParityToIndex(m_read.Parity)
           && m_c[sDevice1Assv30].ItemIndex == m_read.MeterIndex;
}

// Rule for the four port lists, also used by ShowHeld. It judges the port again but leaves
// m_new.Profile as the meter choice set it.
void TAssv030PanelLogic::advancedSettingsChange()
{
    TUpdate u(*this);
    const bool same = PortShowsRead();
    m_changed.PortChanged = !same;
    m_c[Label6].Marked = !same;
    m_c[Label6].Plain = false;
    UpdateWriteButton();
}

// Writing needs at least one change and no invalid field. Index 0 is the prompt and blocks it, but
// -1 does not: a device whose meter type is not in the list can still have its network settings
// written.
bool TAssv030PanelLogic::CanWrite() const
{
    return m_c[sDevice1Assv30].ItemIndex != 0 && m_changed.Any() && !m_invalid.Any();
}

void TAssv030PanelLogic::UpdateWriteButton()
{
    TUpdate u(*this);
    m_c[bWriteSetAssv30].Enabled = CanWrite();
}

// ---- operations ---------------------------------------------------------------------

void TAssv030PanelLogic::ResetFrame()
{
    TUpdate u(*this);
    ClearSettings();
    // Must follow ClearSettings, whose PutText calls run the rules and can mark labels again.
    ResetHighlights();
    for (int id : kPortLists)
        m_c[id].ItemIndex = -1;
    m_c[sDevice1Assv30].ItemIndex = 0;
    SetPortListsEnabled(false);
    m_c[eImeiAssv30].Text.clear();
    m_c[eVersionAssv30].Text.clear();
    // What the main window does when it shows this panel.
    m_c[pNetworkSetAssv30].Enabled = false;
    m_c[pSetAllPortsAssv30].Enabled = false;
}

void TAssv030PanelLogic::ClearSettings()
{
    TUpdate u(*this);
    // The records are reset before the edits, so the rules run by PutText compare the emptied
    // controls with the defaults and not with the previous device's values.
    m_read = kDefaultSettingsASSV30;
    m_new = kDefaultSettingsASSV30;
    for (int id : {eApnAssv30, eKeepaliveAssv30, eServerAssv30, eLoginAssv30, ePasswordAssv30, eCTimeountAssv30,
                   eSimpinAssv30, eAbonentAssv30, eAbonentServerAssv30, eAbonentTimeAssv30})
        PutText(id, QString());
    m_c[eImeiAssv30].Text.clear();
    m_c[eVersionAssv30].Text.clear();
    // Cleared after the edits on purpose: emptying a field whose default is not empty, or whose
    // rule refuses an empty text, has just raised its flags. The loop below does the same for the
    // marks on the controls.
    m_changed = TAssv30Changes{};
    m_invalid = TAssv30Invalids{};
    for (int id = 0; id < kCount; ++id)
        m_c[id].Invalid = false;
    UpdateWriteButton();
}

// Removes marks only. The changed and invalid flags are untouched, so on its own this does not
// cancel a pending change.
void TAssv030PanelLogic::ResetHighlights()
{
    TUpdate u(*this);
    for (int id : {lLoginAssv30, lPasswordAssv30, lApnAssv30, lKeepaliveAssv30, lCTimeoutAssv30, lSimpinAssv30,
                   lServerAssv30, lAbonentAssv30, lAbonentServerAssv30, lAbonentTimeAssv30})
        m_c[id].Marked = false;
    m_c[Label6].Marked = false;
    m_c[Label6].Plain = false;
}

// Opens the four port lists whatever meter is selected; the next meter choice closes them again
// unless it is the free configuration.
void TAssv030PanelLogic::EnablePortControls() { SetEnabled({sDevice1Assv30, sSpeed1Assv30, sBit1Assv30, sStopBit1Assv30, sParity1Assv30, bReadSetAssv30}, true); }

void TAssv030PanelLogic::DisablePortControls() { SetEnabled({sDevice1Assv30, sSpeed1Assv30, sBit1Assv30, sStopBit1Assv30, sParity1Assv30, bReadSetAssv30}, false); }

void TAssv030PanelLogic::SetPortListsEnabled(bool on) { SetEnabled({sSpeed1Assv30, sBit1Assv30, sStopBit1Assv30, sParity1Assv30}, on); }

void TAssv030PanelLogic::LockPanel() { SetLocked(pAssv30, App, true); }

void TAssv030PanelLogic::UnlockPanel() { SetLocked(pAssv30, App, false); }

// Holds only until a change rule runs: the flags are not altered, and UpdateWriteButton sets the
// button from them again.
void TAssv030PanelLogic::DisableWriteButton() { SetEnabled({bWriteSetAssv30}, false); }

// Puts the port that was read on the lists without running a rule, since the meter rule itself
// calls it. The changed flags are therefore not updated here.
void TAssv030PanelLogic::ShowReadPort()
{
    TUpdate u(*this);
    if (SyncMeterType)
        m_c[sDevice1Assv30].ItemIndex
            = m_read.MeterIndex >= 0 && m_read.MeterIndex < MeterListCount() ? m_read.MeterIndex : -1;
    // Texts that are not numbers leave no selection (the read job ends on them first).
    m_c[sSpeed1Assv30].ItemIndex = SpeedItem(m_read.Speed);
    qint32 v = 0;
    // The range test keeps the index within the two items: "8" gives 1, while "9" or text gives
    // -1. Stop bits follow the same pattern from 1.
    m_c[sBit1Assv30].ItemIndex = IsDecimalInteger(m_read.DataBits, &v) && (v == 7 || v == 8) ? v - 7 : -1;
    m_c[sStopBit1Assv30].ItemIndex = IsDecimalInteger(m_read.StopBits, &v) && (v == 1 || v == 2) ? v - 1 : -1;
    // Lower-casing lets the short and long forms match in either case: "N" and "None" both select
    // item 0.
    const QString parity = m_read.Parity.toLower();
    m_c[sParity1Assv30].ItemIndex = parity == QLatin1String("n") || parity == QLatin1String("none")   ? 0
                                    : parity == QLatin1String("o") || parity == QLatin1String("odd")  ? 1
                                    : parity == QLatin1String("e") || parity == QLatin1String("even") ? 2
                                                                                                      : -1;
}

// Shows m_read on the network edits through PutText, so each rule runs against the very value it
// is given and earlier change marks go away. The port lists are not touched; ShowReadPort fills
// those.
void TAssv030PanelLogic::ShowReadSettings()
{
    TUpdate u(*this);
    PutText(eApnAssv30, m_read.Apn);
    PutText(eImeiAssv30, m_read.ModemId);
    m_c[eVersionAssv30].Text = m_read.Version;
    PutText(eKeepaliveAssv30, m_read.Keepalive);
    PutText(eServerAssv30, m_read.Server);
    PutText(eLoginAssv30, m_read.Login);
    PutText(eCTimeountAssv30, m_read.CTimeout);
    PutText(ePasswordAssv30, m_read.Password);
    PutText(eAbonentTimeAssv30, m_read.AbonTime);
    if (m_read.AbonServer.size() > kAbonServerEmptyMask.size()) {
        // An address the mask cannot hold (a group of four digits) is shown as
        // read: invalid, not refilled into the mask as a change.
        m_c[eAbonentServerAssv30].Text = m_read.AbonServer;
        RunHandler(eAbonentServerAssv30);
    } else {
        PutText(eAbonentServerAssv30, m_read.AbonServer);
    }
    PutText(eAbonentAssv30, m_read.Abonent);
    // Set before the rule runs, which reads the box. A state other than ENABLED, UNKNOWN included,
    // shows as a clear box.
    m_c[cbOnOffSimpinAssv30].Checked = m_read.SimPinState == QLatin1String("ENABLED");
    eSimpinAssv30Change();
    m_c[pNetworkSetAssv30].Enabled = true;
    m_c[pSetAllPortsAssv30].Enabled = true;
    // OpenWithoutDevice reads this count to tell whether the panel has been filled yet.
    ++m_shownReads;
}

void TAssv030PanelLogic::DisablePortPanel()
{
    TUpdate u(*this);
    m_c[pSetAllPortsAssv30].Enabled = false;
}

void TAssv030PanelLogic::DisableNetworkPanel()
{
    TUpdate u(*this);
    m_c[pNetworkSetAssv30].Enabled = false;
}

QString TAssv030PanelLogic::BuildPortString() const
{
    // Speed is passed as the list's text, the rest as list indexes, with parity before stop bits.
    return BuildMeterPortString(App.Meters, ListText(sSpeed1Assv30), m_c[sBit1Assv30].ItemIndex,
                                m_c[sParity1Assv30].ItemIndex, m_c[sStopBit1Assv30].ItemIndex,
                                m_c[sDevice1Assv30].ItemIndex);
}

// ---- pop-up menu --------------------------------------------------------------------

TAssv30Message TAssv030PanelLogic::SaveNetworkSettings(const QString& fileName)
{
    // The edits are saved as they stand, without looking at the invalid flags. The serial number,
    // the meter type and the port are not among the keys.
    const QString section = QString::fromUtf8(kSection);
    return SavePanelSection(fileName, [&](TSettingsIniFile& ini) {
        // Some keys differ from the field names used elsewhere, such as "Timeout" for CTimeout.
        // LoadNetworkSettings repeats these names, so a key has to be changed in both places.
        const QPair<const char*, int> keys[] = {
            {"Apn", eApnAssv30},           {"Server", eServerAssv30},          {"Password", ePasswordAssv30},
            {"Login", eLoginAssv30},       {"Keepalive", eKeepaliveAssv30},    {"Timeout", eCTimeountAssv30},
            {"Abonent", eAbonentAssv30},   {"AbonentTime", eAbonentTimeAssv30}, {"AbonentServer", eAbonentServerAssv30}};
        for (const auto& [key, id] : keys)
            ini.WriteString(section, QLatin1String(key), m_c[id].Text);
        ini.WriteBool(section, QStringLiteral("SIM"), m_c[cbOnOffSimpinAssv30].Checked);
        ini.WriteString(section, QStringLiteral("SIMPin"), m_c[eSimpinAssv30].Text);
        ini.MarkSecrets(section, Assv30SettingTable());
    });
}

TAssv30Message TAssv030PanelLogic::LoadNetworkSettings(const QString& fileName)
{
    const QString section = QString::fromUtf8(kSection);
    return LoadPanelSection(fileName, section, QString(), [&](const TSettingsIniFile& ini) {
        TUpdate u(*this);
        // Loaded values take the same path as typed ones, and m_read is left alone. Whatever
        // differs from the device therefore becomes a pending change, and a refused value is
        // marked invalid.
        auto load = [&](const char* key, int id) { PutText(id, ini.ReadString(section, QLatin1String(key))); };
        load("Apn", eApnAssv30);
        load("Server", eServerAssv30);
        load("Password", ePasswordAssv30);
        load("Login", eLoginAssv30);
        load("Keepalive", eKeepaliveAssv30);
        load("Timeout", eCTimeountAssv30);
        // The box is set before the PIN is loaded, so the rule's last run, started by "SIMPin",
        // sees both values from the file.
        m_c[cbOnOffSimpinAssv30].Checked = ini.ReadBool(section, QStringLiteral("SIM"));
        cbOnOffSimpinAssv30Change();
        load("SIMPin", eSimpinAssv30);
        load("Abonent", eAbonentAssv30);
        load("AbonentTime", eAbonentTimeAssv30);
        load("AbonentServer", eAbonentServerAssv30);
    });
}

} // namespace orven
