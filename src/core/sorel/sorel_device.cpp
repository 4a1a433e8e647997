// The family's settings table, preview and check, and its headless device for
// the generic verbs.
#include "sorel_device.h"
#include "job/secrets.h"
#include "line_codes.h"
#include "shell/field_text.h"
#include "shell/meter_table.h"
#include "shell/refusal_texts.h"
#include "sorel/async_sorel.h"
#include <algorithm>
#include <iterator>

namespace orven {

namespace {

// Goes out through OnNotice before the session's read begins, because the user has to flip the
// switch and restart the adapter while that read is waiting for it.
const char* const kFirmwareRestart =
    "Переключите П1:1 в положение OFF и перезагрузите устройство!!! Устройство загружается длительное время.";
// Used by Write() for a modem whose read state is rsNotConfigured; the other states start a write
// without this notice.
const char* const kModemRestart = "Перезагрузите устройство!!!";

// Limits only the length to one character; that the character is N, O or E is judged by
// SorelPortValueReason.
constexpr TFieldRule kParityRule{.MaxLength = 1};

// Read-only values, shown by a read and set by nothing.
constexpr TSettingDesc Shown(const char* field, const char* caption, TSettingKind kind = TSettingKind::Text,
                             bool secret = false)
{
    // Writable = false makes PanelValue answer with the device's value for such a row instead of
    // looking in the port lists.
    return TSettingDesc{.Field = field, .Caption = caption, .Kind = kind, .Secret = secret, .Writable = false};
}

// The Field texts are the keys that the rest of the code compares and looks up, so a renamed row
// must be renamed in the name arrays, in SorelRecordValue and in Apply too. The upper limit of
// Meter follows the size of kMeterRows by itself, but the 52 in its help text is written by hand.
constexpr TSettingDesc kSorelTable[] = {
    {.Field = "Meter",
     .Caption = "Прибор учета",
     .Kind = TSettingKind::Choice,
     .Help = "the number of a meter type of the panel's list, 1 to 52 (52, \"Расширенные настройки\", keeps the "
             "port values as they are, to be set by hand)",
     .Min = 1,
     .Max = int(std::size(kMeterRows))},
    {.Field = "Baud",
     .Caption = "Скорость передачи",
     .Kind = TSettingKind::Number,
     .Help = "300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200",
     .Min = 300,
     .Max = 115200},
    {.Field = "DataBits", .Caption = "Биты данных", .Kind = TSettingKind::Number, .Help = "7 or 8", .Min = 7, .Max = 8},
    {.Field = "Parity", .Caption = "Чётность", .Kind = TSettingKind::Text, .Rule = kParityRule, .Help = "N, O or E"},
    {.Field = "StopBits", .Caption = "Стоп биты", .Kind = TSettingKind::Number, .Help = "1 or 2", .Min = 1, .Max = 2},
    Shown("SpeedIndex", "Скорость передачи: номер в списке", TSettingKind::Number),
    Shown("DataBitsIndex", "Биты данных: номер в списке", TSettingKind::Number),
    Shown("ParityIndex", "Чётность: номер в списке", TSettingKind::Number),
    Shown("StopBitsIndex", "Стоп биты: номер в списке", TSettingKind::Number),
    Shown("Apn", "APN"),
    Shown("Server1", "Сервер 1"),
    Shown("Server2", "Сервер 2"),
    Shown("Port", "TCP порт"),
    Shown("Login", "Логин"),
    Shown("Password", "Пароль", TSettingKind::Text, true),
    Shown("Auth", "Аутентификация PPP"),
    Shown("Imei", "Считаный IMEI"),
    Shown("Version", "Версия ПО"),
    Shown("ReadState", "Состояние настроек"),
};

// Serves both as the order of the rows in the preview and the check, and as the test that tells
// port fields from network fields in SorelVerifyReport.
const char* const kPortFields[] = {"Baud", "DataBits", "Parity", "StopBits"};
// These are the fields compared after a network profile was sent, and a difference in one of them
// makes TakeHeld mark the modem as rsCustom.
const char* const kNetworkFields[] = {"Apn", "Server1", "Server2", "Port", "Auth"};
// The network values a read gives: a modem's profile (kNetworkFields, none
// from a modem found not configured), the firmware's "AT$VZLREAD".
const char* const kCredentialFields[] = {"Login", "Password"};
// Server2, Port and Auth are left out, so DeviceValue reports them as not held for the adapter
// instead of showing empty texts as if they had been read.
const char* const kFirmwareNetworkFields[] = {"Apn", "Server1", "Login", "Password"};

// The comparison is exact, letter case included.
bool Is(const TSettingDesc& s, const char* field) { return qstrcmp(s.Field, field) == 0; }

// The lookup result is dereferenced without a test, so the name must be one of the table's rows;
// the callers pass only names from the arrays above.
const TSettingDesc& Setting(const char* field) { return *FindSetting(SorelSettingTable(), QLatin1String(field)); }

QString ReadStateName(int state)
{
    // The default branch takes rsNotRead together with a number outside the enumeration.
    switch (state) {
    case rsDefault: return QStringLiteral("default");
    case rsCustom: return QStringLiteral("custom");
    case rsNotConfigured: return QStringLiteral("not-configured");
    default: return QStringLiteral("not-read");
    }
}

// The four list indexes as a record, for SorelRecordValue.
TReadSettingsSorel PortRecord(const TSorelPortChoice& c)
{
    // Fields are assigned by name because the two records order parity and stop bits differently.
    // The text fields stay empty, so the result is meant for the four port settings only.
    TReadSettingsSorel r;
    r.SpeedIndex = c.Speed;
    r.DataBitsIndex = c.DataBits;
    r.ParityIndex = c.Parity;
    r.StopBitsIndex = c.StopBits;
    return r;
}

} // namespace

TSettingTable SorelSettingTable() { return kSorelTable; }

QVariant SorelRecordValue(const TReadSettingsSorel& r, const TSettingDesc& s)
{
    // The third argument is worked out before the range is tested, so the IndexTo functions are
    // also called with an index of -1 and their result is then dropped. Speed index 5 of 10 gives
    // 9600, while -1 gives an invalid QVariant.
    auto listed = [](int index, int count, auto value) { return index >= 0 && index < count ? QVariant(value) : QVariant(); };
    if (Is(s, "Baud"))
        return listed(r.SpeedIndex, 10, IndexToSpeed(r.SpeedIndex));
    if (Is(s, "DataBits"))
        return listed(r.DataBitsIndex, 2, IndexToDataBits(r.DataBitsIndex));
    if (Is(s, "Parity"))
        return listed(r.ParityIndex, 3, QString(IndexToParity(r.ParityIndex).toUpper()));
    if (Is(s, "StopBits"))
        return listed(r.StopBitsIndex, 2, IndexToStopBits(r.StopBitsIndex));
    // A list index that fits no list (-1) was not given.
    auto index = [](int n) { return n < 0 ? QVariant() : QVariant(n); };
    // Texts become valid values even when they are empty, so an empty APN counts as held; only a
    // negative index turns invalid. A field without an entry here, such as Meter or Imei, falls
    // through to the invalid result at the end.
    const QList<QPair<const char*, QVariant>> values = {
        {"SpeedIndex", index(r.SpeedIndex)}, {"DataBitsIndex", index(r.DataBitsIndex)},
        {"ParityIndex", index(r.ParityIndex)}, {"StopBitsIndex", index(r.StopBitsIndex)}, {"Apn", r.Apn}, {"Server1", r.Server1}, {"Server2", r.Server2},
        {"Port", r.Port}, {"Login", r.Login}, {"Password", r.Password}, {"Auth", r.Authentication}};
    for (const auto& [field, value] : values)
        if (Is(s, field))
            return value;
    return QVariant();
}

// DataBits and StopBits need no test here: the table's limits 7 to 8 and 1 to 2 leave no whole
// number that the lists lack. Speeds have gaps, so 1000 lies within 300 to 115200 and still has to
// be checked against the list.
QString SorelPortValueReason(const TSettingDesc& s, const QString& value)
{
    int n = 0;
    if (Is(s, "Baud") && !(WholeNumberText(value, n) && SpeedToIndex(n) >= 0 && SpeedToIndex(n) <= 9)) {
        QStringList speeds;
        // The speeds named in the message come from the same indexes 0 to 9 that the test accepts,
        // so the two cannot drift apart.
        for (qint32 i = 0; i <= 9; ++i)
            speeds << QString::number(IndexToSpeed(i));
        return reason::Of(QStringLiteral("Baud"), reason::SpeedOneOf(speeds));
    }
    // The length is tested first, so ParityToIndex is given nothing but a single character.
    if (Is(s, "Parity") && !(value.size() == 1 && ParityToIndex(value) >= 0))
        return reason::Of(QStringLiteral("Parity"), reason::ParityNOE());
    return QString();
}

QString SorelWriteRefusal(int menu, const TSorelPortChoice& c, const TNetworkProfile& profile)
{
    // The modems take only the character formats of "+ICF"; the adapter's
    // firmware takes any, and is given no network values.
    if (menu == sdAssv30Fw)
        return QString();
    // FindModemFormat answers 0 when nothing fits, which an unchosen index would also bring about.
    // The format is therefore judged only once all three indexes are known, and a choice of 8 data
    // bits with parity still at -1 passes on to the profile test.
    if (c.DataBits >= 0 && c.StopBits >= 0 && c.Parity >= 0
        && FindModemFormat(MakeModemFormats(), c.DataBits, c.StopBits, c.Parity) == 0)
        return QStringLiteral("модем не работает с форматом символа %1 бит данных, чётность %2, стоповых бит %3")
            .arg(IndexToDataBits(c.DataBits))
            .arg(QStringList{"N", "O", "E"}.value(c.Parity))
            .arg(IndexToStopBits(c.StopBits));
    // Reached only when the character format is acceptable or still incomplete, so when both are
    // at fault the user is told of the format first.
    const QString refused = SorelProfileRefusal(profile);
    if (!refused.isEmpty())
        return QStringLiteral("сетевой профиль: %1").arg(refused);
    return QString();
}

TModemLineTold TakeModemLine(const QString& ipr, const QString& icf, TReadSettingsSorel& held)
{
    TModemLineTold told;
    // Cuts the reply behind the mark and splits the rest at commas: "+ICF: 3,1" gives "3" and "1".
    // Without the mark the list is empty, and value(0) then yields an empty text that toInt
    // rejects. Since everything behind the mark is kept, the numbers must be the last thing in the
    // reply to convert.
    auto numbers = [](const QString& reply, const char* mark) {
        const qsizetype at = reply.indexOf(QLatin1String(mark));
        return at < 0 ? QStringList() : reply.mid(at + qstrlen(mark)).trimmed().split(QLatin1Char(','));
    };
    const QStringList speed = numbers(ipr, "+IPR:");
    bool ok = false;
    const int baud = speed.value(0).trimmed().toInt(&ok);
    if (ok) {
        told.Speed = QString::number(baud);
        const int index = SpeedToIndex(baud);
        // Converting the index back must give the reported speed again, so a speed that is not
        // exactly in the list is not passed off as a listed one. 9600 gives index 5 and returns to
        // 9600; 0 equals no listed speed and gives -1, while told.Speed still keeps "0" for the
        // report.
        held.SpeedIndex = index >= 0 && index <= 9 && IndexToSpeed(index) == baud ? index : -1;
    } else {
        held.SpeedIndex = -1;
    }
    const QStringList icfValues = numbers(icf, "+ICF:");
    bool okFormat = false, okParity = false;
    const int format = icfValues.value(0).trimmed().toInt(&okFormat);
    const int parity = icfValues.value(1).trimmed().toInt(&okParity);
    // Index 0 of the format array is unused, hence the lower limit of 1. For a missing or outlying
    // number, Format stays false and the three format indexes keep what `held` had before the
    // call; the false Format is what keeps SorelVerifyReport from comparing them.
    if (okFormat && format >= 1 && format <= 6) {
        const TModemFormats formats = MakeModemFormats();
        const TSetModem& f = formats[size_t(format)];
        told.Format = true;
        held.DataBitsIndex = f.DataBitsIndex;
        held.StopBitsIndex = f.StopBitsIndex;
        // "+ICF" parity: 0 odd, 1 even (the parity lists: N, O, E).
        held.ParityIndex = !f.Parity ? 0 : okParity && parity == 0 ? 1 : okParity && parity == 1 ? 2 : -1;
    }
    return told;
}

TVerifyReport SorelVerifyReport(const TReadSettingsSorel& written, const TReadSettingsSorel& held, bool network,
                                const TModemLineTold& told)
{
    TVerifyReport report;
    report.Ran = true;
    // Network fields join the list only when the profile was sent; otherwise the modem's own
    // values would be compared with something this write never stored.
    QList<const char*> fields(std::begin(kPortFields), std::end(kPortFields));
    if (network)
        fields.append(QList<const char*>(std::begin(kNetworkFields), std::end(kNetworkFields)));
    for (const char* field : fields) {
        const TSettingDesc& s = Setting(field);
        // The search in kPortFields keeps network fields from being skipped along with the
        // character format. Skipped fields do not count in Compared: with the network sent and no
        // format reported, one speed and five network values make 6 compared, with three format
        // fields named unchecked.
        if (!told.Format && !Is(s, "Baud") && std::find(std::begin(kPortFields), std::end(kPortFields), field)
                                                  != std::end(kPortFields)) {
            report.Uncheck(QLatin1String(s.Field));
            continue;
        }
        ++report.Compared;
        const QVariant w = SorelRecordValue(written, s), h = SorelRecordValue(held, s);
        // The validity test makes a value the device did not give differ from one that was
        // written, even if their converted contents look alike. The servers are compared each in
        // its own place, unlike HoldsProfile, which accepts them in either order.
        const bool same = Is(s, "Apn") ? SameApn(w.toString(), h.toString())
                                       : SameSettingValue(s, w, h) && w.isValid() == h.isValid();
        if (same)
            continue;
        QString shown = ShownSettingValue(s, h, true);
        // A speed outside the lists as the modem reports it (0: automatic).
        if (Is(s, "Baud") && !h.isValid() && !told.Speed.isEmpty())
            shown = told.Speed == QLatin1String("0") ? QStringLiteral("0, автоматически") : told.Speed;
        // The secret mark travels with the row, so that whoever prints the difference knows the
        // field is one to hide.
        report.Differ.append({QLatin1String(s.Field), QString::fromUtf8(s.Caption), ShownSettingValue(s, w, true),
                              shown, s.Secret});
    }
    // The login and the password go into "AT%CGPCO", which the modem never reports.
    if (network && !written.Login.isEmpty() && !written.Password.isEmpty())
        for (const char* field : {"Login", "Password"})
            report.Uncheck(QLatin1String(field));
    return report;
}

void TakeHeld(ISorelPanelOps& panel, const TVerifyReport& report, const TReadSettingsSorel& held)
{
    // The whole record is replaced, not just the fields that differed, so the next preview
    // compares the lists with what the device really holds.
    panel.ReadSettings() = held;
    // Only a network field changes the read state. If Baud alone differs the state stays as it
    // was, since the lists still hold the wanted speed and the port settings are part of every
    // write.
    for (const TVerifyMismatch& m : report.Differ)
        if (std::find_if(std::begin(kNetworkFields), std::end(kNetworkFields),
                         [&](const char* f) { return m.Field == QLatin1String(f); })
            != std::end(kNetworkFields))
            panel.ReadState() = rsCustom;
}

TWritePreview SorelWritePreview(const TAppCore& app, const TSorelPanelLogic& panel)
{
    TWritePreview preview;
    const TSorelPortChoice choice = panel.PortChoice();
    const TReadSettingsSorel& read = panel.ReadValues();
    const TReadSettingsSorel wanted = PortRecord(choice);
    for (const char* field : kPortFields) {
        const TSettingDesc& s = Setting(field);
        const QVariant device = SorelRecordValue(read, s), next = SorelRecordValue(wanted, s);
        // Comparing validity first gives a row when just one side is known, for example when the
        // read speed was in no list (-1) and the user has chosen 9600.
        if (device.isValid() != next.isValid() || !SameSettingValue(s, device, next))
            preview.Rows.append({QLatin1String(s.Field), QString::fromUtf8(s.Caption), ShownSettingValue(s, device, true),
                                 ShownSettingValue(s, next, true), s.Secret, device.isValid()});
    }
    // The adapter's firmware has no stepwise plan and no network profile, so its preview ends
    // here. All four port values travel in one command, which is why both commands are listed even
    // when no row changed.
    if (app.SelectedDevice == sdAssv30Fw) {
        preview.Commands = {QStringLiteral("AT$MDMID?"), VzlWriteCommand(choice)};
        preview.Always = QStringLiteral("Все четыре настройки порта прибора учета (AT$VZLWRITE)");
        return preview;
    }
    // The input repeats the panel's present state, so the commands shown come from the same
    // planner as the write and need no second list kept here.
    TSorelWriteInput in;
    in.Read = read;
    in.ReadState = panel.ReadStateValue();
    in.Choice = choice;
    in.Profile = app.NetworkProfile;
    in.SelectedDevice = app.SelectedDevice;
    in.FormatIndex = FindModemFormat(panel.ModemFormats(), choice.DataBits, choice.StopBits, choice.Parity);
    QString refused;
    // The reason that the planner may put in `refused` is not shown by the preview; the device's
    // Refusal() answers that question separately.
    const QList<TSorelStep> steps = PlanSorelWrite(in, refused);
    // Must come before the loop, because MaskSecrets is applied there and this command carries the
    // login and password.
    AddSecretCommand(QStringLiteral("AT%CGPCO="));
    bool network = false;
    // Steps of other kinds are left out, as they are no commands to show. The modem identifier has
    // no usable text in the plan and is put together from the IMEI the panel holds.
    for (const TSorelStep& s : steps) {
        if (s.Kind == TSorelStep::ModemId)
            preview.Commands << QStringLiteral("AT$MDMID=\"") + panel.Imei() + QLatin1Char('"');
        else if (s.Kind == TSorelStep::Command || s.Kind == TSorelStep::Imei)
            preview.Commands << MaskSecrets(s.Text);
        // The factory reset "AT&F" is the sign that the plan sends the network profile again. The
        // text is compared whole, so if the planner spells this command differently, the network
        // parts of Always and Sent disappear.
        network = network || s.Text == QLatin1String("AT&F");
    }
    QStringList always;
    if (network) {
        always << QStringLiteral("сетевой профиль «%1» (APN, серверы, TCP порт, аутентификация) после сброса "
                                 "настроек модема")
                      .arg(in.Profile.ProfileName);
        if (in.SelectedDevice == sdSorel)
            always << QStringLiteral("настройки входов, выходов и событий");
        const TNetworkProfile& p = in.Profile;
        // Both must be set for either to be sent, the same condition under which SorelVerifyReport
        // names them unchecked. The login is shown in clear, the password only as asterisks.
        const bool credentials = !p.Login.isEmpty() && !p.Password.isEmpty();
        preview.Sent = QStringLiteral("отправлен сетевой профиль «%1»: APN %2, серверы %3 и %4, TCP порт %5, %6")
                           .arg(p.ProfileName, p.Apn, p.Server1, p.Server2, p.TcpPort,
                                credentials ? QStringLiteral("логин %1, пароль ****").arg(p.Login)
                                            : QStringLiteral("без логина и пароля"));
    }
    always << QStringLiteral("скорость и формат порта модема, сохранение и перезапуск модема");
    // The first entry depends on whether the network is sent, so its capital letter is set here.
    // The list cannot be empty, as the port entry has just been added.
    always[0][0] = always[0][0].toUpper();
    preview.Always = always.join(QStringLiteral("; "));
    return preview;
}

// ---- the headless device ------------------------------------------------------------

int SorelDeviceMenu(const QString& device)
{
    // These names must match the Devices list in SorelFamilyDevice(), since a name listed there
    // but missing here makes Make return null. Letter case is ignored.
    static const QPair<const char*, int> kDevices[] = {{"sorel", sdSorel}, {"enfora", sdEnfora}, {"assv030-fw", sdAssv30Fw}};
    for (const auto& [name, menu] : kDevices)
        if (device.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return menu;
    return -1;
}

// The session is given m_panel, so that member must stay declared before m_session: members are
// built in the order of their declaration, not of this list. `app` is kept by reference and must
// outlive the device.
TSorelFamilyDevice::TSorelFamilyDevice(TAppCore& app, int menu)
    : App(app), m_panel(std::make_shared<TSorelPanelLogic>(app)), m_session(app, m_panel)
{
    App.SelectedDevice = menu;
    // OnNotice is looked up at each message, so it may be set after construction. The lambda holds
    // `this`, so the panel must raise no message once the device is gone, even if another owner
    // keeps the panel alive.
    m_panel->OnInfo = [this](const QString& text) {
        if (OnNotice)
            OnNotice(text);
    };
    m_panel->ResetFrame();
    m_panel->EnablePortControls();
}

void TSorelFamilyDevice::Notice(const char* text) const
{
    // The text must be UTF-8, as the constants above are; without a handler it is dropped.
    if (OnNotice)
        OnNotice(QString::fromUtf8(text));
}

bool TSorelFamilyDevice::Read()
{
    // The notice has to precede the session call, which does not return until the read has ended.
    if (App.SelectedDevice == sdAssv30Fw)
        Notice(kFirmwareRestart);
    return m_session.Read();
}

QVariant TSorelFamilyDevice::DeviceValue(const TSettingDesc& s) const
{
    const bool firmware = App.SelectedDevice == sdAssv30Fw;
    // The adapter has no IMEI of its own to show, so this row carries its firmware identifier
    // instead.
    if (Is(s, "Imei"))
        return firmware ? m_panel->FirmwareId() : m_panel->Imei();
    if (Is(s, "Version"))
        return firmware ? QVariant(m_panel->FirmwareVersion()) : QVariant();
    if (Is(s, "ReadState"))
        return ReadStateName(m_panel->ReadStateValue());
    // A generic lambda, because the name arrays passed to it have different lengths and so
    // different types.
    auto among = [&s](const auto& fields) {
        return std::any_of(std::begin(fields), std::end(fields), [&s](const char* f) { return Is(s, f); });
    };
    if (among(kNetworkFields) || among(kCredentialFields)) {
        // A modem gives its five network values unless it was found not configured, and never its
        // login or password. The firmware gives just its own four, so Login is held for the
        // adapter but not for a modem, and Server2 the other way round.
        const bool given = firmware ? among(kFirmwareNetworkFields)
                                    : among(kNetworkFields) && m_panel->ReadStateValue() != rsNotConfigured;
        if (!given)
            return QVariant();
    }
    return SorelRecordValue(m_panel->ReadValues(), s);
}

QVariant TSorelFamilyDevice::PanelValue(const TSettingDesc& s) const
{
    if (Is(s, "Meter"))
        return m_panel->Control(sc::sDeviceSorel).ItemIndex;
    // Settable rows show what the lists would send, while the rest fall back to the last read
    // because the panel has no control of their own for them.
    if (s.Writable)
        return SorelRecordValue(PortRecord(m_panel->PortChoice()), s);
    return DeviceValue(s);
}

QString TSorelFamilyDevice::EntryText(const TSettingDesc& s, const QVariant& value) const
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // Items.value() gives an empty text for an index outside the list, so a meter selection of -1
    // needs no test.
    return Is(s, "Meter") && ok ? m_panel->Control(sc::sDeviceSorel).Items.value(n) : QString();
}

QString TSorelFamilyDevice::InvalidReason(const TSettingDesc& s) const
{
    // A port list without a selection has index -1, which PanelValue turns into an invalid value.
    // Meter is exempt because its item index is always a valid number, even when nothing is
    // selected.
    if (s.Writable && !Is(s, "Meter") && !PanelValue(s).isValid())
        return reason::Of(QLatin1String(s.Field), reason::NothingChosen());
    return QString();
}

QString TSorelFamilyDevice::LoadIni(const QString&) { return reason::NoSettingsFile(); }

QString TSorelFamilyDevice::SaveIni(const QString&) { return reason::NoSettingsFile(); }

bool TSorelFamilyDevice::Apply(const TSettingDesc& s, const QString& value, QString& reason)
{
    // The tests run from the table's rule through the lists to the panel's state, and each runs
    // only if the one before found nothing. The panel is not touched until all have passed, so a
    // refused value leaves it unchanged.
    reason = CheckSettingValue(s, value);
    if (reason.isEmpty())
        reason = SorelPortValueReason(s, value);
    // Applies to port values as well, because setting one by hand may first have to move the meter
    // list to its last entry.
    if (reason.isEmpty() && !m_panel->IsEnabled(sc::sDeviceSorel))
        reason = QStringLiteral("после этого чтения тип прибора учёта не выбирается");
    if (!reason.isEmpty())
        return false;
    TSorelPanelLogic& p = *m_panel;
    if (Is(s, "Meter")) {
        p.SelectItem(sc::sDeviceSorel, value.toInt());
        return true;
    }
    // A port value is set by hand: the last meter-type entry, with the lists
    // as they were.
    const int advanced = int(p.Control(sc::sDeviceSorel).Items.size()) - 1;
    if (p.Control(sc::sDeviceSorel).ItemIndex != advanced) {
        // Taken before the meter entry is changed, since that selection may alter the port lists.
        // Afterwards each list gets its old index back, and one that had no selection (-1) is left
        // alone. The int casts give the four pairs one type, which the braced list needs.
        const TSorelPortChoice kept = p.PortChoice();
        p.SelectItem(sc::sDeviceSorel, advanced);
        for (const auto& [list, index] : {qMakePair(int(sc::sSpeedSorel), kept.Speed), qMakePair(int(sc::sBitSorel), kept.DataBits),
                                          qMakePair(int(sc::sParitySorel), kept.Parity),
                                          qMakePair(int(sc::sStopBitSorel), kept.StopBits)})
            if (index >= 0)
                p.SelectItem(list, index);
    }
    int n = 0;
    // Parity is no number and leaves the result unused. For the others the text was checked above,
    // so "9600" becomes 9600 and selects speed index 5, and 8 data bits select index 1.
    WholeNumberText(value, n);
    if (Is(s, "Baud"))
        p.SelectItem(sc::sSpeedSorel, SpeedToIndex(n));
    else if (Is(s, "DataBits"))
        p.SelectItem(sc::sBitSorel, DataBitsToIndex(n));
    else if (Is(s, "Parity"))
        p.SelectItem(sc::sParitySorel, ParityToIndex(value));
    else if (Is(s, "StopBits"))
        p.SelectItem(sc::sStopBitSorel, StopBitsToIndex(n));
    return true;
}

QString TSorelFamilyDevice::Refusal() const
{
    // The panel's own state is asked first, because after some reads no write is possible whatever
    // the lists and the profile hold.
    if (!m_panel->CanWrite())
        return QStringLiteral("после этого чтения запись невозможна");
    return SorelWriteRefusal(App.SelectedDevice, m_panel->PortChoice(), App.NetworkProfile);
}

TWritePreview TSorelFamilyDevice::Preview() const { return SorelWritePreview(App, *m_panel); }

QString TSorelFamilyDevice::VerifyNote() const { return SorelVerifyNote(); }

QString SorelVerifyNote()
{
    // This text describes what SorelVerifyReport compares and what it names unchecked, so a field
    // moved from one group to the other there must be reworded here too.
    return QStringLiteral(
        "The modems are found again after their restart and asked AT+IPR? (the speed they report, 0 being "
        "automatic) and AT+ICF? (the character format; where a modem does not report it, DataBits, Parity and "
        "StopBits are named unchecked), and when the network profile was sent its APN, servers, TCP port and "
        "authentication; Login and Password (AT%CGPCO) cannot be asked and are named unchecked when sent, as "
        "the modem identifier and the fixed block are not asked. The ASSV030 firmware is asked AT$VZLREAD "
        "before the port closes: all four port values are compared, none is left unchecked.");
}

bool TSorelFamilyDevice::Write()
{
    // The adapter is excluded because this notice concerns modems only. As in Read(), the notice
    // precedes the call that waits for the restart.
    if (App.SelectedDevice != sdAssv30Fw && m_panel->ReadStateValue() == rsNotConfigured)
        Notice(kModemRestart);
    return m_session.Write();
}

TFamilyDeviceInfo SorelFamilyDevice()
{
    TFamilyDeviceInfo f;
    f.Family = QStringLiteral("sorel");
    f.Devices = {QStringLiteral("sorel"), QStringLiteral("enfora"), QStringLiteral("assv030-fw")};
    f.Table = SorelSettingTable();
    f.Make = [](TAppCore& app, const QString& device) -> std::unique_ptr<IFamilyDevice> {
        const int menu = SorelDeviceMenu(device);
        if (menu < 0)
            return nullptr;
        // The device keeps a reference to `app` and sets its SelectedDevice, so the caller must
        // keep that object alive as long as the device.
        return std::make_unique<TSorelFamilyDevice>(app, menu);
    };
    // A port value the panel's lists hold.
    f.Check = [](const QString& field, const QString& value, QString& reason) {
        // A field the table does not know gives an empty reason and passes; this check judges port
        // values only, not whether a name exists.
        const TSettingDesc* s = FindSetting(SorelSettingTable(), field);
        reason = s ? SorelPortValueReason(*s, value) : QString();
        return reason.isEmpty();
    };
    // A character format the modem takes (given whole, by a meter type or
    // by the four port values) and a network profile a write can send.
    f.CheckTogether = [](const QString& device, const QHash<QString, QString>& values) {
        const int menu = SorelDeviceMenu(device);
        if (menu < 0)
            return QString();
        // No device is open at this point, so a default-constructed application supplies the meter
        // table and the network profile to judge by.
        const TAppCore app;
        TSorelPortChoice c;
        // The last meter type keeps the port values as they are.
        const int meter = values.value(QStringLiteral("Meter")).toInt();
        // A missing or non-numeric Meter converts to 0 and is skipped like the advanced entry,
        // leaving all four indexes at -1, that is, not known yet.
        if (meter >= 1 && meter < app.Meters.AdvancedIndex()) {
            const TStructSetDevice& e = app.Meters.MeterTable[meter];
            // The braces follow the member order of TSorelPortChoice, with stop bits before
            // parity; TReadSettingsSorel has them the other way round.
            c = {int(SpeedToIndex(e.Speed)), e.DataBitsIndex, e.StopBitsIndex, e.ParityIndex};
        }
        auto number = [&](const char* field) { return values.value(QLatin1String(field)).toInt(); };
        // Port values given by name are laid over those of the meter type: a meter together with
        // Baud 9600 is judged with speed index 5 and the meter's own character format. Without a
        // meter, a value not given stays -1, and SorelWriteRefusal then leaves the format
        // unjudged.
        if (values.contains(QStringLiteral("Baud")))
            c.Speed = int(SpeedToIndex(number("Baud")));
        if (values.contains(QStringLiteral("DataBits")))
            c.DataBits = int(DataBitsToIndex(number("DataBits")));
        if (values.contains(QStringLiteral("StopBits")))
            c.StopBits = int(StopBitsToIndex(number("StopBits")));
        if (values.contains(QStringLiteral("Parity")))
            c.Parity = int(ParityToIndex(values.value(QStringLiteral("Parity"))));
        return SorelWriteRefusal(menu, c, app.NetworkProfile);
    };
    return f;
}

} // namespace orven
