/*
 * Ties every row's record member to its panel control, change and invalid flags, write command and
 * read query, so that generic row code can treat the settings alike. A reply enters the record
 * through the function of its query, and the getters and putters of a row then move the value
 * between the record and the panel. HaldenWriteOrder points into the same array that HaldenRows is
 * built from, so the write and the panel share one description of each setting.
 */
#include "halden_rows.h"
#include "shell/refusal_texts.h"
#include "shell/text_rules.h"

namespace orven {

namespace haldenq {

namespace {

// A piece that is a decimal integer, else `fallback`.
qint32 ToInt(const QString& text, qint32 fallback)
{
    // Without the flag, a text that is no number could not be told from a real 0, because toInt
    // returns 0 for both.
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : fallback;
}

// Piece 1 of a reply cut at ":".
QString Value(const QString& reply) { return TDelimitedText(reply, QLatin1Char(':')).Piece(1); }

using R = TSettingsHalden;

} // namespace

const THaldenQuery kModemId{"AT$MDMID?", "MDMID:", [](const QString& r, R& s) { s.ModemId = Value(r); }};
// The nine characters of "VERSION: " are cut off by position, so the reply must begin with them.
// The rest stays whole: "VERSION: 2:1" gives "2:1", where Value would stop at the second colon.
const THaldenQuery kVersion{"AT$VERSION?", "VERSION: ", [](const QString& r, R& s) { s.Version = r.mid(9); }};
const THaldenQuery kPort{"AT$PORT1?", "PORT1: ", [](const QString& r, R& s) { TakeHaldenPort(Value(r), s); }};
const THaldenQuery kMode{"AT$MODE?", "MODE: ", [](const QString& r, R& s) { s.Mode = Value(r); }};
const THaldenQuery kBand{"AT$BAND?", "BAND: ", [](const QString& r, R& s) { s.Band = ToInt(Value(r), -1); }};
// An unreadable power becomes 0, the record's default. The -1 used for the band cannot mark it,
// since -1 lies within the range -16 to 14.
const THaldenQuery kPower{"AT$POWER?", "POWER: ", [](const QString& r, R& s) { s.Power = ToInt(Value(r), 0); }};
const THaldenQuery kKey{"AT$NETKEY?", "NETKEY: ", [](const QString& r, R& s) { s.NetKey = Value(r); }};

} // namespace haldenq

namespace {

using namespace hc;
using R = TSettingsHalden;
using C = THaldenChanges;
using I = THaldenInvalids;
using H = TRowControl;

// A number the device did not give (-1) is none.
template <qint32 R::*M>
QVariant Known(const R& s)
{
    return s.*M >= 0 ? QVariant(s.*M) : QVariant();
}

// The speed alone decides whether there is a port at all, as TakeHaldenPort leaves it at -1 when
// it cannot be read. The parts are joined in the order that function splits them, for example
// 9600,8,N,1.
QVariant PortOf(const R& s)
{
    return s.Speed < 0 ? QVariant()
                       : QVariant(QStringLiteral("%1,%2,%3,%4").arg(s.Speed).arg(s.DataBits).arg(s.Parity).arg(s.StopBits));
}

// An empty variant becomes an empty text without a speed, so the record goes back to having no
// port.
void PutPort(R& s, const QVariant& v) { TakeHaldenPort(v.toString(), s); }

// HaldenWriteOrder picks rows by their position here, so moving or inserting one means changing
// its indexes too. Rows with TRowControl::None are left out of the generic apply; ApplyHaldenField
// handles the writable ones, Meter and Port, through their lists.
const THaldenRow kRows[] = {
    {"ModemId", H::Edit, eImeiHalden, lImeiHalden, &MemberGet<&R::ModemId>},
    {"Version", H::Edit, eVersionHalden, lVersionHalden, &MemberGet<&R::Version>},
    {"Mode", H::ListText, cbModeHalden, lModeHalden, &MemberGet<&R::Mode>, &MemberPut<&R::Mode>, &C::ModeChanged,
     &I::ModeInvalid, "AT$MODE=", "режим работы", &haldenq::kMode, &reason::NoSuchMode, {.ChangeNeedsRead = true}},
    {"Band", H::ListNumber, cbChannelHalden, lChannelHalden, &MemberGet<&R::Band>, &MemberPut<&R::Band>,
     &C::BandChanged, &I::BandInvalid, "AT$BAND=", "диапазон", &haldenq::kBand, &reason::NoSuchBand,
     {.KeepNewWhenSame = true}},
    {"Power", H::Edit, ePowerHalden, lPowerHalden, &MemberGet<&R::Power>, &MemberPut<&R::Power>, &C::PowerChanged,
     &I::PowerInvalid, "AT$POWER=", "мощность излучения", &haldenq::kPower, nullptr, {.UnparsedIsChange = true}},
    {"NetKey", H::Edit, eAccessKeyHalden, lAccessKeyHalden, &MemberGet<&R::NetKey>, &MemberPut<&R::NetKey>,
     &C::KeyChanged, &I::KeyInvalid, "AT$NETKEY=", "ключ доступа к сети", &haldenq::kKey, nullptr,
     {.NotEmpty = true}},
    {"Meter", H::None, sDeviceHalden, -1, &MemberGet<&R::MeterIndex>},
    // The port is the family's own: the meter type and four lists make it.
    {"Port", H::None, -1, Label9, &PortOf, &PutPort, &C::PortChanged, &I::PortInvalid, "AT$PORT1=",
     "настройки интерфейса", &haldenq::kPort},
    {"MeterIndex", H::None, -1, -1, &MemberGet<&R::MeterIndex>},
    {"Speed", H::None, sSpeedHalden, lSpeedHalden, &Known<&R::Speed>},
    {"DataBits", H::None, sBitHalden, lBitHalden, &Known<&R::DataBits>},
    {"StopBits", H::None, sStopBitHalden, lStopBitHalden, &Known<&R::StopBits>},
    {"Parity", H::None, sParityHalden, lParityHalden, &MemberGet<&R::Parity>},
};

} // namespace

const THaldenRows& HaldenRows()
{
    // Built on the first call: a namespace-level object could be constructed before
    // kDefaultSettingsHalden, which is defined in another translation unit.
    static const THaldenRows rows(HaldenSettingTable(), kRows, kDefaultSettingsHalden);
    return rows;
}

std::span<const THaldenRow* const> HaldenWriteOrder()
{
    // Mode, Band, Power, NetKey and Port. Position 6, Meter, is skipped because it has no command
    // of its own; the meter type reaches the device within the port string. The array is static,
    // so the returned span stays valid.
    static const THaldenRow* const order[] = {&kRows[2], &kRows[3], &kRows[4], &kRows[5], &kRows[7]};
    return order;
}

} // namespace orven
