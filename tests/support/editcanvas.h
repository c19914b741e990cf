#ifndef EDITCANVAS_H
#define EDITCANVAS_H

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUndoStack>

#include "canvas/kelvanegraphicsview.h"
#include "support/modelfixture.h"

class EntityInstance;
class KelvaneCanvasScene;
class ObjectGraphicsProxy;
class PaletteDockWidget;
class QMenu;

// The real canvas view at 100 % over an 800 x 800 scene centred on the origin, with a
// document and undo stack; add objects, then show() poses the animation at a time.
struct EditCanvas
{
    EditCanvas();
    // The same over another scene rectangle.
    explicit EditCanvas(const QRectF& sceneRect);
    ~EditCanvas();

    // A 40 x 20 sprite of one colour centred on at (pivot 0.5, 0.5), keyed at time.
    Object* addSprite(const QString& name, QPointF at, Object* parentBone = nullptr, int time = 0);
    Object* addBone(const QString& name, QPointF at, Object* parentBone = nullptr, int time = 0,
                    double scale = 1.0);
    MainlineKey* mainlineKey(int time);
    EntityInstance* show(int time = 0);
    // Chooses the Alt-click tool: 0 bone, 1 box, 2 point.
    void equip(int tool);

    KelvaneCanvasScene* scene() const { return view.scene(); }
    ObjectGraphicsProxy* item(Object* object) const;
    QPoint viewPoint(QPointF scenePos) const;

    // Mouse and key events through the view, as a user makes them.
    void press(QPointF scenePos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(QPointF scenePos, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(QPointF scenePos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Press, steps moves on the way and release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 4);
    void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);

    QByteArray saved();
    // The texts of the undo stack's top-level steps, oldest first.
    QStringList steps() const;
    // The x and y of the object's key at time.
    QPointF keyPos(Object* object, int time);
    // The object's key at time; default values when there is none.
    DisplayInfo keyInfo(Object* object, int time);

    QUndoStack stack;
    ModelFixture fixture;
    KelvaneGraphicsView view;
    EntityInstance* instance = nullptr;
    PaletteDockWidget* palette = nullptr;
};

// The menus shown now as windows of their own, as a click opens them.
QList<QMenu*> shownMenus();
// The texts of a menu's entries, in order.
QStringList menuTexts(const QMenu* menu);

#endif
