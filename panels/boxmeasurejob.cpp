/*
 * Measures export boxes by posing animations on the canvas's one instance and uniting the item
 * bounds of the poses. begin() notes the animation and time on show, work() then takes one pose a
 * call and moves on through nextAnimation(), and giveBack() restores what was shown, at the normal
 * end as well as on abandon(). The running box carries over from one animation to the next, so
 * their order matters where one has no frames.
 */
#include "panels/boxmeasurejob.h"

#include <QCoreApplication>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"

namespace {

void poseAt(EntityInstance* instance, int ms)
{
    instance->setCurrentTime(ms, false, false, false, false, KelvaneSettings::updateStamp());
}

}

int BoxMeasureJob::clampedEdge(double value)
{
    // Two edges at opposite limits lie 1300000000 apart, which an int still holds, so the width
    // does not overflow before padding is added.
    const double limit = 650000000.0;
    if (!std::isfinite(value))
        return 0;
    return int(qBound(-limit, value, limit));
}

BoxMeasureJob::BoxMeasureJob(const QVector<AddressWrapper>& measuredAnimations, int frameStep, int boxPadding,
                             const QRect& before, QObject* parent)
    : LongJob(QCoreApplication::translate("BoxMeasureJob", "Updating Box To Animation"), parent),
      animations(measuredAnimations), box(before), step(qMax(1, frameStep)), padding(boxPadding)
{
    measured.resize(animations.size());
    for (const AddressWrapper& address : animations) {
        // Rounds up: length 100 at step 30 counts (100 + 29) / 30 = 4 poses, at 0, 30, 60 and 90.
        if (Animation* animation = address.isEmpty() ? nullptr : address->animation())
            total += (qMax(0, animation->length()) + step - 1) / step;
    }
}

BoxMeasureJob::~BoxMeasureJob()
{
    // Virtual calls made from here still reach this class's abandon(); from the base destructor
    // they no longer would.
    cancel();
}

QRect BoxMeasureJob::boxAround(const QRectF& united, int padding)
{
    return QRect(QPoint(clampedEdge(std::floor(united.x())) - padding, clampedEdge(std::floor(united.y())) - padding),
                 QPoint(clampedEdge(std::ceil(united.x() + united.width())) + padding,
                        clampedEdge(std::ceil(united.y() + united.height())) + padding));
}

void BoxMeasureJob::begin()
{
    EntityInstance* instance = EditorContext::mainInstance();
    if (!instance || !EditorContext::mainScene) {
        failWith(QCoreApplication::translate("BoxMeasureJob", "There is no canvas to measure the animations on."));
        return;
    }
    if (Animation* animation = instance->animation())
        shown = animation->address();
    shownTime = instance->currentTime(false);
    posed = true;
    setProgress(0, qMax(1, total));
    LongJob::begin();
}

bool BoxMeasureJob::nextAnimation()
{
    EntityInstance* instance = EditorContext::mainInstance();
    // Entries whose animation has gone are passed over, and their place in measured stays a null
    // box.
    while (++index < animations.size()) {
        Animation* animation = animations.at(index).isEmpty() ? nullptr : animations.at(index)->animation();
        if (!animation || !instance)
            continue;
        if (instance->animation() != animation)
            instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
        united = QRectF();
        time = 0;
        length = animation->length();
        return true;
    }
    return false;
}

bool BoxMeasureJob::work()
{
    EntityInstance* instance = EditorContext::mainInstance();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!instance || !scene) {
        failWith(QCoreApplication::translate("BoxMeasureJob", "The canvas went while the animations were measured."));
        return false;
    }
    // True before the first animation and after the last pose of one. With length 0 the next call
    // finds 0 >= 0 and stores box as the animation before left it.
    if (index < 0 || time >= length) {
        if (index >= 0)
            measured[index] = box;
        if (!nextAnimation()) {
            giveBack();
            return false;
        }
        if (length <= 0)
            return true;
    }
    poseAt(instance, time);
    united = united.united(scene->kelvaneItemsBoundingRect(true));
    box = boxAround(united, padding);
    time += step;
    setProgress(++done, qMax(1, total));
    emit grown(box);
    return true;
}

void BoxMeasureJob::abandon()
{
    giveBack();
}

void BoxMeasureJob::giveBack()
{
    if (!posed)
        return;
    // Cleared first, so a second call leaves the canvas alone.
    posed = false;
    EntityInstance* instance = EditorContext::mainInstance();
    if (!instance)
        return;
    Animation* animation = shown.isEmpty() ? nullptr : shown->animation();
    if (animation && instance->animation() != animation)
        instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    poseAt(instance, shownTime);
}
