#pragma once
#include "shell/setting_table.h"
#include <QString>
#include <memory>

namespace orven {

// A settings file the user exports and imports: INI text in UTF-8, shared
// with other programs and other device families, each owning its section.
//
// The text is kept line for line. Writing a key replaces the value of its
// first occurrence in the section, or adds the key at the end of the section
// (or the section at the end of the file); every other byte stays as it was:
// other sections, comments, odd lines, repeated keys, byte-order mark and
// line ends. Section and key names match as ASCII without case; values are
// read trimmed of spaces and tabs, the first occurrence of a key winning.
//
// A file that is not INI text (not beginning with a section, as a binary
// file or a letter) is refused, so it is never overwritten. Sections of other
// programs are kept byte for byte whatever their encoding; a section the
// program reads or writes must be UTF-8 text, and a key there that is not (or
// that holds a control character) is named in the error. Saving replaces the
// file whole or leaves it untouched.
class TSettingsIniFile {
public:
    TSettingsIniFile();
    ~TSettingsIniFile();
    TSettingsIniFile(const TSettingsIniFile&) = delete;
    TSettingsIniFile& operator=(const TSettingsIniFile&) = delete;

    // Reads the file. A missing file is an error when `mustExist`, else an
    // empty document. False with the reason in `error` on failure.
    bool Open(const QString& fileName, bool mustExist, QString& error);
    bool HasSection(const QString& section) const;
    // False, naming the first key at fault in `error`, when a key of
    // `section` is not UTF-8 text or holds a control character.
    bool CheckSection(const QString& section, QString& error) const;
    // A missing key gives the empty text.
    QString ReadString(const QString& section, const QString& key) const;
    // On exactly when the value begins with "1".
    bool ReadBool(const QString& section, const QString& key) const;
    // Refuses (false, the document unchanged) a name or value that cannot be
    // written as one INI line: control characters, line breaks, a key with
    // "=". A refused write makes the next Save fail, so a partly written set
    // of values never reaches the disk.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // A file Save creates is readable by its owner only when `section` holds
    // a value of one of `table`'s secrets (a password, PIN or key). A file
    // that exists keeps its mode either way.
    void MarkSecrets(const QString& section, TSettingTable table);
    // Writes the text to the file through a temporary file in its folder.
    // On failure (a refused write, a key of a written section that
    // CheckSection refuses, a file-system error) the old file is untouched
    // and `error` tells why.
    bool Save(QString& error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orven
