// The operative rows' generic judge: each rule flag against the same control
// without it, so a flag that stopped working (or started acting on rows
// without it) shows at once; and the check after a write naming what it
// cannot ask back.
#include "job/job.h"
#include "settings/setting_row.h"
#include <QTest>

using namespace orven;

namespace {

struct TRec {
    QString Text;
    qint32 Number = 0;
    qint32 Pick = -1;
};
struct TFlags {
    bool Text = false, Number = false, Pick = false;
};
using TRow = TSettingRow<TRec, TFlags, TFlags>;

const TSettingDesc kTable[] = {
    {"Text", "Текст", "TextKey", TSettingKind::Text, {8}, false, true},
    {"Number", "Число", "NumberKey", TSettingKind::Number, {}, false, true, nullptr, -5, 5},
    {"Pick", "Выбор", "PickKey", TSettingKind::Choice, {}, false, true, nullptr, 1, 3},
};

TPanelControlState Edit(const QString& text)
{
    TPanelControlState c;
    c.Text = text;
    return c;
}

TPanelControlState List(int index)
{
    TPanelControlState c;
    c.Items = {"один", "два", "три"};
    c.ItemIndex = index;
    return c;
}

} // namespace

class TestSettingRows : public QObject {
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("field");  // index into kTable
        QTest::addColumn<int>("flags");  // 1 ChangeNeedsRead, 2 KeepNewWhenSame, 4 UnparsedIsChange, 8 NotEmpty
        QTest::addColumn<QVariant>("read");
        QTest::addColumn<bool>("changedBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // Judged, Changed, Invalid, PutNext, Next
        QTest::addColumn<bool>("judged");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<bool>("putNext");
        QTest::addColumn<QVariant>("next");
        const int edit = int(TRowControl::Edit), listText = int(TRowControl::ListText),
                  listNumber = int(TRowControl::ListNumber);
        const QVariant none;
        // Judged only after a read: before it the change flag stays as it was.
        QTest::newRow("needs read, none read") << listText << 0 << 1 << QVariant("") << true << "" << -1 << false << true
                                                << true << false << none;
        QTest::newRow("needs read, read") << listText << 0 << 1 << QVariant("два") << true << "" << 1 << true << false
                                          << false << true << QVariant("");
        QTest::newRow("without it, none read") << listText << 0 << 0 << QVariant("") << true << "" << 1 << true << true
                                               << false << true << QVariant("два");
        // A list with nothing selected is a change, invalid.
        QTest::newRow("nothing selected") << listText << 0 << 1 << QVariant("два") << false << "" << -1 << true << true
                                          << true << true << QVariant("");
        // A value back to what was read keeps the next record's value, or resets it.
        QTest::newRow("keep when same") << listNumber << 2 << 2 << QVariant(2) << true << "" << 1 << true << false
                                        << false << false << none;
        QTest::newRow("reset when same") << listNumber << 2 << 0 << QVariant(2) << true << "" << 1 << true << false
                                         << false << true << QVariant(-1);
        // A numbered list with nothing selected is compared as no value (the raw read stays).
        QTest::newRow("numbered, nothing, read -1") << listNumber << 2 << 2 << QVariant(-1) << false << "" << -1 << true
                                                    << true << true << true << none;
        // Text that is no number: a change, invalid, the next record untouched; without the
        // flag it is compared as text.
        QTest::newRow("unparsed is change") << edit << 1 << 4 << QVariant(3) << false << "x" << -1 << true << true
                                            << true << false << none;
        QTest::newRow("out of bounds is change") << edit << 1 << 4 << QVariant(3) << false << "6" << -1 << true << true
                                                 << true << false << none;
        QTest::newRow("unparsed compared") << edit << 1 << 0 << QVariant(3) << false << "x" << -1 << true << true
                                           << true << true << QVariant("x");
        QTest::newRow("number same") << edit << 1 << 4 << QVariant(3) << true << "3" << -1 << true << false << false
                                     << true << QVariant(0);
        QTest::newRow("number blank-padded") << edit << 1 << 4 << QVariant(3) << false << " 3" << -1 << true << true
                                             << true << false << none;
        // Empty text: invalid only with NotEmpty; the guard's rule always.
        QTest::newRow("not empty") << edit << 0 << 8 << QVariant("a") << false << "" << -1 << true << true << true
                                   << true << QVariant("");
        QTest::newRow("empty allowed") << edit << 0 << 0 << QVariant("a") << false << "" << -1 << true << true << false
                                       << true << QVariant("");
        QTest::newRow("guard") << edit << 0 << 0 << QVariant("a") << false << "123456789" << -1 << true << true << true
                               << true << QVariant("123456789");
        QTest::newRow("text same") << edit << 0 << 8 << QVariant("a") << true << "a" << -1 << true << false << false
                                   << true << QVariant("");
    }

    void judge()
    {
        QFETCH(int, how);
        QFETCH(int, field);
        QFETCH(int, flags);
        QFETCH(QVariant, read);
        QFETCH(bool, changedBefore);
        QFETCH(QString, text);
        QFETCH(int, index);
        const TSettingDesc& d = kTable[field];
        const TRowRules rules{.ChangeNeedsRead = bool(flags & 1), .KeepNewWhenSame = bool(flags & 2),
                              .UnparsedIsChange = bool(flags & 4), .NotEmpty = bool(flags & 8)};
        const TRowControl h = TRowControl(how);
        const TPanelControlState c = h == TRowControl::Edit ? Edit(text) : List(index);
        const QVariant fresh = field == 0 ? QVariant("") : field == 1 ? QVariant(0) : QVariant(-1);
        const TRowJudgement j = JudgeControl(h, d, rules, c, read, changedBefore, fresh);
        QTEST(j.Judged, "judged");
        QTEST(j.Changed, "changed");
        QTEST(j.Invalid, "invalid");
        QTEST(j.PutNext, "putNext");
        QFETCH(QVariant, next);
        if (j.PutNext)
            QCOMPARE(j.Next.toString(), next.toString());
    }

    // The check compares every written row, naming the ones it cannot ask;
    // a choice outside its bounds is compared as none.
    void compare()
    {
        static const TReadQuery<TRec> query{"Q?", "Q: ", [](const QString&, TRec&) {}};
        static const TReadQuery<TRec>* const asked = &query;
        static const TRow rows[] = {
            {"Text", TRowControl::Edit, 0, -1, &MemberGet<&TRec::Text>, &MemberPut<&TRec::Text>, &TFlags::Text,
             &TFlags::Text, "T=", "текст", nullptr},
            {"Number", TRowControl::Edit, 1, -1, &MemberGet<&TRec::Number>, &MemberPut<&TRec::Number>,
             &TFlags::Number, &TFlags::Number, "N=", "число", asked},
            {"Pick", TRowControl::ListNumber, 2, -1, &MemberGet<&TRec::Pick>, &MemberPut<&TRec::Pick>, &TFlags::Pick,
             &TFlags::Pick, "P=", "выбор", asked},
        };
        const TSettingRows<TRec, TFlags, TFlags> model(kTable, rows, TRec{});
        const TRow* const order[] = {&rows[2], &rows[1], &rows[0]};
        TVerifyReport report;
        model.Compare(order, TFlags{true, true, true}, TRec{"x", 4, 2}, TRec{"y", 4, 7}, {}, report);
        QCOMPARE(report.Unchecked, QStringList{"Text"});
        QCOMPARE(report.Compared, 2);
        QCOMPARE(report.Differ.size(), 1);
        QCOMPARE(report.Differ[0].Field, QStringLiteral("Pick"));
        QCOMPARE(report.Differ[0].Held, QString());
        // What the device gave no answer for differs.
        TVerifyReport unanswered;
        model.Compare(order, TFlags{false, true, false}, TRec{"x", 4, 2}, TRec{"x", 4, 2}, {"Number"}, unanswered);
        QCOMPARE(unanswered.Differ.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingRows)
#include "test_setting_rows.moc"
