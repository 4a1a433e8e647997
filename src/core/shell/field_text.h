#pragma once
#include <QString>

namespace orven {

// Values of the command line's FIELD=VALUE pairs.

// Decimal digits only (with `sign`, a leading "-" too) that make an int:
// its value in `value`. Anything else (blanks, "+", the empty text) is false.
bool WholeNumberText(const QString& text, int& value, bool sign = false);

// A port given as speed,data bits,parity,stop bits ("19200,8,E,2"): the item
// indexes of the panel's four lists, -1 for each part that has none. True
// when all four have one and, with `speedItems` above 0, the speed is among
// the first `speedItems` items of the speed list.
bool ParsePortText(const QString& value, int& speed, int& bits, int& parity, int& stop, int speedItems = 0);

} // namespace orven
