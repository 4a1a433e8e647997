#pragma once
#include "device_model.h"
#include <QMap>

namespace orven::sim {

// A Tibor data-collection console. It announces itself ("ORVEN-TIBOR READY")
// as soon as the port opens, answers the console's "AT$" commands, keeps its
// subscribers (names in Windows-1251) and drivers, and receives driver files
// by XMODEM after "AT$UPLOAD=NAME".
class TTiborModel : public TAtDeviceModel {
public:
    struct TDriver {
        QString Name;
        QString SizeText;  // as the console lists it (normally the size in bytes)
        QByteArray Data;
    };
    struct TSubscriber {
        QByteArray Name;  // Windows-1251 bytes
        QString Driver, DevId, Port, Params;
        bool operator==(const TSubscriber&) const = default;
    };
    // Upload faults.
    struct TUploadFaults {
        bool NoInvitation = false;  // never sends an invitation
        int NakBlock = 0;           // the block (counted from 1) answered NAK ...
        int NakTimes = 0;           // ... this many times before it is taken
        bool EotNeverAcked = false;  // never takes the file nor acknowledges an EOT
        // Takes the file at the first EOT, but this many of its ACKs to an EOT
        // are lost on the line (the sender's resends are answered after them).
        int EotAcksLost = 0;
    };

    TTiborModel();
    QByteArray Banner() const override;
    QStringList KeptNames() const override;

    // Content (thread-safe).
    void SetIdentity(const QString& serial, const QString& version, const QString& freeSpace);
    void AddDriver(const QString& name, const QByteArray& data);
    void SetDriverSizeText(const QString& name, const QString& text);
    QList<TDriver> Drivers() const;
    void SetSubscriber(int key, const TSubscriber& s);
    QMap<int, TSubscriber> Subscribers() const;
    void SetSysLog(const QStringList& lines);

    // Invitation: "C" (CRC mode) or NAK (checksum mode).
    void SetInvitation(char invitation);
    void SetUploadFaults(const TUploadFaults& faults);
    // "AT$ABVIEW" of this subscriber answers without its "ABONENT:" line.
    void SetViewWithoutAbonent(int key);
    // Blocks received during the last upload (resends included), their numbers in order.
    QList<int> BlockNumbers() const;

protected:
    void OnBytes(const QByteArray& data) override;
    void OnCommand(const QString& command) override;

private:
    void UploadBytes();
    void KeepUpload();
    void FinishUpload();

    QString m_serial = QStringLiteral("1234-5678-9012-345");
    QString m_version = QStringLiteral("2.7.1");
    QString m_freeSpace = QStringLiteral("812");
    QList<TDriver> m_drivers;
    QMap<int, TSubscriber> m_subs;
    QStringList m_log;
    int m_current = 0;
    TSubscriber m_working;
    int m_viewWithout = -1;

    char m_invitation = 'C';
    TUploadFaults m_uploadFaults;
    bool m_uploading = false;
    QString m_uploadName;
    QByteArray m_uploadData;
    QByteArray m_in;
    quint8 m_expected = 1;
    int m_blockIndex = 0;  // blocks taken so far
    int m_naksSent = 0;
    bool m_uploadKept = false;
    int m_eotAcksLost = 0;
    QList<int> m_blockNumbers;
};

// A console holding the given number of subscribers (keys 1 to n), for large reads.
std::shared_ptr<TTiborModel> MakeTiborWithSubscribers(int count);
// The demo console: a few drivers and subscribers with Cyrillic names.
std::shared_ptr<TTiborModel> MakeTiborDemo();

} // namespace orven::sim
