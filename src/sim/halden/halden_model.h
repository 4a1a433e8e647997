#pragma once
#include "device_model.h"
#include <QMap>

namespace orven::sim {

// A Halden radio modem. It answers its queries as "NAME: value" information
// replies, keeps set values in working memory and makes them permanent on
// "AT$SAVE"; a value out of range is answered "ERROR". Opening the port
// restarts it (unsaved values are lost) and it sends one of its two banners.
class THaldenModel : public TAtDeviceModel {
public:
    // `bannerA`: "ORVEN-HALDENA READY", else "ORVEN-HALDEN READY".
    explicit THaldenModel(bool bannerA = true);

    // Settings by command name ("MODE", "BAND", "POWER", "NETKEY", "PORT1",
    // "MDMID", "VERSION"): working memory, and what survives a restart.
    QString Value(const QString& name) const;
    QString SavedValue(const QString& name) const;
    void SetValue(const QString& name, const QString& value);  // working and saved
    // The query of `name` is answered with this line instead of "NAME: value"
    // (a reply without its prefix, a malformed value). Empty: the normal reply.
    void SetRawReply(const QString& name, const QString& line);
    // The user switches the device off and on.
    void PowerCycle();

    QByteArray Banner() const override;
    void HostOpened() override;

protected:
    void OnCommand(const QString& command) override;

private:
    bool Accepts(const QString& name, const QString& value) const;

    bool m_bannerA;
    QMap<QString, QString> m_working;
    QMap<QString, QString> m_saved;
    QMap<QString, QString> m_raw;
};

} // namespace orven::sim
