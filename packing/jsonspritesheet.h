#ifndef JSONSPRITESHEET_H
#define JSONSPRITESHEET_H

#include <QPixmap>
#include <QString>

// A texture atlas whose frames serve as project images.
class JsonSpriteSheet
{
public:
    QPixmap pixmapFromFileName(const QString& frameName);
};

#endif
