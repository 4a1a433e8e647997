/*
 * Runs the read, write and signal test jobs of an adapter that takes AT$VZL commands. The jobs
 * open the port and compare the AT$MDMID? reply with what this firmware should give before they go
 * on to settings or signal. Read and write end in Finish, which unlocks the panel and closes the
 * port; the signal test has its own ending. A command sent with abort on leaves its failure to the
 * catch block, one with abort off is judged by its return value.
 */
#include "async_assv_30_fw.h"
#include "clock.h"
#include "shell/detect.h"
#include "sorel/sorel_device.h"

namespace orven {

namespace {
const char* const kReadError = "При чтении настроек произошла ошибка, команда: ";
const char* const kWriteError = "При записи настроек произошла ошибка, команда: ";
const char* const kSignalError = "При чтении сигнала произошла ошибка, команда: ";
const char* const kWrongDevice = "Ошибка чтения настроек: подключенное устройство не соответствует выбранному";
} // namespace

bool TReadConfAssv30FwThread::OpenPort() { return OpenConfigPort(false); }

void TReadConfAssv30FwThread::Execute()
{
    try {
        TReadSettingsSorel local;
        local.SpeedIndex = local.DataBitsIndex = local.ParityIndex = local.StopBitsIndex = 0;
        // rsNotRead goes in before the first step that can fail; rsDefault replaces it after the
        // AT$VZLREAD reply has been parsed.
        Panel([](ISorelPanelOps& p) { p.ReadState() = rsNotRead; });
        SetProgress(0, 0);
        // Forget the device an earlier job detected before waiting for this one. The tests that
        // follow stop at the first failure: the port has to be open before the wait, and the wait
        // has to succeed before the kind of device is checked.
        App.SetDetectedDevice(0);
        // The reboot-wait dialog is up: a port that does not open closes it too.
        if (!OpenConfigPort(true) || !WaitForDevice(kAttemptLimit) || !CheckDevice({kDevOtherReady})) {
            Finish();
            return;
        }
        SetProgress(3, 0);
        QString id;
        RunCommand(QStringLiteral("AT$MDMID?"), 0, true, false, 5000, true, 500, id);
        if (!Assv30FwIdentityOk(id)) {
            ShowStatus(kWrongDevice);
            Panel([](ISorelPanelOps& p) { p.ResetFrame(); });
            Panel([](ISorelPanelOps& p) { p.ShowInfo(QStringLiteral("Попробуйте перезагрузить устройство.")); });
            Finish();
            return;
        }
        QString version;
        RunCommand(QStringLiteral("AT$VZLVERSION"), 0, true, false, 5000, true, 500, version);
        Panel([&](ISorelPanelOps& p) { p.ShowFirmware(id, version); });
        QString values;
        RunCommand(QStringLiteral("AT$VZLREAD"), 0, true, false, 5000, true, 500, values);
        ParseVzlRead(values, local);
        Panel([&](ISorelPanelOps& p) {
            p.ReadState() = rsDefault;
            p.ReadSettings() = local;
            p.ShowReadSettings();
        });
        ShowStatus("Чтение конфигурации завершено успешно");
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kReadError) + DescribeException(e));
    }
    Finish();
}

void TWriteConfAssv30FwThread::Execute()
{
    try {
        TReadSettingsSorel local;
        // local starts from what the panel has read, so the fields this write does not send keep
        // their values when local goes back to the panel.
        Panel([&](ISorelPanelOps& p) { local = p.ReadSettings(); });
        SetProgress(0, 0);
        // Every list needs a selection: a missing one has no value to send.
        if (Choice.Speed < 0 || Choice.Speed > 9 || Choice.DataBits < 0 || Choice.DataBits > 1 || Choice.StopBits < 0
            || Choice.StopBits > 1 || Choice.Parity < 0 || Choice.Parity > 2) {
            ShowStatus("Выявлены недопустимые настройки");
            Finish();
            return;
        }
        if (!OpenPort()) {
            Finish();
            return;
        }
        ShowStatus("Запись настроек...");
        // Two stepped commands follow, the identifier query and the write. The read-back passes
        // false for the step and stays outside the progress bar.
        SetProgress(2, 0);
        QString id;
        RunCommand(QStringLiteral("AT$MDMID?"), 0, true, false, 5000, true, 500, id);
        if (!Assv30FwIdentityOk(id)) {
            ShowStatus("Ошибка записи настроек: подключенное устройство не соответствует выбранному.");
            Finish();
            return;
        }
        Panel([&](ISorelPanelOps& p) { p.ShowImei(id); });
        QString reply;
        RunCommand(VzlWriteCommand(Choice), 1, true, false, 5000, true, 2000, reply);
        local.SpeedIndex = Choice.Speed;
        local.DataBitsIndex = Choice.DataBits;
        local.StopBitsIndex = Choice.StopBits;
        local.ParityIndex = Choice.Parity;
        // The adapter keeps running after the write: its port values are asked
        // back right away, before the port closes.
        TVerifyReport report;
        TReadSettingsSorel held;
        if (App.VerifyWrites) {
            QString values;
            // Abort is off here: the write is already done, so a missing answer becomes
            // report.Error and not an exception that would be shown as a write error.
            if (RunCommand(QStringLiteral("AT$VZLREAD"), 0, false, false, 5000, false, 500, values)) {
                ParseVzlRead(values, held);
                // The adapter reports all four port values.
                report = SorelVerifyReport(local, held, false, TModemLineTold{.Speed = QString(), .Format = true});
            } else {
                report.Error = QStringLiteral("устройство не ответило на AT$VZLREAD");
            }
        }
        Panel([&](ISorelPanelOps& p) {
            p.ReadSettings() = local;
            p.ReadState() = rsDefault;
        });
        ShowStatus("Запись настроек завершилась успешно");
        if (App.VerifyWrites) {
            App.SetVerifyReport(report);
            if (report.Ran && !report.Differ.isEmpty())
                Panel([&](ISorelPanelOps& p) { TakeHeld(p, report, held); });
            ShowStatus(VerifyText(report));
        }
        Panel([](ISorelPanelOps& p) { p.ShowInfo(QStringLiteral("Не забудьте установить переключатель П1:1 в положение ON")); });
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kWriteError) + DescribeException(e));
    }
    Finish();
}

void TTestSignalAssv30FwThread::Execute()
{
    try {
        SetProgress(0, 0);
        if (OpenPort()) {
            QString id;
            // A failed identifier query gives a status and no exception, and the closing steps
            // after the try block still run.
            if (!RunCommand(QStringLiteral("AT$MDMID?"), 0, false, false, 5000, false, 500, id)) {
                ShowStatus("не удалось прочитать серийный номер");
            } else if (!Assv30FwIdentityOk(id)) {
                ShowStatus("Ошибка проверки сигнала: подключенное устройство не соответствует выбранному");
            } else {
                Panel([&](ISorelPanelOps& p) { p.ShowImei(id); });
                ShowStatus("Проверка сигнала...");
                // false leaves out the IP address query. Run stays here until a stop, the end of
                // the job or a failed query; m_stop is atomic because RequestStop can come from
                // another thread.
                TSignalPoller(*this, *SorelPanel).Run(false, [this] { return m_stop.load(); });
            }
        }
    } catch (const std::exception& e) {
        ShowStatus(QString::fromUtf8(kSignalError) + DescribeException(e));
    }
    // Reached after success, failure and a caught exception alike. The port is closed even when
    // the panel is going away.
    if (!SorelPanel->Destroying()) {
        SetProgress(1, 1);
        Panel([](ISorelPanelOps& p) { p.SignalTestEnded(); });
    }
    App.Link.ClosePort();
}

} // namespace orven
