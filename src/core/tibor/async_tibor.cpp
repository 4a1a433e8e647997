/*
 * Runs a console's operations over the serial link with AT commands: reading its configuration,
 * adding or deleting a subscriber, deleting or uploading a driver, and reading the system log.
 * Each Execute does its work inside Guarded, which turns exceptions into a status text, and then
 * closes the port whatever the outcome. Jobs work on their own Config, copied from the panel when
 * they are made. HandBack returns it as a whole near the end, so a failure midway leaves the
 * panel's data as it was. The panel is reached only through calls passed to its own thread.
 */
#include "async_tibor.h"
#include "clock.h"
#include "job/secrets.h"
#include "tibor/tibor_device.h"
#include "tibor/xmodem.h"
#include <QFile>
#include <QFileInfo>

namespace orven {

namespace {

// ShowFailure puts the description of the exception right after these prefixes, hence the open
// ending.
const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kDeleteAbonentError = "При удалении абонента произошла ошибка, команда: ";
const char* const kAddAbonentError = "При добавлении абонента произошла ошибка, команда: ";
const char* const kDeleteDriverError = "При удалении драйвера произошла ошибка, команда: ";
const char* const kSysLogError = "При чтение системного журнала произошла ошибка, команда: ";
const char* const kUploadError = "При записи настроек произошла ошибка, команда: ";

// A step of the console's opening that failed; its text is the message.
class TStepFailed : public std::runtime_error {
public:
    explicit TStepFailed(const char* text) : std::runtime_error(text) {}
    // toStdString gives UTF-8, the same encoding the prefixes are decoded from in ShowFailure.
    explicit TStepFailed(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The job was asked to stop before its next command.
class TJobStopped {};

// The XMODEM transfer over the job's serial link.
class TLinkXmodemPort : public IXmodemPort {
public:
    // Keeps only a reference, so the link must outlive the port object.
    explicit TLinkXmodemPort(TSerialLink& link) : m_link(link) {}
    // The sender sees only the bytes that arrived; a short or empty array is its sole sign that
    // something is missing.
    QByteArray Exchange(const QByteArray& data, int length, int timeoutMs) override
    {
        QByteArray got;
        m_link.ExchangeBuffer(data, got, length, timeoutMs);
        return got;
    }
    QByteArray Receive(int length, int timeoutMs) override
    {
        QByteArray got;
        m_link.ReceiveBuffer(got, length, timeoutMs);
        return got;
    }

private:
    TSerialLink& m_link;
};

} // namespace

const char* const TReadConfTiborThread::kReadDone = "Чтение конфигурации завершено успешно";
const char* const TReadConfTiborThread::kStopped = "Работа с пультом прервана";
const char* const TAddEditAbonentThread::kUnchanged = "Пульт уже хранит этого абонента: записывать нечего";
const char* const TDeleteAbonentThread::kDone = "Удаление абонента завершено успешно";
const char* const TAddEditAbonentThread::kDone = "Добавление абонента завершено успешно";
const char* const TDeleteDriverTiborThread::kDone = "Удалении драйвера завершено успешно";
const char* const TReadSysLogTiborThread::kDone = "Чтение системного журнала завершено успешно";
const char* const TWriteDriverThread::kDone = "Запись файла завершилась успешно";

// Bases are initialised before members, so panel.get() is taken before the pointer is moved into
// TiborPanel.
TReadConfTiborThread::TReadConfTiborThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel)
    : TJob(app, panel.get()), TiborPanel(std::move(panel))
{
    // The parameter string carries the meter's administrator password.
    AddSecretCommand(QStringLiteral("AT$ABPARAMS="));
    // Jobs are made on the user-interface thread: the copy is taken here.
    Config = TiborPanel->Config();
}

// The routine is captured by reference, which holds only because Sync returns after the call is
// done. A panel that is no longer alive is skipped silently.
void TReadConfTiborThread::Panel(const std::function<void(ITiborPanelOps&)>& routine)
{
    Sync([this, &routine] {
        if (PanelAlive())
            routine(*TiborPanel);
    });
}

void TReadConfTiborThread::ShowFailure(const char* prefix, const std::exception& e)
{
    ShowStatus(QString::fromUtf8(prefix) + DescribeException(e));
}

void TReadConfTiborThread::OpenConsole()
{
    ShowStatus("Ожидание соединения с com портом...");
    if (!App.Link.ConnectPort())
        throw TStepFailed("Соединение с COM портом не удалось");
    App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
    ShowStatus("Установка связи с устройством...");
    // Cleared so that a device found by an earlier job cannot end the loop before this console has
    // answered.
    App.SetDetectedDevice(0);
    int attempts = 0;
    while (App.DetectedDevice() == 0) {
        // Checked on every try, so a stop does not have to wait for the attempt limit.
        CheckStop();
        // The attempt that reaches the limit throws at once: with a limit of 3, the third failure
        // in this loop ends the job.
        if (App.Link.DetectDevice() == 0 && ++attempts >= kAttemptLimit)
            throw TStepFailed("Не удалось подключиться к устройству");
    }
    Clock::Sleep(100);
}

// Throwing unwinds the whole operation up to Guarded. It is called between commands, so an
// exchange under way is not cut short.
void TReadConfTiborThread::CheckStop() const
{
    if (m_stopAsked)
        throw TJobStopped();
}

// A failed command throws TCommandFailed when how.Abort is set; otherwise the caller gets false
// and goes on.
bool TReadConfTiborThread::Command(const QString& command, QString& reply, const TSend& how)
{
    // Comes before LastCommand is set, so a command that was never sent is not recorded as the
    // last one.
    CheckStop();
    LastCommand = command;
    const bool ok = App.Link.SendCommand(command, how.Line, 5000, reply, how.Charset, how.MaxReply);
    if (how.Abort && !ok)
        throw TCommandFailed(command);
    // Each command that does not throw is one progress step; the totals given to SetProgress count
    // on this.
    StepProgress();
    Clock::Sleep(100);
    return ok;
}

// Used for the lists and views that parsers take apart. The result of Command is dropped, so
// callers judge by the reply alone.
QString TReadConfTiborThread::Ask(const QString& command)
{
    QString reply;
    Command(command, reply, TSend{-1});
    return reply;
}

// True means the body ran to its end. False covers both a failure and a stop, and the optional
// flag tells them apart. TJobStopped is not a std::exception, so it needs its own handler and is
// not shown as an error.
bool TReadConfTiborThread::Guarded(const char* prefix, const std::function<void()>& body, bool* stopped)
{
    if (stopped)
        *stopped = false;
    try {
        body();
        return true;
    } catch (const TJobStopped&) {
        // The console leaves its command mode as after any finished job.
        if (App.Link.IsOpen()) {
            // Sent straight through the link: Command would call CheckStop, which would throw
            // again out of this handler. The answer does not matter here.
            QString reply;
            LastCommand = QStringLiteral("AT$EXIT");
            App.Link.SendCommand(LastCommand, 1, 5000, reply);
        }
        ShowStatus(kStopped);
        if (stopped)
            *stopped = true;
    } catch (const std::exception& e) {
        ShowFailure(prefix, e);
    }
    return false;
}

void TReadConfTiborThread::ReadDrivers()
{
    ReadDriverList(Ask(QStringLiteral("AT$DRVLIST")), Config);
}

// Rebuilds the subscriber list from the console: first the keys, then a view for each key. The
// jobs that change subscribers call it too, so the panel shows what the console holds and not what
// was meant to be written.
void TReadConfTiborThread::ReadAbonents()
{
    const QStringList keys = ReadAbonentKeys(Ask(QStringLiteral("AT$ABLIST")));
    // No keys empties the list, so subscribers left in the job's copy of the configuration do not
    // linger.
    if (keys.isEmpty()) {
        Config.AbonentCount = 0;
        Config.Abonents.clear();
        return;
    }
    // Each key costs three commands, so 5 subscribers add 15 steps to the total.
    ExtendProgress(3 * int(keys.size()));
    Config.Abonents.resize(keys.size());
    Config.AbonentCount = int(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        // A subscriber whose view cannot be read keeps its key and no other
        // field: what stood at this index before may be another subscriber.
        TAbonent& a = Config.Abonents[i];
        a = TAbonent{};
        a.Key = keys[i];
        // AT$ABVIEW names no key, so choosing and loading must come right before it for the view
        // to belong to this subscriber.
        Ask(QStringLiteral("AT$ABONENT=") + a.Key);
        Ask(QStringLiteral("AT$ABLOAD"));
        ReadAbonentView(Ask(QStringLiteral("AT$ABVIEW")), a);
    }
}

// The data is replaced before the show call, both in one call on the panel's thread, so the panel
// draws the new values. The whole record is overwritten, including parts this job did not touch.
void TReadConfTiborThread::HandBack(bool sysLog)
{
    Panel([this, sysLog](ITiborPanelOps& p) {
        p.Config() = Config;
        if (sysLog)
            p.ShowSysLog();
        else
            p.ShowConfig();
    });
}

void TReadConfTiborThread::Execute()
{
    // A full read starts from nothing instead of the copy taken in the constructor, so a value the
    // console does not report stays empty.
    Config = TConfigTibor{};
    Guarded(kReadError, [this] {
        SetProgress(6, 0);
        OpenConsole();
        SetProgress(6, 1);
        ShowStatus("Чтение конфигурации...");
        QString reply;
        Command(QStringLiteral("AT$MDMID?"), reply);
        // A reply without its mark leaves the field as it was, and value(1) gives an empty text
        // when nothing follows the colon. The cut at 255 limits what is kept.
        if (reply.contains(QStringLiteral("MDMID:")))
            Config.SerialNumber = ColonItems(reply).value(1).left(255);
        Command(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION:")))
            Config.Version = ColonItems(reply).value(1).left(255);
        Command(QStringLiteral("AT$FSPACE?"), reply);
        if (reply.contains(QStringLiteral("FSPACE:")))
            Config.FreeSpace = ColonItems(reply).value(1).left(255);
        ReadDrivers();
        ReadAbonents();
        Command(QStringLiteral("AT$EXIT"), reply);
        // Reached only when nothing above threw, so the panel never gets a half-read
        // configuration.
        HandBack();
        ShowStatus(kReadDone);
    });
    // Guarded swallows failures and stops, so these steps run in those cases too and the panel
    // does not stay locked.
    SetProgress(1, 1);
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    App.Link.ClosePort();
}

TDeleteAbonentThread::TDeleteAbonentThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString key)
    : TReadConfTiborThread(app, std::move(panel)), Key(std::move(key))
{
}

void TDeleteAbonentThread::Execute()
{
    Guarded(kDeleteAbonentError, [this] {
        SetProgress(0, 0);
        OpenConsole();
        ShowStatus("Удаление абонента...");
        // The delete, the list and the exit make three; ReadAbonents adds the rest. With 4
        // subscribers left the total is 3 + 12 = 15.
        SetProgress(3, 0);
        QString reply;
        Command(QStringLiteral("AT$ABDEL=") + Key, reply);
        ReadAbonents();
        Command(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kDone);
    });
    SetProgress(1, 1);
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    App.Link.ClosePort();
}

TAddEditAbonentThread::TAddEditAbonentThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, TAbonent abonent)
    : TReadConfTiborThread(app, std::move(panel)), Abonent(std::move(abonent))
{
}

// Checks the subscriber, loads its key, sends the fields, saves, and reads the list again. Unlike
// the other jobs, a failure does not unlock the panel but leads to a retry.
void TAddEditAbonentThread::Execute()
{
    // Emptied before anything can fail, so an old report is not taken for this write's.
    if (App.VerifyWrites)
        App.SetVerifyReport({});
    bool stopped = false;
    const bool ended = Guarded(kAddAbonentError, [this] {
        // Eight plan commands, the view asked for when SkipUnchanged is set, the list and the exit
        // make 11; ReadAbonents adds three per subscriber.
        SetProgress(11, 0);
        // Nothing is sent for a subscriber the console cannot take whole.
        const QString refused = CheckAbonent(Abonent);
        if (!refused.isEmpty())
            throw TStepFailed(refused);
        OpenConsole();
        ShowStatus("Добавление абонента...");
        QString reply;
        // The same list the preview shows: "AT$ABONENT=", "AT$ABLOAD", the
        // five items, "AT$ABSAVE".
        const QStringList plan = AbonentCommands(Abonent);
        Command(plan[0], reply);
        // Abort is off here, so a key the console cannot load, such as a new one, does not end the
        // job.
        const bool loaded = Command(plan[1], reply, TSend{1, false});
        // The comparison makes sense only after a successful load; otherwise the view need not
        // belong to this key. If the view cannot be parsed, the subscriber is written as usual.
        if (SkipUnchanged && loaded) {
            TAbonent held;
            held.Key = Abonent.Key;
            if (ReadAbonentView(Ask(QStringLiteral("AT$ABVIEW")), held) && held == Abonent) {
                Command(QStringLiteral("AT$EXIT"), reply);
                ShowStatus(kUnchanged);
                // Leaves only the lambda, so Guarded returns true and the panel is unlocked as
                // after a success. Nothing was changed, so there is no HandBack.
                return;
            }
        }
        // The name goes in Windows-1251, byte for byte.
        Command(plan[2], reply, TSend{1, true, TCommandCharset::Windows1251});
        // Items 0 to 2 are already sent; the rest go in plan order, which puts the save last.
        for (qsizetype i = 3; i < plan.size(); ++i)
            Command(plan[i], reply);
        ReadAbonents();
        Command(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kDone);
        // The list was read again after the save: what the console holds
        // under the key is compared with what was sent.
        if (App.VerifyWrites) {
            const TVerifyReport report = AbonentVerifyReport(Abonent, Config);
            App.SetVerifyReport(report);
            ShowStatus(VerifyText(report));
        }
    }, &stopped);
    // A stop counts with success here: the user ended the job, so the dialog is not opened again.
    if (ended || stopped) {
        Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    } else {
        // The dialog opens again once this job has freed the port.
        auto panel = TiborPanel;
        // The call may run after this job is gone, so it holds its own shared pointer to the panel
        // and does not touch the job. Destroying() covers a panel that is closing meanwhile.
        App.Queue([panel] {
            if (!panel->Destroying())
                panel->RetryAbonent();
        });
    }
    SetProgress(1, 1);
    App.Link.ClosePort();
}

TDeleteDriverTiborThread::TDeleteDriverTiborThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString name)
    : TReadConfTiborThread(app, std::move(panel)), Name(std::move(name))
{
}

QString TDeleteDriverTiborThread::ConsoleName(const QString& name)
{
    // Upper case comes first because remove() matches case: "meter.bin" becomes "METER.BIN" and
    // then "METER". Every ".BIN" in the name is taken out, not just the last.
    return name.toUpper().remove(QStringLiteral(".BIN"));
}

void TDeleteDriverTiborThread::Execute()
{
    Guarded(kDeleteDriverError, [this] {
        // The removal, the list and the exit are the three steps.
        SetProgress(3, 0);
        OpenConsole();
        QString reply;
        Command(QStringLiteral("AT$REMOVE=") + ConsoleName(Name), reply);
        // Asks the console for its drivers again, so a name it did not remove stays in the list.
        ReadDrivers();
        Command(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kDone);
    });
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

void TReadSysLogTiborThread::Execute()
{
    Guarded(kSysLogError, [this] {
        SetProgress(2, 0);
        OpenConsole();
        QString reply;
        // The log may be long, so its reply gets its own limit, kMaxLogBytes; a failure aborts the
        // job.
        Command(QStringLiteral("AT$SYSLOG"), reply, TSend{-1, true, TCommandCharset::Ascii, kMaxLogBytes});
        Config.SysLog = SysLogFromAnswer(reply);
        Command(QStringLiteral("AT$EXIT"), reply);
        // Config still holds the copy taken in the constructor, so handing it back whole does not
        // blank the panel's other values.
        HandBack(true);
        ShowStatus(kDone);
    });
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

TWriteDriverThread::TWriteDriverThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString name,
                                       QString fileName)
    : TReadConfTiborThread(app, std::move(panel)), Name(std::move(name)), FileName(std::move(fileName))
{
}

// Returns the message to show, or an empty string when the name is accepted.
QString TWriteDriverThread::CheckDriverName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Не введено имя драйвера!");
    if (!FieldValueAllowed(TiborFieldRule(TTiborField::DriverName), name))
        return QStringLiteral("Имя драйвера: не больше 8 латинских букв, цифр или знаков, без управляющих символов");
    return QString();
}

// Returns a message or an empty string, like CheckDriverName. It looks only at file information
// and never opens the file; a size equal to the limit is accepted.
QString TWriteDriverThread::CheckDriverFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("Не удалось прочитать файл драйвера ") + fileName;
    // A device or a pipe may never end: only a file whose size is known is taken.
    if (!info.isFile())
        return QStringLiteral("%1 не является обычным файлом: драйвер берётся только из файла").arg(fileName);
    if (info.size() > kMaxFileBytes)
        return QStringLiteral("Файл драйвера %1 (%2 байт) больше, чем может вместить пульт (не больше %3 байт)")
            .arg(fileName)
            .arg(info.size())
            .arg(kMaxFileBytes);
    return QString();
}

void TWriteDriverThread::Execute()
{
    // Name, file and contents are all settled before the port is opened, so a refusal costs no
    // contact with the console.
    Guarded(kUploadError, [this] {
        // The request line goes out as raw bytes: the name is judged here.
        QString refused = CheckDriverName(Name);
        if (refused.isEmpty())
            refused = CheckDriverFile(FileName);
        if (!refused.isEmpty())
            throw TStepFailed(refused);
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw TStepFailed(QStringLiteral("Не удалось прочитать файл драйвера ") + FileName);
        // Never more than the limit, even from a file that grew since it was judged.
        const QByteArray data = file.read(qMin<qint64>(file.size(), kMaxFileBytes) + 1);
        // A failed read also returns a short array, so without this check a part of the file could
        // be sent as a whole driver.
        if (file.error() != QFileDevice::NoError)
            throw TStepFailed(QStringLiteral("Не удалось прочитать файл драйвера ") + FileName);
        if (data.size() > kMaxFileBytes)
            throw TStepFailed(CheckDriverFile(FileName));
        file.close();
        const int blocks = xmodem::BlockCount(data.size());
        SetProgress(blocks + 4, 0);
        OpenConsole();
        ShowStatus("Запись файла...");
        TLinkXmodemPort port(App.Link);
        TXmodemSender sender(port, data);
        sender.Progress = [this, blocks](int position) { SetProgress(blocks + 4, position); };
        // A transfer once begun is not cut: the console would be left with part of a driver.
        CheckStop();
        // Recorded by hand because this line goes out through the sender and not through Command.
        LastCommand = QStringLiteral("AT$UPLOAD=") + Name;
        const TXmodemSender::TResult result = sender.Run(("AT$UPLOAD=" + Name).toLatin1() + '\r');
        if (result == TXmodemSender::TResult::Done) {
            QString reply;
            // RunCommand stands in for Command, whose CheckStop would report a stop asked during
            // the transfer although the file is already written.
            RunCommand(QStringLiteral("AT$EXIT"), reply);
            ShowStatus(kDone);
        } else {
            // A failed transfer is not thrown: its message is shown here without the kUploadError
            // prefix. An unconfirmed end is also noted on the panel, apart from the other
            // failures.
            if (result == TXmodemSender::TResult::EndUnconfirmed)
                Panel([](ITiborPanelOps& p) { p.NoteEndUnconfirmed(); });
            ShowStatus(sender.Message(result));
        }
    });
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

} // namespace orven
