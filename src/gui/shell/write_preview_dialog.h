#pragma once
#include "shell/write_preview.h"
#include <QDialog>

class QCheckBox;
class QTableWidget;
class QLabel;
class QPushButton;

namespace orven {

// Before a write: every setting it will send, as read and as it will be
// written (secrets as ****), in the order they are sent. Enter writes, Esc
// cancels.
class TfWritePreview : public QDialog {
    Q_OBJECT
public:
    TfWritePreview(const TWritePreview& preview, QWidget* parent);

    QTableWidget* Changes;
    QLabel* AlwaysSent;
    QCheckBox* DontAsk;
    QPushButton* WriteButton;
    QPushButton* CancelButton;
};

} // namespace orven
