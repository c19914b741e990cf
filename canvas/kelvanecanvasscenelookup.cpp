// Look-ups, the clipboard copy and the sub-entity animation chooser of the canvas scene.
#include "canvas/kelvanecanvasscene.h"

#include <QGraphicsProxyWidget>

#include "canvas/animationlistform.h"
#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/rightclickanimationview.h"
#include "canvas/scenecopy.h"
#include "document/copy.h"
#include "document/kelxdata.h"
#include "model/object.h"

int KelvaneCanvasScene::entityInstanceCount() const
{
    return instanceCollection.entityInstanceCount();
}

MainlineKey* KelvaneCanvasScene::mainlineKey(bool exact) const
{
    // Index -1 asks for the current instance. There may be none, so the look-ups built on it
    // answer null, zero or an empty list instead of failing.
    EntityInstance* current = entityInstance(-1);
    return current ? current->mainlineKey(exact) : nullptr;
}

MainlineKey* KelvaneCanvasScene::currentMainKey() const
{
    return mainlineKey(false);
}

int KelvaneCanvasScene::instTimelineProxyCount() const
{
    EntityInstance* current = entityInstance(-1);
    return current ? current->timelineProxyCount() : 0;
}

ObjectGraphicsProxy* KelvaneCanvasScene::instTimelineProxyFromIndex(int index) const
{
    EntityInstance* current = entityInstance(-1);
    return current ? current->timelineProxyFromIndex(index) : nullptr;
}

QList<QGraphicsItem*> KelvaneCanvasScene::recursiveKelvaneItemList(EntityInstance* instance,
                                                                   bool framedSpritesOnly) const
{
    // A null instance falls back to the current one; kelvaneItemsBoundingRect relies on this.
    EntityInstance* owner = instance ? instance : entityInstance(-1);
    return owner ? owner->recursiveKelvaneItemList(framedSpritesOnly) : QList<QGraphicsItem*>();
}

QRectF KelvaneCanvasScene::kelvaneItemsBoundingRect(bool framedSpritesOnly) const
{
    return certainItemsBoundingRect(recursiveKelvaneItemList(nullptr, framedSpritesOnly));
}

ObjectGraphicsProxy* KelvaneCanvasScene::objectProxy(Object* object, EntityInstance* instance) const
{
    // The search goes by the object's id, not by its pointer.
    return object ? objectIdProxy(object->id(), instance) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::timelineProxy(const QString& name) const
{
    EntityInstance* current = entityInstance(-1);
    return current ? current->timelineProxy(name) : nullptr;
}

void KelvaneCanvasScene::setNeedsUndoOff()
{
    for (ObjectGraphicsProxy* item : objectProxies())
        item->ikChanged = false;
}

void KelvaneCanvasScene::copySelectedItems()
{
    KelxData* document = model();
    // The cast gives null when the document's clipboard is not a Copy, and the call then ends
    // without copying.
    Copy* clipboard = document ? qobject_cast<Copy*>(document->clipboard) : nullptr;
    if (!clipboard)
        return;
    SceneCopy::copySceneFrame(clipboard, true);
    clipboard->setCopyType(0);
}

AnimationListForm* KelvaneCanvasScene::animationChooser()
{
    // Embedded in the scene on first use, then the same form is reused.
    if (!animationListForm)
        animationListForm = AnimationListForm::embed(this);
    return animationListForm;
}

// Works as a toggle: a call while the chooser is visible hides it, and so does a null item.
void KelvaneCanvasScene::rightClickSubEntity(ObjectGraphicsProxy* item)
{
    AnimationListForm* chooser = animationChooser();
    chooser->view->setProx(item);
    QGraphicsProxyWidget* shown = chooser->proxyWidget;
    // prox() is read back after setProx, so the chooser opens only when its view really holds a
    // proxy.
    if (item && !shown->isVisible() && chooser->view->prox()) {
        const double zoom = zoomFactor > 0.0 ? zoomFactor : 1.0;
        // Cancels the view's zoom, so size and offset stay constant on screen. At zoom 2 the scale
        // is 0.5 and the offset 100 scene units, which still spans 200 pixels. A zoom of zero or
        // less counts as 1, which avoids the division by zero.
        shown->setScale(1.0 / zoom);
        shown->setPos(item->scenePos() + QPointF(200.0 / zoom, 0.0));
        shown->show();
    } else {
        shown->hide();
    }
}

void KelvaneCanvasScene::hoverObject(QString objName)
{
    Q_UNUSED(objName);
}
