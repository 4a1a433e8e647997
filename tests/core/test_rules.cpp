// Tables and text rules shared by every family: line-parameter codes, the
// meter-type table, the delimited split, the key filter, banner recognition,
// the network profile, secret masking, and the input guard's reasons in the
// window's words.
#include "job/secrets.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/meter_table.h"
#include "shell/network_profile.h"
#include "shell/text_rules.h"
#include "shell/value_guard.h"
#include <QTemporaryDir>
#include <QTest>

using namespace orven;

// Checks the shared tables and text rules by direct calls, with no device or window. Rules with
// many cases come as a data slot and a test slot of the same stem: Qt Test runs the _data slot
// first, then the test once per row, which fetches its columns by name. Column names and types
// must therefore agree between the two. The line-code, meter-table, key and profile tests hold
// their cases inline. The tests share no members, so each can run alone.
class TestRules : public QObject {
    Q_OBJECT
private slots:
    void lineCodes();
    void meterTable();
    void split_data();
    void split();
    void missingPieceIsAnError();
    void keyFilter();
    void banners_data();
    void banners();
    void serverAddress_data();
    void serverAddress();
    void networkProfile();
    void secretsMasked_data();
    void secretsMasked();
    void guardReason_data();
    void guardReason();
};

// Covers both directions of each code table. Unknown values become -1 on the way to an index,
// while an index outside a table gives a harmless-looking 0 or null character that callers must
// tell apart from a real setting.
void TestRules::lineCodes()
{
    QCOMPARE(SpeedToIndex(300), 0);
    QCOMPARE(SpeedToIndex(9600), 5);
    QCOMPARE(SpeedToIndex(230400), 10);
    QCOMPARE(SpeedToIndex(110), -1);
    // Index 12 gives 230400 just as index 10 does, but 230400 maps back to 10. The round trip
    // below can hold only for indexes under SpeedCount.
    QCOMPARE(IndexToSpeed(12), 230400);
    QCOMPARE(IndexToSpeed(10), 230400);
    QCOMPARE(IndexToSpeed(-1), 0);
    for (int i = 0; i < SpeedCount; ++i)
        QCOMPARE(SpeedToIndex(IndexToSpeed(i)), i);
    QCOMPARE(DataBitsToIndex(7), 0);
    QCOMPARE(DataBitsToIndex(8), 1);
    QCOMPARE(DataBitsToIndex(9), -1);
    QCOMPARE(IndexToDataBits(2), 0);
    QCOMPARE(IndexToDataBits(-3), 0);
    QCOMPARE(StopBitsToIndex(2), 1);
    QCOMPARE(StopBitsToIndex(3), -1);
    QCOMPARE(IndexToStopBits(1), 2);
    QCOMPARE(IndexToStopBits(5), 0);
    // Parity is accepted as a word or a single letter in either case, and comes back as a
    // lower-case letter. An unsupported word and an empty text both give -1, not "none".
    QCOMPARE(ParityToIndex("EVEN"), 2);
    QCOMPARE(ParityToIndex("Odd"), 1);
    QCOMPARE(ParityToIndex("n"), 0);
    QCOMPARE(ParityToIndex("None"), 0);
    QCOMPARE(ParityToIndex("mark"), -1);
    QCOMPARE(ParityToIndex(""), -1);
    QCOMPARE(IndexToParity(2), QChar('e'));
    QCOMPARE(IndexToParity(3), QChar(0));
    QCOMPARE(IndexToParity(-1), QChar(0));
}

// Build fills the table and calls back with names for the list the user picks from. Positions
// matter here, since the entries are checked by fixed index: inserting one in the middle shifts
// the expectations after it.
void TestRules::meterTable()
{
    QStringList added;
    TMeterTable t;
    t.Build([&](const QString& name) { added << name; });
    QCOMPARE(t.MeterCount, 53);
    // One fewer than MeterCount, because the blank entry 0 is not announced. A position in the
    // list is thus one less than its table index: added.at(10) is entry 11.
    QCOMPARE(added.size(), 52);
    QCOMPARE(t.MeterTable[0].Name, QString());
    QCOMPARE(t.MeterTable[0].Speed, 0);
    QCOMPARE(t.MeterTable[1].Name, QStringLiteral("По умолчанию"));
    QCOMPARE(t.MeterTable[8].Name, QStringLiteral("СПТ-941"));
    // The same name as entry 8, so a name alone does not identify an entry.
    QCOMPARE(t.MeterTable[45].Name, QStringLiteral("СПТ-941"));
    QCOMPARE(t.MeterTable[41].Name, QStringLiteral("\"ORVEN\" Dorn/Pell"));
    QCOMPARE(t.MeterTable[52].Name, QStringLiteral("Расширенные настройки"));
    QCOMPARE(t.AdvancedIndex(), 52);
    QCOMPARE(added.at(10), t.MeterTable[11].Name);
    // Entries whose line parameters differ from 9600 8N1 or whose timing differs.
    const TStructSetDevice& tem = t.MeterTable[3];
    QCOMPARE(tem.Interval, 500);
    QCOMPARE(tem.WaitTime, 500);
    const TStructSetDevice& ce = t.MeterTable[43];
    QCOMPARE(ce.Name, QStringLiteral("Энергомера СЭ303"));
    // These are indexes, not values: data bits 0 is 7 bits, parity 2 is even and speed 5 is 9600,
    // as in lineCodes.
    QCOMPARE(ce.DataBitsIndex, 0);
    QCOMPARE(ce.ParityIndex, 2);
    QCOMPARE(ce.SpeedIndex, 5);
    QCOMPARE(t.MeterTable[23].ParityIndex, 2);
    QCOMPARE(t.MeterTable[25].Speed, 115200);
    QCOMPARE(t.MeterTable[27].SpeedIndex, 2);
    // Reads one past the last counted entry, so the array must have room for at least 54 entries.
    QCOMPARE(t.MeterTable[53].Name, QString());
}

// Blanks separate pieces as the delimiter does, but a blank straight after a delimiter adds no
// empty piece: "MODE: ROUTER" gives two, while "a::b" gives three. A text ending on the delimiter
// keeps an empty last piece, which is how an answer with no value still has a piece 1.
void TestRules::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("name and value") << "MODE: ROUTER" << ":" << QStringList{"MODE", "ROUTER"};
    QTest::newRow("blank splits too") << "SIMPIN: PIN ENABLED" << ":" << QStringList{"SIMPIN", "PIN", "ENABLED"};
    QTest::newRow("two delimiters") << "a::b" << ":" << QStringList{"a", "", "b"};
    QTest::newRow("ends on delimiter") << "a:" << ":" << QStringList{"a", ""};
    QTest::newRow("ends on delimiter and a blank") << "NETKEY: " << ":" << QStringList{"NETKEY", ""};
    QTest::newRow("ends on delimiter and CR LF") << "a:\r\n" << ":" << QStringList{"a", ""};
    // A closing quote ends its piece, so with ":" as delimiter the comma after it becomes a piece
    // of its own. In the next row the comma is the delimiter and vanishes, and a doubled quote
    // inside quotes stands for one.
    QTest::newRow("quoted") << R"(NAME: "two words", x)" << ":" << QStringList{"NAME", "two words", ",", "x"};
    QTest::newRow("quoted comma list") << R"("a b","c""d",e)" << "," << QStringList{"a b", "c\"d", "e"};
    QTest::newRow("leading blanks and CR LF") << "\r\n  VERSION: 1.2.3.4\r\n" << ":"
                                              << QStringList{"VERSION", "1.2.3.4"};
    // No text gives no pieces at all, not one empty piece, so even piece 0 is absent.
    QTest::newRow("empty") << "" << ":" << QStringList{};
    QTest::newRow("only blanks") << " \r\n" << ":" << QStringList{};
    QTest::newRow("dots") << "5.3.4724.26034" << "." << QStringList{"5", "3", "4724", "26034"};
    // The NUL is joined on as a QChar because a plain C string would end there.
    QTest::newRow("stops at NUL") << QString("a:b") + QChar(0) + ":c" << ":" << QStringList{"a", "b"};
}

void TestRules::split()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitDelimited(text, delimiter.at(0)), pieces);
}

// Asking for an absent piece throws instead of returning an empty text, so a reply with its value
// missing cannot pass for one with an empty value.
void TestRules::missingPieceIsAnError()
{
    TDelimitedText t("VERSION", QLatin1Char(':'));
    QCOMPARE(t.Piece(0), QStringLiteral("VERSION"));
    QVERIFY_THROWS_EXCEPTION(TSplitError, t.Piece(1));
    QVERIFY_THROWS_EXCEPTION(TSplitError, t.Piece(-1));
}

// The second argument chooses digits only. Control codes such as backspace must pass in that mode
// too, or the user could not correct the field.
void TestRules::keyFilter()
{
    const QString digitsOk = "0123456789\b" + QString(QChar(127)) + QChar(3);
    for (QChar c : digitsOk)
        QVERIFY2(IsAllowedKey(c, true), qPrintable(QString::number(c.unicode())));
    // Includes the neighbours of the accepted ranges: "/" and ":" stand on either side of the
    // digits, and "@", "[", "`" and "{" around the letters. An off-by-one bound would let one of
    // them in.
    for (QChar c : QStringLiteral("-. aZ_,/:;@[`{~") + QChar(0x0439) + QChar(128) + QChar(255))
        QVERIFY2(!IsAllowedKey(c, true), qPrintable(QString(c)));
    for (QChar c : QStringLiteral("-.09azAZ\b"))
        QVERIFY2(IsAllowedKey(c, false), qPrintable(QString(c)));
    for (QChar c : QStringLiteral(" !\"#$%&'()*+,/:;<=>?@[\\]^_`{|}~") + QChar(0x0439) + QChar(0xE9))
        QVERIFY2(!IsAllowedKey(c, false), qPrintable(QString(c)));
}

// Code 0 means not recognised. A known name gives its own code; a bare READY gives 12, but only
// with suitable bytes before it. Only the first 64 bytes count, and the last rows test that edge.
void TestRules::banners_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("code");
    QTest::newRow("nothing") << QByteArray() << 0;
    QTest::newRow("vanta") << QByteArray("ORVEN-VANTA READY\r\n") << 4;
    // This name and the next both begin like the one above, so matching on "ORVEN-VANTA" alone
    // would give 4 for all three.
    QTest::newRow("vanta lite") << QByteArray("ORVEN-VANTALITE READY") << 5;
    QTest::newRow("vantal after CR LF") << QByteArray("\r\nORVEN-VANTAL READY\r\n") << 6;
    QTest::newRow("enfora") << QByteArray("AT-Command Interpreter ready\r\n") << 1;
    QTest::newRow("brill") << QByteArray("ORVEN-BRILL READY") << 8;
    QTest::newRow("halden a") << QByteArray("ORVEN-HALDENA READY") << 9;
    QTest::newRow("halden") << QByteArray("xx ORVEN-HALDEN READY") << 9;
    QTest::newRow("tibor") << QByteArray("ORVEN-TIBOR READY") << 10;
    QTest::newRow("assv030") << QByteArray("ORVEN-VZLET_ASSV030 READY") << 11;
    // The order of the search decides, not the place in the text: the interpreter line comes first
    // here, yet the result is 4.
    QTest::newRow("search order") << QByteArray("AT-Command Interpreter ready ORVEN-VANTA READY") << 4;
    QTest::newRow("case matters") << QByteArray("orven-vanta ready") << 0;
    QTest::newRow("letter before READY") << QByteArray("xREADY") << 0;
    QTest::newRow("digits blank READY") << QByteArray("12 READY") << 0;
    QTest::newRow("CR LF ## READY") << QByteArray("\r\n##READY") << 12;
    // The length 7 is given because the literal starts with NULs and would otherwise make an empty
    // array.
    QTest::newRow("NULs before READY") << QByteArray("\0\0READY", 7) << 12;
    QTest::newRow("garbage") << QByteArray("\x01\x02zzz") << 0;
    // 48 filler bytes and a 17-byte banner make 65, so the final Y is lost. With 47 fillers, as
    // three rows below, the banner just fits in 64.
    QTest::newRow("banner past byte 64") << QByteArray(48, '#') + "ORVEN-VANTA READY" << 0;
    QTest::newRow("READY past byte 64") << QByteArray(60, '#') + "READY" << 0;
    QTest::newRow("READY at the end of 64") << QByteArray(59, '#') + "READY" << 12;
    QTest::newRow("65th byte dropped") << QByteArray(47, '.') + "ORVEN-VANTA READY" + "!" << 4;
    QTest::newRow("65 bytes, banner cut at 64") << QByteArray(48, '.') + "ORVEN-VANTA READ" + "Y" << 0;
}

void TestRules::banners()
{
    QFETCH(QByteArray, received);
    QFETCH(int, code);
    QCOMPARE(DeviceCodeFromBanner(received), code);
}

// Only four numeric parts are padded, each to three digits. Anything else comes back unchanged,
// and so does an address already padded, so applying the rule twice does no harm.
void TestRules::serverAddress_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("pads") << "10.0.5.27" << "010.000.005.027";
    QTest::newRow("two-digit small") << "05.192.1.100" << "005.192.001.100";
    QTest::newRow("already padded") << "010.000.005.027" << "010.000.005.027";
    QTest::newRow("host name kept") << "data.example" << "data.example";
    QTest::newRow("three parts kept") << "10.0.5" << "10.0.5";
    QTest::newRow("letters kept") << "10.0.x.1" << "10.0.x.1";
    QTest::newRow("empty kept") << "" << "";
}

void TestRules::serverAddress()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormaliseServerAddress(in), out);
}

void TestRules::networkProfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    // No store: defaults, addresses normalised.
    TNetworkProfile p = LoadNetworkProfileFromFile(path);
    QCOMPARE(p.ProfileName, QStringLiteral("orven"));
    QCOMPARE(p.Apn, QStringLiteral("ORVEN.DV"));
    QCOMPARE(p.KeepAlive, QStringLiteral("30"));
    QCOMPARE(p.TcpPort, QStringLiteral("6502"));
    QCOMPARE(p.Server1, NormaliseServerAddress(kDefaultServer1));
    // Four parts of three digits and three dots make 15.
    QCOMPARE(p.Server1.size(), 15);
    QVERIFY(p.Login.isEmpty() && p.Password.isEmpty());

    // Each call replaces the whole file, and the QFile closes on leaving the lambda, so the text
    // is on disk before the next load. A failed QVERIFY in here leaves only the lambda, not the
    // test.
    auto write = [&](const QByteArray& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // With the default profile named, the file's own APN is ignored.
    write("[General]\nDefault=orven\nAPN=other\n");
    QCOMPARE(LoadNetworkProfileFromFile(path).Apn, QStringLiteral("ORVEN.DV"));
    // Only "orven" exactly and the empty text select the defaults.
    write("[General]\nDefault=ORVEN\nAPN=internet\nServer1=10.1.2.3\nTcpPort=7000\n");
    // The upper-case name does not match, so this is a custom profile: its values come from the
    // file, and the server address is still padded.
    p = LoadNetworkProfileFromFile(path);
    QCOMPARE(p.ProfileName, QStringLiteral("custom"));
    QCOMPARE(p.Apn, QStringLiteral("internet"));
    QCOMPARE(p.Server1, QStringLiteral("010.001.002.003"));
    QCOMPARE(p.Server2, QString());  // a missing value reads as empty
    QCOMPARE(p.KeepAlive, QString());
    QCOMPARE(p.TcpPort, QStringLiteral("7000"));
}

// The mask runs from the "=" to the end of the text, across blanks and line breaks, and is four
// stars whatever the length, so "1234" and "two words" look alike. The command keeps its own
// letter case.
void TestRules::secretsMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password") << "При записи настроек произошла ошибка, команда:AT$PASSW=s3cret"
                              << "При записи настроек произошла ошибка, команда:AT$PASSW=****";
    QTest::newRow("blank in value") << "x AT$PASSW=two words" << "x AT$PASSW=****";
    QTest::newRow("sim pin") << "AT$SIMPIN=1234" << "AT$SIMPIN=****";
    QTest::newRow("lower case") << "at$smspin=4321" << "at$smspin=****";
    QTest::newRow("query untouched") << "AT$PASSW?" << "AT$PASSW?";
    QTest::newRow("login untouched") << "AT$LOGIN=user" << "AT$LOGIN=user";
    QTest::newRow("empty value") << "AT$PASSW=" << "AT$PASSW=";
    QTest::newRow("line breaks in value") << "ошибка, команда:AT$PASSW=ab\r\ncd\n[x]" << "ошибка, команда:AT$PASSW=****";
    // The literal is split before the 2 because "\x1a2" would be read as one longer hex escape.
    QTest::newRow("control characters") << "AT$SIMPIN=1\x1b\x1a" "2" << "AT$SIMPIN=****";
}

void TestRules::secretsMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(MaskSecrets(text), shown);
}

// A max or exact of 0 sets no such limit. The lengths are chosen for the Russian plural forms: 21
// takes the ending of 1 but 11 does not, and "ровно" needs three forms where "не более" needs two.
void TestRules::guardReason_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("exact");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("secret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");  // empty: taken
    const int any = int(TKeyFilter::Any), digits = int(TKeyFilter::Digits), host = int(TKeyFilter::Host);
    QTest::newRow("taken") << 32 << 0 << any << false << "abc" << "";
    QTest::newRow("at most 1") << 1 << 0 << any << false << "ab" << "не более 1 символа";
    QTest::newRow("at most 4") << 4 << 0 << any << false << "abcde" << "не более 4 символов";
    QTest::newRow("at most 11") << 11 << 0 << any << false << QString(12, 'a') << "не более 11 символов";
    QTest::newRow("at most 21") << 21 << 0 << any << false << QString(22, 'a') << "не более 21 символа";
    QTest::newRow("at most 32") << 32 << 0 << any << false << QString(33, 'a') << "не более 32 символов";
    QTest::newRow("exactly 1") << 0 << 1 << any << false << "ab" << "ровно 1 символ";
    QTest::newRow("exactly 4") << 0 << 4 << any << false << "abc" << "ровно 4 символа";
    QTest::newRow("exactly 6") << 0 << 6 << any << false << "abc" << "ровно 6 символов";
    QTest::newRow("exactly 12") << 0 << 12 << any << false << "abc" << "ровно 12 символов";
    QTest::newRow("exactly 22") << 0 << 22 << any << false << "abc" << "ровно 22 символа";
    QTest::newRow("digits") << 5 << 0 << digits << false << "1-2" << "только цифры";
    QTest::newRow("host") << 32 << 0 << host << false << "a b" << "только латинские буквы, цифры, «-» и «.»";
    QTest::newRow("not carried") << 32 << 0 << any << false << "abcä" << "символ «ä» не передаётся устройству";
    // For a secret value the reason must not quote the character, since that would show part of
    // it.
    QTest::newRow("not carried, secret") << 32 << 0 << any << true << "abcä"
                                         << "в значении есть символ, который не передаётся устройству";
    // This character takes two QChars in a QString, so there is no single one to quote, and the
    // general wording is used although the value is not secret.
    QTest::newRow("outside the basic plane") << 32 << 0 << any << false << QString::fromUtf8("a\xF0\x9F\x98\x80")
                                             << "в значении есть символ, который не передаётся устройству";
    QTest::newRow("control") << 32 << 0 << any << false << "a\rb" << "управляющий символ не передаётся устройству";
    QTest::newRow("delete") << 32 << 0 << any << false << QString("a") + QChar(127)
                            << "управляющий символ не передаётся устройству";
}

void TestRules::guardReason()
{
    QFETCH(int, max);
    QFETCH(int, exact);
    QFETCH(int, keys);
    QFETCH(bool, secret);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    TFieldRule rule;
    rule.MaxLength = max;
    rule.ExactLength = exact;
    // The filter travels through the data table as an int and is cast back here.
    rule.Keys = TKeyFilter(keys);
    QCOMPARE(FieldValueReason(rule, text, secret), reason);
    // The window's reason and the command line's refusal judge alike.
    QCOMPARE(CheckFieldValue(rule, text).isEmpty(), reason.isEmpty());
}

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
