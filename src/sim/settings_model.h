#pragma once
#include "device_model.h"
#include <QMap>

namespace orven::sim {

// An AT device that keeps its settings by command name: set values go to
// working memory, what survives a restart is saved apart. Opening the port
// restarts the device, and a restart loses what was not saved.
class TSettingsAtModel : public TAtDeviceModel {
public:
    // Working memory, and what survives a restart.
    QString Value(const QString& name) const;
    QString SavedValue(const QString& name) const;
    void SetValue(const QString& name, const QString& value);  // working and saved
    // The user switches the device off and on: unsaved settings are lost and
    // the banner is sent.
    void PowerCycle() override;

    void HostOpened() override;

protected:
    // The query of `name` is answered with this line instead of its normal
    // reply (a reply without its prefix, a malformed value). Empty: the
    // normal reply. A model that offers it answers from m_raw first.
    void SetRawReply(const QString& name, const QString& line);

    // A command "AT$NAME", "AT$NAME?" or "AT$NAME=value" taken apart (the
    // name in capitals).
    struct TAtCommand {
        QString Name;
        QString Value;
        bool Query = false;  // "AT$NAME?"
        bool Set = false;    // "AT$NAME=value"
    };
    // Answers "AT" with OK and anything not starting with "AT$" with ERROR
    // (false for both); else the command's parts.
    bool ParseCommand(const QString& command, TAtCommand& out);

    QMap<QString, QString> m_working;
    QMap<QString, QString> m_saved;
    QMap<QString, QString> m_raw;

private:
    void LoseUnsaved();
};

} // namespace orven::sim
