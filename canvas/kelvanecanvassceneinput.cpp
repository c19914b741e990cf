// KelvaneCanvasScene: the mouse and keyboard handlers of the canvas, which hand each press
// to a gesture (canvas/gestures/), and the canvas context menus.
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/gestures/boneparentinggesture.h"
#include "canvas/gestures/exportboxgesture.h"
#include "canvas/gestures/guidelinegesture.h"
#include "canvas/gestures/idlegesture.h"
#include "canvas/gestures/recentregesture.h"
#include "canvas/gestures/spawngesture.h"
#include "canvas/gestures/transformhandlegesture.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "mesh/ui/meshgesture.h"
#include "model/kelvanesettings.h"

// Carries a mouse press from start to end. mousePressEvent records the press and offers it to the
// gestures in a fixed order; the first to take it gets the moves and the release, and the idle
// gesture stands in when none does. When focus is lost during a press, pressTaken queues
// endTakenPress, which builds a release and sends it down the ordinary path. mouseHandlers counts
// the handlers running, and that release waits until the count is 0. Keys are offered to the same
// list of gestures, after the scene's own handling.
KelvaneGraphicsView* KelvaneCanvasScene::view() const
{
    for (QGraphicsView* shown : views()) {
        if (KelvaneGraphicsView* canvas = qobject_cast<KelvaneGraphicsView*>(shown))
            return canvas;
    }
    return nullptr;
}

Animation* KelvaneCanvasScene::animation() const
{
    EntityInstance* current = entityInstance(-1);
    return current ? current->animation() : nullptr;
}

void KelvaneCanvasScene::makeGestures()
{
    // Both are also kept apart from the list, since the move handler calls them directly.
    // makeGestures has to run before the first mouse event, as gesture() falls back to
    // idleGesture.
    idleGesture = new IdleGesture(this);
    spawnGesture = new SpawnGesture(this);
    // Asked in this order for each press: a move takes what the others leave.
    gestures = {new ExportBoxGesture(this), new RecentreGesture(this), spawnGesture,
                new BoneParentingGesture(this), new MeshGesture(this, skinControls),
                new TransformHandleGesture(this), new GuideLineGesture(this), new MoveGesture(this),
                idleGesture};
}

CanvasGesture* KelvaneCanvasScene::gesture() const
{
    return activeGesture ? activeGesture : idleGesture;
}

void KelvaneCanvasScene::notePointer(QGraphicsSceneMouseEvent* event)
{
    lastPointerScenePos = event->scenePos();
    lastPointerScreenPos = event->screenPos();
    lastModifiers = event->modifiers();
}

void KelvaneCanvasScene::beginPress(QGraphicsSceneMouseEvent* event)
{
    // A second button pressed while the first is held leaves the saved selection and heldButton
    // alone. With left down and then right, buttons() is left plus right, so the block is skipped
    // and buttonsDown grows to two entries.
    if (event->buttons() == event->button() || !pressHeld) {
        savedSelection.setToSelection(this);
        heldButton = event->button();
        buttonsDown.clear();
    }
    pressHeld = true;
    // An older entry of the same button is dropped, so a button has one entry at most; going
    // backwards keeps the unvisited indexes valid while removing.
    for (int i = buttonsDown.size() - 1; i >= 0; --i) {
        if (buttonsDown.at(i).button == event->button())
            buttonsDown.remove(i);
    }
    buttonsDown.append({event->button(), event->scenePos(), event->screenPos()});
    notePointer(event);
}

// The end is queued instead of run here, so that the caller finishes first, and pressEndQueued
// keeps repeated calls down to one queued end.
void KelvaneCanvasScene::pressTaken()
{
    if (!pressHeld || pressEndQueued)
        return;
    pressEndQueued = true;
    QTimer::singleShot(0, this, &KelvaneCanvasScene::endTakenPress);
}

void KelvaneCanvasScene::leaveMouseHandler()
{
    // Only the outermost handler to leave queues the end again; pressTaken then checks that the
    // press is still held.
    if (--mouseHandlers == 0 && pressEndWaiting) {
        pressEndWaiting = false;
        pressTaken();
    }
}

void KelvaneCanvasScene::endTakenPress()
{
    pressEndQueued = false;
    if (!pressHeld)
        return;
    // If a handler runs an event loop of its own, as a modal dialog does, the timer can fire
    // inside it. The end is then put off until leaveMouseHandler sees the last handler go.
    if (mouseHandlers > 0) {
        pressEndWaiting = true;
        return;
    }
    // Whatever took the release stands in for the canvas's own menu, which stays shut.
    rightButtonPressed = false;
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    KelvaneGraphicsView* shown = view();
    release.setWidget(shown ? shown->viewport() : nullptr);
    release.setButton(heldButton);
    // With no button left in the release, mouseReleaseEvent sets pressHeld to false; otherwise the
    // press would still count as held.
    release.setButtons(Qt::NoButton);
    for (const ButtonDown& down : qAsConst(buttonsDown)) {
        release.setButtonDownScenePos(down.button, down.scenePos);
        release.setButtonDownScreenPos(down.button, down.screenPos);
    }
    release.setScenePos(lastPointerScenePos);
    release.setLastScenePos(lastPointerScenePos);
    release.setScreenPos(lastPointerScreenPos);
    release.setLastScreenPos(lastPointerScreenPos);
    release.setModifiers(lastModifiers);
    release.setAccepted(false);
    mouseReleaseEvent(&release);
}

bool KelvaneCanvasScene::event(QEvent* event)
{
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate)
        pressTaken();
    return QGraphicsScene::event(event);
}

SelectionSave KelvaneCanvasScene::selectionBeforeEdit()
{
    // During a press the click itself may already have changed the selection, so the one saved in
    // beginPress is given.
    return pressHeld ? savedSelection : SelectionSave(this);
}

void KelvaneCanvasScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    ++mouseHandlers;
    const auto done = qScopeGuard([this] { leaveMouseHandler(); });
    beginPress(event);
    // Cleared before the gestures see the event, so values from an earlier press do not carry over
    // into this one.
    rightClickedObjectId = -1;
    rightButtonPressed = false;
    activeGesture = nullptr;
    for (CanvasGesture* candidate : qAsConst(gestures)) {
        if (candidate->takes(event)) {
            activeGesture = candidate;
            break;
        }
    }
    gesture()->press(event);
}

void KelvaneCanvasScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    ++mouseHandlers;
    const auto done = qScopeGuard([this] { leaveMouseHandler(); });
    notePointer(event);
    // A move with no button held is a hover, whatever press went before.
    if (event->buttons() == Qt::NoButton) {
        idleGesture->move(event);
        return;
    }
    // An Alt drag goes on as a new object's spawn when the gesture under way lets it.
    if (activeGesture && activeGesture->yieldsToSpawn() && spawnGesture->starts(event)) {
        spawnGesture->objectPress = activeGesture->objectPress;
        activeGesture = spawnGesture;
    }
    gesture()->move(event);
}

void KelvaneCanvasScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    ++mouseHandlers;
    const auto done = qScopeGuard([this] { leaveMouseHandler(); });
    KelvaneSettings::SoundMuter mute;
    // A release with no press before it ends like a move.
    gesture()->release(event);
    // The gesture is dropped when the first button is let go, while pressHeld lasts until the last
    // one; moves in between go to the idle gesture.
    activeGesture = nullptr;
    if (event->buttons() == Qt::NoButton)
        pressHeld = false;
}

void KelvaneCanvasScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    ++mouseHandlers;
    const auto done = qScopeGuard([this] { leaveMouseHandler(); });
    // The second press of a double click comes as this event.
    beginPress(event);
    const KelvaneGraphicsView* shown = view();
    // itemAt needs the view's transform to find items that ignore it. A left double click on an
    // empty spot leaves skin mode.
    if (event->buttons() == Qt::LeftButton && skinMode()
        && !itemAt(event->scenePos(), shown ? shown->transform() : QTransform()))
        setSkinMode(nullptr);
    QGraphicsScene::mouseDoubleClickEvent(event);
}

namespace {

// The context menu of the canvas or, with objectEntries, of an object, opened over the view at
// the scene position (taken as global without a view). One menu per click: it goes when it
// hides, after its chosen entry has run.
QMenu* popUpContextMenu(KelvaneCanvasScene* scene, QGraphicsView* over, QPointF scenePos, bool objectEntries)
{
    auto* menu = new QMenu(over);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    if (objectEntries)
        menu->setObjectName(QStringLiteral("objectContextMenu"));
    auto onScene = [menu, scene](const QString& text, void (KelvaneCanvasScene::*slot)()) {
        QObject::connect(menu->addAction(text), &QAction::triggered, scene, slot);
    };
    onScene(QStringLiteral("Show All Objects"), &KelvaneCanvasScene::setAllObjsVisible);
    if (scene->selectedObjsHidden() != 2)
        onScene(QStringLiteral("Hide Selected Objects"), &KelvaneCanvasScene::hideSelectedObjects);
    onScene(QStringLiteral("Unlock All Objects"), &KelvaneCanvasScene::setAllObjsUnlocked);
    if (scene->selectedObjsLocked() != 2)
        onScene(QStringLiteral("Lock Selected Objects"), &KelvaneCanvasScene::lockSelectedObjects);
    if (objectEntries)
        onScene(QStringLiteral("Deselect All"), &QGraphicsScene::clearSelection);
    // The main window's slots are reached by name: the canvas does not know the window's class.
    auto onWindow = [scene](QMenu* into, const QString& text, const char* slot) {
        // slot is captured as a pointer, so its text must outlive the menu; the string literals
        // passed below do.
        QObject::connect(into->addAction(text), &QAction::triggered, scene,
                         [slot]() { EditorContext::invokeWindowSlot(slot); });
    };
    onWindow(menu, QStringLiteral("Copy Selected Items to All Frames"),
             "on_actionCopy_Selection_To_All_Frames_triggered");
    if (scene->selectedItems().size() == 1) {
        QMenu* sub = menu->addMenu(QStringLiteral("Copy Selected Item Property To All Frames..."));
        const struct
        {
            const char* text;
            const char* slot;
        } rows[] = {{"x", "_on_actionCopy_Selection_X_To_All_Frames_triggered"},
                    {"y", "_on_actionCopy_Selection_Y_To_All_Frames_triggered"},
                    {"x scale", "_on_actionCopy_Selection_XScale_To_All_Frames_triggered"},
                    {"y scale", "_on_actionCopy_Selection_YScale_To_All_Frames_triggered"},
                    {"angle", "_on_actionCopy_Selection_Angle_To_All_Frames_triggered"},
                    {"alpha", "_on_actionCopy_Selection_Alpha_To_All_Frames_triggered"},
                    {"relative z-order", "_on_actionCopy_Relative_ZOrder_triggered"},
                    {"absolute z-order", "_on_actionCopy_Absolute_ZOrder_triggered"}};
        for (const auto& row : rows)
            onWindow(sub, QString::fromLatin1(row.text), row.slot);
    }
    QPoint global = scenePos.toPoint();
    // mapFromScene gives viewport coordinates, hence the viewport and not the view maps them to
    // the screen.
    if (over)
        global = over->viewport()->mapToGlobal(over->mapFromScene(scenePos));
    // popup() returns at once, so the caller gets a menu that is still open. The menu deletes
    // itself after hiding, so the pointer must not be kept.
    menu->popup(global);
    return menu;
}

}

QMenu* KelvaneCanvasScene::showCanvasMenu(QPointF scenePos)
{
    return popUpContextMenu(this, view(), scenePos, false);
}

QMenu* KelvaneCanvasScene::showObjectMenu(QGraphicsView* over, QPointF scenePos)
{
    return popUpContextMenu(this, over, scenePos, true);
}

// Keys

void KelvaneCanvasScene::keyPressEvent(QKeyEvent* event)
{
    // The scene's own handling goes first so that a focused item gets the key; afterwards the
    // gestures are asked in list order until one returns true.
    QGraphicsScene::keyPressEvent(event);
    for (CanvasGesture* each : qAsConst(gestures)) {
        if (each->key(event))
            return;
    }
}

void KelvaneCanvasScene::keyReleaseEvent(QKeyEvent* event)
{
    // key() receives releases as well as presses, so a gesture has to tell them apart by the
    // event's type.
    QGraphicsScene::keyReleaseEvent(event);
    for (CanvasGesture* each : qAsConst(gestures)) {
        if (each->key(event))
            return;
    }
}
