#ifndef KEYCURVEMENU_H
#define KEYCURVEMENU_H

#include <QPointF>

class CurveEditorDialog;
class QMenu;
class TimelineView;
class TweenInfo;

// The key context menu's easing entries ("instant", "linear", "custom",
// "copy easing curve", "paste easing curve") wired to the view's slots, the
// icon of the key's own curve kind lit; with soundEntries also "sound
// properties" and "import lip sync". The menu deletes itself when it hides.
QMenu* makeKeyCurveMenu(TimelineView* view, const TweenInfo& curve, bool soundEntries);

// Runs the curve editor modally (it deletes itself when it closes); an applied
// curve goes to the view's key whose menu was opened and its selected keys.
void runCurveEditor(CurveEditorDialog* dialog, TimelineView* view);

// Pops the menu up without blocking at a scene point of the view.
void popUpKeyMenu(QMenu* menu, TimelineView* view, QPointF scenePos);

#endif
