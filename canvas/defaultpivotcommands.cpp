/*
 * Puts an item on its default pivot, or makes its present pivot the default, as undoable steps.
 * Each command gathers a Context from the item, pushes a refresh and a selection command, writes a
 * key at the current time and ends with closeBracket(). A box keeps its default in its object's
 * default state, which is changed directly. An image's default belongs to its file and goes
 * through a DefaultPivotJob, which writes the key in its closing step.
 */
#include "canvas/defaultpivotcommands.h"

#include <QPointer>
#include <QUndoStack>

#include "canvas/defaultpivotjob.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "model/displayinfo.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/valkey_deprecated.h"

namespace {

// Borrowed pointers to what a command needs, all reached from the item. A null item leaves each of
// them null, so a Context can be built first and tested with valid() afterwards.
struct Context
{
    explicit Context(ObjectGraphicsProxy* item)
    {
        instance = item ? item->entityInstance() : nullptr;
        timeline = item ? item->timeline() : nullptr;
        // An item in no scene, or in one of another class, gives null here, which leaves the
        // document and the stack null too.
        scene = item ? qobject_cast<KelvaneCanvasScene*>(item->scene()) : nullptr;
        document = scene ? scene->model() : nullptr;
        stack = scene ? scene->undoStack() : nullptr;
    }
    bool valid() const { return instance && timeline && scene && document && stack; }

    EntityInstance* instance = nullptr;
    Timeline* timeline = nullptr;
    KelvaneCanvasScene* scene = nullptr;
    KelxData* document = nullptr;
    QUndoStack* stack = nullptr;
};

// The replacement key at the current time: the image, curve and mesh of the
// key in effect, the item's transform in its parent's frame and its sub-entity payload.
TimelineKey keyFromItem(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo, int time)
{
    TimelineKey* inEffect = item->actualCurrentKey(false);
    // With no key in effect, the image and skin come from the item itself and the curve is a
    // default TweenInfo.
    TimelineKey key(inEffect ? inEffect->fileInfo() : item->currentFileInfo, item->mappedInfo(canvasInfo),
                    inEffect ? inEffect->tweenInfo() : TweenInfo(), time, item->currentEntityInfo,
                    ValKey_DEPRECATED(), inEffect ? inEffect->skinInfo() : item->currentSkin);
    key.displayInfo().setDefaultPivotFlag(true);
    return key;
}

// Mirrors the opening: that pushes refresh then selection with false, this pushes selection then
// refresh with true. The keys for mandatory references are made in between, so they fall inside
// the bracket.
void closeBracket(const Context& context)
{
    context.stack->push(new ObjectSelectionCommand(context.scene, true, false, false));
    if (MainlineKey* inForce = context.instance->mainlineKey(true))
        context.scene->createUndoKeysForMandatoryRefs(inForce);
    context.stack->push(new RefreshTimelineCommand(context.document, true));
}

// The item's key at the current time takes the default pivot, in place on the canvas, and the step closes.
void keyAtNewPivot(const Context& context, ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo)
{
    // No macro is opened here; the commands join whatever step the caller has open.
    TimelineKey key = keyFromItem(item, canvasInfo, context.instance->currentTime(false));
    key.defaultPivotWithLockedPosition(false, EntityInstance::identityInfo());
    context.timeline->createUndoFromKey(key, context.scene, false, false, false);
    closeBracket(context);
}

// The item when the scene still shows it, else null.
ObjectGraphicsProxy* itemStillShown(KelvaneCanvasScene* scene, QGraphicsItem* item)
{
    const QList<QGraphicsItem*> items = scene->items();
    // The pointer may be stale, so it is looked up in the scene's list by address before type()
    // dereferences it. The type test then justifies the static cast.
    if (!item || !items.contains(item) || item->type() != ObjectGraphicsProxy::Type)
        return nullptr;
    return static_cast<ObjectGraphicsProxy*>(item);
}

}

// Both commands return early unless this holds, so they use their Context without further null
// checks.
bool DefaultPivotCommands::applies(ObjectGraphicsProxy* item)
{
    return item && !item->isBone() && Context(item).valid();
}

void DefaultPivotCommands::useDefaultPivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo)
{
    if (!applies(item))
        return;
    const Context context(item);
    UndoMacroGuard step(context.stack, QStringLiteral("Set Sprite to Default Pivot Point"));
    context.stack->push(new RefreshTimelineCommand(context.document, false));
    context.stack->push(new ObjectSelectionCommand(context.scene, false, false, false));
    TimelineKey key = keyFromItem(item, canvasInfo, context.instance->currentTime(false));
    const DisplayInfo parent = item->parentCurrentInfo();
    if (item->isBox()) {
        // Without an object that is a box, the key is still written, with the pivot keyFromItem()
        // gave it.
        Object* box = item->object();
        if (box && box->isBox()) {
            const DisplayInfo& defaults = box->defaultState().displayInfo();
            key.displayInfo().changePivotWithLockedPosition(defaults.pivotX(false), defaults.pivotY(false),
                                                            defaults.width(), defaults.height(), false, parent,
                                                            false);
        }
    } else {
        key.defaultPivotWithLockedPosition(false, parent);
        if (File* file = key.fileInfo().file(false))
            key.displayInfo().setPivotFile(file);
    }
    context.timeline->createUndoFromKey(key, context.scene, false, false, false);
    closeBracket(context);
    // The step is closed before the refresh, so the scene refreshes once the whole step is on the
    // stack.
    step.close();
    context.scene->refresh(true, false, false, false);
}

void DefaultPivotCommands::overwriteDefaultPivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo)
{
    if (!applies(item))
        return;
    const Context context(item);
    // The pivot is read before any command is pushed, and both branches below use these values.
    const double px = item->currentInfo.pivotX(false);
    const double py = item->currentInfo.pivotY(false);
    // A file that resolves takes precedence over the box case, and this path returns before a
    // macro is opened here.
    if (File* file = item->currentFileInfo.file(false)) {
        overwriteFilePivot(item, canvasInfo, file, px, py);
        return;
    }
    Object* box = item->isBox() ? item->object() : nullptr;
    // With neither file nor box object the call ends before the macro, so no empty step lands on
    // the undo stack.
    if (!box)
        return;
    UndoMacroGuard step(context.stack, QStringLiteral("changed default pivot point for box: ") + item->name());
    context.stack->push(new RefreshTimelineCommand(context.document, false));
    context.stack->push(new ObjectSelectionCommand(context.scene, false, false, false));
    TimelineKey defaults = box->defaultState();
    defaults.displayInfo().setPivot(px, py, false);
    // The default must change before keyAtNewPivot() runs, since the key written there takes the
    // default pivot.
    box->setDefaultState(defaults, true, true);
    keyAtNewPivot(context, item, canvasInfo);
    step.close();
    context.scene->refresh(true, false, false, false);
}

void DefaultPivotCommands::overwriteFilePivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo, File* file,
                                              double x, double y)
{
    const Context context(item);
    const QString text = QStringLiteral("changed default pivot point for file: ") + file->fileName(false);
    auto* job = new DefaultPivotJob(context.document, context.stack, text);
    job->open(new RefreshTimelineCommand(context.document, false));
    job->open(new ObjectSelectionCommand(context.scene, false, false, false));
    job->changePivot(file, x, y);
    // The loop runs before the end: the item is looked for again then.
    const QPointer<KelvaneCanvasScene> scene = context.scene;
    // QPointer cannot watch a QGraphicsItem, so this plain pointer serves only for the comparison
    // in itemStillShown().
    QGraphicsItem* const shown = item;
    // canvasInfo and text are captured by copy, because the closing step may run after this method
    // has returned.
    job->setClosing([scene, shown, canvasInfo, text]() {
        ObjectGraphicsProxy* again = scene ? itemStillShown(scene, shown) : nullptr;
        // applies() is false for null, so a scene or item that has gone ends the closing step
        // without a key.
        if (!applies(again))
            return;
        // The Context is built again from the item just found, as pointers gathered before the job
        // ran could be out of date.
        keyAtNewPivot(Context(again), again, canvasInfo);
        // useDefaultPivot() opens a macro of its own; QUndoStack nests it in this one, so the two
        // undo together.
        UndoMacroGuard inner(scene->undoStack(), text);
        useDefaultPivot(again, canvasInfo);
    });
    // With the scene as context object the connection ends when the scene is destroyed, so the
    // handler can use it without a null check.
    QObject::connect(job, &LongJob::ended, scene, [scene](LongJob::Outcome outcome) {
        if (outcome == LongJob::Succeeded)
            scene->refresh(true, false, false, false);
    });
    // Launching comes last, once the commands, the closing step and the end handler are in place.
    job->launch();
}
