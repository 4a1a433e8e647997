#pragma once
#include <QString>
#include <array>

namespace orven {

struct TStructSetDevice {
    QString Name;
    qint32 SpeedIndex = 0;
    qint32 Speed = 0;
    qint32 DataBitsIndex = 0;
    qint32 StopBitsIndex = 0;
    qint32 ParityIndex = 0;
    qint32 Interval = 0;
    qint32 WaitTime = 0;
};

using TSetDevice = std::array<TStructSetDevice, 101>;

// The meter types every panel lists. Item 0 is the lists' placeholder, so a list
// index is a table index; the order is also the profile number a Vanta stores.
struct TMeterTable {
    TSetDevice MeterTable;
    qint32 MeterCount = 0;  // list items, placeholder included

    // Fills the table; onAdd(name) is called for each entry in order (the panels
    // append the name to their meter lists).
    template <typename OnAdd>
    void Build(OnAdd onAdd);
    void Build() { Build([](const QString&) {}); }

    // Index of the "advanced settings" entry (the last one).
    qint32 AdvancedIndex() const { return MeterCount - 1; }
};

struct TMeterRow {
    const char* name;
    qint32 speed, dataBits;
    char parity;
    qint32 stopBits, interval, waitTime;
};
extern const TMeterRow kMeterRows[52];

qint32 AddMeterEntry(TSetDevice& table, qint32 index, const TMeterRow& row);

// The port string the devices take ("9600,8,N,1,200,5000"): the speed text,
// the data-bits, parity and stop-bits list indexes (a list without a
// selection is left out) and the interval and wait time of meter row `meter`.
QString BuildMeterPortString(const TMeterTable& meters, const QString& speed, int bits, int parity, int stop,
                             int meter);

template <typename OnAdd>
void TMeterTable::Build(OnAdd onAdd)
{
    MeterTable = TSetDevice{};
    qint32 index = 0;
    for (const TMeterRow& row : kMeterRows) {
        ++index;
        AddMeterEntry(MeterTable, index, row);
        onAdd(MeterTable[index].Name);
    }
    MeterCount = index + 1;
}

} // namespace orven
