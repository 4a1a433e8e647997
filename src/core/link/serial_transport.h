#pragma once
#include "transport.h"
#include <QSerialPort>

namespace orven {

// A serial device by name or path (COM3, ttyUSB0, /dev/pts/4). Create it on the
// thread that uses it.
class TSerialTransport : public ITransport {
public:
    explicit TSerialTransport(const QString& port);
    // Why the last Open() of `port` (the name given to the constructor)
    // failed: "нет такого файла", "нет прав доступа", "занят другой
    // программой" or the system's words; empty after a successful open.
    static QString OpenFailure(const QString& port);
    // The device file a port name opens, as the system knows it: a path that
    // exists from the current folder, or else a bare name ("ttyS0", "pts/3")
    // in /dev; links resolved, so that every name of one device gives the same.
    static QString DevicePath(const QString& port);
    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    bool Configure(const TLineSettings& settings) override;
    void Purge() override;
    qint64 Write(const QByteArray& data) override;
    bool WaitForData(int ms) override;
    QByteArray Read(qint64 maxBytes) override;
    bool Lost() const override { return m_lost; }
    int LastError() const override;
    QString ErrorString() const override { return m_port.errorString(); }

private:
    void CheckLost();
    QString OpenFailureText() const;
    QString m_name;
    QSerialPort m_port;
    bool m_lost = false;
};

// The host side of an in-process link to a simulated device; hands the device
// the line settings the host picks.
class TSimTransport : public ITransport {
public:
    explicit TSimTransport(std::shared_ptr<IDeviceEndpoint> device);
    ~TSimTransport() override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool Configure(const TLineSettings& settings) override;
    void Purge() override;
    qint64 Write(const QByteArray& data) override;
    bool WaitForData(int ms) override;
    QByteArray Read(qint64 maxBytes) override;
    bool Lost() const override { return m_lost; }
    int LastError() const override { return m_error; }
    QString ErrorString() const override;

private:
    void Pull();
    std::shared_ptr<IDeviceEndpoint> m_device;
    QByteArray m_buffer;
    bool m_open = false;
    bool m_lost = false;
    int m_error = 0;
};

} // namespace orven
