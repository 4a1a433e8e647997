#include "settings_ini.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVector>

namespace orven {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
// Settings files are a few kilobytes; anything far larger is some other file.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

QString NotSettingsFile()
{
    return QStringLiteral("Файл не является файлом настроек");
}

QString BadValue(const QString& key)
{
    return QStringLiteral("Значение «%1» содержит недопустимые символы").arg(key);
}

QString BadName()
{
    return QStringLiteral("Недопустимое имя параметра в файле настроек");
}

bool IsUtf8(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(text);
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Control characters other than tab, CR and LF, and DEL.
bool IsForbidden(char c, bool allowLineChars)
{
    const auto u = static_cast<unsigned char>(c);
    if (u == 0x7F)
        return true;
    if (u >= 0x20)
        return false;
    return !(allowLineChars && (c == '\t' || c == '\r' || c == '\n'));
}

bool HasForbidden(const QByteArray& text, bool allowLineChars)
{
    for (char c : text)
        if (IsForbidden(c, allowLineChars))
            return true;
    return false;
}

QByteArray Trimmed(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Names compare with ASCII letters folded, every other byte as is.
bool SameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

struct TLine {
    QByteArray Text;  // without its line end
    QByteArray End;   // "\r\n", "\n", "\r" or empty for an unterminated last line
};

struct TLineInfo {
    enum TKind { Blank, Comment, Section, Key, Other } Kind = Other;
    QByteArray Name;          // section or key name, trimmed
    QByteArray Value;         // trimmed
    qsizetype ValueAt = 0;    // where the value starts in the line
};

TLineInfo Classify(const QByteArray& text)
{
    TLineInfo info;
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size()) {
        info.Kind = TLineInfo::Blank;
        return info;
    }
    const char first = text[i];
    if (first == ';' || first == '#') {
        info.Kind = TLineInfo::Comment;
        return info;
    }
    if (first == '[') {
        const qsizetype close = text.indexOf(']', i + 1);
        if (close < 0)
            return info;  // not a header: ignored like any odd line
        info.Kind = TLineInfo::Section;
        info.Name = Trimmed(text.mid(i + 1, close - i - 1));
        return info;
    }
    const qsizetype eq = text.indexOf('=', i);
    if (eq <= i)
        return info;  // no "=" or no name: not a key
    info.Kind = TLineInfo::Key;
    info.Name = Trimmed(text.mid(i, eq - i));
    qsizetype v = eq + 1;
    while (v < text.size() && IsBlank(text[v]))
        ++v;
    info.ValueAt = v;
    info.Value = Trimmed(text.mid(v));
    return info;
}

QVector<TLine> SplitLines(const QByteArray& data)
{
    QVector<TLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        const qsizetype endLen = (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
        lines.append({data.mid(start, i - start), data.mid(i, endLen)});
        i += endLen - 1;
        start = i + 1;
    }
    if (start < data.size())
        lines.append({data.mid(start), {}});
    return lines;
}

bool IsIniText(const QVector<TLine>& lines)
{
    for (const TLine& line : lines) {
        const TLineInfo info = Classify(line.Text);
        if (info.Kind == TLineInfo::Blank || info.Kind == TLineInfo::Comment)
            continue;
        return info.Kind == TLineInfo::Section;
    }
    return true;
}

} // namespace

struct TSettingsIniFile::Impl {
    QString FileName;
    bool Opened = false;
    bool Private = false;               // a new file is made readable by its owner only
    QByteArray Bom;
    QVector<TLine> Lines;
    QString WriteError;                 // the first refused write
    QList<QByteArray> WrittenSections;  // sections written to, checked before saving

    QByteArray LineEnd() const
    {
        for (const TLine& line : Lines)
            if (!line.End.isEmpty())
                return line.End;
        return "\n";
    }

    // Calls `visit(index, info)` for each line of `section` until it returns true.
    template <class F>
    void ForSection(const QByteArray& section, F visit) const
    {
        bool inside = false;
        for (qsizetype i = 0; i < Lines.size(); ++i) {
            const TLineInfo info = Classify(Lines[i].Text);
            if (info.Kind == TLineInfo::Section)
                inside = SameName(info.Name, section);
            if (inside && visit(i, info))
                return;
        }
    }

    // The first occurrence of `key` in `section`.
    bool Find(const QByteArray& section, const QByteArray& key, TLineInfo& found, qsizetype& at) const
    {
        bool result = false;
        ForSection(section, [&](qsizetype i, const TLineInfo& info) {
            if (info.Kind != TLineInfo::Key || !SameName(info.Name, key))
                return false;
            found = info;
            at = i;
            return result = true;
        });
        return result;
    }

    void Insert(qsizetype at, const QList<QByteArray>& texts)
    {
        const QByteArray end = LineEnd();
        const bool atUnterminatedEnd = at == Lines.size() && at > 0 && Lines[at - 1].End.isEmpty();
        for (qsizetype k = 0; k < texts.size(); ++k)
            Lines.insert(at + k, TLine{texts[k], end});
        if (atUnterminatedEnd) {
            // Keep the file ending without a line end, as it did.
            Lines[at - 1].End = end;
            Lines.last().End.clear();
        }
    }

    // Every key of `section`, name and value, must be UTF-8 text without
    // control characters (a tab in a value aside). Other lines of the section
    // carry nothing that is read and stay as they are, like other sections.
    bool CheckSection(const QByteArray& section, QString& error) const
    {
        QString fault;
        ForSection(section, [&](qsizetype, const TLineInfo& info) {
            if (info.Kind != TLineInfo::Key)
                return false;
            const QString key = QString::fromUtf8(info.Name);
            if (HasForbidden(info.Name, false) || !IsUtf8(info.Name))
                fault = BadName();
            else if (!IsUtf8(info.Value))
                fault = QStringLiteral("Значение «%1» записано не в кодировке UTF-8").arg(key);
            else if (HasForbidden(info.Value, true))
                fault = BadValue(key);
            return !fault.isEmpty();
        });
        if (fault.isEmpty())
            return true;
        error = fault;
        return false;
    }

    QByteArray Text() const
    {
        QByteArray out = Bom;
        for (const TLine& line : Lines)
            out += line.Text + line.End;
        return out;
    }
};

TSettingsIniFile::TSettingsIniFile() : d(std::make_unique<Impl>()) {}

TSettingsIniFile::~TSettingsIniFile() = default;

bool TSettingsIniFile::Open(const QString& fileName, bool mustExist, QString& error)
{
    *d = Impl();
    d->FileName = fileName;
    QFile file(fileName);
    if (!file.exists() && !mustExist) {
        d->Opened = true;
        return true;
    }
    if (file.exists() && !QFileInfo(fileName).isFile()) {
        error = NotSettingsFile();  // a folder, a device, a pipe
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Read at most a little more than the largest settings file: a device
    // or pipe chosen by mistake may never end.
    QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    if (data.size() > kMaxFileSize) {
        error = NotSettingsFile();
        return false;
    }
    if (data.startsWith(kBom)) {
        d->Bom = kBom;
        data.remove(0, kBom.size());
    }
    // Other programs' sections may hold any encoding; only the sections a
    // panel reads or writes are judged (CheckSection, Save).
    d->Lines = SplitLines(data);
    if (!IsIniText(d->Lines)) {
        error = NotSettingsFile();
        d->Lines.clear();
        return false;
    }
    d->Opened = true;
    return true;
}

bool TSettingsIniFile::CheckSection(const QString& section, QString& error) const
{
    return d->CheckSection(section.toUtf8(), error);
}

bool TSettingsIniFile::HasSection(const QString& section) const
{
    bool found = false;
    d->ForSection(section.toUtf8(), [&](qsizetype, const TLineInfo&) { return found = true; });
    return found;
}

QString TSettingsIniFile::ReadString(const QString& section, const QString& key) const
{
    TLineInfo info;
    qsizetype at = 0;
    if (!d->Find(section.toUtf8(), key.toUtf8(), info, at))
        return {};
    // As it stands: a value that begins with U+FEFF keeps it (fromUtf8 would
    // drop it, and writing the value back would change the file).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return utf8(info.Value);
}

bool TSettingsIniFile::ReadBool(const QString& section, const QString& key) const
{
    return ReadString(section, key).startsWith(QLatin1Char('1'));
}

bool TSettingsIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray s = section.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
    const bool nameOk = !s.isEmpty() && !HasForbidden(s, false) && !s.contains(']') && Trimmed(s) == s
                        && !k.isEmpty() && !HasForbidden(k, false) && !k.contains('=') && Trimmed(k) == k
                        && !k.startsWith('[') && !k.startsWith(';') && !k.startsWith('#');
    if (!nameOk || HasForbidden(v, false)) {
        if (d->WriteError.isEmpty())
            d->WriteError = nameOk ? BadValue(key) : BadName();
        return false;
    }
    if (!d->WrittenSections.contains(s))
        d->WrittenSections << s;
    TLineInfo info;
    qsizetype at = 0;
    if (d->Find(s, k, info, at)) {
        if (info.Value != v)
            d->Lines[at].Text = d->Lines[at].Text.left(info.ValueAt) + v;
        return true;
    }
    const QByteArray line = k + '=' + v;
    qsizetype last = -1;  // the section's last line that is not blank or a comment
    d->ForSection(s, [&](qsizetype i, const TLineInfo& li) {
        if (li.Kind == TLineInfo::Section && last >= 0)
            return true;  // a later part of the same section: add to the first
        if (li.Kind != TLineInfo::Blank && li.Kind != TLineInfo::Comment)
            last = i;
        return false;
    });
    if (last >= 0) {
        d->Insert(last + 1, {line});
        return true;
    }
    QList<QByteArray> added;
    if (!d->Lines.isEmpty() && Classify(d->Lines.last().Text).Kind != TLineInfo::Blank)
        added << QByteArray();
    added << '[' + s + ']' << line;
    d->Insert(d->Lines.size(), added);
    return true;
}

bool TSettingsIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettingsIniFile::MarkSecrets(const QString& section, TSettingTable table)
{
    for (const TSettingDesc& s : table)
        if (s.Secret && s.IniKey && !ReadString(section, QLatin1String(s.IniKey)).isEmpty())
            d->Private = true;
}

bool TSettingsIniFile::Save(QString& error)
{
    if (!d->Opened) {
        error = NotSettingsFile();
        return false;
    }
    QString refusal = d->WriteError;
    for (const QByteArray& section : d->WrittenSections)
        if (refusal.isEmpty() && !d->CheckSection(section, refusal))
            break;
    if (!refusal.isEmpty()) {
        error = refusal + QStringLiteral("; файл не изменён");
        return false;
    }
    const QFileInfo target(d->FileName);
    if (target.exists() && !target.isFile()) {
        // Only a regular file may be replaced (never a device such as /dev/null).
        error = NotSettingsFile();
        return false;
    }
    const QByteArray out = d->Text();
    QSaveFile file(d->FileName);
    auto fail = [&] {
        error = QStringLiteral("Не удалось сохранить файл настроек: %1").arg(file.errorString());
        file.cancelWriting();
        return false;
    };
    // Unbuffered: QSaveFile takes no notice of a write error that only shows
    // when its buffer is flushed, and would commit a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    // QSaveFile gives its temporary file the mode of the file it replaces;
    // a new file holding a secret is narrowed before any of it is written.
    if (d->Private && !target.exists()
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    if (file.write(out) != out.size() || !file.flush())
        return fail();
    if (!file.commit()) {
        error = QStringLiteral("Не удалось сохранить файл настроек: %1").arg(file.errorString());
        return false;
    }
    return true;
}

} // namespace orven
