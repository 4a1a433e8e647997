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
    QList<QPair<QString, std::shared_ptr<TDeviceModel>>> out;
    for (const auto& [port, kind] : {QPair<const char*, TVantaModel::TKind>{"SIM-Vanta", TVantaModel::Vanta},
                                     QPair<const char*, TVantaModel::TKind>{"SIM-VantaLite", TVantaModel::VantaLite},
                                     QPair<const char*, TVantaModel::TKind>{"SIM-Brill", TVantaModel::Brill}}) {
        auto model = std::make_shared<TVantaModel>(kind);
        model->SetBannerDelay(1500);  // time for the user to see the restart prompt
        out.append({QString::fromLatin1(port), model});
    }
    out.append({QStringLiteral("SIM-Sorel"), std::make_shared<TSorelModel>(TSorelModel::Sorel)});
    out.append({QStringLiteral("SIM-Enfora"), std::make_shared<TSorelModel>(TSorelModel::Enfora)});
    auto firmware = std::make_shared<TAssv30FwModel>();
    firmware->SetBannerDelay(1500);  // time for the user to see the restart prompt
    out.append({QStringLiteral("SIM-ASSV030fw"), firmware});
    auto halden = std::make_shared<THaldenModel>();
    halden->SetBannerDelay(1500);  // time for the user to see the restart prompt
    out.append({QStringLiteral("SIM-Halden"), halden});
    out.append({QStringLiteral("SIM-Quill"), std::make_shared<TQuillModel>()});
    auto core = std::make_shared<TAssv030Model>();
    core->SetBannerDelay(1500);  // time for the user to see the restart prompt
    out.append({QStringLiteral("SIM-ASSV030"), core});
    out.append({QStringLiteral("SIM-Tibor"), MakeTiborDemo()});
    return out;
}

} // namespace orven::sim
