#include "packing/spritesheetcollection.h"

JsonSpriteSheet* SpriteSheetCollection::spriteSheet(const QString& sheetFileName, bool load)
{
    Q_UNUSED(sheetFileName);
    Q_UNUSED(load);
    return nullptr;
}

void SpriteSheetCollection::appendSpriteSheet(const QString& sheetFileName, bool load)
{
    Q_UNUSED(sheetFileName);
    Q_UNUSED(load);
}

QString SpriteSheetCollection::spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName) const
{
    Q_UNUSED(sheetFileName);
    return QString();
}
