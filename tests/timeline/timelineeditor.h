// The timeline dock over a canvas showing a fixture's animation.
#ifndef TIMELINEEDITOR_H
#define TIMELINEEDITOR_H

#include <algorithm>

#include <QMenu>
#include <QMouseEvent>
#include <QUndoStack>
#include <QtTest>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/fakesoundplayer.h"
#include "support/modelfixture.h"
#include "support/testsupport.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"

struct TimelineEditor
{
    explicit TimelineEditor(int length = 1000, bool looping = false) : fixture(&stack, length, looping)
    {
        EditorContext::mainScene = &scene;
        scene.setModel(&fixture.document);
        scene.setUndoStack(&stack);
        dock = new TimelineDockWidget(nullptr);
        dock->document = &fixture.document;
        // As the main window wires it.
        QObject::connect(&scene, &KelvaneCanvasScene::refreshAll, dock, [this] { dock->refreshToEntityInstance(); });
    }
    ~TimelineEditor()
    {
        delete dock;
        stack.clear();
        EditorContext::mainScene = nullptr;
        InputState::clear();
    }
    // Shows the animation at the time, fitted to the view.
    EntityInstance* show(int time)
    {
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp());
        // Over two pixels per millisecond of a one-second animation, so that
        // mouse positions name single milliseconds.
        dock->resize(2400, 260);
        dock->show();
        dock->setKelvaneScene(&scene);
        dock->refreshToEntityInstance(nullptr);
        return instance;
    }
    // An object keyed at each time, every key with a mainline key of its own that refers to the object.
    Object* addKeyedObject(const QString& name, const QVector<int>& times, ObjectType type = SpriteObjectType)
    {
        Object* object = fixture.addObject(name, type);
        for (int time : times) {
            fixture.addRef(fixture.addMainlineKey(time), object);
            fixture.addKey(object, time);
        }
        return object;
    }
    TimelineView* view() const { return dock->graphicsView; }
    // The scene point of a time in the first row band (y 0 to 20), or on the ruler (y < 0).
    QPointF at(int time, double y = 10) const { return QPointF(view()->xFromTime(time) + 0.3, y); }
    QStringList undoTexts() const { return ::undoTexts(stack); }

    // Sounds go to recording players: nothing is heard.
    FakeSoundPlayers players;
    QUndoStack stack;
    ModelFixture fixture;
    KelvaneCanvasScene scene;
    TimelineDockWidget* dock = nullptr;
    EntityInstance* instance = nullptr;
};

// A left-button drag in a view's viewport, in scene coordinates. Moves are not
// waited for on the scene: the ruler takes some of them itself.
inline void dragInView(QGraphicsView* view, QPointF from, QPointF to, int steps = 4)
{
    QWidget* viewport = view->viewport();
    const QPoint start = view->mapFromScene(from);
    const QPoint end = view->mapFromScene(to);
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = start + (end - start) * i / steps;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, end, viewport->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// The key items the rows made for a timeline (null: the mainline), by time.
inline QList<TimelineKeyGraphicsProxy*> rowItems(TimelineView* view, Timeline* timeline)
{
    QList<TimelineKeyGraphicsProxy*> items;
    for (QGraphicsItem* item : view->scene()->items()) {
        if (item->type() != TimelineKeyGraphicsProxy::Type)
            continue;
        TimelineKeyGraphicsProxy* key = static_cast<TimelineKeyGraphicsProxy*>(item);
        if (key->timeline() == timeline)
            items << key;
    }
    std::sort(items.begin(), items.end(), [](TimelineKeyGraphicsProxy* a, TimelineKeyGraphicsProxy* b) {
        return a->originalTime() < b->originalTime();
    });
    return items;
}

// The view point at the middle of a key item.
inline QPoint onItem(TimelineView* view, TimelineKeyGraphicsProxy* item)
{
    return view->mapFromScene(item->sceneBoundingRect().center());
}

// Right-press on the key item (nudged off its middle) and trigger the entry of the menu it pops up.
inline bool triggerKeyMenu(TimelineView* view, TimelineKeyGraphicsProxy* item, const QString& entry,
                           QPoint nudge = QPoint())
{
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, onItem(view, item) + nudge);
    QMenu* menu = view->findChild<QMenu*>();
    if (!menu)
        return false;
    QAction* found = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == entry)
            found = action;
    menu->hide();
    if (found)
        found->trigger();
    return found;
}

// The switches every timeline test starts from, in a settings store of its own.
inline void resetTimelineSettings()
{
    TestSupport::isolateSettings();
    KelvaneSettings::snappingEnabled = false;
    KelvaneSettings::lockPlaybackToSnapping = false;
    KelvaneSettings::playSound = 1;
}

// The times of a timeline's keys (none for no timeline) and of an animation's mainline keys.
inline QVector<int> keyTimes(Timeline* timeline)
{
    QVector<int> times;
    for (int i = 0; timeline && i < timeline->keyCount(); ++i)
        times << timeline->key(i)->timeConst(true);
    return times;
}

inline QVector<int> mainlineTimes(Animation* animation)
{
    QVector<int> times;
    for (int i = 0; i < animation->mainlineKeyCount(); ++i)
        times << animation->mainlineKey(i)->currentTime();
    return times;
}

// Which of a timeline's keys are instant.
inline QVector<bool> instantKeys(Timeline* timeline)
{
    QVector<bool> instant;
    for (int i = 0; i < timeline->keyCount(); ++i)
        instant << timeline->key(i)->isInstant();
    return instant;
}

#endif
