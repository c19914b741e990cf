// The large project's file in either form: the JSON one written by the program from the XML.
#ifndef LARGEPROJECTFORMS_H
#define LARGEPROJECTFORMS_H

#include <QString>

#include "document/kelxdata.h"
#include "support/largeproject.h"

// The path of the project in the form asked for; empty when the JSON form could not be written.
inline QString largeProjectPath(const LargeProject& project, bool json)
{
    if (!json)
        return project.path();
    KelxData xml;
    if (!xml.openFile(project.path()))
        return QString();
    const QString path = project.dir.filePath(QStringLiteral("large.kelj"));
    return xml.saveFile(xml.filePath(), path, false, false) ? path : QString();
}

#endif
