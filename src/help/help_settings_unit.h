// Reference window: step-by-step setup of the device families.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTabWidget;

class TfHelpSet : public QWidget {
    Q_OBJECT
public:
    explicit TfHelpSet(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QWidget* tsSorel;
    QWidget* tsVanta;
    QWidget* tsVantaLite;
    QPlainTextEdit* mSetSorel;
    QPlainTextEdit* mSetVanta;
    QPlainTextEdit* mSetVantaLite;

    static QString SorelText();
    static QString VantaText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};
