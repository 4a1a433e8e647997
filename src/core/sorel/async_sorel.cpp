/*
 * Reads, writes and verifies modem settings over a serial port and polls the signal. A read finds
 * the line with ScanPort and asks the network values with ReadNetwork; the settings and read state
 * it leaves in the panel decide how much the next write sends. A write has PlanSorelWrite build
 * its whole list of steps before the port is opened, plays them in order and, if VerifyWrites is
 * set, reads the values back with CheckWritten. The port has to follow the modem's line changes,
 * so Config steps sit between the commands.
 */
#include "async_sorel.h"
#include <algorithm>
#include "clock.h"
#include "job/secrets.h"
#include "line_codes.h"
#include "shell/text_rules.h"
#include "sorel/sorel_device.h"

namespace orven {

namespace {

const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
const char* const kSignalError = "При чтении сигнала произошла ошибка, команда: ";

QString Unquoted(QString text)
{
    return text.remove(QLatin1Char('"'));
}

// Item `n` of a reply line cut at `delimiter`, its double quotes deleted.
QString Item(const QString& line, int n, QChar delimiter = QLatin1Char(','))
{
    // Quotes that the splitter kept inside a bare piece are deleted too. A missing piece throws
    // TSplitError, which ends the read of the caller.
    return Unquoted(TDelimitedText(line, delimiter).Piece(n));
}

// 115200 baud, 8 data bits, 1 stop bit, no parity: where an unconfigured modem
// answers, and where the factory values put it.
void SetFactoryLine(TReadSettingsSorel& s)
{
    s.SpeedIndex = 9;
    s.DataBitsIndex = 1;
    s.StopBitsIndex = 0;
    s.ParityIndex = 0;
}

} // namespace

// The base class is initialised first, so panel.get() is taken before the pointer is moved into
// SorelPanel. The shared pointer then keeps the panel object alive as long as the job.
TReadConfSorelThread::TReadConfSorelThread(TAppCore& app, std::shared_ptr<ISorelPanelOps> panel,
                                           TSorelPortChoice choice)
    : TJob(app, panel.get()), SorelPanel(std::move(panel)), Choice(choice)
{
}

// Runs a routine on the panel through Sync, or drops it when the panel is being destroyed;
// variables the routine would have filled then keep their earlier values. routine is captured by
// reference, so Sync must finish the call before it returns.
void TReadConfSorelThread::Panel(const std::function<void(ISorelPanelOps&)>& routine)
{
    if (SorelPanel->Destroying())
        return;
    Sync([this, &routine] { routine(*SorelPanel); });
}

void TReadConfSorelThread::Finish()
{
    if (!SorelPanel->Destroying()) {
        Panel([](ISorelPanelOps& p) { p.UnlockPanel(); });
        SetProgress(1, 1);
    }
    App.Link.ClosePort();
}

// A bare "OK", a line break or an empty reply does not count: callers need the line with the
// speed, such as "+IPR: 9600", as proof of contact and as the value.
bool TReadConfSorelThread::IprAnswered(bool ok, const QString& reply)
{
    return ok && reply != QLatin1String("OK") && reply != QLatin1String("\r\n") && !reply.isEmpty();
}

// Tries up to 10 x 2 x 2 x 3 = 120 line settings and stops at the first that answers. found and
// ipr are set on success alone, so the caller's values survive a failed scan. The factory line,
// indexes 9, 1, 0, 0, comes seventh, after the six formats with data bits index 0.
bool TReadConfSorelThread::ScanPort(TReadSettingsSorel& found, QString& ipr, bool quiet)
{
    // Speed descending; data bits, stop bits, parity ascending. A format the
    // port cannot set is passed over at once.
    if (!quiet)
        ShowStatus("Определение настроек порта...");
    for (int speed = 9; speed >= 0; --speed) {
        const int baud = IndexToSpeed(speed);
        if (!quiet)
            ShowStatus(QStringLiteral("Определение настроек порта... скорость: ") + QString::number(baud));
        for (int bits = 0; bits <= 1; ++bits)
            for (int stop = 0; stop <= 1; ++stop)
                for (int parity = 0; parity <= 2; ++parity) {
                    if (!App.Link.ConfigPortByIndex(speed, bits, stop, parity))
                        continue;
                    Clock::Sleep(kScanSettleMs);
                    QString reply;
                    // Abort is off because silence is normal at a wrong setting and must lead on
                    // to the next one. The timeout depends on the speed being tried.
                    const bool ok = RunCommand(QStringLiteral("AT+IPR?"), 1, false, false, ScanTimeout(baud), false,
                                               0, reply);
                    if (IprAnswered(ok, reply)) {
                        ipr = reply;
                        found.SpeedIndex = speed;
                        found.DataBitsIndex = bits;
                        found.ParityIndex = parity;
                        found.StopBitsIndex = stop;
                        return true;
                    }
                }
    }
    return false;
}

// Fills in the APN, servers, authentication and port, and leaves Login and Password as they were.
// The commands run with abort on and Item throws for a missing piece, so a bad reply can leave
// values partly filled while the exception goes to the caller.
void TReadConfSorelThread::ReadNetwork(TReadSettingsSorel& values)
{
    auto ask = [this](const char* command, int line) {
        QString reply;
        RunCommand(QString::fromLatin1(command), line, true, false, 5000, true, 500, reply);
        return reply;
    };
    const QString cgdcont = ask("AT+CGDCONT?", 1);
    // Cut at the colon first and at commas second: +CGDCONT: 1,"IP","net" gives the piece
    // 1,"IP","net", and with the quotes removed item 2 of 1,IP,net is net. A reply without a
    // second piece gives an empty APN.
    const TDelimitedText context(cgdcont, QLatin1Char(':'));
    values.Apn = context.Count() >= 2 ? Item(Unquoted(context.Piece(1)), 2) : QString();
    // The same query is sent twice, and the line argument picks the first or second entry of the
    // reply. In $FRIEND: 1,1,"host" the blank ends the first piece, so the host is item 3.
    values.Server1 = Item(ask("AT$FRIEND?", 1), 3);
    values.Server2 = Item(ask("AT$FRIEND?", 2), 3);
    values.Authentication = Item(ask("AT%CGPPP?", 0), 1);
    values.Port = Item(ask("AT$PADSRC?", 1), 1);
}

void TReadConfSorelThread::Execute()
{
    try {
        SetProgress(0, 0);
        // A read that fails later leaves this state behind, and PlanSorelWrite then plans the full
        // network block.
        Panel([](ISorelPanelOps& p) { p.ReadState() = rsNotConfigured; });
        App.SetDetectedDevice(0);
        ShowStatus("Ожидание соединения с com портом...");
        if (!App.Link.ConnectPort()) {
            ShowStatus("Соединение с COM портом не удалось");
            Finish();
            return;
        }

        TReadSettingsSorel local;
        QString ipr;
        if (!ScanPort(local, ipr, false)) {
            ShowStatus("Не удалось определить настройки");
            Finish();
            return;
        }

        QString imei;
        RunCommand(QStringLiteral("AT+CGSN"), 1, true, false, 5000, true, 500, imei);
        if (App.SelectedDevice == 0 && imei.contains(QLatin1String(kSorelImeiMark))) {
            ShowStatus("Ошибка чтения настроек: подключенное устройство не соответствует выбранному");
            Finish();
            return;
        }
        Panel([&](ISorelPanelOps& p) { p.ShowImei(imei); });

        // Speed 0 stands for automatic detection, so the line the scan hit on is not a stored
        // setting. The factory line is kept for the next write to start from, the state stays
        // rsNotConfigured and the network values are not asked.
        if (ipr == QLatin1String("+IPR: 0")) {
            SetFactoryLine(local);
            Panel([&](ISorelPanelOps& p) { p.ReadSettings() = local; });
            ShowStatus("Модем не настроен");
            Panel([](ISorelPanelOps& p) { p.ShowNotConfigured(); });
            Finish();
            return;
        }

        SetProgress(7, 1);
        ShowStatus("Чтение конфигурации...");
        ReadNetwork(local);

        // The state sets the size of the next write: rsCustom makes it reset the modem and send
        // the whole network block, rsDefault leaves both out.
        const int state = HoldsProfile(local, App.NetworkProfile) ? rsDefault : rsCustom;
        Panel([&](ISorelPanelOps& p) {
            p.ReadState() = state;
            p.ReadSettings() = local;
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    Finish();
}

// ---- write --------------------------------------------------------------------------

QList<TSorelStep> PlanSorelWrite(const TSorelWriteInput& in, QString& refused)
{
    // Nothing is sent here; Execute plays the list. refused must come in empty, and when it comes
    // back filled the list contains an unfit value and must not be sent. in.FormatIndex must point
    // at a real entry of the format table, so Execute turns away index 0 beforehand.
    QList<TSorelStep> steps;
    const TNetworkProfile& profile = in.Profile;
    // local follows the line the modem is expected to be on at this point of the plan. config
    // copies it at the moment of the call, so local has to be changed before config().
    TReadSettingsSorel local = in.Read;
    // Keeps the name of the first bad value and hands the text back unchanged, so it can be called
    // while a command is being put together.
    auto check = [&](TSorelValue what, const QString& value) {
        if (refused.isEmpty() && !CheckSorelValue(what, value).isEmpty())
            refused = SorelValueName(what);
        return value;
    };
    // The pointer returned points into steps and holds only until the next append, so callers set
    // its fields at once.
    auto command = [&](const QString& text, int pause = 500, bool step = true) {
        TSorelStep s;
        s.Text = text;
        s.PauseMs = pause;
        s.Step = step;
        steps.append(s);
        return &steps.last();
    };
    auto status = [&](const char* text) {
        TSorelStep s;
        s.Kind = TSorelStep::Status;
        s.Text = QString::fromUtf8(text);
        steps.append(s);
    };
    auto progress = [&](int position) {
        TSorelStep s;
        s.Kind = TSorelStep::Progress;
        s.Maximum = 53;
        s.Position = position;
        steps.append(s);
    };
    auto config = [&] {
        TSorelStep s;
        s.Kind = TSorelStep::Config;
        s.Port = local;
        steps.append(s);
    };

    {
        TSorelStep s;
        s.Kind = TSorelStep::Imei;
        s.Text = QStringLiteral("AT+CGSN");
        steps.append(s);
    }
    // In the rsDefault state the write skips the reset and the network block, and plans the port
    // settings, the credentials if set, the save and the restart.
    const bool network = in.ReadState == rsNotConfigured || in.ReadState == rsCustom;
    if (network) {
        status("Сброс настроек...");
        command(QStringLiteral("AT&F"), 4000);
        // AT&F puts the modem back on its factory line, so the port moves there before the next
        // command.
        SetFactoryLine(local);
        config();
        // Ten entries are emptied, and the first two are filled again further down. They pass
        // false for the step, so progress(2) counts the IMEI query and AT&F.
        for (int n = 1; n <= 10; ++n)
            command(QStringLiteral("AT$FRIEND=%1,0,\"0.0.0.0\"").arg(n), 500, false);
        progress(2);
        command(QStringLiteral("AT&W"), 8000);
        status("Перезагрузка модема...");
        TSorelStep* reset = command(QStringLiteral("AT$RESET"));
        reset->Line = 0;
        reset->TimeoutMs = 10000;
        status("Запись настроек...");
        command(QStringLiteral("AT%CGAATT=0,0"));
        const bool credentials = !profile.Login.isEmpty() || !profile.Password.isEmpty();
        command(credentials ? QStringLiteral("AT%CGPPP=3") : QStringLiteral("AT%CGPPP=0"));
        command(QStringLiteral("AT$AREG=2"));
        command(QStringLiteral("AT+CGDCONT=1,\"IP\",\"") + check(TSorelValue::Apn, profile.Apn) + QLatin1Char('"'));
        command(QStringLiteral("AT$HOSTIF=2"));
        const QString server1 = check(TSorelValue::Server1, profile.Server1);
        const QString server2 = check(TSorelValue::Server2, profile.Server2);
        if (profile.ProfileName == QLatin1String("orven"))
            command(QStringLiteral("AT$PADDST=\"0.0.0.0\",0"));
        else
            command(QStringLiteral("AT$PADDST=\"") + server1 + QStringLiteral("\",0"));
        command(QStringLiteral("AT$PADSRC=") + check(TSorelValue::TcpPort, profile.TcpPort));
        command(QStringLiteral("AT$PADBLK=512"));
        command(QStringLiteral("AT$PADTO=3"));
        command(QStringLiteral("AT$FRIEND=1,1,\"") + server1 + QLatin1Char('"'));
        command(QStringLiteral("AT$FRIEND=2,1,\"") + server2 + QLatin1Char('"'));
        command(QStringLiteral("AT$WAKEUP=2,5"));
        command(QStringLiteral("AT$ACKTM=8,15,0"));
        // The modem identifier becomes the IMEI this write reads (checked when it is read).
        command(QString())->Kind = TSorelStep::ModemId;
        for (const char* c : {"AT$PADCMD=0", "AT$ACTIVE=0", "AT$CONNTO=60", "AT$IDLETO=60", "AT$NETMON=5,2,10,1",
                              "AT$STOATEV=1,AT$RESET", "AT$EVTIM1=45000", "AT$EVENT=5,1,12,1,1",
                              "AT$EVENT=5,3,44,1,0", "AT$EVENT=6,1,11,1,1", "AT$EVENT=6,3,41,1,6"})
            command(QString::fromLatin1(c));
    }

    // Set to 31 whether or not the network block was planned. The three line commands then give 34
    // and the 16 commands for device 2 give 50, the next mark; credentials, save and restart bring
    // it to 53.
    progress(31);
    // The line changes in two stages, speed and then character format, and the port follows after
    // each. The first config pairs the new speed with the old format; without it AT+ICF would go
    // out at a speed the modem has left.
    command(QStringLiteral("AT+IPR=") + QString::number(IndexToSpeed(in.Choice.Speed)), 2000);
    local.SpeedIndex = in.Choice.Speed;
    config();
    const TModemFormats formats = MakeModemFormats();
    // Abort is off for this command, so the plan goes on to set the port to the new format even
    // when the change is not confirmed.
    command(QStringLiteral("AT+ICF=") + formats[in.FormatIndex].FormatCode + QLatin1Char(',')
                + IcfParityCode(in.Choice.Parity),
            2000)
        ->Abort = false;
    local.DataBitsIndex = in.Choice.DataBits;
    local.StopBitsIndex = in.Choice.StopBits;
    local.ParityIndex = in.Choice.Parity;
    config();
    command(QStringLiteral("AT+IFC=0,0"), 2000);

    if (network && in.SelectedDevice == 2) {
        for (const char* c : {"AT$IOCFG=00000000", "AT$IOGPA=00000000", "AT$EVENT=90,1,9,1,1", "AT$EVENT=90,3,16,0,0",
                              "AT$EVENT=91,1,9,5,5", "AT$EVENT=91,3,16,0,0", "AT$EVENT=92,1,9,2,2",
                              "AT$EVENT=92,3,32,1,0", "AT$EVENT=93,1,9,0,0", "AT$EVENT=93,3,32,8,1",
                              "AT$EVENT=94,1,9,3,4", "AT$EVENT=94,3,32,8,0", "AT$EVENT=95,1,11,1,1",
                              "AT$EVENT=95,3,18,0,0", "AT$EVENT=96,1,11,0,0", "AT$EVENT=96,3,10,0,0"})
            command(QString::fromLatin1(c))->Line = 0;
    }

    progress(50);
    // Login and password share one quoted argument: user and pw give AT%CGPCO=1,"user,pw",1. The
    // text must keep the prefix that the TWriteConfSorelThread constructor registers as secret.
    if (!profile.Login.isEmpty() && !profile.Password.isEmpty())
        command(QStringLiteral("AT%CGPCO=1,\"") + check(TSorelValue::Login, profile.Login) + QLatin1Char(',')
                + check(TSorelValue::Password, profile.Password) + QStringLiteral("\",1"));
    progress(51);
    command(QStringLiteral("AT&W"), 8000);
    TSorelStep* reset = command(QStringLiteral("AT$RESET"));
    reset->Line = 0;
    reset->TimeoutMs = 10000;
    return steps;
}

TWriteConfSorelThread::TWriteConfSorelThread(TAppCore& app, std::shared_ptr<ISorelPanelOps> panel,
                                             TSorelPortChoice choice, const QString& /*imeiField*/)
    : TReadConfSorelThread(app, std::move(panel), choice)
{
    // This command carries the login and password, so its prefix is registered before the job can
    // send it.
    AddSecretCommand(QStringLiteral("AT%CGPCO="));
}

void TWriteConfSorelThread::Execute()
{
    TSorelWriteInput in;
    Panel([&](ISorelPanelOps& p) {
        in.Read = p.ReadSettings();
        in.ReadState = p.ReadState();
    });
    in.Choice = Choice;
    in.Profile = App.NetworkProfile;
    in.SelectedDevice = App.SelectedDevice;
    const bool waitDialog = in.ReadState == rsNotConfigured;
    try {
        SetProgress(0, 0);
        // local keeps the line that was read, which the port needs first, and takes the profile
        // values that go to the panel once the write has succeeded.
        TReadSettingsSorel local = in.Read;
        local.Apn = in.Profile.Apn;
        local.Server1 = in.Profile.Server1;
        local.Server2 = in.Profile.Server2;
        local.Login = in.Profile.Login;
        local.Password = in.Profile.Password;
        local.Port = in.Profile.TcpPort;

        // Index 0 means the table has no such format, so the choice is refused before
        // PlanSorelWrite uses the index.
        in.FormatIndex = FindModemFormat(MakeModemFormats(), Choice.DataBits, Choice.StopBits, Choice.Parity);
        if (in.FormatIndex == 0 || Choice.Speed < 0 || Choice.Speed > 9) {
            if (waitDialog)
                CloseWaitDialog();
            ShowStatus("Выявлены недопустимые настройки");
            Finish();
            return;
        }
        // The whole write is checked first: a value the modem cannot take must
        // not leave it half-written.
        QString refused;
        const QList<TSorelStep> steps = PlanSorelWrite(in, refused);
        if (!refused.isEmpty()) {
            if (waitDialog)
                CloseWaitDialog();
            ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)").arg(refused));
            Finish();
            return;
        }

        ShowStatus("Ожидание соединения с com портом...");
        if (!App.Link.ConnectPort()) {
            if (waitDialog)
                CloseWaitDialog();
            ShowStatus("Соединение с COM портом не удалось");
            Finish();
            return;
        }
        // The modem is still on the line of the last read; the chosen one applies after AT+IPR and
        // AT+ICF.
        App.Link.ConfigPortByIndex(local.SpeedIndex, local.DataBitsIndex, local.StopBitsIndex, local.ParityIndex);

        if (waitDialog) {
            // The user has been asked to restart the modem.
            ShowStatus("Ожидание соединения с устройством...");
            // An older detection is cleared, or the loop would end at once. Calls of DetectDevice
            // that return 0 are counted up to kAttemptLimit, and a terminated job leaves at the
            // next pass.
            App.SetDetectedDevice(0);
            int attempts = 0;
            while (App.DetectedDevice() == 0) {
                if (Terminated()) {
                    ShowStatus("Ожидание прервано");
                    Finish();
                    return;
                }
                if (App.Link.DetectDevice() == 0 && ++attempts >= kAttemptLimit) {
                    ShowStatus("Не удалось подключиться к модему");
                    CloseWaitDialog();
                    Finish();
                    return;
                }
            }
            CloseWaitDialog();
        }
        Clock::Sleep(100);
        if (Terminated()) {
            ShowStatus("Ожидание прервано");
            Finish();
            return;
        }
        ShowStatus("Запись настроек...");
        SetProgress(53, 0);

        const bool storesModemId = std::any_of(steps.begin(), steps.end(),
                                               [](const TSorelStep& s) { return s.Kind == TSorelStep::ModemId; });
        QString reply, imei;
        for (const TSorelStep& s : steps) {
            switch (s.Kind) {
            case TSorelStep::Status: ShowStatus(s.Text); break;
            case TSorelStep::Progress: SetProgress(s.Maximum, s.Position); break;
            case TSorelStep::Config:
                App.Link.ConfigPortByIndex(s.Port.SpeedIndex, s.Port.DataBitsIndex, s.Port.StopBitsIndex,
                                           s.Port.ParityIndex);
                break;
            case TSorelStep::Imei:
                // This is the first step of the plan, so a wrong device is found before a setting
                // is changed.
                RunCommand(s.Text, s.Line, true, false, s.TimeoutMs, true, s.PauseMs, reply);
                if (in.SelectedDevice == 0 && reply.contains(QLatin1String(kSorelImeiMark))) {
                    ShowStatus("Ошибка записи настроек: подключенное устройство не соответствует выбранному");
                    Finish();
                    return;
                }
                // Kept apart from reply, which later commands overwrite before the ModemId step
                // needs the IMEI.
                imei = reply;
                Panel([&](ISorelPanelOps& p) { p.ShowImei(imei); });
                // Nothing is written yet: an IMEI that cannot go back as the
                // identifier ends the write here.
                if (storesModemId && !CheckSorelValue(TSorelValue::Imei, imei).isEmpty()) {
                    ShowStatus(QStringLiteral("Запись не выполнена: недопустимое значение (%1)")
                                   .arg(SorelValueName(TSorelValue::Imei)));
                    Finish();
                    return;
                }
                break;
            case TSorelStep::ModemId:
                RunCommand(QStringLiteral("AT$MDMID=\"") + imei + QLatin1Char('"'), s.Line, s.Abort, false,
                           s.TimeoutMs, s.Step, s.PauseMs, reply);
                break;
            case TSorelStep::Command:
                RunCommand(s.Text, s.Line, s.Abort, false, s.TimeoutMs, s.Step, s.PauseMs, reply);
                break;
            }
        }

        // Reached when no step has thrown. The panel takes the chosen line and the profile values
        // as read, and rsDefault lets the next write skip the network block.
        local.SpeedIndex = Choice.Speed;
        local.DataBitsIndex = Choice.DataBits;
        local.ParityIndex = Choice.Parity;
        local.StopBitsIndex = Choice.StopBits;
        Panel([&](ISorelPanelOps& p) {
            p.ReadSettings() = local;
            p.ReadState() = rsDefault;
        });
        ShowStatus("Запись настроек завершилась успешно");
        if (App.VerifyWrites) {
            TReadSettingsSorel written = local;
            // The same test as for AT%CGPPP in the plan, so the check expects the value that was
            // sent.
            const bool credentials = !in.Profile.Login.isEmpty() || !in.Profile.Password.isEmpty();
            written.Authentication = credentials ? QStringLiteral("3") : QStringLiteral("0");
            TReadSettingsSorel held;
            const TVerifyReport report =
                CheckWritten(written, in.ReadState == rsNotConfigured || in.ReadState == rsCustom, held);
            App.SetVerifyReport(report);
            // What the modem was found to hold is what the panel has read:
            // its lists keep what was written, for the next write.
            if (report.Ran && !report.Differ.isEmpty())
                Panel([&](ISorelPanelOps& p) { TakeHeld(p, report, held); });
            ShowStatus(VerifyText(report));
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    Finish();
}

TVerifyReport TWriteConfSorelThread::CheckWritten(const TReadSettingsSorel& written, bool network,
                                                  TReadSettingsSorel& held)
{
    TVerifyReport report;
    // held starts as a copy, so a value that is not asked back, such as the login, stays as
    // written.
    held = written;
    QString ipr;
    // The modem restarts after "AT$RESET": it is asked at the settings just
    // written first, and only when it does not answer there is the port
    // scanned as a read scans it. That it answers proves little (a modem on
    // automatic speed answers at any): the speed and the character format are
    // the values it reports.
    bool found = false;
    // If the port cannot be set to this line, the attempts are skipped and the scan follows.
    // Otherwise up to kVerifyAttempts queries of 5 s give the modem time to restart, ending at the
    // first usable answer.
    if (App.Link.ConfigPortByIndex(written.SpeedIndex, written.DataBitsIndex, written.StopBitsIndex,
                                   written.ParityIndex))
        for (int i = 0; i < kVerifyAttempts && !found; ++i)
            found = IprAnswered(RunCommand(QStringLiteral("AT+IPR?"), 1, false, false, 5000, false, 0, ipr), ipr);
    if (!found && !ScanPort(held, ipr, true)) {
        report.Error = QStringLiteral("модем не ответил ни на одной скорости");
        return report;
    }
    QString icf;
    // The write is done by now, so an exception from ReadNetwork becomes report.Error. Let
    // through, it would reach Execute and be shown as a write error.
    try {
        RunCommand(QStringLiteral("AT+ICF?"), 1, false, false, 5000, false, 0, icf);
        if (network)
            ReadNetwork(held);
    } catch (const std::exception& e) {
        report.Error = QStringLiteral("команда не выполнена: ") + DescribeException(e);
        return report;
    }
    const TModemLineTold told = TakeModemLine(ipr, icf, held);
    return SorelVerifyReport(written, held, network, told);
}

// ---- signal test --------------------------------------------------------------------

qint32 TSignalPoller::CsqValue(const QString& reply, int n)
{
    QString text = DelimitedField(reply, n, QStringLiteral(",:"));
    int b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    text = text.mid(b, e - b);
    // An empty field counts as 0. Other text that is not a number throws, and the catch block of
    // the job ends the test.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("\"%1\" is not a valid integer value").arg(text).toStdString());
    // 99 is the AT+CSQ code for "not known" and becomes 0; Run looks at the raw field to tell it
    // from a real 0.
    return v == 99 ? 0 : v;
}

bool TSignalPoller::Run(bool withIp, const std::function<bool()>& stopRequested)
{
    QString reply;
    // The loop has no sleep of its own: the 200 ms pause passed with the commands paces it. A stop
    // request is looked at between rounds, so a round already started is finished first. A failed
    // command gives a status and returns false.
    while (!stopRequested() && !m_job.Terminated()) {
        TTestSignalData data;
        if (!m_job.RunCommand(QStringLiteral("AT+COPS?"), 1, false, false, 5000, false, 200, reply)) {
            m_job.ShowStatus("не удалось прочитать GSM оператора");
            return false;
        }
        data.Operator = DelimitedField(reply, 2, QStringLiteral("\""));
        if (!m_job.RunCommand(QStringLiteral("AT+CSQ"), 1, false, false, 5000, false, 200, reply)) {
            m_job.ShowStatus("не удалось прочитать уровень сигнала и ошибки");
            return false;
        }
        data.Level = CsqValue(reply, 2);
        // Level 0 alone is ambiguous: "+CSQ: 99,99" sets LevelUnknown, "+CSQ: 0,0" does not.
        data.LevelUnknown = data.Level == 0 && DelimitedField(reply, 2, QStringLiteral(",:")).trimmed() == QLatin1String("99");
        data.Errors = CsqValue(reply, 3);
        if (withIp) {
            if (!m_job.RunCommand(QStringLiteral("AT$NETIP?"), 1, false, false, 5000, false, 200, reply)) {
                m_job.ShowStatus("не удалось прочитать Ip адрес");
                return false;
            }
            data.IpAddress = DelimitedField(reply, 2, QStringLiteral("\""));
        }
        if (!m_panel.Destroying())
            m_job.Sync([&] { m_panel.ShowSignal(data); });
    }
    Clock::Sleep(500);
    return true;
}

void TTestSignalSorelThread::Execute()
{
    try {
        SetProgress(0, 0);
        ShowStatus("Ожидание соединения с com портом...");
        if (!App.Link.ConnectPort()) {
            ShowStatus("Соединение с COM портом не удалось");
        } else {
            // There is no scan here, so the modem must already be on the line chosen in the panel
            // for AT+CGSN to be answered.
            App.Link.ConfigPortByIndex(Choice.Speed, Choice.DataBits, Choice.StopBits, Choice.Parity);
            QString imei;
            if (!RunCommand(QStringLiteral("AT+CGSN"), 1, false, false, 5000, false, 500, imei)) {
                ShowStatus("не удалось прочитать серийный номер");
            } else {
                Panel([&](ISorelPanelOps& p) { p.ShowImei(imei); });
                ShowStatus("Проверка сигнала...");
                TSignalPoller(*this, *SorelPanel).Run(true, [this] { return m_stop.load(); });
            }
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kSignalError) + DescribeException(e));
    }
    // Also reached after a failure or a caught exception, so a panel still in place gets
    // SignalTestEnded, and the port is closed either way.
    if (!SorelPanel->Destroying()) {
        SetProgress(1, 1);
        Panel([](ISorelPanelOps& p) { p.SignalTestEnded(); });
    }
    App.Link.ClosePort();
}

} // namespace orven
