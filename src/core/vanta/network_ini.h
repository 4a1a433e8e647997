#pragma once
#include <QString>
#include <memory>

namespace orven {

// A network-settings file: an INI text in UTF-8 that the user exports and
// imports. Saving keeps every section and key the file already had (and its
// byte-order mark and line ends), and replaces the file whole or not at all.
class TNetworkIniFile {
public:
    TNetworkIniFile();
    ~TNetworkIniFile();

    // Reads the file. A missing file is an error when `mustExist`, else an
    // empty document. False with the reason in `error` on failure.
    bool Open(const QString& fileName, bool mustExist, QString& error);
    bool HasSection(const QString& section) const;
    // A missing key gives the empty text.
    QString ReadString(const QString& section, const QString& key) const;
    // On exactly when the value begins with "1".
    bool ReadBool(const QString& section, const QString& key) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value);
    bool Save(QString& error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orven
