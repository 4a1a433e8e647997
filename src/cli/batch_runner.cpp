#include "batch_runner.h"
#include "cli_texts.h"
#include "clock.h"
#include "job/job.h"
#include "job/job_slot.h"
#include "shell_verbs.h"
#include <QCoreApplication>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <stdexcept>

namespace orven::cli {

namespace {

const QString kOpeningText = QStringLiteral("Ожидание соединения с com портом...");
// What a line's verb says as its write starts, before the first command goes
// out: the list of changes, or (where the verb prints no list) the write
// job's first status.
bool StartsWrite(const QString& line)
{
    return line.startsWith(text::kChanged) || line == QStringLiteral("Запись настроек...");
}

// Thrown from a job's next command once its line is stopped, before the
// command is sent; the job's own error handler ends it and closes the port.
class TStoppedByUser : public std::runtime_error {
public:
    TStoppedByUser() : std::runtime_error("Остановлено пользователем") {}
};

// A write-only device that hands on each complete line as it is written and
// keeps the whole text.
class TLineDevice : public QIODevice {
public:
    explicit TLineDevice(std::function<void(const QString&)> onLine) : m_onLine(std::move(onLine))
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray Text() const { return m_all; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_all.append(data, size);
        m_pending.append(data, size);
        qsizetype nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(nl)).trimmed();
            m_pending.remove(0, nl + 1);
            if (!line.isEmpty() && m_onLine)
                m_onLine(line);
        }
        return size;
    }

private:
    std::function<void(const QString&)> m_onLine;
    QByteArray m_all;
    QByteArray m_pending;
};

} // namespace

// What the line threads and the jobs under them share with the runner.
struct TBatchRunner::TShared {
    std::mutex Lock;
    struct TLine {
        QThread* Thread = nullptr;
        bool Stopping = false;  // stop at the next command
        bool Writing = false;   // the write has started: let it finish
        int Commands = 0;
    };
    std::vector<TLine> Lines;

    // The line whose thread made `job`, or -1; under Lock.
    int LineOf(const QThread* owner) const
    {
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].Thread == owner)
                return int(i);
        return -1;
    }
    // The line's verb is about to write, unless the line was stopped first.
    void WriteStarts(int i)
    {
        std::lock_guard lock(Lock);
        if (!Lines[i].Stopping)
            Lines[i].Writing = true;
    }
    // From a job's thread: its next command (or pause).
    void Command(bool command)
    {
        QThread* current = QThread::currentThread();
        if (!qobject_cast<TJob*>(current))
            return;
        bool stop = false;
        {
            std::lock_guard lock(Lock);
            const int i = LineOf(current->thread());
            if (i < 0)
                return;
            if (command)
                ++Lines[i].Commands;
            stop = Lines[i].Stopping;
        }
        if (!stop)
            return;
        Clock::Stop(current);
        if (command)
            throw TStoppedByUser();
    }
};

// One line: its family's write verb with the plan's arguments, on this thread,
// where the verb's application core then lives.
class TBatchRunner::TLineThread : public QThread {
public:
    TLineThread(int index, TVerb verb, QStringList args, bool quietOut, std::shared_ptr<TShared> shared,
                TBatchRunner* runner)
        : m_index(index), m_verb(std::move(verb)), m_args(std::move(args)), m_quietOut(quietOut),
          m_shared(std::move(shared)), m_runner(runner)
    {
    }
    int Code = 1;
    QString Out, Err;

protected:
    void run() override
    {
        auto post = [this](const QString& text) {
            m_runner->m_calls.Post([runner = m_runner, i = m_index, text] { runner->OnText(i, text); });
        };
        TLineDevice errDevice([&](const QString& text) {
            if (StartsWrite(text))
                m_shared->WriteStarts(m_index);
            post(text);
        });
        // A dry run's output is its preview as JSON, read at the end.
        TLineDevice outDevice(m_quietOut ? std::function<void(const QString&)>() : post);
        {
            QTextStream out(&outDevice);
            QTextStream err(&errDevice);
            Code = m_verb(m_args, out, err);
        }
        // The verb's jobs free themselves through events queued to this
        // thread, which has no event loop left to serve them once the verb
        // has returned: serve them before the thread ends.
        QCoreApplication::sendPostedEvents();
        Out = QString::fromUtf8(outDevice.Text());
        Err = QString::fromUtf8(errDevice.Text());
        // The line's end, with what it leaves, goes through the runner's own
        // queue (not a queued finished(), whose record thread checkers cannot
        // follow); OnFinished waits for the thread's last steps.
        m_runner->m_calls.Post([runner = m_runner, i = m_index] { runner->OnFinished(i); });
    }

private:
    int m_index;
    TVerb m_verb;
    QStringList m_args;
    bool m_quietOut;
    std::shared_ptr<TShared> m_shared;
    TBatchRunner* m_runner;
};

QString ResultName(TLineResult r)
{
    switch (r) {
    case TLineResult::Waiting: return QStringLiteral("waiting");
    case TLineResult::Written: return QStringLiteral("written");
    case TLineResult::NothingToWrite: return QStringLiteral("nothing to write");
    case TLineResult::DryRun: return QStringLiteral("dry run");
    case TLineResult::Refused: return QStringLiteral("refused");
    case TLineResult::Failed: return QStringLiteral("failed");
    case TLineResult::Stopped: return QStringLiteral("stopped");
    }
    return QString();
}

QString ResultText(TLineResult r)
{
    switch (r) {
    case TLineResult::Waiting: return QStringLiteral("ожидание");
    case TLineResult::Written: return QStringLiteral("записано");
    case TLineResult::NothingToWrite: return QStringLiteral("нечего записывать");
    case TLineResult::DryRun: return QStringLiteral("пробный запуск");
    case TLineResult::Refused: return QStringLiteral("отказано");
    case TLineResult::Failed: return QStringLiteral("ошибка");
    case TLineResult::Stopped: return QStringLiteral("остановлено");
    }
    return QString();
}

QString PhaseText(TLinePhase p)
{
    switch (p) {
    case TLinePhase::Waiting: return QStringLiteral("ожидание");
    case TLinePhase::Opening: return QStringLiteral("открытие порта");
    case TLinePhase::Restart: return QStringLiteral("перезагрузка");
    case TLinePhase::Reading: return QStringLiteral("чтение");
    case TLinePhase::Writing: return QStringLiteral("запись");
    case TLinePhase::Done: return QStringLiteral("готово");
    }
    return QString();
}

TBatchRunner::TBatchRunner(const QList<TPlanLine>& lines, const TBatchOptions& options)
    : m_options(options), m_write(WriteVerb()), m_shared(std::make_shared<TShared>())
{
    for (const TPlanLine& l : lines) {
        TLineState s;
        s.Line = l;
        m_lines.push_back(s);
    }
    m_shared->Lines.resize(m_lines.size());
    m_threads.resize(m_lines.size(), nullptr);
    // Every job's commands and pauses pass here: a stopped line's job ends at
    // its next one, and the commands count as the line's progress.
    std::weak_ptr<TShared> weak = m_shared;
    Clock::SetTimeoutObserver([weak](int) {
        if (auto shared = weak.lock())
            shared->Command(true);
    });
    Clock::SetPauseObserver([weak](int) {
        if (auto shared = weak.lock())
            shared->Command(false);
    });
}

TBatchRunner::~TBatchRunner()
{
    Clock::SetTimeoutObserver({});
    Clock::SetPauseObserver({});
    for (TLineThread* t : m_threads)
        if (t) {
            t->wait();
            delete t;
        }
}

void TBatchRunner::Run()
{
    QTimer tick;
    tick.setInterval(200);
    connect(&tick, &QTimer::timeout, this, [this] {
        {
            std::lock_guard lock(m_shared->Lock);
            for (size_t i = 0; i < m_lines.size(); ++i)
                m_lines[i].Commands = m_shared->Lines[i].Commands;
        }
        for (TLineState& s : m_lines)
            if (s.Clock.isValid() && s.Result == TLineResult::Waiting)
                s.ElapsedMs = s.Clock.elapsed();
        if (m_display)
            m_display->Tick();
    });
    tick.start();
    if (m_options.Jobs <= 0 && int(m_lines.size()) > kDefaultJobs && m_display)
        m_display->Notice(QStringLiteral("строк в плане %1: одновременно идут не больше %2, остальные ждут очереди "
                                         "(--jobs N меняет это число)")
                              .arg(m_lines.size())
                              .arg(kDefaultJobs));
    StartNext();
    ServeEventsUntil([this] { return m_running == 0 && (m_stopping || m_next >= int(m_lines.size())); });
    tick.stop();
}

void TBatchRunner::StartNext()
{
    const int most = m_options.Jobs > 0 ? m_options.Jobs : kDefaultJobs;
    while (!m_stopping && m_next < int(m_lines.size()) && m_running < most) {
        const int i = m_next++;
        TLineState& s = m_lines[i];
        auto* thread = new TLineThread(i, m_write, WriteArgs(s.Line, m_options.DryRun, m_options.Verify),
                                       m_options.DryRun, m_shared, this);
        {
            std::lock_guard lock(m_shared->Lock);
            m_shared->Lines[i].Thread = thread;
        }
        s.Phase = TLinePhase::Opening;
        s.Clock.start();
        if (m_display)
            m_display->Started(i);
        thread->start();
        if (thread->isRunning() || thread->isFinished()) {
            m_threads[i] = thread;
            ++m_running;
            continue;
        }
        // The system gave no thread: the line ends here, nothing sent.
        {
            std::lock_guard lock(m_shared->Lock);
            m_shared->Lines[i].Thread = nullptr;
        }
        delete thread;
        s.Phase = TLinePhase::Done;
        s.Result = TLineResult::Failed;
        s.Reason = QString::fromUtf8(TJob::kNoThreadText);
        s.ElapsedMs = s.Clock.elapsed();
        if (m_display)
            m_display->Ended(i);
    }
}

void TBatchRunner::Stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    {
        std::lock_guard lock(m_shared->Lock);
        for (TShared::TLine& l : m_shared->Lines)
            if (!l.Writing)
                l.Stopping = true;
    }
    for (int i = m_next; i < int(m_lines.size()); ++i) {
        m_lines[i].Result = TLineResult::Stopped;
        m_lines[i].Phase = TLinePhase::Done;
        m_lines[i].Reason = QStringLiteral("не запущено: пакет остановлен");
        if (m_display)
            m_display->Ended(i);
    }
}

void TBatchRunner::OnText(int i, const QString& text)
{
    TLineState& s = m_lines[i];
    // A verb may print its final status both as a status and as its output.
    if (s.Result != TLineResult::Waiting || text == s.Last)
        return;
    s.Last = text;
    if (StartsWrite(text)) {
        s.Phase = TLinePhase::Writing;
    } else if (s.Phase != TLinePhase::Writing) {
        if (text == kOpeningText)
            s.Phase = TLinePhase::Opening;
        else if (text == kBannerWaitText || text == kRestartPrompt)
            s.Phase = TLinePhase::Restart;
        else
            s.Phase = TLinePhase::Reading;
    }
    if (s.Phase == TLinePhase::Restart && !m_restartNoted) {
        m_restartNoted = true;
        if (m_display)
            m_display->Notice(QStringLiteral("ожидание перезагрузки устройств на всех портах сразу: перезагрузите "
                                             "(выключите и включите) их все сейчас"));
    }
    if (m_display)
        m_display->Event(i, text);
}

namespace {

// The rows of a dry run's JSON preview that name a field (not its fixed block).
QJsonArray PreviewRows(const QString& out)
{
    QJsonArray rows;
    const QJsonDocument doc = QJsonDocument::fromJson(out.trimmed().toUtf8());
    for (const QJsonValue& v : doc.array())
        if (v.toObject().contains(QStringLiteral("Field")))
            rows.append(v);
    return rows;
}

// A preview's value as the text outputs show it (empty: the device did not tell it).
QString PreviewValueText(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

// The first line that starts with `prefix`, without it; null when none does.
QString After(const QStringList& lines, const QString& prefix)
{
    for (const QString& l : lines)
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    return QString();
}

} // namespace

void TBatchRunner::OnFinished(int i)
{
    TLineThread* thread = m_threads[i];
    thread->wait();
    TLineState& s = m_lines[i];
    bool stopped = false;
    {
        std::lock_guard lock(m_shared->Lock);
        m_shared->Lines[i].Thread = nullptr;
        stopped = m_shared->Lines[i].Stopping;
        s.Commands = m_shared->Lines[i].Commands;
    }
    s.ElapsedMs = s.Clock.elapsed();
    s.Phase = TLinePhase::Done;
    const QStringList err = thread->Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList out = thread->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString changed = After(err, text::kChanged);
    if (changed == QLatin1Char('(') + text::kFixedBlockOnly + QLatin1Char(')'))
        s.FixedBlockOnly = true;
    else if (!changed.isNull())
        s.Changed = changed.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    if (thread->Code == 0) {
        if (err.contains(text::kNothingToWrite)) {
            s.Result = TLineResult::NothingToWrite;
        } else if (m_options.DryRun) {
            s.Result = TLineResult::DryRun;
            s.Changes = PreviewRows(thread->Out);
            s.Changed.clear();
            for (const QJsonValue& v : s.Changes) {
                const QJsonObject row = v.toObject();
                s.Changed << row.value(QStringLiteral("Field")).toString();
                s.Shown << QStringLiteral("%1 «%2» -> «%3»")
                               .arg(s.Changed.last(), PreviewValueText(row.value(QStringLiteral("Device"))),
                                    PreviewValueText(row.value(QStringLiteral("New"))));
            }
        } else {
            s.Result = TLineResult::Written;
        }
    } else if (stopped) {
        s.Result = TLineResult::Stopped;
        s.Reason = QStringLiteral("остановлено пользователем");
    } else if (thread->Code == 2) {
        s.Result = TLineResult::Refused;
        const QString why = After(err, text::kNotWritten);
        s.Reason = !why.isNull() ? why : err.value(0);
    } else {
        s.Result = TLineResult::Failed;
        // A write whose check found a difference prints the check last on
        // standard output; a failed write prints nothing there.
        const bool checkFailed = !changed.isNull() && !out.isEmpty();
        s.Reason = checkFailed ? out.last() : err.value(err.size() - 1);
    }
    --m_running;
    if (m_display)
        m_display->Ended(i);
    StartNext();
}

} // namespace orven::cli
