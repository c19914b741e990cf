#ifndef FILEANDSPRITESHEETWIDGET_H
#define FILEANDSPRITESHEETWIDGET_H

#include <QWidget>

#include "ui_fileandspritesheetwidget.h"

// The project's file tree and, in its place while one is open, a sprite sheet's frames;
// both keep one thumbnail zoom.
class FileAndSpriteSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FileAndSpriteSheetWidget(QWidget* parent = nullptr);

    Ui::FileAndSpriteSheetWidget ui;
};

#endif
