#include "batch_plan.h"
#include "cli_texts.h"
#include "cli_verbs.h"
#include "family_cli.h"
#include "job/family_device.h"
#include "link/serial_transport.h"
#include "job/write_values.h"
#include "shell/settings_ini.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

namespace orven::cli {

namespace {

const QStringList kColumns{QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("settings"),
                           QStringLiteral("set")};
const QString kEmptyPlan = QStringLiteral("план пуст");

// One record of a CSV text and the line it starts on.
struct TRecord {
    int Number = 0;
    QStringList Fields;
};

// Splits CSV text into records: `sep` between fields, a field in double quotes
// may hold the separator, line ends and "" for a quote. Blank lines, rows of
// empty cells and comment lines ("#" first) give no record. False (with the line) on a quote left open.
bool SplitCsv(const QString& text, QChar sep, QList<TRecord>& records, int& openLine)
{
    TRecord rec;
    QString field;
    bool quoted = false;
    bool any = false;  // the record holds something
    int line = 1;
    rec.Number = 1;
    auto endRecord = [&] {
        rec.Fields << field;
        if (any)  // a row of empty cells, as a spreadsheet saves one, is blank
            records << rec;
        rec = TRecord{};
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A line that starts with "#" is a comment, up to its end.
        if (!quoted && c == QLatin1Char('#') && rec.Fields.isEmpty() && field.trimmed().isEmpty()) {
            while (i + 1 < text.size() && text[i + 1] != QLatin1Char('\n') && text[i + 1] != QLatin1Char('\r'))
                ++i;
            field.clear();
            continue;
        }
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
            any = true;
        } else if (c == sep) {
            rec.Fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            endRecord();
            ++line;
            rec.Number = line;
        } else {
            field += c;
            if (!c.isSpace())
                any = true;
        }
    }
    if (quoted) {
        openLine = rec.Number;
        return false;
    }
    endRecord();
    return true;
}

// The set column's "A=1;B=2" as pairs; blanks around each pair are dropped.
QStringList SplitSets(const QString& text)
{
    QStringList pairs;
    for (const QString& p : text.split(QLatin1Char(';'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            pairs << t;
    }
    return pairs;
}

QString Resolved(const QString& file, const QDir& base)
{
    return file.isEmpty() ? file : QDir::cleanPath(base.absoluteFilePath(file));
}

// A plan's line that holds nothing: blank, or a comment ("#" first).
bool Comment(const QString& line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('#'));
}

// The plan's first line that is not a comment.
QString FirstLine(const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!Comment(line))
            return line;
    return QString();
}

// The first control character of a plan (a tab and line ends are taken), as
// "U+0000 в строке 1"; empty when there is none. Such a plan is not a plan,
// and its bytes are never echoed.
QString ControlCharacter(const QString& text)
{
    int line = 1;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            ++line;
        else if (c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            return QStringLiteral("U+%1 в строке %2")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                .arg(line);
    }
    return QString();
}

void ReadCsv(const QString& text, const QDir& base, QList<TPlanLine>& lines, QStringList& errors)
{
    const QString head = FirstLine(text);
    // A spreadsheet set to a language with a decimal comma saves ";" between columns.
    const QChar sep = head.contains(QLatin1Char(',')) || !head.contains(QLatin1Char(';')) ? QLatin1Char(',')
                                                                                         : QLatin1Char(';');
    QList<TRecord> records;
    int open = 0;
    if (!SplitCsv(text, sep, records, open)) {
        errors << text::PlanLine(open, QStringLiteral("кавычки не закрыты"));
        return;
    }
    if (records.isEmpty()) {
        errors << kEmptyPlan;
        return;
    }
    QList<int> column;  // plan column -> index in kColumns
    for (const QString& name : records.first().Fields) {
        const int k = int(kColumns.indexOf(name.trimmed().toLower()));
        if (k < 0 || column.contains(k)) {
            errors << text::PlanLine(records.first().Number,
                                     QStringLiteral("в заголовке допустимы столбцы %1, каждый один раз (найден «%2»)")
                                         .arg(kColumns.join(QLatin1Char(',')), name.trimmed()));
            return;
        }
        column << k;
    }
    if (!column.contains(0) || !column.contains(1)) {
        errors << text::PlanLine(records.first().Number, QStringLiteral("в заголовке нужны столбцы port и device"));
        return;
    }
    if (records.size() == 1)
        errors << QStringLiteral("в плане нет строк после заголовка");
    for (qsizetype r = 1; r < records.size(); ++r) {
        const TRecord& rec = records[r];
        if (rec.Fields.size() > column.size()) {
            errors << text::PlanLine(rec.Number, QStringLiteral("столбцов %1, а в заголовке %2")
                                                     .arg(rec.Fields.size())
                                                     .arg(column.size()));
            continue;
        }
        TPlanLine line;
        line.Number = rec.Number;
        for (qsizetype i = 0; i < rec.Fields.size(); ++i) {
            const QString v = rec.Fields[i].trimmed();
            switch (column[i]) {
            case 0: line.Port = v; break;
            case 1: line.Device = v; break;
            case 2: line.Settings = Resolved(v, base); break;
            default: line.Sets = SplitSets(rec.Fields[i]); break;
            }
        }
        lines << line;
    }
}

void ReadJsonLines(const QString& text, const QDir& base, QList<TPlanLine>& lines, QStringList& errors)
{
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < rows.size(); ++n) {
        const QString row = rows[n].trimmed();
        if (Comment(row))
            continue;
        const int number = int(n) + 1;
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(row.toUtf8(), &pe);
        if (!doc.isObject()) {
            errors << text::PlanLine(number, QStringLiteral("не объект JSON")
                                                 + (pe.error == QJsonParseError::NoError
                                                        ? QString()
                                                        : QStringLiteral(" (") + pe.errorString() + QLatin1Char(')')));
            continue;
        }
        const QJsonObject o = doc.object();
        TPlanLine line;
        line.Number = number;
        bool good = true;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const int k = int(kColumns.indexOf(it.key().toLower()));
            const QJsonValue v = it.value();
            if (k < 0) {
                errors << text::PlanLine(number, QStringLiteral("неизвестный ключ «%1» (ключи: %2)")
                                                     .arg(it.key(), kColumns.join(QStringLiteral(", "))));
                good = false;
            } else if (k == 3 && v.isArray()) {
                for (const QJsonValue& p : v.toArray()) {
                    if (!p.isString()) {
                        errors << text::PlanLine(number, QStringLiteral("set содержит строки «FIELD=VALUE»"));
                        good = false;
                        break;
                    }
                    line.Sets << p.toString();
                }
            } else if (!v.isString()) {
                errors << text::PlanLine(number, QStringLiteral("значение %1 должно быть строкой").arg(it.key()));
                good = false;
            } else if (k == 0) {
                line.Port = v.toString().trimmed();
            } else if (k == 1) {
                line.Device = v.toString().trimmed();
            } else if (k == 2) {
                line.Settings = Resolved(v.toString().trimmed(), base);
            } else {
                line.Sets = SplitSets(v.toString());
            }
        }
        if (good)
            lines << line;
    }
    if (lines.isEmpty() && errors.isEmpty())
        errors << kEmptyPlan;
}

// The family's write verb on a port that cannot exist: it judges its values
// and its settings file before it opens the port and exits with 2 on a
// refusal. For a family whose settings table is not known here, or whose
// write verb is its own.
QString ProbeVerb(const TPlanLine& line)
{
    QTemporaryDir dir;
    TPlanLine probe = line;
    probe.Port = dir.path() + QStringLiteral("/no-port");
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = WriteVerb()(WriteArgs(probe, false, false), out, err);
    err.flush();
    if (code != 2)
        return QString();
    for (const QString& l : errText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!l.startsWith(QLatin1String("usage:")))
            return l.startsWith(text::kNotWritten) ? l.mid(text::kNotWritten.size()) : l;
    return QStringLiteral("отказано командой write");
}

// The checks the family's settings table allows; messages without the line.
QStringList CheckByTable(const TFamilyDeviceInfo& family, const TPlanLine& line, bool verify)
{
    QStringList why;
    QList<TGivenValue> given;
    for (const QString& pair : line.Sets) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            why << QStringLiteral("столбец set содержит пары FIELD=VALUE через «;»");
        else
            given.append({pair.left(eq), pair.mid(eq + 1)});
    }
    why << JudgeWrite(family, line.Device, given, line.Settings);
    if (!verify)
        return why;
    TAppCore app;
    const std::unique_ptr<IFamilyDevice> device = family.Make(app, line.Device.toLower());
    if (!device)
        return why;
    if (verify)
        if (const QString cannot = device->CannotVerify(); !cannot.isEmpty())
            why << text::CannotVerify(cannot);
    return why;
}

// A port's name as opening it finds the device, so that two names of one
// port ("ttyS0" as the port list shows it, "/dev/ttyS0", a link) meet.
QString PortKey(const QString& port)
{
    return TPortRegistry::Instance().VirtualDevice(port) ? port : TSerialTransport::DevicePath(port);
}

// A field the line's set column gives more than once (in any letter case).
QStringList RepeatedFields(const TPlanLine& line)
{
    QStringList seen, twice;
    for (const QString& pair : line.Sets) {
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        if (name.isEmpty() || !pair.contains(QLatin1Char('=')))
            continue;
        if (seen.contains(name, Qt::CaseInsensitive)) {
            if (!twice.contains(name, Qt::CaseInsensitive))
                twice << name;
        } else {
            seen << name;
        }
    }
    QStringList why;
    for (const QString& name : twice)
        why << text::FieldTwice(name);
    return why;
}

} // namespace

bool ReadPlan(const QString& path, QList<TPlanLine>& lines, QStringList& errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << text::CannotRead(QStringLiteral("план ") + path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) {
        errors << QStringLiteral("план %1 записан не в кодировке UTF-8").arg(path);
        return false;
    }
    if (const QString where = ControlCharacter(text); !where.isEmpty()) {
        errors << QStringLiteral("план не текст: управляющий символ %1").arg(where);
        return false;
    }
    const QDir base = QFileInfo(path).absoluteDir();
    if (FirstLine(text).trimmed().startsWith(QLatin1Char('{')))
        ReadJsonLines(text, base, lines, errors);
    else
        ReadCsv(text, base, lines, errors);
    return errors.isEmpty();
}

QStringList CheckPlan(const QList<TPlanLine>& lines, bool verify)
{
    QStringList errors;
    const std::vector<TFamilyVerbs> families = Families();
    const std::vector<TFamilyDeviceInfo> tables = FamilyDevices();
    QHash<QString, int> ports;
    for (const TPlanLine& line : lines) {
        QStringList why;
        if (line.Port.isEmpty()) {
            why << QStringLiteral("не указан порт");
        } else {
            const QString key = PortKey(line.Port);
            if (ports.contains(key))
                why << QStringLiteral("этот порт уже указан в строке %1").arg(ports.value(key));
            else
                ports.insert(key, line.Number);
        }
        const TFamilyVerbs* family = FindFamily(families, line.Device);
        if (!family) {
            why << (line.Device.isEmpty() ? QStringLiteral("не указано устройство")
                                          : text::UnknownDevice(line.Device, DeviceChoice()));
        } else if (!line.Settings.isEmpty() && !QFileInfo(line.Settings).isReadable()) {
            why << QStringLiteral("не удалось прочитать файл настроек %1").arg(line.Settings);
        } else {
            why << RepeatedFields(line);
            const TFamilyDeviceInfo* table = FindFamilyDevice(tables, line.Device);
            if (table)
                why << CheckByTable(*table, line, verify);
            // A family with a write verb of its own may judge more than its
            // table says, or write no settings at all.
            if (why.isEmpty() && (!table || family->write))
                if (const QString refused = ProbeVerb(line); !refused.isEmpty())
                    why << refused;
        }
        for (const QString& w : why)
            errors << text::PlanLine(line.Number, line.Port.isEmpty() ? QStringLiteral("-") : line.Port, w);
    }
    return errors;
}

TVerb WriteVerb()
{
    const std::vector<TVerbEntry> verbs = Verbs();
    return FindVerb(verbs, QStringLiteral("write"))->run;
}

QStringList WriteArgs(const TPlanLine& line, bool dryRun, bool verify)
{
    QStringList args{QStringLiteral("--device"), line.Device, QStringLiteral("--port"), line.Port};
    if (!line.Settings.isEmpty())
        args << QStringLiteral("--load-ini") << line.Settings;
    for (const QString& pair : line.Sets)
        args << QStringLiteral("--set") << pair;
    if (dryRun)
        args << QStringLiteral("--dry-run") << QStringLiteral("--json");
    if (verify)
        args << QStringLiteral("--verify");
    return args;
}

} // namespace orven::cli
