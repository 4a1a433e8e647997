#include "secrets.h"
#include <QStringList>
#include <mutex>

namespace orven {
namespace {
std::mutex g_lock;
QStringList& Prefixes()
{
    static QStringList prefixes{QStringLiteral("AT$PASSW="), QStringLiteral("AT$SIMPIN="),
                                QStringLiteral("AT$SMSPIN=")};
    return prefixes;
}
}

void AddSecretCommand(const QString& prefix)
{
    std::lock_guard lock(g_lock);
    if (!Prefixes().contains(prefix))
        Prefixes() << prefix;
}

QString MaskSecrets(const QString& text)
{
    std::lock_guard lock(g_lock);
    QString out = text;
    for (const QString& prefix : Prefixes()) {
        int from = 0;
        while ((from = out.indexOf(prefix, from, Qt::CaseInsensitive)) >= 0) {
            const int start = from + prefix.size();
            int end = start;
            while (end < out.size() && out[end] != QLatin1Char('\r') && out[end] != QLatin1Char('\n'))
                ++end;
            if (end > start)
                out.replace(start, end - start, QStringLiteral("****"));
            from = start;
        }
    }
    return out;
}

} // namespace orven
