// The canvas scene's right-button pop-ups over objects: the sub-entity
// controls, the image swap strip and the bone inheritance pop-up.

#include "canvas/kelvanecanvasscene.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QTimer>

#include "canvas/boneinheritanceselector.h"
#include "canvas/imagestripsourceform.h"
#include "canvas/inputstate.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/persistentimageselector.h"
#include "canvas/subentitycanvasform.h"

namespace {

// Starts a pop-up's delay, making its single-shot timer on first use.
void startPopupDelay(KelvaneCanvasScene* scene, QTimer*& timer, void (KelvaneCanvasScene::*populate)())
{
    if (!timer) {
        timer = new QTimer(scene);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, scene, populate);
    }
    timer->start(KelvaneCanvasScene::PopupDelayMs);
}

}

SubEntityCanvasForm* KelvaneCanvasScene::subEntityForm()
{
    if (!subEntityCanvasForm) {
        subEntityCanvasForm = SubEntityCanvasForm::embed(this);
        scalePopups();
    }
    return subEntityCanvasForm;
}

ImageStripSourceForm* KelvaneCanvasScene::imageStripForm()
{
    if (!imageStripSourceForm) {
        imageStripSourceForm = ImageStripSourceForm::embed(this);
        scalePopups();
    }
    return imageStripSourceForm;
}

BoneInheritanceSelector* KelvaneCanvasScene::inheritanceSelector()
{
    if (!boneInheritanceSelector) {
        // The pop-up hides the strip when the pointer moves onto it: the strip comes first.
        ImageStripSourceForm* strip = imageStripForm();
        boneInheritanceSelector = BoneInheritanceSelector::embed(this, strip ? strip->selector : nullptr);
        scalePopups();
    }
    return boneInheritanceSelector;
}

// The pop-ups and the bone handle keep their size on screen: one pixel spans 1 / zoom scene units.
void KelvaneCanvasScene::scalePopups()
{
    const double scale = zoomFactor > 0.0 ? 1.0 / zoomFactor : 1.0;
    if (imageStripSourceForm && imageStripSourceForm->selector && imageStripSourceForm->selector->proxyWidget)
        imageStripSourceForm->selector->proxyWidget->setScale(scale);
    if (boneInheritanceSelector && boneInheritanceSelector->proxyWidget)
        boneInheritanceSelector->proxyWidget->setScale(scale);
    if (subEntityCanvasForm && subEntityCanvasForm->proxyWidget)
        subEntityCanvasForm->proxyWidget->setScale(scale);
    if (rotateCursorItem)
        rotateCursorItem->setScale(scale);
}

void KelvaneCanvasScene::showInheritance(ObjectGraphicsProxy* item, int x, int y, QGraphicsSceneMouseEvent* event)
{
    Q_UNUSED(event);
    if (!item)
        return;
    BoneInheritanceSelector* selector = inheritanceSelector();
    selector->setGlobalOffset(InputState::cursorPos() - QPoint(x, y), false);
    popupProxy = item;
    inheritancePoint = QPoint(x, y);
    startPopupDelay(this, inheritanceTimer, &KelvaneCanvasScene::delayedPopulateInheritanceSelector);
}

void KelvaneCanvasScene::populateImageSelector(ObjectGraphicsProxy* item, int x, int y)
{
    if (!item)
        return;
    imageStripForm();
    popupProxy = item;
    imageStripPoint = QPoint(x, y);
    startPopupDelay(this, imageStripTimer, &KelvaneCanvasScene::delayedPopulateImageSelector);
}

// A release before the delay ends clears popupProxy: nothing opens then.
void KelvaneCanvasScene::delayedPopulateInheritanceSelector()
{
    if (popupProxy && boneInheritanceSelector)
        boneInheritanceSelector->populate(popupProxy, inheritancePoint.x(), inheritancePoint.y());
}

void KelvaneCanvasScene::delayedPopulateImageSelector()
{
    if (popupProxy && imageStripSourceForm && imageStripSourceForm->selector)
        imageStripSourceForm->selector->populate(popupProxy, imageStripPoint.x(), imageStripPoint.y(), false);
}

void KelvaneCanvasScene::fakeDestroyPersistentImageSelector()
{
    if (imageStripSourceForm && imageStripSourceForm->selector)
        imageStripSourceForm->selector->fakeDestroy();
}

void KelvaneCanvasScene::fakeDestroyBoneInheritanceSelector()
{
    if (boneInheritanceSelector)
        boneInheritanceSelector->fakeDestroy();
}
