// The console's subscriber table through `orven-cli tibor abonent`, against
// the simulated console served from this process on a pseudo-terminal: the
// options and --help read from the table, good and hostile values, the
// password from a file or standard input, the dry run's list and commands
// against what the write then sends, and --verify against a console that
// keeps an old item.
#include "cli_process.h"
#include "job/secrets.h"
#include "pty_server.h"
#include "shell/write_preview.h"
#include "tibor/tibor_device.h"
#include "tibor/tibor_model.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using sim::TPtyServer;
using sim::TTiborModel;

// The tests start the command-line program as a separate process and talk to it through a
// pseudo-terminal, while the simulated console lives in this process and records what it receives.
// init() builds a new console and server before each test row, Cli() fills in the port and folder
// and collects exit code and output, and the test then compares these with the commands and
// subscribers held by the model. The scratch folder and its password file are made once and shared
// by all tests. A run is therefore judged from both ends: what the user sees and what the console
// got.
class TestTiborTable : public QObject {
    Q_OBJECT

    using TRun = orven::test::TCliRun;
    // Folder of the built programs, taken from ORVEN_BIN_DIR.
    QString m_bin;
    // Kept apart from the server so that the tests can set faults before a run and read the
    // received commands and subscribers after it.
    std::shared_ptr<TTiborModel> m_device;
    std::unique_ptr<TPtyServer> m_server;
    QTemporaryDir m_dir;

    // orven-cli with PORT and DIR put in, and `input` on its standard input.
    TRun Cli(QStringList args, const QByteArray& input = QByteArray())
    {
        // The replacement is case-sensitive and works anywhere in an argument: "--port" stays as
        // it is, while "Name=DIR/secret" gets the real path. An option value with PORT or DIR in
        // capitals would be changed too.
        for (QString& a : args)
            a.replace("PORT", m_server->Path()).replace("DIR", m_dir.path());
        // Empty input means that the test gives none, so a run with deliberately empty standard
        // input cannot be expressed here.
        if (input.isEmpty())
            return orven::test::RunCli(m_bin, args);
        QProcess p;
        p.setProcessEnvironment(orven::test::CliEnvironment());
        p.start(m_bin + "/orven-cli", args);
        p.write(input);
        // Closing the channel gives the program its end of file; otherwise one that reads to the
        // end would wait until the time-out.
        p.closeWriteChannel();
        // This wait does not run the thread's event loop, so the simulated console must be able to
        // answer without it. After a time-out the program is killed and waited for again, so that
        // QProcess is not destroyed with it still running.
        if (!p.waitForFinished(90000)) {
            p.kill();
            p.waitForFinished();
            return {orven::test::kTimedOut, {}, "timed out"};
        }
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // A new subscriber 42 with everything the dialog takes.
    static QStringList NewSubscriber()
    {
        // --line has four fields here; the record written has six, 19200,8,E,1,10,1000. Tests
        // append their own options after these, and a repeated option such as --key is judged by
        // its later value.
        return {"tibor", "abonent", "--port", "PORT", "--key", "42", "--name", "Склад", "--driver", "m23x",
                "--dev-id", "9", "--line", "19200,8,E,1"};
    }

private slots:
    void initTestCase()
    {
        // Without the variable the path becomes "/orven-cli" and the next check stops the whole
        // run at once, instead of letting every test fail to start the program.
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY(QFile::exists(m_bin + "/orven-cli"));
        QVERIFY(m_dir.isValid());
        QFile secret(m_dir.filePath("secret"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        // The \r\n and the second line are deliberate: the password must end up as Zq7x9w, with
        // neither the carriage return nor the rest of the file.
        secret.write("Zq7x9w\r\nsecond line\n");
    }
    // QTest calls this before each data row as well, so subscriber 42 is absent again whatever the
    // previous row wrote. verify() also calls it directly to get a second console.
    void init()
    {
        m_device = sim::MakeTiborDemo();
        m_server = std::make_unique<TPtyServer>(m_device);
        QVERIFY(m_server->Start());
    }
    // Runs after failed rows too, so the server never outlives its row. The model stays until the
    // next init() replaces it.
    void cleanup() { m_server.reset(); }

    void helpNamesEveryField()
    {
        const TRun r = Cli({"help", "tibor"});
        QCOMPARE(r.code, 0);
        // Walking the table instead of a fixed list means that a new writable field is covered
        // without touching this test. Secret fields must also offer the form that reads from a
        // file.
        for (const TSettingDesc& s : TiborAbonentTable()) {
            if (!s.Writable)
                continue;
            QVERIFY2(r.out.contains(QString::fromUtf8(s.Help)), s.Field);
            if (s.Secret)
                QVERIFY2(r.out.contains(QStringLiteral("-file FILE")), s.Field);
        }
        QVERIFY(r.out.contains("--password-file FILE"));
        QVERIFY(r.out.contains("--dev-id VALUE"));
        QVERIFY(r.out.contains("--verify"));
    }

    void values_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("input");  // standard input
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");       // what standard error holds
        // "-" cannot be confused with real parameters, which contain at least a=f in these rows.
        QTest::addColumn<QString>("params");    // subscriber 42's parameters afterwards ("-": not written)
        const QString notWritten = QStringLiteral("-");
        QTest::newRow("as given") << QStringList{} << QByteArray() << 0 << "Добавление абонента завершено успешно"
                                  << "a=f";
        // --viewperiod is the same option as --view-period. The period goes into the parameters
        // when it is given; the row above has no t= at all.
        QTest::newRow("one-word option spelling")
            << QStringList{"--viewperiod", "5", "--show-extra"} << QByteArray() << 0 << ""
            << "a=t;t=5";
        // The type ascii adds the letter a to the password: Zq7x9w becomes p=Zq7x9wa. In the next
        // row NONE adds nothing, and its capitals show that letter case does not matter.
        QTest::newRow("password from a file, first line only")
            << QStringList{"--password-file", "DIR/secret", "--password-type", "ascii"} << QByteArray() << 0 << ""
            << "p=Zq7x9wa;a=f";
        QTest::newRow("password from standard input")
            << QStringList{"--password-file", "-", "--password-type", "NONE"} << QByteArray("Zq7x9w\n") << 0 << ""
            << "p=Zq7x9w;a=f";
        QTest::newRow("password by the write verbs' secret option")
            << QStringList{"--set-file", "Password=-", "--password-type", "NONE"} << QByteArray("Zq7x9w\n") << 0 << ""
            << "p=Zq7x9w;a=f";
        // --set-file is accepted for the password alone, so even a readable file for Name ends
        // with code 2 and nothing sent.
        QTest::newRow("another field from a file") << QStringList{"--set-file", "Name=DIR/secret"} << QByteArray() << 2
                                                   << "--set-file задаётся один раз как Password=FILE" << notWritten;
        QTest::newRow("password twice") << QStringList{"--password", "Zq7x9w", "--password-file", "DIR/secret"}
                                        << QByteArray() << 2 << "отказано: --password и --password-file вместе не задаются" << notWritten;
        // The expected text stops before the path, which depends on the scratch folder.
        QTest::newRow("password file missing") << QStringList{"--password-file", "DIR/none"} << QByteArray() << 2
                                               << "отказано: --password-file: не удалось прочитать " << notWritten;
        // One above the largest key, 16777215. This --key follows the 42 from NewSubscriber() and
        // replaces it.
        QTest::newRow("key too large") << QStringList{"--key", "16777216"} << QByteArray() << 2
                                       << "отказано: --key: целое число от 0 до 16777215" << notWritten;
        QTest::newRow("key with a sign") << QStringList{"--key", "-42"} << QByteArray() << 2
                                         << "отказано: --key: целое число от" << notWritten;
        QTest::newRow("view period beyond") << QStringList{"--view-period", "601"} << QByteArray() << 2
                                            << "отказано: --view-period: целое число от 0 до 600" << notWritten;
        // Seventeen copies of the letter Ж, one more than the 16 allowed.
        QTest::newRow("name too long") << QStringList{"--name", QString(17, QChar(0x416))} << QByteArray() << 2
                                       << "отказано: --name: не более 16 символов" << notWritten;
        // A semicolon separates parameters, so inside an address "5;p=1" would be read back as an
        // address and a password.
        QTest::newRow("a command in the address") << QStringList{"--address", "5;p=1"} << QByteArray() << 2
                                                  << "отказано: Поле «Сетевой адрес» не может содержать знаки" << notWritten;
        QTest::newRow("a line end in the password")
            << QStringList{"--password", "12\n3456"} << QByteArray() << 2
            << "отказано: Поле «Пароль администратора» содержит управляющий символ" << notWritten;
        QTest::newRow("password type") << QStringList{"--password-type", "rot13"} << QByteArray() << 2
                                       << "отказано: --password-type: hex, ascii или none" << notWritten;
    }
    void values()
    {
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, err);
        QFETCH(QString, params);
        const TRun r = Cli(NewSubscriber() + extra, input);
        // Checked before the exit code so that a failing row prints what the program said.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.code, code);
        // The password must stay out of both streams in every row, including the refused ones.
        QVERIFY(!r.err.contains("Zq7x9w") && !r.out.contains("Zq7x9w"));
        // A refusal has to come before the console is contacted: not one command may have arrived,
        // not merely no save.
        if (params == QLatin1String("-")) {
            QVERIFY(m_device->Received().isEmpty());
            QVERIFY(!m_device->Subscribers().contains(42));
        } else {
            // value() gives an empty record when 42 is missing, so a lost write fails here as
            // well.
            QCOMPARE(m_device->Subscribers().value(42).Params, params);
        }
    }

    // The dry run reads the list and sends nothing more; the write then
    // sends exactly the commands it listed.
    void dryRunListsWhatTheWriteSends()
    {
        const QStringList args = NewSubscriber() + QStringList{"--password-file", "-"};
        // The password comes from standard input, so each of the three runs has to be given it
        // again.
        const TRun dry = Cli(args + QStringList{"--dry-run"}, "Zq7x9w\n");
        QCOMPARE(dry.code, 0);
        QVERIFY(dry.err.contains("пробный запуск: ничего не записано"));
        QVERIFY(!dry.out.contains("Zq7x9w"));
        QVERIFY2(dry.out.startsWith("Ключ: «» -> «42»\nНазвание: «» -> «Склад»\n"), qPrintable(dry.out));
        QVERIFY(dry.out.contains("Параметры: «» -> «p=****;a=f»\n"));
        // The dry run does talk to the console to read its list, so it must also close the session
        // properly.
        QCOMPARE(m_device->Received().last(), QString("AT$EXIT"));
        QVERIFY(!m_device->Received().contains("AT$ABSAVE"));
        QVERIFY(!m_device->Subscribers().contains(42));
        // The heading with its line end is nine characters, hence at + 9 below. The position must
        // be above zero because the list of changes comes first.
        const qsizetype at = dry.out.indexOf("Команды:\n");
        QVERIFY(at > 0);
        QStringList listed = dry.out.mid(at + 9).split('\n', Qt::SkipEmptyParts);
        for (QString& c : listed)
            c = c.trimmed();
        QCOMPARE(listed.last(), QString("AT$ABSAVE"));
        QVERIFY(listed.contains("AT$ABPARAMS=****"));

        const TRun json = Cli(args + QStringList{"--dry-run", "--json"}, "Zq7x9w\n");
        QCOMPARE(json.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        // Six rows, one for each field of a subscriber, in the order key, name, driver, device
        // number, port, parameters; that is why index 4 is the port and index 0 the key.
        QCOMPARE(rows.size(), 6);
        // A new subscriber: the console holds none of its items; the key is a number.
        QCOMPARE(rows[4].toObject(),
                 (QJsonObject{{"Field", "Port"}, {"Device", QJsonValue::Null}, {"New", "19200,8,E,1,10,1000"}}));
        QCOMPARE(rows[0].toObject().value("New"), QJsonValue(42));

        // Drops what the two dry runs sent, so the search below sees the writing run alone.
        m_device->ClearReceived();
        const TRun r = Cli(args, "Zq7x9w\n");
        QCOMPARE(r.code, 0);
        const QStringList received = m_device->Received();
        // The write sends other commands before this one, such as those that read the list, so the
        // comparison starts at the subscriber's own block.
        const qsizetype from = received.indexOf("AT$ABONENT=42");
        QVERIFY(from >= 0);
        QStringList sent;
        // Takes as many commands as were listed and ignores what follows. Received text is raw
        // Windows-1251 with the real password, so it is decoded and masked first to match the
        // printed form.
        for (qsizetype i = from; i < received.size() && sent.size() < listed.size(); ++i)
            sent << MaskSecrets(FromWindows1251(received[i]));
        QCOMPARE(sent, listed);
        // No type was given, so the password gets the default h.
        QCOMPARE(m_device->Subscribers().value(42).Params, QString("p=Zq7x9wh;a=f"));
    }

    void verify_data()
    {
        // Names the item that the simulated console leaves unchanged on a save, without AT$ and in
        // any letter case; empty means that it stores everything.
        QTest::addColumn<QString>("keepsOld");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("keeps everything") << "" << true << 0 << QString(kVerifyPassed) + "\n";
        // Exit code 1 reports the failed check, although the write itself went through: the
        // console still has its old 115200 where 9600 was sent.
        QTest::newRow("keeps the old port settings")
            << "ABPORT" << true << 1
            << "Проверка: устройство хранит другие значения: Настройки RS-485 (записано «9600,8,E,1,10,1000», в "
               "устройстве «115200,8,E,1,10,1000»)\n";
        QTest::newRow("keeps the old parameters, the password masked")
            << "abparams" << true << 1
            << "Проверка: устройство хранит другие значения: Параметры (записано «p=****;a=f», в устройстве «a=t»)\n";
        // The name sent equals the one already stored, so keeping the old value makes no
        // difference and the check passes.
        QTest::newRow("keeps an item not changed") << "ABNAME" << true << 0 << QString(kVerifyPassed) + "\n";
        // The same fault as in the second row, but without --verify it goes unreported: code 0 and
        // nothing on standard output.
        QTest::newRow("no check asked") << "ABPORT" << false << 0 << "";
    }
    void verify()
    {
        QFETCH(QString, keepsOld);
        QFETCH(bool, verify);
        QFETCH(int, code);
        QFETCH(QString, out);
        sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        m_device->SetFaults(faults);
        // Subscriber 2 ("Школа") gets new port settings and a password.
        QStringList args{"tibor", "abonent", "--port", "PORT", "--key", "2", "--name", "Школа", "--driver", "m23x",
                         "--devid", "4", "--line", "9600,8,E,1", "--password", "123456", "--password-type", "none"};
        if (verify)
            args << "--verify";
        const TRun r = Cli(args);
        QCOMPARE(r.out, out);
        QCOMPARE(r.code, code);
        // The success message is expected even when the check fails, since it speaks of the write
        // and not of what the console kept.
        QVERIFY(r.err.contains("Добавление абонента завершено успешно"));
        QVERIFY(!r.out.contains("123456") && !r.err.contains("123456"));
        // The check's line is the result, printed once.
        if (verify)
            QVERIFY2(!r.err.contains(QStringLiteral("Проверка")), qPrintable(r.err));

        // --json, on a fresh console: one object on standard output, the
        // check in it.
        init();
        // init() has just replaced the model, so the fault has to be set again; otherwise this run
        // would meet a console that stores everything.
        m_device->SetFaults(faults);
        const TRun j = Cli(args + QStringList{"--json"});
        QCOMPARE(j.code, code);
        QJsonParseError e{};
        // The whole output is parsed at once, so a second object or a stray line around the JSON
        // counts as an error.
        const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8(), &e).object();
        QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(j.out));
        // Status stays "written" even with exit code 1; the outcome of the check is found in
        // Verify.Passed.
        QCOMPARE(o.value("Status").toString(), QStringLiteral("written"));
        if (verify)
            QCOMPARE(o.value("Verify").toObject().value("Passed").toBool(), code == 0);
        // Without --verify the member is missing altogether, so a reader can tell "not checked"
        // from "failed".
        QCOMPARE(o.contains("Verify"), verify);
        QVERIFY(!j.err.contains(QStringLiteral("Проверка")));
        QVERIFY(!j.out.contains("123456"));
    }
};

QTEST_GUILESS_MAIN(TestTiborTable)
#include "test_tibor_table.moc"
