#pragma once
// A device that answers each command with exactly the bytes a test gives it,
// in timed pieces, so that every line-end and timing rule can be shown.
#include "device_model.h"
#include <QMap>

namespace orven::test {

struct TPiece {
    int delayMs;  // after the previous piece (or after the command)
    QByteArray bytes;
};

class TScriptedPeer : public sim::TDeviceModel {
public:
    QByteArray BannerText = "ORVEN-VANTA READY\r\n";
    bool Echo = false;
    bool BlockEcho = false;  // raw mode: send every received byte back
    int Opens = 0;
    QMap<QString, QList<TPiece>> Script;

    QByteArray Banner() const override { return BannerText; }
    void HostOpened() override
    {
        {
            std::lock_guard lock(m_lock);
            ++Opens;
        }
        TDeviceModel::HostOpened();
    }

protected:
    void OnBytes(const QByteArray& data) override
    {
        if (BlockEcho) {
            NoteCommand(QString::fromLatin1(data.toHex()));
            Send(data);
            return;
        }
        for (char c : data) {
            if (c != '\r') {
                m_line += c;
                continue;
            }
            const QString command = QString::fromLatin1(m_line);
            m_line.clear();
            if (!NoteCommand(command))
                return;
            if (Echo)
                Send(command.toLatin1() + '\r');
            int at = 0;
            for (const TPiece& p : Script.value(command)) {
                at += p.delayMs;
                Send(p.bytes, at);
            }
        }
    }

private:
    QByteArray m_line;
};

} // namespace orven::test
