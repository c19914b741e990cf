#ifndef OBJECTPRESS_H
#define OBJECTPRESS_H

#include <QPointF>

#include "mesh/skininfo.h"

// The press an object item took: where and when it went down and what the item was then.
struct ObjectPress
{
    QPointF scenePos;
    // Clock ms of the press.
    qint64 clock = 0;
    // The press selected the item (a click on a bone then keeps its box mode).
    bool selectedItem = false;
    // A right press the item took: a quick release opens the item's menu.
    bool right = false;
    // The item's mesh as the press found it; a fragment's drag moves it from there.
    SkinInfo skin;
};

#endif
