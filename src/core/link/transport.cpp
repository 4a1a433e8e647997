/*
 * Moves bytes between the program and a device, either through QSerialPort or through an
 * in-process endpoint, and decides which transport a port name gets. The registry's Create picks
 * the transport; its user then opens and configures it and alternates Write, WaitForData and Read.
 * Both transports here notice a vanished device during those calls, record it in m_lost and count
 * as closed until a later Open. Reasons for failed opens outlive the transport in a process-wide
 * map keyed by port name. That map and the registry are guarded by mutexes; the transports
 * themselves take no lock.
 */
#include "serial_transport.h"
#include "clock.h"
#include "net_transport.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>
#include <QStringList>
#include <QThread>
#include <mutex>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace orven {

qint64 MonotonicMs()
{
    // The clock starts at the first call, so a value means something only against another value
    // from this function, as in the deadlines below.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

// ---- serial ports -------------------------------------------------------------

namespace {

std::mutex g_openFailuresLock;
// Takes no lock itself: the caller must hold g_openFailuresLock for as long as it uses the
// returned reference.
QMap<QString, QString>& OpenFailures()
{
    static QMap<QString, QString> failures;
    return failures;
}

} // namespace

// An empty reason removes the entry, so the map holds only ports whose last noted attempt failed,
// and PortOpenFailure gives an empty string for the rest.
void NotePortOpenFailure(const QString& port, const QString& why)
{
    std::lock_guard lock(g_openFailuresLock);
    if (why.isEmpty())
        OpenFailures().remove(port);
    else
        OpenFailures().insert(port, why);
}

QString PortOpenFailure(const QString& port)
{
    std::lock_guard lock(g_openFailuresLock);
    return OpenFailures().value(port);
}

TSerialTransport::TSerialTransport(const QString& port) : m_name(port)
{
    // A port is opened by the device's real name, so that the lock file that
    // keeps a second program off the port is the same whichever name (a
    // symbolic link or its target) each program was given.
    m_port.setPortName(DevicePath(port));
}

QString TSerialTransport::DevicePath(const QString& port)
{
    // canonicalFilePath is empty for a file that does not exist, so a missing path falls through:
    // "/dev/ttyUSB9" comes back unchanged at the end, while "pts/3" is still tried under /dev.
    if (port.contains(QLatin1Char('/')))
        if (const QString real = QFileInfo(port).canonicalFilePath(); !real.isEmpty())
            return real;
#ifdef Q_OS_UNIX
    // Any other name is a file of the current folder ("halden", as a shell
    // names it) or else, as the serial port lists its ports, one in /dev.
    if (!port.isEmpty() && !port.startsWith(QLatin1Char('/'))) {
        if (const QString here = QFileInfo(port).canonicalFilePath(); !here.isEmpty())
            return here;
        const QString path = QStringLiteral("/dev/") + port;
        const QString real = QFileInfo(path).canonicalFilePath();
        // A name that is not in /dev still gives the /dev path, so the open fails on a definite
        // file name.
        return real.isEmpty() ? path : real;
    }
#endif
    return port;
}

QString TSerialTransport::OpenFailure(const QString& port) { return PortOpenFailure(port); }

QString TSerialTransport::OpenFailureText() const
{
    const QString busy = QStringLiteral("занят другой программой");
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("нет такого файла");
    case QSerialPort::OpenError:
        return busy;
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        // Taken by another program (its lock file, or exclusive use) and
        // refused by the file's rights give the same error; the rights tell.
        const QString name = m_port.portName();  // "pts/3" for /dev/pts/3
        const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
        // access() asks about this process's rights to the file: if reading and writing are both
        // allowed, the refusal must have come from another holder of the port.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
            return QStringLiteral("нет прав доступа");
#endif
        return busy;
    }
    default:
        return QStringLiteral("не открывается как последовательный порт (%1)").arg(m_port.errorString());
    }
}

bool TSerialTransport::Open()
{
    m_lost = false;
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Filed under the name the constructor was given, not the resolved device path, because
        // OpenFailure() is asked with that same name.
        NotePortOpenFailure(m_name, OpenFailureText());
        return false;
    }
    NotePortOpenFailure(m_name, QString());
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void TSerialTransport::Close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool TSerialTransport::IsOpen() const { return m_port.isOpen(); }

bool TSerialTransport::Configure(const TLineSettings& s)
{
    // Each setter stands to the left of && so that it runs even after an earlier one failed; the
    // result is true only if all five succeeded. Values outside the handled ones fall back: data
    // bits other than 7 become 8, stop bits other than 2 become 1, and an unknown parity letter
    // means none.
    bool ok = m_port.setBaudRate(s.Baud);
    ok = m_port.setDataBits(s.DataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8) && ok;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    if (s.Parity == 'O' || s.Parity == 'o')
        parity = QSerialPort::OddParity;
    else if (s.Parity == 'E' || s.Parity == 'e')
        parity = QSerialPort::EvenParity;
    ok = m_port.setParity(parity) && ok;
    ok = m_port.setStopBits(s.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    ok = m_port.setFlowControl(QSerialPort::NoFlowControl) && ok;
    return ok;
}

void TSerialTransport::Purge()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::AllDirections);
    m_port.readAll();
}

// Closes the port as well as setting m_lost, so later reads give nothing and writes give -1 until
// Open() is called again. It judges by the port's current error, which is why callers clear that
// error before the operation they want judged.
void TSerialTransport::CheckLost()
{
    // A device that has gone shows as a resource error, or (a pseudo-terminal
    // whose other side closed) as a read or write error.
    const auto e = m_port.error();
    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError) {
        m_lost = true;
        m_port.close();
    }
}

qint64 TSerialTransport::Write(const QByteArray& data)
{
    if (!m_port.isOpen() || m_lost)
        return -1;
    m_port.clearError();
    qint64 n = m_port.write(data);
    // When the wait fails with bytes still queued, only the part that left is counted: with an
    // empty queue beforehand, 10 bytes of which 4 still wait give 6. The caller can then tell an
    // incomplete send from a full one.
    if (n > 0 && !m_port.waitForBytesWritten(1000) && m_port.bytesToWrite() > 0)
        n = data.size() - m_port.bytesToWrite();
    CheckLost();
    return m_lost ? -1 : n;
}

bool TSerialTransport::WaitForData(int ms)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesAvailable() > 0)
        return true;
    // Waited in slices, so that a job asked to stop leaves the wait soon.
    QElapsedTimer timer;
    timer.start();
    while (!Clock::Interrupted()) {
        // Recomputed each round from the whole time allowed, so the slices together do not stretch
        // the wait beyond ms. With ms at 0 or below, only bytes already buffered count.
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return false;
        m_port.clearError();
        const bool got = m_port.waitForReadyRead(int(qMin<qint64>(left, Clock::kWaitSliceMs)));
        if (got || m_port.bytesAvailable() > 0)
            return true;
        // Checked only after the test for data, so bytes that arrived just before the device went
        // are reported first; closing the port earlier would discard them.
        CheckLost();
        if (!m_port.isOpen())
            return false;
    }
    return false;
}

QByteArray TSerialTransport::Read(qint64 maxBytes)
{
    return m_port.isOpen() ? m_port.read(maxBytes) : QByteArray();
}

int TSerialTransport::LastError() const
{
    const auto e = m_port.error();
    // A time-out is left behind by any wait slice that ran out and is no fault of the port, so it
    // reads as 0.
    return e == QSerialPort::NoError || e == QSerialPort::TimeoutError ? 0 : int(e);
}

// ---- in-process link ------------------------------------------------------------

TSimTransport::TSimTransport(std::shared_ptr<IDeviceEndpoint> device) : m_device(std::move(device)) {}

TSimTransport::~TSimTransport() { Close(); }

bool TSimTransport::Open()
{
    if (m_device->Dropped()) {
        m_error = 2;  // device missing
        return false;
    }
    m_open = true;
    m_lost = false;
    m_error = 0;
    m_buffer.clear();
    m_device->HostOpened();
    return true;
}

// Tells the device only if the link is still open, so a second Close, or the destructor after
// Close, does not call HostClosed twice. A link that Pull has marked lost is already not open and
// gives no HostClosed.
void TSimTransport::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_buffer.clear();
    m_device->HostClosed();
}

bool TSimTransport::Configure(const TLineSettings& settings)
{
    if (!m_open)
        return false;
    m_device->HostLineSettings(settings);
    return true;
}

// Moves the output that is due by now from the device into m_buffer. A dropped device counts as
// lost only once the buffer is empty, so the host can still read what was sent before the drop;
// the Pull after the last byte is taken then marks the loss.
void TSimTransport::Pull()
{
    if (!m_open)
        return;
    m_buffer += m_device->TakeDue(MonotonicMs());
    if (m_device->Dropped() && m_buffer.isEmpty()) {
        m_lost = true;
        m_error = 9;  // resource error
        m_open = false;
    }
}

void TSimTransport::Purge()
{
    // Output already due is fetched first so that it is discarded too; otherwise the next Read
    // would return it as if it were fresh.
    Pull();
    m_buffer.clear();
}

qint64 TSimTransport::Write(const QByteArray& data)
{
    Pull();
    if (!m_open || m_lost)
        return -1;
    m_device->FromHost(data);
    return data.size();
}

bool TSimTransport::WaitForData(int ms)
{
    const qint64 deadline = MonotonicMs() + ms;
    while (true) {
        // Comes before the deadline test, so a wait of 0 ms still polls the device once.
        Pull();
        if (!m_buffer.isEmpty())
            return true;
        if (!m_open)
            return false;
        const qint64 now = MonotonicMs();
        if (now >= deadline || Clock::Interrupted())
            return false;
        const qint64 due = m_device->NextDue();
        // The device's next output is due at a known time; the cap only
        // bounds how late output that another thread arranges is seen.
        const qint64 until = qMin((due >= 0 && due < deadline) ? due : deadline, now + Clock::kWaitSliceMs);
        // With now 1000, deadline 1500 and output due at 1003, the wait is 3 ms if the slice is at
        // least that long. Output already overdue would give zero or a negative time; the minimum
        // of 1 ms keeps the loop from spinning.
        Clock::Wait(int(qMax<qint64>(1, until - now)));
    }
}

QByteArray TSimTransport::Read(qint64 maxBytes)
{
    Pull();
    const QByteArray out = m_buffer.left(maxBytes);
    m_buffer.remove(0, out.size());
    return out;
}

QString TSimTransport::ErrorString() const
{
    return m_error ? QStringLiteral("устройство недоступно") : QString();
}

// ---- port registry ----------------------------------------------------------------

struct TPortRegistry::Impl {
    // Guards the three members below. It is not recursive, so no method may call another locking
    // method while holding it.
    mutable std::mutex mutex;
    QStringList paths;
    QList<QPair<QString, std::shared_ptr<IDeviceEndpoint>>> virtuals;
    std::function<QStringList()> lister;
};

TPortRegistry::TPortRegistry() : d(std::make_shared<Impl>())
{
    // Lists bare names such as "ttyS0" rather than paths, which is the form Present() compares for
    // names without a slash.
    d->lister = [] {
        QStringList names;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names << info.portName();
        return names;
    };
}

TPortRegistry& TPortRegistry::Instance()
{
    static TPortRegistry registry;
    return registry;
}

void TPortRegistry::AddPath(const QString& path)
{
    std::lock_guard lock(d->mutex);
    if (!d->paths.contains(path))
        d->paths << path;
}

void TPortRegistry::AddVirtual(const QString& name, std::shared_ptr<IDeviceEndpoint> device)
{
    std::lock_guard lock(d->mutex);
    for (auto& v : d->virtuals)
        if (v.first == name) {
            // The entry keeps its place in the list. A transport already created for this name
            // goes on with the old device, which it holds by its own shared pointer.
            v.second = std::move(device);
            return;
        }
    d->virtuals.append({name, std::move(device)});
}

// The system port lister is kept; only the added paths and virtual devices go.
void TPortRegistry::Clear()
{
    std::lock_guard lock(d->mutex);
    d->paths.clear();
    d->virtuals.clear();
}

void TPortRegistry::SetSystemPortLister(std::function<QStringList()> lister)
{
    std::lock_guard lock(d->mutex);
    d->lister = std::move(lister);
}

QStringList TPortRegistry::SystemPorts() const
{
    // The lister is copied under the lock but called outside it, so a slow port scan does not
    // block other threads and a lister that uses the registry does not deadlock. An empty lister
    // gives no ports.
    std::function<QStringList()> lister;
    {
        std::lock_guard lock(d->mutex);
        lister = d->lister;
    }
    return lister ? lister() : QStringList();
}

QStringList TPortRegistry::Ports() const { return Ports(SystemPorts()); }

QStringList TPortRegistry::Ports(const QStringList& system) const
{
    // System ports come first, then added paths, then virtual devices; a name found in an earlier
    // group is not repeated.
    QStringList out = system;
    std::lock_guard lock(d->mutex);
    for (const QString& p : d->paths)
        if (!out.contains(p))
            out << p;
    for (const auto& v : d->virtuals)
        if (!out.contains(v.first))
            out << v.first;
    return out;
}

bool TPortRegistry::Present(const QString& port, const QStringList* listed) const
{
    if (port.isEmpty())
        return false;
    if (IsNetPort(port))
        return true;  // its server is asked only when the port opens
    if (VirtualDevice(port))
        return true;
    if (port.contains(QLatin1Char('/')))
        return QFileInfo::exists(port);  // a link to a terminal that has gone is gone too
    // A caller that already has a port list passes it in to spare another system scan.
    return (listed ? *listed : SystemPorts()).contains(port);
}

bool TPortRegistry::Watched(const QString& port) const
{
    if (IsNetPort(port))
        return false;  // a dropped connection is a lost link, never a port gone
    // A non-empty bare name is always watched, but a path only if AddPath registered it:
    // "/dev/pts/4" typed in by hand gives false.
    if (!port.contains(QLatin1Char('/')))
        return !port.isEmpty();
    std::lock_guard lock(d->mutex);
    return d->paths.contains(port);
}

std::shared_ptr<IDeviceEndpoint> TPortRegistry::VirtualDevice(const QString& name) const
{
    std::lock_guard lock(d->mutex);
    for (const auto& v : d->virtuals)
        if (v.first == name)
            return v.second;
    return nullptr;
}

std::unique_ptr<ITransport> TPortRegistry::Create(const QString& port) const
{
    // Virtual devices are looked up first, so one registered under the name of a real or network
    // port takes its place. Any name that matches neither test becomes a serial port, and whether
    // it exists shows only in Open().
    if (auto device = VirtualDevice(port))
        return std::make_unique<TSimTransport>(device);
    if (IsNetPort(port))
        return std::make_unique<TNetTransport>(port);
    return std::make_unique<TSerialTransport>(port);
}

} // namespace orven
