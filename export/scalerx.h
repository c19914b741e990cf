#ifndef SCALERX_H
#define SCALERX_H

#include <QImage>
#include <QPixmap>

// Pixel-art enlargement by the Scale2x and Scale3x rules: new pixels copy
// neighbouring colours instead of blending them. Results are opaque.
class scalerX
{
public:
    scalerX();

    // Enlarged by 2 per pass; null for fewer than one pass.
    static QImage scaleImage2x(QPixmap pixmap, int passes);
    // Enlarged by 3 per pass; null for fewer than one pass.
    static QImage scaleImage3x(QPixmap pixmap, int passes);
};

#endif
