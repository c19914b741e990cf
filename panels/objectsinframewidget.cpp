/*
 * Keeps the z-order list in step with one mainline key and turns a row drop into an undoable
 * z-order change. A refresh finds the key, through an instance's current time or as given, stores
 * its address and lets the list view fill its rows and take over the canvas selection. A drop
 * comes back as a signal with two row numbers, which are checked against the stored key before a
 * single undo macro is built.
 */
#include "panels/objectsinframewidget.h"

#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "panels/objectsinframeview.h"

ObjectsInFrameWidget::ObjectsInFrameWidget(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);

    connect(ui.listView, &ObjectsInFrameView::dropped, this, &ObjectsInFrameWidget::changeZOrder);
    connect(this, &QDockWidget::topLevelChanged, this, &ObjectsInFrameWidget::on_topLevelChanged);
}

MainlineKey* ObjectsInFrameWidget::mainlineKey() const
{
    return currentKey.isEmpty() ? nullptr : currentKey->mainlineKey();
}

KelvaneCanvasScene* ObjectsInFrameWidget::scene() const
{
    return EditorContext::mainScene;
}

void ObjectsInFrameWidget::on_topLevelChanged(bool floating)
{
    setAcceptDrops(floating);
}

void ObjectsInFrameWidget::showKey(MainlineKey* key)
{
    // The address is kept instead of the pointer, so mainlineKey() resolves the key again at each
    // use.
    currentKey = key->address();
    ui.listView->showKey(key);
}

void ObjectsInFrameWidget::refreshToEntityInstance(EntityInstance* entityInstance)
{
    KelvaneCanvasScene* canvas = scene();
    if (!entityInstance && canvas)
        entityInstance = canvas->entityInstance(-1);
    if (!entityInstance || !entityInstance->animation())
        return;
    // The flag stays up over both the row fill and the selection sync; no return lies between
    // raising and lowering it.
    ui.listView->refilling = true;
    if (MainlineKey* key = entityInstance->animation()->mainlineKeyFromTime(entityInstance->currentTime(false), false))
        showKey(key);
    ui.listView->setSelectionToScene();
    ui.listView->refilling = false;
}

void ObjectsInFrameWidget::refreshToEntityInstance(MainlineKey* key)
{
    ui.listView->refilling = true;
    // Without a key the one shown last is looked up again. If that is gone too, the rows stay and
    // only the selection is synced.
    if (!key)
        key = mainlineKey();
    if (key)
        showKey(key);
    ui.listView->setSelectionToScene();
    ui.listView->refilling = false;
}

void ObjectsInFrameWidget::changeZOrder(int from, int to)
{
    // A slot below the row shifts up by one once the row is taken out. Moving row 1 to slot 3
    // gives index 2, while slots 1 and 2 both give 1 and so change nothing.
    if (from < to)
        --to;
    if (from == to)
        return;
    MainlineKey* key = mainlineKey();
    KelxData* document = key ? key->model() : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    ZRef* reference = key ? key->zRef(from) : nullptr;
    Timeline* timeline = reference ? reference->timeline() : nullptr;
    Object* object = timeline ? timeline->object() : nullptr;
    // A null at any step of the chain above ends here. With no key the stack is null as well, so
    // the test stops before zRefCount() is reached. The macro opens only after this, so a refused
    // move adds no undo step.
    if (!stack || !object || to < 0 || to >= key->zRefCount())
        return;
    KelvaneCanvasScene* canvas = scene();
    UndoMacroGuard guard(stack, object->name() + QStringLiteral(" z-order changed from ") + QString::number(from)
                                    + QStringLiteral(" to ") + QString::number(to));
    stack->push(new RefreshTimelineCommand(document, false));
    Animation* animation = key->parentAnimation();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    if (animation && instance)
        if (MainlineKey* atTime = animation->createUndoAndReturnMainlineKeyAtTime(instance->currentTime(false)))
            key = atTime;
    // A macro undoes its commands from last to first, so in either direction one refresh and one
    // selection command run before the z change and one of each after it.
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    stack->push(new ChangeZOrderCommand(*key, from, to));
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    stack->push(new RefreshTimelineCommand(document, true));
}
