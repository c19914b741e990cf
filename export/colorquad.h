#ifndef COLORQUAD_H
#define COLORQUAD_H

#include <QColor>

// The 2 by 2 block a source pixel becomes in one Scale2x pass.
class ColorQuad
{
public:
    // The pixel's colour e with its side neighbours: above, left, right, below.
    ColorQuad(const QColor& above, const QColor& left, const QColor& e, const QColor& right, const QColor& below);

    QColor topLeft() const { return colors[0]; }
    QColor topRight() const { return colors[1]; }
    QColor bottomLeft() const { return colors[2]; }
    QColor bottomRight() const { return colors[3]; }

private:
    QColor colors[4];
};

#endif
