/*
 * Shapes a preview object with an Alt drag and turns it into a real one on release. The preview is
 * made at the press for an equipped point, otherwise by the first move that starts() accepts, and
 * canvas->spawnPreview is the state that links the steps. While it is null, moves and the release
 * fall back to those of MoveGesture.
 */
#include "canvas/gestures/spawngesture.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "model/kelvanesettings.h"

namespace {

// A release nearer than this (screen pixels) to the press is a click, which makes nothing.
const double ClickDistance = 10.0;

}

bool SpawnGesture::takes(QGraphicsSceneMouseEvent* event) const
{
    return !canvas->skinMode() && (event->modifiers() & Qt::AltModifier);
}

bool SpawnGesture::starts(QGraphicsSceneMouseEvent* event) const
{
    // An existing preview refuses a second one, so a drag makes at most one. The buttons must be
    // the left one alone.
    if (canvas->skinMode() || canvas->spawnPreview || event->buttons() != Qt::LeftButton
        || !(event->modifiers() & Qt::AltModifier))
        return false;
    const TransformControlItemGroup* box = canvas->transformBox();
    return !(box && (box->dragging || box->handleBeingHovered(false)));
}

void SpawnGesture::makePreview(const QPointF& at)
{
    auto* preview = new ObjectGraphicsProxy(canvas->nextPreviewIndex++, nullptr, nullptr, -1);
    const ObjectType kind = static_cast<ObjectType>(KelvaneSettings::equippedType());
    preview->heldObjectType = kind;
    // Without an object a bone, a box or a point forces its own look; a sprite keeps the item's.
    if (kind == BoneObjectType)
        preview->makeBone(true);
    else if (kind == BoxObjectType)
        preview->makeBox(true);
    else if (kind == PointObjectType)
        preview->makePoint(true);
    canvas->addItem(preview);
    preview->setPos(at);
    preview->setZValue(1000509);
    canvas->spawnPreview = preview;
}

void SpawnGesture::dropPreview()
{
    ObjectGraphicsProxy* preview = canvas->spawnPreview;
    canvas->forgetProxy(preview);
    canvas->removeItem(preview);
    // removeItem() hands ownership back to the caller, hence the delete. The canvas forgets the
    // proxy beforehand, and the pointer is nulled after so that a later press can make a new
    // preview.
    delete preview;
    canvas->spawnPreview = nullptr;
}

void SpawnGesture::press(QGraphicsSceneMouseEvent* event)
{
    if (!beginPress(event))
        return;
    event->accept();
    if (KelvaneSettings::pointEquipped() && !canvas->spawnPreview) {
        makePreview(event->scenePos());
        // The inverse scale cancels the view's zoom: at zoom 2 the point is scaled by 0.5 and
        // keeps its size on screen.
        canvas->spawnPreview->setScale(1.0 / canvas->zoom());
    }
    endPress();
}

void SpawnGesture::move(QGraphicsSceneMouseEvent* event)
{
    if (inputIgnored())
        return;
    if (starts(event)) {
        // The preview is anchored where the button went down, not at the current pointer, and this
        // same event goes on to shape it below.
        makePreview(event->buttonDownScenePos(Qt::LeftButton));
        event->accept();
    }
    if (canvas->spawnPreview)
        canvas->spawnPreview->performSpawningSpatialAction(event->scenePos());
    else
        drag(event);
    endMove();
}

void SpawnGesture::release(QGraphicsSceneMouseEvent* event)
{
    if (!canvas->spawnPreview) {
        MoveGesture::release(event);
        return;
    }
    canvas->setRecenterOffset(QPointF());
    const QPoint down = event->buttonDownScreenPos(Qt::LeftButton);
    const QPoint up = event->screenPos();
    // Measured on screen, so zoom has no effect. A shift of (6, 7) is about 9.2 and drops the
    // preview; (6, 8) is exactly 10 and makes an object.
    if (std::hypot(double(up.x() - down.x()), double(up.y() - down.y())) < ClickDistance) {
        dropPreview();
        return;
    }
    canvas->commitNewObject(event);
    endRelease(event, true);
}
