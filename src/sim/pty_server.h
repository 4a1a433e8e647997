#pragma once
#include "device_model.h"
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

private:
    void Loop();
    std::shared_ptr<TDeviceModel> m_model;
    int m_master = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pull{false};
    std::atomic<bool> m_running{false};
};

} // namespace orven::sim
