/*
 * Plays the settings dialogue of a modem core. OnCommand takes a parsed command and answers a
 * query, runs an action or stores a new value, with Accepts deciding which values pass. Changes go
 * to the working map and reach the saved map on SAVE. Each parsed command ends in one reply call.
 */
#include "assv030_model.h"
#include <QRegularExpression>

namespace orven::sim {

namespace {

// Both limits are inclusive. Capping the text at five digits keeps toInt from overflowing, and
// signs, blanks and empty text fail the pattern. Leading zeros pass, and the text is stored as
// typed.
bool Number(const QString& value, int low, int high)
{
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,5}$"));
    if (!kDigits.match(value).hasMatch())
        return false;
    const int v = value.toInt();
    return v >= low && v <= high;
}

// Accepts ASCII 32 to 126. Empty text passes, so callers that need a value test for that
// themselves.
bool Printable(const QString& value, int most)
{
    if (value.size() > most)
        return false;
    for (QChar c : value)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

} // namespace

TAssv030Model::TAssv030Model()
{
    m_saved = {
        {"MDMID", "30012345"},
        {"VERSION", "ASSV030:v2.:1.:07"},
        {"PROFILE1", "11"},
        {"PORT1", "9600,8,N,1,200,5000"},
        {"APN", "internet.mts.ru"},
        {"SERVER1", "91.203.44.10"},
        {"KEEPALIVE", "60"},
        {"LOGIN", "mts"},
        {"PASSW", "mts-pass"},
        {"CTIMEOUT", "10"},
        {"SIMPIN", "DISABLED"},
        {"PIN", ""},
        {"ABONENT", "+70001112233"},
        {"ABONSERVER", "192.168.1.5"},
        {"ABONTIME", "10"},
    };
    m_working = m_saved;
}

QByteArray TAssv030Model::Banner() const { return "\r\nORVEN-VZLET_ASSV030 READY\r\n"; }

QStringList TAssv030Model::KeptNames() const
{
    std::lock_guard lock(m_lock);
    QStringList names = m_saved.keys();
    // VERSION cannot be set: Accepts has no rule for it and refuses it.
    names.removeOne(QStringLiteral("VERSION"));
    names.removeOne(QStringLiteral("PIN"));  // set through SIMPIN
    return names;
}

// Checks the text alone and changes nothing. A name without a rule, PIN included, falls through to
// false.
bool TAssv030Model::Accepts(const QString& name, const QString& value) const
{
    if (name == QLatin1String("MDMID"))
        return !value.isEmpty() && Printable(value, 8);
    if (name == QLatin1String("APN") || name == QLatin1String("SERVER1"))
        return !value.isEmpty() && Printable(value, 64);
    if (name == QLatin1String("LOGIN") || name == QLatin1String("PASSW"))
        return !value.isEmpty() && Printable(value, 64);
    if (name == QLatin1String("KEEPALIVE"))
        return Number(value, 0, 65535);
    if (name == QLatin1String("CTIMEOUT"))
        return Number(value, 1, 65535);
    if (name == QLatin1String("ABONTIME"))
        return Number(value, 2, 30);
    // A lone "0" switches the PIN off, whereas "0000" is taken as a PIN.
    if (name == QLatin1String("SIMPIN"))
        return value == QLatin1String("0") || (value.size() == 4 && Printable(value, 4));
    if (name == QLatin1String("PROFILE1"))
        return Number(value, 0, 99);
    // Checks the shape of the six fields, such as "9600,8,N,1,200,5000", without limiting the size
    // of the numbers.
    if (name == QLatin1String("PORT1")) {
        static const QRegularExpression kPort(QStringLiteral("^[0-9]+,[78],[NOE],[12],[0-9]+,[0-9]+$"));
        return kPort.match(value).hasMatch();
    }
    // The whole pattern is optional, so an empty value is accepted and clears the number.
    // ABONSERVER works the same way.
    if (name == QLatin1String("ABONENT")) {
        static const QRegularExpression kPhone(QStringLiteral("^(\\+7[0-9]{10})?$"));
        return kPhone.match(value).hasMatch();
    }
    if (name == QLatin1String("ABONSERVER")) {
        static const QRegularExpression kAddress(QStringLiteral("^([0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})?$"));
        return kAddress.match(value).hasMatch();
    }
    return false;
}

// Reads working memory, so a change shows in queries before it is saved.
QString TAssv030Model::Reply(const QString& name) const
{
    if (name == QLatin1String("SIMPIN"))
        return QStringLiteral("SIMPIN: PIN ") + m_working.value(name);
    // An empty value is answered without the blank ("PASSW:").
    const QString value = m_working.value(name);
    return value.isEmpty() ? name + QLatin1Char(':') : name + QStringLiteral(": ") + value;
}

void TAssv030Model::OnCommand(const QString& command)
{
    TAtCommand at;
    if (!ParseCommand(command, at))
        return;
    const QString& name = at.Name;
    if (at.Query) {
        // A raw reply comes first, so it also works for names that would otherwise get an error.
        // PIN is such a name: its digits are not read back, just the state through SIMPIN.
        if (m_raw.contains(name))
            ReplyInfo(m_raw.value(name));
        else if (m_working.contains(name) && name != QLatin1String("PIN"))
            ReplyInfo(Reply(name));
        else
            ReplyError();
        return;
    }
    if (!at.Set) {
        if (name == QLatin1String("SAVE")) {
            m_saved = m_working;
            ReplyOk();
        } else if (name == QLatin1String("PPPCLR")) {
            // Accepts refuses an empty login or password, so this command is the way to blank
            // them. The saved copies stay until SAVE.
            m_working[QStringLiteral("LOGIN")].clear();
            m_working[QStringLiteral("PASSW")].clear();
            ReplyOk();
        } else {
            ReplyError();
        }
        return;
    }
    const QString& value = at.Value;
    // The check comes before KeepsOld, so an invalid value gets an error even for a setting that
    // would keep its old value.
    if (!Accepts(name, value)) {
        ReplyError();
        return;
    }
    // A device that answers the change as done and keeps the old value.
    if (KeepsOld(name)) {
        ReplyOk();
        return;
    }
    // One command writes two entries: "1234" stores ENABLED and the PIN 1234, "0" stores DISABLED
    // and an empty PIN. Storing the value under SIMPIN directly would make Reply give out the PIN
    // instead of the state.
    if (name == QLatin1String("SIMPIN")) {
        const bool off = value == QLatin1String("0");
        m_working[QStringLiteral("SIMPIN")] = off ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
        m_working[QStringLiteral("PIN")] = off ? QString() : value;
    } else {
        m_working[name] = value;
    }
    ReplyOk();
}

} // namespace orven::sim
