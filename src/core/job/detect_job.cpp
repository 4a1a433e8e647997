/*
 * Locks the panel, opens the port and waits for a banner; a failed step falls through to the same
 * signal and clean-up.
 */
#include "detect_job.h"

namespace orven {

void TDetectJob::Execute()
{
    Sync([this] { Panel->LockPanel(); });
    SetProgress(0, 0);
    ShowStatus("Ожидание соединения с com портом...");
    int code = 0;
    if (!App.Link.ConnectPort()) {
        CloseWaitDialog();
        ShowStatus("Соединение с COM портом не удалось");
    } else {
        App.Link.ConfigPort(115200, 8, 1, QLatin1Char('N'));
        if (WaitForDevice(m_attempts))
            code = App.DetectedDevice();
    }
    // Still 0 after an interrupted wait, even if a banner was already recognised.
    emit Detected(code);
    CleanUp();
}

} // namespace orven
