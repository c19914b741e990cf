#ifndef LISTZOOM_H
#define LISTZOOM_H

#include <functional>

class ObjectListDelegate;
class QAbstractItemView;
class QWheelEvent;

// Control + wheel zoom of the panel lists. Each call takes the event when it zooms and
// returns whether it did; the list hands any other wheel event to its base class.
class ListZoom
{
public:
    // The palette lists: Control (with any other modifier) steps the icon size by a
    // fifteenth of the angle delta through setZoom.
    static bool icons(QWheelEvent* event, int zoom, const std::function<void(int)>& setZoom);
    // The object lists: Control alone resizes the delegate's rows and the icons with them.
    static bool rows(QWheelEvent* event, QAbstractItemView* view, ObjectListDelegate* delegate);
};

#endif
