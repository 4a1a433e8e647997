// Reference window: step-by-step setup of the device families.
#pragma once

#include <QWidget>

class QLabel;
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
    // A line above the tabs, such as why the help opened where it did; it
    // goes when the window is closed.
    QLabel* lblNote;

    // Opens at the start of `page` (its text from the top) with `note` above it.
    void OpenAt(QWidget* page, const QString& note);

    static QString SorelText();
    static QString VantaText();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool placed_ = false;
};
