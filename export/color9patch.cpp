/*
 * Fills the block with the middle colour e, then copies a side neighbour's colour where edges
 * meet, as Scale3x does.
 */
#include "export/color9patch.h"

Color9Patch::Color9Patch(const QColor& a, const QColor& b, const QColor& c, const QColor& d, const QColor& e,
                         const QColor& f, const QColor& g, const QColor& h, const QColor& i)
{
    for (QColor& color : colors)
        color = e;
    // Opposite sides alike mean a line or a flat area rather than a corner, so all nine stay e.
    if (b == h || d == f)
        return;
    if (d == b)
        colors[0] = d;
    if ((d == b && e != c) || (b == f && e != a))
        colors[1] = b;
    if (b == f)
        colors[2] = f;
    if ((d == b && e != g) || (d == h && e != a))
        colors[3] = d;
    if ((b == f && e != i) || (h == f && e != c))
        colors[5] = f;
    if (d == h)
        colors[6] = d;
    if ((d == h && e != i) || (h == f && e != g))
        colors[7] = h;
    if (h == f)
        colors[8] = f;
}
