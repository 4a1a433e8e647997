// Reference window: serial-line parameters of the meters' data ports.
#pragma once

#include <QString>
#include <QWidget>

class QTableWidget;

class TfHelpSpeed : public QWidget {
    Q_OBJECT
public:
    explicit TfHelpSpeed(QWidget* parent = nullptr);

    // Adds a meter row unless a row of that name exists. Parity is one
    // letter: "n", "o" or "e"; any other letter leaves the parity cell empty.
    void AddMeterRow(const QString& Name, const QString& Speed, const QString& DataBits,
                     const QString& StopBits, const QString& Parity);

    QTableWidget* sgHelpSpeed;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};
