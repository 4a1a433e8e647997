// orven-cli tibor, run as scripts run it, against the simulated console served
// from this process on a pseudo-terminal: what each verb sends, prints and
// exits with, and that refused input sends nothing.
#include "pty_server.h"
#include "tibor/tibor_model.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using orven::sim::TPtyServer;
using orven::sim::TTiborModel;

// Runs the built command-line program as a child process and checks its exit code, its stderr text
// and the commands that reached the simulated console. Each test, and each data row, gets a new
// console and a new pseudo-terminal from init(), so rows cannot affect one another. The _data
// slots hold arguments, expected code, expected message and expected commands, and the slot of the
// same name feeds them through Cli() and compares. An expected command list is matched only as the
// start of what the console received, except where the slot asks for more. The scratch files and
// the path of the binary are set up once in initTestCase().
class TestTiborCli : public QObject {
    Q_OBJECT

    struct TRun {
        // The program's exit code, or -1 when Cli() had to kill it. The rows expect 0 to 3, so a
        // timeout cannot match one of them.
        int code;
        QString out;
        QString err;
    };
    // Directory of the binaries, taken from ORVEN_BIN_DIR in initTestCase().
    QString m_bin;
    // Shared with the server, and kept here so that the slots can set faults and read back what
    // was received and stored.
    std::shared_ptr<TTiborModel> m_device;
    std::unique_ptr<TPtyServer> m_server;
    QTemporaryDir m_dir;

    // Replaces the placeholders PORT and DIR, runs the program to its end and returns what it
    // printed. The placeholders exist because data rows are built without knowing the terminal's
    // path. The replacement works on parts of arguments and is case-sensitive, so "--port" stays
    // as it is while "DIR/drv.bin" becomes a full path.
    TRun Cli(QStringList args)
    {
        for (QString& a : args)
            a.replace("PORT", m_server->Path()).replace("DIR", m_dir.path());
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Scales the program's pauses to nothing, otherwise the rows would take as long as with a
        // real console.
        e.insert("ORVEN_PAUSE_SCALE", "0");
        p.setProcessEnvironment(e);
        p.start(m_bin + "/orven-cli", args);
        // This blocks without running the test's event loop, so the server has to answer the child
        // without relying on that loop.
        if (!p.waitForFinished(120000)) {
            p.kill();
            // Waits for the killed child to be gone before the QProcess is destroyed.
            p.waitForFinished();
            // The text lands in err, which the slots print when the message check fails, so a hang
            // shows up as "timed out".
            return {-1, {}, "timed out"};
        }
        // stdout and stderr are kept apart because readJson() parses the whole of stdout as one
        // document.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Gives the bytes a name has on the wire. Rows wrap them in QString::fromLatin1, which turns
    // each byte into one character, the form in which Received() is compared.
    static QByteArray Cp1251(const QString& s)
    {
        // Windows-1251 is not one of Qt's built-in encodings, so it is looked up by name.
        QStringEncoder e("windows-1251");
        return e.encode(s);
    }

private slots:
    // A failed check here stops the run before the first test, so a missing binary is reported
    // once and not by each row.
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("ORVEN_BIN_DIR");
        QVERIFY(QFile::exists(m_bin + "/orven-cli"));
        QVERIFY(m_dir.isValid());
        QFile drv(m_dir.filePath("drv.bin"));
        QVERIFY(drv.open(QIODevice::WriteOnly));
        // The upload rows compare the stored driver with these same 1000 bytes. The local QFile
        // closes at the end of the function, which flushes the data before the program opens the
        // file.
        drv.write(QByteArray(1000, '\x42'));
        // One byte over the largest driver taken, sparse.
        QFile huge(m_dir.filePath("huge.bin"));
        // 16 * 1024 * 1024 + 1 is 16777217, the size quoted in the message of the "file too large"
        // row.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(16 * 1024 * 1024 + 1));
    }
    // QTest calls this before each test and each data row, so faults and stored subscribers need
    // no undoing afterwards.
    void init()
    {
        m_device = orven::sim::MakeTiborDemo();
        // Gives one driver a size that is not a number, which readJson() expects to come out as
        // null.
        m_device->SetDriverSizeText("SET4TM", "n/a");
        m_server = std::make_unique<TPtyServer>(m_device);
        QVERIFY(m_server->Start());
    }
    // Runs after failed rows too. The server goes first, while the device it serves is still held
    // by m_device.
    void cleanup() { m_server.reset(); }

    void readJson()
    {
        const TRun r = Cli({"tibor", "read", "--port", "PORT", "--json"});
        QCOMPARE(r.code, 0);
        // The progress text goes to stderr, which leaves stdout as pure JSON.
        QVERIFY(r.err.contains("Чтение конфигурации завершено успешно"));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o["SerialNumber"].toString(), QString("1234-5678-9012-345"));
        // The shown serial corresponds to the last six digits of the full one: 123456789012345
        // ends in 012345, printed as 01-2345.
        QCOMPARE(o["SerialNumberShown"].toString(), QString("01-2345"));
        // Numbers as numbers, as the documented schema types them.
        QCOMPARE(o["FreeSpace"], QJsonValue(812));
        const QJsonArray drivers = o["Drivers"].toArray();
        QCOMPARE(drivers[0].toObject()["Size"].toInt(), 3210);
        // The second driver is the one set to "n/a" in init().
        QVERIFY(drivers[1].toObject()["Size"].isNull());
        const QJsonObject first = o["Abonents"].toArray()[0].toObject();
        QCOMPARE(first["Name"].toString(), QString("Котельная №1"));
        // Without --show-secrets only the password is masked, and the other parameters stay
        // readable.
        QCOMPARE(first["Params"].toString(), QString("p=****;n=5;a=f;t=10"));
        QCOMPARE(first["Key"], QJsonValue(1));
        // The family table's read is the same verb.
        const TRun viaRead = Cli({"read", "--device", "TIBOR", "--port", "PORT", "--json", "--show-secrets"});
        QCOMPARE(viaRead.code, 0);
        // With --show-secrets the password appears as the console holds it, here 123456 followed
        // by its type letter h. The device name is given in capitals here and in small letters in
        // the write row, and both are taken.
        QVERIFY(viaRead.out.contains("p=123456h;n=5;a=f;t=10"));
    }

    // Both rows name a key the console already holds, so the program reads the subscriber before
    // deciding what to send. The first row differs from it in nothing, the second only in the
    // device number.
    void abonentAlreadyHeld_data()
    {
        QTest::addColumn<QString>("devid");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("commands");
        // Select, load, view: how the stored subscriber is fetched for comparison.
        const QStringList read{"AT$ABONENT=1", "AT$ABLOAD", "AT$ABVIEW"};
        // With nothing to change the session is simply closed. No field command and no AT$ABSAVE
        // may appear.
        QTest::newRow("the same subscriber") << "17" << 0 << "нечего записывать: настройки не изменены"
                                             << read + QStringList{"AT$EXIT"};
        // One changed field makes the program send the whole subscriber again, then save it and
        // read the list. The 10 and 1000 at the end of AT$ABPORT were not given on the command
        // line, which sets only speed, bits, parity and stop.
        QTest::newRow("another device number") << "18" << 0 << "Добавление абонента завершено успешно"
                                               << read + QStringList{QString::fromLatin1("AT$ABNAME=" + Cp1251("Котельная №1")),
                                                                     "AT$ABDRIVER=m23x", "AT$ABDEVID=18",
                                                                     "AT$ABPORT=9600,8,N,1,10,1000",
                                                                     "AT$ABPARAMS=p=123456h;n=5;a=f;t=10", "AT$ABSAVE", "AT$ABLIST"};
    }
    void abonentAlreadyHeld()
    {
        QFETCH(QString, devid);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, commands);
        // Subscriber 1 of the demo console, as the console holds it.
        const TRun r = Cli({"tibor", "abonent", "--port", "PORT", "--key", "1", "--name", "Котельная №1", "--driver", "m23x",
                            "--devid", devid, "--line", "9600,8,N,1", "--password", "123456", "--address", "5",
                            "--view-period", "10"});
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.code, code);
        // Compares the beginning only, so commands after the expected ones do not fail the row.
        QCOMPARE(m_device->Received().mid(0, commands.size()), commands);
        // For the unchanged subscriber the full list must match, since a write after the expected
        // commands would otherwise go unnoticed.
        if (code == 0 && QTest::currentDataTag() == QLatin1String("the same subscriber"))
            QCOMPARE(m_device->Received(), commands);
    }

    // In these rows exit code 0 means done, 1 that the console answered a command with an error, 2
    // that the input was refused beforehand, and 3 that the data went over but its end was not
    // confirmed. An empty command list is a stronger demand than a short one: verbs() then
    // requires that the console received nothing.
    void verbs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");  // a piece of stderr
        QTest::addColumn<QStringList>("commands");  // the first commands the console got
        // A subscriber with key 42, which the demo console does not hold. Rows add or leave out
        // the remaining options to reach one particular check.
        const QStringList base{"tibor", "abonent", "--port", "PORT", "--key", "42", "--driver", "m23x", "--devid", "9"};
        // For a key that is not held, the fields follow AT$ABLOAD directly, without the AT$ABVIEW
        // seen for a held one. Address 3 becomes n=3, view period 20 becomes t=20, and the
        // password gets the letter h because no type was given.
        QTest::newRow("add") << base + QStringList{"--name", "Школа №5", "--line", "9600,8,E,1", "--password", "123456",
                                                   "--address", "3", "--view-period", "20"}
                             << 0 << "Добавление абонента завершено успешно"
                             << QStringList{"AT$ABONENT=42", "AT$ABLOAD", QString::fromLatin1("AT$ABNAME=" + Cp1251("Школа №5")),
                                            "AT$ABDRIVER=m23x", "AT$ABDEVID=9", "AT$ABPORT=9600,8,E,1,10,1000",
                                            "AT$ABPARAMS=p=123456h;n=3;a=f;t=20", "AT$ABSAVE"};
        QTest::newRow("short m23x password") << base + QStringList{"--line", "9600,8,N,1", "--password", "12345"} << 2
                                             << "отказано: Некорректный пароль" << QStringList{};
        QTest::newRow("no line settings") << base << 2 << "отказано: Не выбраны настройки порта" << QStringList{};
        QTest::newRow("no key") << QStringList{"tibor", "abonent", "--port", "PORT", "--devid", "1"} << 2
                                << "отказано: Не введён ключ" << QStringList{};
        // Nine data bits are what is wrong here; the other parts of the line are valid in other
        // rows.
        QTest::newRow("bad line") << base + QStringList{"--line", "9600,9,N,1"} << 2 << "отказано: --line задаётся как SPEED,BITS,PARITY,STOP" << QStringList{};
        QTest::newRow("name outside Windows-1251") << base + QStringList{"--line", "9600,8,N,1", "--name", "ΩΩ"} << 2
                                                   << "отказано: Символ «Ω» названия нельзя передать пульту" << QStringList{};
        // A line break inside a field would end the command early and make AT$ABDEL=1 a command of
        // its own, so the value must be refused before the port is used.
        QTest::newRow("control character in the address") << base + QStringList{"--line", "9600,8,N,1", "--address", "1\r\nAT$ABDEL=1"} << 2
                                           << "отказано: Поле «Сетевой адрес» содержит управляющий символ" << QStringList{};
        // The password is six characters long, as the m23x rows need, so only the tab can be the
        // reason for refusal.
        QTest::newRow("control character in the password") << base + QStringList{"--line", "9600,8,N,1", "--password", "12\t456"} << 2
                                                           << "отказано: Поле «Пароль администратора» содержит управляющий символ"
                                                           << QStringList{};
        // The parameters are sent as name=value pairs joined by semicolons, so these two signs
        // inside a value would split it. Six characters again keep the length check out of the
        // way.
        QTest::newRow("; and = in the password") << base + QStringList{"--line", "9600,8,N,1", "--password", "12;4=6",
                                                                       "--password-type", "ascii"}
                                                 << 2 << "отказано: Поле «Пароль администратора» не может содержать знаки «;» и «=»"
                                                 << QStringList{};
        QTest::newRow("; and = in the address") << base + QStringList{"--line", "9600,8,N,1", "--address", "7;x=1"} << 2
                                                << "отказано: Поле «Сетевой адрес» не может содержать знаки «;» и «=»"
                                                << QStringList{};
        QTest::newRow("escape in name") << base + QStringList{"--line", "9600,8,N,1", "--name", "a\x1b"} << 2
                                        << "отказано: Поле «Название» содержит управляющий символ" << QStringList{};
        QTest::newRow("interval out of range") << base + QStringList{"--line", "9600,8,N,1", "--interval", "5"} << 2
                                               << "отказано: --interval: целое число от 10 до 200" << QStringList{};
        // A successful deletion is followed by reading the list again.
        QTest::newRow("delete subscriber") << QStringList{"tibor", "delete-abonent", "--port", "PORT", "--key", "2"} << 0
                                           << "Удаление абонента завершено успешно" << QStringList{"AT$ABDEL=2", "AT$ABLIST"};
        // The error answer ends the job with code 1, and the message names the command that
        // failed.
        QTest::newRow("delete missing subscriber") << QStringList{"tibor", "delete-abonent", "--port", "PORT", "--key", "99"}
                                                   << 1 << "При удалении абонента произошла ошибка, команда: AT$ABDEL=99"
                                                   << QStringList{"AT$ABDEL=99"};
        // The extension is dropped and the name capitalised before sending: m23x.bin becomes M23X.
        QTest::newRow("delete driver") << QStringList{"tibor", "delete-driver", "--port", "PORT", "--name", "m23x.bin"} << 0
                                       << "Удалении драйвера завершено успешно" << QStringList{"AT$REMOVE=M23X", "AT$DRVLIST"};
        QTest::newRow("upload") << QStringList{"tibor", "upload", "--port", "PORT", "--name", "nd", "--file", "DIR/drv.bin"}
                                << 0 << "Запись файла завершилась успешно" << QStringList{"AT$UPLOAD=nd", "AT$EXIT"};
        // Every ACK to an EOT lost: the file went over, its end is unconfirmed.
        QTest::newRow("upload, end not confirmed")
            << QStringList{"tibor", "upload", "--port", "PORT", "--name", "nd", "--file", "DIR/drv.bin"} << 3
            << "Ошибка отправки  EOT\nфайл передан целиком: пульт подтвердил каждый блок, но не конец передачи"
            << QStringList{"AT$UPLOAD=nd"};
        QTest::newRow("upload, no file") << QStringList{"tibor", "upload", "--port", "PORT", "--name", "nd", "--file", "DIR/none.bin"}
                                         << 2 << "отказано: не удалось прочитать файл драйвера" << QStringList{};
        // Reading /dev/zero never reaches an end, so the kind of file has to be checked before its
        // content is read.
        QTest::newRow("upload, endless device") << QStringList{"tibor", "upload", "--port", "PORT", "--name", "nd", "--file", "/dev/zero"}
                                                << 2 << "отказано: /dev/zero не является обычным файлом" << QStringList{};
        QTest::newRow("upload, file too large") << QStringList{"tibor", "upload", "--port", "PORT", "--name", "nd", "--file", "DIR/huge.bin"}
                                                << 2 << "отказано: Файл драйвера DIR/huge.bin (16777217 байт) больше, чем может вместить пульт"
                                                << QStringList{};
        // Nine characters, one more than the eight the panel's name field accepts.
        QTest::newRow("upload, name too long") << QStringList{"tibor", "upload", "--port", "PORT", "--name", "abcdefghi", "--file",
                                                              "DIR/drv.bin"}
                                               << 2 << "отказано: Имя драйвера" << QStringList{};
        QTest::newRow("log") << QStringList{"tibor", "log", "--port", "PORT"} << 0 << "Чтение системного журнала завершено успешно"
                             << QStringList{"AT$SYSLOG", "AT$EXIT"};
        QTest::newRow("unknown verb") << QStringList{"tibor", "format", "--port", "PORT"} << 2 << "неизвестная команда: format"
                                      << QStringList{};
        // The general write verb reaches this device too, but is refused because the console has
        // no settings of that kind.
        QTest::newRow("write has nothing to write") << QStringList{"write", "--device", "tibor", "--port", "PORT"} << 2
                                                    << "у консоли нет настроек для записи" << QStringList{};
    }
    void verbs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, commands);
        const bool unconfirmed = QTest::currentDataTag() == QLatin1String("upload, end not confirmed");
        if (unconfirmed) {
            TTiborModel::TUploadFaults faults;
            // Has to cover each EOT the sender tries. With fewer losses a later ACK would get
            // through and the upload would end with 0 instead of 3.
            faults.EotAcksLost = 4;
            m_device->SetUploadFaults(faults);
        }
        const TRun r = Cli(args);
        // Messages quote full paths, so DIR is replaced here just as Cli() replaces it in the
        // arguments.
        message.replace("DIR", m_dir.path());
        // Checked before the code because its failure prints the program's own stderr, which tells
        // more than a wrong number.
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.code, code);
        QCOMPARE(m_device->Received().mid(0, commands.size()), commands);
        // mid(0, 0) is an empty list and equals an empty expectation whatever was received, so
        // silence needs this check of its own.
        if (commands.isEmpty())
            QVERIFY(m_device->Received().isEmpty());
        // The unconfirmed upload must have stored the file as well. Exact equality also shows that
        // no padding is left after byte 1000.
        if (QTest::currentDataTag() == QLatin1String("upload") || unconfirmed)
            QCOMPARE(m_device->Drivers().last().Data, QByteArray(1000, '\x42'));
        if (QTest::currentDataTag() == QLatin1String("log"))
            QVERIFY(r.out.contains("POLL 2: NO ANSWER"));
    }
};

// Only a QCoreApplication is created, so this test needs no display.
QTEST_GUILESS_MAIN(TestTiborCli)
#include "test_tibor_cli.moc"
