// A project large enough that its open runs for many turns of the window's loop.
#ifndef LARGEPROJECT_H
#define LARGEPROJECT_H

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// One entity of sprites, each shown by a picture of its own, each with a timeline of
// keys; the mainline shows them all at its one key. Written once, in one piece.
struct LargeProject
{
    // Each sprite's number i serves as its file id, timeline id, reference id and z_index, which
    // is what ties the four sections together. They are gathered in separate strings during one
    // pass because the XML lists each kind in its own place.
    LargeProject(int sprites, int keysPerSprite)
    {
        QDir(dir.path()).mkpath(QStringLiteral("images"));
        // The picture is encoded to PNG once, in memory, and the same bytes are then written for
        // each sprite, so many sprites cost file writes but no further encoding.
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(0xff3080c0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");

        QByteArray files, objects, refs, timelines;
        for (int i = 0; i < sprites; ++i) {
            const QByteArray number = QByteArray::number(i);
            QFile image(dir.filePath(QStringLiteral("images/p%1.png").arg(i)));
            if (image.open(QIODevice::WriteOnly))
                image.write(png);
            files += "<file id=\"" + number + "\" name=\"images/p" + number + ".png\" width=\"4\" height=\"4\"/>\n";
            objects += "<obj_info name=\"s" + number + "\" type=\"sprite\"/>\n";
            refs += "<object_ref id=\"" + number + "\" timeline=\"" + number + "\" key=\"0\" z_index=\"" + number
                + "\"/>\n";
            timelines += "<timeline id=\"" + number + "\" obj=\"" + number + "\" name=\"s" + number + "\">";
            for (int k = 0; k < keysPerSprite; ++k) {
                // Keys stand 10 apart and move x by one each: three keys fall at times 0, 10 and
                // 20 with x 0, 1 and 2. The remainder keeps y from 0 to 99 however many sprites
                // there are.
                timelines += "<key id=\"" + QByteArray::number(k) + "\" time=\"" + QByteArray::number(k * 10)
                    + "\"><object folder=\"0\" file=\"" + number + "\" x=\"" + QByteArray::number(k) + "\" y=\""
                    + QByteArray::number(i % 100) + "\"/></key>";
            }
            timelines += "</timeline>\n";
        }
        // One step past the last key: three keys end at 20 and give length 30. With no keys the
        // length is still 10, never zero.
        const QByteArray length = QByteArray::number(qMax(1, keysPerSprite) * 10);
        QFile project(path());
        if (project.open(QIODevice::WriteOnly)) {
            project.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n"
                          "<folder id=\"0\" name=\"images\">\n");
            project.write(files);
            project.write("</folder>\n<entity id=\"0\" name=\"e\">\n");
            project.write(objects);
            project.write("<animation id=\"0\" name=\"a\" length=\"" + length + "\"><mainline><key id=\"0\">\n");
            project.write(refs);
            project.write("</key></mainline>\n");
            project.write(timelines);
            project.write("</animation>\n</entity>\n</kelvane_data>\n");
        }
    }
    QString path() const { return dir.filePath(QStringLiteral("large.kelx")); }

    // Removes the directory and the files in it when it is destroyed, so the struct must outlive
    // whatever still reads from path().
    QTemporaryDir dir;
};

#endif
