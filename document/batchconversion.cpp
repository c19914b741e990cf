/*
 * Finds project files below a folder, names a conversion's target and converts one file in a
 * blocking call. The search shares one visited set and one result list across its recursion; a
 * conversion steps a BatchConversionFile to its end.
 */
#include "document/batchconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "document/batchconversionfile.h"

namespace {

void collect(const QString& directory, const QString& suffix, QSet<QString>* visited, QStringList* paths)
{
    // The canonical path has its links resolved, so a folder reached again through a link compares
    // equal; it is empty when the folder does not exist.
    const QString real = QFileInfo(directory).canonicalFilePath();
    if (real.isEmpty() || visited->contains(real))
        return;
    visited->insert(real);
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString path = directory + QLatin1Char('/') + entry.fileName();
        // Without a dot, section() gives the whole name, so the second test keeps out a file named
        // just "kelx".
        if (entry.isDir())
            collect(path, suffix, visited, paths);
        else if (entry.fileName().section(QLatin1Char('.'), -1) == suffix && entry.fileName().contains(QLatin1Char('.')))
            paths->append(path);
    }
}

}

QStringList BatchConversion::recurseFileList(const QString& directory, const QString& suffix)
{
    QStringList paths;
    QSet<QString> visited;
    if (!directory.isEmpty())
        collect(directory, suffix, &visited, &paths);
    return paths;
}

QString BatchConversion::targetName(const QString& source, const QString& targetExtension)
{
    // With targetExtension "kelj", "walk.kelx" is cut to "walk." and becomes "walk.kelj".
    return source.left(source.size() - 4) + targetExtension;
}

bool BatchConversion::convertFile(const QString& source, const QString& targetExtension, const QString& documentName)
{
    BatchConversionFile file(source, targetExtension, documentName);
    while (file.stepWithoutLoop()) {
    }
    return file.converted();
}
