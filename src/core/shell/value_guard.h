#pragma once
#include <QString>

namespace orven {

// What a device's command set can carry in a value.
enum class TCharset {
    Ascii,        // AT commands: printable ASCII, 32 to 126
    Windows1251,  // texts the device keeps in Windows-1251 (printable, no control characters)
};

// The characters an edit's key filter lets through.
enum class TKeyFilter {
    Any,     // every printable character
    Digits,  // 0 to 9
    Host,    // Latin letters, digits, "-" and "."
};

// The rule of one field bound for a device or a settings file. Every path a
// value can arrive by (typed, pasted, loaded from a file, given on the command
// line) is judged by CheckFieldValue with the field's rule, so a value is
// taken or refused the same way whichever way it came.
struct TFieldRule {
    int MaxLength = 0;    // most characters (0: no limit)
    int ExactLength = 0;  // exactly this many characters when not empty (0: any)
    TKeyFilter Keys = TKeyFilter::Any;
    TCharset Charset = TCharset::Ascii;
};

// Empty when `text` may be sent or saved as it is; otherwise why not, in the
// window's words (Russian): "не более 32 символов", "только цифры",
// "символ «…» не передаётся устройству". Nothing is ever cut or replaced: a
// value is taken whole or refused.
// FieldValueReason names the character the device cannot take, unless the
// value is a secret; CheckFieldValue never names one (it does not know
// whether the value is a secret).
QString FieldValueReason(const TFieldRule& rule, const QString& text, bool secret = false);
QString CheckFieldValue(const TFieldRule& rule, const QString& text);
inline bool FieldValueAllowed(const TFieldRule& rule, const QString& text)
{
    return CheckFieldValue(rule, text).isEmpty();
}

// A SIM or SMS PIN the panels refuse: not four characters, or the code the
// devices keep for themselves.
inline bool PinRefused(const QString& pin) { return pin.size() != 4 || pin == QLatin1String("7394"); }

// True when every character of `text` is printable ASCII (32 to 126).
bool IsPrintableAscii(const QString& text);
// True when `text` encodes to Windows-1251 without loss and holds no control character.
bool IsPrintableWindows1251(const QString& text);

} // namespace orven
