#pragma once
// The window's own words that are not a reason or a status of a job, each
// written once: the reboot-wait box's stop button, the help menu's «О программе»
// and the setup help's note for a device it has no page for.
#include <QString>
#include <QtGlobal>

namespace orven::words {

inline QString StopWaiting() { return QStringLiteral("Прервать ожидание"); }

inline QString About() { return QStringLiteral("О программе"); }
// The program, its version, the simulator built with it, Qt (the one running
// and the one built with) and the licence.
inline QString AboutText(const QString& version)
{
    return QStringLiteral("Программа по настройке устройств ООО «ORVEN»\n"
                          "Версия %1\n\n"
                          "Симулятор устройств (демонстрационный режим, orven-devsim): версия %1\n"
                          "Qt %2 (программа собрана с Qt %3)\n\n"
                          "Лицензия: © 2026 разработчики ORVEN Configurator. Программа копируется и "
                          "распространяется на условиях её авторов; пакет не предоставляет иных прав "
                          "(файл copyright в документации пакета).")
        .arg(version, QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
}

inline QString NoHelpPage(const QString& device)
{
    return QStringLiteral("Для устройства «%1» в справке нет своей страницы: справка открыта с начала.").arg(device);
}

} // namespace orven::words
