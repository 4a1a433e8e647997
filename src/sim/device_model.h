#pragma once
#include "link/transport.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

namespace orven::sim {

// Faults a simulated device can be told to show.
struct TFaults {
    bool Silent = false;             // sends and answers nothing
    QByteArray GarbageBeforeBanner;  // sent right before the banner
    QString ErrorOn;                 // this command (exactly) is answered "ERROR"
    int ReplyDelayMs = 0;            // delay before every reply
    int DropAfter = -1;              // the link drops after this many commands
    // Hostile devices; each stops when the host closes the port.
    bool FloodLines = false;  // from the first command on: endless lines, never OK or ERROR
    bool FloodBytes = false;  // from the first command on: endless bytes, never a line end
    int DripMs = 0;           // from the host's open: one byte of garbage this often (0: off)
    // Answers a change of this setting (the command's name as the device
    // knows it, such as "APN" for AT$APN=, or "PORT2" for the switch's second
    // port) as done, and silently keeps the old value.
    QString KeepsOld;
};

// A simulated device behind a serial line. The host side (an in-process link or
// a pseudo-terminal server) feeds it what the host sends and collects what is
// due. Restarting it (the host opening the port) makes it send its banner.
class TDeviceModel : public IDeviceEndpoint {
public:
    TDeviceModel();
    ~TDeviceModel() override;

    void HostOpened() override;
    void HostClosed() override;
    void HostLineSettings(const TLineSettings& settings) override;
    void FromHost(const QByteArray& data) override;
    QByteArray TakeDue(qint64 nowMs) override;
    qint64 NextDue() const override;
    bool Dropped() const override;

    // Configuration (thread-safe). A KeepsOld the model does not know ends
    // the program: a test relying on it would test nothing.
    void SetFaults(const TFaults& faults);
    TFaults Faults() const;
    void SetBannerDelay(int ms);
    // Until the host sends its first command the device repeats its banner
    // this often (0: once only), so a host that starts listening late, or
    // purges its input as it starts, still hears it.
    void SetBannerRepeat(int ms);
    // The device's start-up banner, sent after the host opens the port.
    virtual QByteArray Banner() const = 0;
    // The settings whose change this model can answer as done and keep (the
    // fault KeepsOld); none by default.
    virtual QStringList KeptNames() const { return {}; }
    // `name` is one of KeptNames, in any letter case; a command's "+", "$" or
    // "%" is not part of its name.
    bool CanKeep(const QString& name) const;
    // Sends the banner now (as if the user restarted the device).
    void Restart();
    // The user switches the device off and on; a model that keeps settings
    // loses what it had not saved. By default: Restart().
    void PowerCycle() override { Restart(); }
    // Line settings the host picked last.
    TLineSettings HostSettings() const;
    // The device's own time before its answers, in microseconds: for each
    // answer, from the host's bytes that asked for it to its going out (reply
    // delays, an answer held back until the banner, the serving side's own
    // latency). The banner, which nothing asked for, does not count.
    qint64 AnswerTimeUs() const;
    // Every command received, in order.
    QStringList Received() const;
    void ClearReceived();
    // Undo a dropped link (for a model that is reused, e.g. in demo mode).
    void Reconnect();

protected:
    // Bytes from the host, under the model lock.
    virtual void OnBytes(const QByteArray& data) = 0;
    // The line settings the device listens at; data sent at other settings is
    // garbled. Default: any.
    virtual bool AcceptsLine(const TLineSettings&) const { return true; }
    // Queue output, due after the reply delay (under the model lock).
    void Send(const QByteArray& data, int extraDelayMs = 0);
    // Queue the link dropping, after the output queued so far (under the model lock).
    void SendDrop(int extraDelayMs = 0);
    // The fault KeepsOld names the setting `name` (compared as CanKeep does).
    bool KeepsOld(const QString& name) const;
    // Count a command for the drop fault and the log; false when the command
    // gets no answer (the link dropped, or the device floods instead).
    bool NoteCommand(const QString& command);
    // Output of a flooding device, one piece per call (under the model lock).
    QByteArray FloodPiece();
    // Drops the banner that is due and not yet sent, and its repeats (under
    // the model lock).
    void CancelBanner();
    mutable std::recursive_mutex m_lock;
    TFaults m_faults;

private:
    struct TOut {
        qint64 due;
        QByteArray data;
        bool drop = false;    // the link drops here
        bool banner = false;  // the start-up banner
        qint64 askedUs = -1;  // when the host's bytes it answers came; -1: unasked
    };
    std::deque<TOut> m_out;
    void ScheduleBanner(qint64 at);
    int m_bannerDelay = 300;
    int m_bannerRepeat = 1000;
    qint64 m_nextBanner = -1;  // when the banner is sent again; -1: not any more
    bool m_dropped = false;
    bool m_flooding = false;
    qint64 m_nextDrip = -1;  // when the next garbage byte is due; -1: none
    quint64 m_floodCount = 0;
    int m_commands = 0;
    TLineSettings m_settings;
    QStringList m_received;
    qint64 m_askedUs = -1;  // the host's bytes being answered came then
    qint64 m_answerUs = 0;
    qint64 m_answeredUs = 0;  // when the last answer went out
};

// A device that speaks AT commands: a command ends with CR (LF ignored), is
// echoed when echo is on, and is answered in lines.
class TAtDeviceModel : public TDeviceModel {
public:
    void SetEcho(bool on);

protected:
    void OnBytes(const QByteArray& data) override;
    // Answer one command; under the model lock.
    virtual void OnCommand(const QString& command) = 0;
    void ReplyOk();
    void ReplyError();
    // An information reply: empty line, the value, empty line, OK.
    void ReplyInfo(const QString& value);
    void ReplyLines(const QStringList& lines);
    QByteArray Encode(const QString& text) const { return text.toLatin1(); }

private:
    QByteArray m_line;
    bool m_echo = false;
};

// A device that sends a chosen banner and answers "AT" with OK, anything else
// with ERROR.
class TGenericModel : public TAtDeviceModel {
public:
    explicit TGenericModel(QByteArray banner) : m_banner(std::move(banner)) {}
    QByteArray Banner() const override { return m_banner; }

protected:
    void OnCommand(const QString& command) override;

private:
    QByteArray m_banner;
};

} // namespace orven::sim
