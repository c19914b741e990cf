// A project of many small pictures, each a sprite, in several animations.
#ifndef LOADINGPROJECT_H
#define LOADINGPROJECT_H

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "support/testsupport.h"

// A project of many small pictures, each a sprite, in several animations.
struct LoadingProject
{
    // The file, object, reference and timeline texts are built once, one entry per picture, and i
    // is the id that links them. The same references and timelines are then repeated in each
    // animation, so the defaults give 8 times 24, or 192, timelines.
    explicit LoadingProject(int pictures = 24, int animations = 8)
    {
        QString files, objects, refs, timelines;
        for (int i = 0; i < pictures; ++i) {
            QImage picture(8, 8, QImage::Format_ARGB32);
            // Spreads the hues over the pictures and stays below 360, the end of the hue range: of
            // 24 pictures the first has hue 0, the second 14 and the last 344.
            picture.fill(QColor::fromHsv(i * 359 / pictures, 200, 220));
            const QString name = QStringLiteral("images/p%1.png").arg(i);
            QDir(dir.path()).mkpath(QStringLiteral("images"));
            picture.save(dir.filePath(name));
            files += QStringLiteral("<file id=\"%1\" name=\"%2\" width=\"8\" height=\"8\"/>\n").arg(i).arg(name);
            objects += QStringLiteral("<obj_info name=\"s%1\" type=\"sprite\"/>\n").arg(i);
            refs += QStringLiteral("<object_ref id=\"%1\" timeline=\"%1\" key=\"0\" z_index=\"%1\"/>\n").arg(i);
            // One arg() call fills each %1 at once, and the next fills %2, so sprite 3 is placed
            // at x 30.
            timelines += QStringLiteral("<timeline id=\"%1\" obj=\"%1\" name=\"s%1\"><key id=\"0\">"
                                        "<object folder=\"0\" file=\"%1\" x=\"%2\"/></key></timeline>\n")
                             .arg(i)
                             .arg(i * 10);
        }
        QString animationList;
        for (int a = 0; a < animations; ++a) {
            // The two texts go in through a single arg() call, which fills %2 and %3 in one pass
            // and so does not search the inserted text for markers.
            animationList += QStringLiteral("<animation id=\"%1\" name=\"a%1\" length=\"1000\">"
                                            "<mainline><key id=\"0\">\n%2</key></mainline>\n%3</animation>\n")
                                 .arg(a)
                                 .arg(refs, timelines);
        }
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<kelvane_data kelx_version=\"1.0\">\n"
                                            "<folder id=\"0\" name=\"images\">\n%1</folder>\n"
                                            "<entity id=\"0\" name=\"e\">\n%2%3</entity>\n</kelvane_data>\n")
                                 .arg(files, objects, animationList);
        TestSupport::writeFileBytes(path(), text.toUtf8());
    }
    QString path() const { return dir.filePath(QStringLiteral("many.kelx")); }

    // Owns the pictures and the project file and deletes them with the struct, so path() is of use
    // only while the struct lives.
    QTemporaryDir dir;
};

#endif
