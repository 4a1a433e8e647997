// A connector: a labelled body with a row of numbered pins, each with a
// signal-name box beside it.
#pragma once

#include "paint_element.h"
#include "paint_group_elements.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

struct TTextPin {
    int Pin;      // 1-based pin number
    QString Text; // signal name
};

class TPaintPort {
public:
    static constexpr int MaxPins = 10;
    static constexpr int ElementSlots = 2 * MaxPins + 1;

    TPaintPort(TPaintSurface* owner, std::uint8_t pinCount, const TTextPin* labels, int labelCount,
               int x, int y, bool mirrored, const QString& caption, const QColor& color,
               int bodyWidth, int pinLength, int pinPitch);
    ~TPaintPort() = default;
    TPaintPort(const TPaintPort&) = delete;
    TPaintPort& operator=(const TPaintPort&) = delete;

    void Draw();
    // Passes the point to every active pin group; always returns false.
    bool MouseMove(int x, int y);
    // First pin group whose non-empty name equals name exactly.
    TPaintGroupElements* FindGroup(const QString& name) const;
    // Group of a 1-based pin number, or nothing when the pin does not exist.
    TPaintGroupElements* PinGroup(int pin) const;

    TPaintSurface* Owner;
    int X, Y;
    // Slot 0 the body, 1..N the pins, N+1..2N the name boxes.
    std::array<std::unique_ptr<TElement>, ElementSlots> Elements;
    // Group i: pin i and its name box.
    std::array<std::unique_ptr<TPaintGroupElements>, MaxPins> Groups;
    QColor Color;
    QString Caption;
    std::uint8_t PinCount;
    bool Mirrored;
    int Height;
};
