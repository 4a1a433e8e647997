// The console's subscriber table, the preview of the subscriber command and
// the check after it. The console is not a "read, apply, write" device: it
// has no entry for the generic verbs; its own verbs read this table.
#include "tibor_device.h"
#include "job/family_device.h"
#include "job/secrets.h"
#include <QJsonArray>

namespace orven {

namespace {

// The lengths here repeat those of TiborFieldRule, which the dialog's checks use, and CheckAbonent
// tests 16 on its own for the name and the meter number; a change in one place needs the others.
constexpr TFieldRule kNameRule{16, 0, TKeyFilter::Any, TCharset::Windows1251};
constexpr TFieldRule kDevIdRule{16, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kPasswordRule{16, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kAddressRule{15, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kShortRule{16, 0, TKeyFilter::Any, TCharset::Ascii};

// The console's items first, in the order the subscriber command sends them.
constexpr int kItems = 6;
// Row order matters: AbonentItems pairs the first kItems rows with the subscriber's fields by
// index, and ItemTable cuts the table there. The later rows are the parts of the two composed
// strings: Line, Interval and Timeout belong to Port, Password through ViewPeriod to Params. A new
// console item must go among the first rows, with kItems and the values array in AbonentItems
// changed along with it.
const TSettingDesc kAbonentSettings[] = {
    {"Key", "Ключ", nullptr, TSettingKind::Number, {}, false, true,
     "the subscriber's key, 1 to 16777215 (an existing key edits that subscriber)", 0, 16777215},
    {"Name", "Название", nullptr, TSettingKind::Text, kNameRule, false, true,
     "at most 16 characters, sent in Windows-1251"},
    {"Driver", "Драйвер", nullptr, TSettingKind::Text, TFieldRule{}, false, true, "the driver's name, such as m23x"},
    {"DevId", "№ прибора", nullptr, TSettingKind::Text, kDevIdRule, false, true,
     "the meter's number on the line, at most 16 characters"},
    {"Port", "Настройки RS-485", nullptr, TSettingKind::Text, TFieldRule{}, false, false, nullptr},
    {"Params", "Параметры", nullptr, TSettingKind::Text, TFieldRule{}, false, false, nullptr},
    {"Line", "Скорость передачи, биты данных, чётность, стоп биты", nullptr, TSettingKind::Text, kShortRule, false,
     true, "SPEED,BITS,PARITY,STOP such as 9600,8,N,1 (speeds 300 600 1200 2400 4800 9600 19200 38400 57600 "
           "115200; bits 7 or 8; parity N, O or E; stop bits 1 or 2)"},
    {"Interval", "Интервал", nullptr, TSettingKind::Number, {}, false, true, "10 to 200 (10 unless given)", 10, 200},
    {"Timeout", "Время ожидания", nullptr, TSettingKind::Number, {}, false, true,
     "200 to 5000 (1000 unless given)", 200, 5000},
    {"Password", "Пароль администратора", nullptr, TSettingKind::Text, kPasswordRule, true, true,
     "the meter's administrator password (6 characters for m23x)"},
    {"PasswordType", "Тип пароля", nullptr, TSettingKind::Text, kShortRule, false, true,
     "hex, ascii or none (hex unless given)"},
    {"Address", "Сетевой адрес", nullptr, TSettingKind::Text, kAddressRule, false, true,
     "the meter's network address, at most 15 characters"},
    {"ShowExtra", "Показывать дополнительные параметры", nullptr, TSettingKind::Flag, {}, false, true,
     "shows the additional parameters"},
    {"ViewPeriod", "Отображение значений", nullptr, TSettingKind::Number, {}, false, true,
     "the value display period in seconds, 0 to 600 (0 unless given)", 0, 600},
};

// What a read of the configuration shows beside the subscribers: the
// console's identity and free space, and each driver.
constexpr TSettingDesc kConsoleValues[] = {
    {"SerialNumber", "Серийный номер", nullptr, TSettingKind::Text, {}, false, false},
    {"SerialNumberShown", "Серийный номер, как его показывает панель", nullptr, TSettingKind::Text, {}, false, false},
    {"Version", "Версия", nullptr, TSettingKind::Text, {}, false, false},
    {"FreeSpace", "Свободное место, кБ", nullptr, TSettingKind::Number, {}, false, false},
};
// TiborConfigJson reaches these rows by index, 0 for the name and 1 for the size, so their order
// is fixed.
constexpr TSettingDesc kDriverValues[] = {
    {"Name", "Драйвер", nullptr, TSettingKind::Text, {}, false, false},
    {"Size", "Размер", nullptr, TSettingKind::Number, {}, false, false},
};

// The console's items of a subscriber: what a read shows of each.
TSettingTable ItemTable() { return TSettingTable(kAbonentSettings).first(kItems); }

// A table's schema as the items of an array.
QJsonObject ArrayOf(TSettingTable table)
{
    // SettingsJsonSchema makes a whole schema document; the two keys removed next belong to its
    // root and have no place in an items entry.
    QJsonObject item = SettingsJsonSchema(table, QString());
    item.remove(QStringLiteral("$schema"));
    item.remove(QStringLiteral("title"));
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), item}};
}

QString MaskedCommand(const QString& command)
{
    // The parameter string carries the meter's administrator password.
    AddSecretCommand(QStringLiteral("AT$ABPARAMS="));
    return MaskSecrets(command);
}

} // namespace

TSettingTable TiborAbonentTable() { return kAbonentSettings; }

const TSettingDesc* TiborAbonentSetting(const QString& field) { return FindSetting(TiborAbonentTable(), field); }

// Masks item by item so that the rest stays readable: "p=123456h;n=5;a=f" becomes
// "p=****;n=5;a=f". The mask has a fixed length and replaces the type letter too, so neither
// length nor type shows. An empty "p=" is left as it is.
QString MaskedParams(const QString& params)
{
    QStringList items = params.split(QLatin1Char(';'));
    for (QString& item : items)
        if (item.startsWith(QLatin1String("p=")) && item.size() > 2)
            item = QStringLiteral("p=****");
    return items.join(QLatin1Char(';'));
}

// Gives each field twice: Value for showing, with the password masked, and Raw unmasked, for
// comparing. The values array must follow the row order of kAbonentSettings with Params last,
// since the masking picks the last index.
QList<TAbonentItem> AbonentItems(const TAbonent& a)
{
    const QString values[kItems] = {a.Key, a.Name, a.Driver, a.DevId, a.Port, a.Params};
    QList<TAbonentItem> items;
    for (int i = 0; i < kItems; ++i)
        items << TAbonentItem{&kAbonentSettings[i], i == kItems - 1 ? MaskedParams(values[i]) : values[i], values[i]};
    return items;
}

// The key goes first to choose the subscriber, and AT$ABSAVE comes after the last field. The texts
// may hold the administrator password in the clear, so mask them before showing or logging.
QStringList AbonentCommands(const TAbonent& a)
{
    return {QStringLiteral("AT$ABONENT=") + a.Key, QStringLiteral("AT$ABLOAD"),
            QStringLiteral("AT$ABNAME=") + a.Name, QStringLiteral("AT$ABDRIVER=") + a.Driver,
            QStringLiteral("AT$ABDEVID=") + a.DevId, QStringLiteral("AT$ABPORT=") + a.Port,
            QStringLiteral("AT$ABPARAMS=") + a.Params, QStringLiteral("AT$ABSAVE")};
}

const TAbonent* FindAbonent(const TConfigTibor& config, const QString& key)
{
    // Bounded by both the count and the list, which are separate fields. Keys compare as text, so
    // "5" does not find "05"; of equal keys the first wins. The pointer leads into config.Abonents
    // and must not be kept once that list changes.
    for (int i = 0; i < config.AbonentCount && i < config.Abonents.size(); ++i)
        if (config.Abonents[i].Key == key)
            return &config.Abonents[i];
    return nullptr;
}

TWritePreview AbonentPreview(const TAbonent* held, const TAbonent& sent)
{
    TWritePreview preview;
    const QList<TAbonentItem> before = held ? AbonentItems(*held) : QList<TAbonentItem>();
    const QList<TAbonentItem> after = AbonentItems(sent);
    // before is either empty or as long as after, so held must be tested before each use of
    // before[i]. For a new subscriber the old value stays empty.
    for (qsizetype i = 0; i < after.size(); ++i) {
        const TSettingDesc& s = *after[i].Setting;
        preview.Rows << TPreviewRow{QLatin1String(s.Field), QString::fromUtf8(s.Caption),
                                    held ? before[i].Value : QString(), after[i].Value, false, held != nullptr};
    }
    for (const QString& c : AbonentCommands(sent))
        preview.Commands << MaskedCommand(c);
    return preview;
}

TVerifyReport AbonentVerifyReport(const TAbonent& written, const TConfigTibor& reread)
{
    TVerifyReport report;
    report.Ran = true;
    const TAbonent* held = FindAbonent(reread, written.Key);
    const QList<TAbonentItem> w = AbonentItems(written);
    const QList<TAbonentItem> h = held ? AbonentItems(*held) : QList<TAbonentItem>();
    // The key names the subscriber: a subscriber missing from the list
    // differs in every item it was written with.
    for (qsizetype i = 1; i < w.size(); ++i) {
        // Raw is compared and Value reported: a held password "654321" against a written "123456"
        // is found, yet both sides of the mismatch show "p=****". A missing subscriber gives five
        // mismatches, one for each item after the key.
        if (!held || h[i].Raw != w[i].Raw)
            report.Differ << TVerifyMismatch{QLatin1String(w[i].Setting->Field),
                                             QString::fromUtf8(w[i].Setting->Caption), w[i].Value,
                                             held ? h[i].Value : QString(), false};
    }
    return report;
}

QJsonObject TiborConfigJson(const TConfigTibor& c, bool showSecrets)
{
    // Paired by index with kConsoleValues, whose length drives the loop, so a row added there
    // needs a text here at the same place.
    const QString console[] = {c.SerialNumber, ShownSerialNumber(c.SerialNumber), c.Version, c.FreeSpace};
    QJsonObject o;
    for (size_t i = 0; i < std::size(kConsoleValues); ++i)
        o.insert(QLatin1String(kConsoleValues[i].Field), SettingJsonValue(kConsoleValues[i], console[i]));
    QJsonArray drivers;
    for (int i = 0; i < c.DriverCount; ++i) {
        // The default covers a size list shorter than DriverCount. A negative size stands for a
        // text that was no number and is passed on as an empty QVariant, so -1 is not mistaken for
        // a real size.
        const qint32 size = c.DriverSizes.value(i, -1);
        drivers.append(QJsonObject{{QLatin1String(kDriverValues[0].Field), c.DriverNames.value(i)},
                                   {QLatin1String(kDriverValues[1].Field),
                                    SettingJsonValue(kDriverValues[1], size < 0 ? QVariant() : QVariant(size))}});
    }
    o.insert(QStringLiteral("Drivers"), drivers);
    QJsonArray abonents;
    for (int i = 0; i < c.AbonentCount && i < c.Abonents.size(); ++i) {
        QJsonObject a;
        // Field names come from the same rows as ItemTable, which keeps the output in step with
        // TiborConfigSchema. Unless showSecrets is set, the masked Value goes out.
        for (const TAbonentItem& item : AbonentItems(c.Abonents[i]))
            a.insert(QLatin1String(item.Setting->Field),
                     SettingJsonValue(*item.Setting, showSecrets ? item.Raw : item.Value));
        abonents.append(a);
    }
    o.insert(QStringLiteral("Abonents"), abonents);
    return o;
}

QJsonObject TiborConfigSchema()
{
    // The array names have to match the keys TiborConfigJson inserts, "Drivers" and "Abonents";
    // nothing ties them together but the spelling.
    return SettingsJsonSchema(kConsoleValues, QStringLiteral("orven-cli tibor read --json"),
                              {{QStringLiteral("Drivers"), ArrayOf(kDriverValues)},
                               {QStringLiteral("Abonents"), ArrayOf(ItemTable())}});
}

// The console has no "read, apply, write" settings of its own: no entry
// for the generic verbs (its subscribers go through `orven-cli tibor`).
// Its entry names it and its read's schema only.
TFamilyDeviceInfo TiborFamilyDevice()
{
    TFamilyDeviceInfo f;
    f.Family = QStringLiteral("tibor");
    f.Devices = {QStringLiteral("tibor")};
    f.Schema = &TiborConfigSchema;
    return f;
}

} // namespace orven
