/*
 * Runs the panel's read and write jobs to their end without a window, and turns command-line texts
 * into selections on the same panel. Read and Write ask the panel for permission, lock it, start a
 * job and wait, then judge success by what the job left behind: the status text for a read, the
 * ShownReads count for a write. ApplyQuillField validates first and then goes through SelectItem,
 * so the panel's own rules set the marks that Write depends on.
 */
#include "quill_session.h"
#include "quill/async_quill.h"
#include "quill/quill_device.h"
#include "shell/refusal_texts.h"
#include <QCoreApplication>

namespace orven {

TQuillSession::TQuillSession(TAppCore& app, std::shared_ptr<TQuillPanelLogic> panel)
    : App(app), Panel(std::move(panel))
{
}

TQuillSession::~TQuillSession()
{
    // Members are destroyed after this body, so waiting here keeps the job slots and the panel
    // pointer in place until both jobs have ended.
    ReadJob.Wait();
    WriteJob.Wait();
}

bool TQuillSession::Read()
{
    if (!Panel->CanRead())
        return false;
    // CanRead has to be asked before LockPanel, which makes it false. The reset also empties the
    // stored port states, so values from an earlier read do not remain if this one fails.
    Panel->ResetFrame();
    Panel->LockPanel();
    // Pending events run after the lock, so input handled here finds the panel disabled.
    QCoreApplication::processEvents();
    ReadJob.Start(new TReadConfQuillThread(App, Panel));
    ReadJob.Wait();
    // Success is an exact match with the status text, so a change to that wording must be made
    // here too.
    return App.StatusText() == QStringLiteral("Считывание настроек портов завершено.");
}

bool TQuillSession::Write()
{
    if (!Panel->CanWrite())
        return false;
    Panel->LockPanel();
    QCoreApplication::processEvents();
    // The switch took every port exactly when the job shows the written
    // values (a check after the write may show its own status last).
    const int shown = Panel->ShownReads;
    WriteJob.Start(new TWriteConfQuillThread(App, Panel, Panel->Choice(), Panel->ChangedFlags()));
    WriteJob.Wait();
    return Panel->ShownReads > shown;
}

int QuillFieldPort(const QString& field, bool& meter)
{
    // For "port3meter" the prefix goes, "3meter" loses its ending and sets meter, and "3" gives 3.
    // "Port12" leaves two characters and gives 0. The flag can be set even when the result is 0,
    // so use it only with a valid port.
    meter = false;
    QString f = field;
    if (!f.startsWith(QLatin1String("Port"), Qt::CaseInsensitive))
        return 0;
    f = f.mid(4);
    if (f.endsWith(QLatin1String("Meter"), Qt::CaseInsensitive)) {
        meter = true;
        f.chop(5);
    }
    if (f.size() != 1 || f[0] < QLatin1Char('1') || f[0] > QLatin1Char('4'))
        return 0;
    return f[0].unicode() - '0';
}

namespace {

// The four list indexes of BAUD,BITS,PARITY,STOP; false with a reason.
bool ParseLine(const TQuillPanelLogic& panel, const QString& field, const QString& value, TQuillPortState& s,
               QString& reason)
{
    // Parts are not trimmed: in "9600, 8,N,1" the second part is " 8", which matches no list item.
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 4) {
        reason = reason::Of(field, reason::LineFormat());
        return false;
    }
    // Port 1's lists serve for any port, as all four columns are built with the same items.
    const TQuillPortControls& p = panel.Port(1);
    s.SpeedIndex = int(p.Lists[qlSpeed].Items.indexOf(parts[0]));
    s.DataBitsIndex = int(p.Lists[qlBit].Items.indexOf(parts[1]));
    // The order must match the panel's None, Odd, Even, because the position found is later
    // selected in that list; "e" gives 2.
    s.ParityIndex = int(QStringList{"N", "O", "E"}.indexOf(parts[2].toUpper()));
    s.StopBitsIndex = int(p.Lists[qlStopBit].Items.indexOf(parts[3]));
    if (s.SpeedIndex < 0)
        reason = reason::Of(field, reason::SpeedOneOf(p.Lists[qlSpeed].Items));
    else if (s.DataBitsIndex < 0)
        reason = reason::Of(field, reason::DataBitsSevenOrEight());
    else if (s.ParityIndex < 0)
        reason = reason::Of(field, reason::ParityNOE());
    else if (s.StopBitsIndex < 0)
        reason = reason::Of(field, reason::StopBitsOneOrTwo());
    // Relies on reason being empty on entry, which CheckQuillField ensures by clearing it.
    return reason.isEmpty();
}

bool ParseMeter(const TQuillPanelLogic& panel, const QString& field, const QString& value, int& meter,
                QString& reason)
{
    bool ok = false;
    meter = value.toInt(&ok);
    const int last = panel.AdvancedIndex();
    // Comparing with the number's own text refuses forms that toInt accepts, such as "+3" or "03".
    // The lower bound of 1 keeps out the prompt.
    if (!ok || meter < 1 || meter > last || value != QString::number(meter)) {
        reason = reason::Of(field, reason::MeterNumber(1, last));
        return false;
    }
    return true;
}

} // namespace

bool CheckQuillField(const TQuillPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    reason.clear();
    bool meterForm = false;
    if (!FindSetting(QuillSettingTable(), field) || QuillFieldPort(field, meterForm) == 0) {
        reason = reason::UnknownField(field, SettingFields(QuillSettingTable(), true));
        return false;
    }
    if (meterForm) {
        int meter = 0;
        return ParseMeter(panel, field, value, meter, reason);
    }
    TQuillPortState s;
    return ParseLine(panel, field, value, s, reason);
}

bool ApplyQuillField(TQuillPanelLogic& panel, const QString& field, const QString& value, QString& reason)
{
    // The full check comes before any selection, so a bad value leaves the panel untouched and the
    // parsing below only fetches the numbers.
    if (!CheckQuillField(panel, field, value, reason))
        return false;
    bool meterForm = false;
    const int port = QuillFieldPort(field, meterForm);
    if (meterForm) {
        int meter = 0;
        ParseMeter(panel, field, value, meter, reason);
        // The entry already chosen stays as it is: choosing an entry fills
        // the lists from the table, which would undo values set by hand.
        if (panel.Port(port).Lists[qlDevice].ItemIndex != meter)
            panel.SelectItem(port, qlDevice, meter);
        return true;
    }
    TQuillPortState s;
    ParseLine(panel, field, value, s, reason);
    // Values by hand need the last meter-type entry ("Расширенные настройки"),
    // which makes the port's lists usable.
    if (panel.Port(port).Lists[qlDevice].ItemIndex != panel.AdvancedIndex())
        panel.SelectItem(port, qlDevice, panel.AdvancedIndex());
    // Asked only after the last meter type is selected, since that selection is what turns on the
    // port's value lists.
    if (!panel.IsEnabled(port, qlSpeed)) {
        reason = reason::CannotSetNow(field);
        return false;
    }
    // Each call judges the panel again, so the marks and the write flag are final only after the
    // fourth.
    panel.SelectItem(port, qlSpeed, s.SpeedIndex);
    panel.SelectItem(port, qlBit, s.DataBitsIndex);
    panel.SelectItem(port, qlStopBit, s.StopBitsIndex);
    panel.SelectItem(port, qlParity, s.ParityIndex);
    return true;
}

} // namespace orven
