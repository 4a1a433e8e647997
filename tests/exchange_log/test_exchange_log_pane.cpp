// The window's "Журнал обмена" pane: off until opened from the menu, live
// while a job runs, bounded against a flood, Clear, Copy and Save as.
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

// Before the pane is first opened no job keeps a log; once it is, a job's
// exchange shows in it while the job runs, up to the port's close.
void TestExchangeLogPane::menuOpensLiveLog()
{
    TForm1 form;
    QVERIFY(!form.App_.ExchangeSink());
    QVERIFY(!form.fExchangeLog);
    QVERIFY(form.miHelp->actions().contains(form.miExchangeLog));
    QCOMPARE(form.miExchangeLog->text(), QStringLiteral("Журнал обмена"));
    form.miExchangeLog->trigger();
    QVERIFY(form.fExchangeLog && form.fExchangeLog->isVisible());
    QCOMPARE(form.fExchangeLog->windowTitle(), QStringLiteral("Журнал обмена"));
    QCOMPARE(form.App_.ExchangeSink(), form.fExchangeLog->Sink());

    auto device = std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta);
    device->SetBannerDelay(50);
    TPortRegistry::Instance().AddVirtual(QStringLiteral("PANE-VANTA"), device);
    form.App_.Link.SetSelectedPort(QStringLiteral("PANE-VANTA"));
    TNoPanel panel;
    TJobSlot slot;
    slot.Start(new TDetectJob(form.App_, &panel, 20));
    QPlainTextEdit* text = form.fExchangeLog->memoLog;
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains(QStringLiteral("<- ORVEN-VANTA READY\\r\\n | 4f 52")), 20000);
    slot.Wait();
    QTRY_VERIFY(text->toPlainText().endsWith(QStringLiteral("-- порт закрыт")));
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("# Журнал обмена: TDetectJob, порт PANE-VANTA, начало ")));
    QVERIFY(!form.fExchangeLog->lblDropped->isVisible());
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
