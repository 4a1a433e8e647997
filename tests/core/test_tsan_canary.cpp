// Built only under ThreadSanitizer (ORVEN_SANITIZE=thread): a deliberate data
// race that the checker must report. scripts/tsan_reports.py fails the gate
// when it is missing, so a gate that reports nothing can be told from one
// whose checker saw nothing (not built in, logs lost, options ignored).
#include <QTest>
#include <thread>

namespace {

int g_unguarded = 0;

// The racing access; the gate knows the canary by this function's name.
__attribute__((noinline)) void TsanCanaryWrite(int value) { g_unguarded = value; }

} // namespace

class TestTsanCanary : public QObject {
    Q_OBJECT
private slots:
    void twoThreadsWriteOneIntUnguarded()
    {
        // Both threads start before either is joined: nothing orders their
        // writes, whichever runs first.
        std::thread first(TsanCanaryWrite, 1);
        std::thread second(TsanCanaryWrite, 2);
        first.join();
        second.join();
        QVERIFY(g_unguarded == 1 || g_unguarded == 2);
    }
};

QTEST_GUILESS_MAIN(TestTsanCanary)
#include "test_tsan_canary.moc"
