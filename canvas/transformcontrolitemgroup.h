#ifndef TRANSFORMCONTROLITEMGROUP_H
#define TRANSFORMCONTROLITEMGROUP_H

#include <QVector>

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

private:
    ObjectGraphicsProxy* current = nullptr;
    QVector<ObjectGraphicsProxy*> childItems;
};

#endif
