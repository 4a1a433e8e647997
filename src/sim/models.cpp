#include "models.h"
#include "assv030/assv030_model.h"
#include "halden/halden_model.h"
#include "quill/quill_model.h"
#include "sorel/sorel_model.h"
#include "tibor/tibor_model.h"
#include "vanta/vanta_model.h"

namespace orven::sim {

std::shared_ptr<TDeviceModel> CreateModel(const QString& name, const QString& banner)
{
    if (name == QLatin1String("generic"))
        return std::make_shared<TGenericModel>(
            (banner.isEmpty() ? QStringLiteral("ORVEN-VANTA READY") : banner).toLatin1() + "\r\n");
    // Vanta family: "vanta", "vanta-lite", "vantal", "brill", optionally with
    // ":VERSION" (for example "vanta:5.3.4724.26034").
    {
        const QString kind = name.section(QLatin1Char(':'), 0, 0);
        const QString version = name.section(QLatin1Char(':'), 1);
        static const QPair<const char*, TVantaModel::TKind> kVanta[] = {
            {"vanta", TVantaModel::Vanta}, {"vanta-lite", TVantaModel::VantaLite},
            {"vantal", TVantaModel::VantaL}, {"brill", TVantaModel::Brill}};
        for (const auto& [n, k] : kVanta)
            if (kind == QLatin1String(n))
                return std::make_shared<TVantaModel>(k, version);
    }
    // Sorel family: the two modems and the ASSV030 alternative firmware.
    if (name == QLatin1String("sorel"))
        return std::make_shared<TSorelModel>(TSorelModel::Sorel);
    if (name == QLatin1String("enfora"))
        return std::make_shared<TSorelModel>(TSorelModel::Enfora);
    if (name == QLatin1String("assv030-fw"))
        return std::make_shared<TAssv30FwModel>();
    // Halden radio modem: "halden" sends "ORVEN-HALDENA READY", "halden-b" "ORVEN-HALDEN READY".
    if (name == QLatin1String("halden") || name == QLatin1String("halden-b"))
        return std::make_shared<THaldenModel>(name == QLatin1String("halden"));
    // The ASSV030 core: "ORVEN-VZLET_ASSV030 READY".
    if (name == QLatin1String("assv030"))
        return std::make_shared<TAssv030Model>();
    // The Quill port switch (binary packets, no banner).
    if (name == QLatin1String("quill"))
        return std::make_shared<TQuillModel>();
    // The Tibor console (demo content).
    if (name == QLatin1String("tibor"))
        return MakeTiborDemo();
    return nullptr;
}

QStringList ModelNames()
{
    return {QStringLiteral("generic"), QStringLiteral("vanta[:VERSION]"), QStringLiteral("vanta-lite[:VERSION]"),
            QStringLiteral("vantal[:VERSION]"), QStringLiteral("brill[:VERSION]"), QStringLiteral("sorel"),
            QStringLiteral("enfora"),          QStringLiteral("assv030-fw"), QStringLiteral("quill"),
            QStringLiteral("halden"),          QStringLiteral("halden-b"), QStringLiteral("tibor"),
            QStringLiteral("assv030")};
}

QList<QPair<QString, std::shared_ptr<TDeviceModel>>> DemoDevices()
{
    // Each port is named after the device-menu entry of the device it serves.
    const auto port = [](const char* menuEntry) { return QStringLiteral("SIM-") + QString::fromUtf8(menuEntry); };
    // Time for the user to see the restart prompt before the banner comes.
    const auto slowBoot = [](std::shared_ptr<TDeviceModel> model) {
        model->SetBannerDelay(1500);
        return model;
    };
    QList<QPair<QString, std::shared_ptr<TDeviceModel>>> out;
    out.append({port("Enfora1318"), std::make_shared<TSorelModel>(TSorelModel::Enfora)});
    out.append({port("ORVEN Sorel"), std::make_shared<TSorelModel>(TSorelModel::Sorel)});
    out.append({port("ORVEN Dorn/Quill"), std::make_shared<TQuillModel>()});
    out.append({port("ORVEN Vanta"), slowBoot(std::make_shared<TVantaModel>(TVantaModel::Vanta))});
    out.append({port("ORVEN VantaLite"), slowBoot(std::make_shared<TVantaModel>(TVantaModel::VantaLite))});
    out.append({port("ORVEN Brill"), slowBoot(std::make_shared<TVantaModel>(TVantaModel::Brill))});
    out.append({port("ORVEN Halden"), slowBoot(std::make_shared<THaldenModel>())});
    out.append({port("Взлет АССВ030 Ядро"), slowBoot(std::make_shared<TAssv030Model>())});
    out.append({port("Взлет АССВ030 Прошивка"), slowBoot(std::make_shared<TAssv30FwModel>())});
    out.append({port("Пульт Tibor"), MakeTiborDemo()});
    return out;
}

} // namespace orven::sim
