#include "app_core.h"

namespace orven {

TAppCore::TAppCore(QObject* parent) : QObject(parent)
{
    Meters.Build();
    NetworkProfile = LoadNetworkProfile();
}

TAppCore::~TAppCore() = default;

void TAppCore::SetExchangeSink(std::shared_ptr<IExchangeSink> sink)
{
    std::lock_guard lock(m_sinkLock);
    m_exchangeSink = std::move(sink);
}

std::shared_ptr<IExchangeSink> TAppCore::ExchangeSink() const
{
    std::lock_guard lock(m_sinkLock);
    return m_exchangeSink;
}

void TAppCore::SetStatusText(const QString& text)
{
    std::lock_guard lock(m_statusLock);
    m_statusText = text;
}

QString TAppCore::StatusText() const
{
    std::lock_guard lock(m_statusLock);
    return m_statusText;
}

void TAppCore::SetVerifyReport(const TVerifyReport& report)
{
    std::lock_guard lock(m_statusLock);
    m_verify = report;
}

TVerifyReport TAppCore::VerifyReport() const
{
    std::lock_guard lock(m_statusLock);
    return m_verify;
}

void TAppCore::StoreProgress(int maximum, int position)
{
    m_storedMax = maximum;
    m_storedPos = position;
}

void TAppCore::ExtendProgress(int n) { m_storedMax += n; }

void TAppCore::RefreshStatus()
{
    if (m_view)
        m_view->ShowStatusText(StatusText());
}

void TAppCore::RefreshProgress()
{
    const int max = m_storedMax;
    const int pos = m_storedPos;
    if (max == 0 && pos == 0) {
        m_progress = TProgressState{0, 0, true, false};
    } else {
        m_progress.Running = false;
        m_progress.TextVisible = true;
        m_progress.Maximum = max;
        m_progress.Position = qMin(pos, max);
    }
    if (m_view)
        m_view->ShowProgress(m_progress);
}

void TAppCore::AdvanceProgress()
{
    if (m_progress.Position < m_progress.Maximum) {
        ++m_progress.Position;
        if (m_view)
            m_view->ShowProgress(m_progress);
    }
}

void TAppCore::BeginBusy()
{
    // The busy state is one state, not a count: a panel locks itself before its
    // job starts and the job locks it again; one end hands the window back.
    // Only the first begin starts the elapsed time.
    const bool wasBusy = m_busy;
    m_busy = true;
    m_progress.Position = 0;
    if (m_view) {
        m_view->ShowProgress(m_progress);
        if (!wasBusy)
            m_view->BeginBusy();
    }
}

void TAppCore::EndBusy()
{
    // A job may end the busy state twice (a read that keeps the link alive ends
    // it when the read is shown and again when its keep-alive loop stops): the
    // second end leaves the window, and the time it shows, alone.
    if (!m_busy)
        return;
    m_busy = false;
    if (m_view)
        m_view->EndBusy();
}

void TAppCore::CloseWaitDialog()
{
    if (m_view)
        m_view->CloseWaitDialog();
}

} // namespace orven
