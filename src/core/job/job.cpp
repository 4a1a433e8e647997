#include "job.h"
#include "clock.h"
#include "secrets.h"
#include "link/exchange_log.h"
#include <cmath>
#include "link/net_transport.h"
#include "shell/refusal_texts.h"
#include <memory>
#include <typeinfo>
#ifdef __GNUG__
#include <cxxabi.h>
#endif

namespace orven {

const char* const TJob::kPortGoneText = "COM порт отключён";
const char* const TJob::kOpenFailedText = "Соединение с COM портом не удалось";
const char* const TJob::kNoThreadText = "Не удалось запустить поток: системе не хватает памяти или потоков";

TJob::TJob(TAppCore& app, IPanelOps* panel) : App(app), Panel(panel) {}

void TJob::requestInterruption() { Clock::Stop(this); }

namespace {
// The job's class name without the namespace, for the exchange log's title.
QString JobName(const TJob& job)
{
    const char* raw = typeid(job).name();
    QString name = QString::fromLatin1(raw);
#ifdef __GNUG__
    int status = 0;
    if (char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status)) {
        name = QString::fromLatin1(readable);
        std::free(readable);
    }
#endif
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}
} // namespace

void TJob::run()
{
    // The exchange log, when one is kept, covers the job from its start to its end.
    std::unique_ptr<TExchangeLog> log;
    if (auto sink = App.ExchangeSink()) {
        const QString port = App.Link.SelectedPort();
        log = std::make_unique<TExchangeLog>(std::move(sink), QStringLiteral("%1, порт %2").arg(JobName(*this), port),
                                             port);
        App.Link.SetExchangeLog(log.get());
    }
    const QString port = App.Link.SelectedPort();
    try {
        if (ChangesLine() && !CarriesLineSettings(port)) {
            CloseWaitDialog();
            ShowStatus(reason::NeedsRfc2217(port));
            CleanUp();
        } else {
            Execute();
        }
    } catch (const std::exception& e) {
        // Jobs catch their own errors; this only keeps a stray one from ending the program.
        ShowStatus(DescribeException(e));
        CleanUp();
    }
    if (log) {
        // The recording ends with what the job ended with.
        App.Link.SetExchangeLog(nullptr);
        log->Event(QStringLiteral("итог: %1").arg(m_shownStatus.isEmpty() ? QStringLiteral("без сообщения")
                                                                           : m_shownStatus.simplified()));
    }
    log.reset();
    // The last the job's own code does on this thread: the end is handed to
    // the owner's thread through a queue of our own, not through Qt's queued
    // finished(), whose record Qt makes here and the owner reads unseen by
    // thread checkers. The owner then waits for Qt's last steps on this thread.
    m_ownerCalls.Post([this] {
        wait();
        emit Ended();
    });
}

QString TJob::DescribeException(const std::exception& e)
{
    if (auto failed = dynamic_cast<const TCommandFailed*>(&e))
        return failed->Command;
    return QString::fromUtf8(e.what());
}

void TJob::ShowStatus(const std::optional<QString>& text, bool withCommand)
{
    if (text)
        StatusText = *text;
    QString shown = StatusText;
    if (withCommand)
        shown += QLatin1Char(' ') + LastCommand;
    shown = MaskSecrets(shown);
    // The port looked at only after it failed: then it is lost, and a lost
    // port that has gone from the system ends the job with that alone.
    if (text && !m_portGone && (m_portLostUntold || App.Link.PortLost()))
        m_portGone = App.Link.PortVanished();
    if (m_portGone) {
        shown = QString::fromUtf8(kPortGoneText);
        m_portLostUntold = false;
    } else if (const QString port = App.Link.SelectedPort(); text && IsNetPort(port)) {
        // A network port is named with what became of its connection: it
        // never opened, or it was lost (every text shown until it closes).
        if (text->contains(QString::fromUtf8(kOpenFailedText))) {
            if (const QString why = PortOpenFailure(port); !why.isEmpty())
                shown += QStringLiteral(" (%1)").arg(reason::PortFault(port, why));
        } else if (m_portLostUntold || App.Link.PortLost()) {
            shown += QStringLiteral(" (%1)").arg(reason::ConnectionLost(port, App.Link.LostReason()));
        }
        m_portLostUntold = false;
    } else if (text && m_portLostUntold) {
        // After the masking, which hides everything after a secret command.
        shown += QStringLiteral(" (соединение с COM портом потеряно)");
        m_portLostUntold = false;
    }
    App.SetStatusText(shown);
    m_shownStatus = shown;
    Sync([this] { App.RefreshStatus(); });
}

void TJob::SetProgress(int maximum, int position)
{
    App.StoreProgress(maximum, position);
    Sync([this] { App.RefreshProgress(); });
}

void TJob::StepProgress()
{
    // The one report a job makes after nearly every command: it is queued,
    // not waited for, so a command does not pay a round trip to the
    // user-interface thread. It stays in order with the synchronised calls.
    App.Queue([app = &App] { app->AdvanceProgress(); });
}

void TJob::ExtendProgress(int n)
{
    App.ExtendProgress(n);
    Sync([this] { App.RefreshProgress(); });
}

bool TJob::RunCommand(const QString& command, int lineIndex, bool abortOnFailure, bool showCommand,
                      int timeoutMs, bool step, int pauseMs, QString& reply)
{
    LastCommand = command;
    if (showCommand)
        ShowStatus(std::nullopt, true);
    const bool result = App.Link.SendCommand(command, lineIndex, timeoutMs, reply);
    if (abortOnFailure && !result) {
        m_portLostUntold = App.Link.PortLost();
        throw TCommandFailed(command);
    }
    if (step)
        StepProgress();
    if (pauseMs > kLongPauseMs) {
        // The view hears of it without holding the job up.
        if (const int real = int(std::lround(pauseMs * Clock::PauseScale())); real > 0)
            App.Queue([&app = App, shown = MaskSecrets(command), real] { app.ShowPause(shown, real); });
    }
    if (pauseMs > 0)
        Clock::Sleep(pauseMs);
    return result;
}

bool TJob::RunCommand(const QString& command, QString& reply)
{
    return RunCommand(command, 1, true, false, 5000, true, 100, reply);
}

void TJob::EndJob()
{
    if (!Panel)
        return;
    Sync([this] { Panel->UnlockPanel(); });
    Sync([this] { Panel->DisableWriteButton(); });
}

void TJob::CloseWaitDialog()
{
    Sync([this] { App.CloseWaitDialog(); });
}

bool TJob::OpenConfigPort(bool closeWaitDialog)
{
    ShowStatus("Ожидание соединения с com портом...");
    if (!App.Link.ConnectPort()) {
        if (closeWaitDialog)
            CloseWaitDialog();
        ShowStatus(kOpenFailedText);
        return false;
    }
    App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
    return true;
}

void TJob::WatchLink()
{
    QString reply;
    while (!Terminated()) {
        if (!RunCommand(QStringLiteral("AT"), 1, false, false, 5000, true, 100, reply))
            break;
        Clock::Sleep(1000);
    }
}

bool TJob::WaitForDevice(int attemptLimit)
{
    ShowStatus("Установка связи с устройством...");
    int attempts = 0;
    App.SetDetectedDevice(0);
    while (App.DetectedDevice() == 0) {
        if (Terminated()) {
            ShowStatus("Ожидание прервано");
            return false;
        }
        if (App.Link.DetectDevice() == 0) {
            ++attempts;
            // A port that is lost hears no banner any more.
            if (attempts >= attemptLimit || App.Link.PortLost()) {
                ShowStatus("Не удалось подключиться к устройству");
                CloseWaitDialog();
                return false;
            }
        }
    }
    Clock::Sleep(100);
    if (Terminated()) {
        ShowStatus("Ожидание прервано");
        return false;
    }
    CloseWaitDialog();
    return true;
}

bool TJob::CheckDevice(std::initializer_list<int> accepted)
{
    for (int code : accepted)
        if (App.DetectedDevice() == code)
            return true;
    ShowStatus("Выбрано некорректное устройство");
    return false;
}

void TJob::EndUnstarted()
{
    ShowStatus(kNoThreadText);
    CleanUp();
}

void TJob::CleanUp()
{
    App.Link.ClosePort();
    if (Panel && Panel->Destroying())
        return;
    SetProgress(1, 1);
    EndJob();
}

} // namespace orven
