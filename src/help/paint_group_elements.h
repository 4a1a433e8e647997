// Shapes that light up together, such as a pin and its signal-name box.
#pragma once

#include "paint_element.h"

#include <QPoint>
#include <QString>
#include <array>

class TPaintGroupElements {
public:
    static constexpr int MaxElements = 10;

    // Copies the first count references; the group never frees them.
    TPaintGroupElements(TPaintSurface* owner, const QPoint& topLeft, const QPoint& bottomRight,
                        TElement* const* elements, int count);
    ~TPaintGroupElements() = default;
    TPaintGroupElements(const TPaintGroupElements&) = delete;
    TPaintGroupElements& operator=(const TPaintGroupElements&) = delete;

    bool HitTest(int x, int y) const;
    // Lights every shape when one is under (x, y), restores them otherwise,
    // then asks for a repaint. Returns whether a shape was hit.
    bool MouseMove(int x, int y);
    void HighlightAll();
    void UnhighlightAll();

    TPaintSurface* Owner;
    QString Text;
    std::array<TElement*, MaxElements> Elements{};
    int Count = 0;
    QPoint TopLeft;
    QPoint BottomRight;
    bool Active = true;
    bool Mirrored = false;
};
