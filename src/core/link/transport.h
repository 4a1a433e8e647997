#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace orven {

// Line settings of a serial port: baud, data bits, parity letter (N, O, E),
// stop bits. Flow control is always off.
struct TLineSettings {
    qint32 Baud = 9600;
    int DataBits = 8;
    char Parity = 'N';
    int StopBits = 1;
    bool operator==(const TLineSettings&) const = default;
};

// The byte pipe under the serial link: a real serial port or pseudo-terminal,
// or an in-process link to a simulated device. Used from one thread at a time.
class ITransport {
public:
    virtual ~ITransport() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Configure(const TLineSettings& settings) = 0;
    // Discards everything received and not yet read, and everything not yet sent.
    virtual void Purge() = 0;
    // Bytes written, or -1 on failure.
    virtual qint64 Write(const QByteArray& data) = 0;
    // Waits up to `ms` for unread data; true when some is there.
    virtual bool WaitForData(int ms) = 0;
    virtual QByteArray Read(qint64 maxBytes) = 0;
    // The device has gone (cable pulled, peer closed); the transport has then
    // closed itself.
    virtual bool Lost() const = 0;
    // 0 after a successful operation.
    virtual int LastError() const = 0;
    virtual QString ErrorString() const = 0;
    // Where the transport reports what happens beside the device's bytes (a
    // network port's negotiation with its server). Nothing by default.
    virtual void SetEventSink(std::function<void(const QString&)>) {}
};

// Why the last open of `port` failed, in the words of the transport that
// tried ("нет такого файла", "соединение отвергнуто"); empty after a
// successful open. Thread-safe.
QString PortOpenFailure(const QString& port);
void NotePortOpenFailure(const QString& port, const QString& why);

// The device side of an in-process link. Implementations are thread-safe.
class IDeviceEndpoint {
public:
    virtual ~IDeviceEndpoint() = default;
    virtual void HostOpened() = 0;
    virtual void HostClosed() = 0;
    virtual void HostLineSettings(const TLineSettings& settings) = 0;
    virtual void FromHost(const QByteArray& data) = 0;
    // Output that is due by `nowMs` (monotonic milliseconds).
    virtual QByteArray TakeDue(qint64 nowMs) = 0;
    // When the next pending output is due, or -1 when nothing is pending.
    virtual qint64 NextDue() const = 0;
    // The device has dropped the link.
    virtual bool Dropped() const = 0;
    // Switched off and on again by hand (a simulated device: its banner comes
    // again). Nothing by default.
    virtual void PowerCycle() {}
};

qint64 MonotonicMs();

using TTransportFactory = std::function<std::unique_ptr<ITransport>()>;

// The ports the program can offer: the system's serial ports, extra device
// paths (pseudo-terminals are never listed by the system), and virtual ports
// served by in-process simulated devices.
class TPortRegistry {
public:
    static TPortRegistry& Instance();
    void AddPath(const QString& path);
    void AddVirtual(const QString& name, std::shared_ptr<IDeviceEndpoint> device);
    void Clear();
    // System ports, then extra paths, then virtual ports, without duplicates.
    QStringList Ports() const;
    // The same with the system's ports as `system` gives them.
    QStringList Ports(const QStringList& system) const;
    // The system's serial ports (asking the system takes a while: tens of ms).
    QStringList SystemPorts() const;
    // Whether `port` is there now: a system port the system lists, a path
    // that leads to a file, a virtual port that is registered. `listed`: the
    // list Ports() gave just before, to spare a second look at the system.
    bool Present(const QString& port, const QStringList* listed = nullptr) const;
    // The port is one whose coming and going the program watches: a system
    // port, a registered path or a virtual port. A path the program was not
    // told of (a pseudo-terminal given directly) is not: its end cannot be
    // told from a pulled cable.
    bool Watched(const QString& port) const;
    std::unique_ptr<ITransport> Create(const QString& port) const;
    std::shared_ptr<IDeviceEndpoint> VirtualDevice(const QString& name) const;
    // Hook for tests and for a system without a port list.
    void SetSystemPortLister(std::function<QStringList()> lister);

private:
    TPortRegistry();
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace orven
