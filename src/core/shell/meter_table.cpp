/*
 * Holds the line settings of the meter types and writes a port string from them. Build feeds the
 * rows of kMeterRows to AddMeterEntry, which stores them one place further on in the table, since
 * index 0 stays an empty placeholder. BuildMeterPortString takes only the interval and wait time
 * from that table; the other parts come from the caller. The table must be built first, or both
 * times read 0.
 */
#include "meter_table.h"
#include "line_codes.h"

namespace orven {

// Position identifies a meter: counting rows from 0, row n lands at index n + 1, so СПТ-941 in row
// 7 has index 8. A row inserted in the middle shifts every later profile number. The name is no
// key, as СПТ-941 occurs again in row 44. The advanced settings row must stay last, because
// AdvancedIndex is MeterCount - 1 (53 - 1 = 52).
const TMeterRow kMeterRows[52] = {
    {"По умолчанию", 9600, 8, 'n', 1, 200, 5000},
    {"КМ-5 (РМ-5)", 9600, 8, 'n', 1, 200, 5000},
    {"ТЭМ-104", 9600, 8, 'n', 1, 500, 500},
    {"ТЭМ-106", 9600, 8, 'n', 1, 200, 5000},
    {"ВКТ-5", 9600, 8, 'n', 1, 200, 5000},
    {"ВКТ-7", 9600, 8, 'n', 1, 200, 5000},
    {"ТеРОСС", 9600, 8, 'n', 1, 200, 5000},
    {"СПТ-941", 2400, 8, 'n', 1, 200, 5000},
    {"СПТ-942", 2400, 8, 'n', 1, 200, 5000},
    {"СПТ-943", 2400, 8, 'n', 1, 200, 5000},
    {"СПТ-961", 9600, 8, 'n', 1, 200, 5000},
    {"7КТ-Абакан", 2400, 8, 'n', 1, 200, 5000},
    {"MT200DS", 19200, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-010", 19200, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-010М", 19200, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-023", 19200, 8, 'n', 1, 200, 5000},
    {"Взлет ТСРВ-024", 4800, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-026", 4800, 8, 'n', 1, 200, 5000},
    {"Взлет ТСРВ-03Х", 4800, 8, 'n', 1, 200, 5000},
    {"Взлет ТСРВ-042", 9600, 8, 'n', 1, 200, 5000},
    {"Взлет УСРВ-5ХХ ц", 4800, 8, 'n', 1, 200, 5000},
    {"Взлет РСЛ-212", 4800, 8, 'n', 1, 200, 5000},
    {"SA94/2(M)", 2400, 8, 'e', 1, 200, 5000},
    {"SA94/3", 2400, 8, 'e', 1, 200, 5000},
    {"МКТС", 115200, 8, 'n', 1, 200, 5000},
    {"СКМ-2", 9600, 8, 'n', 1, 200, 5000},
    {"Dymetic 5102", 1200, 8, 'n', 1, 200, 5000},
    {"Тепловычислитель ТВ7", 9600, 8, 'n', 1, 200, 5000},
    {"Эльф", 4800, 8, 'n', 1, 200, 5000},
    {"СТУ-1", 9600, 8, 'n', 1, 200, 5000},
    {"Turbo Flou GFG-F", 2400, 8, 'n', 1, 200, 5000},
    {"ЕК260", 9600, 8, 'n', 1, 200, 5000},
    {"ЕК270", 9600, 8, 'n', 1, 200, 5000},
    {"ВКГ-2", 19200, 8, 'n', 1, 200, 5000},
    {"СПГ-741", 2400, 8, 'n', 1, 200, 5000},
    {"СПГ-742", 2400, 8, 'n', 1, 200, 5000},
    {"ТС-215", 9600, 8, 'n', 1, 200, 5000},
    {"Меркурий 230ART", 9600, 8, 'n', 1, 200, 5000},
    {"Пульсар 2М", 9600, 8, 'n', 1, 200, 5000},
    {"Пульсар 10М", 9600, 8, 'n', 1, 200, 5000},
    {"\"ORVEN\" Dorn/Pell", 115200, 8, 'n', 1, 200, 5000},
    {"ИМ2300", 9600, 8, 'n', 1, 200, 5000},
    {"Энергомера СЭ303", 9600, 7, 'e', 1, 200, 5000},
    {"ТЭМ-116", 9600, 8, 'n', 1, 200, 5000},
    {"СПТ-941", 2400, 8, 'n', 1, 200, 5000},
    {"СПТ-944", 9600, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-025", 19200, 8, 'n', 1, 200, 5000},
    {"ПСЧ-4ТМ V23.00.00", 9600, 8, 'n', 1, 200, 5000},
    {"Взлет ТСР-027", 9600, 8, 'n', 1, 200, 5000},
    {"Энергомера CE102М", 9600, 8, 'n', 1, 200, 5000},
    {"Меркурий 206", 9600, 8, 'n', 1, 200, 5000},
    {"Расширенные настройки", 9600, 8, 'n', 1, 200, 5000},
};

// The index is not checked here; the caller must keep it within 0 to 100.
qint32 AddMeterEntry(TSetDevice& table, qint32 index, const TMeterRow& row)
{
    TStructSetDevice& e = table[index];
    e.Name = QString::fromUtf8(row.name);
    e.SpeedIndex = SpeedToIndex(row.speed);
    e.Speed = row.speed;
    e.DataBitsIndex = DataBitsToIndex(row.dataBits);
    e.StopBitsIndex = StopBitsToIndex(row.stopBits);
    e.ParityIndex = ParityToIndex(QString(QLatin1Char(row.parity)));
    e.Interval = row.interval;
    e.WaitTime = row.waitTime;
    return index;
}

// With speed "9600", bits 1, parity 0, stop 0 and meter 3 (ТЭМ-104) the result is
// "9600,8,N,1,500,500". An index outside its list drops the part together with its comma, so bits
// -1 gives "9600,N,1,500,500".
QString BuildMeterPortString(const TMeterTable& meters, const QString& speed, int bits, int parity, int stop,
                             int meter)
{
    static const char* const kBits[] = {"7,", "8,"};
    static const char* const kParity[] = {"N,", "O,", "E,"};
    static const char* const kStop[] = {"1,", "2,"};
    QString s = speed + QLatin1Char(',');
    if (bits >= 0 && bits < 2)
        s += QLatin1String(kBits[bits]);
    if (parity >= 0 && parity < 3)
        s += QLatin1String(kParity[parity]);
    if (stop >= 0 && stop < 2)
        s += QLatin1String(kStop[stop]);
    // An index outside the table's 101 slots falls back to the placeholder, whose interval and
    // wait time are 0.
    if (meter < 0 || meter > 100)
        meter = 0;
    const TStructSetDevice& e = meters.MeterTable[meter];
    return s + QString::number(e.Interval) + QLatin1Char(',') + QString::number(e.WaitTime);
}

} // namespace orven
