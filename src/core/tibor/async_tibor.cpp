#include "async_tibor.h"
#include "clock.h"
#include "job/secrets.h"
#include "tibor/xmodem.h"
#include <QFile>

namespace orven {

namespace {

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
    explicit TStepFailed(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The XMODEM transfer over the job's serial link.
class TLinkXmodemPort : public IXmodemPort {
public:
    explicit TLinkXmodemPort(TSerialLink& link) : m_link(link) {}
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
const char* const TDeleteAbonentThread::kDone = "Удаление абонента завершено успешно";
const char* const TAddEditAbonentThread::kDone = "Добавление абонента завершено успешно";
const char* const TDeleteDriverTiborThread::kDone = "Удалении драйвера завершено успешно";
const char* const TReadSysLogTiborThread::kDone = "Чтение системного журнала завершено успешно";
const char* const TWriteDriverThread::kDone = "Запись файла завершилась успешно";

TReadConfTiborThread::TReadConfTiborThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel)
    : TJob(app, panel.get()), TiborPanel(std::move(panel))
{
    // The parameter string carries the meter's administrator password.
    AddSecretCommand(QStringLiteral("AT$ABPARAMS="));
    // Jobs are made on the user-interface thread: the copy is taken here.
    Config = TiborPanel->Config();
}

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
    App.SetDetectedDevice(0);
    int attempts = 0;
    while (App.DetectedDevice() == 0) {
        if (App.Link.DetectDevice() == 0 && ++attempts >= kAttemptLimit)
            throw TStepFailed("Не удалось подключиться к устройству");
    }
    Clock::Sleep(100);
}

QString TReadConfTiborThread::Ask(const QString& command)
{
    QString reply;
    RunCommand(command, -1, true, false, 5000, true, 100, reply);
    return reply;
}

void TReadConfTiborThread::ReadDrivers()
{
    ReadDriverList(Ask(QStringLiteral("AT$DRVLIST")), Config);
}

void TReadConfTiborThread::ReadAbonents()
{
    const QStringList keys = ReadAbonentKeys(Ask(QStringLiteral("AT$ABLIST")));
    if (keys.isEmpty()) {
        Config.AbonentCount = 0;
        Config.Abonents.clear();
        return;
    }
    ExtendProgress(3 * int(keys.size()));
    // A subscriber whose view cannot be read keeps its key and what the copy held there.
    Config.Abonents.resize(keys.size());
    Config.AbonentCount = int(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        TAbonent& a = Config.Abonents[i];
        a.Key = keys[i];
        Ask(QStringLiteral("AT$ABONENT=") + a.Key);
        Ask(QStringLiteral("AT$ABLOAD"));
        ReadAbonentView(Ask(QStringLiteral("AT$ABVIEW")), a);
    }
}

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
    Config = TConfigTibor{};
    try {
        SetProgress(6, 0);
        OpenConsole();
        SetProgress(6, 1);
        ShowStatus("Чтение конфигурации...");
        QString reply;
        RunCommand(QStringLiteral("AT$MDMID?"), reply);
        if (reply.contains(QStringLiteral("MDMID:")))
            Config.SerialNumber = ColonItems(reply).value(1).left(255);
        RunCommand(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION:")))
            Config.Version = ColonItems(reply).value(1).left(255);
        RunCommand(QStringLiteral("AT$FSPACE?"), reply);
        if (reply.contains(QStringLiteral("FSPACE:")))
            Config.FreeSpace = ColonItems(reply).value(1).left(255);
        ReadDrivers();
        ReadAbonents();
        RunCommand(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kReadDone);
    } catch (const std::exception& e) {
        ShowFailure(kReadError, e);
    }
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
    try {
        SetProgress(0, 0);
        OpenConsole();
        ShowStatus("Удаление абонента...");
        SetProgress(3, 0);
        QString reply;
        RunCommand(QStringLiteral("AT$ABDEL=") + Key, reply);
        ReadAbonents();
        RunCommand(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kDone);
    } catch (const std::exception& e) {
        ShowFailure(kDeleteAbonentError, e);
    }
    SetProgress(1, 1);
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    App.Link.ClosePort();
}

TAddEditAbonentThread::TAddEditAbonentThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, TAbonent abonent)
    : TReadConfTiborThread(app, std::move(panel)), Abonent(std::move(abonent))
{
}

void TAddEditAbonentThread::Execute()
{
    try {
        SetProgress(11, 0);
        // Nothing is sent for a subscriber the console cannot take whole.
        const QString refused = CheckAbonent(Abonent);
        if (!refused.isEmpty())
            throw TStepFailed(refused);
        OpenConsole();
        ShowStatus("Добавление абонента...");
        QString reply;
        RunCommand(QStringLiteral("AT$ABONENT=") + Abonent.Key, reply);
        RunCommand(QStringLiteral("AT$ABLOAD"), 1, false, false, 5000, true, 100, reply);
        // The name goes in Windows-1251, byte for byte.
        const QString nameCommand = QStringLiteral("AT$ABNAME=") + Abonent.Name;
        LastCommand = nameCommand;
        if (!App.Link.SendCommand(nameCommand, 1, 5000, reply, TCommandCharset::Windows1251))
            throw TCommandFailed(nameCommand);
        StepProgress();
        Clock::Sleep(100);
        RunCommand(QStringLiteral("AT$ABDRIVER=") + Abonent.Driver, reply);
        RunCommand(QStringLiteral("AT$ABDEVID=") + Abonent.DevId, reply);
        RunCommand(QStringLiteral("AT$ABPORT=") + Abonent.Port, reply);
        RunCommand(QStringLiteral("AT$ABPARAMS=") + Abonent.Params, reply);
        RunCommand(QStringLiteral("AT$ABSAVE"), reply);
        ReadAbonents();
        RunCommand(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
        ShowStatus(kDone);
    } catch (const std::exception& e) {
        // The dialog opens again once this job has freed the port.
        auto panel = TiborPanel;
        App.Queue([panel] {
            if (!panel->Destroying())
                panel->RetryAbonent();
        });
        ShowFailure(kAddAbonentError, e);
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
    return name.toUpper().remove(QStringLiteral(".BIN"));
}

void TDeleteDriverTiborThread::Execute()
{
    try {
        SetProgress(3, 0);
        OpenConsole();
        QString reply;
        RunCommand(QStringLiteral("AT$REMOVE=") + ConsoleName(Name), reply);
        ReadDrivers();
        RunCommand(QStringLiteral("AT$EXIT"), reply);
        HandBack();
        ShowStatus(kDone);
    } catch (const std::exception& e) {
        ShowFailure(kDeleteDriverError, e);
    }
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

void TReadSysLogTiborThread::Execute()
{
    try {
        SetProgress(2, 0);
        OpenConsole();
        Config.SysLog = SysLogFromAnswer(Ask(QStringLiteral("AT$SYSLOG")));
        QString reply;
        RunCommand(QStringLiteral("AT$EXIT"), reply);
        HandBack(true);
        ShowStatus(kDone);
    } catch (const std::exception& e) {
        ShowFailure(kSysLogError, e);
    }
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

TWriteDriverThread::TWriteDriverThread(TAppCore& app, std::shared_ptr<ITiborPanelOps> panel, QString name,
                                       QString fileName)
    : TReadConfTiborThread(app, std::move(panel)), Name(std::move(name)), FileName(std::move(fileName))
{
}

QString TWriteDriverThread::CheckDriverName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Не введено имя драйвера!");
    if (!FieldValueAllowed(TiborFieldRule(TTiborField::DriverName), name))
        return QStringLiteral("Имя драйвера: не больше 8 латинских букв, цифр или знаков, без управляющих символов");
    return QString();
}

void TWriteDriverThread::Execute()
{
    try {
        // The request line goes out as raw bytes: the name is judged here.
        const QString refused = CheckDriverName(Name);
        if (!refused.isEmpty())
            throw TStepFailed(refused);
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw TStepFailed(QStringLiteral("Не удалось прочитать файл драйвера ") + FileName);
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw TStepFailed(QStringLiteral("Не удалось прочитать файл драйвера ") + FileName);
        file.close();
        const int blocks = xmodem::BlockCount(data.size());
        SetProgress(blocks + 4, 0);
        OpenConsole();
        ShowStatus("Запись файла...");
        TLinkXmodemPort port(App.Link);
        TXmodemSender sender(port, data);
        sender.Progress = [this, blocks](int position) { SetProgress(blocks + 4, position); };
        LastCommand = QStringLiteral("AT$UPLOAD=") + Name;
        const TXmodemSender::TResult result = sender.Run(("AT$UPLOAD=" + Name).toLatin1() + '\r');
        if (result == TXmodemSender::TResult::Done) {
            QString reply;
            RunCommand(QStringLiteral("AT$EXIT"), reply);
            ShowStatus(kDone);
        } else {
            ShowStatus(sender.Message(result));
        }
    } catch (const std::exception& e) {
        ShowFailure(kUploadError, e);
    }
    Panel([](ITiborPanelOps& p) { p.UnlockPanel(); });
    SetProgress(1, 1);
    App.Link.ClosePort();
}

} // namespace orven
