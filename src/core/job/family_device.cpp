/*
 * Collects the families' own entries by value in one fixed order, then serves lookups by device
 * name and the JSON schema.
 */
#include "family_device.h"

namespace orven {

namespace {

std::vector<TFamilyDeviceInfo> Families(bool schemaOnly)
{
    std::vector<TFamilyDeviceInfo> all;
    // Despite its name, `schemaOnly` widens the list: valid entries stay, and one without devices
    // or Make joins if it has a Schema.
    for (TFamilyDeviceInfo f : {VantaFamilyDevice(), SorelFamilyDevice(), QuillFamilyDevice(), HaldenFamilyDevice(),
                                Assv30FamilyDevice(), TiborFamilyDevice()})
        if (f.Valid() || (schemaOnly && f.Schema))
            all.push_back(std::move(f));
    return all;
}

} // namespace

std::vector<TFamilyDeviceInfo> FamilyDevices() { return Families(false); }

std::vector<TFamilyDeviceInfo> SchemaFamilies() { return Families(true); }

// The result points into `families`, so the caller's list must outlive it.
const TFamilyDeviceInfo* FindFamilyDevice(const std::vector<TFamilyDeviceInfo>& families, const QString& device)
{
    for (const TFamilyDeviceInfo& f : families)
        for (const QString& d : f.Devices)
            if (d.compare(device, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

QJsonObject FamilySchema(const TFamilyDeviceInfo& family)
{
    if (family.Schema)
        return family.Schema();
    // Devices "a" and "b" give the command text `orven-cli read --device a|b --json`.
    return SettingsJsonSchema(
        family.Table, QStringLiteral("orven-cli read --device %1 --json").arg(family.Devices.join(QLatin1Char('|'))));
}

} // namespace orven
