#include "async_assv30.h"
#include "clock.h"
#include "line_codes.h"
#include "shell/detect.h"
#include "shell/text_rules.h"
#include <QRegularExpression>

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
constexpr int kAssv30MenuIndex = 7;
constexpr int kFreeProfile = 99;

// Piece `index` of `reply` cut at ":".
QString Piece(const QString& reply, int index) { return TDelimitedText(reply, QLatin1Char(':')).Piece(index); }

} // namespace

TReadConfAssv30Thread::TReadConfAssv30Thread(TAppCore& app, std::shared_ptr<IAssv30PanelOps> panel)
    : TJob(app, panel.get()), Assv30Panel(std::move(panel))
{
}

void TReadConfAssv30Thread::Panel(const std::function<void(IAssv30PanelOps&)>& routine)
{
    Sync([this, &routine] { routine(*Assv30Panel); });
}

void TReadConfAssv30Thread::Execute()
{
    TSettingsASSV30 local = kDefaultSettingsASSV30;
    Panel([&](IAssv30PanelOps& p) {
        p.NewSettings() = local;
        p.ReadSettings() = local;
    });
    try {
        SetProgress(0, 0);
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit)) {
            CleanUp();
            return;
        }
        if (App.SelectedDevice == kAssv30MenuIndex && !CheckDevice({kDevAssv030})) {
            CleanUp();
            return;
        }

        ShowStatus("Чтение конфигурации...");
        SetProgress(14, 0);
        QString reply;
        RunCommand(QStringLiteral("AT$MDMID?"), reply);
        if (reply.contains(QStringLiteral("MDMID: ")))
            local.ModemId = Piece(reply, 1);
        RunCommand(QStringLiteral("AT$VERSION?"), reply);
        if (reply.contains(QStringLiteral("VERSION: "))) {
            const TDelimitedText v(reply, QLatin1Char(':'));
            local.Version = v.Count() >= 5 ? v.Piece(1) + QLatin1Char(' ') + v.Piece(2) + v.Piece(3) + v.Piece(4)
                                           : QStringLiteral("Ошибка");
        }
        qint32 profile = kFreeProfile;
        RunCommand(QStringLiteral("AT$PROFILE1?"), reply);
        if (reply.contains(QStringLiteral("PROFILE1: "))) {
            const QString piece = Piece(reply, 1);
            profile = StrToIntAssv30(piece);
            local.Profile = piece;
        }
        RunCommand(QStringLiteral("AT$PORT1?"), reply);
        if (reply.contains(QStringLiteral("PORT1: "))) {
            const TDelimitedText port(Piece(reply, 1), QLatin1Char(','));
            local.Speed = port.Piece(0);
            local.DataBits = port.Piece(1);
            local.Parity = port.Piece(2);
            local.StopBits = port.Piece(3);
        }
        Clock::Sleep(100);

        // Meter type: the profile's row, when the port read matches it.
        int count = 0;
        Panel([&](IAssv30PanelOps& p) { count = p.MeterListCount(); });
        bool match = false;
        if (profile > 0 && profile < kFreeProfile && profile <= count - 1) {
            const TStructSetDevice& row = App.Meters.MeterTable[profile];
            const bool speed = row.Speed == StrToIntAssv30(local.Speed);
            const bool bits = IndexToDataBits(row.DataBitsIndex) == StrToIntAssv30(local.DataBits);
            const bool stop = IndexToStopBits(row.StopBitsIndex) == StrToIntAssv30(local.StopBits);
            const bool parity = !local.Parity.isEmpty()
                                && local.Parity.left(1).compare(QString(IndexToParity(row.ParityIndex)),
                                                                Qt::CaseInsensitive) == 0;
            match = speed && bits && stop && parity;
        }
        local.MeterIndex = match ? profile : count - 1;
        Panel([&](IAssv30PanelOps& p) {
            p.ReadSettings() = local;
            if (match)
                p.DisablePortLists();
            else
                p.EnablePortLists();
        });
        // The port selectors show numbers: texts that are not end the read.
        StrToIntAssv30(local.Speed);
        StrToIntAssv30(local.DataBits);
        StrToIntAssv30(local.StopBits);
        Panel([](IAssv30PanelOps& p) { p.ShowReadPort(); });

        RunCommand(QStringLiteral("AT$APN?"), reply);
        if (reply.contains(QStringLiteral("APN: ")))
            local.Apn = Piece(reply, 1);
        RunCommand(QStringLiteral("AT$KEEPALIVE?"), reply);
        if (reply.contains(QStringLiteral("KEEPALIVE: ")))
            local.Keepalive = Piece(reply, 1);
        RunCommand(QStringLiteral("AT$SERVER1?"), reply);
        if (reply.contains(QStringLiteral("SERVER1: ")))
            local.Server = Piece(reply, 1);
        RunCommand(QStringLiteral("AT$CTIMEOUT?"), reply);
        if (reply.contains(QStringLiteral("CTIMEOUT: ")))
            local.CTimeout = Piece(reply, 1);
        RunCommand(QStringLiteral("AT$SIMPIN?"), reply);
        if (reply.contains(QStringLiteral("SIMPIN: ")))
            local.SimPinState = Piece(reply, 2);
        // The login and the password go back to the device on every write:
        // they are read whole, as the rest of the line after the prefix.
        RunCommand(QStringLiteral("AT$LOGIN?"), reply);
        local.Login = ReplyRest(reply, QStringLiteral("LOGIN: "));
        RunCommand(QStringLiteral("AT$PASSW?"), reply);
        local.Password = ReplyRest(reply, QStringLiteral("PASSW: "));
        RunCommand(QStringLiteral("AT$ABONENT?"), reply);
        if (reply.contains(QStringLiteral("ABONENT: ")))
            local.Abonent = AbonentFromDevice(Piece(reply, 1));
        RunCommand(QStringLiteral("AT$ABONSERVER?"), reply);
        if (reply.contains(QStringLiteral("ABONSERVER: ")))
            local.AbonServer = AbonServerFromDevice(Piece(reply, 1));
        RunCommand(QStringLiteral("AT$ABONTIME?"), reply);
        if (reply.contains(QStringLiteral("ABONTIME: ")))
            local.AbonTime = Piece(reply, 1);

        Panel([&](IAssv30PanelOps& p) {
            p.ReadSettings() = local;
            p.Changed() = TAssv30Changes{};
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
        SetProgress(1, 1);
        EndJob();

        // Link watch: the device stays in configuration mode while it is polled.
        WatchLink();
        ShowStatus("Соединение с устройством разорвано");
        if (PanelAlive()) {
            Panel([](IAssv30PanelOps& p) { p.DisablePortPanel(); });
            Panel([](IAssv30PanelOps& p) { p.DisableNetworkPanel(); });
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    CleanUp();
}

// ---- write --------------------------------------------------------------------------

QList<TAssv30WriteStep> PlanAssv30Write(const TAssv30WriteInput& in, QString& refused, QStringList* notResent)
{
    const TSettingsASSV30& n = in.Next;
    const TAssv30Changes& c = in.Changed;
    QList<TAssv30WriteStep> steps;
    auto refuse = [&](bool bad, const char* what) {
        if (bad && refused.isEmpty())
            refused = QString::fromUtf8(what);
    };
    auto guard = [&](const char* field, const QString& value, const char* what) {
        refuse(!CheckAssv30Value(QLatin1String(field), value).isEmpty(), what);
    };
    auto number = [&](const QString& value, qint32 low, qint32 high, const char* what) {
        qint32 v = 0;
        refuse(!IsDecimalInteger(value, &v) || v < low || v > high, what);
    };
    auto send = [&](const QString& command) { steps.append({command, 0}); };
    auto position = [&](int k) { steps.append({QString(), k}); };

    if (c.ModemIdChanged) {
        guard("ModemId", n.ModemId, "серийный номер");
        refuse(n.ModemId.isEmpty() || n.ModemId == QLatin1String("0"), "серийный номер");
        send(QStringLiteral("AT$MDMID=") + n.ModemId);
    }
    position(1);
    if (c.ApnChanged) {
        guard("Apn", n.Apn, "APN");
        refuse(n.Apn.isEmpty(), "APN");
        send(QStringLiteral("AT$APN=") + n.Apn);
    }
    position(2);
    if (c.KeepaliveChanged) {
        guard("Keepalive", n.Keepalive, "время Keepalive");
        number(n.Keepalive, 0, 65535, "время Keepalive");
        send(QStringLiteral("AT$KEEPALIVE=") + n.Keepalive);
    }
    position(3);
    if (c.ServerChanged) {
        guard("Server", n.Server, "адрес сервера");
        refuse(n.Server.isEmpty(), "адрес сервера");
        send(QStringLiteral("AT$SERVER1=") + n.Server);
    }
    position(4);
    const bool cleared = (c.LoginChanged || c.PasswordChanged) && (n.Login.isEmpty() || n.Password.isEmpty());
    if (cleared)
        send(QStringLiteral("AT$PPPCLR"));
    position(5);
    // An unchanged credential goes back as it was read. One that cannot go
    // back unchanged is left alone in the device, unless "AT$PPPCLR" has
    // just cleared it: then the write is refused.
    auto credential = [&](const char* field, const char* command, bool changed, const QString& next,
                          const QString& read, const char* what) {
        const QString value = changed ? next : read;
        if (value.isEmpty())
            return;
        if (!changed && !CheckAssv30Value(QLatin1String(field), value).isEmpty()) {
            refuse(cleared, what);
            if (!cleared && notResent)
                *notResent << QString::fromUtf8(what);
            return;
        }
        guard(field, value, what);
        send(QLatin1String(command) + value);
    };
    credential("Login", "AT$LOGIN=", c.LoginChanged, n.Login, in.ReadLogin, "логин");
    position(6);
    credential("Password", "AT$PASSW=", c.PasswordChanged, n.Password, in.ReadPassword, "пароль");
    position(7);
    if (c.CTimeoutChanged) {
        guard("CTimeout", n.CTimeout, "время ожидания подключения");
        number(n.CTimeout, 1, 65535, "время ожидания подключения");
        send(QStringLiteral("AT$CTIMEOUT=") + n.CTimeout);
    }
    position(8);
    if (c.SimPinChanged) {
        guard("SimPin", n.SimPin, "пин-код");
        refuse(n.SimPin != QLatin1String("0") && (n.SimPin.size() != 4 || n.SimPin == QLatin1String("7394")),
               "пин-код");
        send(QStringLiteral("AT$SIMPIN=") + n.SimPin);
    }
    position(9);
    if (c.PortChanged) {
        static const QRegularExpression kPort(QStringLiteral("^[0-9]{3,6},[78],[NOE],[12],[0-9]+,[0-9]+$"));
        refuse(!kPort.match(in.PortString).hasMatch(), "настройки интерфейса");
        send(QStringLiteral("AT$PORT1=") + in.PortString);
        if (in.FreePort) {
            send(QStringLiteral("AT$PROFILE1=99"));
        } else {
            number(n.Profile, 1, 98, "профиль прибора учета");
            send(QStringLiteral("AT$PROFILE1=") + n.Profile);
        }
    }
    position(11);
    if (c.AbonentChanged) {
        guard("Abonent", n.Abonent, "тел. номер диспетчера");
        refuse(!AbonentMaskValid(n.Abonent), "тел. номер диспетчера");
        send(QStringLiteral("AT$ABONENT=") + AbonentToDevice(n.Abonent));
    }
    position(12);
    if (c.AbonServerChanged) {
        guard("AbonServer", n.AbonServer, "адрес сервера диспетчера");
        refuse(!AbonServerMaskValid(n.AbonServer), "адрес сервера диспетчера");
        send(QStringLiteral("AT$ABONSERVER=") + AbonServerToDevice(n.AbonServer));
    }
    position(13);
    if (c.AbonTimeChanged) {
        guard("AbonTime", n.AbonTime, "время входящего вызова");
        number(n.AbonTime, 2, 30, "время входящего вызова");
        send(QStringLiteral("AT$ABONTIME=") + n.AbonTime);
    }
    position(14);
    send(QStringLiteral("AT$SAVE"));
    return steps;
}

void TWriteConfAssv30Thread::Execute()
{
    SetProgress(0, 0);
    TAssv30WriteInput in;
    Panel([&](IAssv30PanelOps& p) {
        in.Next = p.NewSettings();
        in.Changed = p.Changed();
        in.ReadLogin = p.ReadSettings().Login;
        in.ReadPassword = p.ReadSettings().Password;
        in.FreePort = p.FreePortChosen();
        if (in.Changed.PortChanged)
            in.PortString = p.BuildPortString();
    });
    try {
        // The whole write is checked first: a value the device cannot take
        // must not leave it half-written.
        QString refused;
        QStringList notResent;
        const QList<TAssv30WriteStep> steps = PlanAssv30Write(in, refused, &notResent);
        if (!refused.isEmpty())
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(refused));
        else
            RunWrite(steps, notResent);
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    // Clean-up: the panel handed back, a full bar, the port closed.
    if (PanelAlive()) {
        EndJob();
        SetProgress(1, 1);
    }
    App.Link.ClosePort();
}

void TWriteConfAssv30Thread::RunWrite(const QList<TAssv30WriteStep>& steps, const QStringList& notResent)
{
    // No banner: the link watch of the read kept the device in configuration mode.
    if (!OpenConfigPort(false))
        return;
    ShowStatus("Запись настроек...");
    SetProgress(15, 0);
    QString reply;
    for (const TAssv30WriteStep& step : steps) {
        if (step.Command.isEmpty()) {
            SetProgress(15, step.Progress);
            continue;
        }
        const bool save = step.Command == QLatin1String("AT$SAVE");
        RunCommand(step.Command, 1, true, false, 5000, true, save ? kSavePauseMs : 100, reply);
    }
    ShowStatus(WriteDoneText(notResent));
}

} // namespace orven
