/*
 * Turns mouse and drag input on the entity and animation tree into canvas switches and undoable
 * document edits. A press records the row under the pointer and the address of the chosen
 * animation; the release resolves that address and switches the instance. A drop reads the
 * recorded row, not the drag's data, works out a target and an insertion row, and hands over to
 * one of three methods that each push one undo macro. These change the document first and then
 * have the dock set its model again. The link to the dock must be set for any of this: without it
 * presses and releases are plain tree events and drops are refused.
 */
#include "panels/animationview.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/animation/deleteanimationcommand.h"
#include "document/commands/animation/insertanimationcommand.h"
#include "document/commands/structure/appendentitycommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/structure/deleteentitycommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "panels/animationlistdockwidget.h"
#include "panels/viewdrag.h"

namespace {

const QChar QUOTE = QLatin1Char('"');

// An invalid index has row -1 and so is of no kind, which lets callers pass the result of
// indexAt() or parent() unchecked.
bool hasKind(const QModelIndex& index, const QString& kind)
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return false;
    const QVariant data = index.data(AnimationView::KindRole);
    return data.isValid() && data.toString() == kind;
}

}

AnimationView::AnimationView(QWidget* parent) : QTreeView(parent) {}

bool AnimationView::isAnimation(const QModelIndex& index)
{
    return hasKind(index, QStringLiteral("animation"));
}

bool AnimationView::isEntity(const QModelIndex& index)
{
    return hasKind(index, QStringLiteral("entity"));
}

void AnimationView::currentChanged(const QModelIndex&, const QModelIndex&)
{
    // The pointer converts to bool, so the button shows only while the dock reports a valid
    // current animation.
    if (listDock)
        listDock->ui.cloneSpecialButton->setVisible(listDock->currentValidAnimation());
}

// When the address is empty or no longer resolves, dragSource keeps what it held before.
void AnimationView::holdChosenForCanvas()
{
    if (!chosenAnimation.isEmpty() && chosenAnimation->animation())
        dragSource.hold(*chosenAnimation);
}

void AnimationView::mousePressEvent(QMouseEvent* event)
{
    if (!listDock) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // Taken before the base class handles the press, together with the animation current until
    // then. That one stays chosen if no animation is current after the press.
    pressedIndex = indexAt(event->pos());
    chosenAnimation = Address();
    if (pressedIndex.isValid())
        if (Animation* before = listDock->currentValidAnimation())
            chosenAnimation = before->address();
    // Up only while the base class handles the press, so whatever that call triggers can tell a
    // mouse choice from another change.
    inMouseGesture = true;
    QTreeView::mousePressEvent(event);
    inMouseGesture = false;
    Animation* chosen = listDock->currentValidAnimation();
    listDock->ui.cloneSpecialButton->setVisible(chosen);
    if (chosen) {
        chosenAnimation = chosen->address();
        if (isAnimation(pressedIndex))
            holdChosenForCanvas();
    }
}

void AnimationView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!listDock) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    // Here the flag means that the button came up over a different row from the one pressed. It is
    // set first because the base class call may trigger code that reads it.
    inMouseGesture = indexAt(event->pos()) != QModelIndex(pressedIndex);
    QTreeView::mouseReleaseEvent(event);
    // The animation is looked up again by address, since a pointer kept from the press could be
    // stale by now.
    Animation* animation = chosenAnimation.isEmpty() ? nullptr : chosenAnimation->animation();
    EntityInstance* instance = listDock->entityInstance();
    if (!animation || !instance)
        return;
    // Must be compared before setCurrentAnimation(), after which the two would no longer differ
    // and the signal would not go out.
    const bool switched = instance->animation() != animation;
    const QTime stamp = KelvaneSettings::updateStamp();
    instance->setCurrentAnimation(animation, stamp);
    KelvaneSettings::lastUpdateTime = stamp;
    // Choosing an animation rewinds to time 0, even when it is the one already shown. Both calls
    // carry the same stamp.
    instance->setCurrentTime(0, false, false, true, false, stamp,
                             DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200), nullptr, 0.0);
    listDock->setCurrentToInstance();
    if (switched)
        emit listDock->currentAnimationChanged(instance);
}

void AnimationView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only rows of this tree move here; another view's rows would be taken for the last pressed one.
    if (!ViewDrag::isOwn(event, this)) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void AnimationView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ViewDrag::isOwn(event, this)) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
}

void AnimationView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    if (!listDock)
        return;
    // The drag may be on its way to the canvas, so the animation chosen at the press is held again
    // for a drop there.
    if (isAnimation(pressedIndex))
        holdChosenForCanvas();
    listDock->setCurrentToInstance();
}

void AnimationView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows are drawn as if the tree were active and focused, with a transparent highlight, so a
    // selected row gets no highlight fill.
    QStyleOptionViewItem plain(option);
    plain.state |= QStyle::State_Active | QStyle::State_HasFocus;
    plain.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::transparent));
    QTreeView::drawRow(painter, plain, index);
}

void AnimationView::dropEvent(QDropEvent* event)
{
    if (!listDock || !ViewDrag::isOwn(event, this)) {
        event->ignore();
        return;
    }
    QAbstractItemModel* items = model();
    const int rowHeight = items && items->rowCount() ? visualRect(items->index(0, 0)).height() : 0;
    // Looking half a row lower makes the lower half of a row mean "before the next one". With rows
    // 20 high, a drop at y 8 looks at 18 and hits row 0; one at y 12 looks at 22 and hits row 1.
    QModelIndex target = indexAt(QPoint(event->pos().x(), event->pos().y() + rowHeight / 2));
    const QModelIndex dragged = pressedIndex;
    inMouseGesture = target != dragged;

    // An entity can't go between animations: it goes after the entity that owns the row, so the
    // target becomes the next top-level row, which is invalid after the last one.
    if (isEntity(dragged) && isAnimation(target)) {
        const QModelIndex owner = target.parent();
        target = items->index(owner.row() + 1, 0);
    }
    int insertionRow = target.row();
    if (!target.isValid() && isAnimation(dragged)) {
        Entity* entity = listDock->entityOfRow(dragged);
        insertionRow = entity ? entity->animationCount() : 0;
    }
    // The insertion row counts without the dragged row. Moving row 0 of three before row 2 gives
    // 1, and past the end 3 becomes 2, the last place.
    if (insertionRow > dragged.row())
        --insertionRow;
    if (!dragged.isValid()) {
        event->setAccepted(false);
        return;
    }
    // Dropped on its own entity's row, an animation goes first.
    if (isAnimation(dragged) && target == dragged.parent()) {
        target = items->index(0, 0, target);
        insertionRow = 0;
    } else if (isEntity(dragged) && !target.isValid()) {
        // This target only gets past the validity check below; reorderEntity() is given
        // insertionRow, which is still -1 here.
        target = items->index(0, 0);
    }
    if (!target.isValid()) {
        const QModelIndex owner = dragged.parent();
        // Below all rows, only an animation of the last entity has a place to go: the end of its
        // own entity. Other animations are refused.
        if (isAnimation(dragged) && owner.row() == items->rowCount() - 1) {
            target = items->index(items->rowCount(owner) - 1, 0, owner);
        } else {
            event->setAccepted(false);
            return;
        }
    }
    if (!KelvaneSettings::mainKelx())
        return;
    // The view must not move rows itself: the commands change the document and the list follows
    // from it.
    event->setDropAction(Qt::IgnoreAction);
    if (isEntity(dragged)) {
        reorderEntity(dragged, insertionRow);
    } else if (isAnimation(dragged) && target != dragged && isEntity(dragged.parent())) {
        Entity* from = listDock->entityOfRow(dragged);
        Animation* animation = listDock->animationOfRow(dragged);
        if (from && animation) {
            if (target.parent() == dragged.parent()) {
                reorderAnimation(dragged, insertionRow);
            } else if (target.isValid()) {
                Entity* to = listDock->entityOfRow(target);
                // On another entity's row the animation goes first. If that entity has no rows the
                // index is invalid, and moveAnimationToNewEntity() takes its row -1 as 0.
                if (isEntity(target))
                    target = items->index(0, 0, target);
                if (to)
                    moveAnimationToNewEntity(animation, from, to, target);
            }
        }
    }
    event->setAccepted(false);
}

void AnimationView::reorderEntity(const QModelIndex& dragged, int insertionRow)
{
    KelxData* document = KelvaneSettings::mainKelx();
    Entity* entity = listDock->entityOfRow(dragged);
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (!entity || !stack)
        return;
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // Copied before the loop below empties the original, so the copy still has the animations when
    // it is appended.
    Entity copy(*entity, true);
    UndoMacroGuard guard(stack,
                         QStringLiteral("entity ") + QUOTE + entity->name() + QUOTE + QStringLiteral(" reordered"));
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    // push() runs each command at once, so the count falls with every turn and animation(0) is the
    // next one.
    while (entity->animationCount() > 0)
        stack->push(new DeleteAnimationCommand(entity->animation(0)));
    entity->deleteEmptyObjectsCommand();
    stack->push(new DeleteEntityCommand(entity));
    stack->push(new AppendEntityCommand(document, copy, QString(), insertionRow, true));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
    guard.close();
    // Setting the model may invalidate plain indexes, so dropEvent() must not use its own after
    // this returns.
    listDock->setModelToKelx(nullptr);
}

void AnimationView::reorderAnimation(const QModelIndex& dragged, int insertionRow)
{
    KelxData* document = KelvaneSettings::mainKelx();
    Entity* entity = listDock->entityOfRow(dragged);
    Animation* animation = listDock->animationOfRow(dragged);
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (!entity || !animation || !stack)
        return;
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    UndoMacroGuard guard(stack, QStringLiteral("animations reordered"));
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    // The row already allows for the animation leaving its old place, so it is passed on
    // unchanged.
    stack->push(new InsertAnimationCommand(animation, entity, insertionRow));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
    guard.close();
    listDock->setModelToKelx(nullptr);
    listDock->setCurrentToInstance();
}

void AnimationView::moveAnimationToNewEntity(Animation* animation, Entity* from, Entity* to,
                                             const QModelIndex& target)
{
    KelxData* document = animation ? animation->model() : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (!animation || !from || !to || !stack)
        return;
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    UndoMacroGuard guard(stack, QStringLiteral("animation ") + QUOTE + animation->name() + QUOTE
                                    + QStringLiteral(" moved from ") + from->name() + QStringLiteral(" to ") + to->name());
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    auto* copy = new Animation(uniqueName(animation->name(), to->animationNames(-1)), false);
    // The copy is filled before the delete command runs; from there on only the copy is used, not
    // the animation passed in.
    copy->setTo(*animation, false, false);
    stack->push(new DeleteAnimationCommand(animation));
    // The source entity is not left without animations: it gets a new one, and the main instance
    // is moved to an animation that still exists.
    if (from->animationCount() == 0) {
        stack->push(new InsertAnimationCommand(new Animation(QStringLiteral("NewAnimation"), true), from, -2));
        if (EntityInstance* instance = EditorContext::mainInstance())
            instance->setCurrentAnimation(from->animation(-1), KelvaneSettings::updateStamp());
    }
    // The destination gains the definitions the animation uses. One of its own that shares the
    // id or the name but is another object keeps it: the moved one then comes under a fresh id
    // and a free name, and the copy's timelines and references follow the new id.
    for (int i = 0; i < copy->timelineCount(); ++i) {
        Timeline* timeline = copy->timeline(i);
        Object* source = timeline ? from->objectFromId(timeline->objectId()) : nullptr;
        if (!source)
            continue;
        Object* sameId = to->objectFromId(source->id());
        Object* sameName = to->objectFromName(source->name());
        // Same id, name and type: the destination already has this definition. A second timeline
        // using an object appended below also ends here.
        if (sameId && sameId == sameName && sameId->objectType() == source->objectType())
            continue;
        if (!sameId && !sameName) {
            stack->push(new AppendObjectCommand(source, to, true));
            continue;
        }
        // Reached on any clash. If the source is id 3 "arm" and the destination's id 3 is "leg",
        // "arm" is added under another id and the copy is pointed at it.
        Object fresh(*source);
        fresh.setName(to->uniqueObjectName(source->name()));
        stack->push(new AppendObjectCommand(&fresh, to, false));
        // The new id is known only once the object is in the destination. Its name was made unique
        // there, so the name finds it.
        Object* added = to->objectFromName(fresh.name());
        if (!added)
            continue;
        const int oldId = source->id();
        timeline->setObjectId(added->id());
        for (int k = 0; k < copy->mainlineKeyCount(); ++k)
            if (MainlineKey* key = copy->mainlineKey(k))
                key->renameObjectId(oldId, added->id());
    }
    // Has to wait until the loop is done, which still looks up definitions in the source entity.
    from->deleteEmptyObjectsCommand();
    stack->push(new InsertAnimationCommand(copy, to, qMax(0, target.row())));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
    guard.close();
    listDock->setModelToKelx(nullptr);
    listDock->setCurrentToInstance();
}

void AnimationView::startDrag(Qt::DropActions supportedActions)
{
    ViewDrag::start(this, supportedActions);
}
