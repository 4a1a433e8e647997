/*
 * Registers fuzz targets by name, aborts on a broken property, scales the clock's waits, cuts
 * fuzzer input into pieces and plays a scripted device. The device's overrides share one output
 * queue under a mutex: each CR-ended command moves the next scripted reply into it, and TakeDue
 * hands the bytes out. Dropped turns true only once that queue is empty, so the last reply still
 * gets out before the link goes.
 */
#include "fuzz_common.h"
#include "clock.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace orven::fuzz {

std::map<std::string, TTargetFunction>& Targets()
{
    // Built on first use, so targets that register from static initialisers find the map ready
    // whatever order the files initialise in.
    static std::map<std::string, TTargetFunction> targets;
    return targets;
}

bool Register(const char* name, TTargetFunction function)
{
    Targets()[name] = function;
    return true;
}

void Require(bool holds, const char* property, const QString& detail)
{
    if (holds)
        return;
    std::fprintf(stderr, "\n*** property broken: %s\n%s\n", property, detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

void EnsureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "orven-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the process
}

void FastClock(double timeoutScale)
{
    Clock::SetPauseScale(0);
    Clock::SetTimeoutScale(timeoutScale);
}

QByteArray TBytes::Take(std::size_t n)
{
    n = std::min(n, m_size - m_pos);
    const QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return out;
}

QList<QByteArray> TBytes::Records(char separator)
{
    // Starts with one empty record, so empty input still gives one; with ';' as separator,
    // "a;;b;c" gives "a;b" and "c".
    QList<QByteArray> out{QByteArray()};
    while (m_pos < m_size) {
        const char c = char(m_data[m_pos++]);
        if (c == separator) {
            if (m_pos < m_size && char(m_data[m_pos]) == separator) {
                ++m_pos;
                out.last() += c;
            } else {
                out.append(QByteArray());
            }
        } else {
            out.last() += c;
        }
    }
    return out;
}

void TScriptedDevice::HostOpened()
{
    std::lock_guard lock(m_lock);
    m_out.clear();
    m_partial.clear();
    // The script position and m_commanded outlive a reopen, so a device that has had a command no
    // longer sends its banner.
    m_bannerOn = !Banner.isEmpty() && !m_commanded;
}

void TScriptedDevice::FromHost(const QByteArray& data)
{
    std::lock_guard lock(m_lock);
    m_bannerOn = false;
    m_commanded = true;
    // A command may arrive in pieces; what follows the last CR waits here for the next call.
    m_partial += data;
    qsizetype cr;
    while ((cr = m_partial.indexOf('\r')) >= 0) {
        m_received << QString::fromLatin1(m_partial.left(cr));
        m_partial.remove(0, cr + 1);
        if (m_next < Replies.size()) {
            m_out += Replies[m_next++];
            if (DropWhenDone && m_next == Replies.size())
                m_dropped = true;
        }
        else if (!AfterReplies.isEmpty())
            m_out += AfterReplies;
        else
            m_dropped = true;
    }
}

QByteArray TScriptedDevice::TakeDue(qint64)
{
    std::lock_guard lock(m_lock);
    if (m_bannerOn)
        return Banner;
    const qsizetype n = Chunk > 0 ? qMin<qsizetype>(Chunk, m_out.size()) : m_out.size();
    const QByteArray out = m_out.left(n);
    m_out.remove(0, n);
    return out;
}

qint64 TScriptedDevice::NextDue() const
{
    std::lock_guard lock(m_lock);
    return (m_bannerOn || !m_out.isEmpty()) ? 0 : -1;
}

bool TScriptedDevice::Dropped() const
{
    std::lock_guard lock(m_lock);
    return m_dropped && m_out.isEmpty();
}

QStringList TScriptedDevice::Received() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

} // namespace orven::fuzz
