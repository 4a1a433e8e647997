#pragma once
#include "settings_model.h"

namespace orven::sim {

// A Vzljot ASSV030 core. It answers its queries as "NAME: value" information
// replies (the SIM PIN as "SIMPIN: PIN ENABLED"), keeps set values in working
// memory and makes them permanent on "AT$SAVE"; "AT$PPPCLR" clears the login
// and the password; a value it cannot take is answered "ERROR". Opening the
// port restarts it (unsaved values are lost) and it sends its banner.
class TAssv030Model : public TSettingsAtModel {
public:
    TAssv030Model();

    // Settings by command name ("MDMID", "VERSION", "PROFILE1", "PORT1",
    // "APN", "SERVER1", "KEEPALIVE", "LOGIN", "PASSW", "CTIMEOUT", "SIMPIN"
    // (the state: "ENABLED" or "DISABLED"), "PIN", "ABONENT", "ABONSERVER",
    // "ABONTIME"): working memory, and what survives a restart.
    // The query of `name` is answered with this line instead of "NAME: value"
    // (a reply without its prefix, a malformed value). Empty: the normal reply.
    using TSettingsAtModel::SetRawReply;

    QByteArray Banner() const override;
    QStringList KeptNames() const override;

protected:
    void OnCommand(const QString& command) override;

private:
    bool Accepts(const QString& name, const QString& value) const;
    QString Reply(const QString& name) const;

};

} // namespace orven::sim
