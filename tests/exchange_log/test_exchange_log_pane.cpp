// The window's "Журнал обмена" pane: recording from the start, reachable and
// live while a job runs, opened beside the window, bounded against a flood,
// Clear, Copy and Save as.
#include "job/detect_job.h"
#include "job/job_slot.h"
#include "link/transport.h"
#include "shell/exchange_log_pane.h"
#include "shell/main.h"
#include "vanta/vanta_model.h"
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace orven;

namespace {

class TNoPanel : public IPanelOps {
public:
    void LockPanel() override {}
    void UnlockPanel() override {}
    void DisableWriteButton() override {}
};

} // namespace

class TestExchangeLogPane : public QObject {
    Q_OBJECT
private slots:
    void menuOpensLiveLog();
    void floodKeepsLastLines();
    void clearCopySave();
};

// The log records from the start: a job that ran before the pane was ever
// opened is in it when it is. While a job runs, the pane stays reachable
// from the menu (the help's other items wait) and shows the exchange live;
// it opens beside the window, not over it.
void TestExchangeLogPane::menuOpensLiveLog()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.App_.ExchangeSink());
    QVERIFY(form.miHelp->actions().contains(form.miExchangeLog));
    QCOMPARE(form.miExchangeLog->text(), QStringLiteral("Журнал обмена"));

    auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
    device->SetBannerDelay(50);
    TPortRegistry::Instance().AddVirtual(QStringLiteral("PANE-VANTA"), device);
    form.App_.Link.SetSelectedPort(QStringLiteral("PANE-VANTA"));
    TNoPanel panel;
    TJobSlot slot;
    // A job before the pane was opened.
    slot.Start(new TDetectJob(form.App_, &panel, 20));
    slot.Wait();
    QVERIFY(!form.fExchangeLog || !form.fExchangeLog->isVisible());

    // Opened while the next job runs.
    form.App_.BeginBusy();
    QVERIFY(form.miHelp->menuAction()->isEnabled() && form.miExchangeLog->isEnabled());
    QVERIFY(!form.miHelpItemSpeed->isEnabled());
    slot.Start(new TDetectJob(form.App_, &panel, 20));
    form.miExchangeLog->trigger();
    QVERIFY(form.fExchangeLog && form.fExchangeLog->isVisible());
    QCOMPARE(form.fExchangeLog->windowTitle(), QStringLiteral("Журнал обмена"));
    QCOMPARE(form.App_.ExchangeSink(), form.fExchangeLog->Sink());
    QPlainTextEdit* text = form.fExchangeLog->memoLog;
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains(QStringLiteral("<- ORVEN-VANTA READY\\r\\n | 4f 52")), 20000);
    slot.Wait();
    form.App_.EndBusy();
    QVERIFY(form.miHelpItemSpeed->isEnabled());
    // Each recording ends with the job's status.
    QTRY_COMPARE(text->toPlainText().count(QStringLiteral(" -- итог: ")), 2);
    const QString shown = text->toPlainText();
    QVERIFY(shown.section(QLatin1Char('\n'), -1).contains(QStringLiteral(" -- итог: ")));
    QVERIFY(shown.startsWith(QStringLiteral("# Журнал обмена: TDetectJob, порт PANE-VANTA, начало ")));
    QCOMPARE(shown.count(QStringLiteral("# Журнал обмена: TDetectJob")), 2);
    QCOMPARE(shown.count(QStringLiteral("-- порт закрыт")), 2);
    QVERIFY(!form.fExchangeLog->lblDropped->isVisible());

    // Beside the window: over it by no more than the screen lacks for the
    // pane's width (nothing on a screen with room for it).
    const QRect area = form.screen()->availableGeometry();
    const QRect main = form.frameGeometry();
    const QRect pane = form.fExchangeLog->frameGeometry();
    const int room = qMax(area.right() - main.right(), main.left() - area.left());
    const int lacking = qMax(0, pane.width() - room);
    QVERIFY2(area.contains(pane) && main.intersected(pane).width() <= lacking,
             qPrintable(QStringLiteral("pane %1,%2 %3x%8, window %4,%5 %6 wide, room %7")
                            .arg(pane.x())
                            .arg(pane.y())
                            .arg(pane.width())
                            .arg(main.x())
                            .arg(main.y())
                            .arg(main.width())
                            .arg(room)
                            .arg(pane.height())
                        + QStringLiteral(" screen %1x%2").arg(area.width()).arg(area.height())));
    TPortRegistry::Instance().Clear();
}

// Lines that come faster than the pane shows them: it keeps the newest
// kMaxLines, drops the oldest and says how many above the text.
void TestExchangeLogPane::floodKeepsLastLines()
{
    TfExchangeLog pane;
    pane.show();
    constexpr int kTotal = 3 * TfExchangeLog::kMaxLines + 17;
    std::thread flood([&pane] {
        for (int i = 0; i < kTotal; ++i)
            pane.Sink()->Append({QStringLiteral("line %1").arg(i)});
    });
    // Served while the lines come in, as the window's event loop does.
    QTRY_VERIFY_WITH_TIMEOUT(pane.memoLog->toPlainText().endsWith(QStringLiteral("line %1").arg(kTotal - 1)), 20000);
    flood.join();
    pane.TakeBatch();
    QCOMPARE(pane.memoLog->blockCount(), TfExchangeLog::kMaxLines);
    QVERIFY(pane.memoLog->toPlainText().startsWith(QStringLiteral("line %1\n").arg(kTotal - TfExchangeLog::kMaxLines)));
    QCOMPARE(pane.DroppedLines(), qint64(kTotal - TfExchangeLog::kMaxLines));
    QVERIFY(pane.lblDropped->isVisible());
    QCOMPARE(pane.lblDropped->text(), QStringLiteral("Показаны последние %1 строк; более ранние строки (%2) удалены")
                                          .arg(TfExchangeLog::kMaxLines)
                                          .arg(kTotal - TfExchangeLog::kMaxLines));
}

void TestExchangeLogPane::clearCopySave()
{
    TfExchangeLog pane;
    pane.Sink()->Append({QStringLiteral("       0 -> AT\\r | 41 54 0d"), QStringLiteral("       3 <- OK\\r\\n")});
    QTRY_COMPARE(pane.memoLog->blockCount(), 2);
    const QString shown = pane.memoLog->toPlainText();

    QTest::mouseClick(pane.btnCopy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);

    QTemporaryDir dir;
    pane.SaveFileNameOverride = [&dir] { return dir.filePath(QStringLiteral("support")); };
    QTest::mouseClick(pane.btnSave, Qt::LeftButton);
    QFile saved(dir.filePath(QStringLiteral("support.log")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), shown + QLatin1Char('\n'));

    pane.Sink()->Append({QStringLiteral("not yet shown")});
    QTest::mouseClick(pane.btnClear, Qt::LeftButton);
    QCOMPARE(pane.memoLog->toPlainText(), QString());
    pane.TakeBatch();
    QCOMPARE(pane.memoLog->toPlainText(), QString());
    QVERIFY(!pane.lblDropped->isVisible());
}

QTEST_MAIN(TestExchangeLogPane)
#include "test_exchange_log_pane.moc"
