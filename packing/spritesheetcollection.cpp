#include "packing/spritesheetcollection.h"

#include <QDir>

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

QString SpriteSheetCollection::sheetKey(const QString& sheetFileName)
{
    QString key = sheetFileName;
    const QString project = KelvaneSettings::filePath();
    if (!project.isEmpty())
        key.remove(project);
    return key;
}

QString SpriteSheetCollection::projectFolder() const
{
    const QString own = document ? document->filePath() : QString();
    return own.isEmpty() ? KelvaneSettings::filePath() : own;
}

QString SpriteSheetCollection::keyOf(const QString& sheetFileName) const
{
    QString key = sheetFileName;
    const QString project = projectFolder();
    if (!project.isEmpty())
        key.remove(project);
    return key;
}

void SpriteSheetCollection::appendSpriteSheet(const QString& sheetFileName, bool reload)
{
    if (!reload && sheets.contains(keyOf(sheetFileName)))
        return;
    const QString path = readPath(sheetFileName);
    store(sheetFileName, path.isEmpty() ? JsonSpriteSheet() : JsonSpriteSheet(path));
}

QString SpriteSheetCollection::readPath(const QString& sheetFileName) const
{
    // The key must name a file inside the project folder.
    const QString key = keyOf(sheetFileName);
    QString relative = key;
    const QString project = projectFolder();
    const bool relativeName = key == sheetFileName;
    if ((relativeName && project.isEmpty()) || !KelxData::cleanRelativePath(&relative))
        return QString();
    return relativeName ? project + relative : sheetFileName;
}

void SpriteSheetCollection::store(const QString& sheetFileName, const JsonSpriteSheet& sheet)
{
    const QString key = keyOf(sheetFileName);
    if (sheet.isEmpty())
        sheets.remove(key);
    else
        sheets.insert(key, sheet);
}

JsonSpriteSheet* SpriteSheetCollection::spriteSheet(const QString& sheetFileName, bool load)
{
    const QString key = keyOf(sheetFileName);
    auto found = sheets.find(key);
    if (found != sheets.end())
        return &found.value();
    if (!load)
        return nullptr;
    appendSpriteSheet(key, true);
    found = sheets.find(key);
    return found != sheets.end() ? &found.value() : nullptr;
}

QString SpriteSheetCollection::spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName) const
{
    const auto found = sheets.constFind(keyOf(sheetFileName));
    return found != sheets.constEnd() ? found->imageFileName() : QString();
}

QImage SpriteSheetCollection::spriteSheetImageFromFileName(const QString& sheetFileName) const
{
    const auto found = sheets.constFind(keyOf(sheetFileName));
    return found != sheets.constEnd() ? found->sheetImage() : QImage();
}

void SpriteSheetCollection::removeSpriteSheet(const QString& sheetFileName)
{
    sheets.remove(keyOf(sheetFileName));
}
