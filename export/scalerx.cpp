/*
 * Both public calls go through scale(), which converts the pixmap to ARGB32 and hands each pass's
 * result to the next scalePass(). A pass reads only its source and writes a new image, so no
 * neighbour it compares is an already enlarged pixel. ColorQuad or Color9Patch picks the colours
 * of the block that replaces each source pixel.
 */
#include "export/scalerx.h"

#include <algorithm>

#include "export/color9patch.h"
#include "export/colorquad.h"

namespace {

// The opaque colour of the pixel nearest to (x, y) inside the image.
QColor colorAt(const QImage& image, int x, int y)
{
    // Beyond the border the nearest edge pixel stands in: 16 pixels wide, x = -1 reads 0 and x =
    // 16 reads 15.
    x = qBound(0, x, image.width() - 1);
    y = qBound(0, y, image.height() - 1);
    const QRgb pixel = image.pixel(x, y);
    return QColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QImage scalePass(const QImage& source, int factor)
{
    QImage output(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    // An empty source or a failed allocation gives null here, and later passes keep it null.
    if (output.isNull())
        return output;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor e = colorAt(source, x, y);
            QColor block[9];
            if (factor == 2) {
                const ColorQuad quad(colorAt(source, x, y - 1), colorAt(source, x - 1, y), e,
                                     colorAt(source, x + 1, y), colorAt(source, x, y + 1));
                const QColor colors[4] = {quad.topLeft(), quad.topRight(), quad.bottomLeft(), quad.bottomRight()};
                std::copy(colors, colors + 4, block);
            } else {
                const Color9Patch patch(colorAt(source, x - 1, y - 1), colorAt(source, x, y - 1),
                                        colorAt(source, x + 1, y - 1), colorAt(source, x - 1, y), e,
                                        colorAt(source, x + 1, y), colorAt(source, x - 1, y + 1),
                                        colorAt(source, x, y + 1), colorAt(source, x + 1, y + 1));
                // Row by row, as the copy loop indexes block: row 1, column 2 is block[5],
                // patch.right(), which for source pixel (3, 1) lands at (11, 4).
                const QColor colors[9] = {patch.topLeft(), patch.top(),        patch.topRight(),
                                          patch.left(),    patch.middle(),     patch.right(),
                                          patch.bottomLeft(), patch.bottom(), patch.bottomRight()};
                std::copy(colors, colors + 9, block);
            }
            for (int row = 0; row < factor; ++row) {
                for (int column = 0; column < factor; ++column)
                    output.setPixel(factor * x + column, factor * y + row, block[row * factor + column].rgb());
            }
        }
    }
    return output;
}

QImage scale(const QPixmap& pixmap, int passes, int factor)
{
    if (passes < 1)
        return QImage();
    QImage current = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Passes multiply: 16 x 16 by 3 twice is 48, then 144 a side.
    for (int pass = 0; pass < passes; ++pass)
        current = scalePass(current, factor);
    return current;
}

}

scalerX::scalerX() = default;

QImage scalerX::scaleImage2x(QPixmap pixmap, int passes)
{
    return scale(pixmap, passes, 2);
}

QImage scalerX::scaleImage3x(QPixmap pixmap, int passes)
{
    return scale(pixmap, passes, 3);
}
