// The settings-file editor on any file a user may load. A file it takes is
// written back byte for byte when nothing changed, and when every value is
// written again as it was read; a value written reads back (without the
// blanks at its ends, which the format does not keep) and leaves every other
// key as it was; a write it refuses leaves the file on disk untouched.
// Then the panels: a Vanta, Halden and ASSV030 core settings record saved
// into the file and loaded by a fresh panel is the record saved.
#include "assv030/assv030_panel_logic.h"
#include "fuzz_common.h"
#include "halden/halden_panel_logic.h"
#include "shell/meter_table.h"
#include "shell/settings_ini.h"
#include "vanta/vanta_panel_logic.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace orven;
using namespace orven::fuzz;

namespace {

QString FilePath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/orven-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/orven-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("settings.ini"));
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "the test file is written");
}

QByteArray Get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Where two files part, for the report.
QString Diff(const QByteArray& got, const QByteArray& want)
{
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return QStringLiteral("first difference at byte %1: got %2, expected %3")
        .arg(i)
        .arg(QString::fromLatin1(got.mid(i, 24).toHex(' ')), QString::fromLatin1(want.mid(i, 24).toHex(' ')));
}

QString Trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

bool Writable(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

struct TKey {
    QString Section, Name;
};

// Sections and keys as a reader of the file sees them (the families' keys too).
QList<TKey> KeysOf(const QByteArray& file)
{
    QList<TKey> keys;
    QString section;
    for (QByteArray line : file.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[') && line.contains(']'))
            section = Trimmed(QString::fromUtf8(line.mid(1, line.indexOf(']') - 1)));
        else if (line.indexOf('=') > 0 && !line.startsWith(';') && !line.startsWith('#'))
            keys.append({section, Trimmed(QString::fromUtf8(line.left(line.indexOf('='))))});
    }
    for (const char* k : {"Apn", "eServer", "Password", "SIM", "Mode", "AccessKey", "Server"})
        for (const char* s : {"Network setting Vanta", "Network setting Halden", "Network setting ASSV030"})
            keys.append({QLatin1String(s), QLatin1String(k)});
    return keys;
}

// Text of the fuzzer: mostly printable, sometimes anything.
QString Value(TBytes& in)
{
    const std::uint8_t kind = in.Byte();
    const int n = in.Byte() % 24;
    QString s;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = in.Byte();
        s += (kind & 1) ? QChar(b < 0x80 ? b : 0x400 + b) : QChar(32 + b % 95);
    }
    return s;
}

// Saves `edits` typed into a panel `a`, loads the file into a fresh panel `b`
// and compares: the same texts, choices and ticks (a refused save leaves the file as it was).
template <class TLogic>
void PanelRoundTrip(TBytes& in, const QString& path, const std::function<void(TLogic&)>& prepare,
                    const QList<int>& edits, const QList<int>& lists, const QList<int>& boxes)
{
    TAppCore app;
    TLogic a(app);
    prepare(a);
    for (int id : edits)
        a.SetText(id, Value(in));
    for (int id : lists)
        a.SelectItem(id, int(in.Byte() % 8) - 1);
    if constexpr (requires { a.SetChecked(0, true); })
        for (int id : boxes)
            a.SetChecked(id, in.Flag());
    const QByteArray before = Get(path);
    const TPanelMessage saved = a.SaveNetworkSettings(path);
    if (saved.Kind != TPanelMessage::Information) {
        Require(Get(path) == before, "a refused save leaves the file as it was", saved.Text);
        return;
    }
    TLogic b(app);
    prepare(b);
    const TPanelMessage loaded = b.LoadNetworkSettings(path);
    Require(loaded.Kind == TPanelMessage::Information, "a saved file loads", loaded.Text);
    for (int id : edits)
        if (b.IsEnabled(id))
            Require(b.Control(id).Text == a.Control(id).Text || b.Control(id).Text == Trimmed(a.Control(id).Text),
                    "a saved text loads back",
                    QStringLiteral("control %1: saved [%2], loaded [%3]").arg(id).arg(a.Control(id).Text, b.Control(id).Text));
    for (int id : lists)
        if (b.IsEnabled(id))
            Require(b.Control(id).ItemIndex == a.Control(id).ItemIndex, "a saved choice loads back",
                    QStringLiteral("control %1").arg(id));
    for (int id : boxes)
        if (b.IsEnabled(id))
            Require(b.Control(id).Checked == a.Control(id).Checked, "a saved tick loads back",
                    QStringLiteral("control %1").arg(id));
}

} // namespace

ORVEN_FUZZ_TARGET(settings_file)
{
    EnsureApp();
    TBytes in(data, size);
    const std::uint8_t mode = in.Byte();
    const QByteArray file = in.Take(in.Byte() * 16 + in.Byte());
    const QString path = FilePath();
    Put(path, file);

    TSettingsIniFile ini;
    QString error;
    const bool opened = ini.Open(path, true, error);
    if (opened) {
        Require(ini.Save(error), "a file taken can be saved", error);
        Require(Get(path) == file, "a file loaded and saved with no change is the same file", Diff(Get(path), file));

        // Every value written again as read: still the same file.
        TSettingsIniFile again;
        Require(again.Open(path, true, error), "a saved file opens");
        for (const TKey& k : KeysOf(file)) {
            // Values are read only from sections the panels can take (UTF-8
            // text); other programs' sections are kept as they are, unread.
            QString fault;
            if (!again.CheckSection(k.Section, fault))
                continue;
            const QString v = again.ReadString(k.Section, k.Name);
            if (!v.isEmpty() && Writable(v) && Writable(k.Name) && Writable(k.Section))
                again.WriteString(k.Section, k.Name, v);
        }
        if (again.Save(error))
            Require(Get(path) == file, "values written back as read change nothing", Diff(Get(path), file));
        else
            Require(Get(path) == file, "a refused save leaves the file as it was", error);

        // One value written: it reads back, and nothing else moves.
        const QList<TKey> keys = KeysOf(file);
        const TKey target = keys[in.Byte() % keys.size()];
        const QString value = Value(in);
        TSettingsIniFile edit;
        Require(edit.Open(path, true, error), "a saved file opens");
        QList<QString> others;
        for (const TKey& k : keys)
            others << edit.ReadString(k.Section, k.Name);
        // A section written to must hold only keys the panels can take: one
        // left holding a bad key refuses the save whatever was written.
        const bool written = edit.WriteString(target.Section, target.Name, value);
        QString sectionFault;
        const bool sectionSound = edit.CheckSection(target.Section, sectionFault);
        const bool saved = edit.Save(error);
        Require(saved == (written && sectionSound), "a refused write or a bad section fails the save, and only that",
                error + sectionFault);
        TSettingsIniFile check;
        Require(check.Open(path, true, error), "a saved file opens again", error);
        if (!saved) {
            Require(Get(path) == file, "a refused save leaves the file as it was", error);
        } else {
            Require(check.ReadString(target.Section, target.Name) == Trimmed(value), "a written value reads back");
            for (int i = 0; i < keys.size(); ++i) {
                const TKey& k = keys[i];
                const bool same = k.Section.toUtf8().toLower() == target.Section.toUtf8().toLower()
                                  && k.Name.toUtf8().toLower() == target.Name.toUtf8().toLower();
                if (!same)
                    Require(check.ReadString(k.Section, k.Name) == others[i], "other keys keep their values",
                            k.Section + QLatin1Char('/') + k.Name);
            }
        }
        Put(path, file);
    } else {
        Require(!error.isEmpty(), "a refused file says why");
    }

    // The panels' records, saved into this file (or a new one when it was refused).
    if (!opened)
        QFile::remove(path);
    switch (mode % 3) {
    case 0:
        PanelRoundTrip<TVantaPanelLogic>(
            in, path,
            [](TVantaPanelLogic& p) {
                p.App.SelectedDevice = 5;
                p.ResetFrame();
                p.SetDeviceType(TVantaPanelLogic::Brill);
                p.EnablePortControls();
                p.ShowReadSettings();
            },
            {vc::eApnVanta, vc::eServer1Vanta, vc::eTCPportVanta, vc::eLoginVanta, vc::ePasswordVanta,
             vc::eKeepaliveVanta, vc::eCTimeountVanta, vc::eWpwrupVanta, vc::eInittimeVanta, vc::ePwrdntimeVanta,
             vc::eSmspinVanta, vc::eSimpinVanta},
            {vc::cbDevmodeVanta, vc::cbActiveportVanta},
            {vc::cbOnOffSmspinVanta, vc::cbOnOffSimpinVanta, vc::cbOnOffMonitorVanta});
        break;
    case 1:
        PanelRoundTrip<THaldenPanelLogic>(
            in, path,
            [](THaldenPanelLogic& p) {
                p.App.SelectedDevice = 6;
                p.ResetFrame();
                p.EnablePortControls();
                p.ShowReadSettings();
            },
            {hc::ePowerHalden, hc::eAccessKeyHalden}, {hc::cbModeHalden, hc::cbChannelHalden}, {});
        break;
    default:
        PanelRoundTrip<TAssv030PanelLogic>(
            in, path,
            [](TAssv030PanelLogic& p) {
                p.App.SelectedDevice = 7;
                p.ResetFrame();
                p.EnablePortControls();
                p.ShowReadSettings();
            },
            {ac::eApnAssv30, ac::eServerAssv30, ac::eLoginAssv30, ac::ePasswordAssv30, ac::eKeepaliveAssv30,
             ac::eCTimeountAssv30, ac::eAbonentAssv30, ac::eAbonentTimeAssv30, ac::eAbonentServerAssv30,
             ac::eSimpinAssv30},
            {}, {ac::cbOnOffSimpinAssv30});
        break;
    }
    QFile::remove(path);
    return 0;
}
