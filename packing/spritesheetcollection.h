#ifndef SPRITESHEETCOLLECTION_H
#define SPRITESHEETCOLLECTION_H

#include <QString>

class JsonSpriteSheet;

// The project's loaded sprite sheets, keyed by sheet file name.
class SpriteSheetCollection
{
public:
    JsonSpriteSheet* spriteSheet(const QString& sheetFileName, bool load);
    void appendSpriteSheet(const QString& sheetFileName, bool load);
    QString spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName) const;
};

#endif
