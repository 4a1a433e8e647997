#pragma once
#include "job/job_slot.h"
#include "sorel/sorel_panel_logic.h"
#include <memory>

namespace orven {

// The Read, Write and signal-test buttons of the Sorel panel without a window:
// the jobs each device type runs, started the way the panel starts them.
// What the command line and the tests use. User-interface thread only.
class TSorelSession {
public:
    TSorelSession(TAppCore& app, std::shared_ptr<TSorelPanelLogic> panel);
    ~TSorelSession();

    // "Определить" (without the reboot-wait dialog): waits for the job's end.
    // True when the read reached its end ("Чтение конфигурации завершено
    // успешно" or "Модем не настроен").
    bool Read();
    // "Записать": does nothing (false) before a read; otherwise waits for the
    // job's end. True when the job reported success.
    bool Write();
    // "Проверка сигнала": false when the test may not start.
    bool StartSignal();
    // "Остановить проверку": the cycle under way finishes first.
    void StopSignal();
    // Waits until the signal test has ended.
    void WaitSignal();

    TAppCore& App;
    std::shared_ptr<TSorelPanelLogic> Panel;
    TJobSlot ReadJob;
    TJobSlot WriteJob;
    TJobSlot SignalJob;
};

} // namespace orven
