/*
 * Shows a read-only, five-column table of serial settings, one row per meter. The constructor sets
 * up an empty table, AddMeterRow appends rows to it, and showEvent settles the window's position.
 * The table is the sole store of the rows, so the duplicate check reads the cells themselves.
 */
#include "help_speed_unit.h"
#include "window_look.h"
#include "window_placement.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TfHelpSpeed::TfHelpSpeed(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Справка: скорости обмена приборов учета"));
    setFixedSize(701, 466);
    CloseOnEscape(this);

    sgHelpSpeed = new QTableWidget(0, 5, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sgHelpSpeed);

    const QFont font = WindowFont(13);
    sgHelpSpeed->setFont(font);
    sgHelpSpeed->horizontalHeader()->setFont(font);

    sgHelpSpeed->setHorizontalHeaderLabels({QStringLiteral("Прибор учета"),
                                            QStringLiteral("Скорость обмена"),
                                            QStringLiteral("Биты данных"),
                                            QStringLiteral("Стоп-биты"),
                                            QStringLiteral("Чётность")});
    sgHelpSpeed->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    sgHelpSpeed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgHelpSpeed->horizontalHeader()->setHighlightSections(false);
    // The columns add up to 200 + 4 * 120 = 680 of the window's 701 pixels, which leaves 21 for
    // the grid frame and the vertical scroll bar. The horizontal bar is switched off below, so
    // wider columns could be cut off.
    const int widths[5] = {200, 120, 120, 120, 120};
    for (int c = 0; c < 5; ++c)
        sgHelpSpeed->setColumnWidth(c, widths[c]);
    sgHelpSpeed->verticalHeader()->hide();
    sgHelpSpeed->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 8);

    sgHelpSpeed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgHelpSpeed->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgHelpSpeed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgHelpSpeed->setShowGrid(true);
    sgHelpSpeed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgHelpSpeed->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgHelpSpeed->setWordWrap(false);
}

// Names are compared exactly, case included. The first row of a name wins: a later call with other
// settings changes nothing.
void TfHelpSpeed::AddMeterRow(const QString& Name, const QString& Speed, const QString& DataBits,
                              const QString& StopBits, const QString& Parity)
{
    const int rows = sgHelpSpeed->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QTableWidgetItem* item = sgHelpSpeed->item(r, 0);
        if (item && item->text() == Name)
            return;
    }

    QString parityWord;
    if (Parity == QLatin1String("n"))
        parityWord = QStringLiteral("None");
    else if (Parity == QLatin1String("o"))
        parityWord = QStringLiteral("Odd");
    else if (Parity == QLatin1String("e"))
        parityWord = QStringLiteral("Even");

    // rows was counted before the insertion, so it is also the index of the new last row.
    sgHelpSpeed->insertRow(rows);
    const QString cells[5] = {Name, Speed, DataBits, StopBits, parityWord};
    // setItem hands each new item to the table, which deletes it.
    for (int c = 0; c < 5; ++c)
        sgHelpSpeed->setItem(rows, c, new QTableWidgetItem(cells[c]));
}

void TfHelpSpeed::showEvent(QShowEvent* event)
{
    // Centred over the main window the first time it is opened, and always
    // inside the screen, title bar included.
    if (QWidget* owner = parentWidget(); owner && !placed_) {
        // Later openings skip the centring and keep the place the user moved the window to.
        // Without a parent the flag stays false and only KeepOnScreen acts.
        placed_ = true;
        const QRect frame = owner->frameGeometry();
        // rect() leaves out the title bar; its centre is (350, 232) for 701 x 466. An owner
        // centred at (960, 540) puts the window at (610, 308).
        move(frame.center() - rect().center());
    }
    // Runs after the move because it corrects the position the window has by then.
    KeepOnScreen(this);
    QWidget::showEvent(event);
}
