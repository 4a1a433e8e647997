// The Tibor console's rules without a device: the three readings of its
// answers, the serial-number display, the port-settings pattern, the reading
// of a parameter string, the subscriber dialog's checks and the driver file.
// (The parameter string both ways runs through the console in the protocol test.)
#include "tibor/async_tibor.h"
#include "tibor/tibor_config.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;

// These checks call the parsing and building functions directly, with console answers written out
// as literals, so no console or event loop takes part. A slot ending in _data fills a table, and
// the slot of the same name runs once per row and fetches its columns by name. Each row builds its
// own objects and the class has no fields, so rows can be added or reordered freely. TAbonent is
// declared to the meta-type system because it travels through such a table as a column. Console
// text is held one character per byte until a reader decodes it.
Q_DECLARE_METATYPE(orven::TAbonent)

namespace {

// Windows-1251 bytes as the link hands them over (one character per byte).
QString Cp1251(const char* utf8) { return QString::fromLatin1(ToWindows1251(QString::fromUtf8(utf8))); }

} // namespace

// QTest finds the slots by name through the meta-object, so a column name must be the same in
// addColumn and in QFETCH; a mismatch shows up at run time, not when compiling.
class TestTiborRules : public QObject {
    Q_OBJECT
private slots:
    void abonentKeys_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two lines and OK") << "\r\nABONENT: 1\r\nABONENT: 22\r\n\r\nOK\r\n" << QStringList{"1", "22"};
        QTest::newRow("none named") << "\r\nNO ABONENTS\r\n\r\nOK\r\n" << QStringList{};
        // The key follows the colon with no blank and there is no empty line before OK. 16777215
        // is also the largest key the command line accepts.
        QTest::newRow("one, no blank") << "ABONENT:16777215\r\nOK\r\n" << QStringList{"16777215"};
        QTest::newRow("odd count rounds down") << "\r\nABONENT: 7\r\n\r\nOK\r\n" << QStringList{"7"};
    }
    void abonentKeys()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, keys);
        QCOMPARE(ReadAbonentKeys(answer), keys);
    }

    // Pins the intermediate count behind the key list: 5 / 2 in whole numbers is 2, the number of
    // subscribers in this answer.
    void twoLinesAreFiveItems()
    {
        // Five colon items, divided by two.
        QCOMPARE(ColonItems("\r\nABONENT: 1\r\nABONENT: 2\r\n\r\nOK\r\n").size(), 5);
    }

    void drivers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint32>>("sizes");
        QTest::newRow("two") << "\r\nDRIVER: M23X 3210\r\nDRIVER: SET4TM 1877\r\n\r\nOK\r\n" << QStringList{"M23X", "SET4TM"}
                             << QList<qint32>{3210, 1877};
        // A size that is not a plain number becomes -1 instead of dropping the line, so names and
        // sizes keep matching by index.
        QTest::newRow("size not a number") << "\r\nDRIVER: M23X 12k\r\nOK\r\n" << QStringList{"M23X"} << QList<qint32>{-1};
        QTest::newRow("none") << "\r\nOK\r\n" << QStringList{} << QList<qint32>{};
        // The name is cut from 300 to 255 characters, yet the size after it is still read as 5, so
        // the cut must not shift where the size is looked for.
        QTest::newRow("long name cut") << "DRIVER: " + QString(300, 'N') + " 5\r\nOK\r\n" << QStringList{QString(255, 'N')}
                                       << QList<qint32>{5};
    }
    void drivers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, names);
        QFETCH(QList<qint32>, sizes);
        TConfigTibor c;
        // The old name and count are planted to show that reading replaces the list. With
        // appending, the row "none" would end with one driver instead of zero.
        c.DriverNames << "OLD";
        c.DriverCount = 1;
        ReadDriverList(answer, c);
        QCOMPARE(c.DriverCount, names.size());
        QCOMPARE(c.DriverNames, names);
        QCOMPARE(c.DriverSizes, sizes);
    }

    // Both lists share one limit: 1024 entries pass, and the 1025th raises TTiborRangeError.
    void capacity_data()
    {
        QTest::addColumn<bool>("drivers");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1024 subscribers") << false << 1024 << false;
        QTest::newRow("1025 subscribers") << false << 1025 << true;
        QTest::newRow("1024 drivers") << true << 1024 << false;
        QTest::newRow("1025 drivers") << true << 1025 << true;
    }
    void capacity()
    {
        QFETCH(bool, drivers);
        QFETCH(int, count);
        QFETCH(bool, refused);
        QString answer;
        for (int i = 1; i <= count; ++i)
            answer += drivers ? QStringLiteral("DRIVER: D%1 1\r\n").arg(i) : QStringLiteral("ABONENT: %1\r\n").arg(i);
        answer += "OK\r\n";
        bool thrown = false;
        try {
            TConfigTibor c;
            // Both branches of ?: must have the same type, so the key list is cast to void to
            // match ReadDriverList. Just the range error is caught below; a different exception is
            // not taken for a refusal.
            drivers ? ReadDriverList(answer, c) : void(ReadAbonentKeys(answer));
        } catch (const TTiborRangeError&) {
            thrown = true;
        }
        QCOMPARE(thrown, refused);
    }

    void namedLines_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // One answer serves several rows. The abdriver line is in lower case with blanks and a tab
        // around its value, and the ABPARAMS value holds a colon of its own.
        const QString view = "\r\nABONENT: 5\r\nABNAME: " + Cp1251("Котельная №1") +
                             "\r\nabdriver:  m23x \t\r\nABPORT: 9600,8,N,1,10,1000\r\nABPARAMS: p=1:2\r\n\r\nOK\r\n";
        // The expected value is still one character per Windows-1251 byte: NamedLineValue does not
        // decode. The decoded name appears in ReadAbonentView, as the view rows show.
        QTest::newRow("name, Windows-1251") << view << "ABNAME" << Cp1251("Котельная №1");
        QTest::newRow("letter case ignored, trimmed") << view << "ABDRIVER" << "m23x";
        QTest::newRow("after the first colon only") << view << "ABPARAMS" << "p=1:2";
        // An absent line gives an empty string rather than an error.
        QTest::newRow("missing") << view << "ABDEVID" << "";
        QTest::newRow("first line of a name") << "\r\nABNAME: a\r\nABNAME: b\r\n\r\nOK\r\n" << "ABNAME" << "a";
        // The whole text before the colon has to match, so ABNAMEX does not answer for ABNAME
        // although it comes first.
        QTest::newRow("prefix is not the name") << "ABNAMEX: 1\r\nABNAME: 2\r\n" << "ABNAME" << "2";
    }
    void namedLines()
    {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(NamedLineValue(answer, name), value);
    }

    void view_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("read");
        QTest::addColumn<TAbonent>("expected");
        // Must stay equal to the starting value in view(), since the second row expects that
        // record back untouched.
        const TAbonent before{"5", "Старое", "old", "1", "300,7,E,2,10,200", "a=t"};
        // Apart from the key, every field differs from the starting record, so a field the reader
        // forgets to set makes the comparison fail.
        QTest::newRow("full view") << "\r\nABONENT: 5\r\nABNAME: " + Cp1251("Школа №3") +
                                          "\r\nABDRIVER: m23x\r\nABDEVID: 17\r\nABPORT: 9600,8,N,1,10,1000\r\nABPARAMS: a=f\r\n\r\nOK\r\n"
                                   << true << TAbonent{"5", "Школа №3", "m23x", "17", "9600,8,N,1,10,1000", "a=f"};
        // ABNAME and ABDRIVER are present here, but without the ABONENT line nothing is copied,
        // not even those two, and the result is false.
        QTest::newRow("without ABONENT: keeps the copy") << "\r\nABNAME: X\r\nABDRIVER: m23x\r\n\r\nOK\r\n" << false << before;
    }
    void view()
    {
        QFETCH(QString, answer);
        QFETCH(bool, read);
        QFETCH(TAbonent, expected);
        TAbonent a{"5", "Старое", "old", "1", "300,7,E,2,10,200", "a=t"};
        QCOMPARE(ReadAbonentView(answer, a), read);
        QCOMPARE(a, expected);
    }

    // The closing OK goes together with the blank lines around the log, while "OK here" stays
    // because the line holds more than OK. Line ends become a single \n, and the blank before
    // 08:00 is trimmed.
    void sysLog()
    {
        QCOMPARE(SysLogFromAnswer("\r\n 08:00 START\r\nOK here\r\n08:01 POLL\r\n\r\nOK\r\n"),
                 QString("08:00 START\nOK here\n08:01 POLL"));
    }

    void serialShown_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("shown");
        // The length of 18 counts the dashes. Without them the text is 123456789012345; the two
        // characters from index 9 are 01 and up to five from index 11 are 2345, giving 01-2345.
        // The next row has 18 digits, so its second part is the full five, 23456.
        QTest::newRow("18 characters") << "1234-5678-9012-345" << "01-2345";
        QTest::newRow("18 without dashes") << "123456789012345678" << "01-23456";
        QTest::newRow("17 unchanged") << "1234-5678-9012-34" << "1234-5678-9012-34";
        QTest::newRow("19 unchanged") << "1234-5678-9012-3456" << "1234-5678-9012-3456";
        QTest::newRow("empty") << "" << "";
    }
    void serialShown()
    {
        QFETCH(QString, serial);
        QFETCH(QString, shown);
        QCOMPARE(ShownSerialNumber(serial), shown);
    }

    void portSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        // Stop bits come before parity in this list, while the settings text has parity first: in
        // 300,7,O,2 the O is the parity and 2 the stop bits.
        QTest::addColumn<QStringList>("shown");  // speed, bits, stop, parity, interval, time-out
        QTest::newRow("even") << "115200,8,E,1,10,1000" << true << QStringList{"115200", "8", "1", "Even", "10", "1000"};
        QTest::newRow("odd, 2 stop") << "300,7,O,2,200,5000" << true << QStringList{"300", "7", "2", "Odd", "200", "5000"};
        // The pattern needs all six fields. The four-field form is something the command line's
        // --line option takes, not this function.
        QTest::newRow("four fields") << "9600,8,N,1" << false << QStringList{};
        QTest::newRow("lower-case parity") << "9600,8,n,1,10,1000" << false << QStringList{};
        QTest::newRow("blank inside") << "9600, 8,N,1,10,1000" << false << QStringList{};
        // Seven digits are refused, while the six of 115200 pass in the first row.
        QTest::newRow("speed too long") << "1152000,8,N,1,10,1000" << false << QStringList{};
    }
    void portSettings()
    {
        QFETCH(QString, text);
        QFETCH(bool, match);
        QFETCH(QStringList, shown);
        TPortSettings s;
        QCOMPARE(ParsePortSettings(text, s), match);
        // After a refusal nothing is promised here about the contents of s, so they are not
        // compared.
        if (!match)
            return;
        QCOMPARE((QStringList{s.Speed, s.Bits, s.Stop, s.Parity, QString::number(s.Interval), QString::number(s.Timeout)}), shown);
        // Building must give back the same text, which also proves that the shown word Even or Odd
        // turns into its letter E or O again.
        QCOMPARE(BuildPortSettings(s), text);
    }

    void readParams_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("shown");  // password, type, address, extra, period
        // Empty parameters still reset password, type and extra to their defaults; the period
        // alone survives from the earlier values. Any non-empty string without t= gives 10
        // instead, as the rows below show.
        QTest::newRow("empty keeps the period") << "" << "m23x" << QStringList{"", "HEX", "", "f", "42"};
        // For m23x a password is six characters plus an optional type letter: h reads as HEX. The
        // x here is no known letter, so it is dropped and the type becomes NONE.
        QTest::newRow("m23x 7 chars, other letter") << "p=123456x;a=t" << "m23x" << QStringList{"123456", "NONE", "", "t", "10"};
        // Type NONE is written without a letter: 6 characters read back as NONE.
        QTest::newRow("m23x 6 chars, type NONE") << "p=123456;n=3" << "m23x" << QStringList{"123456", "NONE", "3", "f", "10"};
        // Five characters fit neither form, so the password is emptied and the type goes back to
        // HEX, while the other parameters are still read. Eight characters in the next row end the
        // same way.
        QTest::newRow("m23x 5 chars") << "p=12345;n=3" << "m23x" << QStringList{"", "HEX", "3", "f", "10"};
        QTest::newRow("m23x 8 chars") << "p=1234567h" << "m23x" << QStringList{"", "HEX", "", "f", "10"};
        // Reading does not clamp the period. The command line accepts at most 600 for it, but a
        // stored 900 must be shown as it is.
        QTest::newRow("period beyond the dialog's limit, as stored") << "a=f;t=900" << "m23x" << QStringList{"", "HEX", "", "f", "900"};
        // Blanks and commas belong to the value: "1 34,5h" is seven characters, so the last one is
        // the type letter and six remain.
        QTest::newRow("cut at ; only") << "p=1 34,5h;t=30" << "m23x" << QStringList{"1 34,5", "HEX", "", "f", "30"};
        // Written M23X, the driver does not get the m23x password rule, so the h stays part of the
        // password and the type is NONE.
        QTest::newRow("driver compared exactly") << "p=123456h" << "M23X" << QStringList{"123456h", "NONE", "", "f", "10"};
    }
    void readParams()
    {
        QFETCH(QString, params);
        QFETCH(QString, driver);
        QFETCH(QStringList, shown);
        // Password and extra flag are given values that no row expects back, so anything carried
        // over by mistake becomes visible; 42 is the one value meant to survive.
        TAbonentParams before;
        before.ViewPeriod = 42;
        before.Password = "old";
        before.ShowExtra = true;
        const TAbonentParams p = ReadParams(params, driver, before);
        QCOMPARE((QStringList{p.Password, p.PasswordType, p.Address, p.ShowExtra ? "t" : "f", QString::number(p.ViewPeriod)}), shown);
    }

    void buildAbonent_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("devId");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("warning");
        QTest::newRow("good") << 5 << " Котельная " << "m23x" << " 17 " << "9600" << "123456" << "";
        // Every text field is blank as well, yet the warning is about the key, so the key is
        // checked before the others. Most rows below spoil one field and leave the rest valid.
        QTest::newRow("no key") << 0 << "" << "" << "" << "" << "" << "Не введён ключ";
        // Two blanks count as no number: the check looks at the trimmed text, as it does for the
        // driver in the next row.
        QTest::newRow("no device number") << 5 << "x" << "m23x" << "  " << "9600" << "" << "Не введён номер прибора";
        QTest::newRow("no driver") << 5 << "x" << " " << "1" << "9600" << "" << "Не выбран драйвер";
        QTest::newRow("no speed") << 5 << "x" << "m23x" << "1" << "" << "" << "Не выбраны настройки порта";
        QTest::newRow("bad password") << 5 << "x" << "m23x" << "1" << "9600" << "12345" << "Некорректный пароль";
        QTest::newRow("name outside Windows-1251") << 5 << "Ω-узел" << "m23x" << "1" << "9600" << ""
                                                   << "Символ «Ω» названия нельзя передать пульту (его нет в кодировке Windows-1251)";
        // The emoji takes two QChar units, a surrogate pair. The message must quote both, since
        // half a pair is not a character.
        QTest::newRow("emoji named whole") << 5 << "a😀" << "m23x" << "1" << "9600" << ""
                                           << "Символ «😀» названия нельзя передать пульту (его нет в кодировке Windows-1251)";
        // The literal is split because b is a hex digit: written together, "\x1bb" would be read
        // as one escape.
        QTest::newRow("control in name") << 5 << "a\x1b" "b" << "m23x" << "1" << "9600" << ""
                                         << "Поле «Название» содержит управляющий символ";
        // Windows-1251 has no letter at 0x98: the console's byte comes back as
        // the C1 control U+0098, which must not be sent back either.
        QTest::newRow("C1 control in name") << 5 << QString("a") + QChar(0x98) + "b" << "m23x" << "1" << "9600" << ""
                                            << "Поле «Название» содержит управляющий символ";
        // The carriage return stands in the middle of the value, where trimming cannot remove it,
        // so the check itself has to find it.
        QTest::newRow("control in device number") << 5 << "a" << "m23x" << "1\r2" << "9600" << ""
                                                  << "Поле «№ прибора» содержит управляющий символ";
        // These letters do exist in Windows-1251, so it is the stricter rule for fields other than
        // the name that refuses them.
        QTest::newRow("Cyrillic driver") << 5 << "a" << "драйвер" << "1" << "9600" << ""
                                         << "Поля абонента, кроме названия, принимают только латинские буквы, цифры и знаки";
    }
    void buildAbonent()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QFETCH(QString, driver);
        QFETCH(QString, devId);
        QFETCH(QString, speed);
        QFETCH(QString, password);
        QFETCH(QString, warning);
        TAbonentForm f;
        f.Key = key;
        f.Name = name;
        f.Driver = driver;
        f.DevId = devId;
        // The order is speed, bits, parity, stop, interval, time-out, as in the settings text.
        f.Port = {speed, "8", "None", "1", 10, 1000};
        f.Params.Password = password;
        TAbonent a;
        // An empty warning means the record was built. On success the blanks around name and
        // device number are gone, and 123456 becomes p=123456h because the form's default password
        // type is HEX.
        QCOMPARE(BuildAbonent(f, a), warning);
        if (warning.isEmpty())
            QCOMPARE(a, (TAbonent{"5", "Котельная", "m23x", "17", "9600,8,N,1,10,1000", "p=123456h;a=f;t=10"}));
    }

    void driverFile_data()
    {
        QTest::addColumn<QString>("file");   // DIR: a scratch folder
        QTest::addColumn<qint64>("size");    // of a sparse file made there (-1: none made)
        QTest::addColumn<QString>("refusal");
        const qint64 max = TWriteDriverThread::kMaxFileBytes;
        QTest::newRow("regular file") << "DIR/drv.bin" << qint64(3210) << "";
        QTest::newRow("empty file") << "DIR/drv.bin" << qint64(0) << "";
        QTest::newRow("at the limit") << "DIR/drv.bin" << max << "";
        // The message quotes both sizes, so the limit is taken from the constant rather than typed
        // in. DIR stays in the text until driverFile() puts the real folder in.
        QTest::newRow("over the limit") << "DIR/drv.bin" << max + 1
                                        << QString("Файл драйвера DIR/drv.bin (%1 байт) больше, чем может вместить пульт "
                                                   "(не больше %2 байт)").arg(max + 1).arg(max);
        // A device has no useful size and reading /dev/zero never ends, so it has to be refused
        // for its kind, not its length.
        QTest::newRow("endless device") << "/dev/zero" << qint64(-1)
                                        << "/dev/zero не является обычным файлом: драйвер берётся только из файла";
        QTest::newRow("folder") << "DIR" << qint64(-1) << "DIR не является обычным файлом: драйвер берётся только из файла";
        QTest::newRow("missing") << "DIR/none.bin" << qint64(-1) << "Не удалось прочитать файл драйвера DIR/none.bin";
    }
    void driverFile()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        // The same folder goes into the path and the expected message, because its name differs
        // from run to run.
        file.replace("DIR", dir.path());
        refusal.replace("DIR", dir.path());
        // With -1 nothing is created, so the missing file stays missing and the folder is not
        // opened for writing. The inner scope closes the file before it is checked.
        if (size >= 0) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
        }
        QCOMPARE(TWriteDriverThread::CheckDriverFile(file), refusal);
    }

    void driverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("console");
        QTest::addColumn<bool>("sendable");
        // The console name loses the .bin ending, in whatever letter case, and is put in capitals.
        QTest::newRow("m23x.bin") << "m23x.bin" << "M23X" << true;
        QTest::newRow("any letter case") << "ab.bIn" << "AB" << true;
        QTest::newRow("nine characters") << "abcdefghi" << "ABCDEFGHI" << false;
        // ConsoleName passes the carriage return through unchanged, so keeping it from the console
        // is up to CheckDriverName.
        QTest::newRow("carriage return") << "m2\r3" << "M2\r3" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void driverNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, console);
        QFETCH(bool, sendable);
        QCOMPARE(TDeleteDriverTiborThread::ConsoleName(name), console);
        // CheckDriverName returns a warning text, so empty means the name may be sent. It gets the
        // name as typed, not the console form.
        QCOMPARE(TWriteDriverThread::CheckDriverName(name).isEmpty(), sendable);
    }
};

// A QCoreApplication is enough here. The .moc include below is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTiborRules)
#include "test_tibor_rules.moc"
