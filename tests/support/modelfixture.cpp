/*
 * Builds a small document in code, so that a test can start from a known model. The constructor
 * makes the entity and animation that the helpers then add to; objects go to the entity, while
 * mainline keys and timelines go to the animation. References and timeline keys both reach their
 * timeline through timelineOf(), so for one object they share the same one. The free functions
 * build, compare and print transforms and list undo steps.
 */
#include "support/modelfixture.h"

#include <QBuffer>
#include <QUndoStack>
#include <cmath>

#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

ModelFixture::ModelFixture(QUndoStack* undoStack, int length, bool looping) : document(undoStack)
{
    entity = new Entity;
    document.appendEntity(entity, -1);
    animation = new Animation("anim", false);
    animation->setLength(length);
    animation->setLoopingType(looping ? Animation::Looping : Animation::NotLooping);
    entity->appendAnimation(animation);
}

Object* ModelFixture::addObject(const QString& name, ObjectType type)
{
    Object* object = new Object(name, type);
    entity->appendObject(object, -1, true);
    return object;
}

MainlineKey* ModelFixture::addMainlineKey(int time)
{
    MainlineKey* key = new MainlineKey;
    animation->appendMainlineKey(key, time, true, true, false);
    return key;
}

Timeline* ModelFixture::timelineOf(Object* object)
{
    // Looked up by the object's id first, so repeated calls do not add a second timeline.
    if (Timeline* existing = animation->timelineFromObjectId(object->id()))
        return existing;
    return animation->appendObjectAsTimeline(object);
}

ObjectRef* ModelFixture::addRef(MainlineKey* key, Object* object, Object* parentBone)
{
    ObjectRef* ref = key->appendRef(timelineOf(object), -1);
    // The parent is set only once the reference exists, and parentBone must have its own reference
    // in the key if the link is to mean anything there.
    if (ref && parentBone)
        ref->setParentId(parentBone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    return ref;
}

TimelineKey* ModelFixture::addKey(Object* object, int time, const DisplayInfo& info)
{
    TimelineKey* key = new TimelineKey(info, time);
    timelineOf(object)->appendTimelineKey(key, true, true);
    return key;
}

void ModelFixture::addBoneChain(MainlineKey* key, int count, const DisplayInfo& info)
{
    QVector<Object*> bones;
    QVector<ObjectRef*> refs;
    // All bones are first added as roots with a key at time 0, and linked only afterwards. A count
    // of zero adds nothing.
    for (int i = 0; i < count; ++i) {
        bones.append(addObject(QStringLiteral("b%1").arg(i), BoneObjectType));
        refs.append(addRef(key, bones.last(), nullptr));
        addKey(bones.last(), 0, info);
    }
    // Linked from the tip up: each link's check for a loop then finds a parent without one.
    for (int i = count - 1; i > 0; --i) {
        if (refs.at(i))
            refs.at(i)->setParentId(bones.at(i - 1)->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    }
}

QByteArray ModelFixture::saved()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    document.saveFileAsJson(&buffer, nullptr, nullptr, nullptr);
    return buffer.data();
}

QStringList undoTexts(const QUndoStack& stack)
{
    QStringList texts;
    for (int i = 0; i < stack.count(); ++i)
        texts << stack.text(i);
    return texts;
}

DisplayInfo transform(double x, double y, double angle, double scaleX, double scaleY)
{
    DisplayInfo info;
    info.setX(x);
    info.setY(y);
    info.setAngle(angle);
    info.setScaleX(scaleX);
    info.setScaleY(scaleY);
    return info;
}

bool sameTransform(const DisplayInfo& a, const DisplayInfo& b)
{
    const double tolerance = 1e-9;
    // Whole turns are taken out, then the shorter way round is compared below: 350 and -10 differ
    // by 360, which leaves 0 and matches, while 0 and 359 leave 359, whose shorter way is 1, and
    // do not.
    const double turn = std::fmod(std::fabs(a.angle() - b.angle()), 360.0);
    return std::fabs(a.x() - b.x()) < tolerance && std::fabs(a.y() - b.y()) < tolerance
        && std::fmin(turn, 360.0 - turn) < tolerance && std::fabs(a.scaleX() - b.scaleX()) < tolerance
        && std::fabs(a.scaleY() - b.scaleY()) < tolerance;
}

QString describe(const DisplayInfo& info)
{
    return QStringLiteral("(x %1, y %2, angle %3, scale %4 %5)")
        .arg(info.x())
        .arg(info.y())
        .arg(info.angle())
        .arg(info.scaleX())
        .arg(info.scaleY());
}
