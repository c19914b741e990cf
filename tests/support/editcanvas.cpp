/*
 * Runs the real canvas view over a small document, so that a test can act as a user and check the
 * result. Sprites and bones are added to the fixture first, then show() poses the animation in the
 * scene. Mouse and key events go through Qt's own delivery into the view. Edits are read back from
 * the document's keys, its saved bytes or the undo stack it shares with the fixture. The scene and
 * palette are also published through the EditorContext globals, which the destructor sets back to
 * null.
 */
#include "support/editcanvas.h"

#include <QCoreApplication>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/palettedockwidget.h"

EditCanvas::EditCanvas() : EditCanvas(QRectF(-400, -400, 800, 800))
{
}

// The fixture takes the stack's address, so the stack is declared before it in the class and is
// constructed first.
EditCanvas::EditCanvas(const QRectF& sceneRect) : fixture(&stack)
{
    view.resize(400, 400);
    view.setSmoothing(false);
    EditorContext::mainScene = view.scene();
    view.scene()->setModel(&fixture.document);
    view.scene()->setSceneRect(sceneRect);
}

EditCanvas::~EditCanvas()
{
    // Members end in reverse order, so the stack outlives the fixture. Clearing it here destroys
    // the undo commands while their document still exists.
    stack.clear();
    EditorContext::mainScene = nullptr;
    EditorContext::palette = nullptr;
    delete palette;
}

MainlineKey* EditCanvas::mainlineKey(int time)
{
    // The lookup may give a key at another time, so its time is compared before it is reused.
    // Objects added at the same time thus share one mainline key.
    MainlineKey* key = fixture.animation->mainlineKeyFromTime(time, true);
    return key && key->currentTime() == time ? key : fixture.addMainlineKey(time);
}

Object* EditCanvas::addSprite(const QString& name, QPointF at, Object* parentBone, int time)
{
    Folder* folder = new Folder(name);
    fixture.document.appendFolder(folder);
    File* file = new File(name + QStringLiteral("/picture.png"));
    folder->appendFile(file);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    // The picture is set from memory, so no picture.png has to exist on disk.
    file->setPixmap(QPixmap::fromImage(picture));
    Object* sprite = fixture.addObject(name, SpriteObjectType);
    fixture.addRef(mainlineKey(time), sprite, parentBone);
    DisplayInfo pose = transform(at.x(), at.y());
    pose.setPivot(0.5, 0.5, false);
    fixture.addKey(sprite, time, pose)->fileInfo().setFile(file);
    return sprite;
}

Object* EditCanvas::addBone(const QString& name, QPointF at, Object* parentBone, int time, double scale)
{
    Object* bone = fixture.addObject(name, BoneObjectType);
    fixture.addRef(mainlineKey(time), bone, parentBone);
    fixture.addKey(bone, time, transform(at.x(), at.y(), 0.0, scale, scale));
    return bone;
}

EntityInstance* EditCanvas::show(int time)
{
    // Each call appends another instance, and item() looks in the newest only.
    instance = scene()->appendEntityInstance(new EntityInstance);
    instance->setup(fixture.entity, fixture.animation, nullptr);
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::lastUpdateTime);
    view.show();
    view.centerOn(0, 0);
    return instance;
}

void EditCanvas::equip(int tool)
{
    // Made on first use and kept, so later calls only change the tool.
    if (!palette)
        palette = new PaletteDockWidget;
    palette->setToolIndex(tool);
    EditorContext::palette = palette;
}

ObjectGraphicsProxy* EditCanvas::item(Object* object) const
{
    return instance ? instance->timelineProxy(object) : nullptr;
}

QPoint EditCanvas::viewPoint(QPointF scenePos) const
{
    return view.mapFromScene(scenePos);
}

namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    // sendEvent() delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

}

void EditCanvas::press(QPointF scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    sendMouse(view.viewport(), QEvent::MouseButtonPress, viewPoint(scenePos), button, button, modifiers);
}

void EditCanvas::move(QPointF scenePos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Every move reaches the scene: the view's throttle is not waited for.
    view.mouseMoveTimer->stop();
    sendMouse(view.viewport(), QEvent::MouseMove, viewPoint(scenePos), Qt::NoButton, buttons, modifiers);
}

void EditCanvas::release(QPointF scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // No timer started by an earlier move is left running when the release arrives.
    view.mouseMoveTimer->stop();
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, viewPoint(scenePos), button, Qt::NoButton, modifiers);
}

void EditCanvas::drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers, int steps)
{
    press(from, Qt::LeftButton, modifiers);
    // From (0, 0) to (40, 0) in 4 steps, the moves land at x 10, 20, 30 and 40, so the last is
    // already at the release point. With 0 steps there is a press and a release only.
    for (int step = 1; step <= steps; ++step)
        move(from + (to - from) * step / double(steps), Qt::LeftButton, modifiers);
    release(to, Qt::LeftButton, modifiers);
}

void EditCanvas::key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&view, &event);
}

QByteArray EditCanvas::saved()
{
    return fixture.saved();
}

QStringList EditCanvas::steps() const
{
    return undoTexts(stack);
}

QPointF EditCanvas::keyPos(Object* object, int time)
{
    Timeline* line = fixture.animation->timelineFromObjectId(object->id());
    TimelineKey* key = line ? line->actualKeyFromTime(time, true, true) : nullptr;
    // A missing timeline or key gives NaN, which can't be mistaken for a key at (0, 0).
    return key ? QPointF(key->displayInfo().x(), key->displayInfo().y()) : QPointF(qQNaN(), qQNaN());
}

DisplayInfo EditCanvas::keyInfo(Object* object, int time)
{
    Timeline* line = fixture.animation->timelineFromObjectId(object->id());
    TimelineKey* key = line ? line->actualKeyFromTime(time, true, true) : nullptr;
    return key ? key->displayInfo() : DisplayInfo();
}

QList<QMenu*> shownMenus()
{
    QList<QMenu*> menus;
    // Closed menus that still exist are listed here too, hence the visibility test.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (QMenu* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            menus << menu;
    }
    return menus;
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}
