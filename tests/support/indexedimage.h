#ifndef INDEXEDIMAGE_H
#define INDEXEDIMAGE_H

#include <QImage>
#include <QRgb>
#include <QVector>

// An 8-bit palette image whose pixel (x, y) has index (x + y) % table size.
inline QImage indexedImage(const QVector<QRgb>& table, int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x + y) % table.size()));
    }
    return image;
}

#endif
