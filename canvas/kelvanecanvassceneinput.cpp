// KelvaneCanvasScene: the mouse and keyboard handlers of the canvas.
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTime>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "mesh/ui/extendrectractskinarrow.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "model/animation.h"
#include "model/editorhooks.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"
#include "model/object.h"

namespace {

bool isMeshControl(const QGraphicsItem* item)
{
    if (!item)
        return false;
    const int type = item->type();
    return type == 0x1000f || type == 0x10010 || type == 0x10013 || type == 0x10014;
}

}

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

QGraphicsItem* KelvaneCanvasScene::itemAtViewTransform(QPointF pos) const
{
    const KelvaneGraphicsView* shown = view();
    return itemAt(pos, shown ? shown->transform() : QTransform());
}

double KelvaneCanvasScene::aspectRatioOf(const ObjectGraphicsProxy* item)
{
    if (!item)
        return 1.0;
    const QRectF bounds = item->boundingRect();
    const double ratio = (item->currentInfo.scaleY() * bounds.height()) / (item->currentInfo.scaleX() * bounds.width());
    return std::isfinite(ratio) ? ratio : 1.0;
}

void KelvaneCanvasScene::makeSpawnPreview()
{
    auto* preview = new ObjectGraphicsProxy(nextPreviewIndex++, nullptr, nullptr, -1);
    preview->heldObjectType = static_cast<ObjectType>(KelvaneSettings::equippedType());
    // Without an object each kind forces its own look.
    switch (preview->heldObjectType) {
    case BoneObjectType:
        preview->makeBone(true);
        break;
    case BoxObjectType:
        preview->makeBox(true);
        break;
    case PointObjectType:
        preview->makePoint(true);
        break;
    default:
        break;
    }
    addItem(preview);
    preview->setPos(pressPos);
    preview->setZValue(1000509);
    spawnPreview = preview;
}

// Press

void KelvaneCanvasScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (exportBoxDialog)
        setDraggedExportBoxPointToPos(event->scenePos());
    rightClickedObjectId = -1;
    rightButtonPressed = false;
    if (recenterKeyHeld) {
        event->setModifiers(Qt::NoModifier);
        event->accept();
        QGraphicsScene::mousePressEvent(event);
        event->accept();
        return;
    }
    pressPos = event->scenePos();
    // Each gesture reports only the bones its own solve changes.
    for (ObjectGraphicsProxy* item : objectProxies()) {
        item->ikChanged = false;
        item->ikMoved = false;
    }
    cloneSources.clear();
    clonedThisDrag = false;
    if (event->buttons() == Qt::RightButton) {
        rightButtonPressed = true;
        if (!itemAtViewTransform(event->scenePos())) {
            event->accept();
            return;
        }
    }
    if (!skinMode() && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        if (KelvaneSettings::pointEquipped() && !spawnPreview) {
            makeSpawnPreview();
            spawnPreview->setScale(1.0 / zoomFactor);
        }
    } else {
        QGraphicsItem* found = itemAtViewTransform(event->scenePos());
        Animation* shown = animation();
        if (!found && shown) {
            const double tolerance = 3.0 / zoomFactor;
            const QPoint at(qRound(event->scenePos().x()), qRound(event->scenePos().y()));
            const int index = shown->guidelineAtPos(at, tolerance);
            KelvaneGraphicsView* canvas = view();
            if (index >= 0 && canvas && canvas->rulersFrame) {
                GuideLine* line = shown->guideline(index);
                canvas->rulersFrame->startGuideDrag(index, line ? line->vertical() : false);
            }
        }
        if (isMeshControl(found))
            meshControlPressed = true;
        if (skinMode() && found && found->type() == SkinControlPointGraphicsItem::Type) {
            auto* handle = static_cast<SkinControlPointGraphicsItem*>(found);
            skinControls.pressedVert = handle->address();
            skinControls.pressPoint = handle->parentInfo(false).mapPointToSelf(event->scenePos());
        }
        if (transformBox() && transformBox()->handleBeingHovered(false))
            transformHandlePressed = true;
        if (boneParentingProxy && !itemAt(event->scenePos(), QTransform())) {
            setBoneParentingMode(nullptr);
            hoverRemaining = 0;
            refreshEntityInstanceOpacity(-1, false);
        }
        QGraphicsScene::mousePressEvent(event);
    }
    if (boneParentingProxy)
        hoverRemaining = 500;
    refreshEntityInstanceOpacity(-1, true);
}

// Move

void KelvaneCanvasScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (exportBoxDialog) {
        dragExportBoxPointToPos(event->scenePos());
        emit exportBoxEdited(false);
        // The shading and the resize cursor follow the pointer.
        update();
    }
    if (recenterKeyHeld && (event->buttons() & Qt::LeftButton)) {
        QGraphicsScene::mouseMoveEvent(event);
        setRecenterOffset(event->scenePos() - event->buttonDownScenePos(Qt::LeftButton));
        if (KelvaneGraphicsView* canvas = view())
            canvas->refreshView();
        return;
    }
    KelvaneGraphicsView* canvas = view();
    if (canvas && canvas->ignoreInput)
        return;
    stopHoverFade();
    const bool leftOnly = event->buttons() == Qt::LeftButton;
    TransformControlItemGroup* box = transformBox();
    const bool boxHandleHovered = box && box->handleBeingHovered(false);

    // The base move; an object item it drags marks the gesture as a move itself.
    auto baseMove = [this, event]() { QGraphicsScene::mouseMoveEvent(event); };
    bool baseMoveDone = false;
    if (leftOnly && meshControlPressed) {
        if (event->modifiers() & Qt::ShiftModifier)
            event->setModifiers(Qt::NoModifier);
        QGraphicsScene::mouseMoveEvent(event);
        baseMoveDone = true;
    }
    if (!baseMoveDone) {
        if (!skinMode() && !spawnPreview && leftOnly && (event->modifiers() & Qt::AltModifier)
            && !transformHandlePressed && !(box && box->dragging) && !boxHandleHovered) {
            makeSpawnPreview();
            event->accept();
        }
        if (spawnPreview) {
            spawnPreview->performSpawningSpatialAction(event->scenePos());
        } else if (leftOnly && (event->modifiers() & Qt::ControlModifier)) {
            const QPointF d = event->scenePos() - event->buttonDownScenePos(Qt::LeftButton);
            const double distance = std::hypot(d.x(), d.y());
            if (!clonedThisDrag && distance <= 5.0) {
                event->accept();
            } else if (!clonedThisDrag) {
                if (box)
                    box->visibilityLocked = true;
                cloneSources = cloneSelected();
                ignoreSelectionChanges = true;
                for (int i = 0; i < cloneSources.size(); ++i) {
                    if (i == cloneSources.size() - 1) {
                        if (box)
                            box->visibilityLocked = false;
                        ignoreSelectionChanges = false;
                    }
                    if (cloneSources.at(i)->isSelected())
                        cloneSources.at(i)->setSelected(false);
                }
                if (box)
                    box->visibilityLocked = false;
                ignoreSelectionChanges = false;
                clonedThisDrag = true;
            } else {
                baseMove();
                if (!selectedItems().isEmpty() && box)
                    box->refreshObjectForm();
                doAnchoredIk(false, nullptr);
            }
        } else {
            baseMove();
            if (leftOnly && !selectedItems().isEmpty()) {
                if (box)
                    box->refreshObjectForm();
                doAnchoredIk(false, nullptr);
            }
        }
        for (QGraphicsItem* source : cloneSources) {
            if (ObjectGraphicsProxy* item = qgraphicsitem_cast<ObjectGraphicsProxy*>(source))
                item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
        }
        if (rotateCursorItem)
            rotateCursorItem->hide();
        const bool noButtons = event->buttons() == Qt::NoButton;
        const bool exactlyCtrl = event->modifiers() == Qt::ControlModifier;
        if (!boneParentingProxy && noButtons && !exactlyCtrl) {
            if (hoveredProxy) {
                hoveredProxy->update();
                hoveredProxy = nullptr;
                update();
            }
            EntityInstance* current = entityInstance(-1);
            for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
                ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
                if (!item || !item->isBone() || item->hidden || item->locked
                    || !item->contains(item->mapFromScene(event->scenePos())))
                    continue;
                if (hoverOnSelected && !item->isSelected())
                    continue;
                setBoneHandleVisible(item, true);
            }
        }
        hoverOnSelected = false;
        boneTipHovered = false;
        if (noButtons && skinControls.proxy && skinControls.extendArrow && skinControls.extendArrow->isVisible())
            offerExtensionBone(event->scenePos());
        if (noButtons && !boxHandleHovered && !exactlyCtrl && hoverSearch(event))
            return;
    }
    // The mesh follows a drag of its handles; an arrow's drag is the arrow's own.
    const QGraphicsItem* grabber = mouseGrabberItem();
    if (event->buttons() != Qt::NoButton && skinMode() && meshControlPressed && skinControls.proxy && grabber
        && grabber->type() == SkinControlPointGraphicsItem::Type) {
        QGraphicsSceneMouseEvent step(QEvent::GraphicsSceneMouseMove);
        step.setButtons(event->buttons());
        step.setScenePos(event->scenePos());
        step.setModifiers(event->modifiers());
        skinControls.mouseMoveEvent(&step);
    }
    emit hoverOut();
    emit repaintTimelineRects();
}

void KelvaneCanvasScene::offerExtensionBone(QPointF scenePos)
{
    // Bones may overlap: one that may take the next segment goes first.
    EntityInstance* current = entityInstance(-1);
    ObjectGraphicsProxy* under = nullptr;
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        if (!item || !item->isBone() || item->hidden || !item->contains(item->mapFromScene(scenePos)))
            continue;
        if (skinControls.isPossibleExtensionBone(item, false, scenePos)) {
            under = item;
            break;
        }
        if (!under)
            under = item;
    }
    skinControls.isPossibleExtensionBone(under, true, under ? scenePos : QPointF());
}

bool KelvaneCanvasScene::hoverSearch(QGraphicsSceneMouseEvent* event)
{
    QList<QGraphicsItem*> found = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    QList<ObjectGraphicsProxy*> kept;
    for (QGraphicsItem* entry : found) {
        ObjectGraphicsProxy* item = qgraphicsitem_cast<ObjectGraphicsProxy*>(entry);
        if (!item || item->hidden || item->locked)
            continue;
        if (item->isSelected()) {
            hoverOnSelected = true;
            if (Object* shown = item->object()) {
                emit hovered(shown->name());
                if (item != hoveredProxy) {
                    if (hoveredProxy)
                        hoveredProxy->update();
                    hoveredProxy = item;
                    item->update();
                    emit repaintTimelineRects();
                }
                update();
                if (item->isBone())
                    setBoneHandleVisible(item, true);
                return true;
            }
        }
        kept.append(item);
    }
    if (kept.isEmpty())
        return false;
    ObjectGraphicsProxy* top = kept.first();
    hoveredProxy = top;
    emit repaintTimelineRects();
    if (Object* shown = top->object()) {
        emit hovered(shown->name());
        update();
        TransformControlItemGroup* box = transformBox();
        const bool tipHandleHovered = box && box->specialBoneMode && box->handleBeingHovered(true);
        if (top->isBone() && !tipHandleHovered) {
            const QRectF bounds = top->boundingRect();
            const QPointF tip = top->mapToScene(QPointF(bounds.right(), 0.0));
            const QPointF d = tip - event->scenePos();
            boneTipHovered = std::hypot(d.x(), d.y()) < 10.0 / zoomFactor;
        }
        return true;
    }
    top->update();
    hoveredProxy = nullptr;
    boneTipHovered = false;
    return false;
}

// Double click

void KelvaneCanvasScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton && skinMode() && !itemAtViewTransform(event->scenePos()))
        setSkinMode(nullptr);
    QGraphicsScene::mouseDoubleClickEvent(event);
}

// Release

void KelvaneCanvasScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    draggedExportBoxPoint = -1;
    KelvaneSettings::SoundMuter mute;
    transformHandlePressed = false;
    KelvaneGraphicsView* canvas = view();
    if (exportBoxDialog) {
        if (canvas)
            canvas->setDragMode(QGraphicsView::NoDrag);
        emit exportBoxEdited(true);
    }
    if (recenterKeyHeld) {
        objectMoved = false;
        commitRecentering(event);
        return;
    }
    setRecenterOffset(QPointF());
    if (clonedThisDrag) {
        for (QGraphicsItem* source : cloneSources) {
            if (source->isSelected())
                source->setSelected(false);
            if (ObjectGraphicsProxy* item = qgraphicsitem_cast<ObjectGraphicsProxy*>(source))
                item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
        }
    }
    cloneSources.clear();
    clonedThisDrag = false;
    if (spawnPreview) {
        const QPoint down = event->buttonDownScreenPos(Qt::LeftButton);
        const QPoint up = event->screenPos();
        const double distance = std::hypot(double(up.x() - down.x()), double(up.y() - down.y()));
        if (distance < 10.0) {
            ObjectGraphicsProxy* preview = spawnPreview;
            forgetProxy(preview);
            removeItem(preview);
            delete preview;
            spawnPreview = nullptr;
            return;
        }
        commitNewObject(event);
    } else if (objectMoved) {
        commitMove(event);
    }
    if (boneParentingProxy) {
        event->ignore();
        // The release is not delivered, so the item that took the press is let go here; otherwise
        // it would keep the mouse and swallow the next click.
        if (QGraphicsItem* grabber = mouseGrabberItem())
            grabber->ungrabMouse();
        objectMoved = false;
        refresh(false, false, false, false);
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    // No sub-entity controls are shown over the canvas: the items are re-posed quietly.
    refresh(false, false, false, true);
    const bool hadMeshPress = meshControlPressed;
    meshControlPressed = false;
    objectMoved = false;
    // With no button held the move handler refreshes the bone handles and the hover search.
    mouseMoveEvent(event);
    emit hoverOut();
    if (rightButtonPressed && !hoveredProxy && !hadMeshPress)
        showCanvasMenu(event->scenePos());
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
        QObject::connect(into->addAction(text), &QAction::triggered, scene,
                         [slot]() { EditorHooks::current().invokeWindowSlot(slot); });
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
    if (over)
        global = over->viewport()->mapToGlobal(over->mapFromScene(scenePos));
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
    QGraphicsScene::keyPressEvent(event);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier;
    TransformControlItemGroup* box = transformBox();
    switch (event->key()) {
    case Qt::Key_Shift:
        shiftHeld = true;
        if (box && box->primaryChild()) {
            box->keepAspect = true;
            box->aspectRatio = aspectRatioOf(box->primaryChild());
        }
        for (ObjectGraphicsProxy* item : timelineProxys(selectedItems(), false)) {
            if (item->isBone() && item->angleDragging && item->ikMoved)
                item->setIkReversal();
        }
        break;
    case Qt::Key_M:
        recenterKeyHeld = true;
        break;
    case Qt::Key_R:
    case Qt::Key_T: {
        const bool texture = event->key() == Qt::Key_R;
        if (skinMode()) {
            if (texture)
                skinControls.resetUVOfSelected();
            else
                skinControls.resetXYOfSelected();
        } else if (KelvaneGraphicsView* canvas = view()) {
            const QPoint at = canvas->viewport()->mapFromGlobal(InputState::cursorPos());
            QGraphicsItem* under = itemAtViewTransform(canvas->mapToScene(at));
            if (under && under->type() == SkinControlPointGraphicsItem::Type) {
                auto* handle = static_cast<SkinControlPointGraphicsItem*>(under);
                if (texture)
                    handle->resetUV();
                else
                    handle->resetXY();
            }
        }
        break;
    }
    case Qt::Key_H:
        if (modifiers == Qt::ControlModifier)
            skinControls.toggleArrowsVisible();
        break;
    case Qt::Key_G:
        showMeshWireframe = !showMeshWireframe;
        invalidate(QRectF(), QGraphicsScene::AllLayers);
        break;
    case Qt::Key_B: {
        ObjectGraphicsProxy* bone = selectedItems().size() == 1 ? selectedItem(0) : nullptr;
        if (bone && bone->isBone())
            setBoneParentingMode(bone);
        break;
    }
    case Qt::Key_O: {
        ObjectGraphicsProxy* item = selectedItems().size() == 1 ? selectedItem(0) : nullptr;
        if (!item)
            break;
        startUndoWithSelection(QStringLiteral("reset ") + item->name() + QStringLiteral(" to default size."), false,
                               false);
        item->currentInfo.setScaleX(1.0);
        item->currentInfo.setScaleY(1.0);
        item->createUndo(false);
        endUndoWithSelection(false, false, true);
        break;
    }
    case Qt::Key_Z: {
        if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
            break;
        ignoreSelectionChanges = true;
        for (int i = 0; i < selectedItems().size(); ++i) {
            const QList<QGraphicsItem*> selected = selectedItems();
            ObjectGraphicsProxy* bone = qgraphicsitem_cast<ObjectGraphicsProxy*>(selected.at(i));
            if (!bone || !bone->isBone())
                continue;
            if (i == selected.size() - 1)
                ignoreSelectionChanges = false;
            if (modifiers == Qt::NoModifier)
                bone->selectChildren(true);
            else
                bone->selectAnscestry();
        }
        ignoreSelectionChanges = false;
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plain) {
            if (!selectedItems().isEmpty())
                nudgeSelection(event->key());
            else
                QGraphicsScene::keyPressEvent(event);
        } else if (modifiers == Qt::ShiftModifier
                   && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            const int level = KelvaneSettings::tessellationLevel + (event->key() == Qt::Key_Up ? 1 : -1);
            KelvaneSettings::tessellationLevel = qBound(2, level, 50);
            refresh(false, false, false, false);
        }
        break;
    default:
        break;
    }
}

void KelvaneCanvasScene::nudgeSelection(int key)
{
    QPointF step;
    switch (key) {
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -1);
        break;
    default:
        step = QPointF(0, 1);
        break;
    }
    for (ObjectGraphicsProxy* item : timelineProxys(selectedItems(), false)) {
        if (item->hasAnscestorsInSelection())
            continue;
        DisplayInfo moved = item->currentInfo;
        moved.setX(moved.x() + step.x());
        moved.setY(moved.y() + step.y());
        item->refreshToDisplayInfo(moved, true, nullptr, true, false, nullptr, nullptr);
    }
    nudgePending = true;
    TransformControlItemGroup* box = transformBox();
    const double pivotX = box ? box->boxInfo.pivotX(false) : 0.0;
    const double pivotY = box ? box->boxInfo.pivotY(false) : 0.0;
    refreshTransformBox(false);
    if (box && selectedItems().size() > 1)
        box->setPivotPointRatio(pivotX, pivotY);
}

void KelvaneCanvasScene::commitNudge()
{
    nudgePending = false;
    const QList<QGraphicsItem*> selected = selectedItems();
    ObjectGraphicsProxy* only = selected.size() == 1 ? selectedItem(0) : nullptr;
    const QString text = only ? only->name() + QStringLiteral(" moved")
                              : QString::number(selected.size()) + QStringLiteral(" objects moved");
    startUndoWithSelection(text, false, false);
    for (ObjectGraphicsProxy* item : timelineProxys(selected, false))
        item->createUndo(false);
    endUndoWithSelection(false, false, true);
}

void KelvaneCanvasScene::keyReleaseEvent(QKeyEvent* event)
{
    QGraphicsScene::keyReleaseEvent(event);
    TransformControlItemGroup* box = transformBox();
    switch (event->key()) {
    case Qt::Key_B:
        if (!event->isAutoRepeat() && boneParentingProxy) {
            ObjectGraphicsProxy* bone = boneParentingProxy;
            setBoneParentingMode(nullptr);
            bone->setSelected(true);
        }
        break;
    case Qt::Key_Shift:
        if (box)
            box->keepAspect = false;
        shiftHeld = false;
        break;
    case Qt::Key_Control: {
        if (rotateCursorItem)
            rotateCursorItem->hide();
        if (boneParentingProxy || InputState::keyboardModifiers() == Qt::ControlModifier)
            break;
        if (hoveredProxy) {
            hoveredProxy = nullptr;
            update();
        }
        EntityInstance* current = entityInstance(-1);
        for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
            if (item && item->isBone() && !item->hidden && !item->locked && (!hoverOnSelected || item->isSelected()))
                setBoneHandleVisible(item, true);
        }
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only a burst that moved something is written: a Shift or Ctrl arrow moves nothing.
        if (!event->isAutoRepeat() && !selectedItems().isEmpty() && nudgePending)
            commitNudge();
        else
            QGraphicsScene::keyReleaseEvent(event);
        break;
    case Qt::Key_M:
        if (!event->isAutoRepeat()) {
            setRecenterOffset(QPointF());
            recenterKeyHeld = false;
            if (KelvaneGraphicsView* canvas = view())
                canvas->refreshView();
        }
        break;
    default:
        break;
    }
}
