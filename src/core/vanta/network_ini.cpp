/*
 * Loads an INI settings file into memory, lets callers read and set its values as UTF-8 text, and
 * writes it back. Open has to come first: it remembers the path, the byte-order mark and the
 * line-ending style, which Save uses to keep the file's form. Edits stay in memory until Save.
 * Open and Save report failure through their return value and the error text.
 */
#include "network_ini.h"
#include <QFile>
#include <QSaveFile>
#include <SimpleIni.h>
#include <string>

namespace orven {

struct TNetworkIniFile::Impl {
    CSimpleIniA ini{true, false, false};  // UTF-8, one value per key, no multi-line values
    QString fileName;
    bool bom = false;
    bool crlf = false;
};

TNetworkIniFile::TNetworkIniFile() : d(std::make_unique<Impl>())
{
    d->ini.SetSpaces(false);
}

TNetworkIniFile::~TNetworkIniFile() = default;

bool TNetworkIniFile::Open(const QString& fileName, bool mustExist, QString& error)
{
    d->fileName = fileName;
    d->ini.Reset();
    QFile file(fileName);
    // A missing file that need not exist counts as an empty one, so values can be set and Save
    // then creates it.
    if (!file.exists() && !mustExist)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    d->bom = data.startsWith("\xEF\xBB\xBF");
    // One CRLF anywhere makes Save write every line with CRLF.
    d->crlf = data.contains("\r\n");
    if (d->ini.LoadData(data.constData(), size_t(data.size())) < 0) {
        error = QStringLiteral("Не удалось разобрать файл настроек");
        return false;
    }
    return true;
}

bool TNetworkIniFile::HasSection(const QString& section) const
{
    return d->ini.GetSection(section.toUtf8().constData()) != nullptr;
}

QString TNetworkIniFile::ReadString(const QString& section, const QString& key) const
{
    const char* v = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), "");
    return QString::fromUtf8(v ? v : "");
}

bool TNetworkIniFile::ReadBool(const QString& section, const QString& key) const
{
    // Only the first character counts: "1" and "10" are true, while "true", an empty value or a
    // missing key is false.
    return ReadString(section, key).startsWith(QLatin1Char('1'));
}

void TNetworkIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
}

void TNetworkIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TNetworkIniFile::Save(QString& error)
{
    std::string text;
    if (d->ini.Save(text, false) < 0) {
        error = QStringLiteral("Не удалось сформировать файл настроек");
        return false;
    }
    QByteArray out = QByteArray::fromStdString(text);
    if (d->crlf) {
        // Folding to LF first keeps a CRLF already in the text from becoming CR CR LF.
        out.replace("\r\n", "\n");
        out.replace("\n", "\r\n");
    }
    if (d->bom)
        out.prepend("\xEF\xBB\xBF");
    QSaveFile file(d->fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // QSaveFile replaces the old file only in commit, so a short write, which skips commit, leaves
    // the old contents in place.
    if (file.write(out) != out.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace orven
