// The figures programs' project of ten pictures of one colour each, in two rows of five.
#ifndef TENPICTURESPROJECT_H
#define TENPICTURESPROJECT_H

#include <QDir>
#include <QFile>
#include <QString>

#include "support/colourpicturesproject.h"

// Writes folder/ten.kelx (unless it is there) with pics/p<i>.png of side x side pixels, each
// shown at about 245 px, and returns its path.
inline QString tenPicturesProject(const QString& folder, int side)
{
    const QString file = folder + QStringLiteral("/ten.kelx");
    if (QFile::exists(file))
        return file;
    QDir(folder).mkpath(QStringLiteral("pics"));
    QVector<QPointF> places;
    QVector<QColor> colours;
    for (int i = 0; i < 10; ++i) {
        places.append(QPointF(-540 + 270 * (i % 5), i < 5 ? -135 : 135));
        colours.append(QColor::fromHsv(i * 36, 200, 220));
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(colourPicturesProject(folder, places, colours, side, 245.0 / side));
    return file;
}

#endif
