/*
 * Loads palettes on demand and recolours palette-indexed images with them. A palette name is first
 * resolved to a path inside the project's palette folder, then loaded once and held under that
 * name. The image functions check the file before decoding it and then run the named palettes over
 * its colour table.
 */
#include "charmaps/palettechangecollection.h"

#include <QDir>

#include "charmaps/palettechangeentry.h"
#include "document/file.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngchunkcheck.h"
#include "model/kelvanesettings.h"

PaletteChangeCollection::~PaletteChangeCollection()
{
    // The map holds plain pointers that it owns; addPaletteChange creates them.
    qDeleteAll(entries);
}

QString PaletteChangeCollection::palettePath(const QString& name)
{
    const QString project = KelvaneSettings::filePath();
    if (project.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || QDir::isAbsolutePath(name))
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'));
    // Refuses any ".." part, even in "a/../b", which would stay inside the folder.
    if (parts.contains(QStringLiteral("..")))
        return QString();
    const QString folder = QDir::cleanPath(project + QStringLiteral("_palettes"));
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // Catches names that clean down to the folder itself, such as ".".
    if (!path.startsWith(folder + QLatin1Char('/')))
        return QString();
    return path;
}

void PaletteChangeCollection::refreshPaletteChanges()
{
    // Entries that no longer load stay in the map with no changes, so they recolour nothing until
    // a later refresh succeeds.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        it.value()->setFile(palettePath(it.key()));
}

PaletteChangeCollection::Entries::iterator PaletteChangeCollection::addPaletteChange(const QString& name)
{
    const auto held = entries.find(name);
    if (held != entries.end())
        return held;
    const QString path = palettePath(name);
    if (path.isEmpty())
        return entries.end();
    PaletteChangeEntry* entry = new PaletteChangeEntry(path);
    if (!entry->isValid()) {
        // A palette that fails to load is not remembered, so the next request for its name tries
        // the file again.
        delete entry;
        return entries.end();
    }
    return entries.insert(name, entry);
}

QImage PaletteChangeCollection::applyPaletteChangesToImage(const QString& fullPath, const QStringList* paletteNames)
{
    if (!PngChunkCheck::lengthsFit(fullPath))
        return QImage();
    QImage image = ImageLimits::readImage(fullPath);
    if (File::checkFileIndexed(fullPath))
        recolour(&image, paletteNames);
    return image;
}

QPixmap PaletteChangeCollection::applyPaletteChanges(const QString& fullPath, const QStringList* paletteNames)
{
    if (!PngChunkCheck::lengthsFit(fullPath))
        return QPixmap();
    // A picture without a colour table has nothing to recolour and is read straight into a pixmap.
    if (!File::checkFileIndexed(fullPath))
        return ImageLimits::readPixmap(fullPath);
    QImage image = ImageLimits::readImage(fullPath);
    recolour(&image, paletteNames);
    return QPixmap::fromImage(image);
}

void PaletteChangeCollection::recolour(QImage* image, const QStringList* paletteNames)
{
    if (!paletteNames)
        return;
    // When two palettes set the same index, the later name wins; names without a valid palette are
    // passed over.
    for (const QString& name : *paletteNames) {
        const auto entry = addPaletteChange(name);
        if (entry != entries.end())
            entry.value()->applyColorChanges(image);
    }
}
