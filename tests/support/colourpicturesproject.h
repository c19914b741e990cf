// A project of pictures of one colour each, every one shown by a sprite of its own.
#ifndef COLOURPICTURESPROJECT_H
#define COLOURPICTURESPROJECT_H

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVector>

// Writes pics/p<i>.png of side x side pixels in colours[i] into folder (pics/ must exist) and
// returns the project: picture i's sprite stands with its middle at places[i], at scale.
inline QByteArray colourPicturesProject(const QString& folder, const QVector<QPointF>& places,
                                        const QVector<QColor>& colours, int side, double scale)
{
    QString files, refs, lines;
    for (int i = 0; i < places.size(); ++i) {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(colours.at(i));
        picture.save(QDir(folder).filePath(QStringLiteral("pics/p%1.png").arg(i)));
        files += QStringLiteral("<file id=\"%1\" name=\"pics/p%1.png\" width=\"%2\" height=\"%2\" "
                                "pivot_x=\"0.5\" pivot_y=\"0.5\"/>\n")
                     .arg(i)
                     .arg(side);
        refs += QStringLiteral("<object_ref id=\"%1\" timeline=\"%1\" key=\"0\" z_index=\"%1\"/>\n").arg(i);
        lines += QStringLiteral("<timeline id=\"%1\" name=\"pic%1\"><key id=\"0\" spin=\"0\"><object folder=\"0\" "
                                "file=\"%1\" x=\"%2\" y=\"%3\" scale_x=\"%4\" scale_y=\"%4\"/></key></timeline>\n")
                     .arg(i)
                     .arg(places.at(i).x())
                     .arg(places.at(i).y())
                     .arg(scale);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n"
                          "<folder id=\"0\" name=\"pics\">\n%1</folder>\n<entity id=\"0\" name=\"pictures\">\n"
                          "<animation id=\"0\" name=\"show\" length=\"1000\"><mainline><key id=\"0\">\n%2</key>"
                          "</mainline>\n%3</animation>\n</entity>\n</kelvane_data>\n")
        .arg(files, refs, lines)
        .toUtf8();
}

#endif
