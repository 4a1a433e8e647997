/*
 * Holds the fixed knowledge about the device's settings: starting records, input rules for single
 * values, the table describing the settings, the port string's format and the reference firmware
 * versions. VantaValueRule feeds both CheckVantaValue and the rows of the table, so a limit
 * changed there reaches both. The only state that changes at run time is the stored firmware
 * version, kept behind a lock. CompareFirmware does not read that stored version but judges the
 * one passed to it.
 */
#include "settings_vanta.h"
#include "shell/detect.h"
#include <QRegularExpression>
#include <QStringList>

namespace orven {

const TSettingsVanta kDefaultSettingsVanta{};

// Starts from the struct's own initial values and zeroes the seven numbers of each port. Members
// outside the list keep their initial values, so a port number added to the struct has to join the
// list if it must be 0 here.
TSettingsVanta BlankSettingsVanta()
{
    TSettingsVanta s;
    for (qint32* n : {&s.MeterIndex1, &s.Profile1, &s.Speed1, &s.DataBits1, &s.StopBits1, &s.Interval1,
                      &s.WaitTime1, &s.MeterIndex2, &s.Profile2, &s.Speed2, &s.DataBits2, &s.StopBits2,
                      &s.Interval2, &s.WaitTime2})
        *n = 0;
    return s;
}

TFieldRule VantaValueRule(TVantaChange change)
{
    TFieldRule r;
    switch (change) {
    case chApn: r.MaxLength = 128; r.Keys = TKeyFilter::Host; break;
    case chServer:
    case chLogin:
    case chPassword: r.MaxLength = 32; break;
    case chKeepalive: r.MaxLength = 5; r.Keys = TKeyFilter::Digits; break;
    // These carry a length limit only. Five characters fit 65535 but also 99999; the range from 1
    // to 65535 stands in the table's rows, not in this rule.
    case chCTimeout:
    case chTcpPort:
    case chWpwrup:
    case chInittime:
    case chPwrdntime: r.MaxLength = 5; break;
    // Both limits are 4, so a PIN of three characters fails the rule just as one of five does.
    case chSmsPin:
    case chSimPin: r.MaxLength = 4; r.ExactLength = 4; break;
    case chDevMode:
    case chActivePort:
    case chMonitor: r.MaxLength = 1; r.Keys = TKeyFilter::Digits; break;
    // A change without a case gets the default-constructed rule, with no limit set here.
    default: break;
    }
    return r;
}

QString CheckVantaValue(TVantaChange change, const QString& value)
{
    // A lone "0" is accepted for either PIN before the rule is asked, because its exact length of
    // 4 would turn it down. The empty result means no complaint.
    if ((change == chSmsPin || change == chSimPin) && value == QLatin1String("0"))
        return QString();
    return CheckFieldValue(VantaValueRule(change), value);
}

TSettingTable VantaSettingTable()
{
    using K = TSettingKind;
    const TFieldRule none{};
    // Read-only rows: a read prints them, nothing sets them.
    auto shown = [](const char* field, const char* caption, K kind) {
        TSettingDesc d;
        d.Field = field;
        d.Caption = caption;
        d.Kind = kind;
        d.Writable = false;
        return d;
    };
    // Built once, on the first call, and kept for the life of the program, so a table that refers
    // to the rows instead of copying them stays valid. The items are positional: the last two are
    // the lowest and highest value, both 0 where the row states no range.
    static const TSettingDesc rows[] = {
        shown("ModemId", "Считаный S/N", K::Text),
        shown("Version", "Версия прошивки", K::Text),
        {"Port1Meter", "Настройки 1-го порта: прибор учета", nullptr, K::Choice, none, false, true,
         "the number of the meter type in the list (the last one: \"Расширенные настройки\")", 0, 52},
        shown("Profile1", "Профиль 1-го порта", K::Number),
        shown("Speed1", "Скорость 1-го порта", K::Number),
        shown("DataBits1", "Биты данных 1-го порта", K::Number),
        shown("StopBits1", "Стоп-биты 1-го порта", K::Number),
        shown("Interval1", "Интервал 1-го порта", K::Number),
        shown("WaitTime1", "Время ожидания 1-го порта", K::Number),
        shown("Parity1", "Четность 1-го порта", K::Text),
        {"Port1", "Настройки 1-го порта", nullptr, K::Line, none, false, true,
         "speed,data bits,parity,stop bits such as 19200,8,E,2 (with the meter type \"Расширенные настройки\")", 0, 0},
        {"Port2Meter", "Настройки 2-го порта: прибор учета", nullptr, K::Choice, none, false, true,
         "as Port1Meter, for the second port (Vanta, Brill)", 0, 52},
        shown("Profile2", "Профиль 2-го порта", K::Number),
        shown("Speed2", "Скорость 2-го порта", K::Number),
        shown("DataBits2", "Биты данных 2-го порта", K::Number),
        shown("StopBits2", "Стоп-биты 2-го порта", K::Number),
        shown("Interval2", "Интервал 2-го порта", K::Number),
        shown("WaitTime2", "Время ожидания 2-го порта", K::Number),
        shown("Parity2", "Четность 2-го порта", K::Text),
        {"Port2", "Настройки 2-го порта", nullptr, K::Line, none, false, true, "as Port1, for the second port", 0, 0},
        {"Apn", "APN (имя точки доступа)", "Apn", K::Text, VantaValueRule(chApn), false, true,
         "Latin letters, digits, \"-\" and \".\", up to 128", 0, 0},
        {"Server", "Адрес сервера (Ip-адрес или DNS)", "eServer", K::Text, VantaValueRule(chServer), false, true,
         "up to 32 characters", 0, 0},
        {"Keepalive", "Время отправки сигнала Keepalive, с", "Keepalive", K::Number, VantaValueRule(chKeepalive),
         false, true, "0 to 65535", 0, 65535},
        {"Login", "Логин для доступа к GPRS", "Login", K::Text, VantaValueRule(chLogin), false, true,
         "up to 32 characters", 0, 0},
        {"Password", "Пароль для доступа к GPRS", "Password", K::Text, VantaValueRule(chPassword), true, true,
         "up to 32 characters", 0, 0},
        {"CTimeout", "Время ожидания подключения, мин", "Timeout", K::Number, VantaValueRule(chCTimeout), false,
         true, "1 to 65535", 1, 65535},
        {"TcpPort", "TCP порт", "TCPPort", K::Number, VantaValueRule(chTcpPort), false, true, "1 to 65535", 1, 65535},
        {"DevMode", "Режим работы", "DevMode", K::Choice, VantaValueRule(chDevMode), false, true,
         "0 orvenNet, 1 клиент, 2 сервер, 3 модем (not on a Brill)", 0, 3},
        {"Wpwrup", "Время ожидания запуска модема, мс", "Wpwrup", K::Number, VantaValueRule(chWpwrup), false, true,
         "1 to 65535 (Brill)", 1, 65535},
        {"Inittime", "Время инициализации, мс", "Inittime", K::Number, VantaValueRule(chInittime), false, true,
         "1 to 65535 (Brill)", 1, 65535},
        {"Pwrdntime", "Время отключения, мс", "Pwrdntime", K::Number, VantaValueRule(chPwrdntime), false, true,
         "1 to 65535 (Brill)", 1, 65535},
        {"SmsPinOn", "Пин код для Sms-команд: Вкл./Выкл.", "SMS", K::Flag, none, false, true, "1 or 0", 0, 0},
        {"SmsPin", "Пин код для Sms-команд (4 симв)", "SMSPin", K::Text, VantaValueRule(chSmsPin), true, true,
         "4 characters other than 7394; giving it switches the PIN on", 0, 0},
        shown("SmsPinState", "Пин код для Sms-команд: состояние", K::Text),
        {"SimPinOn", "Пин код для Sim-карты: Вкл./Выкл.", "SIM", K::Flag, none, false, true, "1 or 0", 0, 0},
        {"SimPin", "Пин код для Sim-карты (4 симв)", "SIMPin", K::Text, VantaValueRule(chSimPin), true, true,
         "4 characters other than 7394; giving it switches the PIN on", 0, 0},
        shown("SimPinState", "Пин код для Sim-карты: состояние", K::Text),
        {"ActivePort", "Активный порт", "Activeport", K::Choice, VantaValueRule(chActivePort), false, true,
         "1 or 2 (Vanta, Brill; working mode клиент or сервер)", 1, 2},
        {"Monitor", "Мониторинг сигнала и Sms", "Monitor", K::Flag, none, false, true, "1 or 0 (Brill)", 0, 0},
        shown("DetectedDevice", "Код устройства по заставке", K::Number),
        shown("FirmwareCompare", "Версия прошивки против опорной (-1, 0, 1)", K::Number),
    };
    return rows;
}

bool IsVantaPortString(const QString& text)
{
    // Six fields are required: speed, data bits, parity, stop bits, interval and wait.
    // "19200,8,E,2,20,300" matches, while "19200,8,E,2" does not, nor does a lower-case parity
    // letter. Interval and wait need at least one digit and have no upper limit here.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
    return pattern.match(text).hasMatch();
}

namespace {
// Guards g_version. Reader and writer both copy the whole version under it, so a reader cannot get
// numbers mixed from two versions.
std::mutex g_versionLock;
TFirmwareVersion g_version;
} // namespace

TFirmwareVersion DeviceFirmwareVersion()
{
    std::lock_guard lock(g_versionLock);
    return g_version;
}

void SetDeviceFirmwareVersion(const TFirmwareVersion& version)
{
    std::lock_guard lock(g_versionLock);
    g_version = version;
}

// Returns an empty string for a device code without a reference, which CompareFirmware takes as
// "newer".
QString ReferenceVersion(int detectedDevice)
{
    switch (detectedDevice) {
    case kDevVanta: return QStringLiteral("5.3.4724.26034");
    case kDevVantaLite: return QStringLiteral("1.5.552.2922");
    case kDevVantaL:
    case kDevVantaLRef: return QStringLiteral("1.2.232.1221");
    default: return QString();
    }
}

int CompareFirmware(int detectedDevice, const TFirmwareVersion& version)
{
    const QString reference = ReferenceVersion(detectedDevice);
    // With nothing to compare against, the firmware counts as newer. The separate test for
    // kDevBrill keeps that answer even if a reference were added for it.
    if (detectedDevice == kDevBrill || reference.isEmpty())
        return 1;
    const QStringList parts = reference.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        // Parts are compared as numbers, since as text "1000" would sort before "552".
        const qint32 ref = parts.value(i).toInt();
        if (version.Numbers[i] > ref)
            return 1;
        if (version.Numbers[i] < ref)
            return -1;
    }
    return 0;
}

} // namespace orven
