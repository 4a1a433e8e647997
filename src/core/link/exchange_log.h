#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace orven {

// Where the exchange log's lines go: a file, the window's pane, or nowhere
// (no sink at all). Append may be called from any thread.
class IExchangeSink {
public:
    virtual ~IExchangeSink() = default;
    // Whole log lines, without line ends, in the order they happened.
    virtual void Append(const QStringList& lines) = 0;
    // Whether lines carry the hex column after the text.
    virtual bool WithHex() const { return true; }
    // The end of one recording (a job, a simulator session).
    virtual void Flush() {}
    // Whether each line names the port it was exchanged on (several jobs
    // recording into one sink at once).
    virtual bool TagsSource() const { return false; }
};

// A text file, or the standard error stream for "-". Lines are written
// through at least every kFlushMs and at the end of each recording, so that
// what was logged before a crash is there, without a system call per line.
class TFileExchangeSink : public IExchangeSink {
public:
    // Null, with the reason in `error`, when the file cannot be written.
    static std::shared_ptr<TFileExchangeSink> Open(const QString& path, bool withHex, QString* error = nullptr);
    void Append(const QStringList& lines) override;
    bool WithHex() const override { return m_withHex; }
    void Flush() override;
    bool TagsSource() const override { return m_tagSource; }
    void SetTagSource(bool tag) { m_tagSource = tag; }
    // Why lines could not be written (a full disk, an I/O error), or empty.
    // After the first failure nothing more is tried.
    QString Failure() const;
    // Writes what is held and closes the file; false (see Failure) when not all of it was written.
    bool Close();
    static constexpr qint64 kFlushMs = 200;

private:
    TFileExchangeSink() = default;
    // Under m_lock.
    void Fail();
    void FlushLocked();
    mutable std::mutex m_lock;
    QFile m_file;
    qint64 m_lastFlushMs = 0;
    bool m_withHex = false;
    bool m_tagSource = false;
    QString m_failure;
};

// The sink every new application core starts with (the command line's
// --trace, a benchmark's): null unless set.
void SetDefaultExchangeSink(std::shared_ptr<IExchangeSink> sink);
std::shared_ptr<IExchangeSink> DefaultExchangeSink();

// The record of one job's exchange with a device, or of one session of a
// simulated device: every byte each way with the time since the recording
// began, and the port's events. Secrets are masked before a line is made, in
// the text and in the hex alike. Used by one thread at a time (the serial
// link calls it under its port lock).
//
// A line: milliseconds since the start (for bytes: when the first of them
// was sent or came in), the port in brackets where the sink asks for it, the
// direction ("->" host to device, "<-" device to host, "--" an event), the
// bytes as text with \r, \n, \\ and \xNN escapes, and with the hex column
// " | 41 54 0d". Text is cut into lines
// after each line end and after kBytesPerLine bytes; a block exchange (binary
// packets) is one line per packet in hex, an XMODEM block one line with its
// number and size.
class TExchangeLog {
public:
    // `title` names what is recorded (the port, the device model); `source`
    // is the port each line is tagged with where the sink tags lines.
    TExchangeLog(std::shared_ptr<IExchangeSink> sink, const QString& title, const QString& source = QString());
    ~TExchangeLog();
    TExchangeLog(const TExchangeLog&) = delete;
    TExchangeLog& operator=(const TExchangeLog&) = delete;

    void Event(const QString& text);
    // Stream bytes (AT commands and their answers).
    void Sent(const QByteArray& bytes);
    void Received(const QByteArray& bytes);
    // The end of an answer: what is held of an unfinished line is written.
    void EndReceive();
    // One packet of a block exchange each way.
    void SentBlock(const QByteArray& bytes);
    void ReceivedBlock(const QByteArray& bytes);
    // A value this job knows to be secret; masked wherever it shows.
    void AddSecretValue(const QByteArray& value);

    // Lines one recording writes at most; past it one note, then nothing
    // until the end, where the number left out is given.
    void SetLineLimit(qint64 lines) { m_lineLimit = lines; }
    static constexpr qint64 kDefaultLineLimit = 100000;
    static constexpr int kBytesPerLine = 64;
    // Secret values shorter than this are not looked for on their own (a
    // "0" that switches a PIN off would hide every zero).
    static constexpr int kMinSecretValue = 4;
    // Secret values looked for at most (a console's list of subscribers must
    // not make every line a search for a thousand of them).
    static constexpr int kMaxSecretValues = 32;

    // "линия: 115200 бод, 8N1".
    static QString LineSettingsText(qint32 baud, int dataBits, char parity, int stopBits);

    // The pieces of a line, for tests and for other recorders.
    static QString Escaped(const QByteArray& bytes);
    static QString Hex(const QByteArray& bytes);
    // "XMODEM блок 5, 128 байт, CRC" for a whole XMODEM block, or nothing.
    static QString XmodemBlock(const QByteArray& bytes);
    // The bytes with every secret of a text line hidden: the value after a
    // secret command ("AT$PASSW=...") or after the answer that carries it
    // ("PASSW: ..."), to the end of the line; the value of a secret's item
    // in a list of name=value items ("apn=x,password=...,server1=y"), to the
    // item's end; and every secret value seen before.
    // `open` tells whether a secret's value runs to the end of the line
    // (and on into the next piece of a line cut short).
    QByteArray Masked(const QByteArray& line, bool* open = nullptr);

private:
    enum class TDir { Sent, Received, Event };
    // `atMs`: the line's time on the monotonic clock (-1: now).
    void Line(TDir dir, const QString& text, const QByteArray& hexOf, qint64 atMs = -1);
    void TextLines(TDir dir, const QByteArray& masked, qint64 atMs);
    // Holds bytes of one direction with the time they went or came.
    void Hold(TDir dir, const QByteArray& bytes);
    // Writes the held lines of one direction that have ended (all: every byte held).
    void TakeLines(TDir dir, bool all);
    void FlushHeld();
    void Block(TDir dir, const QByteArray& bytes);
    // Parts of a line, [begin, end) each.
    using TParts = QList<QPair<qsizetype, qsizetype>>;
    // The bytes with the parts (overlapping or not) replaced by the mask;
    // each part is remembered as a secret value where `learn`.
    QByteArray Hide(QByteArray bytes, TParts parts, bool learn);
    QByteArray MaskKnownValues(const QByteArray& bytes);

    std::shared_ptr<IExchangeSink> m_sink;
    QString m_tag;  // " [port]" after the time, or empty
    bool m_withHex = true;
    qint64 m_startMs = 0;
    qint64 m_lineLimit = kDefaultLineLimit;
    qint64 m_lines = 0;
    qint64 m_dropped = 0;
    // Bytes of a line not yet ended, per direction (sent, received).
    struct THeld {
        QByteArray pending;
        // The pieces `pending` was made of, oldest first: their sizes and times.
        QList<QPair<qsizetype, qint64>> pieces;
        bool inSecret = false;  // what comes next of the line is a secret's value
    };
    THeld m_held[2];
    QSet<QByteArray> m_secretValues;
    // The secret commands ("AT$PASSW=") and the answers that carry their
    // values ("PASSW:"), taken when the recording starts.
    struct TSecretRule {
        QByteArray command;
        QByteArray answer;
    };
    QList<TSecretRule> m_rules;
    // The names of secret items in name=value lists ("password").
    QList<QByteArray> m_secretItems;
};

} // namespace orven
