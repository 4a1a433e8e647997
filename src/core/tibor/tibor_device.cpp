// The console's subscriber table, the preview of the subscriber command and
// the check after it. The console is not a "read, apply, write" device: it
// has no entry for the generic verbs; its own verbs read this table.
#include "tibor_device.h"
#include "job/family_device.h"
#include "job/secrets.h"

namespace orven {

namespace {

constexpr TFieldRule kNameRule{16, 0, TKeyFilter::Any, TCharset::Windows1251};
constexpr TFieldRule kDevIdRule{16, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kPasswordRule{16, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kAddressRule{15, 0, TKeyFilter::Any, TCharset::Ascii};
constexpr TFieldRule kShortRule{16, 0, TKeyFilter::Any, TCharset::Ascii};

// The console's items first, in the order the subscriber command sends them.
constexpr int kItems = 6;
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

QString MaskedCommand(const QString& command)
{
    // The parameter string carries the meter's administrator password.
    AddSecretCommand(QStringLiteral("AT$ABPARAMS="));
    return MaskSecrets(command);
}

} // namespace

TSettingTable TiborAbonentTable() { return kAbonentSettings; }

const TSettingDesc* TiborAbonentSetting(const QString& field) { return FindSetting(TiborAbonentTable(), field); }

QString MaskedParams(const QString& params)
{
    QStringList items = params.split(QLatin1Char(';'));
    for (QString& item : items)
        if (item.startsWith(QLatin1String("p=")) && item.size() > 2)
            item = QStringLiteral("p=****");
    return items.join(QLatin1Char(';'));
}

QList<TAbonentItem> AbonentItems(const TAbonent& a)
{
    const QString values[kItems] = {a.Key, a.Name, a.Driver, a.DevId, a.Port, a.Params};
    QList<TAbonentItem> items;
    for (int i = 0; i < kItems; ++i)
        items << TAbonentItem{&kAbonentSettings[i], i == kItems - 1 ? MaskedParams(values[i]) : values[i], values[i]};
    return items;
}

QStringList AbonentCommands(const TAbonent& a)
{
    return {QStringLiteral("AT$ABONENT=") + a.Key, QStringLiteral("AT$ABLOAD"),
            QStringLiteral("AT$ABNAME=") + a.Name, QStringLiteral("AT$ABDRIVER=") + a.Driver,
            QStringLiteral("AT$ABDEVID=") + a.DevId, QStringLiteral("AT$ABPORT=") + a.Port,
            QStringLiteral("AT$ABPARAMS=") + a.Params, QStringLiteral("AT$ABSAVE")};
}

const TAbonent* FindAbonent(const TConfigTibor& config, const QString& key)
{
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
    for (qsizetype i = 0; i < after.size(); ++i) {
        const TSettingDesc& s = *after[i].Setting;
        preview.Rows << TPreviewRow{QLatin1String(s.Field), QString::fromUtf8(s.Caption),
                                    held ? before[i].Value : QString(), after[i].Value, false};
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
        if (!held || h[i].Raw != w[i].Raw)
            report.Differ << TVerifyMismatch{QLatin1String(w[i].Setting->Field),
                                             QString::fromUtf8(w[i].Setting->Caption), w[i].Value,
                                             held ? h[i].Value : QString(), false};
    }
    return report;
}

// The console has no "read, apply, write" settings of its own: no entry
// for the generic verbs (its subscribers go through `orven-cli tibor`).
TFamilyDeviceInfo TiborFamilyDevice() { return {}; }

} // namespace orven
