#ifndef TRANSFORMCONTROLITEMGROUP_H
#define TRANSFORMCONTROLITEMGROUP_H

class ObjectGraphicsProxy;

// The transform box around the selected canvas items.
class TransformControlItemGroup
{
public:
    ObjectGraphicsProxy* currentItem() const { return current; }
    void setIdentityState(ObjectGraphicsProxy* item, bool);
    void setBoxToChildren(bool);
    void refreshObjectForm() {}

private:
    ObjectGraphicsProxy* current = nullptr;
};

#endif
