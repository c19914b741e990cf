#ifndef TRANSFORMCONTROLITEMGROUP_H
#define TRANSFORMCONTROLITEMGROUP_H

#include <QVector>

#include "model/displayinfo.h"

class ObjectGraphicsProxy;

// The transform box around the selected canvas items.
class TransformControlItemGroup
{
public:
    ObjectGraphicsProxy* currentItem() const { return current; }
    ObjectGraphicsProxy* primaryChild() const { return current; }
    void setPrimaryChild(ObjectGraphicsProxy* item) { current = item; }
    void setIdentityState(ObjectGraphicsProxy* item, bool);
    void setBoxToChildren(bool) {}
    void refreshChildrenLocalCoords() {}
    void refreshObjectForm() {}
    void refresh(bool) {}

    int childCount() const { return childItems.size(); }
    bool hasChild(ObjectGraphicsProxy* item) const { return childItems.contains(item); }
    void addChild(ObjectGraphicsProxy* item);
    void removeChild(ObjectGraphicsProxy* item);
    void clearChildren();

    // --- Stand-ins used by the canvas scene's mouse and keyboard handlers; replaced by the
    // box's own members.
    DisplayInfo boxInfo;
    double aspectRatio = 1.0;
    bool keepAspect = false;
    bool changed = false;
    bool dragging = false;
    bool visibilityLocked = false;
    bool specialBoneMode = false;
    bool handleBeingHovered(bool ignorePivot) const;
    void setPivotPointRatio(double rx, double ry);
    // --- end of stand-ins

private:
    ObjectGraphicsProxy* current = nullptr;
    QVector<ObjectGraphicsProxy*> childItems;
};

#endif
