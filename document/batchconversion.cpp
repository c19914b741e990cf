#include "document/batchconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUndoStack>

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

namespace {

void collect(const QString& directory, const QString& suffix, QSet<QString>* visited, QStringList* paths)
{
    const QString real = QFileInfo(directory).canonicalFilePath();
    if (real.isEmpty() || visited->contains(real))
        return;
    visited->insert(real);
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString path = directory + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            collect(path, suffix, visited, paths);
        else if (entry.fileName().section(QLatin1Char('.'), -1) == suffix && entry.fileName().contains(QLatin1Char('.')))
            paths->append(path);
    }
}

// The program-wide state that opening and saving a project read or change,
// put back when a conversion ends.
struct ProgramStateGuard
{
    ProgramStateGuard()
        : pixelArtMode(KelvaneSettings::pixelArtMode), hasMissingImages(KelvaneSettings::hasMissingImages),
          missingImageFullPaths(KelvaneSettings::missingImageFullPaths),
          shownMissingImagesOnce(KelvaneSettings::shownMissingImagesOnceForThisFile),
          showMissingImages(KelvaneSettings::showMessageAboutMissingImages)
    {
        // Nobody is asked about the images of a file that is only passing through.
        KelvaneSettings::showMessageAboutMissingImages = false;
    }
    ~ProgramStateGuard()
    {
        KelvaneSettings::pixelArtMode = pixelArtMode;
        KelvaneSettings::hasMissingImages = hasMissingImages;
        KelvaneSettings::missingImageFullPaths = missingImageFullPaths;
        KelvaneSettings::shownMissingImagesOnceForThisFile = shownMissingImagesOnce;
        KelvaneSettings::showMessageAboutMissingImages = showMissingImages;
    }
    ProgramStateGuard(const ProgramStateGuard&) = delete;
    ProgramStateGuard& operator=(const ProgramStateGuard&) = delete;

    bool pixelArtMode;
    bool hasMissingImages;
    QVector<QString> missingImageFullPaths;
    bool shownMissingImagesOnce;
    bool showMissingImages;
};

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
    return source.left(source.size() - 4) + targetExtension;
}

bool BatchConversion::convertFile(const QString& source, const QString& targetExtension, const QString& documentName)
{
    ProgramStateGuard guard;
    QUndoStack undoStack;
    KelxData document(&undoStack, documentName, nullptr);
    // Tag keys look their tags up in the document being converted.
    struct Detached
    {
        explicit Detached(KelxData* document) : previous(KelvaneSettings::detachedDocument)
        {
            KelvaneSettings::detachedDocument = document;
        }
        ~Detached() { KelvaneSettings::detachedDocument = previous; }
        KelxData* previous;
    } detached(&document);
    if (!document.openFile(source))
        return false;
    // The file keeps its own pixel-art mode, whatever the open project's.
    KelvaneSettings::pixelArtMode = document.readPixelArtMode;
    const QString target = targetName(document.projectFileName, targetExtension);
    const bool saved = document.saveFile(document.filePath(), target, false, false);
    document.clear();
    return saved;
}
