/*
 * Offers the animations that the sub-entity behind a canvas item may play and switches it to the
 * one clicked. setProx fills the list and keeps the item as an address, not a pointer; choose
 * resolves that address again on each click, so an item deleted while the list is open leads to no
 * change. The switch is written into the item's currentEntityInfo and recorded between the start
 * and end of one undo step.
 */
#include "canvas/rightclickanimationview.h"

#include "canvas/canvasitems.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/subentitycanvasform.h"
#include "canvas/subentityinstance.h"
#include "model/animation.h"
#include "model/entity.h"

RightClickAnimationView::RightClickAnimationView(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("RightClickAnimationView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::itemClicked, this, &RightClickAnimationView::choose);
}

ObjectGraphicsProxy* RightClickAnimationView::prox() const
{
    KelvaneModelItem* node = targetAddress.cachedNode();
    return node ? CanvasItems::graphicsProxy(node) : nullptr;
}

void RightClickAnimationView::setProx(ObjectGraphicsProxy* item)
{
    clear();
    // The old target is dropped before the checks, so an item that plays no entity leaves an empty
    // list with no target.
    targetAddress = Address();
    EntityInstance* host = item ? item->entityInstance() : nullptr;
    EntityInstance* played = host ? host->subEntity(item, false) : nullptr;
    Entity* entity = played ? played->entity() : nullptr;
    if (!entity)
        return;
    targetAddress.setDirectPointer(item, false);
    addItems(SubEntityCanvasForm::offeredAnimations(entity, host));
    // Marking the current row does not switch the animation, as choose is tied to clicks and not
    // to the current row.
    const QList<QListWidgetItem*> current = findItems(played->currentAnimationName(), Qt::MatchExactly);
    if (!current.isEmpty())
        setCurrentItem(current.first());
}

void RightClickAnimationView::choose(QListWidgetItem* row)
{
    ObjectGraphicsProxy* item = prox();
    EntityInstance* host = item ? item->entityInstance() : nullptr;
    EntityInstance* played = host ? host->subEntity(item, false) : nullptr;
    Entity* entity = played ? played->entity() : nullptr;
    Animation* animation = entity && row ? entity->animation(row->text()) : nullptr;
    auto* canvas = item ? qobject_cast<KelvaneCanvasScene*>(item->scene()) : nullptr;
    // A click on the animation already playing adds no undo step, but chosen still goes out below.
    const bool changed = animation && played->currentAnimationName() != animation->name();
    if (changed && canvas) {
        item->currentEntityInfo.animationAddress() = animation->address();
        canvas->startUndoWithSelection(QStringLiteral("subentity ") + item->name()
                                           + QStringLiteral(" animation state changed to ") + animation->name()
                                           + QLatin1Char(':') + QString::number(item->currentEntityInfo.timeRatio()),
                                       false, false);
        item->createUndo(false);
        canvas->endUndoWithSelection(false, false, true);
    }
    emit chosen();
}
