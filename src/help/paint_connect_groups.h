// A wire: a chain of pins joined by three-segment lines.
#pragma once

#include "paint_element.h"
#include "paint_group_elements.h"

#include <QColor>
#include <array>
#include <cstdint>
#include <memory>

class TPaintConnectGroups {
public:
    static constexpr int MaxGroups = 4;
    static constexpr int MaxLines = 3 * MaxGroups;

    // Joins groups[0] .. groups[count-1] in order; count must not exceed 4.
    // The groups stay owned by their connectors.
    TPaintConnectGroups(TPaintSurface* owner, TPaintGroupElements* const* groups, int count,
                        const QColor& color, std::uint8_t offset, int penStyle);
    ~TPaintConnectGroups() = default;
    TPaintConnectGroups(const TPaintConnectGroups&) = delete;
    TPaintConnectGroups& operator=(const TPaintConnectGroups&) = delete;

    void Draw();
    // Lights the wire and its pins while (x, y) lies on a segment or a pin,
    // restores them otherwise; asks for a repaint and returns the hit.
    bool MouseMove(int x, int y);
    // (x, y) lies on a segment or on one of the joined pins.
    bool HitTest(int x, int y) const;
    // Lights the wire and its pins and keeps the connectors' own hover off
    // them (lit), or restores them and hands the pins back (not lit).
    void SetLit(bool lit);
    void HighlightAll();
    void UnhighlightAll();

    QColor Color;
    TPaintSurface* Owner;
    std::array<std::unique_ptr<TElement>, MaxLines> Lines;
    std::array<TPaintGroupElements*, MaxGroups> Groups{};
    int GroupCount = 0;
    int LineWidth = 5;
    int LineCount = 0;
    std::uint8_t Offset;
    int PenStyle;

private:
    void AddHop(const TPaintGroupElements& a, const TPaintGroupElements& b);
};
