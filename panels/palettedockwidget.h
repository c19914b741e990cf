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
    // The "Alt + Click:" tool by its place in the list: 0 bone, 1 box, 2 point, other nothing.
    void setToolIndex(int index) { equipped = index == 0 ? Bone : index == 1 ? Box : index == 2 ? Point : Nothing; }

private:
    enum Tool { Nothing, Bone, Box, Point };
    // The tool list opens on its first item, create bone.
    Tool equipped = Bone;
};

#endif
