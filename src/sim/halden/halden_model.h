#pragma once
#include "settings_model.h"

namespace orven::sim {

// A Halden radio modem. It answers its queries as "NAME: value" information
// replies, keeps set values in working memory and makes them permanent on
// "AT$SAVE"; a value out of range is answered "ERROR". Opening the port
// restarts it (unsaved values are lost) and it sends one of its two banners.
class THaldenModel : public TSettingsAtModel {
public:
    // `bannerA`: "ORVEN-HALDENA READY", else "ORVEN-HALDEN READY".
    explicit THaldenModel(bool bannerA = true);

    // Settings by command name ("MODE", "BAND", "POWER", "NETKEY", "PORT1",
    // "MDMID", "VERSION"): working memory, and what survives a restart.
    // The query of `name` is answered with this line instead of "NAME: value"
    // (a reply without its prefix, a malformed value). Empty: the normal reply.
    using TSettingsAtModel::SetRawReply;

    QByteArray Banner() const override;
    QStringList KeptNames() const override;

protected:
    void OnCommand(const QString& command) override;

private:
    bool Accepts(const QString& name, const QString& value) const;

    bool m_bannerA;
};

} // namespace orven::sim
