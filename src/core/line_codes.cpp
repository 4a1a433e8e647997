/*
 * Translates line parameters to drop-down positions and back: an unknown value gives -1, and an
 * unknown index gives 0 or a null character, except that IndexToSpeed takes too large an index as
 * the last speed.
 */
#include "line_codes.h"
#include <array>

namespace orven {
namespace {
// A speed's place here is its index (9600 is 5), so reordering or inserting changes what existing
// indexes mean; SpeedCount must grow with the list.
constexpr std::array<qint32, SpeedCount> kSpeeds{300, 600, 1200, 2400, 4800, 9600,
                                                 19200, 38400, 57600, 115200, 230400};
}

qint32 SpeedToIndex(qint32 speed)
{
    for (int i = 0; i < SpeedCount; ++i)
        if (kSpeeds[i] == speed)
            return i;
    return -1;
}

qint32 DataBitsToIndex(qint32 bits) { return bits == 7 ? 0 : bits == 8 ? 1 : -1; }
qint32 StopBitsToIndex(qint32 bits) { return bits == 1 ? 0 : bits == 2 ? 1 : -1; }

qint32 ParityToIndex(const QString& parity)
{
    const QString p = parity.toLower();
    if (p == QLatin1String("n") || p == QLatin1String("none"))
        return 0;
    if (p == QLatin1String("o") || p == QLatin1String("odd"))
        return 1;
    if (p == QLatin1String("e") || p == QLatin1String("even"))
        return 2;
    return -1;
}

qint32 IndexToSpeed(qint32 index)
{
    if (index < 0)
        return 0;
    // Index 11 and above gives 230400, which keeps the read inside the array.
    return kSpeeds[index >= SpeedCount ? SpeedCount - 1 : index];
}

qint32 IndexToDataBits(qint32 index) { return index == 0 ? 7 : index == 1 ? 8 : 0; }
qint32 IndexToStopBits(qint32 index) { return index == 0 ? 1 : index == 1 ? 2 : 0; }

QChar IndexToParity(qint32 index)
{
    switch (index) {
    case 0: return QLatin1Char('n');
    case 1: return QLatin1Char('o');
    case 2: return QLatin1Char('e');
    default: return QChar(0);
    }
}

} // namespace orven
