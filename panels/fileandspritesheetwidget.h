#ifndef FILEANDSPRITESHEETWIDGET_H
#define FILEANDSPRITESHEETWIDGET_H

#include <QWidget>

class FileView;
class SpriteSheetListView;

// The project's file tree and, in its place while one is open, a sprite sheet's frames;
// both keep one thumbnail zoom.
class FileAndSpriteSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FileAndSpriteSheetWidget(QWidget* parent = nullptr);

    FileView* fileView = nullptr;
    SpriteSheetListView* spriteSheetView = nullptr;
};

#endif
