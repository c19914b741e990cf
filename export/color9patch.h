#ifndef COLOR9PATCH_H
#define COLOR9PATCH_H

#include <QColor>

// The 3 by 3 block a source pixel becomes in one Scale3x pass.
class Color9Patch
{
public:
    // The pixel's 3 by 3 neighbourhood row by row, e in the middle.
    Color9Patch(const QColor& a, const QColor& b, const QColor& c, const QColor& d, const QColor& e, const QColor& f,
                const QColor& g, const QColor& h, const QColor& i);

    QColor topLeft() const { return colors[0]; }
    QColor top() const { return colors[1]; }
    QColor topRight() const { return colors[2]; }
    QColor left() const { return colors[3]; }
    QColor middle() const { return colors[4]; }
    QColor right() const { return colors[5]; }
    QColor bottomLeft() const { return colors[6]; }
    QColor bottom() const { return colors[7]; }
    QColor bottomRight() const { return colors[8]; }

private:
    QColor colors[9];
};

#endif
