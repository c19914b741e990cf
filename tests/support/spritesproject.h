#ifndef SPRITESPROJECT_H
#define SPRITESPROJECT_H

#include <QByteArray>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

// A project of one entity in which each file of folder (named from the project
// folder, with the size recorded for it) is shown by a sprite of its own.
inline QByteArray spritesProject(const QString& folder, const QVector<QPair<QString, QSize>>& recorded)
{
    QString files, objects, refs, timelines;
    for (int i = 0; i < recorded.size(); ++i) {
        files += QStringLiteral("<file id=\"%1\" name=\"%2\" width=\"%3\" height=\"%4\"/>\n")
                     .arg(i)
                     .arg(recorded.at(i).first)
                     .arg(recorded.at(i).second.width())
                     .arg(recorded.at(i).second.height());
        objects += QStringLiteral("<obj_info name=\"s%1\" type=\"sprite\"/>\n").arg(i);
        refs += QStringLiteral("<object_ref id=\"%1\" timeline=\"%1\" key=\"0\" z_index=\"%1\"/>\n").arg(i);
        timelines += QStringLiteral("<timeline id=\"%1\" obj=\"%1\" name=\"s%1\"><key id=\"0\">"
                                    "<object folder=\"0\" file=\"%1\"/></key></timeline>\n")
                         .arg(i);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n"
                          "<folder id=\"0\" name=\"%5\">\n%1</folder>\n<entity id=\"0\" name=\"e\">\n%2"
                          "<animation id=\"0\" name=\"a\" length=\"1000\"><mainline><key id=\"0\">\n%3</key>"
                          "</mainline>\n%4</animation>\n</entity>\n</kelvane_data>\n")
        .arg(files, objects, refs, timelines, folder)
        .toUtf8();
}

#endif
