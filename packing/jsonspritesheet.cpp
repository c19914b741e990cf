#include "packing/jsonspritesheet.h"

QPixmap JsonSpriteSheet::pixmapFromFileName(const QString& frameName)
{
    Q_UNUSED(frameName);
    return QPixmap();
}
