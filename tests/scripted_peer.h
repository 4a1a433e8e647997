#pragma once
// A device that answers each command with exactly the bytes a test gives it,
// in timed pieces, so that every line-end and timing rule can be shown. The
// test thread sets it up while the device thread (the pseudo-terminal server
// or an in-process link) runs it: everything is kept under the model lock.
#include "device_model.h"
#include <QMap>

namespace orven::test {

struct TPiece {
    int delayMs;  // after the previous piece (or after the command)
    QByteArray bytes;
    bool drop = false;  // the link drops here (cable pulled) instead of sending
};

class TScriptedPeer : public sim::TDeviceModel {
public:
    QByteArray Banner() const override
    {
        std::lock_guard lock(m_lock);
        return m_banner;
    }
    void SetBanner(const QByteArray& banner)
    {
        std::lock_guard lock(m_lock);
        m_banner = banner;
    }
    void SetEcho(bool on)
    {
        std::lock_guard lock(m_lock);
        m_echo = on;
    }
    // Raw mode: send every received byte back.
    void SetBlockEcho(bool on)
    {
        std::lock_guard lock(m_lock);
        m_blockEcho = on;
    }
    // The answer to `command`; no pieces: the command is not answered.
    void SetScript(const QString& command, const QList<TPiece>& pieces)
    {
        std::lock_guard lock(m_lock);
        if (pieces.isEmpty())
            m_script.remove(command);
        else
            m_script[command] = pieces;
    }
    // Sent after the banner each time the host opens the port.
    void SetOnOpen(const QList<TPiece>& pieces)
    {
        std::lock_guard lock(m_lock);
        m_onOpen = pieces;
    }
    int Opens() const
    {
        std::lock_guard lock(m_lock);
        return m_opens;
    }

    void HostOpened() override
    {
        std::lock_guard lock(m_lock);
        ++m_opens;
        TDeviceModel::HostOpened();
        if (!Faults().Silent)
            Play(m_onOpen);
    }

protected:
    void OnBytes(const QByteArray& data) override
    {
        if (m_blockEcho) {
            NoteCommand(QString::fromLatin1(data.toHex()));
            Send(data);
            return;
        }
        for (char c : data) {
            if (c != '\r') {
                m_line += c;
                continue;
            }
            const QByteArray raw = m_line;
            m_line.clear();
            if (!NoteCommand(QString::fromLatin1(raw)))
                continue;
            if (m_echo)
                Send(raw + '\r');
            Play(m_script.value(QString::fromLatin1(raw)));
        }
    }

private:
    void Play(const QList<TPiece>& pieces)
    {
        int at = 0;
        for (const TPiece& p : pieces) {
            at += p.delayMs;
            if (p.drop)
                SendDrop(at);
            else
                Send(p.bytes, at);
        }
    }

    QByteArray m_banner = "ORVEN-VANTA READY\r\n";
    bool m_echo = false;
    bool m_blockEcho = false;
    int m_opens = 0;
    QMap<QString, QList<TPiece>> m_script;
    QList<TPiece> m_onOpen;
    QByteArray m_line;
};

} // namespace orven::test
