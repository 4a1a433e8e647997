/*
 * Joins up to four pin groups into one wire that is drawn, hit-tested and lit as a unit. The
 * constructor turns each neighbouring pair of groups into three line elements, and the other
 * methods walk those lines together with the groups. The lines belong to the wire; the groups are
 * borrowed and must outlive it.
 */
#include "paint_connect_groups.h"

#include <algorithm>

namespace {

// Where a wire meets a pin group, and the direction its stub leaves in.
struct Attachment {
    QPoint point;
    int direction; // +1 to the right, -1 to the left
};

// The wire meets the group's outer side, where TPaintPort puts the name box: the left side when
// mirrored, else the right.
Attachment AttachmentOf(const TPaintGroupElements& g)
{
    if (g.Mirrored)
        return {QPoint(g.TopLeft.x(), g.TopLeft.y() + 12), -1};
    return {QPoint(g.BottomRight.x(), g.BottomRight.y() - 12), +1};
}

} // namespace

TPaintConnectGroups::TPaintConnectGroups(TPaintSurface* owner, TPaintGroupElements* const* groups,
                                         int count, const QColor& color, std::uint8_t offset,
                                         int penStyle)
    : Color(color), Owner(owner), Offset(offset), PenStyle(penStyle)
{
    GroupCount = std::clamp(count, 0, MaxGroups);
    for (int i = 0; i < GroupCount; ++i)
        Groups[i] = groups[i];
    // One group makes no wire. Four give three hops, so 9 of the 12 line slots. The entries must
    // not be null here, as AddHop takes references.
    if (GroupCount >= 2)
        for (int i = 1; i < GroupCount; ++i)
            AddHop(*Groups[i - 1], *Groups[i]);
}

void TPaintConnectGroups::AddHop(const TPaintGroupElements& a, const TPaintGroupElements& b)
{
    if (LineCount + 3 > MaxLines)
        return;
    // Offset moves the bend sideways, so wires with different offsets bend apart. With Offset 10,
    // a pin at x = 300 facing right gets a stub to x = 335.
    const int s = 25 + Offset;
    const Attachment from = AttachmentOf(a);
    const Attachment to = AttachmentOf(b);
    const QPoint fromStub(from.point.x() + from.direction * s, from.point.y());
    const QPoint toStub(to.point.x() + to.direction * s, to.point.y());

    const QPoint ends[3][2] = {{from.point, fromStub}, {fromStub, toStub}, {toStub, to.point}};
    for (int k = 0; k < 3; ++k) {
        auto line = std::make_unique<TElement>(Owner, Color, ends[k][0].x(), ends[k][0].y(),
                                               ends[k][1].x(), ends[k][1].y(), TElement::KindLine,
                                               QString(), 0, PenStyle);
        // The width also sets how far from a horizontal or vertical segment TElement::HitTest
        // still counts a hit. It is copied here, so changing LineWidth later does not affect
        // existing lines.
        line->PenWidth = LineWidth;
        Lines[LineCount + k] = std::move(line);
    }
    LineCount += 3;
}

void TPaintConnectGroups::Draw()
{
    for (auto& l : Lines)
        if (l)
            l->Draw();
}

bool TPaintConnectGroups::HitTest(int x, int y) const
{
    for (int i = 0; i < GroupCount; ++i)
        if (Groups[i] && Groups[i]->HitTest(x, y))
            return true;
    for (int i = 0; i < MaxLines; ++i)
        if (Lines[i] && Lines[i]->HitTest(x, y))
            return true;
    return false;
}

void TPaintConnectGroups::SetLit(bool lit)
{
    // TPaintPort::MouseMove skips inactive groups. Without this, a connector's own hover check
    // could unlight pins that the wire has lit.
    for (int i = 0; i < GroupCount; ++i)
        if (Groups[i])
            Groups[i]->Active = !lit;
    if (lit)
        HighlightAll();
    else
        UnhighlightAll();
}

bool TPaintConnectGroups::MouseMove(int x, int y)
{
    const bool hit = HitTest(x, y);
    SetLit(hit);
    if (Owner)
        Owner->Repaint();
    return hit;
}

void TPaintConnectGroups::HighlightAll()
{
    for (int i = 0; i < GroupCount; ++i)
        if (Groups[i])
            Groups[i]->HighlightAll();
    for (auto& l : Lines)
        if (l)
            l->Highlight();
}

void TPaintConnectGroups::UnhighlightAll()
{
    for (int i = 0; i < GroupCount; ++i)
        if (Groups[i])
            Groups[i]->UnhighlightAll();
    for (auto& l : Lines)
        if (l)
            l->Unhighlight();
}
