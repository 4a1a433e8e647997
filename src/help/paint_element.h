// One primitive shape of a pin-out diagram: a line or a box with optional text.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QPainter;

// Pen styles by index, in the order the diagram data uses them.
enum TPenStyle : int {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psInsideFrame = 5,
    psPattern = 6,
    psClear = 7,
};

// The drawing surface that diagram objects paint on. The owner (a paint box
// widget, an image or an SVG export) points Canvas at an active painter while
// a paint runs and is told through OnRepaint when the picture changed.
class TPaintSurface {
public:
    QPainter* Canvas = nullptr;
    std::function<void()> OnRepaint;
    // Font rotation in tenths of a degree; kept between shapes like a canvas
    // font would keep it.
    int FontOrientation = 0;

    void Repaint()
    {
        if (OnRepaint)
            OnRepaint();
    }
};

class TElement {
public:
    enum { KindLine = 0, KindBox = 1 };

    TElement(TPaintSurface* owner, const QColor& color, int x, int y, int a, int b, int kind,
             const QString& text, int textOrientation, int penStyle);
    ~TElement() = default;
    TElement(const TElement&) = delete;
    TElement& operator=(const TElement&) = delete;

    void Draw();
    bool HitTest(int x, int y) const;
    void Highlight() { Color = HighlightColor; }
    void Unhighlight() { Color = BaseColor; }

    TPaintSurface* Owner;
    QColor Color;
    int X1, Y1, X2, Y2;
    int Kind;
    QString Text;
    int PenWidth = 1;
    QColor HighlightColor;
    QColor BaseColor;
    int TextOrientation;
    int PenStyle;
};

// The font every shape writes its text in.
QFont DiagramFont();
