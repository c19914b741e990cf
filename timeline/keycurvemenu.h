#ifndef KEYCURVEMENU_H
#define KEYCURVEMENU_H

#include <QPointF>

class QMenu;
class TimelineView;
class TweenInfo;

// The key context menu's easing entries ("instant", "linear", "custom",
// "copy easing curve", "paste easing curve") wired to the view's slots, the
// icon of the key's own curve kind lit; with soundEntries also "sound
// properties" and "import lip sync". The menu deletes itself when it hides.
QMenu* makeKeyCurveMenu(TimelineView* view, const TweenInfo& curve, bool soundEntries);

// Pops the menu up without blocking at a scene point of the view.
void popUpKeyMenu(QMenu* menu, TimelineView* view, QPointF scenePos);

#endif
