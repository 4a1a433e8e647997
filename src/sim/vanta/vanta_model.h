#pragma once
#include "settings_model.h"

namespace orven::sim {

// A controller of the Vanta family. Which commands it knows depends on its kind
// and firmware version, the way the configurator expects: an unknown command
// is answered "ERROR". Settings written are kept in working memory and survive
// a restart only after "AT$SAVE".
class TVantaModel : public TSettingsAtModel {
public:
    enum TKind { Vanta, VantaLite, VantaL, Brill };
    explicit TVantaModel(TKind kind, const QString& version = QString());

    TKind Kind() const { return m_kind; }
    void SetVersion(const QString& version);
    QString Version() const;
    // Settings by command name ("APN", "PORT1", "SIMPIN"...): working memory,
    // and what the device keeps over a restart.

    QByteArray Banner() const override;
    QStringList KeptNames() const override;

    static QString DefaultVersion(TKind kind);

protected:
    void OnCommand(const QString& command) override;

private:
    bool Knows(const QString& name, bool query) const;
    int Compare() const;  // -1, 0, 1 against the reference version of the kind
    QString Reply(const QString& name) const;

    TKind m_kind;
    QString m_version;
};

} // namespace orven::sim
