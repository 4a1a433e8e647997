// The Tibor console jobs end to end against the simulated console, in process
// and over a pseudo-terminal: the commands in their order, what the panel is
// handed, the status texts, the capacity error, the add-edit-retry path and the
// driver upload with its faults.
#include "tibor_harness.h"
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace orven;
using namespace orven::test;

// Qt Test cases that run the panel's jobs and check both ends: the AT commands the console
// received, and the status, lock and configuration the panel is left with. A typical test sets up
// the device and its faults, builds a bench around it, puts the job's input into the panel, starts
// the job, waits for its closing status and compares. Rows from the _data slots feed one body with
// different cases. Benches are built per run, while the pause scale of Clock is shared by the
// whole process. The metatypes let TAbonent and the upload faults travel in those rows.
Q_DECLARE_METATYPE(orven::TAbonent)
Q_DECLARE_METATYPE(orven::sim::TTiborModel::TUploadFaults)

namespace {

// Prefixes of the failure statuses. What follows is either the command that failed, as in
// kAddError + "AT$ABPARAMS=****", or a plain reason such as a port that did not open. The texts
// are spelled out here, so a change of wording in the jobs shows up as a failed comparison.
const QString kReadError = "При чтении настроек произошла ошибка, команда: ";
const QString kAddError = "При добавлении абонента произошла ошибка, команда: ";
const QString kUploadError = "При записи настроек произошла ошибка, команда: ";

// Returns the path of the written file, or an empty string when opening or writing fails. The
// QFile is closed, and so flushed, as the function returns. The caller's dir must outlive the job
// that reads the file, because QTemporaryDir deletes its folder when destroyed.
QString WriteFile(QTemporaryDir& dir, const QByteArray& data)
{
    const QString path = dir.filePath("drv.bin");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return QString();
    return path;
}

// Fills the buffer with a pattern that repeats after 251 bytes: index 0 gives 1, 1 gives 14, 19
// gives 248 and 20 wraps to 10. As 251 does not divide evenly into 128-byte blocks, neighbouring
// blocks differ, so a block lost, doubled or swapped in transfer changes the stored data.
QByteArray DriverBytes(int size)
{
    QByteArray d(size, 0);
    for (int i = 0; i < size; ++i)
        d[i] = char((i * 13 + 1) % 251);
    return d;
}

} // namespace

// Qt Test calls the private slots in turn; a slot named X_data fills the table first, then X runs
// once per row. A failing QVERIFY or QCOMPARE returns from the slot at once, so cleanup that must
// happen cannot stand as a plain statement at the end.
class TestTiborProtocol : public QObject {
    Q_OBJECT
private slots:
    // Scale 0 takes the jobs' prescribed pauses out of the run. The setting holds for the tests
    // that follow, so a test that changes it has to put it back.
    void initTestCase() { Clock::SetPauseScale(0); }

    void readConfig_data()
    {
        QTest::addColumn<bool>("pty");
        QTest::newRow("in process") << false;
        QTest::newRow("pseudo-terminal") << true;
    }
    void readConfig()
    {
        QFETCH(bool, pty);
        auto device = sim::MakeTiborDemo();
        // A size that is not a plain number: the panel is expected to store it as -1 in
        // DriverSizes and still finish the read.
        device->SetDriverSizeText("SET4TM", "12k");
        TTiborBench b(device, pty);
        b.Panel->StartReadConfig();
        // The lock is checked before anything waits, so it has to be set by the start call itself
        // and not later by the running job.
        QVERIFY(b.Panel->Locked());
        QVERIFY2(b.Panel->WaitJob(TReadConfTiborThread::kReadDone), qPrintable(b.Status()));
        QVERIFY(!b.Panel->Locked());
        // The order matters as much as the content: the four general queries come first, then the
        // subscribers' reads, and the exit closes the session.
        QStringList expected{"AT$MDMID?", "AT$VERSION?", "AT$FSPACE?", "AT$DRVLIST"};
        expected << AbonentReads({"1", "2", "5"}) << "AT$EXIT";
        QCOMPARE(b.Commands(), expected);
        const TConfigTibor& c = b.Panel->Config();
        QCOMPARE(c.SerialNumber, QString("1234-5678-9012-345"));
        QCOMPARE(c.Version, QString("2.7.1"));
        QCOMPARE(c.FreeSpace, QString("812"));
        QCOMPARE(c.DriverNames, (QStringList{"M23X", "SET4TM"}));
        QCOMPARE(c.DriverSizes, (QList<qint32>{3210, -1}));
        QCOMPARE(c.AbonentCount, 3);
        // Key, name, driver, device number, port settings and parameters, in the order of the
        // TAbonent fields. Comparing the whole record also catches values put into the wrong
        // field.
        QCOMPARE(c.Abonents[0], (TAbonent{"1", "Котельная №1", "m23x", "17", "9600,8,N,1,10,1000", "p=123456h;n=5;a=f;t=10"}));
        QCOMPARE(c.Abonents[2].Name, QString("Насосная"));
        // Progress: 6 steps grown by three per subscriber, full at the end.
        QVERIFY(std::any_of(b.View.Progress.cbegin(), b.View.Progress.cend(),
                            [](const TProgressState& s) { return s.Maximum == 6 + 9; }));
        QCOMPARE(b.View.BusyBegins, 1);
        QCOMPARE(b.View.BusyEnds, 1);
        QVERIFY(!b.App.Link.IsOpen());
    }

    void viewWithoutAbonent()
    {
        auto device = sim::MakeTiborDemo();
        device->SetViewWithoutAbonent(2);
        TTiborBench b(device);
        b.Panel->StartReadConfig();
        QVERIFY(b.Panel->WaitJob(TReadConfTiborThread::kReadDone));
        QCOMPARE(b.Panel->Config().AbonentCount, 3);
        // The record keeps its key and its place while the other fields stay empty. The next check
        // shows that subscriber 5 is still read in full, so one failed view neither ends the job
        // nor shifts the list.
        QCOMPARE(b.Panel->Config().Abonents[1], (TAbonent{"2", "", "", "", "", ""}));
        QCOMPARE(b.Panel->Config().Abonents[2].Driver, QString("SET4TM"));
    }

    void largeConsole_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1024 subscribers") << 1024 << true;
        QTest::newRow("1025 subscribers") << 1025 << false;
    }
    void largeConsole()
    {
        QFETCH(int, count);
        QFETCH(bool, fits);
        TTiborBench b(sim::MakeTiborWithSubscribers(count));
        // A marker value: a read that succeeds replaces it, a read that fails has to leave it
        // alone.
        b.Panel->Config().SerialNumber = "before";
        b.Panel->StartReadConfig();
        const bool done = b.Panel->WaitJob(TReadConfTiborThread::kReadDone);
        QCOMPARE(done, fits);
        if (fits) {
            QCOMPARE(b.Panel->Config().AbonentCount, 1024);
            QCOMPARE(b.Panel->Config().Abonents[1023].Name, QString("A1024"));
            // For 1024 subscribers this is 3078 commands: three per subscriber, and six that do
            // not depend on their number, among them the four opening queries and the exit.
            QCOMPARE(b.Commands().size(), 5 + 1 + 3 * 1024);
        } else {
            // The job ends through its handler; the panel keeps what it had.
            QCOMPARE(b.Status(), kReadError + "в списке пульта больше 1024 записей");
            QCOMPARE(b.Panel->Config().SerialNumber, QString("before"));
            // The count is judged from the list, before the first subscriber is asked for.
            QVERIFY(!b.Commands().contains("AT$ABONENT=1"));
        }
        QVERIFY(!b.Panel->Locked());
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("status");
        // Two different stages of failure: here the port itself cannot be opened, in the next row
        // it opens but the console says nothing. An empty port name leaves the bench's own port
        // selected.
        QTest::newRow("no port") << "/dev/orven-no-such-port" << false << kReadError + "Соединение с COM портом не удалось";
        QTest::newRow("no banner") << "" << true << kReadError + "Не удалось подключиться к устройству";
    }
    void openFailures()
    {
        QFETCH(QString, port);
        QFETCH(bool, silent);
        QFETCH(QString, status);
        auto device = sim::MakeTiborDemo();
        sim::TFaults f;
        f.Silent = silent;
        device->SetFaults(f);
        TTiborBench b(device);
        if (!port.isEmpty())
            b.App.Link.SetSelectedPort(port);
        b.Panel->StartReadConfig();
        QVERIFY(!b.Panel->WaitJob(TReadConfTiborThread::kReadDone));
        QCOMPARE(b.Status(), status);
        QVERIFY(!b.Panel->Locked());
        // Neither failure may let a command out, not even the exit.
        QVERIFY(b.Commands().isEmpty());
    }

    void addEditDelete()
    {
        TTiborBench b(sim::MakeTiborDemo());
        // Add: the console has nothing to load for a new key (ERROR), the job goes on.
        const TAbonent added{"77", "Гараж «Север»", "m23x", "3", "2400,7,E,2,20,300", "n=4;a=t"};
        // EditAbonent is the job's input and has to be set before StartAddEdit.
        b.Panel->EditAbonent = added;
        b.Panel->StartAddEdit();
        QVERIFY2(b.Panel->WaitJob(TAddEditAbonentThread::kDone), qPrintable(b.Status()));
        // The subscriber is selected and loaded first, its fields are then set one by one, and
        // AT$ABSAVE comes last. The expected name is the Windows-1251 bytes read as Latin-1, one
        // character per byte, which is how the bench shows raw commands.
        QStringList expected{"AT$ABONENT=77",      "AT$ABLOAD",           QString::fromLatin1("AT$ABNAME=" + Cp1251(added.Name)),
                             "AT$ABDRIVER=m23x",   "AT$ABDEVID=3",        "AT$ABPORT=2400,7,E,2,20,300",
                             "AT$ABPARAMS=n=4;a=t", "AT$ABSAVE"};
        expected << AbonentReads({"1", "2", "5", "77"}) << "AT$EXIT";
        QCOMPARE(b.Commands(), expected);
        // The name is checked on both sides: the console holds Windows-1251 bytes, and the panel's
        // copy, read back after the save, must equal the Unicode original.
        QCOMPARE(b.Device->Subscribers().value(77).Name, Cp1251(added.Name));
        QCOMPARE(b.Panel->Config().Abonents.last(), added);
        QCOMPARE(b.Panel->Retries, 0);

        // Edit the same subscriber.
        TAbonent edited = added;
        edited.Name = "Гараж";
        edited.Params = "p=654321a;a=f;t=5";
        b.Panel->EditAbonent = edited;
        b.Panel->StartAddEdit();
        QVERIFY(b.Panel->WaitJob(TAddEditAbonentThread::kDone));
        QCOMPARE(b.Panel->Config().Abonents.last(), edited);
        QCOMPARE(b.Device->Subscribers().value(77).Params, edited.Params);

        // Delete it.
        b.Commands();
        b.Panel->DeleteAbonentKey = "77";
        b.Panel->StartDeleteAbonent();
        QVERIFY(b.Panel->WaitJob(TDeleteAbonentThread::kDone));
        // The exact list works because Commands() hands over what has arrived since its last call;
        // the call above throws away what the edit job sent. After the deletion the job reads the
        // subscriber list again within the same session.
        expected = QStringList{"AT$ABDEL=77"} << AbonentReads({"1", "2", "5"}) << "AT$EXIT";
        QCOMPARE(b.Commands(), expected);
        QCOMPARE(b.Panel->Config().AbonentCount, 3);
        QVERIFY(!b.Device->Subscribers().contains(77));
        QVERIFY(!b.Panel->Locked());
    }

    void addFailsThenRetry()
    {
        auto device = sim::MakeTiborDemo();
        sim::TFaults f;
        // The fault matches the complete command, so the commands before it succeed and the job
        // breaks off at the parameters, short of AT$ABSAVE.
        f.ErrorOn = "AT$ABPARAMS=p=123456h;a=f";
        device->SetFaults(f);
        TTiborBench b(device);
        b.Panel->Config().Version = "kept";
        b.Panel->EditAbonent = {"9", "Склад", "m23x", "1", "9600,8,N,1,10,1000", "p=123456h;a=f"};
        QStringList statusAtRetry;
        // Runs when the panel asks whether to try again. QVERIFY cannot be used in a lambda that
        // returns a value, so findings are collected in statusAtRetry and compared later; an extra
        // entry there makes that comparison fail.
        b.Panel->OnRetry = [&] {
            // The failing job has ended and freed the port; the panel is still locked.
            statusAtRetry << b.Status();
            if (!b.Panel->Locked() || b.App.Link.IsOpen())
                statusAtRetry << "unlocked or port open";
            // With the fault removed before the answer, the second attempt can succeed. Returning
            // true stands for the user's consent.
            device->SetFaults({});
            return true;
        };
        b.Panel->StartAddEdit();
        // The failed job, then the retry the panel started on confirm.
        QTRY_COMPARE(b.Panel->Retries, 1);
        // The lock spans both attempts, so its release marks the end of the retry and not of the
        // failed job.
        QTRY_VERIFY_WITH_TIMEOUT(!b.Panel->Locked(), 30000);
        QCOMPARE(b.Status(), QString(TAddEditAbonentThread::kDone));
        // The secret part of the failed command stays hidden.
        QCOMPARE(statusAtRetry, QStringList{kAddError + "AT$ABPARAMS=****"});
        QCOMPARE(b.Device->Subscribers().value(9).Params, QString("p=123456h;a=f"));
        // The add job refreshes the subscribers and must leave the rest of the configuration as it
        // was.
        QCOMPARE(b.Panel->Config().Version, QString("kept"));
        QVERIFY(!b.Panel->Locked());
        // One begin and one end for two jobs: the busy display must not flicker between the
        // failure and the retry.
        QCOMPARE(b.View.BusyBegins, 1);
        QCOMPARE(b.View.BusyEnds, 1);
    }

    void subscriberLostViewKeepsOnlyItsKey_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<int>("viewless");
        QTest::addColumn<int>("index");
        // After deleting subscriber 1, index 1 passes from subscriber 2 to 5.
        QTest::newRow("delete job") << true << 5 << 1;
        // Adding subscriber 3 moves subscriber 5 from index 2 to 3.
        QTest::newRow("add job") << false << 3 << 2;
    }
    void subscriberLostViewKeepsOnlyItsKey()
    {
        QFETCH(bool, deletion);
        QFETCH(int, viewless);
        QFETCH(int, index);
        TTiborBench b(sim::MakeTiborDemo());
        // A full read comes first so that the panel holds complete records. Without them there
        // would be no old data at the tested index that could wrongly survive the second job.
        b.Panel->StartReadConfig();
        QVERIFY(b.Panel->WaitJob(TReadConfTiborThread::kReadDone));
        b.Device->SetViewWithoutAbonent(viewless);
        if (deletion) {
            b.Panel->DeleteAbonentKey = "1";
            b.Panel->StartDeleteAbonent();
            QVERIFY(b.Panel->WaitJob(TDeleteAbonentThread::kDone));
        } else {
            b.Panel->EditAbonent = {"3", "Склад", "m23x", "8", "9600,8,N,1,10,1000", "a=f"};
            b.Panel->StartAddEdit();
            QVERIFY(b.Panel->WaitJob(TAddEditAbonentThread::kDone));
        }
        const QString key = QString::number(viewless);
        // An old record at this index must not shine through, and in the add case neither may the
        // values just sent: the panel shows what the console returned, here the key alone.
        QCOMPARE(b.Panel->Config().Abonents.value(index), (TAbonent{key, "", "", "", "", ""}));
    }

    // The parameter string both ways: built from the dialog's values, sent to
    // the console, read back from it into the dialog's values; or refused,
    // naming the field, before anything is sent.
    void paramsRoundTrip_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("extra");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("params");  // as built and stored; empty when refused
        QTest::addColumn<QString>("refusal");
        const QString password = "Поле «Пароль администратора» ";
        const QString address = "Поле «Сетевой адрес» ";
        const QString signs = "не может содержать знаки «;» и «=»";
        const QString control = "содержит управляющий символ";
        // The string is built in the order p, n, a, t. The flag a is present even when nothing
        // else is; the others drop out when the password or address is empty or the period is 0.
        // For m23x the password type is a letter after the password, h for HEX and a for ASCII,
        // while NONE adds nothing.
        QTest::newRow("m23x hex") << "m23x" << "123456" << "HEX" << "5" << false << 10 << "p=123456h;n=5;a=f;t=10" << "";
        QTest::newRow("m23x ascii") << "m23x" << "abcdef" << "ASCII" << "" << true << 0 << "p=abcdefa;a=t" << "";
        QTest::newRow("m23x none") << "m23x" << "abcdef" << "NONE" << "" << false << 60 << "p=abcdef;a=f;t=60" << "";
        QTest::newRow("m23x short password") << "m23x" << "12345" << "HEX" << "" << false << 0 << "" << "Некорректный пароль";
        QTest::newRow("other driver, any length") << "SET4TM" << "12345" << "HEX" << "" << false << 0 << "p=12345;a=f" << "";
        QTest::newRow("nothing") << "m23x" << "" << "HEX" << "" << false << 0 << "a=f" << "";
        QTest::newRow("address only") << "m23x" << "" << "HEX" << "77" << false << 0 << "n=77;a=f" << "";
        QTest::newRow("m23x ascii, blank and colon") << "m23x" << "a b:c!" << "ASCII" << "1.2-3" << true << 600
                                                     << "p=a b:c!a;n=1.2-3;a=t;t=600" << "";
        // The last h belongs to the password. Reading p=abcdeh back must yield all six characters
        // and type NONE, whereas p=123456h, one character longer, yields 123456 and HEX. The final
        // letter alone therefore cannot decide the type.
        QTest::newRow("m23x none, ends like a type letter") << "m23x" << "abcdeh" << "NONE" << "" << false << 0
                                                            << "p=abcdeh;a=f" << "";
        // Blanks at either end are part of the value and must survive the trip through the
        // console, so nothing on the way may trim the parameters.
        QTest::newRow("other driver, 16 characters, blanks at the ends")
            << "SET4TM" << " 0123456789abcd " << "HEX" << " 123456789abcd " << false << 1 << "p= 0123456789abcd ;n= 123456789abcd ;a=f;t=1" << "";
        QTest::newRow("nothing but the flags") << "m23x" << "" << "HEX" << "" << true << 0 << "a=t" << "";
        // Six characters long, so the length check for m23x has no objection and the refusal must
        // come from the signs. They separate the fields of the parameter string, and inside a
        // value they would split it into further fields.
        QTest::newRow("; and = in the password") << "m23x" << "12;4=6" << "ASCII" << "7" << false << 0 << "" << password + signs;
        QTest::newRow("= in the password") << "SET4TM" << "a=b" << "HEX" << "" << false << 0 << "" << password + signs;
        QTest::newRow("; and = in the address") << "m23x" << "" << "HEX" << "7;x=1" << false << 0 << "" << address + signs;
        QTest::newRow("= in the address") << "m23x" << "" << "HEX" << "x=1" << false << 0 << "" << address + signs;
        QTest::newRow("line break in the password") << "SET4TM" << "12\r\nAT" << "HEX" << "" << false << 0 << "" << password + control;
        // The hex escape ends at the bracket, which is no hex digit, so the value is the escape
        // character followed by [5.
        QTest::newRow("escape in the address") << "m23x" << "" << "HEX" << "\x1b[5" << false << 0 << "" << address + control;
        QTest::newRow("Cyrillic password") << "m23x" << "пароль" << "ASCII" << "" << false << 0 << ""
                                           << password + "принимает не больше 16 латинских букв, цифр или знаков";
    }
    void paramsRoundTrip()
    {
        QFETCH(QString, driver);
        QFETCH(QString, password);
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(bool, extra);
        QFETCH(int, period);
        QFETCH(QString, params);
        QFETCH(QString, refusal);
        TAbonentForm f;
        f.Key = 9;
        f.Name = "Узел";
        f.Driver = driver;
        f.DevId = "1";
        f.Port = {"9600", "8", "None", "1", 10, 1000};
        f.Params = {password, type, address, extra, period};
        TAbonent built;
        // BuildAbonent returns the refusal text, empty on success. A refused row ends right after
        // this check, since there is no record to send.
        QCOMPARE(BuildAbonent(f, built), refusal);
        if (!refusal.isEmpty())
            return;
        QCOMPARE(built.Params, params);
        TTiborBench b(sim::MakeTiborDemo());
        b.Panel->EditAbonent = built;
        b.Panel->StartAddEdit();
        QVERIFY2(b.Panel->WaitJob(TAddEditAbonentThread::kDone), qPrintable(b.Status()));
        QCOMPARE(b.Device->Subscribers().value(9).Params, params);
        // Key 9 sorts behind the demo's 1, 2 and 5, hence index 3. value() gives an empty record
        // if the list is shorter, so the comparison fails instead of the access going out of
        // range.
        const TAbonent back = b.Panel->Config().Abonents.value(3);
        QCOMPARE(back, built);
        const TAbonentParams shown = ReadParams(back.Params, back.Driver);
        QCOMPARE(shown.Password, password);
        // The type comes back as chosen only for m23x with a password. m23x without one shows HEX,
        // and another driver shows NONE whatever was chosen, because its string carries no type
        // letter.
        QCOMPARE(shown.PasswordType, driver == "m23x" && !password.isEmpty() ? type : driver == "m23x" ? "HEX" : "NONE");
        QCOMPARE(shown.Address, address);
        QCOMPARE(shown.ShowExtra, extra);
        // A period of 0 is left out of the string, and the dialog then shows 10 in its place.
        QCOMPARE(shown.ViewPeriod, period == 0 ? 10 : period);
    }

    void sysLogLimit_data()
    {
        QTest::addColumn<int>("lines");  // of 100 characters
        QTest::addColumn<bool>("taken");
        // 3000 lines of 100 characters make about 300,000 bytes and 11000 lines about 1,100,000,
        // one on either side of the log's limit.
        QTest::newRow("300 KB, above the link's usual limit") << 3000 << true;
        QTest::newRow("1.1 MB, above the log's limit") << 11000 << false;
    }
    void sysLogLimit()
    {
        QFETCH(int, lines);
        QFETCH(bool, taken);
        auto device = sim::MakeTiborDemo();
        QStringList log;
        // The lines are numbered, so a lost or repeated one is noticed, and padded with dots
        // instead of blanks, so trimming cannot alter the text.
        for (int i = 0; i < lines; ++i)
            log << QStringLiteral("%1 POLL OK").arg(i, 6, 10, QLatin1Char('0')).leftJustified(100, '.');
        device->SetSysLog(log);
        TTiborBench b(device);
        b.Panel->Config().SysLog = "before";
        b.Panel->StartSysLog();
        QCOMPARE(b.Panel->WaitJob(TReadSysLogTiborThread::kDone), taken);
        if (taken) {
            QCOMPARE(b.Panel->Config().SysLog, log.join('\n'));
            // The longer answer is allowed to the exchange that asks for it alone.
            QVERIFY(b.App.Link.ConnectPort());
            b.App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
            QString reply;
            QVERIFY(b.App.Link.SendCommand("AT$SYSLOG", -1, 5000, reply, TCommandCharset::Ascii,
                                           TReadSysLogTiborThread::kMaxLogBytes));
            QVERIFY(!b.App.Link.SendCommand("AT$SYSLOG", -1, 5000, reply));
            b.App.Link.ClosePort();
        } else {
            QCOMPARE(b.Status(), "При чтение системного журнала произошла ошибка, команда: AT$SYSLOG");
            QCOMPARE(b.Panel->Config().SysLog, QString("before"));
        }
        QVERIFY(!b.Panel->Locked());
    }

    void stopAtNextCommand_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("configuration read") << false;
        QTest::newRow("add job, while it reads the list") << true;
    }
    void stopAtNextCommand()
    {
        QFETCH(bool, add);
        // The prescribed pauses make a large console's read minutes long.
        Clock::SetPauseScale(1);
        // The guard also runs when a check fails and leaves the slot early. Without it the
        // following tests would run with the full pauses.
        auto restore = qScopeGuard([] { Clock::SetPauseScale(0); });
        TTiborBench b(sim::MakeTiborWithSubscribers(1000));
        b.Panel->Config().SerialNumber = "before";
        if (add) {
            b.Panel->EditAbonent = {"2000", "Склад", "m23x", "8", "9600,8,N,1,10,1000", "a=f"};
            b.Panel->StartAddEdit();
        } else {
            b.Panel->StartReadConfig();
        }
        // Waiting for subscriber 3 makes sure the job is in the middle of the list. In the add row
        // the new subscriber, key 2000, has been dealt with by then. contains() compares whole
        // commands, so AT$ABONENT=30 would not count.
        QTRY_VERIFY_WITH_TIMEOUT(b.Device->Received().contains("AT$ABONENT=3"), 60000);
        b.Panel->StopJob();
        QVERIFY(!b.Panel->WaitJob(TReadConfTiborThread::kReadDone));
        QCOMPARE(b.Status(), QString(TReadConfTiborThread::kStopped));
        const QStringList got = b.Device->Received();
        // The exchange under way ends; the next command is the console's exit.
        QCOMPARE(got.last(), QString("AT$EXIT"));
        // Leaves room for a few subscribers read between the moment the test sees number 3 and the
        // moment the job notices the stop, yet still proves that it ended far short of 1000.
        QVERIFY2(!got.contains("AT$ABONENT=20"), qPrintable(got.join(' ')));
        QCOMPARE(b.Panel->Config().SerialNumber, QString("before"));
        // A stop is no failure: the add job must not offer a retry for it.
        QCOMPARE(b.Panel->Retries, 0);
        QVERIFY(!b.Panel->Locked());
        QVERIFY(!b.App.Link.IsOpen());
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<TAbonent>("abonent");
        QTest::addColumn<QString>("reason");
        QTest::newRow("name outside Windows-1251") << TAbonent{"9", "Ω", "m23x", "1", "9600,8,N,1,10,1000", "a=f"}
                                                   << "Символ «Ω» названия нельзя передать пульту (его нет в кодировке Windows-1251)";
        // Sent as it stands, the line break would end the parameter command, and the rest would
        // reach the console as a command of its own that deletes subscriber 1.
        QTest::newRow("line break in a parameter") << TAbonent{"9", "a", "m23x", "1", "9600,8,N,1,10,1000", "a=f\r\nAT$ABDEL=1"}
                                                   << "Поле «Параметры» содержит управляющий символ";
    }
    void refusedBeforeSending()
    {
        QFETCH(TAbonent, abonent);
        QFETCH(QString, reason);
        TTiborBench b(sim::MakeTiborDemo());
        b.Panel->EditAbonent = abonent;
        // Declines the retry. The offer is still counted, and the panel has to unlock without
        // starting a second job.
        b.Panel->OnRetry = [] { return false; };
        b.Panel->StartAddEdit();
        QTRY_COMPARE(b.Panel->Retries, 1);
        QTRY_VERIFY(!b.Panel->Locked());
        QCOMPARE(b.Status(), kAddError + reason);
        QVERIFY(b.Commands().isEmpty());
        QVERIFY(!b.Panel->Locked());
    }

    void deleteDriverAndLog()
    {
        TTiborBench b(sim::MakeTiborDemo());
        b.Panel->DeleteDriverName = "m23x.bin";
        b.Panel->StartDeleteDriver();
        QVERIFY(b.Panel->WaitJob(TDeleteDriverTiborThread::kDone));
        // The name is given as m23x.bin, while the command carries it without the suffix and in
        // capitals. The driver list is read again afterwards, so the panel shows what the console
        // really has left.
        QCOMPARE(b.Commands(), (QStringList{"AT$REMOVE=M23X", "AT$DRVLIST", "AT$EXIT"}));
        QCOMPARE(b.Panel->Config().DriverNames, QStringList{"SET4TM"});

        // Blanks at the start and end of the log, which the stored text must no longer have.
        b.Device->SetSysLog({"  08:00 START", "08:01 POLL 1: OK  "});
        int shown = 0;
        b.Panel->OnShowSysLog = [&] { ++shown; };
        b.Panel->StartSysLog();
        QVERIFY(b.Panel->WaitJob(TReadSysLogTiborThread::kDone));
        QCOMPARE(b.Commands(), (QStringList{"AT$SYSLOG", "AT$EXIT"}));
        QCOMPARE(b.Panel->Config().SysLog, QString("08:00 START\n08:01 POLL 1: OK"));
        QCOMPARE(shown, 1);
        // Reading the log leaves the driver list from the previous job in place.
        QCOMPARE(b.Panel->Config().DriverNames, QStringList{"SET4TM"});
    }

    void upload_data()
    {
        QTest::addColumn<bool>("pty");
        QTest::addColumn<char>("invitation");
        QTest::addColumn<int>("size");
        // The receiver's invitation picks the check used for the blocks, as in XMODEM: C asks for
        // a CRC, 21 (NAK) for a checksum. The sizes cover a partly filled last block, one byte
        // over a block (129), an exact block (128), and 300 blocks, enough for the block number to
        // wrap.
        QTest::newRow("crc, in process") << false << 'C' << 3000;
        QTest::newRow("checksum, in process") << false << char(21) << 129;
        QTest::newRow("crc, pty, 300 blocks") << true << 'C' << 300 * 128 - 10;
        QTest::newRow("checksum, pty") << true << char(21) << 128;
    }
    void upload()
    {
        QFETCH(bool, pty);
        QFETCH(char, invitation);
        QFETCH(int, size);
        auto device = sim::MakeTiborDemo();
        device->SetInvitation(invitation);
        TTiborBench b(device, pty);
        QTemporaryDir dir;
        const QByteArray data = DriverBytes(size);
        const QString file = WriteFile(dir, data);
        b.Panel->StartUpload("ab12", file);
        QVERIFY2(b.Panel->WaitJob(TWriteDriverThread::kDone), qPrintable(b.Status()));
        QCOMPARE(b.Commands(), (QStringList{"AT$UPLOAD=ab12", "AT$EXIT"}));
        const auto drivers = device->Drivers();
        // The command carries the name as typed; the console files it in capitals.
        QCOMPARE(drivers.last().Name, QString("AB12"));
        // Must match to the byte, even though the last block is sent at its full 128 bytes. For
        // 3000 bytes, 56 belong to the file in block 24 and the remainder must not end up in the
        // driver.
        QCOMPARE(drivers.last().Data, data);
        const QList<int> numbers = device->BlockNumbers();
        QCOMPARE(numbers.size(), size / 128 + (size % 128 ? 1 : 0));
        // Counting from 1, the 255th block has number 255 and the 256th starts again at 1, so 0 is
        // not used.
        if (numbers.size() > 255)
            QCOMPARE(numbers[255], 1);
        // Progress of (B + 4) reaches K + 4 before the end.
        const int blocks = size / 128 + 1;
        // The maximum uses size / 128 + 1, which for an exact multiple is one more than the blocks
        // sent. 3000 bytes give 28 of 28, but 128 bytes give 5 of 6, so the bar need not be full
        // here.
        QVERIFY(std::any_of(b.View.Progress.cbegin(), b.View.Progress.cend(), [&](const TProgressState& s) {
            return s.Maximum == blocks + 4 && s.Position == int(numbers.size()) + 4;
        }));
        QVERIFY(!b.Panel->Locked());
    }

    void uploadFailures_data()
    {
        QTest::addColumn<sim::TTiborModel::TUploadFaults>("faults");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("commands");
        using F = sim::TTiborModel::TUploadFaults;
        // The fault values are, in order: no invitation, the block to refuse, how many times to
        // refuse it, and no answer to the EOT. Once a transfer has broken off, AT$EXIT is not
        // sent.
        QTest::newRow("no invitation") << F{true, 0, 0, false} << "" << "m23x" << "Приёмник не присылает байты приглашения"
                                       << QStringList{"AT$UPLOAD=m23x"};
        // Three refusals are fatal and two are not, as the next row shows, so a block is sent at
        // most three times. The 300-byte test file makes the 3 blocks named in the status.
        QTest::newRow("block 2 refused") << F{false, 2, 3, false} << "" << "m23x" << "Ошибка записи блока 2 из 3"
                                         << QStringList{"AT$UPLOAD=m23x"};
        QTest::newRow("block 2 taken on the third send") << F{false, 2, 2, false} << "" << "m23x"
                                                         << "Запись файла завершилась успешно"
                                                         << QStringList{"AT$UPLOAD=m23x", "AT$EXIT"};
        QTest::newRow("EOT never acknowledged") << F{false, 0, 0, true} << "" << "m23x" << "Ошибка отправки  EOT"
                                                << QStringList{"AT$UPLOAD=m23x"};
        QTest::newRow("file cannot be read") << F{} << "/nonexistent/drv.bin" << "m23x"
                                             << kUploadError + "Не удалось прочитать файл драйвера /nonexistent/drv.bin"
                                             << QStringList{};
        // Reading this device to its end would never finish, so the kind of file has to be checked
        // before the first read.
        QTest::newRow("endless device, refused before reading") << F{} << "/dev/zero" << "m23x"
                                                                << kUploadError + "/dev/zero не является обычным файлом: драйвер берётся только из файла"
                                                                << QStringList{};
        QTest::newRow("line break in the name") << F{} << "" << "m2\r\n3"
                                                << kUploadError + "Имя драйвера: не больше 8 латинских букв, цифр или знаков, без управляющих символов"
                                                << QStringList{};
    }
    void uploadFailures()
    {
        QFETCH(sim::TTiborModel::TUploadFaults, faults);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QStringList, commands);
        auto device = sim::MakeTiborDemo();
        device->SetUploadFaults(faults);
        TTiborBench b(device);
        QTemporaryDir dir;
        // An empty file column means the row needs a valid driver; the rows about the file itself
        // bring their own path.
        if (file.isEmpty())
            file = WriteFile(dir, DriverBytes(300));
        b.Panel->StartUpload(name, file);
        // Used only to wait for the end. The rows finish with different texts, so the result is
        // ignored and the status is compared below.
        b.Panel->WaitJob("");
        QCOMPARE(b.Status(), status);
        QCOMPARE(b.Commands(), commands);
        QVERIFY(!b.Panel->Locked());
        QVERIFY(!b.App.Link.IsOpen());
    }

    // The console takes the file at the EOT but its ACK is lost on the line:
    // the EOT goes again (up to four times); when no ACK comes at all, the
    // panel is told that the end, not the file, went unconfirmed.
    void endOfTransfer_data()
    {
        QTest::addColumn<int>("acksLost");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("first ACK lost") << 1 << "Запись файла завершилась успешно" << QStringList{"AT$UPLOAD=nd12", "AT$EXIT"};
        // Four lost answers use up the four sends of the EOT.
        QTest::newRow("every ACK lost") << 4 << "Ошибка отправки  EOT" << QStringList{"AT$UPLOAD=nd12"};
    }
    void endOfTransfer()
    {
        QFETCH(int, acksLost);
        QFETCH(QString, status);
        QFETCH(QStringList, commands);
        auto device = sim::MakeTiborDemo();
        sim::TTiborModel::TUploadFaults faults;
        faults.EotAcksLost = acksLost;
        device->SetUploadFaults(faults);
        TTiborBench b(device);
        QTemporaryDir dir;
        const QByteArray data = DriverBytes(300);
        b.Panel->StartUpload("nd12", WriteFile(dir, data));
        b.Panel->WaitJob("");
        QCOMPARE(b.Status(), status);
        QCOMPARE(b.Commands(), commands);
        // Tells the two kinds of failure apart: the status is an error, yet the file may well be
        // in the console.
        QCOMPARE(b.Panel->EndUnconfirmed(), acksLost >= 4);
        // Holds for both rows: the console stored the complete driver even where the job ended
        // with an error.
        QCOMPARE(device->Drivers().last().Name, QString("ND12"));
        QCOMPARE(device->Drivers().last().Data, data);
        QVERIFY(!b.App.Link.IsOpen());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class, since the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTiborProtocol)
#include "test_tibor_protocol.moc"
