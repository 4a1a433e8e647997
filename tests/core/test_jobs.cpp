// The job frame: reporting, RunCommand, the banner wait and the clean-up every
// job shares, run on real job threads against simulated devices.
#include "clock.h"
#include "job/job_slot.h"
#include "models.h"
#include "pty_server.h"
#include "recording_view.h"
#include "scripted_peer.h"
#include "shell/detect.h"
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <semaphore>

using namespace orven;
using namespace orven::test;

namespace {

sim::TFaults Silent()
{
    sim::TFaults f;
    f.Silent = true;
    return f;
}

// A job of the common shape: lock, connect, wait for the banner, run the given
// commands, report, clean up.
class TSequenceJob : public TJob {
public:
    TSequenceJob(TAppCore& app, IPanelOps* panel, QStringList commands, int attempts = 5)
        : TJob(app, panel), m_commands(std::move(commands)), m_attempts(attempts) {}
    QStringList Replies;
    bool Reached = false;

protected:
    void Execute() override
    {
        Sync([this] { Panel->LockPanel(); });
        SetProgress(0, 0);
        ShowStatus("Ожидание соединения с com портом...");
        try {
            if (!App.Link.ConnectPort()) {
                CloseWaitDialog();
                ShowStatus("Соединение с COM портом не удалось");
            } else {
                App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
                if (WaitForDevice(m_attempts) && CheckDevice({kDevVanta})) {
                    Reached = true;
                    ShowStatus("Чтение конфигурации...");
                    SetProgress(m_commands.size(), 0);
                    for (const QString& c : m_commands) {
                        QString reply;
                        RunCommand(c, reply);
                        Replies << reply;
                    }
                    ShowStatus("Чтение конфигурации завершено успешно");
                }
            }
        } catch (const std::exception& e) {
            ShowStatus("При чтении настроек произошла ошибка, команда: " + DescribeException(e));
        }
        CleanUp();
    }

private:
    QStringList m_commands;
    int m_attempts;
};

// Runs one job body step by step from the test.
class TProbeJob : public TJob {
public:
    using TJob::TJob;
    std::function<void(TProbeJob&)> Body;

protected:
    void Execute() override { Body(*this); }
};

// A job that starts its body only when told, and notes at its deletion
// whether its thread had got past a given point by then.
class TWatchedJob : public TJob {
public:
    TWatchedJob(TAppCore& app, IPanelOps* panel, std::binary_semaphore& go, std::binary_semaphore& deleting,
                const std::atomic<bool>& threadPast, std::atomic<int>& pastAtDelete)
        : TJob(app, panel), m_go(go), m_deleting(deleting), m_threadPast(threadPast), m_pastAtDelete(pastAtDelete)
    {
    }
    ~TWatchedJob() override
    {
        m_pastAtDelete = m_threadPast ? 1 : 0;
        m_deleting.release();
    }

protected:
    void Execute() override { m_go.acquire(); }

private:
    std::binary_semaphore& m_go;
    std::binary_semaphore& m_deleting;
    const std::atomic<bool>& m_threadPast;
    std::atomic<int>& m_pastAtDelete;
};

} // namespace

class TestJobs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showStatus();
    void progress();
    void runCommandFailure();
    void endings_data();
    void endings();
    void stopWhileWaiting();
    void stopTakesEffectAfterConnect();
    void stopEndsLongWait_data();
    void stopEndsLongWait();
    void userInterfaceStaysResponsive();
    void destroyingPanelIsLeftAlone();
    void jobFreedOnlyAfterItsThreadEnded();
    void routinesHandedToTheOwnerThread();

private:
    void RunJob(TJob* job);
    std::unique_ptr<TAppCore> m_app;
    TRecordingView m_view;
    std::unique_ptr<TRecordingPanel> m_panel;
    std::shared_ptr<TScriptedPeer> m_peer;
    std::unique_ptr<sim::TPtyServer> m_server;
    QList<int> Pauses();
    std::mutex m_pauseLock;  // the observer runs on the job threads
    QList<int> m_pauses;
};

namespace {
constexpr double kPauseScale = 0.05;
constexpr double kTimeoutScale = 0.2;
}

void TestJobs::initTestCase()
{
    Clock::SetPauseScale(kPauseScale);
    Clock::SetTimeoutScale(kTimeoutScale);
    Clock::SetPauseObserver([this](int ms) {
        std::lock_guard lock(m_pauseLock);
        m_pauses << ms;
    });
}

QList<int> TestJobs::Pauses()
{
    std::lock_guard lock(m_pauseLock);
    return m_pauses;
}

void TestJobs::init()
{
    m_view = TRecordingView();
    m_app = std::make_unique<TAppCore>();
    m_app->SetView(&m_view);
    m_panel = std::make_unique<TRecordingPanel>(*m_app);
    m_peer = std::make_shared<TScriptedPeer>();
    m_peer->SetBannerDelay(50);
    m_peer->SetScript("AT", {{0, "\r\nOK\r\n"}});
    m_peer->SetScript("AT$APN?", {{0, "\r\nAPN: internet\r\n\r\nOK\r\n"}});
    m_peer->SetScript("AT$BAD?", {{0, "\r\nERROR\r\n"}});
    m_server = std::make_unique<sim::TPtyServer>(m_peer);
    QVERIFY(m_server->Start());
    m_app->Link.SetSelectedPort(m_server->Path());
    std::lock_guard lock(m_pauseLock);
    m_pauses.clear();
}

void TestJobs::cleanup()
{
    m_server.reset();
    m_app.reset();
    TPortRegistry::Instance().Clear();
}

void TestJobs::RunJob(TJob* job)
{
    TJobSlot slot;
    slot.Start(job);
    slot.Wait();
}

void TestJobs::showStatus()
{
    auto* job = new TProbeJob(*m_app, m_panel.get());
    job->Body = [](TProbeJob& j) {
        j.ShowStatus("Запись настроек...");
        j.LastCommand = "AT$APN=internet";
        j.ShowStatus(std::nullopt, true);
        j.ShowStatus(std::nullopt);
        j.LastCommand = "AT$PASSW=secret word";
        j.ShowStatus("Ошибка:", true);
    };
    RunJob(job);
    QCOMPARE(m_view.Statuses, (QStringList{"Запись настроек...", "Запись настроек... AT$APN=internet",
                                           "Запись настроек...", "Ошибка: AT$PASSW=****"}));
}

void TestJobs::progress()
{
    auto* job = new TProbeJob(*m_app, m_panel.get());
    job->Body = [](TProbeJob& j) {
        j.SetProgress(0, 0);
        j.SetProgress(21, 30);
        j.SetProgress(3, 2);
        j.StepProgress();
        j.StepProgress();  // at the maximum: nothing
        j.SetProgress(1, 1);
    };
    RunJob(job);
    QCOMPARE(m_view.Progress.size(), 5);
    const TProgressState running = m_view.Progress[0];
    QVERIFY(running.Running && !running.TextVisible && running.Maximum == 0 && running.Position == 0);
    QCOMPARE(m_view.Progress[1].Maximum, 21);
    QCOMPARE(m_view.Progress[1].Position, 21);
    QVERIFY(m_view.Progress[1].TextVisible && !m_view.Progress[1].Running);
    QCOMPARE(m_view.Progress[3].Position, 3);
    QCOMPARE(m_view.Progress[4].Maximum, 1);
    QCOMPARE(m_view.Progress[4].Position, 1);
    QVERIFY(m_view.Progress[4].TextVisible);
}

void TestJobs::runCommandFailure()
{
    QString thrown;
    bool soft = true;
    auto* job = new TProbeJob(*m_app, m_panel.get());
    job->Body = [&](TProbeJob& j) {
        QVERIFY(j.App.Link.ConnectPort());
        j.App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        j.SetProgress(5, 0);
        QString reply;
        try {
            j.RunCommand("AT$BAD?", reply);
        } catch (const TCommandFailed& e) {
            thrown = QString::fromStdString(e.what());
        }
        soft = j.RunCommand("AT$BAD?", 1, false, false, 300, true, 250, reply);
        j.App.Link.ClosePort();
    };
    RunJob(job);
    QCOMPARE(thrown, QStringLiteral("AT$BAD?"));
    QVERIFY(!soft);
    // Without abort the bar still steps and the pause is still made.
    QCOMPARE(m_view.Progress.last().Position, 1);
    QVERIFY(Pauses().contains(250));
}

void TestJobs::endings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("waitCloses");
    QTest::newRow("success") << "" << "Чтение конфигурации завершено успешно" << 1;
    QTest::newRow("silent") << "silent" << "Не удалось подключиться к устройству" << 1;
    QTest::newRow("garbage") << "garbage" << "Не удалось подключиться к устройству" << 1;
    QTest::newRow("other device") << "brill" << "Выбрано некорректное устройство" << 1;
    QTest::newRow("ERROR") << "error" << "При чтении настроек произошла ошибка, команда: AT$BAD?" << 1;
    QTest::newRow("no answer") << "mute" << "При чтении настроек произошла ошибка, команда: AT$APN?" << 1;
    QTest::newRow("cable pulled") << "drop"
                                  << "При чтении настроек произошла ошибка, команда: AT$APN? (соединение с COM портом "
                                     "потеряно)"
                                  << 1;
    QTest::newRow("cable pulled, in-process link")
        << "drop-virtual" << "При чтении настроек произошла ошибка, команда: AT$APN? (соединение с COM портом потеряно)"
        << 1;
    QTest::newRow("cable pulled during a secret")
        << "drop-secret"
        << "При чтении настроек произошла ошибка, команда: AT$PASSW=**** (соединение с COM портом потеряно)" << 1;
    QTest::newRow("no port") << "noport" << "Соединение с COM портом не удалось" << 1;
}

void TestJobs::endings()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(int, waitCloses);
    QStringList commands{"AT", "AT$APN?"};
    sim::TFaults faults;
    if (fault == "silent")
        faults.Silent = true;
    if (fault == "garbage")
        m_peer->SetBanner("\x13\x7f garbage ORVEN VANTA");
    if (fault == "brill")
        m_peer->SetBanner("ORVEN-BRILL READY\r\n");
    if (fault == "error")
        commands << "AT$BAD?";
    if (fault == "mute")
        m_peer->SetScript("AT$APN?", {});
    if (fault.startsWith("drop"))
        faults.DropAfter = 1;
    if (fault == "drop-secret")
        commands = QStringList{"AT", "AT$PASSW=secret word"};
    if (fault == "drop-virtual") {
        TPortRegistry::Instance().AddVirtual("SIM-Jobs", m_peer);
        m_app->Link.SetSelectedPort("SIM-Jobs");
    }
    if (fault == "noport")
        m_app->Link.SetSelectedPort("/dev/orven-missing");
    m_peer->SetFaults(faults);
    // Enough banner attempts that a loaded machine still hears the banner in
    // time; the silent rows wait them all out (about a second).
    auto* job = new TSequenceJob(*m_app, m_panel.get(), commands, 25);
    QElapsedTimer t;
    t.start();
    RunJob(job);
    QCOMPARE(m_view.Statuses.last(), status);
    QCOMPARE(m_view.WaitDialogCloses, waitCloses);
    QVERIFY(!m_app->Link.IsOpen());
    QCOMPARE(m_panel->Ops, (QStringList{"LockPanel", "UnlockPanel", "DisableWriteButton"}));
    QVERIFY(!m_app->Busy());
    QCOMPARE(m_view.Progress.last().Position, m_view.Progress.last().Maximum);
    QVERIFY2(t.elapsed() < 7000, qPrintable(QString::number(t.elapsed())));
}

void TestJobs::stopWhileWaiting()
{
    m_peer->SetFaults(Silent());
    TJobSlot slot;
    auto* job = new TSequenceJob(*m_app, m_panel.get(), {"AT"}, 1000);
    slot.Start(job);
    QTRY_VERIFY(m_view.Statuses.contains(QStringLiteral("Установка связи с устройством...")));
    QVERIFY(slot.Running());
    slot.Stop();
    QVERIFY(!slot.Running());
    QCOMPARE(m_view.Statuses.last(), QStringLiteral("Ожидание прервано"));
    QCOMPARE(m_view.WaitDialogCloses, 0);  // the dialog that asked to stop closes by itself
    QVERIFY(!m_app->Link.IsOpen());
    QVERIFY(!m_app->Busy());
}

void TestJobs::stopTakesEffectAfterConnect()
{
    auto* job = new TProbeJob(*m_app, m_panel.get());
    bool connected = false;
    bool stoppedAfter = false;
    job->Body = [&](TProbeJob& j) {
        j.requestInterruption();  // asked while ConnectPort runs
        connected = j.App.Link.ConnectPort();
        stoppedAfter = j.Terminated();
        j.App.Link.ClosePort();
    };
    RunJob(job);
    QVERIFY(connected);
    QVERIFY(stoppedAfter);
}

void TestJobs::stopEndsLongWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("AT exchange") << "AT exchange";
    QTest::newRow("block exchange") << "block exchange";
    QTest::newRow("pause") << "pause";
}

void TestJobs::stopEndsLongWait()
{
    // Waits of 30 s of real time, against a device that never answers: a stop
    // request ends them at once.
    QFETCH(QString, wait);
    const int timeout = int(30000 / kTimeoutScale);
    const int pause = int(30000 / kPauseScale);
    m_peer->SetBanner({});
    std::atomic<bool> result{true};
    auto* job = new TProbeJob(*m_app, m_panel.get());
    job->Body = [&](TProbeJob& j) {
        if (wait != "pause" && !j.App.Link.ConnectPort())
            return;
        if (wait == "AT exchange") {
            QString reply;
            result = j.App.Link.SendCommand("AT$LONG?", 1, timeout, reply);
        } else if (wait == "block exchange") {
            QByteArray in;
            result = j.App.Link.ExchangeBuffer("BLK\r", in, 64, timeout) > 0;
        } else {
            result = Clock::Sleep(pause);
        }
        j.App.Link.ClosePort();
    };
    TJobSlot slot;
    slot.Start(job);
    if (wait == "pause")
        QTRY_VERIFY(Pauses().contains(pause));
    else
        QTRY_VERIFY(!m_peer->Received().isEmpty());  // the job is reading the answer
    QElapsedTimer t;
    t.start();
    slot.Stop();
    const qint64 elapsed = t.elapsed();
    qInfo("%s ended %lld ms after the stop request", qPrintable(wait), elapsed);
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    QVERIFY(!result);
    QVERIFY(!m_app->Link.IsOpen());
}

void TestJobs::userInterfaceStaysResponsive()
{
    // While a job waits for a silent device, the user-interface thread keeps
    // serving its timers.
    m_peer->SetFaults(Silent());
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    TJobSlot slot;
    slot.Start(new TSequenceJob(*m_app, m_panel.get(), {"AT"}, 5));
    QElapsedTimer t;
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(!slot.Running(), 5000);
    const qint64 elapsed = t.elapsed();
    QVERIFY2(elapsed > 150, qPrintable(QString::number(elapsed)));
    QVERIFY2(ticks >= elapsed / 20 / 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
}

void TestJobs::destroyingPanelIsLeftAlone()
{
    m_panel->Destroy = true;
    auto* job = new TSequenceJob(*m_app, m_panel.get(), {"AT"}, 3);
    RunJob(job);
    QVERIFY(!m_app->Link.IsOpen());
    QCOMPARE(m_panel->Ops, QStringList{"LockPanel"});  // no unlock, no bar after the panel went
}

void TestJobs::jobFreedOnlyAfterItsThreadEnded()
{
    // The thread emits finished() and then still uses the job object on its
    // way out. Held there (by a handler on the job's own thread, connected
    // after the slot's) until the job's deletion begins, at most 1 s: the job
    // must not be deleted before its thread has got past that point.
    // Standard semaphores: the handler below, connected while the thread
    // runs, reaches it through them in a way thread checkers can follow.
    std::binary_semaphore go{0}, deleting{0};
    std::atomic<bool> threadPast{false};
    std::atomic<int> pastAtDelete{-1};
    auto* job = new TWatchedJob(*m_app, m_panel.get(), go, deleting, threadPast, pastAtDelete);
    TJobSlot slot;
    slot.Start(job);
    connect(
        job, &QThread::finished, job,
        [&] {
            deleting.try_acquire_for(std::chrono::seconds(1));
            threadPast = true;
        },
        Qt::DirectConnection);
    go.release();
    QTRY_VERIFY(!slot.Running());
    QVERIFY(threadPast);  // the slot lets go of the job only once its thread is done
    QTRY_VERIFY(pastAtDelete != -1);
    QCOMPARE(pastAtDelete.load(), 1);
}

void TestJobs::routinesHandedToTheOwnerThread()
{
    // What a job hands to the user-interface thread, queued or waited for,
    // runs there in the order handed over and is destroyed there as well,
    // never by the job's thread after it ran. A routine that serves events
    // itself (as a dialog does) lets the ones behind it run meanwhile.
    struct TTrace {
        std::mutex Lock;
        QStringList Ran;
        QList<QThread*> RanOn, FreedOn;
        void Note(QList<QThread*> TTrace::*on, const QString& name = QString())
        {
            std::lock_guard lock(Lock);
            (this->*on) << QThread::currentThread();
            if (!name.isNull())
                Ran << name;
        }
        bool HasRun(const QString& name)
        {
            std::lock_guard lock(Lock);
            return Ran.contains(name);
        }
    };
    struct TFreed {
        TTrace* Trace;
        ~TFreed() { Trace->Note(&TTrace::FreedOn); }
    };
    TTrace trace;
    // A queued routine belongs to the queue; a waited-for one to the job.
    auto queued = [&trace](const QString& name, std::function<void()> inside = {}) {
        return [&trace, name, inside, freed = std::shared_ptr<TFreed>(new TFreed{&trace})] {
            trace.Note(&TTrace::RanOn, name);
            if (inside)
                inside();
        };
    };
    auto waited = [&trace](const QString& name) { return [&trace, name] { trace.Note(&TTrace::RanOn, name); }; };
    auto* job = new TProbeJob(*m_app, m_panel.get());
    job->Body = [&](TProbeJob& j) {
        for (int i = 0; i < 20; ++i)
            j.App.Queue(queued(QString::number(i)));
        j.Sync(waited("sync"));
        j.App.Queue(queued("serving", [&] { ServeEventsUntil([&] { return trace.HasRun("behind"); }); }));
        j.App.Queue(queued("behind"));
        j.Sync(waited("last"));
    };
    RunJob(job);
    QStringList order;
    for (int i = 0; i < 20; ++i)
        order << QString::number(i);
    order << "sync" << "serving" << "behind" << "last";
    QCOMPARE(trace.Ran, order);
    QCOMPARE(trace.RanOn, QList<QThread*>(order.size(), QThread::currentThread()));
    QCOMPARE(trace.FreedOn, QList<QThread*>(order.size() - 2, QThread::currentThread()));
}

QTEST_GUILESS_MAIN(TestJobs)
#include "test_jobs.moc"
