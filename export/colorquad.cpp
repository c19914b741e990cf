/*
 * Gives all four output pixels the source colour, then recolours a corner where its two adjoining
 * neighbours are equal.
 */
#include "export/colorquad.h"

ColorQuad::ColorQuad(const QColor& b, const QColor& d, const QColor& e, const QColor& f, const QColor& h)
{
    for (QColor& color : colors)
        color = e;
    if (b != h && d != f) {
        if (d == b)
            colors[0] = d;
        if (b == f)
            colors[1] = f;
        if (d == h)
            colors[2] = d;
        if (h == f)
            colors[3] = f;
    }
}
