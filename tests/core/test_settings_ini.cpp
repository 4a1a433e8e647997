// The settings file: our keys change in place and every other byte of the
// file stays; files that are not settings are never overwritten; a failed
// save (full disk, unwritable folder, a value that would break a line)
// leaves the old file as it was and no temporary file behind.
#include "shell/settings_ini.h"
#include "vanta/vanta_panel_logic.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <SimpleIni.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orven;

namespace {

// The section that the tests write to and check, except where a test uses a short name of its own.
// Its blanks and capitals matter: one row spells it "[ network SETTING vanta ]" and must still be
// matched.
const QString kSection = QStringLiteral("Network setting Vanta");

// A literal with its NUL bytes, without the terminating one.
template <qsizetype N>
QByteArray Bytes(const char (&text)[N])
{
    // The length is passed because a QByteArray built from the pointer alone would stop at the
    // first NUL. For Bytes("a\0b") N is 4, counting the terminator, and the result has 3 bytes.
    return QByteArray(text, N - 1);
}

// A file that cannot be opened gives a marker rather than an empty array, so a comparison with an
// expected empty content cannot pass by mistake.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QFile buffers, so a full write() count does not yet mean that the data reached the file system;
// the flush brings out a late error. Callers wrap this in QVERIFY, so a bad setup stops the test
// before it judges a save.
bool WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// Hidden and system entries are included so that a leftover temporary file shows up even under a
// dot name. Sorting by name lets the result be compared with a literal list.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Files the process writes may grow to `bytes` only; the signal of a write
// beyond is ignored so the write fails with an error instead.
class TFileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default.
    // Only the soft limit is lowered: the hard one stays, so the destructor may raise the soft
    // limit again without privileges. The limit holds for the whole process, including test output
    // redirected to a file, so keep the object alive just around the save.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = m_old;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~TFileSizeLimit()
    {
        // Reverse order of the constructor: the limit is lifted while the signal is still ignored,
        // so no write can meet the tight limit with the default handler back in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

// A small tmpfs of its own (root only).
class TTmpfs {
public:
    // The encoded path is kept because MakeReadOnly() and the destructor need it later. A failed
    // mount leaves m_mounted false, so the destructor does not unmount something this object never
    // mounted.
    bool Mount(const QString& dir, const char* options)
    {
        m_dir = QFile::encodeName(dir);
        m_mounted = ::mount("tmpfs", m_dir.constData(), "tmpfs", 0, options) == 0;
        return m_mounted;
    }
    bool MakeReadOnly()
    {
        // Works on the folder given to Mount(), which must have succeeded before. The remount
        // keeps the files already there, but the kernel refuses it while one of them is open for
        // writing, so writers must have closed their files.
        return ::mount("tmpfs", m_dir.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~TTmpfs()
    {
        // MNT_DETACH takes the mount out of the tree even if a file in it is still open, as can
        // happen when a failed check leaves the test early.
        if (m_mounted)
            ::umount2(m_dir.constData(), MNT_DETACH);
    }

private:
    QByteArray m_dir;
    bool m_mounted = false;
};

// Writes until the file system is full.
bool Fill(const QString& path)
{
    QFile f(path);
    // Unbuffered, so each write goes straight to the file system and the one that finds no room
    // reports it itself.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    // A short write counts as success here: it proves that the disk is full. The loop is bounded
    // so that a mount without the expected size limit ends in false after 100000 * 4096 bytes
    // (about 390 MiB) instead of running on. A 16k mount holds at most four such blocks.
    for (int i = 0; i < 100000; ++i)
        if (f.write(block) != block.size())
            return true;
    return false;
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name plus "_data". Each run makes
// its own temporary folder, so no row sees files of another, and the folder listing at the end can
// be compared exactly.
class TestSettingsIni : public QObject {
    Q_OBJECT
private slots:
    void saveChangesOnlyOurKeys_data();
    void saveChangesOnlyOurKeys();
    void readsAsBefore_data();
    void readsAsBefore();
    void refusesFilesThatAreNotSettings_data();
    void refusesFilesThatAreNotSettings();
    void keyAtFaultIsNamed_data();
    void keyAtFaultIsNamed();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void refusesValuesThatBreakTheLine_data();
    void refusesValuesThatBreakTheLine();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void panelReportsFailedSave();
    void secretsStayWithTheOwner_data();
    void secretsStayWithTheOwner();
};

// Both columns are whole files and are compared byte by byte, so a row fixes line ends, spacing
// and the place of an added key as well as the values.
void TestSettingsIni::saveChangesOnlyOurKeys_data()
{
    // Apn is written "new" and Login "me" in our section.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Lines that are neither key nor header, a nameless value and an unclosed "[broken" all pass
    // through, and the repeated Mode is not merged. Login is missing, so it is added after the
    // last key of our section.
    QTest::newRow("other section with odd lines and repeated keys")
        << QByteArray("[Halden]\nnot a key\nMode=1\nMode=2\n=no name\n[broken\n\n[Network setting Vanta]\nApn=old\n")
        << QByteArray("[Halden]\nnot a key\nMode=1\nMode=2\n=no name\n[broken\n\n[Network setting Vanta]\nApn=new\n"
                      "Login=me\n");
    QTest::newRow("repeated key in our section: the first changes")
        << QByteArray("[Network setting Vanta]\nApn=first\nApn=second\nno equals sign\nLogin=x\n")
        << QByteArray("[Network setting Vanta]\nApn=new\nApn=second\nno equals sign\nLogin=me\n");
    // An inline "; note" is part of the value, so it goes when the value is replaced, while the
    // indentation and the blanks around "=" stay. The added Login goes directly after Apn, ahead
    // of the blank lines that separate the sections.
    QTest::newRow("comments, blank lines and spacing")
        << QByteArray("; head\n# hash\n\n[Network setting Vanta]\n; about apn\n  Apn = old ; note \n\n\n[Other]\nk=v\n")
        << QByteArray("; head\n# hash\n\n[Network setting Vanta]\n; about apn\n  Apn = new\nLogin=me\n\n\n[Other]\nk=v\n");
    // The added line takes the file's own CRLF, and the byte-order mark does not hide the header
    // behind it.
    QTest::newRow("byte-order mark and CRLF")
        << QByteArray("\xEF\xBB\xBF[Network setting Vanta]\r\nApn=old\r\n[Other]\r\nx\r\n")
        << QByteArray("\xEF\xBB\xBF[Network setting Vanta]\r\nApn=new\r\nLogin=me\r\n[Other]\r\nx\r\n");
    // The line end is put between Apn and Login and not after Login, so the file still ends
    // without one.
    QTest::newRow("no final line end, our section last")
        << QByteArray("[Network setting Vanta]\r\nApn=old") << QByteArray("[Network setting Vanta]\r\nApn=new\r\nLogin=me");
    QTest::newRow("no final line end, other section last")
        << QByteArray("[Network setting Vanta]\nApn=old\n[Other]\nend")
        << QByteArray("[Network setting Vanta]\nApn=new\nLogin=me\n[Other]\nend");
    QTest::newRow("key missing before trailing comment and blank lines")
        << QByteArray("[Network setting Vanta]\nApn=old\n; the next section\n\n[Other]\nk=v\n")
        << QByteArray("[Network setting Vanta]\nApn=new\nLogin=me\n; the next section\n\n[Other]\nk=v\n");
    // Login already reads as "me", so its line stays untouched down to the two trailing blanks.
    // Apn does change, and the tab that followed the old value goes with it.
    QTest::newRow("names in other case, unchanged value keeps its line")
        << QByteArray("[ network SETTING vanta ]\n\tAPN\t=\told\t\nlogin = me  \n")
        << QByteArray("[ network SETTING vanta ]\n\tAPN\t=\tnew\nlogin = me  \n");
    // A key is looked for in both parts before it counts as missing: Login is changed in the
    // second part, not added to the first.
    QTest::newRow("section in two parts")
        << QByteArray("[Network setting Vanta]\nApn=old\n[Other]\nk=v\n[Network setting Vanta]\nLogin=old\n")
        << QByteArray("[Network setting Vanta]\nApn=new\n[Other]\nk=v\n[Network setting Vanta]\nLogin=me\n");
    // A missing section goes to the end after one blank line, again with the file's CRLF. An empty
    // file, further down, gets no blank line and plain LF.
    QTest::newRow("section missing") << QByteArray("[Other]\r\nk=v\r\n")
                                     << QByteArray("[Other]\r\nk=v\r\n\r\n[Network setting Vanta]\r\nApn=new\r\nLogin=me\r\n");
    QTest::newRow("section missing, no final line end")
        << QByteArray("[Other]\nk=v") << QByteArray("[Other]\nk=v\n\n[Network setting Vanta]\nApn=new\nLogin=me");
    QTest::newRow("comments only") << QByteArray("; notes\n")
                                   << QByteArray("; notes\n\n[Network setting Vanta]\nApn=new\nLogin=me\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("[Network setting Vanta]\nApn=new\nLogin=me\n");
    // Another program's section, as a Windows user's shared file has it.
    const QByteArray cp1251("[\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0]\r\n\xC8\xEC\xFF=\xCA\xEB\xE8\xE5\xED\xF2 \xB9 1\r\n");
    // These bytes are not valid UTF-8. They must come back as they were, so the file cannot be
    // decoded to text and encoded again as a whole.
    QTest::newRow("Windows-1251 text in another section")
        << cp1251 + "[Network setting Vanta]\r\nApn=old\r\n"
        << cp1251 + "[Network setting Vanta]\r\nApn=new\r\nLogin=me\r\n";
    QTest::newRow("Windows-1251 text after our section")
        << "[Network setting Vanta]\r\nApn=old\r\n" + cp1251
        << "[Network setting Vanta]\r\nApn=new\r\nLogin=me\r\n" + cp1251;
    QTest::newRow("control characters and cut UTF-8 in another section")
        << Bytes("[Other]\nk=a\x1B[1m\0b\nz=\xD0\n[Network setting Vanta]\nApn=old\n")
        << Bytes("[Other]\nk=a\x1B[1m\0b\nz=\xD0\n[Network setting Vanta]\nApn=new\nLogin=me\n");
    // Bad encoding in a comment of our section does not stop the save; in a value that stays there
    // it does, see keyAtFaultIsNamed.
    QTest::newRow("Windows-1251 comment in our section")
        << QByteArray("[Network setting Vanta]\n; \xEF\xF0\xE8\xEC\xE5\xF0\nApn=old\n")
        << QByteArray("[Network setting Vanta]\n; \xEF\xF0\xE8\xEC\xE5\xF0\nApn=new\nLogin=me\n");
}

void TestSettingsIni::saveChangesOnlyOurKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    QVERIFY(WriteAll(file, before));
    TSettingsIniFile ini;
    QString error;
    // The flag tells whether the file must exist already; refusesWhatIsNoFile tries both settings.
    QVERIFY2(ini.Open(file, true, error), qPrintable(error));
    QVERIFY(ini.WriteString(kSection, "Apn", "new"));
    QVERIFY(ini.WriteString(kSection, "Login", "me"));
    QVERIFY2(ini.Save(error), qPrintable(error));
    QCOMPARE(ReadAll(file), after);
    QCOMPARE(Entries(dir.path()), QStringList{"net.ini"});

    // A second object reads the result from disk, so the values cannot come from what the first
    // one still holds in memory.
    TSettingsIniFile back;
    QVERIFY2(back.Open(file, true, error), qPrintable(error));
    QVERIFY(back.HasSection(kSection));
    QCOMPARE(back.ReadString(kSection, "Apn"), QStringLiteral("new"));
    QCOMPARE(back.ReadString(kSection, "Login"), QStringLiteral("me"));
}

void TestSettingsIni::readsAsBefore_data()
{
    // Section "S". `asSimpleIni`: SimpleIni reads the same.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("asSimpleIni");
    QTest::newRow("trimmed") << QByteArray("[S]\n Apn \t=  a b \t\r\n") << "Apn" << "a b" << true;
    QTest::newRow("ASCII names in any case") << QByteArray("[s]\napn=x\n") << "APN" << "x" << true;
    // Case is folded for ASCII letters alone: "ключ" does not match "Ключ", and a key that is not
    // found reads as an empty string.
    QTest::newRow("Cyrillic names as written") << QByteArray("[S]\nКлюч=x\n") << "ключ" << "" << true;
    QTest::newRow("inline comment is value") << QByteArray("[S]\nApn=x ; y\n") << "Apn" << "x ; y" << true;
    QTest::newRow("quotes and equals kept") << QByteArray("[S]\nApn=\"a=b\"\n") << "Apn" << "\"a=b\"" << true;
    QTest::newRow("UTF-8 value") << QByteArray("\xEF\xBB\xBF[S]\nApn=точка\n") << "Apn" << "точка" << true;
    QTest::newRow("CR line ends") << QByteArray("[S]\rApn=x\rLogin=y\r") << "Login" << "y" << true;
    QTest::newRow("key of another section") << QByteArray("[T]\nApn=x\n[S]\n") << "Apn" << "" << true;
    QTest::newRow("empty value") << QByteArray("[S]\nApn=\nLogin=y\n") << "Apn" << "" << true;
    // SimpleIni without multi-key support lets the later line win and would give "2", so it is not
    // compared here. Taking the first agrees with saving, which also changes the first.
    QTest::newRow("repeated key: the first") << QByteArray("[S]\nApn=1\nApn=2\n") << "Apn" << "1" << false;
    // Read as it stands, so that writing it back changes nothing in the file.
    QTest::newRow("value starting with U+FEFF") << QByteArray("[S]\nApn=\xEF\xBB\xBFx\n") << "Apn"
                                                << QString(QChar(0xFEFF)) + "x" << false;
}

void TestSettingsIni::readsAsBefore()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, asSimpleIni);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    QVERIFY(WriteAll(file, text));
    TSettingsIniFile ini;
    QString error;
    QVERIFY2(ini.Open(file, true, error), qPrintable(error));
    QCOMPARE(ini.ReadString("S", key), value);
    if (asSimpleIni) {
        // The arguments mean UTF-8 data, no repeated keys and no multi-line values. LoadData
        // reports errors as negative numbers, hence the check for >= 0.
        CSimpleIniA si(true, false, false);
        QVERIFY(si.LoadData(text.constData(), size_t(text.size())) >= 0);
        QCOMPARE(QString::fromUtf8(si.GetValue("S", key.toUtf8().constData(), "")), value);
    }
}

// The letter, the key and the table have text outside a section that is no comment; it is enough
// for refusal even when our section follows. A file with comments only, or an empty one, is
// accepted in saveChangesOnlyOurKeys.
void TestSettingsIni::refusesFilesThatAreNotSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("image") << Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10");
    QTest::newRow("UTF-16 text") << Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0");
    QTest::newRow("letter") << QByteArray("Dear user,\nthe meter is fine.\n");
    QTest::newRow("key before any section") << QByteArray("Apn=x\n[Network setting Vanta]\n");
    QTest::newRow("table") << QByteArray("# id,name\n1,Vanta\n");
}

void TestSettingsIni::refusesFilesThatAreNotSettings()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString file = dir.filePath("chosen.ini");
    QVERIFY(WriteAll(file, content));
    TSettingsIniFile ini;
    QString error;
    QVERIFY(!ini.Open(file, false, error));
    QCOMPARE(error, QStringLiteral("Файл не является файлом настроек"));
    // The result is ignored on purpose: whatever WriteString answers after a failed Open, the Save
    // that follows must refuse and leave the file alone.
    ini.WriteString(kSection, "Apn", "new");
    QVERIFY(!ini.Save(error));
    QCOMPARE(ReadAll(file), content);
    QCOMPARE(Entries(dir.path()), QStringList{"chosen.ini"});
}

void TestSettingsIni::keyAtFaultIsNamed_data()
{
    // Our section, read by the panel; then saved with Apn and Login written,
    // which replaces the first Apn and no other key.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("saved");
    const QString control = QStringLiteral("Значение «%1» содержит недопустимые символы");
    const QString encoding = QStringLiteral("Значение «%1» записано не в кодировке UTF-8");
    QTest::newRow("NUL in a value") << Bytes("[Network setting Vanta]\nApn=x\nDevMode=a\0b\n")
                                    << control.arg("DevMode") << false;
    // This fault does not block the save, because the faulty value is the very one being replaced.
    // What counts for Save is what would remain in our section afterwards.
    QTest::newRow("escape in a value written over")
        << QByteArray("[Network setting Vanta]\nApn=a\x1B[1mb\n") << control.arg("Apn") << true;
    QTest::newRow("Windows-1251 value")
        << QByteArray("[Other]\nk=v\n[Network setting Vanta]\nDevMode=\xEA\xEB\xE8\xE5\xED\xF2\n")
        << encoding.arg("DevMode") << false;
    QTest::newRow("cut UTF-8 at the end, written over") << QByteArray("[Network setting Vanta]\nApn=\xD0")
                                                        << encoding.arg("Apn") << true;
    // Writing Apn replaces the first line, which was good; the second keeps its bad bytes, so the
    // save is refused. Reading reports the fault although the first value is the one in use.
    QTest::newRow("repeated key, the second in Windows-1251")
        << QByteArray("[Network setting Vanta]\nApn=x\nApn=\xEA\xEB\n") << encoding.arg("Apn") << false;
    // The name itself cannot be decoded, so this message quotes none.
    QTest::newRow("Windows-1251 key name") << QByteArray("[Network setting Vanta]\n\xCA\xEB\xFE\xF7=1\n")
                                           << QStringLiteral("Недопустимое имя параметра в файле настроек") << false;
}

void TestSettingsIni::keyAtFaultIsNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    QVERIFY(WriteAll(file, content));

    TAppCore app;
    TVantaPanelLogic panel(app);
    const TVantaMessage m = panel.LoadNetworkSettings(file);
    QCOMPARE(m.Kind, TVantaMessage::Error);
    QCOMPARE(m.Text, error);

    TSettingsIniFile ini;
    QString why;
    // Opening succeeds in spite of the bad value: the fault belongs to one section and is found by
    // CheckSection, so a program that uses another section is not held up.
    QVERIFY2(ini.Open(file, true, why), qPrintable(why));
    QVERIFY(!ini.CheckSection(kSection, why));
    QCOMPARE(why, error);
    // A section without faults passes, and so does one that the file lacks, as in the rows that
    // have no [Other].
    QVERIFY(ini.CheckSection("Other", why));
    QVERIFY(ini.WriteString(kSection, "Apn", "new"));
    QVERIFY(ini.WriteString(kSection, "Login", "me"));
    // Cleared so that the text left by CheckSection cannot pass for the message of Save.
    why.clear();
    QCOMPARE(ini.Save(why), saved);
    if (saved) {
        TSettingsIniFile back;
        QVERIFY(back.Open(file, true, why));
        QVERIFY2(back.CheckSection(kSection, why), qPrintable(why));
        QCOMPARE(back.ReadString(kSection, "Apn"), QStringLiteral("new"));
    } else {
        // Save gives the same reason as the check and adds that the file was not changed.
        QCOMPARE(why, error + QStringLiteral("; файл не изменён"));
        QCOMPARE(ReadAll(file), content);
    }
    QCOMPARE(Entries(dir.path()), QStringList{"net.ini"});
}

void TestSettingsIni::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "pipe";
}

void TestSettingsIni::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("chosen.ini");
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("chosen.ini"));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Both ways of opening must refuse, and without opening the pipe for plain reading first: with
    // no writer at the other end that would block and hang the test.
    for (bool mustExist : {true, false}) {
        TSettingsIniFile ini;
        QString error;
        QVERIFY(!ini.Open(path, mustExist, error));
        QCOMPARE(error, QStringLiteral("Файл не является файлом настроек"));
        ini.WriteString(kSection, "Apn", "new");
        QVERIFY(!ini.Save(error));
    }
    // The path must still be the same kind of thing: a save that renames a new file over it would
    // have turned the pipe into a regular file.
    const QFileInfo left(path);
    QVERIFY(!left.isFile());
    QCOMPARE(left.isDir(), kind == "folder");
    QCOMPARE(Entries(dir.path()), QStringList{"chosen.ini"});
}

void TestSettingsIni::refusesValuesThatBreakTheLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it is, this value would end its line and start a section [Other], so the keys
    // after it would change owner.
    QTest::newRow("CR LF in value") << "Password" << "secret\r\n[Other]";
    QTest::newRow("LF in value") << "Password" << "secret\nx=1";
    QTest::newRow("CR in value") << "Password" << "secret\r";
    QTest::newRow("tab in value") << "Password" << "sec\tret";
    QTest::newRow("escape in value") << "Password" << "sec\x1bret";
    QTest::newRow("DEL in value") << "Password" << "sec\x7fret";
    // A reader splits the line at the first "=", so this would come back as key "Pass" with the
    // value "word=secret".
    QTest::newRow("equals in key") << "Pass=word" << "secret";
    QTest::newRow("LF in key") << "Pass\nword" << "secret";
    QTest::newRow("section header as key") << "[Other]" << "secret";
    QTest::newRow("empty key") << "" << "secret";
}

void TestSettingsIni::refusesValuesThatBreakTheLine()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    const QByteArray before("[Network setting Vanta]\nApn=old\nPassword=old\n");
    QVERIFY(WriteAll(file, before));
    TSettingsIniFile ini;
    QString error;
    QVERIFY(ini.Open(file, true, error));
    QVERIFY(ini.WriteString(kSection, "Apn", "new"));
    // The refused write stands between two good ones. The refusal sticks to the object, so Save
    // writes nothing at all, not even the good Apn: the file is changed as a whole or not at all.
    QVERIFY(!ini.WriteString(kSection, key, value));
    QVERIFY(ini.WriteString(kSection, "Login", "me"));  // a later good value does not clear the refusal
    QVERIFY(!ini.Save(error));
    QVERIFY(!error.isEmpty());
    // The message must not quote the refused value, since it may be a password that would then
    // appear on screen or in a log.
    QVERIFY(!error.contains("secret"));
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(Entries(dir.path()), QStringList{"net.ini"});
}

void TestSettingsIni::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("file size limit") << "fsize";
    QTest::newRow("full tmpfs") << "full";
    QTest::newRow("read-only folder") << "readonly";
}

void TestSettingsIni::failedSaveKeepsOldFile()
{
    QFETCH(QString, way);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    const QByteArray before("; kept\n[Network setting Vanta]\nApn=old\n");
    // Declared after the temporary folder and so destroyed before it: the mount is gone by the
    // time the folder is removed.
    TTmpfs tmpfs;
    // The size limit needs no mount and no root, so that row runs everywhere. The mount must come
    // before the file is written, or it would hide the file beneath it.
    if (way != "fsize" && !tmpfs.Mount(dir.path(), "size=16k"))
        QSKIP("cannot mount a tmpfs here (needs root)");
    QVERIFY(WriteAll(file, before));
    QStringList entries{"net.ini"};
    // The old file is already on the disk when the rest is filled up, and the read-only switch
    // also comes after it; otherwise there would be no old file to keep.
    if (way == "full") {
        QVERIFY(Fill(dir.filePath("filler")));
        entries.prepend("filler");  // listed by name
    } else if (way == "readonly") {
        QVERIFY(tmpfs.MakeReadOnly());
    }
    TSettingsIniFile ini;
    QString error;
    QVERIFY2(ini.Open(file, true, error), qPrintable(error));
    // Makes the new content 2036 bytes against 39 before, far beyond the limit of 16 bytes.
    ini.WriteString(kSection, "Apn", QString(2000, 'a'));
    bool saved = false;
    if (way == "fsize") {
        // Set after the old file is written, as its 39 bytes would not fit either, and lifted at
        // the end of the block before the checks.
        TFileSizeLimit limit(16);
        saved = ini.Save(error);
    } else {
        saved = ini.Save(error);
    }
    QVERIFY(!saved);
    // Just the fixed beginning is compared, because the cause that follows may differ from one way
    // of failing to the next.
    QVERIFY(error.startsWith(QStringLiteral("Не удалось сохранить файл настроек: ")));
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(Entries(dir.path()), entries);
}

void TestSettingsIni::panelReportsFailedSave()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    const QByteArray before("[Network setting Vanta]\nApn=old\n");
    QVERIFY(WriteAll(file, before));
    TAppCore app;
    TVantaPanelLogic panel(app);
    TVantaMessage m;
    {
        // The block ends the limit before the checks run; the message is declared outside it so
        // that it outlives the limit.
        TFileSizeLimit limit(16);
        m = panel.SaveNetworkSettings(file);
    }
    QCOMPARE(m.Kind, TVantaMessage::Error);
    QVERIFY(m.Text != QStringLiteral("Настройки успешно сохранены!"));
    QVERIFY(!m.Text.isEmpty());
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(Entries(dir.path()), QStringList{"net.ini"});
}

// A section with one secret key, saved as a panel saves it: a file made anew
// that holds the secret is its owner's alone; any file that was there keeps
// its mode, whatever it holds.
namespace {
// Field and IniKey differ for the secret on purpose: the file holds "AccessKey", so a secret
// looked up by its field name "NetKey" would not be found there.
constexpr TSettingDesc kKeyedSection[] = {
    {.Field = "Apn", .IniKey = "Apn"},
    {.Field = "NetKey", .IniKey = "AccessKey", .Secret = true},
};
} // namespace

void TestSettingsIni::secretsStayWithTheOwner_data()
{
    QTest::addColumn<int>("before");  // the file's mode before the save, -1: no file
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("after");
    // Fixes the mask so that the expected mode does not depend on the caller's shell: a plain new
    // file gets 0666 & ~022 = 0644. It stays set for the rest of the process.
    umask(022);
    const int plain = 0644;
    QTest::newRow("new, with a key") << -1 << "Secret.1" << 0600;
    QTest::newRow("new, key empty") << -1 << "" << plain;
    QTest::newRow("existing 0644, with a key") << 0644 << "Secret.1" << 0644;
    QTest::newRow("existing 0640, with a key") << 0640 << "Secret.1" << 0640;
    QTest::newRow("existing 0600, key empty") << 0600 << "" << 0600;
}

void TestSettingsIni::secretsStayWithTheOwner()
{
    QFETCH(int, before);
    QFETCH(QString, key);
    QFETCH(int, after);
    QTemporaryDir dir;
    const QString file = dir.filePath("net.ini");
    if (before >= 0) {
        QVERIFY(WriteAll(file, "[Other]\nA=1\n"));
        // chmod sets the mode exactly, whereas the mode given at creation would still pass through
        // the mask.
        QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(before)), 0);
    }
    const QString section = QStringLiteral("Net");
    // The callback fills the opened file with values and marks which keys are secret;
    // SavePanelSection does the saving around it and returns the message for the user.
    const TPanelMessage m = SavePanelSection(file, [&](TSettingsIniFile& ini) {
        ini.WriteString(section, QStringLiteral("Apn"), QStringLiteral("m2m.example"));
        ini.WriteString(section, QStringLiteral("AccessKey"), key);
        ini.MarkSecrets(section, kKeyedSection);
    });
    QCOMPARE(m.Kind, TPanelMessage::Information);
    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: a regular file with
    // st_mode 0100600 gives 0600.
    QCOMPARE(int(st.st_mode & 07777), after);
    // Makes sure that the key did reach the file, so a strict mode is not credited to a file
    // without the secret. With an empty key the line "AccessKey=" is still expected.
    QVERIFY(ReadAll(file).contains("AccessKey=" + key.toUtf8()));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettingsIni)
#include "test_settings_ini.moc"
