/*
 * Lets the user change a sub-entity's animation, time or speed with one press of the right button.
 * setTarget with an item stores the opening values and starts a timer; each tick reads the pointer
 * and either previews a change directly in the item's currentEntityInfo or, once the button is up,
 * runs performClosingActions. That method compares the current values with the opening ones and
 * records an undo step if they differ. The target is kept as an Address and looked up on each use,
 * so target() has to be checked for null every time.
 */
#include "canvas/subentitycanvasform.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QTimer>

#include "canvas/canvasitems.h"
#include "canvas/entityinstance.h"
#include "canvas/hoverablesubanimcombobox.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/subentityinstance.h"
#include "canvas/subentityrightclicktimeline.h"
#include "canvas/topz.h"
#include "model/animation.h"
#include "model/entity.h"

const double SubEntityCanvasForm::LowerSpeedLimit = -1.0;
const double SubEntityCanvasForm::UpperSpeedLimit = 1.0;

SubEntityCanvasForm::SubEntityCanvasForm(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    timer = new QTimer(this);
    // An interval of 0 makes the timer fire each time the event loop has dealt with its pending
    // events, so the pointer is polled continuously while a target is set.
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &SubEntityCanvasForm::_on_timer_timeout);
    plainFont = setLoopLabel->font();
    underlinedFont = plainFont;
    underlinedFont.setUnderline(true);
    // This must come after setupUi, the timer and the fonts, because setTarget uses all of them.
    setTarget();
    setLoopLabel->hide();
    setAbsoluteTimeLabel->hide();
    label->hide();
}

SubEntityCanvasForm* SubEntityCanvasForm::embed(QGraphicsScene* scene)
{
    auto* form = new SubEntityCanvasForm;
    QGraphicsProxyWidget* proxy = scene->addWidget(form);
    proxy->setZValue(TopZ);
    proxy->hide();
    form->proxyWidget = proxy;
    return form;
}

// For x = 150, left = 100 and width = 200 the result is 0.25. It isn't clamped: x = 350 gives
// 1.25.
double SubEntityCanvasForm::scrubFraction(double x, double left, double width)
{
    return width > 0 ? (x - left) / width : 0.0;
}

QStringList SubEntityCanvasForm::offeredAnimations(Entity* entity, EntityInstance* host)
{
    QStringList names;
    if (!entity)
        return names;
    QVector<Animation*> hosts;
    int guard = 0;
    // Collects the animation shown by the host and by each instance above it, stopping at the
    // first ancestor that is no entity instance. The guard ends the walk even if the parent links
    // form a loop.
    for (KelvaneModelItem* walk = host; walk && guard < 10000; walk = walk->parent(), ++guard) {
        EntityInstance* instance = CanvasItems::entityInstance(walk, false);
        if (!instance)
            break;
        if (Animation* shown = instance->currentAnimationIndex())
            hosts << shown;
    }
    for (int i = 0; i < entity->animationCount(); ++i) {
        Animation* candidate = entity->animation(i);
        if (!candidate)
            continue;
        // A candidate that is a host or plays one would play itself.
        bool cycle = false;
        // If the host plays A inside an instance playing B, a candidate is dropped when it is A or
        // B or nests either of them.
        for (Animation* shown : hosts)
            cycle = cycle || candidate == shown || KelvaneCanvasScene::animationNests(candidate, shown);
        if (!cycle)
            names << candidate->name();
    }
    return names;
}

ObjectGraphicsProxy* SubEntityCanvasForm::target() const
{
    KelvaneModelItem* node = targetAddress.cachedNode();
    return node ? CanvasItems::graphicsProxy(node) : nullptr;
}

EntityInstance* SubEntityCanvasForm::targetInstance() const
{
    ObjectGraphicsProxy* proxy = target();
    EntityInstance* owner = proxy ? proxy->entityInstance() : nullptr;
    return owner ? owner->subEntity(proxy, false) : nullptr;
}

// The address is set before setControlMethod, which writes the method to the target. The opening
// values are copied here, before any preview changes the item, because performClosingActions
// measures the change against them.
void SubEntityCanvasForm::setTarget(EntityInstance* instance, ObjectGraphicsProxy* proxy)
{
    if (!instance || !proxy) {
        setTarget();
        return;
    }
    targetAddress = Address();
    targetAddress.setDirectPointer(proxy, false);
    openingAnimationName = currentAnimationName = instance->currentAnimationName();
    openingTimeRatio = timeRatio = proxy->currentEntityInfo.timeRatio();
    openingSpeedRatio = speedRatio = proxy->currentEntityInfo.speedRatio();
    openingControlMethod = proxy->currentEntityInfo.ratioControlMethod();
    setControlMethod(openingControlMethod);
    if (Entity* entity = instance->entity()) {
        // The slot is cut off while the list is refilled, so a highlight signal raised by that
        // can't start a preview.
        disconnect(animComboBox, &QComboBox::textHighlighted, this,
                   &SubEntityCanvasForm::on_animHovered);
        animComboBox->clear();
        animComboBox->addItems(offeredAnimations(entity, proxy->entityInstance()));
        animComboBox->setCurrentIndex(animComboBox->indexOfString(openingAnimationName));
        connect(animComboBox, &QComboBox::textHighlighted, this,
                &SubEntityCanvasForm::on_animHovered);
    }
    if (proxyWidget) {
        const QPointF p = proxy->scenePos();
        auto* canvas = qobject_cast<KelvaneCanvasScene*>(proxyWidget->scene());
        const double z = canvas && canvas->zoom() > 0 ? canvas->zoom() : 1.0;
        // The offset is divided by the zoom to keep the same distance on screen: at zoom 2 the
        // form sits 50 units left of the item and 25 above it.
        proxyWidget->setPos(p.x() - 100 / z, p.y() - 50 / z);
        proxyWidget->show();
    }
    timer->start();
    animComboBox->show();
}

// Clears the form and stops polling. The address is emptied before setControlMethod, so that the
// reset to AbsoluteTime stays in the form and isn't written to the item just left.
void SubEntityCanvasForm::setTarget()
{
    animComboBox->clear();
    targetAddress = Address();
    if (proxyWidget)
        proxyWidget->hide();
    timer->stop();
    openingTimeRatio = timeRatio = 0.0;
    openingSpeedRatio = speedRatio = 0.0;
    currentAnimationName.clear();
    openingAnimationName.clear();
    openingControlMethod = EntityInfo::AbsoluteTime;
    setControlMethod(EntityInfo::AbsoluteTime);
}

void SubEntityCanvasForm::setControlMethod(EntityInfo::RatioControlMethod method)
{
    controlMethod = method;
    if (ObjectGraphicsProxy* proxy = target())
        proxy->currentEntityInfo.setRatioControlMethod(method);
    setLoopLabel->setFont(method == EntityInfo::Speed ? underlinedFont : plainFont);
    setAbsoluteTimeLabel->setFont(method == EntityInfo::AbsoluteTime ? underlinedFont : plainFont);
}

bool SubEntityCanvasForm::isUsingAbsoluteTime() const
{
    ObjectGraphicsProxy* proxy = target();
    return proxy && proxy->currentEntityInfo.isUsingAbsoluteTime();
}

bool SubEntityCanvasForm::isUsingSpeed() const
{
    ObjectGraphicsProxy* proxy = target();
    return proxy && proxy->currentEntityInfo.isUsingSpeed();
}

bool SubEntityCanvasForm::isUsingOutside() const
{
    ObjectGraphicsProxy* proxy = target();
    return proxy && proxy->currentEntityInfo.ratioControlMethod() == EntityInfo::Outside;
}

// Turns the current value into a marker position along the bar. For a speed this reverses the
// mapping in the timer slot: speed 0 gives (0 + 1) / 2 = 0.5, and speed 0.5 gives 0.75. target()
// can be used unchecked below because isUsingSpeed is true only with a live target.
double SubEntityCanvasForm::significantT() const
{
    if (!isUsingSpeed())
        return timeRatio;
    if (!target()->object())
        return speedRatio;
    const double span = UpperSpeedLimit - LowerSpeedLimit;
    return span != 0.0 ? (speedRatio - LowerSpeedLimit) / span : 0.0;
}

QGraphicsScene* SubEntityCanvasForm::scene() const
{
    return proxyWidget ? proxyWidget->scene() : nullptr;
}

// Does nothing under AbsoluteTime; under the other methods it stores the speed in both the form
// and the item.
void SubEntityCanvasForm::set_preview_speedRatio(double newSpeed)
{
    if (controlMethod == EntityInfo::AbsoluteTime)
        return;
    speedRatio = newSpeed;
    if (ObjectGraphicsProxy* proxy = target())
        proxy->currentEntityInfo.setSpeedRatio(newSpeed);
}

void SubEntityCanvasForm::_on_timer_timeout()
{
    ObjectGraphicsProxy* proxy = target();
    // If the item was deleted while the button was held, the form closes without recording
    // anything.
    if (!proxy) {
        setTarget();
        return;
    }
    // The release is noticed by polling the button state. The closing actions run first because
    // setTarget wipes the values they need.
    if (!(InputState::mouseButtons() & Qt::RightButton)) {
        performClosingActions();
        setTarget();
        return;
    }
    QGraphicsScene* canvas = scene();
    if (!canvas || canvas->views().isEmpty())
        return;
    QGraphicsView* view = canvas->views().first();
    // The pointer goes from global to viewport, then scene, then form coordinates, so it can be
    // compared with the widget rectangles below.
    const QPointF q =
        proxyWidget->mapFromScene(view->mapToScene(view->viewport()->mapFromGlobal(InputState::cursorPos())));

    const QRectF box = proxyWidget->subWidgetRect(animComboBox);
    if (box.contains(q)) {
        if (!animComboBox->popupShown)
            animComboBox->showPopup();
    } else if (q.x() < box.left() && animComboBox->popupShown) {
        animComboBox->hidePopup();
    }

    const QRectF bar = proxyWidget->subWidgetRect(tWidget);
    // Anywhere below the bar's top edge scrubs, with no need to stay on the bar itself, but not
    // while the animation list is open.
    if (q.y() > bar.top() && !animComboBox->popupShown) {
        const double f = scrubFraction(q.x(), bar.left(), bar.width());
        EntityInfo& info = proxy->currentEntityInfo;
        const bool speed = isUsingSpeed();
        if (speed && proxy->object()) {
            // A fraction of 0.75 gives 0.75 * 2 - 1 = 0.5, so the middle of the bar means speed 0.
            info.setSpeedRatio(f * (UpperSpeedLimit - LowerSpeedLimit) + LowerSpeedLimit);
        } else {
            info.setTimeRatio(qBound(0.0, f, 1.0));
        }
        proxy->refreshSubEntity(&info);
        // The value is read back from the info, so the form holds what the item actually stored.
        if (speed)
            speedRatio = info.speedRatio();
        else
            timeRatio = info.timeRatio();
        tWidget->update();
    }

    // The constructor hides both labels, so these branches take effect only once something has
    // shown them.
    if (setLoopLabel->isVisible() && proxyWidget->subWidgetRect(setLoopLabel).contains(q))
        setControlMethod(EntityInfo::Speed);
    else if (setAbsoluteTimeLabel->isVisible() && proxyWidget->subWidgetRect(setAbsoluteTimeLabel).contains(q))
        setControlMethod(EntityInfo::AbsoluteTime);
}

void SubEntityCanvasForm::on_animHovered(const QString& hoveredString)
{
    // The name is kept even when the checks below stop the preview; performClosingActions
    // therefore looks it up in the list again.
    currentAnimationName = hoveredString;
    ObjectGraphicsProxy* proxy = target();
    EntityInstance* instance = targetInstance();
    Entity* entity = instance ? instance->entity() : nullptr;
    if (!entity || !proxy || !scene() || hoveredString.isEmpty())
        return;
    // Only what the list offers: never an animation that would play its own host.
    if (animComboBox->indexOfString(hoveredString) < 0)
        return;
    Animation* animation = entity->animation(hoveredString);
    if (!animation)
        return;
    proxy->currentEntityInfo.animationAddress() = animation->address();
    // The new animation is previewed at the time ratio already scrubbed to, not from its start.
    proxy->currentEntityInfo.setTimeRatio(timeRatio);
    proxy->refreshSubEntity(&proxy->currentEntityInfo);
}

void SubEntityCanvasForm::performClosingActions()
{
    ObjectGraphicsProxy* proxy = target();
    bool changed = controlMethod != openingControlMethod;
    if (!changed) {
        // Only the value that the current method uses is compared, so a speed that differs doesn't
        // count under AbsoluteTime.
        changed = controlMethod == EntityInfo::AbsoluteTime ? timeRatio != openingTimeRatio
                                                            : speedRatio != openingSpeedRatio;
    }
    if (!currentAnimationName.isEmpty() && currentAnimationName != openingAnimationName) {
        if (!proxy)
            return;
        EntityInstance* instance = targetInstance();
        Entity* entity = instance ? instance->entity() : nullptr;
        Animation* animation = entity && scene() && animComboBox->indexOfString(currentAnimationName) >= 0
                                   ? entity->animation(currentAnimationName)
                                   : nullptr;
        // A new animation is reason enough to record a step. If the name can't be resolved, the
        // method goes on only for a changed method, time or speed.
        if (animation)
            proxy->currentEntityInfo.animationAddress() = animation->address();
        else if (!changed)
            return;
    } else if (!proxy || !changed) {
        return;
    }

    timer->stop();
    // The text and the three ratios and method are taken from the form before setTarget resets
    // them.
    const QString text = QStringLiteral("subentity ") + proxy->name() + QStringLiteral(" animation state changed to ")
                         + currentAnimationName + QLatin1Char(':') + QString::number(timeRatio);
    proxy->currentEntityInfo.setTimeRatio(timeRatio);
    proxy->currentEntityInfo.setRatioControlMethod(controlMethod);
    proxy->currentEntityInfo.setSpeedRatio(speedRatio);
    setTarget();
    auto* canvas = qobject_cast<KelvaneCanvasScene*>(proxy->scene());
    if (!canvas)
        return;
    // createUndo has to run between the start and end calls, so that the change lands in the one
    // named step.
    canvas->startUndoWithSelection(text, false, false);
    proxy->createUndo(false);
    canvas->endUndoWithSelection(false, false, true);
}
