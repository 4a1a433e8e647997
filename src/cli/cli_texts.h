#pragma once
// The command line's own words around the jobs' status texts, each written
// once: what a verb prints when it refuses, ends or fails, and what the batch
// recognises in its lines' output. Russian, in the tone of the status texts;
// the usage texts, option, verb, field and device names and JSON stay as
// they are. The words used throughout: field "поле", option "параметр", verb
// "команда", device "устройство", settings file "файл настроек", plan "план",
// line N "строка N", port "порт", refused "отказано", written "записано",
// failed "ошибка", stopped "остановлено".
// The reasons a value is refused are the core's (shell/refusal_texts.h).
#include "shell/refusal_texts.h"
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace orven::cli::text {

// A write refused before anything was sent: kNotWritten + the reason.
inline const QString kNotWritten = QStringLiteral("не записано: ");
// A write that finds every setting already held by the device.
inline const QString kNothingToWrite = QStringLiteral("нечего записывать: настройки не изменены");
// Before a write: kChanged + "Field, Field", or kChanged + "(" + kFixedBlockOnly + ")".
inline const QString kChanged = QStringLiteral("изменено: ");
inline const QString kFixedBlockOnly = QStringLiteral("только постоянный блок");
// Then, where the write sends settings again as the device holds them (a
// credential every write resends): kResent + "Field, Field".
inline const QString kResent = QStringLiteral("отправлены повторно: ");
inline const QString kDryRun = QStringLiteral("пробный запуск: ничего не записано");
// `diff`: the device holds every setting the file holds; the settings a
// comparison leaves out, because the file does not hold them, each named
// "Caption (Field)".
inline const QString kDeviceHoldsFile = QStringLiteral("Устройство хранит настройки файла");
inline QString NotCompared(const QStringList& settings)
{
    return QStringLiteral("Не сравнивались (их нет в файле настроек): %1").arg(settings.join(QStringLiteral(", ")));
}
// A long prescribed pause of a job, counted down on a terminal.
inline QString Pause(const QString& command, int secondsLeft)
{
    return QStringLiteral("пауза после команды %1: осталось %2 с").arg(command).arg(secondsLeft);
}
// A console job refused before anything was sent: kRefused + the reason.
inline const QString kRefused = QStringLiteral("отказано: ");
inline const QString kSaved = QStringLiteral("сохранено: ");
inline const QString kNoSettingsFile = reason::NoSettingsFile();
inline const QString kVerbRequired = QStringLiteral("нужна команда");
inline const QString kStdin = QStringLiteral("стандартный ввод");
// The line after a refused command line: where its usage is (`verb` empty:
// the list of verbs).
inline QString SeeHelp(const QString& verb)
{
    return QStringLiteral("справка: orven-cli help%1").arg(verb.isEmpty() ? QString() : QLatin1Char(' ') + verb);
}
// An upload whose every block the console acknowledged, and not its end (exit 3).
inline const QString kEndUnconfirmed =
    QStringLiteral("файл передан целиком: пульт подтвердил каждый блок, но не конец передачи; "
                   "принят ли драйвер, покажет список драйверов (orven-cli tibor read)");

// `cable` without the drawing module (a broken installation).
inline QString NoDrawing(const QString& why) { return QStringLiteral("cable: модуль рисования не загружен: %1").arg(why); }
inline QString UnknownVerb(const QString& verb) { return QStringLiteral("неизвестная команда: %1").arg(verb); }
inline QString UnknownOption(const QString& option) { return QStringLiteral("неизвестный параметр %1").arg(option); }
inline QString UnknownDevice(const QString& device, const QString& devices)
{
    return QStringLiteral("неизвестное устройство %1 (устройства: %2)").arg(device, devices);
}
inline QString UnknownField(const QString& field, const QStringList& fields)
{
    return reason::UnknownField(field, fields);
}
inline QString UnexpectedArgument(const QString& word) { return QStringLiteral("лишний аргумент: %1").arg(word); }
// `option` with its dashes ("--port").
inline QString OptionRequired(const QString& option) { return QStringLiteral("нужен параметр %1").arg(option); }
inline QString OptionWithoutValue(const QString& option)
{
    return QStringLiteral("параметр %1 не принимает значения").arg(option);
}
inline QString MissingValue(const QString& option) { return QStringLiteral("нет значения параметра %1").arg(option); }
inline QString WholeNumberFromOne(const QString& option)
{
    return QStringLiteral("%1: целое число не меньше 1").arg(option);
}
inline QString WholeNumberBetween(const QString& option, int low, int high)
{
    return reason::Of(option, reason::WholeNumberBetween(low, high));
}
// A field given more than once by --set and --set-file: no value wins silently.
inline QString FieldTwice(const QString& field) { return QStringLiteral("поле %1 задано дважды").arg(field); }
// `ini set` given a field that has no key in the settings file.
inline QString NotInSettingsFile(const QString& field)
{
    return QStringLiteral("поле %1 не хранится в файле настроек").arg(field);
}
// `ini set` whose values the file already holds: the file is left as it is.
inline const QString kFileUnchanged = QStringLiteral("файл настроек не изменён: в нём уже эти значения");
inline QString OptionTwice(const QString& option) { return QStringLiteral("параметр %1 указан дважды").arg(option); }
// "--set" and "--set-file" take FIELD=VALUE and FIELD=FILE, as their usage names them.
inline QString PairRequired(const QString& option, const QString& pair)
{
    return QStringLiteral("%1 задаётся как %2").arg(option, pair);
}
// A file given to write --from-json or diff --json-file that is not what
// `read --json` prints.
inline QString NotReadJson(const QString& path, const QString& why)
{
    return QStringLiteral("%1: не объект JSON, который печатает read --json (%2)").arg(path, why);
}
// A backup's value that is not of the JSON type its field has in `read --json`.
inline QString NotReadJsonType(const QString& field, QJsonValue::Type type)
{
    const QString want = type == QJsonValue::Bool     ? QStringLiteral("true или false")
                         : type == QJsonValue::Double ? QStringLiteral("целое число")
                                                      : QStringLiteral("строка");
    return reason::Of(field, QStringLiteral("в файле должно быть %1, как в read --json").arg(want));
}
// Secrets a backup holds as **** (read without --show-secrets): left as the
// device holds them.
inline QString MaskedNotWritten(const QStringList& fields)
{
    return QStringLiteral("не записаны секреты, скрытые в файле (****): %1; полная копия: read --json --show-secrets")
        .arg(fields.join(QStringLiteral(", ")));
}
inline QString MaskedNotCompared(const QStringList& fields)
{
    return QStringLiteral("не сравниваются секреты, скрытые в файле (****): %1").arg(fields.join(QStringLiteral(", ")));
}
inline QString SettingsFileFault(const QString& path, const QString& why)
{
    return reason::SettingsFile(path, why);
}
// `help write`: what --verify does, with the family's own note after it.
inline const QString kVerifyHelp = QStringLiteral(
    "  --verify: after the write, ask the settings back and compare; a difference exits with 1. A setting\n"
    "  written that cannot be asked back is named (\"не проверено: FIELD\"; JSON \"Unchecked\" and\n"
    "  \"Passed\": false) and alone exits with 0.");
inline QString CannotVerify(const QString& why) { return QStringLiteral("проверка невозможна: %1").arg(why); }
inline QString CannotRead(const QString& what, const QString& why)
{
    return QStringLiteral("не удалось прочитать %1: %2").arg(what, why);
}
inline QString CannotWrite(const QString& what, const QString& why)
{
    return QStringLiteral("не удалось записать %1: %2").arg(what, why);
}
// Why a trace or a report is not written where it was asked to be: it would
// overwrite a file the same command reads or writes, or go into a device.
inline const QString kOutputIsRunFile = QStringLiteral("этот файл уже указан в этой же команде");
inline const QString kOutputIsDevice = QStringLiteral("это устройство, а не файл");
// A port that could not be opened, and why.
inline QString PortFault(const QString& port, const QString& why) { return reason::PortFault(port, why); }
// Line `number` of a plan (its port, when the fault is the line's own).
inline QString PlanLine(int number, const QString& why) { return QStringLiteral("строка %1: %2").arg(number).arg(why); }
inline QString PlanLine(int number, const QString& port, const QString& why)
{
    return QStringLiteral("строка %1 (%2): %3").arg(number).arg(port, why);
}

} // namespace orven::cli::text
