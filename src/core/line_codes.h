#pragma once
#include <QChar>
#include <QString>

namespace orven {

// Line parameters as indexes of the fixed drop-down lists shared by the panels,
// the meter-type table and the protocols.
qint32 SpeedToIndex(qint32 speed);
qint32 DataBitsToIndex(qint32 bits);
qint32 StopBitsToIndex(qint32 bits);
qint32 ParityToIndex(const QString& parity);

qint32 IndexToSpeed(qint32 index);
qint32 IndexToDataBits(qint32 index);
qint32 IndexToStopBits(qint32 index);
QChar IndexToParity(qint32 index);

constexpr int SpeedCount = 11;

} // namespace orven
