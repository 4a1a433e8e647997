/*
 * Lays out a whole connector in its constructor: the body, then a pin and a name box per row, each
 * pair tied into a group. The port owns shapes and groups alike, and the groups point into the
 * shapes. Wires take their ends from FindGroup or PinGroup, so the port must outlive them.
 */
#include "paint_port.h"

TPaintPort::TPaintPort(TPaintSurface* owner, std::uint8_t pinCount, const TTextPin* labels,
                       int labelCount, int x, int y, bool mirrored, const QString& caption,
                       const QColor& color, int bodyWidth, int pinLength, int pinPitch)
    : Owner(owner), X(x), Y(y), Color(color), Caption(caption), PinCount(pinCount),
      Mirrored(mirrored)
{
    if (PinCount > MaxPins)
        PinCount = MaxPins;
    const int n = PinCount;
    const int L = pinLength;
    const int P = pinPitch;
    const int W = bodyWidth;

    Height = n * P;
    // A mirrored port is given its right edge: x = 400 with a body of 60 spans 340 to 400. The
    // member X keeps the value passed in.
    if (Mirrored)
        x -= W;

    Elements[0] = std::make_unique<TElement>(owner, color, x, y, W, Height, TElement::KindBox,
                                             caption, 1, psSolid);
    Elements[0]->PenWidth = 2;

    // The one-pixel shift lays the pin's outline on the body's, so the shared edge is not drawn
    // double.
    const int xp = Mirrored ? x + 1 : x + W - 1;

    for (int i = 0; i < n; ++i) {
        const int top = y + i * P;
        // Pins are staggered in two columns. With xp = 100 and L = 20, pin 1 spans 100 to 120 and
        // pin 2 spans 120 to 140.
        const bool even = i % 2 == 0;
        int pinX;
        if (Mirrored)
            pinX = even ? xp - L : xp - 2 * L;
        else
            pinX = even ? xp : xp + L;
        auto pin = std::make_unique<TElement>(owner, color, pinX, top, L, P, TElement::KindBox,
                                              QString::number(i + 1), 0, psSolid);
        pin->PenWidth = 2;

        QString name;
        for (int k = 0; k < labelCount; ++k) {
            if (labels[k].Pin == i + 1) {
                name = labels[k].Text;
                break;
            }
        }
        // Either way the name box stands 10 pixels clear of the outer pin column: 150 to 195 for
        // xp = 100 and L = 20.
        const int nameX = Mirrored ? xp - 4 * L - 15 : xp + 2 * L + 10;
        auto nameBox = std::make_unique<TElement>(owner, color, nameX, top, 2 * L + 5, P - 1,
                                                  TElement::KindBox, name, 0, psSolid);

        // Raw pointers are taken before the moves below empty pin and nameBox. The shapes
        // themselves stay at the same address.
        TElement* members[2] = {pin.get(), nameBox.get()};
        QPoint topLeft, bottomRight;
        if (Mirrored) {
            topLeft = QPoint(nameBox->X1, nameBox->Y1);
            bottomRight = QPoint(pin->X2, pin->Y2);
        } else {
            topLeft = QPoint(pin->X1, pin->Y1);
            bottomRight = QPoint(nameBox->X2, nameBox->Y2);
        }
        Groups[i] = std::make_unique<TPaintGroupElements>(owner, topLeft, bottomRight, members, 2);
        Groups[i]->Text = name;
        Groups[i]->Mirrored = Mirrored;

        Elements[i + 1] = std::move(pin);
        Elements[n + i + 1] = std::move(nameBox);
    }
}

void TPaintPort::Draw()
{
    for (auto& e : Elements)
        if (e)
            e->Draw();
}

bool TPaintPort::MouseMove(int x, int y)
{
    for (auto& g : Groups)
        if (g && g->Active)
            g->MouseMove(x, y);
    return false;
}

// When several pins share a name, the lowest-numbered one is returned; the others are reached
// through PinGroup.
TPaintGroupElements* TPaintPort::FindGroup(const QString& name) const
{
    for (const auto& g : Groups)
        if (g && !g->Text.isEmpty() && g->Text == name)
            return g.get();
    return nullptr;
}

TPaintGroupElements* TPaintPort::PinGroup(int pin) const
{
    if (pin < 1 || pin > PinCount)
        return nullptr;
    return Groups[pin - 1].get();
}
