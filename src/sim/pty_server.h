#pragma once
#include "device_model.h"
#include "link/exchange_log.h"
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace orven::sim {

// Serves a device model on a pseudo-terminal: the host opens Path() like any
// serial port. Opening it restarts the device (it sends its banner); the
// model's dropped link closes the terminal, so the host sees the device vanish.
class TPtyServer {
public:
    explicit TPtyServer(std::shared_ptr<TDeviceModel> model);
    ~TPtyServer();
    bool Start(QString* error = nullptr);
    void Stop();
    QString Path() const { return m_path; }
    // Close the terminal now (cable pulled).
    void Pull() { m_pull = true; }
    bool Running() const { return m_running; }
    // Records every session (host open to host close) in `sink`, from the
    // device's side; `blocks`: the model speaks binary packets, one line each.
    // Set before Start().
    void SetExchangeSink(std::shared_ptr<IExchangeSink> sink, const QString& title, bool blocks);

private:
    void Loop();
    std::shared_ptr<TDeviceModel> m_model;
    int m_master = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pull{false};
    std::atomic<bool> m_running{false};
    std::shared_ptr<IExchangeSink> m_sink;
    QString m_title;
    bool m_blocks = false;
};

// A symbolic link to the device side, for hosts that want a fixed path. It
// never removes anything but a link: a stale link to a pseudo-terminal (left
// by an earlier run) is replaced, anything else at the path is refused. On
// Remove() or destruction the link goes only if it is still the one made here.
class TPtyLink {
public:
    TPtyLink() = default;
    ~TPtyLink() { Remove(); }
    TPtyLink(const TPtyLink&) = delete;
    TPtyLink& operator=(const TPtyLink&) = delete;
    bool Make(const QString& target, const QString& path, QString* error = nullptr);
    void Remove();
    // Whether the link made here is still at its path (not removed, not
    // replaced by another run's).
    bool Present() const;

private:
    QByteArray m_path;
    QByteArray m_target;
    unsigned long long m_dev = 0;
    unsigned long long m_ino = 0;
    bool m_made = false;
};

} // namespace orven::sim
