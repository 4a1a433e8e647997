#pragma once
// A family's device as the command line drives it (IFamilyDevice), over a
// simulated device on an in-process port, with what it sent.
#include "cli_process.h"
#include "ini_show_case.h"
#include "clock.h"
#include "job/family_device.h"
#include "job/secrets.h"
#include "link/transport.h"
#include "device_model.h"
#include "recording_view.h"
#include "traced_bench.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace orven::test {

template <class TModel>
struct TFamilyDeviceBench {
    // `keepsOld`: the setting the device answers as changed and keeps.
    TFamilyDeviceBench(const TFamilyDeviceInfo& family, std::shared_ptr<TModel> model, const QString& keepsOld = QString())
        : Model(std::move(model))
    {
        static int ports = 0;
        const QString port = QStringLiteral("SIM-FamilyDevice-%1").arg(++ports);
        orven::sim::TFaults faults;
        faults.KeepsOld = keepsOld;
        Model->SetFaults(faults);
        TPortRegistry::Instance().AddVirtual(port, Model);
        App.SetView(&View);
        App.Link.SetSelectedPort(port);
        Device = family.Make(App, family.Devices.value(0));
    }
    ~TFamilyDeviceBench()
    {
        App.SetView(nullptr);
        Device->Quiet();
    }
    // Each FIELD=VALUE applied as the command line applies it.
    bool Apply(const QStringList& sets)
    {
        for (const QString& set : sets) {
            QString reason;
            const TSettingDesc* s = FindSetting(Device->Table(), set.section('=', 0, 0));
            if (!s || !Device->Apply(*s, set.section('=', 1), reason))
                return false;
        }
        return true;
    }
    // The commands sent since the last ClearReceived, without the link
    // watch's "AT" and with secrets masked as a preview shows them.
    QStringList Sent() const
    {
        QStringList sent;
        for (const QString& c : CommandsWithoutAt(*Model))
            sent << MaskSecrets(c);
        return sent;
    }
    // The commands of a write after its AT$SAVE: the check's queries.
    QStringList SentAfterSave() const
    {
        const QStringList sent = Sent();
        return sent.mid(sent.indexOf(QStringLiteral("AT$SAVE")) + 1);
    }

    TAppCore App;
    TRecordingView View;
    std::shared_ptr<TModel> Model;
    std::unique_ptr<IFamilyDevice> Device;
};

// Read, apply `sets`, preview, write: the write sends the preview's commands
// and the rows name `fields` in order; no secret of `secrets` shows. Then a
// read: `held` gives, for each row, what the device holds as the row shows it
// (its New value when the device holds what was written).
template <class TModel>
void PreviewIsWhatTheWriteSends(TFamilyDeviceBench<TModel>& b, const QStringList& sets, const QStringList& fields,
                                const QStringList& secrets,
                                const std::function<QString(const TPreviewRow&, IFamilyDevice&)>& held)
{
    QVERIFY(b.Device->Read());
    QVERIFY(b.Apply(sets));
    const TWritePreview preview = b.Device->Preview();
    QStringList shown;
    for (const TPreviewRow& r : preview.Rows)
        shown << r.Field;
    QCOMPARE(shown, fields);
    QCOMPARE(preview.Commands.last(), QStringLiteral("AT$SAVE"));
    for (const QString& secret : secrets)
        QVERIFY(!PreviewText(preview).contains(secret));
    b.Device->Quiet();
    b.Model->ClearReceived();
    QVERIFY(b.Device->Write());
    QCOMPARE(b.Sent(), preview.Commands);
    QVERIFY(b.Device->Read());
    for (const TPreviewRow& r : preview.Rows)
        QCOMPARE(held(r, *b.Device), r.New);
}

// The value of `field` as the last read found it, shown as a preview shows it.
inline QString HeldValue(IFamilyDevice& device, const QString& field)
{
    const TSettingDesc& s = *FindSetting(device.Table(), field);
    return ShownSettingValue(s, device.DeviceValue(s), true);
}

// Read, apply `sets` and write with the check on: after AT$SAVE the device
// is asked `queries` on the open port; the check finds nothing when
// `caption` is empty, else one setting whose text holds `caption`; no secret
// of `secrets` shows; the success status comes before the check's; the port
// ends closed. The pauses of the write, in order, go to `pauses`. After a
// difference, the setting kept is a change again (a write now sends it) and
// the settings held as written are not.
template <class TModel>
void CheckAfterTheWrite(TFamilyDeviceBench<TModel>& b, const QStringList& sets, const QStringList& queries,
                        const QString& caption, const QStringList& secrets, QList<int>* pauses = nullptr)
{
    QVERIFY(b.Device->Read());
    QVERIFY(b.Apply(sets));
    QStringList before;
    for (const TPreviewRow& r : b.Device->Preview().Rows)
        before << r.Field;
    b.Device->Quiet();
    b.Model->ClearReceived();
    b.App.VerifyWrites = true;
    QList<int> seen;
    Clock::SetPauseObserver([&](int ms) { seen << ms; });
    const bool written = b.Device->Write();
    Clock::SetPauseObserver(nullptr);
    if (pauses)
        *pauses = seen;
    QVERIFY(written);
    QVERIFY(b.Sent().indexOf(QStringLiteral("AT$SAVE")) > 0);
    QCOMPARE(b.SentAfterSave(), queries);
    const TVerifyReport report = b.App.VerifyReport();
    QVERIFY(report.Ran);
    QCOMPARE(report.Differ.size(), caption.isEmpty() ? 0 : 1);
    const QString text = VerifyText(report);
    QVERIFY2(caption.isEmpty() ? text == QString::fromUtf8(kVerifyPassed) : text.contains(caption), qPrintable(text));
    for (const QString& secret : secrets)
        QVERIFY(!text.contains(secret));
    QCOMPARE(b.View.Statuses.mid(b.View.Statuses.size() - 2),
             (QStringList{QStringLiteral("Запись настроек завершилась успешно"), text}));
    QVERIFY(!b.App.Link.IsOpen());
    if (report.Differ.isEmpty())
        return;
    QStringList after;
    for (const TPreviewRow& r : b.Device->Preview().Rows)
        after << r.Field;
    QVERIFY2(after.contains(report.Differ[0].Field) && after.size() < before.size()
                 && std::all_of(after.begin(), after.end(), [&](const QString& f) { return before.contains(f); }),
             qPrintable(after.join(',') + QStringLiteral(" / ") + before.join(',')));
    QVERIFY(!b.Device->NothingToWrite());
}

// With the check off: the write sends `sent` and ends at AT$SAVE with its
// success status, nothing asked back.
template <class TModel>
void NoCheckWhenOff(TFamilyDeviceBench<TModel>& b, const QStringList& sets, const QStringList& sent)
{
    QVERIFY(b.Device->Read());
    QVERIFY(b.Apply(sets));
    b.Device->Quiet();
    b.Model->ClearReceived();
    QVERIFY(b.Device->Write());
    QCOMPARE(b.Sent(), sent);
    QCOMPARE(b.View.Statuses.last(), QStringLiteral("Запись настроек завершилась успешно"));
    QVERIFY(!b.App.VerifyReport().Ran);
}

// orven-cli write --device `model` ... --verify against orven-devsim serving
// `model` that keeps the setting `keepsOld` (none: it keeps everything):
// exit `code`, stdout holding `shown`, the write's status printed once and
// no secret of `secrets` anywhere.
inline void VerifyOnTheCommandLine(const QString& bin, TSimProcesses& sims, const QString& model,
                                   const QString& keepsOld, const QStringList& sets, int code, const QString& shown,
                                   const QStringList& secrets)
{
    QStringList sim{"--model", model, "--banner-delay", "50"};
    if (!keepsOld.isEmpty())
        sim << "--keeps-old" << keepsOld;
    const QString port = sims.StartWith(bin, sim);
    QVERIFY(!port.isEmpty());
    QStringList args{"write", "--device", model, "--port", port, "--verify"};
    for (const QString& set : sets)
        args << "--set" << set;
    const TCliRun r = RunCli(bin, args);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + r.out + r.err));
    QVERIFY2(r.out.contains(shown), qPrintable(r.out));
    QCOMPARE((r.out + r.err).count(QStringLiteral("Запись настроек завершилась успешно")), 1);
    for (const QString& secret : secrets)
        QVERIFY(!(r.out + r.err).contains(secret));
}

// write --dry-run --json with `sets` against orven-devsim serving `model`:
// exit 0 and the preview's rows, {Field: New} for each.
inline QJsonObject DryRunRows(const QString& bin, TSimProcesses& sims, const QString& model, const QStringList& sets)
{
    const QString port = sims.Start(bin, model);
    QStringList args{"write", "--device", model, "--port", port, "--dry-run", "--json"};
    for (const QString& set : sets)
        args << "--set" << set;
    const TCliRun r = RunCli(bin, args);
    QJsonObject rows;
    if (r.code != 0) {
        rows.insert(QStringLiteral("error"), r.err);
        return rows;
    }
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).array())
        rows.insert(row.toObject().value(QStringLiteral("Field")).toString(), row.toObject().value(QStringLiteral("New")));
    return rows;
}

// write --set `set` to a port that does not exist: refused before the port
// is opened (exit 2, not the failed port's 1), the reason holding `reason`.
inline void RefusedBeforeThePort(const QString& bin, const QString& device, const QString& set, const QString& reason)
{
    const TCliRun r = RunCli(bin, {"write", "--device", device, "--port", "/nonexistent/port", "--set", set});
    QVERIFY2(r.code == 2 && r.err.contains(reason), qPrintable(QString::number(r.code) + r.err));
}

} // namespace orven::test
