/*
 * Paints one line or box through the painter its surface currently holds, and tells whether a
 * point lies on it. Painter changes are undone after each shape, but the font orientation lives in
 * the surface and carries over to the next one. Highlighting just swaps Color, so it shows at the
 * next Draw.
 */
#include "paint_element.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <cstdlib>

namespace {

Qt::PenStyle QtPenStyle(int style)
{
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine; // solid, inside-frame, pattern
    }
}

// The bounds may come in either order, because a line can run right to left or bottom to top. Both
// ends count as inside.
bool Between(int v, int a, int b)
{
    return a <= b ? (a <= v && v <= b) : (b <= v && v <= a);
}

} // namespace

QFont DiagramFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    // 12 points on a 96 dpi screen; given in pixels so that a window, an
    // image and an SVG file get the same text size.
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// For a box, a and b are width and height; otherwise they are the second point. With x = 10 and a
// = 30, a box gets X2 = 40 and a line X2 = 30.
TElement::TElement(TPaintSurface* owner, const QColor& color, int x, int y, int a, int b, int kind,
                   const QString& text, int textOrientation, int penStyle)
    : Owner(owner),
      Color(color),
      X1(x),
      Y1(y),
      X2(kind == KindBox ? x + a : a),
      Y2(kind == KindBox ? y + b : b),
      Kind(kind),
      Text(text),
      HighlightColor(0, 255, 0),
      BaseColor(color),
      TextOrientation(textOrientation),
      PenStyle(penStyle)
{
}

void TElement::Draw()
{
    if (!Owner || !Owner->Canvas)
        return;
    QPainter& p = *Owner->Canvas;
    p.save();

    // A value other than 0 or 1 keeps the orientation left by the shape drawn before, so drawing
    // order matters then.
    if (TextOrientation == 0)
        Owner->FontOrientation = 0;
    else if (TextOrientation == 1)
        Owner->FontOrientation = 900;
    p.setFont(DiagramFont());

    QPen pen(Color, PenWidth, QtPenStyle(PenStyle));
    if (Kind == KindLine) {
        // Wire segments are separate lines, and round caps close the notch where two of them meet
        // at an angle.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setJoinStyle(Qt::MiterJoin);
    }
    p.setPen(pen);

    if (Kind == KindLine) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawLine(X1, Y1, X2, Y2);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else if (Kind == KindBox) {
        // The right and bottom edges belong to the neighbouring pixels, as
        // with a classic canvas rectangle.
        p.drawRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)));
    }

    if (!Text.isEmpty()) {
        const QStringList lines = Text.split(QLatin1Char('\n'));
        const int n = int(lines.size());
        const QFontMetrics fm = p.fontMetrics();
        const int h = fm.height();
        // Text is black whatever the shape's colour, so highlighting changes the outline alone.
        p.setPen(QColor(0, 0, 0));
        for (int i = 0; i < n; ++i) {
            const QString& line = lines[i];
            const int w = fm.horizontalAdvance(line);
            if (Owner->FontOrientation == 900) {
                // Rotated text runs upwards, and its lines stack from left to right. In a box from
                // (0, 0) to (60, 100), two lines of height 20 start at x = 10 and 30; one 40 wide
                // runs from y = 70 up to 30.
                const int x = (X2 - X1 - n * h) / 2 + X1 + h * i;
                const int y = Y2 - (Y2 - Y1 - w) / 2;
                p.save();
                p.translate(x, y);
                p.rotate(-90);
                p.drawText(0, fm.ascent(), line);
                p.restore();
            } else {
                // drawText expects the baseline, so the ascent is added to the top of the line.
                const int x = (X2 - X1 - w) / 2 + X1;
                const int y = (Y2 - Y1 - n * h) / 2 + Y1 + h * i;
                p.drawText(x, y + fm.ascent(), line);
            }
        }
    }
    p.restore();
}

bool TElement::HitTest(int x, int y) const
{
    if (Kind == KindBox)
        return X1 <= x && x <= X2 && Y1 <= y && y <= Y2;
    if (Kind != KindLine)
        return false;

    const int w = PenWidth;
    if (X1 != X2 && Y1 != Y2) {
        // Absolute bound on the cross product, deliberately not scaled by
        // the length of the line.
        const long long c = std::llabs(static_cast<long long>(Y2 - Y1) * (x - X1)
                                       - static_cast<long long>(X2 - X1) * (y - Y1));
        return c <= 1000 && Between(x, X1, X2) && Between(y, Y1, Y2);
    }
    // A pen of 5 accepts 5 pixels to either side, more than the stroke covers, which makes thin
    // wires easier to hit.
    if (Y1 == Y2) // horizontal
        return Y1 - w <= y && y <= Y1 + w && Between(x, X1, X2);
    // vertical
    return X1 - w <= x && x <= X1 + w && Between(y, Y1, Y2);
}
