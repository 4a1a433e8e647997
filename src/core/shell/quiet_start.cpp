/*
 * Drops Qt's warning about an unset XDG_RUNTIME_DIR and passes other messages to the earlier
 * handler.
 */
#include "quiet_start.h"
#include <QString>
#include <QtGlobal>

namespace orven {

namespace {
QtMessageHandler g_previous = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_previous(type, context, message);
}
} // namespace

void InstallQuietStart()
{
    // A second install would return QuietHandler itself as the previous handler, and it would then
    // call itself without end.
    if (!g_previous)
        g_previous = qInstallMessageHandler(QuietHandler);
}

} // namespace orven
