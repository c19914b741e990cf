#ifndef SPRITESHEETCOLLECTION_H
#define SPRITESHEETCOLLECTION_H

#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>

#include "packing/jsonspritesheet.h"

class KelxData;

// The project's loaded sprite sheets, keyed by the description's path
// relative to the project folder. Only non-empty sheets are kept. Where the
// document's pictures arrive later, a sheet is loaded in two steps: its
// description at once, its picture by the document's picture loader, whose
// result is kept unless the sheet was stored, dropped or read again meanwhile.
class SpriteSheetCollection
{
public:
    // Loads the sheet; with reload false a stored sheet (or one on its way) is kept as it is.
    void appendSpriteSheet(const QString& sheetFileName, bool reload);
    // The file a sheet is read from; empty when its name leads out of the project folder.
    QString readPath(const QString& sheetFileName) const;
    // Keeps a sheet read from readPath(sheetFileName) in place of the one stored; an empty
    // one drops it.
    void store(const QString& sheetFileName, const JsonSpriteSheet& sheet);
    // The stored sheet, loaded first when missing and load is set; the
    // pointer is valid until the collection changes. Where the pictures
    // arrive later, a sheet loaded is its description alone, without a
    // picture, until its picture arrives.
    JsonSpriteSheet* spriteSheet(const QString& sheetFileName, bool load);
    // The description of a sheet whose picture is on its way; null for none.
    JsonSpriteSheet* awaitedSheet(const QString& sheetFileName);
    // A sheet read by the read numbered read: stored when it is still the one awaited.
    void takeRead(const QString& key, quint64 read, const JsonSpriteSheet& sheet);
    QString spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName) const;
    QImage spriteSheetImageFromFileName(const QString& sheetFileName) const;
    int count() const { return sheets.size(); }
    void clear();
    void removeSpriteSheet(const QString& sheetFileName);

    // The key of a sheet file name: the name without the project folder.
    static QString sheetKey(const QString& sheetFileName);
    // The key of a sheet file name in this collection.
    QString keyOf(const QString& sheetFileName) const;
    // Sheets are found in this document's folder; without one (or while it
    // has none) in the program's project folder. Its picture loader reads the
    // pictures of sheets where its pictures arrive later.
    void setDocument(KelxData* owner) { document = owner; }

private:
    QString projectFolder() const;
    bool readsLater() const;
    // The description read now and its picture sent to the loader, in place of any read on its way.
    JsonSpriteSheet* readLater(const QString& sheetFileName);
    // Makes every read of the key on its way a stale one.
    quint64 changed(const QString& key);

    QMap<QString, JsonSpriteSheet> sheets;
    // The descriptions of the sheets whose pictures are on their way.
    QMap<QString, JsonSpriteSheet> described;
    // The number of the last change of each key: a read is kept only when it is the last.
    QHash<QString, quint64> changedAt;
    quint64 changes = 0;
    KelxData* document = nullptr;
};

#endif
