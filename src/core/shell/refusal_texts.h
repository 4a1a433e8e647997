#pragma once
// The words of the reasons a value or a write is refused, each written once
// and shared by the guard, the families' checks and the command line. Russian,
// in the tone of the guard ("не более 32 символов", "только цифры"): a reason
// says what the value takes. Field, option and device names and values such
// as ROUTER or N, O, E stay as they are. A field's reason is
// "Field: reason" (Of).
#include <QString>
#include <QStringList>

namespace orven::reason {

// "Field: reason".
inline QString Of(const QString& name, const QString& why) { return name + QStringLiteral(": ") + why; }

inline QString UnknownField(const QString& field, const QStringList& fields)
{
    return QStringLiteral("неизвестное поле %1 (поля: %2)").arg(field, fields.join(QStringLiteral(", ")));
}
inline QString NoSettingsFile() { return QStringLiteral("у этого устройства нет файла настроек"); }
// A settings file at fault: "файл настроек PATH: why".
inline QString SettingsFile(const QString& path, const QString& why)
{
    return QStringLiteral("файл настроек %1: %2").arg(path, why);
}
inline QString NoSection(const QString& section) { return QStringLiteral("нет раздела [%1]").arg(section); }

// A character the device cannot take; a null `c` (a secret's, or one that
// cannot be shown) is not named.
inline QString UncarriedCharacter(QChar c)
{
    return c.isNull() ? QStringLiteral("в значении есть символ, который не передаётся устройству")
                      : QStringLiteral("символ «%1» не передаётся устройству").arg(c);
}
// A mark the panel's rules give no words for.
inline QString Invalid() { return QStringLiteral("неверное значение"); }
inline QString NotEmpty() { return QStringLiteral("не может быть пустым"); }
// A PIN the panel refuses: the wrong length, or a code kept for the device
// itself (the reason does not repeat it).
inline QString Pin(const QString& pin)
{
    return pin.size() != 4 ? QStringLiteral("ровно 4 символа") : QStringLiteral("этот код не допускается");
}
// A phone number's mask with digits still missing.
inline QString NumberIncomplete() { return QStringLiteral("номер набран не полностью"); }
inline QString IpAddress() { return QStringLiteral("четыре числа от 0 до 255 через точку"); }
inline QString WholeNumber() { return QStringLiteral("только целое число"); }
inline QString WholeNumberBetween(int low, int high)
{
    return QStringLiteral("целое число от %1 до %2").arg(low).arg(high);
}
inline QString OneOrZero() { return QStringLiteral("только 1 или 0"); }
// One of a device's own words ("ROUTER, CANPROXY").
inline QString OneOf(const QStringList& words)
{
    return QStringLiteral("только одно из: %1").arg(words.join(QStringLiteral(", ")));
}

// A port's line: speed, data bits, parity and stop bits.
inline QString LineFormat()
{
    return QStringLiteral("скорость,биты данных,чётность,стоповые биты, например 19200,8,E,2");
}
inline QString SpeedOneOf(const QStringList& speeds)
{
    return QStringLiteral("скорость только из ряда %1").arg(speeds.join(QLatin1Char(' ')));
}
inline QString SpeedAtMost(int speed) { return QStringLiteral("скорость не более %1").arg(speed); }
inline QString DataBitsSevenOrEight() { return QStringLiteral("биты данных только 7 или 8"); }
inline QString ParityNOE() { return QStringLiteral("чётность только N, O или E"); }
inline QString StopBitsOneOrTwo() { return QStringLiteral("стоповые биты только 1 или 2"); }

// The meter-type lists.
inline QString MeterNumber(int first, int last)
{
    return QStringLiteral("номер типа прибора учёта от %1 до %2").arg(first).arg(last);
}
inline QString NoSuchMode() { return QStringLiteral("нет такого режима работы"); }
inline QString NoSuchBand() { return QStringLiteral("нет такого диапазона"); }
inline QString NothingChosen() { return QStringLiteral("не выбрано значение"); }
inline QString NoMeterChosen() { return QStringLiteral("не выбран тип прибора учёта"); }
inline QString NoMeterChosenForPort(int port)
{
    return QStringLiteral("порт %1: не выбран тип прибора учёта").arg(port);
}
inline QString ByHandOnly(const QString& name)
{
    return QStringLiteral("%1 задаётся вручную только с типом прибора учёта «Расширенные настройки»").arg(name);
}

// What the panel would not take or write after its read.
inline QString CannotSetNow(const QString& name)
{
    return QStringLiteral("%1 сейчас не задаётся (нет чтения, или связь потеряна)").arg(name);
}
inline QString NotForThisDevice(const QString& name)
{
    return QStringLiteral("%1 недоступно для этого устройства или режима работы").arg(name);
}
// The panel's invalid marks, each "Field: reason".
inline QString InvalidValues(const QStringList& marks)
{
    return QStringLiteral("неверные значения: %1").arg(marks.join(QStringLiteral("; ")));
}

// A port behind a serial server on the network ("rfc2217://HOST:PORT" or
// "tcp://HOST:PORT"): why it did not open, or why its connection ended.
inline QString NetPortForm()
{
    return QStringLiteral("адрес порта задаётся как rfc2217://УЗЕЛ:ПОРТ или tcp://УЗЕЛ:ПОРТ");
}
inline QString NetHostUnknown(const QString& host) { return QStringLiteral("узел %1 не найден").arg(host); }
inline QString NetRefused() { return QStringLiteral("соединение отвергнуто"); }
inline QString NetNoConnect(int seconds) { return QStringLiteral("нет соединения за %1 с").arg(seconds); }
inline QString NetClosedByServer() { return QStringLiteral("сервер закрыл соединение"); }
inline QString NetNoRfc2217() { return QStringLiteral("сервер не поддерживает управление портом RFC 2217"); }
inline QString NetNoBinary() { return QStringLiteral("сервер отказал в двоичной передаче"); }
inline QString NetNoAnswer(int seconds)
{
    return QStringLiteral("сервер не ответил на согласование RFC 2217 за %1 с").arg(seconds);
}
inline QString NetLineUnconfirmed(int seconds)
{
    return QStringLiteral("сервер не подтвердил настройки линии за %1 с").arg(seconds);
}
// A port that could not be opened, and why.
inline QString PortFault(const QString& port, const QString& why) { return QStringLiteral("порт %1: %2").arg(port, why); }
// A port whose connection ended in the middle of a job, as a pulled cable.
inline QString ConnectionLost(const QString& port, const QString& why)
{
    return why.isEmpty() ? QStringLiteral("соединение с %1 потеряно").arg(port)
                         : QStringLiteral("соединение с %1 потеряно: %2").arg(port, why);
}
// A job that changes the line's speed or format on a port that carries none.
inline QString NeedsRfc2217(const QString& port)
{
    return QStringLiteral("порт %1 не передаёт скорость и формат линии, а эта операция их меняет: "
                          "нужен порт rfc2217://").arg(port);
}

} // namespace orven::reason
