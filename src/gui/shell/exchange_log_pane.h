#pragma once
#include "link/exchange_log.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orven {

// The pane's side of the exchange log: jobs append from their threads, the
// pane takes the lines in batches on the user-interface thread. It holds at
// most `maxLines`; older ones are dropped and counted.
class TPaneExchangeSink : public IExchangeSink {
public:
    explicit TPaneExchangeSink(int maxLines) : m_maxLines(maxLines) {}
    void Append(const QStringList& lines) override;
    // The lines since the last call; `dropped` grows by those that never got here.
    QStringList Take(qint64& dropped);

private:
    std::mutex m_lock;
    std::deque<QString> m_lines;
    qint64 m_dropped = 0;
    const int m_maxLines;
};

// "Журнал обмена": the jobs' exchange with the device, live, with the last
// kMaxLines lines; Clear, Copy and Save as a .log text file.
class TfExchangeLog : public QWidget {
    Q_OBJECT
public:
    // Shows what `sink` holds and what comes into it (a sink of its own when none is given).
    explicit TfExchangeLog(QWidget* parent = nullptr, std::shared_ptr<TPaneExchangeSink> sink = nullptr);

    static constexpr int kMaxLines = 5000;
    static constexpr int kBatchMs = 200;
    std::shared_ptr<IExchangeSink> Sink() const { return m_sink; }
    // Lines dropped so far (the oldest), shown above the text.
    qint64 DroppedLines() const { return m_dropped; }
    // Tests answer the save dialog here instead of a person.
    std::function<QString()> SaveFileNameOverride;

    QLabel* lblDropped;
    QPlainTextEdit* memoLog;
    QPushButton* btnClear;
    QPushButton* btnCopy;
    QPushButton* btnSave;

public slots:
    // Shows what the jobs logged since the last batch.
    void TakeBatch();
    void btnClearClick();
    void btnCopyClick();
    void btnSaveClick();

private:
    void ShowDropped();
    std::shared_ptr<TPaneExchangeSink> m_sink;
    QTimer* m_timer;
    qint64 m_shown = 0;    // lines put into the text since the last clear
    qint64 m_dropped = 0;  // lines dropped before they were shown
};

} // namespace orven
