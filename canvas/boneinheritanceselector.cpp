/*
 * Drives a pop-up of toggles for one canvas object, meant to be used while a mouse button other
 * than the left is held. populate() aims it at an item and starts a 16 ms poll, which takes the
 * mouse once the pointer is over the pop-up and, on release, clicks the toggle under it. The
 * click's handler changes a copy of the object, sends it through editObject() and then closes the
 * pop-up. The poll and the mouse handlers share choiceMade, closing, grabbed and popupOpacity.
 * Closing hides the widget and forgets its target, so the same instance serves the next
 * populate().
 */
#include "canvas/boneinheritanceselector.h"

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

#include "canvas/canvasitems.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/persistentimageselector.h"
#include "canvas/topz.h"
#include "document/commands/structure/editobjectcommand.h"
#include "model/displayinfo.h"
#include "model/object.h"

BoneInheritanceSelector::BoneInheritanceSelector(QGraphicsItem*, QWidget* parent, KelvaneCanvasScene*)
    : QWidget(parent)
{
    setupUi(this);
    connect(anchorIkButton, &QPushButton::clicked, this, &BoneInheritanceSelector::on_anchorIkButton_clicked);
    connect(inheritAngleButton, &QPushButton::clicked, this, &BoneInheritanceSelector::on_inheritAngleButton_clicked);
    connect(inheritDimensionsButton, &QPushButton::clicked, this,
            &BoneInheritanceSelector::on_inheritDimensionsButton_clicked);
    connect(inheritPosButton, &QPushButton::clicked, this, &BoneInheritanceSelector::on_inheritPosButton_clicked);
    propagateGroup->hide();
    resizeToSmallest();
    setMouseTracking(true);
    timer = new QTimer(this);
    timer->setInterval(16);
    // Slots run in the order they were connected, so a tick in which checkForMouseOver() hides the
    // pop-up also stops the timer through the second slot.
    connect(timer, &QTimer::timeout, this, &BoneInheritanceSelector::checkForMouseOver);
    // The poll runs only while the pop-up is shown.
    connect(timer, &QTimer::timeout, this, [this]() {
        if (!proxyWidget || !proxyWidget->isVisible())
            timer->stop();
    });
}

BoneInheritanceSelector* BoneInheritanceSelector::embed(KelvaneCanvasScene* scene, PersistentImageSelector* imageStrip)
{
    auto* selector = new BoneInheritanceSelector(nullptr, nullptr, scene);
    QGraphicsProxyWidget* proxy = scene->addWidget(selector);
    proxy->setZValue(TopZ);
    proxy->hide();
    selector->proxyWidget = proxy;
    // Each button gets a proxy of its own so that the poll can hit-test it in scene coordinates;
    // this works only once the selector itself is embedded.
    selector->anchorProxy = proxy->createProxyForChildWidget(selector->anchorIkButton);
    selector->angleProxy = proxy->createProxyForChildWidget(selector->inheritAngleButton);
    selector->dimensionsProxy = proxy->createProxyForChildWidget(selector->inheritDimensionsButton);
    selector->imageStrip = imageStrip;
    return selector;
}

// Picks the flip flag stored with an anchor. Above 180 degrees a negative scale product flips; at
// 180 or below a product of zero or more does. So 200 with product 1 gives false, 200 with -1
// gives true, and 90 with 1 gives true. Without a parent it is false.
bool BoneInheritanceSelector::anchorFlip(bool hasParent, double angle, double scaleProduct)
{
    if (!hasParent)
        return false;
    return angle > 180.0 ? scaleProduct < 0.0 : scaleProduct >= 0.0;
}

// Resolves the target afresh on each call instead of keeping a raw pointer to it; callers must
// expect null, as closing and fading reset item.
ObjectGraphicsProxy* BoneInheritanceSelector::objectItem() const
{
    KelvaneModelItem* node = item.cachedNode();
    return node ? CanvasItems::graphicsProxy(node) : nullptr;
}

void BoneInheritanceSelector::populate(ObjectGraphicsProxy* target, int x, int y)
{
    if (!target)
        return;
    item = Address();
    item.setDirectPointer(target, false);
    if (proxyWidget)
        proxyWidget->show();
    timer->start();
    // setChecked() does not emit clicked, so showing the object's present state makes no edit.
    if (Object* object = target->object()) {
        anchorIkButton->setChecked(object->anchored());
        inheritAngleButton->setChecked(object->inhAngle());
        inheritDimensionsButton->setChecked(object->inhScale());
        inheritPosButton->setChecked(object->inhPos());
    }
    popupOpacity = 0.75;
    if (proxyWidget)
        proxyWidget->setOpacity(0.75);
    // Hidden before resizeToSmallest(), which takes its width off when it is hidden.
    inheritPosButton->hide();
    auto* canvas = proxyWidget ? qobject_cast<KelvaneCanvasScene*>(proxyWidget->scene()) : nullptr;
    // Falls back to 1 so that the divisions below never meet a zero or negative zoom.
    const double zoom = canvas && canvas->zoom() > 0 ? canvas->zoom() : 1.0;
    if (target->isBone()) {
        ikGroup->show();
        resizeToSmallest();
        // Dividing by the zoom turns pixels into scene units: an ikGroup 120 wide at zoom 2 moves
        // the pop-up 30 units left of x, which puts the middle of that width on x.
        if (proxyWidget)
            proxyWidget->setPos(x - ikGroup->width() / zoom * 0.5, y - height() / zoom * 0.5);
    } else {
        ikGroup->hide();
        resizeToSmallest();
        // Other objects get the pop-up above the point: a height of 40 at zoom 2 gives y - 50, the
        // 30 being a gap in scene units.
        if (proxyWidget)
            proxyWidget->setPos(x - width() / zoom * 0.5, y - 30 - height() / zoom);
    }
}

// A true flag makes the poll skip its hover stage, so no mouse grab is taken there.
void BoneInheritanceSelector::setGlobalOffset(QPoint offset, bool grabbedFlag)
{
    globalOffset = offset;
    grabbed = grabbedFlag;
}

QRect BoneInheritanceSelector::globalRect() const
{
    const QPoint at = proxyWidget ? proxyWidget->pos().toPoint() : pos();
    return QRect(at + globalOffset, size());
}

// Sums the groups not explicitly hidden: hints of 200 and 60 with a hidden position button of 40
// give 5 + 200 - 40 + 60 = 225. isHidden() is used because isVisible() would be false for
// everything until the pop-up is shown. The height starts at 0 and adjustSize() then fits the
// widget to its contents.
void BoneInheritanceSelector::resizeToSmallest()
{
    int width = 5;
    if (!inheritGroup->isHidden()) {
        width = inheritGroup->sizeHint().width() + 5;
        if (inheritPosButton->isHidden())
            width -= inheritPosButton->sizeHint().width();
    }
    if (!ikGroup->isHidden())
        width += ikGroup->sizeHint().width();
    setGeometry(0, 0, width, 0);
    adjustSize();
}

// Puts the pop-up away for reuse. An item loses the mouse grab when it becomes invisible, so the
// grabber is checked again after hide() before ungrabbing.
void BoneInheritanceSelector::fakeDestroy()
{
    if (proxyWidget) {
        proxyWidget->hide();
        if (grabbed && proxyWidget->scene() && proxyWidget->scene()->mouseGrabberItem() == proxyWidget)
            proxyWidget->ungrabMouse();
    }
    item = Address();
    grabbed = false;
    choiceMade = false;
}

bool BoneInheritanceSelector::pointerOver(QGraphicsItem* sceneItem) const
{
    QGraphicsScene* scene = proxyWidget ? proxyWidget->scene() : nullptr;
    if (!sceneItem || !sceneItem->isVisible() || !scene || scene->views().isEmpty())
        return false;
    QGraphicsView* view = scene->views().first();
    // The cursor goes from global to viewport to scene coordinates through the scene's first view,
    // so with several views that one decides.
    const QPointF at = view->mapToScene(view->viewport()->mapFromGlobal(InputState::cursorPos()));
    return sceneItem->sceneBoundingRect().contains(at);
}

void BoneInheritanceSelector::hideImageStrip()
{
    if (imageStrip)
        imageStrip->fakeDestroy();
}

// One tick of the fade. From 0.75 it takes eight steps, ending near -0.05; the proxy's opacity is
// clamped at 0 while popupOpacity is not, and the target is dropped at that point.
void BoneInheritanceSelector::fadeStep()
{
    popupOpacity -= 0.1;
    if (proxyWidget)
        proxyWidget->setOpacity(qMax(0.0, popupOpacity));
    if (popupOpacity <= 0.0)
        item = Address();
}

// Ends the pop-up once the holding button is up: no button, or the left one alone, closes it,
// while any other combination keeps it open.
void BoneInheritanceSelector::closingTest()
{
    const Qt::MouseButtons buttons = InputState::mouseButtons();
    if ((buttons == Qt::NoButton || buttons == Qt::LeftButton) && popupOpacity != 0.0) {
        fakeDestroy();
        hideImageStrip();
    }
}

// The poll's stages: until the pop-up has the mouse it waits for the pointer to arrive; with the
// mouse taken and the button still down it keeps the opacity up or fades; after the release it
// clicks the toggle under the pointer, or starts closing when there is none.
void BoneInheritanceSelector::checkForMouseOver()
{
    if (popupOpacity == 0.0 || !proxyWidget)
        return;
    const Qt::MouseButtons buttons = InputState::mouseButtons();
    if (!grabbed) {
        if (objectItem() && pointerOver(proxyWidget)) {
            grabbed = true;
            proxyWidget->grabMouse();
            popupOpacity = 1.0;
            proxyWidget->setOpacity(1.0);
            hideImageStrip();
        } else if (objectItem()) {
            proxyWidget->setOpacity(0.75);
            // Released before the pointer ever reached the pop-up: nothing was chosen, so the
            // target is dropped without an edit.
            if (buttons == Qt::NoButton) {
                proxyWidget->hide();
                item = Address();
            }
        }
        closingTest();
        return;
    }
    if (buttons != Qt::NoButton && buttons != Qt::LeftButton) {
        if (choiceMade && closing) {
            fadeStep();
        } else {
            if (pointerOver(proxyWidget))
                popupOpacity = 1.0;
            proxyWidget->setOpacity(popupOpacity);
        }
        closingTest();
        return;
    }
    if (choiceMade && closing) {
        fadeStep();
        closingTest();
        return;
    }
    // A click is already under way; its handler will close the pop-up, and going on would click
    // again at the next tick.
    if (choiceMade)
        return;
    const QList<QPair<QPushButton*, QGraphicsProxyWidget*>> toggles{
        {anchorIkButton, anchorProxy}, {inheritAngleButton, angleProxy}, {inheritDimensionsButton, dimensionsProxy}};
    for (const auto& entry : toggles) {
        QPushButton* button = entry.first;
        QWidget* owner = button->parentWidget();
        // The owner is tested too, because a button inside a hidden group does not itself report
        // isHidden().
        if (!button->isHidden() && owner && !owner->isHidden() && pointerOver(entry.second)) {
            // Set before the click, which animateClick() delivers later from the event loop.
            choiceMade = true;
            button->animateClick(0);
            return;
        }
    }
    choiceMade = true;
    closing = true;
}

// choiceMade has to be read first, as fakeDestroy() clears it.
void BoneInheritanceSelector::afterToggle()
{
    if (choiceMade) {
        closing = true;
        popupOpacity = 2.0;
    }
    fakeDestroy();
    hideImageStrip();
}

// With an undo stack the change goes in as a command, which push() executes at once; without one
// the object is overwritten directly and cannot be undone.
void BoneInheritanceSelector::editObject(Object* object, const Object& changed, const QString& text)
{
    auto* canvas = proxyWidget ? qobject_cast<KelvaneCanvasScene*>(proxyWidget->scene()) : nullptr;
    QUndoStack* stack = canvas ? canvas->undoStack() : nullptr;
    if (stack)
        stack->push(new EditObjectCommand(object, changed, text));
    else
        *object = changed;
}

void BoneInheritanceSelector::setInheritance(void (Object::*set)(bool), bool checked, const QString& what)
{
    ObjectGraphicsProxy* target = objectItem();
    Object* object = target ? target->object() : nullptr;
    if (!object)
        return;
    // The setter works on a copy, so the live object still holds its old state when the command is
    // built.
    Object changed(*object);
    (changed.*set)(checked);
    editObject(object, changed, object->name() + what);
    // Comes last because it resets item, through which the target was found.
    afterToggle();
}

void BoneInheritanceSelector::on_inheritAngleButton_clicked(bool checked)
{
    setInheritance(&Object::setInheritAngle, checked, QStringLiteral(" angle inheritance changed"));
}

void BoneInheritanceSelector::on_inheritDimensionsButton_clicked(bool checked)
{
    setInheritance(&Object::setInheritScale, checked, QStringLiteral(" scale inheritance changed"));
}

void BoneInheritanceSelector::on_inheritPosButton_clicked(bool checked)
{
    setInheritance(&Object::setInheritPos, checked, QStringLiteral(" position inheritance changed"));
}

// Stores the bone's tip in scene coordinates with the anchor. The flip comes from the bone's angle
// relative to its parent and the product of both x scales, and stays false for a bone without a
// parent.
void BoneInheritanceSelector::on_anchorIkButton_clicked(bool checked)
{
    ObjectGraphicsProxy* target = objectItem();
    Object* object = target ? target->object() : nullptr;
    if (!object)
        return;
    const QPointF tip = target->sceneBoneTip();
    ObjectGraphicsProxy* parent = target->parentProxy(nullptr, true);
    bool flip = false;
    if (parent) {
        const DisplayInfo inParent = target->currentInfo.mapToParentInfo(parent->currentInfo);
        flip = anchorFlip(true, inParent.angle(), parent->currentInfo.scaleX() * target->currentInfo.scaleX());
    }
    Object changed(*object);
    changed.setAnchor(checked, tip.x(), tip.y(), flip);
    editObject(object, changed, object->name() + QStringLiteral(" ik anchor changed"));
    afterToggle();
}

// The button's position is relative to its group, so the group's is added: (4, 6) in a group at
// (60, 0) gives (64, 6) in the pop-up.
QRect BoneInheritanceSelector::toggleRect(QPushButton* button) const
{
    QWidget* owner = button->parentWidget();
    return QRect(button->pos() + (owner ? owner->pos() : QPoint()), button->size());
}

void BoneInheritanceSelector::mousePressEvent(QMouseEvent* event)
{
    // A press outside makes no choice, but setting both flags lets the poll fade and close the
    // pop-up.
    if (!globalRect().contains(InputState::cursorPos())) {
        choiceMade = true;
        closing = true;
        return;
    }
    if (event->buttons() == Qt::RightButton) {
        const QPoint at = event->localPos().toPoint();
        for (QPushButton* button : {anchorIkButton, inheritAngleButton, inheritPosButton, inheritDimensionsButton}) {
            if (toggleRect(button).contains(at)) {
                button->animateClick(100);
                // Keeps the poll from taking the release of this same press as a second toggle.
                choiceMade = true;
                break;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

// Qt sends a double click in place of the second press, so a quick second right click on the
// anchor toggle is handled here. The base class, which would forward to mousePressEvent(), is not
// called, so the other toggles do not react.
void BoneInheritanceSelector::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::RightButton && toggleRect(anchorIkButton).contains(event->localPos().toPoint())) {
        anchorIkButton->animateClick(100);
        choiceMade = true;
    }
}
