#pragma once
// Runs a checked plan: each line through its family's write verb, on a
// thread of its own with its own application core, at most `jobs` at once.
// A line whose thread the system does not give fails with that reason.
// A stop (Ctrl-C) ends every line at its next command; a line already writing
// is let finish.
#include "batch_plan.h"
#include "cli_verbs.h"
#include "job/owner_queue.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QObject>
#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

namespace orven::cli {

enum class TLineResult { Waiting, Written, NothingToWrite, DryRun, Refused, Failed, Stopped };
// The JSON summary's words, which scripts read: "written", "nothing to write",
// "dry run", "refused", "failed", "stopped" ("waiting" while it runs).
QString ResultName(TLineResult r);
// The same in the text summary and on the terminal: "записано", "нечего
// записывать", "пробный запуск", "отказано", "ошибка", "остановлено", "ожидание".
QString ResultText(TLineResult r);

// Where a running line is, as its status texts tell.
enum class TLinePhase { Waiting, Opening, Restart, Reading, Writing, Done };
// As the terminal's board shows it.
QString PhaseText(TLinePhase p);

// One line as it runs and as it ended. The runner owns these; the display
// reads them on the runner's thread.
struct TLineState {
    TPlanLine Line;
    TLinePhase Phase = TLinePhase::Waiting;
    TLineResult Result = TLineResult::Waiting;
    QString Last;          // the last status text
    QStringList Changed;   // the fields the write changed (or would change, in a dry run)
    bool FixedBlockOnly = false;  // the write sent its fixed block and changed no field
    // A dry run's preview: its JSON rows ({Field, Device, New}) and each as
    // "Field «old» -> «new»".
    QJsonArray Changes;
    QStringList Shown;
    QString Reason;        // why it was refused, failed or stopped
    int Commands = 0;      // commands sent so far
    qint64 ElapsedMs = 0;  // run time so far, then the whole
    QElapsedTimer Clock;
};

// What the user sees while the plan runs.
class IBatchDisplay {
public:
    virtual ~IBatchDisplay() = default;
    // Line `i` started, showed a text, or ended.
    virtual void Started(int i) = 0;
    virtual void Event(int i, const QString& text) = 0;
    virtual void Ended(int i) = 0;
    // A message about the whole batch.
    virtual void Notice(const QString& text) = 0;
    // Called a few times a second while lines run.
    virtual void Tick() {}
};

// Lines at once when --jobs is not given: every port of a large bench (a
// USB hub of 16 ports, or two), while each line keeps two threads (its own
// and its job's) and their stacks.
constexpr int kDefaultJobs = 32;

struct TBatchOptions {
    int Jobs = 0;  // at most this many lines at once (0: kDefaultJobs)
    bool DryRun = false;
    bool Verify = false;
};

class TBatchRunner : public QObject {
    Q_OBJECT
public:
    TBatchRunner(const QList<TPlanLine>& lines, const TBatchOptions& options);
    ~TBatchRunner() override;

    const std::vector<TLineState>& Lines() const { return m_lines; }
    void SetDisplay(IBatchDisplay* display) { m_display = display; }

    // Runs every line and returns when each has ended (serving events).
    void Run();
    // Ends every line at its next command, except a line whose write has
    // started; lines not started yet are not started.
    void Stop();
    bool Stopping() const { return m_stopping; }

private:
    struct TShared;
    class TLineThread;
    void StartNext();
    void OnText(int i, const QString& text);
    void OnFinished(int i);
    // From any thread: each command a job sends, and each pause it takes.
    void OnCommand(bool command);

    std::vector<TLineState> m_lines;
    TBatchOptions m_options;
    TVerb m_write;
    IBatchDisplay* m_display = nullptr;
    std::shared_ptr<TShared> m_shared;
    std::vector<TLineThread*> m_threads;
    int m_next = 0;
    int m_running = 0;
    bool m_stopping = false;
    bool m_restartNoted = false;
    // The line threads' texts, handed to this object's thread.
    TOwnerQueue m_calls{this};
};

} // namespace orven::cli
