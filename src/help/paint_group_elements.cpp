/*
 * Makes up to ten borrowed shapes act as one hover target: a hit on one lights them all. The
 * stored corners play no part in hit testing.
 */
#include "paint_group_elements.h"

#include <algorithm>

TPaintGroupElements::TPaintGroupElements(TPaintSurface* owner, const QPoint& topLeft,
                                         const QPoint& bottomRight, TElement* const* elements,
                                         int count)
    : Owner(owner), TopLeft(topLeft), BottomRight(bottomRight)
{
    // A negative count becomes 0 and one above ten is cut, so the loops stay inside the array.
    Count = std::clamp(count, 0, MaxElements);
    for (int i = 0; i < Count; ++i)
        Elements[i] = elements[i];
}

bool TPaintGroupElements::HitTest(int x, int y) const
{
    for (int i = 0; i < Count; ++i)
        if (Elements[i] && Elements[i]->HitTest(x, y))
            return true;
    return false;
}

// Active is not checked here; TPaintPort tests it before calling.
bool TPaintGroupElements::MouseMove(int x, int y)
{
    const bool hit = HitTest(x, y);
    if (hit)
        HighlightAll();
    else
        UnhighlightAll();
    if (Owner)
        Owner->Repaint();
    return hit;
}

void TPaintGroupElements::HighlightAll()
{
    for (int i = 0; i < Count; ++i)
        if (Elements[i])
            Elements[i]->Highlight();
}

void TPaintGroupElements::UnhighlightAll()
{
    for (int i = 0; i < Count; ++i)
        if (Elements[i])
            Elements[i]->Unhighlight();
}
