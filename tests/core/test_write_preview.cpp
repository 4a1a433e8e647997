// The settings table's judgements and JSON types, the write preview and the
// check report as printed, and the window's preview dialog: what it lists,
// Enter and Esc, "Больше не спрашивать" and the menu that turns it back on.
#include "shell/main.h"
#include "shell/setting_table.h"
#include "shell/write_preview.h"
#include "shell/write_preview_dialog.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;

namespace {

// After the kind come the text limits, a secret flag, a writable flag, a unit and the two bounds,
// all by position, so a value left out shifts the meaning of those behind it. Password is the only
// secret row and Version the only one that cannot be written; the masking and read-only tests rest
// on these two.
const TSettingDesc kTable[] = {
    {"Apn", "Точка доступа", "APN", TSettingKind::Text, {32, 0, TKeyFilter::Any, TCharset::Ascii}},
    {"Password", "Пароль", "Password", TSettingKind::Text, {16}, true},
    {"Power", "Мощность", nullptr, TSettingKind::Number, {}, false, true, "dBm", -16, 14},
    {"Monitor", "Мониторинг", nullptr, TSettingKind::Flag},
    {"Meter", "Тип счётчика", nullptr, TSettingKind::Choice, {}, false, true, nullptr, 1, 52},
    {"Port", "Порт", nullptr, TSettingKind::Line},
    {"Version", "Версия", nullptr, TSettingKind::Text, {}, false, false},
};

// The tests address these rows by index: 0 is the plain one, 1 the secret one. The secret row
// holds its values in clear, so the stars the tests look for must come from the code that prints,
// not from the sample.
TWritePreview SamplePreview()
{
    TWritePreview p;
    p.Rows = {{QStringLiteral("Apn"), QStringLiteral("Точка доступа"), QStringLiteral("old.apn"),
               QStringLiteral("new.apn"), false},
              {QStringLiteral("Password"), QStringLiteral("Пароль"), QStringLiteral("s3cret"), QStringLiteral("n3w"),
               true}};
    p.Commands = {QStringLiteral("AT$APN=new.apn"), QStringLiteral("AT$PASSW=****")};
    return p;
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data first fills the rows for the
// slot of the same name. The judging and printing functions are called directly; only the last
// slots build a dialog or a window.
class TestWritePreview : public QObject {
    Q_OBJECT
private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        // The table spells it Apn, so this row also holds the lookup to ignoring letter case.
        QTest::newRow("text") << "apn" << "internet" << true;
        // 33 characters are one more than the 32 that Apn allows.
        QTest::newRow("text too long") << "Apn" << QString(33, QLatin1Char('a')) << false;
        QTest::newRow("text control character") << "Apn" << "a\nb" << false;
        QTest::newRow("text not ascii") << "Apn" << "точка" << false;
        // -16 is the lower bound itself, so the range includes its ends.
        QTest::newRow("number in range") << "Power" << "-16" << true;
        QTest::newRow("number above") << "Power" << "15" << false;
        // 3 lies within -16..14, so it is the written form with a plus that is refused, not the
        // number.
        QTest::newRow("number with plus") << "Power" << "+3" << false;
        // Twenty nines do not fit in 64 bits; a conversion that wrapped or went unchecked could
        // land inside the range.
        QTest::newRow("number huge") << "Power" << "99999999999999999999" << false;
        QTest::newRow("flag") << "Monitor" << "1" << true;
        QTest::newRow("flag word") << "Monitor" << "yes" << false;
        // 52 is the upper bound and is taken; the next two rows fall below the lower bound of 1.
        QTest::newRow("choice") << "Meter" << "52" << true;
        QTest::newRow("choice zero") << "Meter" << "0" << false;
        QTest::newRow("choice negative") << "Meter" << "-1" << false;
        QTest::newRow("line") << "Port" << "19200,8,E,2" << true;
        QTest::newRow("line odd") << "Port" << "19200,9,X,2" << false;
        // The text itself would do; the row is refused because the setting cannot be written.
        QTest::newRow("read-only") << "Version" << "1.0" << false;
    }
    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        const TSettingDesc* s = FindSetting(kTable, field);
        // An unknown name gives a null pointer, and QVERIFY leaves the slot before the dereference
        // below.
        QVERIFY(s);
        // An empty answer means the value is taken; otherwise it is the reason for the refusal.
        const QString why = CheckSettingValue(*s, value);
        QCOMPARE(why.isEmpty(), taken);
        if (!taken) {
            // The reason opens with the table's spelling of the name, not with the one the caller
            // typed.
            QVERIFY2(why.startsWith(QLatin1String(s->Field)), qPrintable(why));
            // A refused value must not be repeated in the reason, since it may be a secret. Values
            // of up to three characters are exempt: "0" or "-1" can turn up inside a bound or
            // another number by chance. The search minds letter case, so the label «Точка доступа»
            // does not count as the value «точка».
            if (value.size() > 3)
                QVERIFY2(!why.contains(value), qPrintable(why));
        }
    }

    void jsonTypesAndSecrets()
    {
        // The lookup is dereferenced unchecked, so the names given here must stand in kTable.
        auto json = [](const char* f, const QVariant& v) { return SettingJsonValue(*FindSetting(kTable, QLatin1String(f)), v); };
        // The kind decides the JSON type, not the type held by the QVariant: the text "-3" comes
        // out as a number.
        QCOMPARE(json("Power", QStringLiteral("-3")), QJsonValue(-3));
        QCOMPARE(json("Meter", 7), QJsonValue(7));
        QCOMPARE(json("Monitor", true), QJsonValue(true));
        QCOMPARE(json("Apn", QStringLiteral("x")), QJsonValue(QStringLiteral("x")));
        QCOMPARE(json("Password", QStringLiteral("pw")), QJsonValue(QStringLiteral("****")));
        // An empty secret is not starred, so a reader can tell a password that is not set from one
        // that is hidden.
        QCOMPARE(json("Password", QString()), QJsonValue(QString()));
        // An invalid QVariant means no value is known and gives null, which differs from the empty
        // text above.
        QCOMPARE(json("Power", QVariant()), QJsonValue(QJsonValue::Null));
        const QJsonObject schema = SettingsJsonSchema(kTable, QStringLiteral("t"));
        const QJsonObject props = schema.value(QStringLiteral("properties")).toObject();
        // The schema gives the type as an array and only its first entry is compared. A missing
        // field ends in an empty string, which fails the comparison.
        auto type = [&](const char* f) { return props.value(QLatin1String(f)).toObject().value(QStringLiteral("type")).toArray().first().toString(); };
        QCOMPARE(type("Power"), QStringLiteral("integer"));
        QCOMPARE(type("Monitor"), QStringLiteral("boolean"));
        QCOMPARE(type("Port"), QStringLiteral("string"));
        // The read-only Version counts as required too, so all seven rows of the table are listed.
        QCOMPARE(schema.value(QStringLiteral("required")).toArray().size(), qsizetype(std::size(kTable)));
        // The help offers a secret through a file and leaves out a setting that cannot be written.
        QVERIFY(SettingsHelpText(kTable).contains(QLatin1String("--set-file Password=FILE")));
        QVERIFY(!SettingsHelpText(kTable).contains(QLatin1String("Version")));
    }

    void printedPreviewAndCheckMaskSecrets()
    {
        const TWritePreview p = SamplePreview();
        const QString text = PreviewText(p);
        QVERIFY(text.contains(QStringLiteral("Точка доступа: «old.apn» -> «new.apn»")));
        // The two values differ in length, yet both give four stars, so the mask tells nothing
        // about either.
        QVERIFY(text.contains(QStringLiteral("Пароль: «****» -> «****»")));
        QVERIFY(!text.contains(QLatin1String("s3cret")) && !text.contains(QLatin1String("n3w")));
        const QJsonArray rows = PreviewJson(p, kTable);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject().value(QStringLiteral("New")).toString(), QStringLiteral("new.apn"));
        QCOMPARE(rows[1].toObject().value(QStringLiteral("Device")).toString(), QStringLiteral("****"));

        TVerifyReport report;
        // With no difference and nothing unchecked the report reads as passed, even though
        // Compared is not set here.
        report.Ran = true;
        QCOMPARE(VerifyText(report), QString::fromUtf8(kVerifyPassed));
        report.Differ = {{QStringLiteral("Password"), QStringLiteral("Пароль"), QStringLiteral("n3w"), QStringLiteral("old"), true},
                         {QStringLiteral("Apn"), QStringLiteral("Точка доступа"), QStringLiteral("new.apn"), QStringLiteral("old.apn"), false}};
        const QString differ = VerifyText(report);
        QVERIFY(!report.Passed());
        QVERIFY(differ.contains(QStringLiteral("Точка доступа (записано «new.apn», в устройстве «old.apn»)")));
        // The secret device value "old" is also the start of the visible "old.apn", so it is
        // searched for with its closing quote: «old» would match, «old.apn» does not.
        QVERIFY(!differ.contains(QLatin1String("n3w")) && !differ.contains(QLatin1String("old»")));
        QVERIFY(!QJsonDocument(VerifyJson(report)).toJson().contains("n3w"));
    }

    // A setting written that could not be asked back is named in the text and
    // the JSON; the report never says the device holds it, and it alone is no
    // failure (a failure is a difference or a check that could not ask).
    void uncheckedSettingsAreNamed_data()
    {
        QTest::addColumn<int>("compared");
        QTest::addColumn<bool>("differs");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("text");
        // Passed and failed are separate columns because both can be false: with one setting
        // compared and SmsPin unchecked, the check has neither confirmed everything nor found a
        // difference.
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("failed");
        const QString differ =
            QStringLiteral("Проверка: устройство хранит другие значения: Точка доступа (записано «new.apn», в устройстве «old.apn»)");
        QTest::newRow("everything compared") << 2 << false << QStringList() << QString::fromUtf8(kVerifyPassed) << true << false;
        QTest::newRow("some unchecked") << 1 << false << QStringList{"SmsPin"}
                                        << "Проверка: устройство хранит проверенные настройки; не проверено: SmsPin"
                                        << false << false;
        QTest::newRow("nothing asked") << 0 << false << QStringList{"SmsPin", "DevMode"}
                                       << "Проверка: записанные настройки у устройства не запрашиваются; не проверено: "
                                          "SmsPin, DevMode"
                                       << false << false;
        // The unchecked names follow the differences after a semicolon, and the difference alone
        // makes the report a failure.
        QTest::newRow("differs and unchecked") << 2 << true << QStringList{"SmsPin"}
                                               << differ + "; не проверено: SmsPin" << false << true;
    }
    void uncheckedSettingsAreNamed()
    {
        QFETCH(int, compared);
        QFETCH(bool, differs);
        QFETCH(QStringList, unchecked);
        QFETCH(QString, text);
        QFETCH(bool, passed);
        QFETCH(bool, failed);
        TVerifyReport report;
        report.Ran = true;
        report.Compared = compared;
        for (const QString& field : unchecked) {
            report.Uncheck(field);
            report.Uncheck(field);  // named once
        }
        if (differs)
            report.Differ = {{QStringLiteral("Apn"), QStringLiteral("Точка доступа"), QStringLiteral("new.apn"),
                              QStringLiteral("old.apn"), false}};
        QCOMPARE(VerifyText(report), text);
        QCOMPARE(report.Passed(), passed);
        QCOMPARE(report.Failed(), failed);
        const QJsonObject json = VerifyJson(report);
        QCOMPARE(json.value(QStringLiteral("Passed")).toBool(), passed);
        // Each name was added twice above, so a report that kept repeats would give an array twice
        // as long as the expected one.
        QCOMPARE(json.value(QStringLiteral("Unchecked")).toArray(), QJsonArray::fromStringList(unchecked));
    }

    // The preview's JSON types each value as a read prints it (the table's
    // kind), says null for what the device did not tell, and ends with the
    // block a write always sends; text and window name a number's entry.
    void previewJsonIsTypedAndComplete()
    {
        TWritePreview p;
        // After the two values come the secret flag, whether the device told its value, and the
        // names of the old and new numbers' entries. Rows that stop early take the defaults: not
        // secret, and told.
        p.Rows = {{"Power", "Мощность", "10", "-5"},
                  {"Monitor", "Мониторинг", "0", "1"},
                  {"Meter", "Тип счётчика", "11", "99", false, true, "СПТ-961", "Расширенные настройки"},
                  {"Password", "Пароль", QString(), "n3w", true, false},
                  {"Apn", "Точка доступа", "", "new.apn"},
                  {"Port", "Порт", "9600,8,N,1", "19200,8,E,2"}};
        p.Always = QStringLiteral("профиль сети");
        const QJsonArray rows = PreviewJson(p, kTable);
        auto at = [&](int i, const char* side) { return rows[i].toObject().value(QLatin1String(side)); };
        // Six rows give seven elements, the last being the object for the block that is sent with
        // every write.
        QCOMPARE(rows.size(), p.Rows.size() + 1);
        QCOMPARE(at(0, "Device"), QJsonValue(10));
        QCOMPARE(at(0, "New"), QJsonValue(-5));
        QCOMPARE(at(1, "Device"), QJsonValue(false));
        QCOMPARE(at(1, "New"), QJsonValue(true));
        // 99 is above the table's bound of 52 and still comes out as a number: the preview types
        // values and does not judge them.
        QCOMPARE(at(2, "New"), QJsonValue(99));
        // Password was not told by the device and gives null, while Apn below was told as empty
        // and gives an empty string. The secret flag does not turn an unknown value into stars.
        QCOMPARE(at(3, "Device"), QJsonValue(QJsonValue::Null));
        QCOMPARE(at(3, "New"), QJsonValue(QStringLiteral("****")));
        QCOMPARE(at(4, "Device"), QJsonValue(QString()));
        QCOMPARE(at(5, "New"), QJsonValue(QStringLiteral("19200,8,E,2")));
        // QCOMPARE is a macro, so the outer parentheses keep the commas inside the braces from
        // splitting its arguments.
        QCOMPARE(rows.last().toObject(), (QJsonObject{{"Always", QStringLiteral("профиль сети")}}));
        QVERIFY(!QJsonDocument(rows).toJson().contains("n3w"));

        const QString text = PreviewText(p);
        QVERIFY2(text.contains(QStringLiteral("Тип счётчика: «11 (СПТ-961)» -> «99 (Расширенные настройки)»")),
                 qPrintable(text));
        TfWritePreview dialog(p, nullptr);
        QCOMPARE(dialog.Changes->item(2, 2)->text(), QStringLiteral("99 (Расширенные настройки)"));
        QCOMPARE(dialog.Changes->item(3, 2)->text(), QStringLiteral("****"));
    }

    // A setting only sent again as read is no change: the text, the JSON
    // and the window's list name it apart.
    void resentRowsSaidApart()
    {
        TWritePreview p = SamplePreview();
        // Both sides now hold "n3w", as for a setting that goes out again with the value just
        // read; the Resent flag marks it.
        p.Rows[1].Device = p.Rows[1].New;
        p.Rows[1].Resent = true;
        QCOMPARE(ChangedFields(p), QStringList{"Apn"});
        QCOMPARE(ResentFields(p), QStringList{"Password"});
        // The sample carries two commands, and with false as the second argument the exact text
        // below has neither of them.
        const QString text = PreviewText(p, false);
        QCOMPARE(text, QStringLiteral("Точка доступа: «old.apn» -> «new.apn»\n"
                                      "Отправляются повторно, без изменений: Пароль\n"));
        const QJsonArray json = PreviewJson(p, kTable);
        // One element is the changed row, the other gathers the names of everything resent,
        // without values.
        QCOMPARE(json.size(), 2);
        QCOMPARE(json[0].toObject().value("Field"), QJsonValue("Apn"));
        QCOMPARE(json[1].toObject(), (QJsonObject{{"Resent", QJsonArray{"Password"}}}));
        TfWritePreview dialog(p, nullptr);
        QCOMPARE(dialog.Changes->rowCount(), 1);
        const auto* resent = dialog.findChild<QLabel*>(QStringLiteral("lResent"));
        // The dialog is never shown here, so isVisible would be false in any case; isVisibleTo
        // tells whether the label would appear along with its dialog.
        QVERIFY(resent && resent->isVisibleTo(&dialog));
        QCOMPARE(resent->text(), QStringLiteral("Отправляются повторно, без изменений: Пароль"));
        TfWritePreview plain(SamplePreview(), nullptr);
        // The label exists even when nothing is resent and is only hidden, so the search by name
        // still finds it.
        QVERIFY(!plain.findChild<QLabel*>(QStringLiteral("lResent"))->isVisibleTo(&plain));
    }

    void dialogListsRowsEnterWritesEscCancels()
    {
        // Each key gets a dialog of its own, because the first key closes the one it is sent to.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            TfWritePreview dialog(SamplePreview(), nullptr);
            QCOMPARE(dialog.Changes->rowCount(), 2);
            QCOMPARE(dialog.Changes->item(1, 1)->text(), QStringLiteral("****"));
            QCOMPARE(dialog.Changes->item(0, 2)->text(), QStringLiteral("new.apn"));
            QVERIFY(!dialog.AlwaysSent->isVisibleTo(&dialog));
            // Unlike exec, open returns at once, which lets the test go on and send the key
            // itself.
            dialog.open();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // A platform may report no focus widget; the key then goes to the dialog.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key(key));
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), key == Qt::Key_Return ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
        // With no changed rows and only the fixed block, the dialog must still say what will be
        // sent.
        TWritePreview fixed;
        fixed.Always = QStringLiteral("профиль сети");
        TfWritePreview dialog(fixed, nullptr);
        QVERIFY(dialog.AlwaysSent->isVisibleTo(&dialog));
        QVERIFY(dialog.AlwaysSent->text().contains(QStringLiteral("профиль сети")));
    }

    void windowAsksUntilToldNotToAndRemembers()
    {
        QTemporaryDir dir;
        // These are static members, so they are set before the first window is made; both windows
        // below then share this temporary file as their stored state.
        TForm1::StateFile = dir.filePath(QStringLiteral("window.ini"));
        TForm1::AskBeforeWriteByDefault = true;
        int asked = 0;
        {
            TForm1 window;
            // The override takes the place of running the dialog: it receives the dialog as built
            // and returns its result code, so nothing waits for a user.
            window.PreviewOverride = [&](TfWritePreview&) {
                ++asked;
                return int(QDialog::Rejected);
            };
            QVERIFY(window.miAskBeforeWrite->isChecked());
            // A refusal leaves the question on, so the next write asks again.
            QVERIFY(!window.ConfirmWrite(SamplePreview()));
            // Written with "Больше не спрашивать": no more questions, remembered.
            window.PreviewOverride = [&](TfWritePreview& d) {
                ++asked;
                d.DontAsk->setChecked(true);
                return int(QDialog::Accepted);
            };
            QVERIFY(window.ConfirmWrite(SamplePreview()));
            QVERIFY(!window.miAskBeforeWrite->isChecked());
            // This third call is answered yes without reaching the override, which is why the
            // count stays at 2.
            QVERIFY(window.ConfirmWrite(SamplePreview()));
            QCOMPARE(asked, 2);
            window.miVerifyWrites->setChecked(true);
            QVERIFY(window.App_.VerifyWrites);
        }
        {
            // A second window on the same file plays the next start of the program. The default
            // still says to ask, so finding the item unchecked shows that the stored answer goes
            // before the default.
            TForm1 window;
            QVERIFY(!window.miAskBeforeWrite->isChecked());
            QVERIFY(window.miVerifyWrites->isChecked());
            QVERIFY(window.App_.VerifyWrites);
            // The menu turns the question back on.
            window.miAskBeforeWrite->trigger();
            window.PreviewOverride = [&](TfWritePreview&) {
                ++asked;
                return int(QDialog::Accepted);
            };
            QVERIFY(window.ConfirmWrite(SamplePreview()));
            QCOMPARE(asked, 3);
        }
        // The static members outlive both windows and would carry over to any window made later in
        // this process.
        TForm1::StateFile.clear();
        TForm1::AskBeforeWriteByDefault = false;
    }
};

// The dialogs are widgets and need a QApplication, which this macro creates. The moc file below is
// included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWritePreview)
#include "test_write_preview.moc"
