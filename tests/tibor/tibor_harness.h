#pragma once
// Shared set-up of the Tibor tests: an application core with a recording view,
// the headless Tibor panel, and the simulated console on an in-process port or
// a pseudo-terminal.
#include "clock.h"
#include "link/transport.h"
#include "pty_server.h"
#include "recording_view.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_model.h"
#include "tibor/tibor_panel_logic.h"
#include <QStringEncoder>
#include <memory>

namespace orven::test {

struct TTiborBench {
    // pty: serve the console on a pseudo-terminal instead of an in-process port.
    explicit TTiborBench(std::shared_ptr<sim::TTiborModel> device, bool pty = false, const QString& port = "SIM-TiborTest")
        : Device(std::move(device)), Panel(std::make_shared<TTiborPanelLogic>(App))
    {
        App.SetView(&View);
        App.SelectedDevice = 9;
        if (pty) {
            Server = std::make_unique<sim::TPtyServer>(Device);
            Server->Start();
            App.Link.SetSelectedPort(Server->Path());
        } else {
            TPortRegistry::Instance().AddVirtual(port, Device);
            App.Link.SetSelectedPort(port);
        }
    }
    ~TTiborBench()
    {
        Panel->Job.Wait();
        App.SetView(nullptr);
    }
    // Commands the console received since the last call.
    QStringList Commands()
    {
        const QStringList all = Device->Received();
        const QStringList out = all.mid(m_seen);
        m_seen = all.size();
        return out;
    }
    QString Status() const { return App.StatusText(); }

    TAppCore App;
    TRecordingView View;
    std::shared_ptr<sim::TTiborModel> Device;
    std::shared_ptr<TTiborPanelLogic> Panel;
    std::unique_ptr<sim::TPtyServer> Server;

private:
    int m_seen = 0;
};

inline QByteArray Cp1251(const QString& text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

// The commands of reading n subscribers with the given keys.
inline QStringList AbonentReads(const QStringList& keys)
{
    QStringList out{"AT$ABLIST"};
    for (const QString& k : keys)
        out << "AT$ABONENT=" + k << "AT$ABLOAD" << "AT$ABVIEW";
    return out;
}

} // namespace orven::test
