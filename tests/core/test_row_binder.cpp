// The binder of a setting's control to its row: what the table says reaches
// the widgets (caption and buddy, range, length limit, secret look), edits go
// in, and the state comes back out with its mark and its reason.
#include "panels/panel_widgets.h"
#include "panels/row_binder.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace orven;

namespace {

// Drives one binder over a number edit, a secret text edit and a numbered list, each built from a
// small table entry. State lives in a vector owned by the test. The binder reads it through the
// first callback and reports typed texts and list picks through the other two. Controls are made
// and bound first, then edits are sent in, then the state is changed by hand and shown with
// Refresh. Refresh has to follow each state change before the widgets are checked.
const TSettingDesc kNumber{"Level", "Уровень (1 .. 9)", "Level", TSettingKind::Number, {}, false, true, nullptr, 1, 9};
const TSettingDesc kKey{"Key", "Ключ", "Key", TSettingKind::Text, {5}, true, true};
const TSettingDesc kPick{"Pick", "Выбор", "Pick", TSettingKind::Choice, {}, false, true, nullptr, 1, 2};

} // namespace

class TestRowBinder : public QObject {
    Q_OBJECT

private slots:
    void bindsAndRefreshes()
    {
        // The ids double as indexes into the state vector, so Count must stay last to size it.
        enum { Level, LevelCaption, Key, KeyCaption, Pick, PickCaption, Count };
        std::vector<TPanelControlState> state(Count);
        QStringList texts;
        QList<int> picks;
        // The callbacks capture by reference and hand out references into state, so the vector
        // must keep its size and outlive the binder's use of it.
        TRowBinder binder([&](int id) -> const TPanelControlState& { return state[id]; },
                          [&](int id, const QString& t) { texts << QStringLiteral("%1:%2").arg(id).arg(t); },
                          [&](int id, int i) { picks << id << i; });
        QWidget panel;
        auto* level = TRowBinder::MakeControl(TRowControl::Edit, kNumber, &panel);
        auto* key = TRowBinder::MakeControl(TRowControl::Edit, kKey, &panel);
        auto* pick = TRowBinder::MakeControl(TRowControl::ListNumber, kPick, &panel);
        auto *levelCaption = new QLabel(&panel), *keyCaption = new QLabel(&panel), *pickCaption = new QLabel(&panel);
        binder.Bind(Level, level, LevelCaption, levelCaption, kNumber);
        binder.Bind(Key, key, KeyCaption, keyCaption, kKey);
        binder.Bind(Pick, pick, PickCaption, pickCaption, kPick);

        auto* spin = qobject_cast<QSpinBox*>(level);
        auto* edit = qobject_cast<QLineEdit*>(key);
        auto* list = qobject_cast<QComboBox*>(pick);
        QVERIFY(spin && edit && list);
        QCOMPARE(levelCaption->text(), QString::fromUtf8(kNumber.Caption));
        QCOMPARE(keyCaption->buddy(), key);
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 9);
        QVERIFY(IsSecretEdit(edit));
        edit->setText(QString());
        // Seven letters are typed against a limit of 5, so "abcde" remains and the last report
        // reads "2:abcde", Key being 2.
        QTest::keyClicks(edit, "abcdefg");  // typing stops at the table's limit
        QCOMPARE(edit->text(), QStringLiteral("abcde"));
        QCOMPARE(texts.last(), QStringLiteral("%1:abcde").arg(int(Key)));

        // The state back on the widgets, without an edit going in again.
        texts.clear();
        // 12 lies outside 1 .. 9, a value the spin box cannot hold as its number, so the text is
        // checked through NumberText.
        state[Level].Text = QStringLiteral("12");
        state[Level].Invalid = true;
        state[LevelCaption].Marked = true;
        state[Key].Text = QStringLiteral("abcdefgh");
        state[Key].Invalid = true;
        state[Pick].Items = {"один", "два"};
        state[Pick].ItemIndex = -1;
        state[Pick].Invalid = true;
        binder.Refresh(panel.palette());
        QVERIFY(texts.isEmpty());
        QCOMPARE(binder.NumberText(Level)->text(), QStringLiteral("12"));
        QCOMPARE(spin->toolTip(), reason::WholeNumberBetween(1, 9));
        QVERIFY(levelCaption->font().bold());
        QCOMPARE(edit->toolTip(), FieldValueReason(kKey.Rule, "abcdefgh", true));  // the table's rule says why
        QCOMPARE(list->toolTip(), reason::NothingChosen());
        QCOMPARE(list->count(), 2);
        list->activated(1);
        // An exact comparison: neither binding nor Refresh may have reported a pick, although
        // Refresh filled the list.
        QCOMPARE(picks, (QList<int>{Pick, 1}));
        // The text is still "12"; only the flag changes, so the reason shown follows Invalid in
        // the state.
        state[Level].Invalid = false;
        binder.Refresh(panel.palette());
        QVERIFY(spin->toolTip().isEmpty());
    }
};

QTEST_MAIN(TestRowBinder)
#include "test_row_binder.moc"
