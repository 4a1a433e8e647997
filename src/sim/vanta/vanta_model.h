#pragma once
#include "device_model.h"
#include <QMap>

namespace orven::sim {

// A controller of the Vanta family. Which commands it knows depends on its kind
// and firmware version, the way the configurator expects: an unknown command
// is answered "ERROR". Settings written are kept in working memory and survive
// a restart only after "AT$SAVE".
class TVantaModel : public TAtDeviceModel {
public:
    enum TKind { Vanta, VantaLite, VantaL, Brill };
    explicit TVantaModel(TKind kind, const QString& version = QString());

    TKind Kind() const { return m_kind; }
    void SetVersion(const QString& version);
    QString Version() const;
    // Settings by command name ("APN", "PORT1", "SIMPIN"...): working memory,
    // and what the device keeps over a restart.
    QString Value(const QString& name) const;
    QString SavedValue(const QString& name) const;
    void SetValue(const QString& name, const QString& value);  // working and saved
    // The user switches the device off and on: unsaved settings are lost and
    // the banner is sent.
    void PowerCycle();

    QByteArray Banner() const override;
    void HostOpened() override;

    static QString DefaultVersion(TKind kind);

protected:
    void OnCommand(const QString& command) override;

private:
    bool Knows(const QString& name, bool query) const;
    int Compare() const;  // -1, 0, 1 against the reference version of the kind
    QString Reply(const QString& name) const;

    TKind m_kind;
    QString m_version;
    QMap<QString, QString> m_working;
    QMap<QString, QString> m_saved;
};

} // namespace orven::sim
