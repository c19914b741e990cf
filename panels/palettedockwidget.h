#ifndef PALETTEDOCKWIDGET_H
#define PALETTEDOCKWIDGET_H

#include <QColor>
#include <QDockWidget>
#include <QVector>

#include "ui_palettedockwidget.h"

class FileView;
class KelxData;

// The file palette dock: the Alt + click tool, the project's files and sprite-sheet frames
// to drag onto the canvas, and the table of the current entity's objects.
class PaletteDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit PaletteDockWidget(QWidget* parent = nullptr);

    bool boneEquipped() const { return equipped == Bone; }
    bool boxEquipped() const { return equipped == Box; }
    bool pointEquipped() const { return equipped == Point; }
    // The "Alt + Click:" tool by its place in the list: 0 bone, 1 box, 2 point, other nothing.
    void setToolIndex(int index);

    FileView* fileview() const;
    KelxData* model() const;

    Ui::PaletteDockWidget ui;

    QColor toolTextColor;
    QVector<QString> toolItemTexts;

public slots:
    void on_comboBox_currentIndexChanged(int newIndex);
    void on_copyPivotButton_pressed();
    void on_pastePivotButton_pressed();
    void on_reloadImagesButton_pressed();

private:
    enum Tool { Nothing, Bone, Box, Point };
    // The tool list opens on its first item, create bone.
    Tool equipped = Bone;
};

#endif
