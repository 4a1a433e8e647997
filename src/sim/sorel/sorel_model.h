#pragma once
#include "device_model.h"
#include <QList>
#include <QMap>
#include <QPair>
#include <optional>

namespace orven::sim {

// One answer set of the GSM signal test: the information lines of "AT+COPS?",
// "AT+CSQ" and "AT$NETIP?".
struct TSignalSample {
    QString Cops = QStringLiteral("+COPS: 0,0,\"MegaFon\"");
    QString Csq = QStringLiteral("+CSQ: 16,1");
    QString NetIp = QStringLiteral("$NETIP: \"010.020.030.040\"");
};

// A GSM modem that answers the signal test's queries: a fixed sample or a
// series (each "AT+COPS?" starts a cycle and moves to the next sample, the
// last one stays), and optionally falls silent after some cycles.
class TGsmModemModel : public TAtDeviceModel {
public:
    void SetSignal(const QList<TSignalSample>& series);
    // After `cycles` cycles the modem answers nothing more (-1: never).
    void SetSilentAfterCycles(int cycles);
    // Cycles started so far ("AT+COPS?" received).
    int Cycles() const;
    // Information replies begin with this line (an unsolicited report, say)
    // instead of an empty one, so that reply lines 0 and 1 differ: a host that
    // takes the wrong line gets the wrong text. A reply the host reads at line
    // 0 has the information first and this line after it. Empty: the usual
    // empty line, information line, empty line, "OK".
    void SetLeadingLine(const QString& line);

protected:
    // An information reply (under the model lock); `atLineZero` for a reply
    // the host reads at line 0.
    void Info(const QString& value, bool atLineZero = false);
    QString LeadingLine() const { return m_leadingLine; }
    // Answers the signal queries; false when `command` is none of them.
    bool OnSignalCommand(const QString& command);
    // The modem has fallen silent (under the model lock).
    bool Silent() const { return m_silentAfter >= 0 && m_cycles > m_silentAfter; }

private:
    QList<TSignalSample> m_series{TSignalSample{}};
    int m_cycles = 0;
    int m_silentAfter = -1;
    QString m_leadingLine;
};

// The configuration of a Sorel or Enfora 1318 modem.
struct TSorelState {
    int Ipr = 0;             // port speed; 0: automatic (never configured)
    int Format = 3;          // "+ICF" character format 1..6
    int ParityCode = 1;      // "+ICF" parity: 0 odd, 1 even
    QString Apn;
    QString Friends[10];     // server addresses of "$FRIEND" 1..10
    bool FriendOn[10] = {};
    QString Authentication = QStringLiteral("0");  // "%CGPPP"
    QString PadSrc;          // TCP port
    QString PadDst;
    QString Login, Password;  // "%CGPCO"
    QString ModemId;          // "$MDMID"
    QMap<QString, QString> Other;  // every other vendor setting, by command
};

// A Sorel or Enfora 1318 modem. It answers only when the host's line settings
// equal its own speed and character format (an in-process link carries them
// all; over a pseudo-terminal only what the terminal can hold), and at any
// setting while its speed is automatic ("+IPR: 0"). "AT+IPR=" and "AT+ICF="
// change its line after the reply; "AT&F" restores the factory values, "AT&W"
// stores, "AT$RESET" restarts it with its banner. Opening the port does not
// restart it, unless SetBannerOnOpen is on (a user restarting it at once).
class TSorelModel : public TGsmModemModel {
public:
    enum TKind { Sorel, Enfora };
    explicit TSorelModel(TKind kind);

    // Configured at `baud` with the character format `format` (1..6) and the
    // "+ICF" parity code; also stored.
    void SetLine(int baud, int format, int parityCode = 1);
    // Never configured: automatic speed ("+IPR: 0"), answers at any setting.
    void SetNotConfigured();
    void SetImei(const QString& imei);
    QString Imei() const;
    // The working configuration (set: working and stored).
    TSorelState State() const;
    void SetState(const TSorelState& state);
    TSorelState Saved() const;
    // The host's line settings judged by speed alone (a pseudo-terminal).
    void SetSpeedOnly(bool on);
    void SetBannerOnOpen(bool on);
    // The line settings the modem listens at (empty when automatic).
    std::optional<TLineSettings> Line() const;

    static TSorelState Factory();
    QStringList KeptNames() const override;
    QByteArray Banner() const override;
    void HostOpened() override;

protected:
    void OnCommand(const QString& command) override;
    bool AcceptsLine(const TLineSettings& host) const override;

private:
    TKind m_kind;
    QString m_imei;
    TSorelState m_working;
    TSorelState m_saved;
    bool m_speedOnly = false;
    bool m_bannerOnOpen = false;
};

// An ASSV030 adapter with the alternative firmware: a bare "READY" banner after
// its boot delay (SetBannerDelay), "AT$MDMID?", "AT$VZLVERSION", "AT$VZLREAD"
// and "AT$VZLWRITE=", and the signal test's queries.
class TAssv30FwModel : public TGsmModemModel {
public:
    TAssv30FwModel();
    void SetModemId(const QString& id);
    void SetVersion(const QString& version);
    // The "AT$VZLREAD" items in order; setting a name to nothing removes it.
    void SetField(const QString& name, const std::optional<QString>& value);
    QString Field(const QString& name) const;
    QString ReadLine() const;
    // Send this banner instead of "READY" (a wrong device).
    void SetBanner(const QByteArray& banner);
    QStringList KeptNames() const override;
    // The user switches the adapter off and on: it boots (and sends its
    // banner) when the port is next opened, whatever the host does.
    void PowerCycle() override;

    QByteArray Banner() const override;
    // Once spoken to, the adapter keeps running. A host that opens the port
    // and listens is asking the engineer to restart it: the banner comes
    // after the boot delay, as it would from a restarted adapter. A host that
    // speaks before that asked for no restart, and finds it running.
    void HostOpened() override;
    void FromHost(const QByteArray& data) override;

protected:
    void OnCommand(const QString& command) override;

private:
    QString m_id = QStringLiteral("8613900001234567");
    QString m_version = QStringLiteral("2.4.17");
    QList<QPair<QString, QString>> m_fields;
    QByteArray m_banner = "\r\nREADY\r\n";
    bool m_running = false;       // booted and spoken to
    bool m_restartAsked = false;  // opened while running: the restart's banner is due
};

} // namespace orven::sim
