#pragma once
#include "shell/value_guard.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orven {

// One subscriber of the console (one polled meter).
struct TAbonent {
    QString Key;       // 1 to 16777215, decimal
    QString Name;      // at most 16 characters; the console keeps it in Windows-1251
    QString Driver;    // for example "m23x"
    QString DevId;     // the meter's number on the line
    QString Port;      // port-settings string, "9600,8,N,1,10,1000"
    QString Params;    // parameter string, "p=123456h;n=5;a=f;t=10"
    bool operator==(const TAbonent&) const = default;
};

// The console's configuration as the panel keeps it.
struct TConfigTibor {
    static constexpr int kCapacity = 1024;
    QString SerialNumber;
    QString Version;
    QString FreeSpace;  // kilobytes, as the console reports it
    QString SysLog;
    int DriverCount = 0;
    int AbonentCount = 0;
    QStringList DriverNames;   // DriverCount entries
    QList<qint32> DriverSizes; // -1: the console's text is not a number
    QList<TAbonent> Abonents;  // AbonentCount entries
};

// A list longer than the configuration holds.
class TTiborRangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- The three readings of the console's answers ----

// Colon items: the answer cut by the delimited split at ":".
QStringList ColonItems(const QString& answer);
// Named lines: the value after the first ":" of the first line whose name
// (letter case ignored) is `name`, trimmed of blanks and control characters;
// empty when no line has that name.
QString NamedLineValue(const QString& answer, const QString& name);
// The answer with CR LF turned into LF and every "\nOK\n" removed.
QString StripOkLines(const QString& answer);
// The system log from the "AT$SYSLOG" answer.
QString SysLogFromAnswer(const QString& answer);

// Drivers from the "AT$DRVLIST" answer (names cut to 255 characters, size -1
// when not a number). Throws TTiborRangeError beyond the capacity.
void ReadDriverList(const QString& answer, TConfigTibor& config);
// Subscriber keys from the "AT$ABLIST" answer (empty when it names none).
// Throws TTiborRangeError beyond the capacity.
QStringList ReadAbonentKeys(const QString& answer);
// Fills `abonent` from an "AT$ABVIEW" answer that holds "ABONENT:" (false:
// the answer does not, and the subscriber is left as it was). The answer
// holds one character per byte; the name is decoded from Windows-1251.
bool ReadAbonentView(const QString& answer, TAbonent& abonent);

// Windows-1251 bytes held one character per byte, and back.
QString FromWindows1251(const QString& latin1Bytes);
// Empty when `text` cannot be held in Windows-1251; `bad` then gets the first
// character that cannot.
QByteArray ToWindows1251(const QString& text, QString* bad = nullptr);

// ---- Display and dialog rules ----

// The serial number as the panel shows it: an 18-character number loses its
// "-" signs and shows characters 10-11, "-", 12-16 of the rest.
QString ShownSerialNumber(const QString& serial);

// Port settings of a subscriber as the dialog shows them.
struct TPortSettings {
    QString Speed;   // "9600"
    QString Bits;    // "7" or "8"
    QString Parity;  // "None", "Odd", "Even"
    QString Stop;    // "1" or "2"
    int Interval = 10;
    int Timeout = 200;
};
// Reads a port-settings string with the dialog's pattern; false without a match.
bool ParsePortSettings(const QString& text, TPortSettings& out);
QString BuildPortSettings(const TPortSettings& settings);
QString PortSettingsPattern();

// The parameter part of the subscriber dialog.
struct TAbonentParams {
    QString Password;
    QString PasswordType = QStringLiteral("HEX");  // "HEX", "ASCII", "NONE"
    QString Address;
    bool ShowExtra = false;
    int ViewPeriod = 10;
};
// Reads a parameter string into the dialog's fields for the given driver;
// `shown` gives what the dialog showed before (the display period stays when
// the string is empty).
TAbonentParams ReadParams(const QString& params, const QString& driver, const TAbonentParams& shown);
TAbonentParams ReadParams(const QString& params, const QString& driver);
// Builds the parameter string; `warning` gets "Некорректный пароль" when the
// "m23x" password is not 6 characters or a password holds ";", and
// "Некорректный сетевой адрес" when the address holds ";" (result then empty).
QString BuildParams(const TAbonentParams& params, const QString& driver, QString& warning);

// Everything the subscriber dialog holds, as texts.
struct TAbonentForm {
    int Key = 0;
    QString Name;
    QString Driver;
    QString DevId;
    TPortSettings Port;  // an empty list text stands for no selection
    TAbonentParams Params;
};
// The dialog's confirm button: the checks in their order, then the subscriber.
// Returns the first warning text (empty on success).
QString BuildAbonent(const TAbonentForm& form, TAbonent& out);

// Field rules of the subscriber's values and the driver name.
enum class TTiborField { Name, Driver, DevId, Password, Address, DriverName };
TFieldRule TiborFieldRule(TTiborField field);
// Checks a subscriber before it is sent: every field the console takes, the
// name in Windows-1251. Empty when it may be sent, else why not.
QString CheckAbonent(const TAbonent& a);

} // namespace orven
