/*
 * Lays out the whole preview in the constructor and leaves the decision to the caller. Rows that
 * change a setting go into the table, while re-sent and always-sent settings go into labels below
 * it, and parts with nothing to say are hidden. The dialog writes and stores nothing itself: the
 * answer is its accepted or rejected result together with the state of DontAsk.
 */
#include "write_preview_dialog.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orven {

TfWritePreview::TfWritePreview(const TWritePreview& preview, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fWritePreview"));
    setWindowTitle(QStringLiteral("Запись настроек"));
    auto* column = new QVBoxLayout(this);
    // Settings only sent again as read are named below the table, not in it.
    QList<TPreviewRow> rows;
    // Filtered first, so that the heading, the table's row count and the fill loop all agree:
    // three rows with one re-sent give a table of two.
    for (const TPreviewRow& r : preview.Rows)
        if (!r.Resent)
            rows << r;
    auto* heading = new QLabel(rows.isEmpty() ? QStringLiteral("Изменённых настроек нет.")
                                              : QStringLiteral("Будут записаны настройки:"),
                               this);
    column->addWidget(heading);

    Changes = new QTableWidget(int(rows.size()), 3, this);
    Changes->setObjectName(QStringLiteral("tChanges"));
    Changes->setHorizontalHeaderLabels(
        {QStringLiteral("Настройка"), QStringLiteral("В устройстве"), QStringLiteral("Будет записано")});
    Changes->verticalHeader()->hide();
    Changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Changes->setSelectionMode(QAbstractItemView::NoSelection);
    // Gives assistive tools the heading's text as the table's name.
    Changes->setAccessibleName(heading->text());
    for (int i = 0; i < rows.size(); ++i) {
        const TPreviewRow& r = rows[i];
        Changes->setItem(i, 0, new QTableWidgetItem(r.Caption));
        // The flag picks the side of the row: true for the value in the device, false for the one
        // to be written.
        Changes->setItem(i, 1, new QTableWidgetItem(PreviewShown(r, true)));
        Changes->setItem(i, 2, new QTableWidgetItem(PreviewShown(r, false)));
    }
    Changes->resizeColumnsToContents();
    // The last column takes the width left over once the columns have been sized to their
    // contents.
    Changes->horizontalHeader()->setStretchLastSection(true);
    // With no rows the heading alone says so; a hidden widget takes no space in the layout.
    Changes->setVisible(!rows.isEmpty());
    column->addWidget(Changes);

    auto* resent = new QLabel(ResentText(preview), this);
    resent->setObjectName(QStringLiteral("lResent"));
    resent->setWordWrap(true);
    resent->setVisible(!resent->text().isEmpty());
    column->addWidget(resent);

    AlwaysSent = new QLabel(QStringLiteral("Всегда отправляется: %1").arg(preview.Always), this);
    AlwaysSent->setObjectName(QStringLiteral("lAlwaysSent"));
    AlwaysSent->setWordWrap(true);
    // Judged by preview.Always and not by the label's text, which has a fixed beginning and so is
    // never empty.
    AlwaysSent->setVisible(!preview.Always.isEmpty());
    column->addWidget(AlwaysSent);

    DontAsk = new QCheckBox(QStringLiteral("Больше не спрашивать"), this);
    DontAsk->setObjectName(QStringLiteral("cbDontAsk"));
    column->addWidget(DontAsk);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    WriteButton = new QPushButton(QStringLiteral("Записать"), this);
    WriteButton->setObjectName(QStringLiteral("bWrite"));
    WriteButton->setDefault(true);
    WriteButton->setAutoDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("bCancel"));
    // Tabbing to this button does not make it the default one, so Enter stays with the write
    // button.
    CancelButton->setAutoDefault(false);
    buttons->addWidget(WriteButton);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);
    connect(WriteButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Otherwise the focus could start on the table or the check box, which come earlier in the tab
    // order.
    WriteButton->setFocus();
    // At least 480 wide, more for wide columns: a header length of 600 gives 640, while 300 gives
    // 340 and so stays at 480.
    resize(qMax(480, Changes->horizontalHeader()->length() + 40), sizeHint().height());
}

} // namespace orven
