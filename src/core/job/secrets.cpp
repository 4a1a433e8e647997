#include "secrets.h"
#include <QStringList>
#include <mutex>

namespace orven {
namespace {
std::mutex g_lock;
QStringList& Prefixes()
{
    // Every family's secret commands are known from the start, so that the
    // exchange log masks them whatever ran before (a simulated device too).
    static QStringList prefixes{QStringLiteral("AT$PASSW="),  QStringLiteral("AT$SIMPIN="),
                                QStringLiteral("AT$SMSPIN="), QStringLiteral("AT%CGPCO="),
                                QStringLiteral("AT$NETKEY="), QStringLiteral("AT$ABPARAMS=")};
    return prefixes;
}
}

void AddSecretCommand(const QString& prefix)
{
    std::lock_guard lock(g_lock);
    if (!Prefixes().contains(prefix))
        Prefixes() << prefix;
}

QStringList SecretCommands()
{
    std::lock_guard lock(g_lock);
    return Prefixes();
}

QStringList SecretItemNames()
{
    return {QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pwd"), QStringLiteral("pin")};
}

QString MaskSecrets(const QString& text)
{
    std::lock_guard lock(g_lock);
    QString out = text;
    for (const QString& prefix : Prefixes()) {
        int from = 0;
        while ((from = out.indexOf(prefix, from, Qt::CaseInsensitive)) >= 0) {
            // A secret is the last thing of a text it appears in (the failed
            // command ends the status text), and it may hold anything: every
            // character after the prefix is hidden, line breaks included.
            const int start = from + prefix.size();
            if (start < out.size())
                out.replace(start, out.size() - start, QStringLiteral("****"));
            from = start;
        }
    }
    return out;
}

} // namespace orven
