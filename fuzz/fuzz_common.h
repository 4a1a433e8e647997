#pragma once
// What the fuzz targets share: the entry point (libFuzzer's, or a named
// function that the corpus replay test calls), a reader of the fuzzer's
// bytes, the property check, the Qt application, and a scripted device on the
// in-process link that answers each command with the next reply it was given.
#include "link/transport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace orven::fuzz {

using TTargetFunction = int (*)(const std::uint8_t*, std::size_t);
// Every target linked into this program, by name (the corpus folder's name).
std::map<std::string, TTargetFunction>& Targets();
bool Register(const char* name, TTargetFunction function);

// A property that must hold: prints what broke and aborts, which libFuzzer
// reports as a finding (and saves the input) and the replay test as a crash.
void Require(bool holds, const char* property, const QString& detail = QString());

// The application object the link, the jobs and the text codecs need; made
// once (the replay test has its own).
void EnsureApp();
// No prescribed pauses, and every time-out scaled by `timeoutScale`.
void FastClock(double timeoutScale);

// Takes the fuzzer's bytes piece by piece; past the end everything is 0 or empty.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Flag() { return Byte() & 1; }
    QByteArray Take(std::size_t n);
    QByteArray Rest() { return Take(m_size - m_pos); }
    // The rest cut at `separator` bytes (a doubled separator stands for one).
    QList<QByteArray> Records(char separator);
    std::size_t Left() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The bytes as one character each (the way the link hands replies over).
inline QString Latin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

// A device on the in-process link driven by a script: until the host's first
// command it sends its banner over and over; each command (up to CR) gets the
// next reply, delivered `Chunk` bytes at a time (0: at once); once the
// replies are used up it answers `AfterReplies`, or drops the link when that
// is empty. Thread-safe.
class TScriptedDevice : public IDeviceEndpoint {
public:
    QByteArray Banner;
    QList<QByteArray> Replies;
    QByteArray AfterReplies;
    int Chunk = 0;
    // Drops the link once the last reply has gone out (instead of going quiet).
    bool DropWhenDone = false;

    void HostOpened() override;
    void HostClosed() override {}
    void HostLineSettings(const TLineSettings&) override {}
    void FromHost(const QByteArray& data) override;
    QByteArray TakeDue(qint64 nowMs) override;
    qint64 NextDue() const override;
    bool Dropped() const override;

    QStringList Received() const;

private:
    mutable std::mutex m_lock;
    QByteArray m_partial;
    QByteArray m_out;
    QStringList m_received;
    int m_next = 0;
    bool m_bannerOn = false;
    bool m_commanded = false;
    bool m_dropped = false;
};

} // namespace orven::fuzz

// Defines the target `name`: the body gets `data` and `size`.
#ifdef ORVEN_FUZZ_REPLAY
#define ORVEN_FUZZ_TARGET(name)                                                                   \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size);                   \
    [[maybe_unused]] static const bool kRegistered_##name = orven::fuzz::Register(#name, FuzzTarget_##name);     \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#else
#define ORVEN_FUZZ_TARGET(name)                                                                   \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size);                   \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)           \
    {                                                                                            \
        return FuzzTarget_##name(data, size);                                                    \
    }                                                                                            \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#endif
