// Exchange-speed grid and setup help.
#include "help_settings_unit.h"
#include "help_speed_unit.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// One source row, with parity before the stop bits, as in the braces of kMeterTable. The members
// point to string literals, which last for the whole program, so nothing has to be freed.
struct MeterRow {
    const char* name;
    const char* speed;
    const char* dataBits;
    const char* parity;
    const char* stopBits;
};

// The meter-type table from "По умолчанию" to "Меркурий 206", as the main
// window hands it over.
const MeterRow kMeterTable[] = {
    {"По умолчанию", "9600", "8", "n", "1"},       {"КМ-5 (РМ-5)", "9600", "8", "n", "1"},
    {"ТЭМ-104", "9600", "8", "n", "1"},            {"ТЭМ-106", "9600", "8", "n", "1"},
    {"ВКТ-5", "9600", "8", "n", "1"},              {"ВКТ-7", "9600", "8", "n", "1"},
    {"ТеРОСС", "9600", "8", "n", "1"},             {"СПТ-941", "2400", "8", "n", "1"},
    {"СПТ-942", "2400", "8", "n", "1"},            {"СПТ-943", "2400", "8", "n", "1"},
    {"СПТ-961", "9600", "8", "n", "1"},            {"7КТ-Абакан", "2400", "8", "n", "1"},
    {"MT200DS", "19200", "8", "n", "1"},           {"Взлет ТСР-010", "19200", "8", "n", "1"},
    {"Взлет ТСР-010М", "19200", "8", "n", "1"},    {"Взлет ТСР-023", "19200", "8", "n", "1"},
    {"Взлет ТСРВ-024", "4800", "8", "n", "1"},     {"Взлет ТСР-026", "4800", "8", "n", "1"},
    {"Взлет ТСРВ-03Х", "4800", "8", "n", "1"},     {"Взлет ТСРВ-042", "9600", "8", "n", "1"},
    {"Взлет УСРВ-5ХХ ц", "4800", "8", "n", "1"},   {"Взлет РСЛ-212", "4800", "8", "n", "1"},
    {"SA94/2(M)", "2400", "8", "e", "1"},          {"SA94/3", "2400", "8", "e", "1"},
    {"МКТС", "115200", "8", "n", "1"},             {"СКМ-2", "9600", "8", "n", "1"},
    {"Dymetic 5102", "1200", "8", "n", "1"},       {"Тепловычислитель ТВ7", "9600", "8", "n", "1"},
    {"Эльф", "4800", "8", "n", "1"},               {"СТУ-1", "9600", "8", "n", "1"},
    {"Turbo Flou GFG-F", "2400", "8", "n", "1"},   {"ЕК260", "9600", "8", "n", "1"},
    {"ЕК270", "9600", "8", "n", "1"},              {"ВКГ-2", "19200", "8", "n", "1"},
    {"СПГ-741", "2400", "8", "n", "1"},            {"СПГ-742", "2400", "8", "n", "1"},
    {"ТС-215", "9600", "8", "n", "1"},             {"Меркурий 230ART", "9600", "8", "n", "1"},
    {"Пульсар 2М", "9600", "8", "n", "1"},         {"Пульсар 10М", "9600", "8", "n", "1"},
    {"\"ORVEN\" Dorn/Pell", "115200", "8", "n", "1"}, {"ИМ2300", "9600", "8", "n", "1"},
    {"Энергомера СЭ303", "9600", "7", "e", "1"},   {"ТЭМ-116", "9600", "8", "n", "1"},
    {"СПТ-941", "9600", "7", "o", "2"},            {"СПТ-944", "9600", "8", "n", "1"},
    {"Взлет ТСР-025", "19200", "8", "n", "1"},     {"ПСЧ-4ТМ V23.00.00", "9600", "8", "n", "1"},
    {"Взлет ТСР-027", "9600", "8", "n", "1"},      {"Энергомера CE102М", "9600", "8", "n", "1"},
    {"Меркурий 206", "9600", "8", "n", "1"},
};

// AddMeterRow takes the stop bits before the parity, the reverse of the struct, so the last two
// arguments are swapped here. Passed in struct order, "n" would land in the stop-bit column.
void Feed(TfHelpSpeed& w)
{
    for (const MeterRow& r : kMeterTable)
        w.AddMeterRow(QString::fromUtf8(r.name), r.speed, r.dataBits, r.stopBits, r.parity);
}

// Reads a grid row as text, left to right: name, speed, data bits, stop bits, parity word.
// QTableWidget returns null for a cell that was never filled, and such a cell reads as an empty
// string.
QStringList Row(const QTableWidget* g, int r)
{
    QStringList cells;
    for (int c = 0; c < g->columnCount(); ++c)
        cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return cells;
}

} // namespace

// Tests the two help windows through their public widgets. The speed window starts with an empty
// grid and gets its rows from outside through AddMeterRow, so tests that need the full list call
// Feed first. The setup window carries its own texts, and its tests check their numbering, their
// jumps between steps and that they can be scrolled to the end. Both windows must survive being
// closed and keep their state for the next show.
class TestHelpSpeedSet : public QObject {
    Q_OBJECT
private slots:
    void speedGridLayout();
    void speedGridFedFromMeterTable();
    void parityWords_data();
    void parityWords();
    void speedWindowHidesOnClose();
    void setupTabs();
    void setupTextsScrollVertically_data();
    void setupTextsScrollVertically();
};

void TestHelpSpeedSet::speedGridLayout()
{
    TfHelpSpeed w;
    QCOMPARE(w.windowTitle(), QString("Справка: скорости обмена приборов учета"));
    QCOMPARE(w.size(), QSize(701, 466));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const QTableWidget* g = w.sgHelpSpeed;
    QCOMPARE(g->rowCount(), 0);
    const QStringList titles = {"Прибор учета", "Скорость обмена", "Биты данных", "Стоп-биты",
                                "Чётность"};
    // The columns add up to 200 + 4 * 120 = 680 px, which fits the window width of 701. The
    // horizontal scroll bar is switched off, so wider columns could be cut off with no way to
    // reach them.
    const int widths[] = {200, 120, 120, 120, 120};
    QCOMPARE(g->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(g->horizontalHeaderItem(c)->text(), titles[c]);
        QCOMPARE(g->columnWidth(c), widths[c]);
    }
    QVERIFY(g->verticalHeader()->isHidden());
    QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(g->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(g->font().pixelSize(), 13);
}

void TestHelpSpeedSet::speedGridFedFromMeterTable()
{
    TfHelpSpeed w;
    Feed(w);
    const QTableWidget* g = w.sgHelpSpeed;
    // The table has 51 entries, but "СПТ-941" occurs twice, and a name already in the grid is not
    // added again.
    QCOMPARE(g->rowCount(), 50);
    QCOMPARE(Row(g, 0), (QStringList{"По умолчанию", "9600", "8", "1", "None"}));
    // The first "СПТ-941" is kept; the later one with other values is dropped.
    QCOMPARE(Row(g, 7), (QStringList{"СПТ-941", "2400", "8", "1", "None"}));
    int count941 = 0;
    for (int r = 0; r < g->rowCount(); ++r)
        count941 += g->item(r, 0)->text() == "СПТ-941";
    QCOMPARE(count941, 1);
    QCOMPARE(Row(g, 42), (QStringList{"Энергомера СЭ303", "9600", "7", "1", "Even"}));
    QCOMPARE(Row(g, 43), (QStringList{"ТЭМ-116", "9600", "8", "1", "None"}));
    // The dropped duplicate stood at index 44, so later entries move up by one: this one has index
    // 50 in the table and row 49 in the grid. Rows 42 and 43 come before it and keep their index.
    QCOMPARE(Row(g, 49), (QStringList{"Меркурий 206", "9600", "8", "1", "None"}));

    // Opening the help again hands the rows over again: nothing changes.
    Feed(w);
    QCOMPARE(g->rowCount(), 50);
    QCOMPARE(Row(g, 49), (QStringList{"Меркурий 206", "9600", "8", "1", "None"}));
}

// Just the small letters n, o and e have a word. Any other row here, even a capital E, gives an
// empty word, but the meter is still added to the grid.
void TestHelpSpeedSet::parityWords_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("word");
    QTest::newRow("none") << "n" << "None";
    QTest::newRow("odd") << "o" << "Odd";
    QTest::newRow("even") << "e" << "Even";
    QTest::newRow("capital") << "E" << "";
    QTest::newRow("mark") << "m" << "";
    QTest::newRow("empty") << "" << "";
}

void TestHelpSpeedSet::parityWords()
{
    QFETCH(QString, letter);
    QFETCH(QString, word);
    TfHelpSpeed w;
    w.AddMeterRow("Счётчик", "9600", "8", "1", letter);
    QCOMPARE(w.sgHelpSpeed->rowCount(), 1);
    QCOMPARE(Row(w.sgHelpSpeed, 0), (QStringList{"Счётчик", "9600", "8", "1", word}));
}

void TestHelpSpeedSet::speedWindowHidesOnClose()
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    // The window has an owner but lives on the stack. It is declared after the owner and so
    // destroyed first, which removes it from the owner's children before the owner deletes them.
    TfHelpSpeed w(&owner);
    // A QPointer turns null once its object is destroyed, so it can tell a hidden window from a
    // deleted one.
    QPointer<TfHelpSpeed> alive(&w);
    Feed(w);
    w.show();
    QVERIFY(w.isVisible());
    // Despite its owner it must be a window of its own, not a child drawn inside the owner.
    QVERIFY(w.isWindow());
    QVERIFY(w.close());
    QVERIFY(alive);
    QVERIFY(w.isHidden());
    w.show();
    // The rows added before closing are still there, so showing the window again needs no new
    // feed.
    QCOMPARE(w.sgHelpSpeed->rowCount(), 50);
}

void TestHelpSpeedSet::setupTabs()
{
    TfHelpSet w;
    QCOMPARE(w.windowTitle(), QString("Справка: порядок настройки устройств"));
    QCOMPARE(w.PageControl1->count(), 3);
    QCOMPARE(w.PageControl1->tabText(0), QString("Настройка Sorel/Enfora1318"));
    QCOMPARE(w.PageControl1->tabText(1), QString("Настройка Vanta"));
    QCOMPARE(w.PageControl1->tabText(2), QString("Настройка VantaLite"));
    QCOMPARE(w.PageControl1->size(), QSize(536, 528));
    w.show();
    // Before the user picks a tab, the window opens on the third one, not on the first.
    QCOMPARE(w.PageControl1->currentWidget(), w.tsVantaLite);
    QVERIFY(w.mSetSorel->isReadOnly() && w.mSetVanta->isReadOnly()
            && w.mSetVantaLite->isReadOnly());
    // The two texts are equal, so the step checks below read mSetVanta alone and hold for
    // mSetVantaLite too.
    QCOMPARE(w.mSetVanta->toPlainText(), w.mSetVantaLite->toPlainText());

    // Steps: numbered paragraphs separated by empty lines; sub-steps "N.M)";
    // continuation lines start with "- ".
    struct Expect {
        QPlainTextEdit* memo;
        QStringList numbers;
        QStringList quoted;
    };
    const Expect expects[] = {
        {w.mSetSorel,
         {"1", "2", "3", "4", "4.1", "4.2", "4.3", "5", "6", "7", "8", "9", "10", "11", "12"},
         {"Определить", "Скорости обмена приборов учета", "Стереть", "Расширенные настройки",
          "Настроить", "Проверка сигнала"}},
        {w.mSetVanta,
         {"1", "2", "3", "3.1", "3.2", "3.3", "4", "5", "6", "7"},
         {"Определение настроек", "Скорости обмена приборов учета", "Расширенные настройки",
          "Запись настроек"}},
    };
    // Captures the number in front of ") ": "12) " gives "12" and "4.1) " gives "4.1". The dot in
    // the captured number is what marks a sub-step further down.
    const QRegularExpression step("^(\\d+(?:\\.\\d+)?)\\) ");
    for (const Expect& e : expects) {
        const QString text = e.memo->toPlainText();
        QStringList numbers;
        const QStringList lines = text.split('\n');
        // Goes through the text line by line, collecting step numbers in order, so a missing,
        // repeated or misplaced step shows up in the final comparison. The first line is exempt
        // from the empty-line rule because nothing stands before it.
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const auto m = step.match(line);
            if (m.hasMatch()) {
                numbers << m.captured(1);
                // A main step starts a paragraph.
                if (!m.captured(1).contains('.') && i > 0)
                    QVERIFY2(lines[i - 1].isEmpty(), qPrintable(line));
            } else {
                QVERIFY2(line.isEmpty() || line.startsWith("- "), qPrintable(line));
            }
        }
        QCOMPARE(numbers, e.numbers);
        // Button and window names must appear in straight double quotes; the bare words would not
        // be enough.
        for (const QString& q : e.quoted)
            QVERIFY2(text.contains('"' + q + '"'), qPrintable(q));
    }
    // Branches point where the procedure says.
    QVERIFY(w.mSetSorel->toPlainText().contains(QRegularExpression("4\\.1\\).*пункту 9")));
    // In these patterns the dot does not match a line break, so the target step must be named on
    // the same line as the sub-step itself.
    QVERIFY(w.mSetSorel->toPlainText().contains(QRegularExpression("4\\.2\\).*пункту 6")));
    QVERIFY(w.mSetVanta->toPlainText().contains(QRegularExpression("3\\.1\\).*пункту 6")));

    QVERIFY(w.close());
    QVERIFY(w.isHidden());
    // The first show opened the third tab. Choosing the first one while the window is hidden
    // proves that a later show does not switch back.
    w.PageControl1->setCurrentIndex(0);
    w.show();
    QCOMPARE(w.PageControl1->currentIndex(), 0); // reopening keeps the tab the user left
}

void TestHelpSpeedSet::setupTextsScrollVertically_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("Sorel") << 0;
    QTest::newRow("Vanta") << 1;
    QTest::newRow("VantaLite") << 2;
}

void TestHelpSpeedSet::setupTextsScrollVertically()
{
    // Every text box has its vertical scroll bar, whether or not its text
    // fills it; the lines wrap instead of scrolling sideways.
    QFETCH(int, tab);
    TfHelpSet w;
    w.PageControl1->setCurrentIndex(tab);
    w.show();
    // Layout and scroll bars settle only after the window is on screen, so the test waits for
    // exposure and then polls for the vertical bar instead of checking it once.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* memo = qobject_cast<QPlainTextEdit*>(
        w.PageControl1->currentWidget()->findChild<QPlainTextEdit*>());
    QVERIFY(memo);
    QTRY_VERIFY(memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    // The last line can be brought into view.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    // textCursor() returns a copy, so moving it to the end does not scroll the view. cursorRect()
    // answers in viewport coordinates, so an overlap with the viewport means the last line is at
    // least partly visible after scrolling.
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    QVERIFY(memo->viewport()->rect().intersects(memo->cursorRect(end)));
}

// Widgets need a QApplication, which this main() creates. The file above has a main() too, so the
// two have to be built as separate programs.
QTEST_MAIN(TestHelpSpeedSet)
#include "test_help_speed_set.moc"
