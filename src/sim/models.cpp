#include "models.h"

namespace orven::sim {

std::shared_ptr<TDeviceModel> CreateModel(const QString& name, const QString& banner)
{
    if (name == QLatin1String("generic"))
        return std::make_shared<TGenericModel>(
            (banner.isEmpty() ? QStringLiteral("ORVEN-VANTA READY") : banner).toLatin1() + "\r\n");
    return nullptr;
}

QStringList ModelNames() { return {QStringLiteral("generic")}; }

QList<QPair<QString, std::shared_ptr<TDeviceModel>>> DemoDevices()
{
    QList<QPair<QString, std::shared_ptr<TDeviceModel>>> out;
    return out;
}

} // namespace orven::sim
