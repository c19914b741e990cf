/*
 * Keeps sprite sheets under a key made by taking the project folder out of the file name, and
 * loads them in one go or in two steps. Where the document's pictures arrive later, readLater
 * files the description and hands the picture to the document's loader, and takeRead accepts the
 * result; otherwise appendSpriteSheet reads the whole sheet at once. Storing, dropping or
 * rereading a sheet gives its key a new number from one shared counter, and a read is kept only
 * while its number is still the key's latest.
 */
#include "packing/spritesheetcollection.h"

#include <QDir>

#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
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
    // The document's own folder wins; the program's is the fallback for no document or one with an
    // empty path.
    const QString own = document ? document->filePath() : QString();
    return own.isEmpty() ? KelvaneSettings::filePath() : own;
}

// With the folder /p/, both /p/a/b.json and a/b.json give a/b.json. A key therefore passes through
// unchanged, and the methods here can hand keys to each other as file names.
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
    // awaitedSheet also forgets a description whose read was let go, so a cancelled sheet is
    // loaded again here even with reload false.
    if (!reload && (sheets.contains(keyOf(sheetFileName)) || awaitedSheet(sheetFileName)))
        return;
    if (readsLater()) {
        readLater(sheetFileName);
        return;
    }
    const QString path = readPath(sheetFileName);
    // An unusable path stores an empty sheet, which drops whatever was kept under the key.
    store(sheetFileName, path.isEmpty() ? JsonSpriteSheet() : JsonSpriteSheet(path));
}

bool SpriteSheetCollection::readsLater() const
{
    return document && document->picturesArriveLater();
}

JsonSpriteSheet* SpriteSheetCollection::readLater(const QString& sheetFileName)
{
    const QString key = keyOf(sheetFileName);
    const QString path = readPath(sheetFileName);
    JsonSpriteSheet description;
    if (path.isEmpty() || !description.setDescriptionFile(path)) {
        // Nothing to read: dropped, as a sheet that does not load is.
        store(sheetFileName, JsonSpriteSheet());
        return nullptr;
    }
    // Taking the number before the read is sent makes an earlier read of the same key stale. A
    // sheet already in sheets stays there until the new one arrives.
    const quint64 read = changed(key);
    auto kept = described.insert(key, description);
    document->pictureLoader()->readSheet(key, description, read);
    // Points into described, so it goes bad as soon as store removes the entry, which takeRead
    // causes when the picture arrives.
    return &kept.value();
}

quint64 SpriteSheetCollection::changed(const QString& key)
{
    // Counts from 1, which leaves 0 free to mean a key without a number.
    const quint64 now = ++changes;
    changedAt.insert(key, now);
    return now;
}

JsonSpriteSheet* SpriteSheetCollection::awaitedSheet(const QString& sheetFileName)
{
    const QString key = keyOf(sheetFileName);
    auto found = described.find(key);
    if (found == described.end())
        return nullptr;
    // A read the loader let go of (a cancel) is not on its way any more.
    if (!document || !document->pictureLoader()->readsSheet(key)) {
        described.erase(found);
        return nullptr;
    }
    return &found.value();
}

void SpriteSheetCollection::takeRead(const QString& key, quint64 read, const JsonSpriteSheet& sheet)
{
    // If read 5 is sent and the sheet is then removed, the key moves to 6 and the late result of
    // read 5 is dropped. After clear the key has no entry, so value gives 0, which no read
    // carries.
    if (changedAt.value(key) != read)
        return;
    store(key, sheet);
}

void SpriteSheetCollection::clear()
{
    sheets.clear();
    described.clear();
    // The reads on their way are all stale now; their numbers are never given again.
    changedAt.clear();
}

QString SpriteSheetCollection::readPath(const QString& sheetFileName) const
{
    // The key must name a file inside the project folder.
    const QString key = keyOf(sheetFileName);
    QString relative = key;
    const QString project = projectFolder();
    // A name that equals its key did not hold the project folder, so it is relative and needs a
    // folder to be resolved against. With /p/, a.json becomes /p/a.json, while /p/a.json is
    // returned as given once its key has passed the check.
    const bool relativeName = key == sheetFileName;
    if ((relativeName && project.isEmpty()) || !KelxData::cleanRelativePath(&relative))
        return QString();
    return relativeName ? project + relative : sheetFileName;
}

void SpriteSheetCollection::store(const QString& sheetFileName, const JsonSpriteSheet& sheet)
{
    const QString key = keyOf(sheetFileName);
    // The new number comes with every store, so a read still on its way cannot overwrite this
    // sheet, nor can the same read be taken twice.
    changed(key);
    described.remove(key);
    if (sheet.isEmpty())
        sheets.remove(key);
    else
        sheets.insert(key, sheet);
}

JsonSpriteSheet* SpriteSheetCollection::spriteSheet(const QString& sheetFileName, bool load)
{
    const QString key = keyOf(sheetFileName);
    // The stored sheet is looked up first, so callers keep getting the old one, picture included,
    // while a reread is under way.
    auto found = sheets.find(key);
    if (found != sheets.end())
        return &found.value();
    // Without load, a sheet that has only its description counts as missing.
    if (JsonSpriteSheet* awaited = awaitedSheet(key))
        return load ? awaited : nullptr;
    if (!load)
        return nullptr;
    if (readsLater())
        return readLater(key);
    // Reload is set because the lookups above have already failed. The second find is needed since
    // a sheet that came out empty is not stored.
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
    const QString key = keyOf(sheetFileName);
    changed(key);
    described.remove(key);
    sheets.remove(key);
}
