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
inline const QString kDryRun = QStringLiteral("пробный запуск: ничего не записано");
// A console job refused before anything was sent: kRefused + the reason.
inline const QString kRefused = QStringLiteral("отказано: ");
inline const QString kSaved = QStringLiteral("сохранено: ");
inline const QString kNoSettingsFile = reason::NoSettingsFile();
inline const QString kVerbRequired = QStringLiteral("нужна команда");
inline const QString kStdin = QStringLiteral("стандартный ввод");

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
inline QString OptionTwice(const QString& option) { return QStringLiteral("параметр %1 указан дважды").arg(option); }
// "--set" and "--set-file" take FIELD=VALUE and FIELD=FILE, as their usage names them.
inline QString PairRequired(const QString& option, const QString& pair)
{
    return QStringLiteral("%1 задаётся как %2").arg(option, pair);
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
inline QString PortFault(const QString& port, const QString& why)
{
    return QStringLiteral("порт %1: %2").arg(port, why);
}
// Line `number` of a plan (its port, when the fault is the line's own).
inline QString PlanLine(int number, const QString& why) { return QStringLiteral("строка %1: %2").arg(number).arg(why); }
inline QString PlanLine(int number, const QString& port, const QString& why)
{
    return QStringLiteral("строка %1 (%2): %3").arg(number).arg(port, why);
}

} // namespace orven::cli::text
