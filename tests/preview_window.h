#pragma once
// The write preview in the main window against a simulated device: Cancel
// sends nothing and leaves the panel as it was; Write sends what the preview
// listed, and with the menu's check on the status ends with the check's text.
#include "job/secrets.h"
#include "panels/device_panel.h"
#include "shell/main.h"
#include "shell/write_preview_dialog.h"
#include "traced_bench.h"
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace orven::test {

// The panel `panel` has a read shown and changes that `expected` (its
// preview) lists. `unchanged` checks the marks after Cancel.
template <class TModel>
void CancelThenWrite(TForm1& form, TDevicePanel& panel, QPushButton* write, TModel& device,
                     const TWritePreview& expected, const std::function<void()>& unchanged)
{
    QVERIFY(write->isEnabled());
    form.miAskBeforeWrite->setChecked(true);
    int asked = 0;
    form.PreviewOverride = [&](TfWritePreview& d) {
        ++asked;
        [&] { QCOMPARE(d.Changes->rowCount(), expected.Rows.size()); }();
        return int(QDialog::Rejected);
    };
    device.ClearReceived();
    QTest::mouseClick(write, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(panel.ReadJob.Running());
    QVERIFY(write->isEnabled());
    unchanged();
    QCOMPARE(CommandsWithoutAt(device), QStringList());

    form.miVerifyWrites->setChecked(true);
    form.PreviewOverride = [&](TfWritePreview&) {
        ++asked;
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(write, Qt::LeftButton);
    QTRY_VERIFY(!panel.WriteJob.Running());
    QCOMPARE(asked, 2);
    QCOMPARE(form.StatusPanel0->text(), QString::fromUtf8(kVerifyPassed));
    QStringList sent;
    for (const QString& c : CommandsWithoutAt(device))
        sent << MaskSecrets(c);
    QCOMPARE(sent.mid(0, expected.Commands.size()), expected.Commands);
    form.miVerifyWrites->setChecked(false);
    form.miAskBeforeWrite->setChecked(false);
    form.PreviewOverride = nullptr;
}

} // namespace orven::test
