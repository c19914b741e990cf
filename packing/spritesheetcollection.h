#ifndef SPRITESHEETCOLLECTION_H
#define SPRITESHEETCOLLECTION_H

#include <QImage>
#include <QMap>
#include <QString>

#include "packing/jsonspritesheet.h"

class KelxData;

// The project's loaded sprite sheets, keyed by the description's path
// relative to the project folder. Only non-empty sheets are kept.
class SpriteSheetCollection
{
public:
    // Loads the sheet; with reload false a stored sheet is kept as it is.
    void appendSpriteSheet(const QString& sheetFileName, bool reload);
    // The file a sheet is read from; empty when its name leads out of the project folder.
    QString readPath(const QString& sheetFileName) const;
    // Keeps a sheet read from readPath(sheetFileName) in place of the one stored; an empty
    // one drops it.
    void store(const QString& sheetFileName, const JsonSpriteSheet& sheet);
    // The stored sheet, loaded first when missing and load is set; the
    // pointer is valid until the collection changes.
    JsonSpriteSheet* spriteSheet(const QString& sheetFileName, bool load);
    QString spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName) const;
    QImage spriteSheetImageFromFileName(const QString& sheetFileName) const;
    int count() const { return sheets.size(); }
    void clear() { sheets.clear(); }
    void removeSpriteSheet(const QString& sheetFileName);

    // The key of a sheet file name: the name without the project folder.
    static QString sheetKey(const QString& sheetFileName);
    // Sheets are found in this document's folder; without one (or while it
    // has none) in the program's project folder.
    void setDocument(const KelxData* owner) { document = owner; }

private:
    QString projectFolder() const;
    QString keyOf(const QString& sheetFileName) const;

    QMap<QString, JsonSpriteSheet> sheets;
    const KelxData* document = nullptr;
};

#endif
