#pragma once
// orven-cli ini show over a settings file, as the family table tests judge it.
#include "cli_process.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace orven::test {

// orven-cli ini show FILE --device `device` --json over a file holding
// `text`: exit `code`, the settings holding `settings` (each key with its JSON
// type), the fields named invalid exactly `invalid`, and no secret of
// `secrets` shown.
inline void IniShowCase(const QString& bin, const QString& device, const QByteArray& text, int code,
                        const QJsonObject& settings, QStringList invalid, const QStringList& secrets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const TCliRun r = RunCli(bin, {"ini", "show", file, "--device", device, "--json"});
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + r.out + r.err));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject shown = o.value(QStringLiteral("Settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        QVERIFY2(shown.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(": ") + r.out));
    QStringList named = o.value(QStringLiteral("Invalid")).toObject().keys();
    named.sort();
    invalid.sort();
    QCOMPARE(named, invalid);
    for (const QString& secret : secrets)
        QVERIFY(!(r.out + r.err).contains(secret));
}

} // namespace orven::test
