// Cable help window: pin-out diagram of the cable between a communication
// device and a meter.
#pragma once

#include "cable_diagram.h"
#include "paint_element.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

// A plain drawing area that hands its paint, mouse-move and context-menu
// events to the window that owns it.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> OnPaint;
    std::function<void(int, int)> OnMouseMove;
    std::function<void(const QPoint&)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class TfHelpCable : public QWidget {
    Q_OBJECT
public:
    explicit TfHelpCable(QWidget* parent = nullptr);
    ~TfHelpCable() override;

    // Event handlers.
    void cbDeviceChange();
    void cbPriborChange();
    void paintShem();
    void PaintBox1Paint(QPainter& painter);
    void PaintBox1MouseMove(int x, int y);
    void FormClose();

    // Writes the current diagram as PNG or SVG (chosen by the file's
    // extension, PNG when it has neither). Returns false and sets *error on
    // failure.
    bool SaveScheme(const QString& file, QString* error);

    QLabel* Label1;
    QComboBox* cbDevice;
    QLabel* Label4;
    QComboBox* cbDevPort;
    QLabel* Label3;
    QComboBox* cbPribor;
    QLabel* Label5;
    QComboBox* cbPriborPort;
    QLabel* Label2;
    TPaintBox* PaintBox1;

    TPaintSurface Surface;
    cable::TCableDiagram Diagram;
    std::function<void()> DrawDiagram;
    int PaintHeight = 20; // paint box height, kept while the window is hidden

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LayOut();
    void ShowSaveMenu(const QPoint& globalPos);
};
