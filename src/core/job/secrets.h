#pragma once
#include <QString>
#include <QStringList>

namespace orven {

// Commands whose value is a secret (passwords, PINs). A family adds its own.
void AddSecretCommand(const QString& prefix);
// Every "<secret prefix><value>" in `text` with the value (to the end of its
// line: a value may hold blanks) replaced by "****".
QString MaskSecrets(const QString& text);
// The commands whose value is a secret, as registered so far.
QStringList SecretCommands();
// The names under which a device lists a secret among name=value items (the
// ASSV030 firmware's "AT$VZLREAD" reply: "apn=...,password=...,server1=..."),
// besides the names of the secret commands, which count as such names too.
QStringList SecretItemNames();

} // namespace orven
