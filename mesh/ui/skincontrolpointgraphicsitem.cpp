/*
 * Shows one mesh point on the canvas and turns mouse input on it into mesh edits. Stored positions
 * are in a bone's frame, so each is carried out through the bone's transform for display and back
 * for editing. In mesh mode the handle just moves itself and the controls take it from there;
 * outside it, a drag rewrites the sprite's current mesh directly. A press notes the starting point
 * and a release records the edit and sets the controls to the sprite again.
 */
#include "mesh/ui/skincontrolpointgraphicsitem.h"

#include <QGraphicsSceneMouseEvent>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "mesh/meshframe.h"
#include "mesh/skininfo.h"
#include "mesh/ui/meshcontrolmath.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/displayinfo.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timelinekey.h"

SkinControlPointGraphicsItem::SkinControlPointGraphicsItem(SkinTransformControls* owner, SkinInfo* skin, int c,
                                                           int r, int s, bool isCorner, int columns, int rows)
{
    setFlags(ItemIsMovable | ItemIsFocusable | ItemSendsGeometryChanges | ItemSendsScenePositionChanges);
    // Called here and not in the base constructor, because it calls placeOnPoint, which is pure
    // virtual there.
    setPointInfo(owner, skin, c, r, s, isCorner, columns, rows);
}

SkinControlPointGraphicsItem::~SkinControlPointGraphicsItem() = default;

void SkinControlPointGraphicsItem::placeOnPoint()
{
    if (!mesh)
        return;
    setPos(placeInFrame(mesh->vertXY(segment, column, row), parentInfo(false)));
}

KelvaneCanvasScene* SkinControlPointGraphicsItem::scene() const
{
    return qobject_cast<KelvaneCanvasScene*>(QGraphicsItem::scene());
}

ObjectGraphicsProxy* SkinControlPointGraphicsItem::prox() const
{
    return controls ? controls->proxy : nullptr;
}

// Goes from the mainline key to the sprite's reference for this segment, and from that to the
// parent's proxy. An index of -1 stands for the whole sprite. Gives null when the key, the sprite
// or the reference is lacking.
ObjectGraphicsProxy* SkinControlPointGraphicsItem::boneOfSegment(int index) const
{
    KelvaneCanvasScene* canvas = scene();
    // A handle not yet added to a scene, as during construction, has to use the controls' scene.
    if (!canvas && controls)
        canvas = controls->scene();
    ObjectGraphicsProxy* item = prox();
    MainlineKey* key = canvas ? canvas->mainlineKey(false) : nullptr;
    if (!key || !item)
        return nullptr;
    ObjectRef* ref = key->refFromTimeline(item->timeline(), index);
    return ref ? canvas->objectIdProxy(ref->parentId(), nullptr) : nullptr;
}

ObjectGraphicsProxy* SkinControlPointGraphicsItem::parentProx(bool whole) const
{
    return boneOfSegment(whole ? -1 : segment);
}

DisplayInfo SkinControlPointGraphicsItem::parentInfo(bool whole) const
{
    ObjectGraphicsProxy* bone = parentProx(whole);
    // Without a bone, the point's stored position serves directly as its canvas position.
    return bone ? bone->currentInfo : EntityInstance::identityInfo();
}

ObjectGraphicsProxy* SkinControlPointGraphicsItem::granularParentProx() const
{
    // Column 0 of segment 2 gives the bone of segment 1; column 0 of segment 0 has no segment
    // before it and keeps its own.
    return boneOfSegment(column == 0 && segment > 0 ? segment - 1 : segment);
}

DisplayInfo SkinControlPointGraphicsItem::granularParentInfo() const
{
    ObjectGraphicsProxy* bone = granularParentProx();
    return bone ? bone->currentInfo : EntityInstance::identityInfo();
}

bool SkinControlPointGraphicsItem::inMeshMode() const
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas && controls)
        canvas = controls->scene();
    return canvas && canvas->skinMode();
}

bool SkinControlPointGraphicsItem::highlighted() const
{
    // Outside mesh mode a selected handle keeps its plain colour.
    return prox() && inMeshMode() && isSelected();
}

QVariant SkinControlPointGraphicsItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    return QGraphicsEllipseItem::itemChange(change, value);
}

void SkinControlPointGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    ObjectGraphicsProxy* item = prox();
    // Keeps the sprite from being dragged along with the handle; the release makes it movable
    // again.
    if (item)
        item->setFlag(ItemIsMovable, false);
    KelvaneCanvasScene* canvas = scene();
    // Undo of the drag brings back the objects selected before this press.
    if (canvas)
        canvas->savedSelection.setToSelection(canvas);
    // A plain right click on an unselected handle selects it alone, and with Ctrl adds it to the
    // selection. On a selected handle a plain click deselects it, while Ctrl leaves it the only
    // one selected. This has to run before the buttons are overwritten below.
    if (canvas && canvas->skinMode() && event->buttons() == Qt::RightButton) {
        const bool exactlyControl = event->modifiers() == Qt::ControlModifier;
        if (isSelected()) {
            if (exactlyControl) {
                canvas->clearSelection();
                setSelected(true);
            } else {
                setSelected(false);
            }
        } else {
            if (!exactlyControl)
                canvas->clearSelection();
            setSelected(true);
        }
    }
    if (controls)
        controls->handlePressPoint = mapToBoneFrame(parentInfo(false), event->scenePos(), QPointF());
    event->setButtons(Qt::LeftButton);
    QGraphicsEllipseItem::mousePressEvent(event);
}

void SkinControlPointGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (inMeshMode()) {
        // QGraphicsItem moves an item only while the left button is reported as held, so a drag
        // with another button is passed off as a left one.
        event->setButtons(Qt::LeftButton);
        QGraphicsEllipseItem::mouseMoveEvent(event);
        return;
    }
    if (controls && prox())
        dragOutsideMeshMode(event);
}

// A left drag moves the point, Alt with left shifts only its texture coordinate, and a right drag
// moves the point and refits its texture coordinate to the new place. The whole grid is rebuilt on
// each move, with the other points entered at their current values.
void SkinControlPointGraphicsItem::dragOutsideMeshMode(QGraphicsSceneMouseEvent* event)
{
    ObjectGraphicsProxy* item = prox();
    SkinInfo& edited = item->currentSkin;
    item->update();
    const Qt::MouseButtons buttons = event->buttons();
    const bool refit = buttons == Qt::RightButton;
    const bool textureDrag = buttons == Qt::LeftButton && (event->modifiers() & Qt::AltModifier);
    // The texture drag starts from the keyed mesh because the shift is measured from the press.
    // Adding it to the edited mesh would count earlier moves again: shifts of 10 and then 15 would
    // give 25 instead of 15.
    const TimelineKey keyed = textureDrag ? item->currentKey() : TimelineKey();
    // The texture follows the pointer's shift from the press, measured in the handle's frame.
    const QPointF shift = mapToBoneFrame(parentInfo(false), event->scenePos(), controls->handlePressPoint)
        - controls->handlePressPoint;
    const QSizeF image = SkinTransformControls::pictureSize(item);
    // Pixels become fractions of the image: a shift of 50 on a width of 200 adds 0.25. A zero
    // width or height adds nothing.
    const QPointF textureShift(divideOrKeep(shift.x(), image.width(), 0.0),
                               divideOrKeep(shift.y(), image.height(), 0.0));
    DisplayInfo layout;
    if (refit)
        layout = item->defaultState().displayInfo().unmapFromParentInfo(parentInfo(true));

    SkinInfo::VertGrid grid;
    SkinInfo::SelectionGrid flags;
    const int segments = controls->controlPoints.size();
    grid.resize(segments);
    flags.resize(segments);
    for (int s = 0; s < segments; ++s) {
        const int columns = controls->controlPoints.at(s).size();
        grid[s].resize(columns);
        flags[s].resize(columns);
        for (int c = 0; c < columns; ++c) {
            const int rows = controls->controlPoints.at(s).at(c).size();
            for (int r = 0; r < rows; ++r) {
                SkinControlPointGraphicsItem* handle = controls->controlPoint(s, c, r);
                // Only this handle is flagged as moved, and only then is the pointer used, so a
                // null entry does no harm.
                const bool moved = handle == this;
                Vert vert(edited.vertXY(s, c, r), edited.vertUV(s, c, r));
                if (moved && textureDrag) {
                    const SkinInfo& keyedMesh = keyed.skinInfo();
                    vert.setUV(keyedMesh.vertUV(s, c, r) + textureShift);
                } else if (moved) {
                    vert.setXY(mapToBoneFrame(handle->parentInfo(false), event->scenePos(), vert.pos()));
                    if (refit) {
                        // Reads the position set just above, so the order of the two steps
                        // matters.
                        const QPointF onCanvas = handle->granularParentInfo().unmapPointFromSelf(vert.pos());
                        vert.setUV(mapToTextureCoordinates(layout, onCanvas, vert.uv()));
                    }
                }
                grid[s][c].append(vert);
                flags[s][c].append(moved);
            }
        }
    }
    KelvaneCanvasScene* canvas = item->canvasScene();
    // Shift comes from the canvas, since MeshGesture::move strips it from the event.
    edited.VertTweenToEdges(grid, flags, canvas && canvas->shiftHeld);
    controls->refreshSkin(true);
    item->update();
}

void SkinControlPointGraphicsItem::recordEdit()
{
    if (controls)
        controls->recordSkinEdit();
}

void SkinControlPointGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    ObjectGraphicsProxy* item = prox();
    // The edit is recorded before setToSkin brings the controls back in line with the sprite.
    recordEdit();
    QGraphicsEllipseItem::mouseReleaseEvent(event);
    if (item) {
        item->setFlag(ItemIsMovable, true);
        if (controls)
            controls->setToSkin(item, true);
    }
}

void SkinControlPointGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (controls) {
        if (event->buttons() == Qt::LeftButton) {
            if (KelvaneCanvasScene* canvas = controls->scene())
                canvas->setSkinMode(controls->proxy);
        } else if (event->buttons() == Qt::RightButton) {
            controls->showDiag();
        }
    }
    QGraphicsEllipseItem::mouseDoubleClickEvent(event);
}

void SkinControlPointGraphicsItem::resetUV()
{
    ObjectGraphicsProxy* item = prox();
    if (!item || !mesh)
        return;
    KelvaneCanvasScene* canvas = item->canvasScene();
    // Column 1 of 3 in row 1 of 2 goes to (0.5, 1).
    mesh->setVertUV(segment, column, row, regularTextureCoordinate(column, row, columnCount, rowCount),
                    canvas && canvas->shiftHeld);
    recordEdit();
    if (controls)
        controls->setToSkin(item, true);
}

void SkinControlPointGraphicsItem::resetXY()
{
    ObjectGraphicsProxy* item = prox();
    if (!item || !mesh)
        return;
    KelvaneCanvasScene* canvas = item->canvasScene();
    // The same point over a 200 by 100 image goes to (100, 100).
    mesh->setVertXY(segment, column, row,
                    regularPosition(column, row, columnCount, rowCount, SkinTransformControls::pictureSize(item)),
                    canvas && canvas->shiftHeld);
    recordEdit();
    if (controls)
        controls->setToSkin(item, true);
}
