/*
 * Carries log lines from the job threads to a window through a queue guarded by a mutex. Jobs
 * append to the sink, and a timer on the window's thread takes everything queued and adds it to
 * the text as one batch. Both the queue and the text are limited in length, and the lines lost
 * from either add up in one count shown above the text.
 */
#include "exchange_log_pane.h"
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSaveFile>
#include <QVBoxLayout>

namespace orven {

void TPaneExchangeSink::Append(const QStringList& lines)
{
    std::lock_guard lock(m_lock);
    for (const QString& l : lines)
        m_lines.push_back(l);
    // Trimming follows the whole append, so the newest lines are the ones kept. With a limit of
    // 5000, 4990 lines held and 30 arriving, the 20 oldest go and m_dropped grows by 20.
    while (m_lines.size() > size_t(m_maxLines)) {
        m_lines.pop_front();
        ++m_dropped;
    }
}

QStringList TPaneExchangeSink::Take(qint64& dropped)
{
    std::deque<QString> taken;
    {
        std::lock_guard lock(m_lock);
        // Swapping keeps the lock short: a job waits only for the exchange of two containers, not
        // for the list built below.
        taken.swap(m_lines);
        // Added to the caller's total and then reset, so each lost line is counted once.
        dropped += m_dropped;
        m_dropped = 0;
    }
    QStringList out;
    out.reserve(qsizetype(taken.size()));
    for (QString& l : taken)
        out << std::move(l);
    return out;
}

TfExchangeLog::TfExchangeLog(QWidget* parent, std::shared_ptr<TPaneExchangeSink> sink)
    : QWidget(parent, Qt::Window), m_sink(sink ? std::move(sink) : std::make_shared<TPaneExchangeSink>(kMaxLines))
{
    setWindowTitle(QStringLiteral("Журнал обмена"));
    resize(900, 500);
    auto* column = new QVBoxLayout(this);
    lblDropped = new QLabel(this);
    lblDropped->setObjectName(QStringLiteral("lblDropped"));
    lblDropped->setVisible(false);
    column->addWidget(lblDropped);
    memoLog = new QPlainTextEdit(this);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    memoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLog->setMaximumBlockCount(kMaxLines);
    memoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(memoLog, 1);
    auto* buttons = new QHBoxLayout();
    btnClear = new QPushButton(QStringLiteral("Очистить"), this);
    btnCopy = new QPushButton(QStringLiteral("Копировать"), this);
    btnSave = new QPushButton(QStringLiteral("Сохранить как..."), this);
    for (QPushButton* b : {btnClear, btnCopy, btnSave})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, this, &TfExchangeLog::btnClearClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfExchangeLog::btnCopyClick);
    connect(btnSave, &QPushButton::clicked, this, &TfExchangeLog::btnSaveClick);
    // The jobs never wait for the pane: it takes what they logged in batches.
    m_timer = new QTimer(this);
    m_timer->setInterval(kBatchMs);
    connect(m_timer, &QTimer::timeout, this, &TfExchangeLog::TakeBatch);
    m_timer->start();
    TakeBatch();  // what was logged before the pane was made
}

void TfExchangeLog::TakeBatch()
{
    const qint64 droppedBefore = m_dropped;
    QStringList lines = m_sink->Take(m_dropped);
    // Appending an empty text would still add a blank line, so an empty batch stops here.
    if (lines.isEmpty()) {
        if (m_dropped != droppedBefore)
            ShowDropped();
        return;
    }
    // The text keeps kMaxLines blocks and drops the oldest by itself; they are counted here.
    const qint64 before = qMin<qint64>(m_shown, kMaxLines);
    // Works out how many lines the text is about to push out, taking each line as one block. With
    // 4900 shown and 300 arriving, 4900 + 300 - 5000 gives 200 dropped; for the next 300, `before`
    // is capped at 5000 and all 300 count.
    m_shown += lines.size();
    m_dropped += qMax<qint64>(0, before + lines.size() - kMaxLines);
    memoLog->appendPlainText(lines.join(QLatin1Char('\n')));
    ShowDropped();
}

void TfExchangeLog::ShowDropped()
{
    lblDropped->setVisible(m_dropped > 0);
    if (m_dropped > 0)
        lblDropped->setText(QStringLiteral("Показаны последние %1 строк; более ранние строки (%2) удалены")
                                .arg(kMaxLines)
                                .arg(m_dropped));
}

void TfExchangeLog::btnClearClick()
{
    qint64 ignored = 0;
    // Empties the queue too; otherwise the next batch would bring back lines logged before the
    // clear.
    m_sink->Take(ignored);
    memoLog->clear();
    m_shown = 0;
    m_dropped = 0;
    ShowDropped();
}

void TfExchangeLog::btnCopyClick() { QGuiApplication::clipboard()->setText(memoLog->toPlainText()); }

void TfExchangeLog::btnSaveClick()
{
    QString name = SaveFileNameOverride
                       ? SaveFileNameOverride()
                       : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранение журнала обмена"), QString(),
                                                      QStringLiteral("*.log"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    // "exchange" becomes "exchange.log", while "exchange.txt" keeps its own suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".log");
    QSaveFile file(name);
    QString text;
    if (lblDropped->isVisible())
        text = QStringLiteral("# ") + lblDropped->text() + QLatin1Char('\n');
    text += memoLog->toPlainText() + QLatin1Char('\n');
    // QSaveFile replaces the target only on commit, which runs only if opening and writing
    // succeeded, so a failed save leaves an existing file as it was.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) >= 0 && file.commit();
    if (!ok)
        QMessageBox::critical(this, QStringLiteral("Ошибка"), file.errorString());
}

} // namespace orven
