/*
 * Carries values both ways between the form's controls and the canvas's transform box.
 * refreshToDisplayInfo fills the controls and notes what they show in shownValues; the value and
 * slider slots then apply an edit live, and the finishing slots compare against shownValues before
 * pushing undo commands. Both directions share the refreshing flag: the live slots return early
 * while it is set, so a value set by code is not taken for typing. Angle and opacity each have two
 * controls that update one another, with angleFromSpin and alphaFromSpin marking edits that began
 * in the spin box. Opacity works on its own lists, alphaProxies and startAlphas, which must stay
 * in step.
 */
#include "panels/objectformwidget.h"

#include <QDial>
#include <QDoubleSpinBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHash>
#include <QSlider>
#include <QUndoStack>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "mesh/skininfo.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/valkey_deprecated.h"

namespace {

// A / b, or a itself when b is 0 (the typed value then is the scale).
double ratioOrValue(double a, double b)
{
    // With a start scale of 2, a typed 3 gives the factor 1.5; with a start scale of 0, a typed 3
    // comes back as 3.
    return b == 0.0 ? a : a / b;
}

// The box's stored scale as its handles show it: the span between the top-left and the
// bottom-right corner, in the frame's coordinates, over the box's base size. A base side of
// 0 keeps the stored value.
void remeasureBoxScale(TransformControlItemGroup* box)
{
    const QPointF topLeft = box->frame->mapFromItem(box->sizeHandles[0], QPointF());
    const QPointF bottomRight = box->frame->mapFromItem(box->sizeHandles[4], QPointF());
    const double width = box->referenceRect.width();
    const double height = box->referenceRect.height();
    // A base width of 200 with corners 300 apart gives a scale of 1.5. A base of 0 yields infinity
    // or NaN here, which the checks below keep out of boxInfo.
    const double scaleX = (bottomRight.x() - topLeft.x()) / width;
    const double scaleY = (bottomRight.y() - topLeft.y()) / height;
    if (width != 0.0 && std::isfinite(scaleX))
        box->boxInfo.setScaleX(scaleX);
    if (height != 0.0 && std::isfinite(scaleY))
        box->boxInfo.setScaleY(scaleY);
}

}

ObjectFormWidget::ObjectFormWidget(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);

    const auto valueChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    connect(ui.xSpinBox, valueChanged, this, &ObjectFormWidget::on_xSpinBox_valueChanged);
    connect(ui.ySpinBox, valueChanged, this, &ObjectFormWidget::on_ySpinBox_valueChanged);
    connect(ui.angleSpinBox, valueChanged, this, &ObjectFormWidget::on_angleSpinBox_valueChanged);
    connect(ui.xScaleSpinBox, valueChanged, this, &ObjectFormWidget::on_xScaleSpinBox_valueChanged);
    connect(ui.yScaleSpinBox, valueChanged, this, &ObjectFormWidget::on_yScaleSpinBox_valueChanged);
    connect(ui.alphaSpinBox, valueChanged, this, &ObjectFormWidget::on_alphaSpinBox_valueChanged);
    connect(ui.xSpinBox, &QDoubleSpinBox::editingFinished, this, &ObjectFormWidget::on_xSpinBox_editingFinished);
    connect(ui.ySpinBox, &QDoubleSpinBox::editingFinished, this, &ObjectFormWidget::on_ySpinBox_editingFinished);
    connect(ui.angleSpinBox, &QDoubleSpinBox::editingFinished, this,
            &ObjectFormWidget::on_angleSpinBox_editingFinished);
    connect(ui.xScaleSpinBox, &QDoubleSpinBox::editingFinished, this,
            &ObjectFormWidget::on_xScaleSpinBox_editingFinished);
    connect(ui.yScaleSpinBox, &QDoubleSpinBox::editingFinished, this,
            &ObjectFormWidget::on_yScaleSpinBox_editingFinished);
    connect(ui.alphaSpinBox, &QDoubleSpinBox::editingFinished, this,
            &ObjectFormWidget::on_alphaSpinBox_editingFinished);
    connect(ui.angleDial, &QDial::sliderMoved, this, &ObjectFormWidget::_on_angleDial_sliderMoved);
    connect(ui.angleDial, &QDial::sliderReleased, this, &ObjectFormWidget::on_angleDial_sliderReleased);
    connect(ui.alphaSlider, &QSlider::sliderMoved, this, &ObjectFormWidget::_on_alphaSlider_sliderMoved);
    connect(ui.alphaSlider, &QSlider::sliderReleased, this, &ObjectFormWidget::on_alphaSlider_sliderReleased);
    // The controls stay disabled until refreshToDisplayInfo finds at least one child in the
    // transform box.
    setControlsEnabled(false);
}

namespace {

// Maps each attached scene to its form without owning either. The map is built on first use.
QHash<const QGraphicsScene*, ObjectFormWidget*>& sceneForms()
{
    static QHash<const QGraphicsScene*, ObjectFormWidget*> forms;
    return forms;
}

}

ObjectFormWidget::~ObjectFormWidget()
{
    // A spin box losing the focus as the form goes finishes its editing: nothing is left to key.
    for (QObject* control : {static_cast<QObject*>(ui.xSpinBox), static_cast<QObject*>(ui.ySpinBox),
                             static_cast<QObject*>(ui.xScaleSpinBox), static_cast<QObject*>(ui.yScaleSpinBox),
                             static_cast<QObject*>(ui.angleSpinBox), static_cast<QObject*>(ui.angleDial),
                             static_cast<QObject*>(ui.alphaSpinBox), static_cast<QObject*>(ui.alphaSlider)})
        control->disconnect(this);
    // One form may be attached to several scenes, so the whole map is searched. An entry left
    // behind would make formOf return a pointer to a destroyed form.
    for (auto it = sceneForms().begin(); it != sceneForms().end();) {
        if (it.value() == this)
            it = sceneForms().erase(it);
        else
            ++it;
    }
}

void ObjectFormWidget::attachToScene(QGraphicsScene* scene)
{
    // Attaching a second form to the same scene replaces the first one in the map.
    if (scene)
        sceneForms().insert(scene, this);
}

ObjectFormWidget* ObjectFormWidget::formOf(const QGraphicsScene* scene)
{
    // A scene with no entry also gives null, because value() then returns a default-constructed
    // pointer.
    return scene ? sceneForms().value(scene) : nullptr;
}

KelvaneCanvasScene* ObjectFormWidget::scene() const
{
    // The form edits the editor's main scene, whatever scenes it was attached to through
    // attachToScene.
    return EditorContext::mainScene;
}

TransformControlItemGroup* ObjectFormWidget::transformBox() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->transformBox() : nullptr;
}

ObjectGraphicsProxy* ObjectFormWidget::childSprite(int i) const
{
    TransformControlItemGroup* box = transformBox();
    return box ? box->childSprite(i) : nullptr;
}

void ObjectFormWidget::setControlsEnabled(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(ui.xSpinBox), static_cast<QWidget*>(ui.ySpinBox),
                             static_cast<QWidget*>(ui.xScaleSpinBox), static_cast<QWidget*>(ui.yScaleSpinBox),
                             static_cast<QWidget*>(ui.angleSpinBox), static_cast<QWidget*>(ui.angleDial),
                             static_cast<QWidget*>(ui.alphaSpinBox), static_cast<QWidget*>(ui.alphaSlider)})
        control->setEnabled(enabled);
}

void ObjectFormWidget::refreshToDisplayInfo(DisplayInfo info)
{
    if (refreshing)
        return;
    // Each setValue below may emit valueChanged. With the flag set those slots return at once, so
    // showing the values does not move or scale the selection.
    refreshing = true;
    TransformControlItemGroup* box = transformBox();
    setControlsEnabled(box && box->childCount() > 0);
    ui.xSpinBox->setValue(info.x());
    ui.ySpinBox->setValue(info.y());
    // A single item shows its own scale. Several items start from 1, so the typed number acts as a
    // common factor: 2 stands for twice each item's present scale.
    startScaleX = startScaleY = 1.0;
    if (box && box->childCount() == 1) {
        if (ObjectGraphicsProxy* item = box->childSprite(0)) {
            startScaleX = item->currentInfo.scaleX();
            startScaleY = item->currentInfo.scaleY();
        }
    }
    ui.xScaleSpinBox->setValue(startScaleX);
    ui.yScaleSpinBox->setValue(startScaleY);
    // Brings the angle into the range from 0 up to 360. fmod keeps the sign, so -390 becomes -30
    // and the loop makes it 330; infinity and NaN become 0 beforehand, as they could not be
    // reduced.
    double a = std::isfinite(info.angle()) ? std::fmod(info.angle(), 360.0) : 0.0;
    while (a < 0)
        a += 360.0;
    // The dial counts thousandths of a degree from an origin at 90 degrees: 90 gives 0 and 180
    // gives 90000.
    ui.angleDial->setValue(int((a - 90.0) * 1000.0));
    // The spin box counts the other way round: 90 is shown as 270, while 0 would give 360 and is
    // shown as 0.
    const double shown = 360.0 - a;
    ui.angleSpinBox->setValue(shown >= 360.0 ? 0.0 : shown);
    setAlphaToSelection();
    // The values are read back from the spin boxes, which round to their decimals and clamp to
    // their range. infoHasChanged compares exactly, so noting the raw input instead could report a
    // change nobody made.
    shownValues[0] = ui.xSpinBox->value();
    shownValues[1] = ui.ySpinBox->value();
    shownValues[2] = ui.angleSpinBox->value();
    shownValues[3] = ui.alphaSpinBox->value();
    shownValues[4] = ui.xScaleSpinBox->value();
    shownValues[5] = ui.yScaleSpinBox->value();
    refreshing = false;
}

bool ObjectFormWidget::infoHasChanged() const
{
    const double values[6] = {ui.xSpinBox->value(),     ui.ySpinBox->value(),      ui.angleSpinBox->value(),
                              ui.alphaSpinBox->value(), ui.xScaleSpinBox->value(), ui.yScaleSpinBox->value()};
    for (int i = 0; i < 6; ++i) {
        // Written as a negated equality so that a NaN on either side counts as a change.
        if (!(values[i] == shownValues[i]))
            return true;
    }
    return false;
}

void ObjectFormWidget::forgetProxy(ObjectGraphicsProxy* item)
{
    // Runs backwards so that a removal does not shift entries still to be checked. Both vectors
    // lose the same index, since applyAlpha pairs them by position.
    for (int i = alphaProxies.size() - 1; i >= 0; --i) {
        if (alphaProxies.at(i) == item) {
            alphaProxies.remove(i);
            startAlphas.remove(i);
        }
    }
}

void ObjectFormWidget::setAlphaToSelection()
{
    startAlphas.clear();
    alphaProxies.clear();
    if (KelvaneCanvasScene* canvas = scene()) {
        const int count = canvas->selectedItems().size();
        for (int i = 0; i < count; ++i) {
            ObjectGraphicsProxy* item = canvas->selectedItem(i);
            if (!item)
                continue;
            // A NaN opacity is stored as 0, which keeps it out of the maximum and the ratios
            // computed from these values.
            const double alpha = item->displayInfo().alpha();
            alphaProxies.append(item);
            startAlphas.append(std::isnan(alpha) ? 0.0 : alpha);
        }
    }
    // An item whose parent is also a target is dropped, because applyAlpha refreshes children from
    // their parent and would otherwise handle it twice. The index stays put after a removal, as
    // the next entry has moved into its place.
    for (int i = 0; i < alphaProxies.size();) {
        ObjectGraphicsProxy* parent = alphaProxies.at(i)->parentProxy(nullptr, true);
        if (parent && alphaProxies.contains(parent)) {
            alphaProxies.remove(i);
            startAlphas.remove(i);
        } else {
            ++i;
        }
    }
    // The largest opacity becomes the reference and the other items keep their proportion to it.
    // With 0.8 and 0.4 the slider shows 0.8; moving it to 0.4 gives a ratio of 0.5 and opacities
    // of 0.4 and 0.2.
    alphaBase = 0.0;
    for (double alpha : qAsConst(startAlphas))
        alphaBase = qMax(alphaBase, alpha);
    // refreshToDisplayInfo calls this with the flag already set, so the former state is restored
    // rather than cleared.
    const bool wasRefreshing = refreshing;
    refreshing = true;
    ui.alphaSpinBox->setValue(alphaBase * 100.0);
    ui.alphaSlider->setValue(int(100000.0 * alphaBase));
    refreshing = wasRefreshing;
    // When all start opacities are 0 there is no proportion to keep and no valid divisor. Base and
    // starts become 1, so a slider at 0.3 gives each target 0.3.
    if (alphaBase == 0.0) {
        alphaBase = 1.0;
        for (double& alpha : startAlphas)
            alpha = 1.0;
    }
}

void ObjectFormWidget::moveBox(double x, double y)
{
    TransformControlItemGroup* box = transformBox();
    if (!box || refreshing)
        return;
    // While the flag is set, a refreshToDisplayInfo call made during the move returns at once and
    // cannot overwrite the number being typed.
    refreshing = true;
    box->frame->setPos(x, y);
    box->refreshChildrenInfoToSelf(box->boxInfo.scaleX(), box->boxInfo.scaleY());
    refreshing = false;
}

void ObjectFormWidget::on_xSpinBox_valueChanged(double value)
{
    // The other coordinate comes from the frame and not from its spin box, whose rounding would
    // otherwise nudge the box along that axis.
    if (TransformControlItemGroup* box = transformBox())
        moveBox(value, box->frame->pos().y());
}

void ObjectFormWidget::on_ySpinBox_valueChanged(double value)
{
    if (TransformControlItemGroup* box = transformBox())
        moveBox(box->frame->pos().x(), value);
}

void ObjectFormWidget::on_xSpinBox_editingFinished()
{
    createUndo(tr("moved"), false);
}

void ObjectFormWidget::on_ySpinBox_editingFinished()
{
    createUndo(tr("moved"), false);
}

void ObjectFormWidget::_on_angleDial_sliderMoved(int value)
{
    TransformControlItemGroup* box = transformBox();
    if (refreshing || !box)
        return;
    // Reverses the dial's offset from refreshToDisplayInfo: 0 means 90 degrees and -90000 means 0.
    const double a = value / 1000.0 + 90.0;
    refreshing = true;
    box->boxInfo.setAngle(a);
    box->frame->setRotation(a);
    box->refreshChildrenInfoToSelf(box->boxInfo.scaleX(), box->boxInfo.scaleY());
    if (!angleFromSpin) {
        // Angles past 360 are folded back once before mirroring: a dial at 300000 gives 390, then
        // 30, shown as 330.
        const double shown = 360.0 - (a > 360.0 ? a - 360.0 : a);
        ui.angleSpinBox->setValue(shown >= 360.0 ? 0.0 : shown);
    }
    refreshing = false;
}

void ObjectFormWidget::on_angleDial_sliderReleased()
{
    createUndo(tr("angle changed"), false);
}

void ObjectFormWidget::on_angleSpinBox_valueChanged(double value)
{
    if (refreshing)
        return;
    // A typed 30 gives 240000, which the dial slot turns back into 330 degrees.
    const int dial = int((360.0 - value - 90.0) * 1000.0);
    refreshing = true;
    ui.angleDial->setValue(dial);
    refreshing = false;
    angleFromSpin = true;
    // Setting the value of a dial that is not held down does not emit sliderMoved, so the slot is
    // called directly. angleFromSpin keeps it from writing a recomputed number over the text being
    // typed.
    _on_angleDial_sliderMoved(dial);
    angleFromSpin = false;
}

void ObjectFormWidget::on_angleSpinBox_editingFinished()
{
    createUndo(tr("angle changed"), false);
}

DisplayInfo ObjectFormWidget::scaledChildInfo(int i) const
{
    // The box is used unchecked: callers must have made sure that it exists, as the scale slot and
    // createUndo do.
    TransformControlItemGroup* box = transformBox();
    DisplayInfo info = box->childSpriteInfo(i, ratioOrValue(ui.xScaleSpinBox->value(), startScaleX),
                                            ratioOrValue(ui.yScaleSpinBox->value(), startScaleY));
    // No factor can lead away from a start scale of 0, so the typed value is stored directly on
    // that axis.
    if (startScaleX == 0.0)
        info.setScaleX(ui.xScaleSpinBox->value());
    if (startScaleY == 0.0)
        info.setScaleY(ui.yScaleSpinBox->value());
    return info;
}

// Serves both scale boxes. The argument is ignored because scaledChildInfo reads the two spin
// boxes itself.
void ObjectFormWidget::on_xScaleSpinBox_valueChanged(double)
{
    TransformControlItemGroup* box = transformBox();
    if (refreshing || !box)
        return;
    refreshing = true;
    remeasureBoxScale(box);
    for (int i = 0; i < box->childCount(); ++i) {
        ObjectGraphicsProxy* item = box->childSprite(i);
        if (item && !box->containsAnscestor(item))
            item->refreshToDisplayInfo(scaledChildInfo(i), true, nullptr, true, false, nullptr, nullptr);
    }
    box->setBoxToChildren(false);
    refreshing = false;
}

void ObjectFormWidget::on_yScaleSpinBox_valueChanged(double value)
{
    on_xScaleSpinBox_valueChanged(value);
}

void ObjectFormWidget::on_xScaleSpinBox_editingFinished()
{
    createUndo(tr("resized"), true);
}

void ObjectFormWidget::on_yScaleSpinBox_editingFinished()
{
    createUndo(tr("resized"), true);
}

// Works in two modes. The live preview passes true and multiplies by the parent's current opacity;
// the finished edit passes false, sets the item's own value and calls its createUndo. With a ratio
// of 0.5, a start of 0.8 and a parent at 0.5, the preview sets 0.2 and the finished edit 0.4.
void ObjectFormWidget::applyAlpha(double ratio, bool withParentAlpha)
{
    for (int i = 0; i < alphaProxies.size(); ++i) {
        ObjectGraphicsProxy* item = alphaProxies.at(i);
        if (!item)
            continue;
        double value = ratio * startAlphas.value(i);
        if (withParentAlpha && item->parentProxy(nullptr, false))
            value *= item->parentCurrentInfo().alpha();
        item->setSpriteAlpha(value);
        item->currentInfo.setAlpha(value);
        if (!withParentAlpha)
            item->createUndo(false);
        // Taken after the new opacity is stored, so that the children are refreshed from a
        // transform that already holds it.
        DisplayInfo transform = item->currentInfo;
        for (ObjectGraphicsProxy* child : item->childrenProxys(nullptr))
            if (child)
                child->refresh(&transform, nullptr, false, false, true, nullptr, 0, false, nullptr);
    }
}

void ObjectFormWidget::_on_alphaSlider_sliderMoved(int value)
{
    if (refreshing)
        return;
    refreshing = true;
    if (alphaBase == 0.0)
        alphaBase = 1.0;
    // The slider counts hundred-thousandths while the spin box shows percent: 50000 is an opacity
    // of 0.5 and appears as 50.
    applyAlpha((value / 100000.0) / alphaBase, true);
    if (!alphaFromSpin)
        ui.alphaSpinBox->setValue(value / 1000.0);
    refreshing = false;
}

void ObjectFormWidget::on_alphaSpinBox_valueChanged(double value)
{
    if (refreshing)
        return;
    const int slider = int(value * 1000.0);
    refreshing = true;
    ui.alphaSlider->setValue(slider);
    refreshing = false;
    alphaFromSpin = true;
    // Called directly for the same reason as the angle's dial slot; alphaFromSpin leaves the typed
    // percentage alone.
    _on_alphaSlider_sliderMoved(slider);
    alphaFromSpin = false;
}

void ObjectFormWidget::on_alphaSlider_sliderReleased()
{
    KelvaneCanvasScene* canvas = scene();
    // Compares opacity alone with the value last shown, so letting go of the slider or leaving the
    // spin box without a change pushes nothing.
    if (!canvas || ui.alphaSpinBox->value() == shownValues[3])
        return;
    if (alphaBase == 0.0)
        alphaBase = 1.0;
    const double ratio = (ui.alphaSlider->value() / 100000.0) / alphaBase;
    int targets = 0;
    ObjectGraphicsProxy* only = nullptr;
    // Null entries are not counted. The pointer kept here is read only when the count is exactly
    // 1, so it is set by then.
    for (ObjectGraphicsProxy* item : qAsConst(alphaProxies)) {
        if (item) {
            ++targets;
            only = item;
        }
    }
    const QString who = targets == 1 ? only->name() : QString::number(targets) + QStringLiteral(" objects");
    // The undo commands made by applyAlpha must fall between this call and endUndoWithSelection to
    // belong to the same step.
    canvas->startUndoWithSelection(QStringLiteral("'") + who + QStringLiteral("' opacity changed"), false, false);
    applyAlpha(ratio, false);
    canvas->endUndoWithSelection(false, false, true);
}

void ObjectFormWidget::on_alphaSpinBox_editingFinished()
{
    on_alphaSlider_sliderReleased();
}

void ObjectFormWidget::createUndo(const QString& text, bool isResize)
{
    TransformControlItemGroup* box = transformBox();
    KelvaneCanvasScene* canvas = scene();
    QUndoStack* stack = canvas ? canvas->undoStack() : nullptr;
    KelxData* document = canvas ? canvas->model() : nullptr;
    // editingFinished also fires when a spin box merely loses the focus; infoHasChanged keeps that
    // from adding an empty undo step.
    if (!box || !box->primaryChild() || !stack || !infoHasChanged())
        return;
    const int count = box->childCount();
    ObjectGraphicsProxy* first = box->childSprite(0);
    const QString macro = count == 1 && first ? first->name() + QLatin1Char(' ') + text
                                              : QString::number(count) + QStringLiteral(" objects ") + text;
    UndoMacroGuard guard(stack, macro);
    // A macro undoes its commands in reverse order. Refresh and selection commands therefore stand
    // on both sides of the key changes, so that some run after them in either direction.
    stack->push(new RefreshTimelineCommand(document, false));
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    box->setBoxToChildren(true);
    for (int i = 0; i < box->childCount(); ++i) {
        ObjectGraphicsProxy* item = box->childSprite(i);
        EntityInstance* instance = item ? item->entityInstance() : nullptr;
        // Items without a timeline, an entity instance or a current key have nothing to be keyed
        // from and are passed over.
        TimelineKey* current = item && item->timeline() && instance ? item->actualCurrentKey(false) : nullptr;
        if (!current)
            continue;
        const DisplayInfo info = isResize ? scaledChildInfo(i) : box->childSpriteInfo(i);
        // The new key keeps the current key's file and tween and takes the new transform at the
        // instance's current time. A resize also keeps the key's stored entity info; other edits
        // take the item's current one.
        const TimelineKey key(current->fileInfo(), item->mappedInfo(info), current->tweenInfo(),
                              instance->currentTime(false), isResize ? current->entityInfo() : item->currentEntityInfo,
                              ValKey_DEPRECATED(), SkinInfo());
        item->timeline()->createUndoFromKey(key, canvas, false, false, false);
    }
    stack->push(new RefreshTimelineCommand(document, false));
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    EntityInstance* current = canvas->entityInstance(-1);
    if (MainlineKey* key = current ? current->mainlineKey(false) : nullptr)
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, key, false);
    else
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, false);
    stack->push(new RefreshTimelineCommand(document, true));
    // The macro is closed before the form is refreshed, so the refresh stays outside the undo
    // step.
    guard.close();
    box->refreshObjectForm();
}
