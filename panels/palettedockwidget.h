#ifndef PALETTEDOCKWIDGET_H
#define PALETTEDOCKWIDGET_H

#include <QDockWidget>

// The file palette dock.
class PaletteDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit PaletteDockWidget(QWidget* parent = nullptr);

    bool boneEquipped() const { return equipped == Bone; }
    bool boxEquipped() const { return equipped == Box; }
    bool pointEquipped() const { return equipped == Point; }

private:
    enum Tool { Nothing, Bone, Box, Point };
    Tool equipped = Nothing;
};

#endif
