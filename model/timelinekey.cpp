#include "model/timelinekey.h"

#include "document/file.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"

TimelineKey::TimelineKey() : keyId(Animation::currentTimeKeyId++) {}

TimelineKey::TimelineKey(const EntityInfo& entityInfo, const DisplayInfo& info, const TweenInfo& curve, int time)
    : info(info), curve(curve), subEntity(entityInfo), stored(time), keyId(Animation::currentTimeKeyId++)
{
}

TimelineKey::TimelineKey(const DisplayInfo& info, int time)
    : info(info), stored(time), keyId(Animation::currentTimeKeyId++)
{
}

TimelineKey::TimelineKey(const FileInfo& file, const DisplayInfo& info, const TweenInfo& curve, int time,
                         const EntityInfo& entityInfo, const ValKey_DEPRECATED&, const SkinInfo& skin)
    : file(file), info(info), curve(curve), skin(skin), subEntity(entityInfo), stored(time),
      keyId(Animation::currentTimeKeyId++)
{
}

TimelineKey::TimelineKey(const TimelineKey& other) : KelvaneModelItem(), keyId(other.keyId)
{
    copyPayloads(other);
    stored = other.timeConst(true);
}

TimelineKey::TimelineKey(const TimelineKey& other, int time) : KelvaneModelItem(), keyId(other.keyId)
{
    copyPayloads(other);
    stored = time;
}

TimelineKey::TimelineKey(TimelineKey& a, TimelineKey& b, int time, MainlineKey* mainKey, bool flag,
                         QStandardItem*)
    : keyId(-1)
{
    blend(a, b, a.time(true), b.time(true), time, mainKey, flag);
}

TimelineKey::TimelineKey(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, bool flag,
                         QStandardItem*)
    : keyId(-1)
{
    blend(a, b, timeA, timeB, time, nullptr, flag);
}

TimelineKey::~TimelineKey()
{
    clearAllLinksAndChildren();
    if (Timeline* timeline = parentTimeline())
        timeline->removeKey(this, false);
}

TimelineKey& TimelineKey::operator=(const TimelineKey& other)
{
    if (this != &other) {
        copyPayloads(other);
        keyId = other.keyId;
        stored = other.timeConst(true);
    }
    return *this;
}

void TimelineKey::copyPayloads(const TimelineKey& other)
{
    file = other.file;
    info = other.info;
    curve = other.curve;
    sound = other.sound;
    skin = other.skin;
    subEntity = other.subEntity;
}

void TimelineKey::blend(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, MainlineKey* mainKey,
                        bool flag)
{
    if (time == timeA) {
        *this = a;
        return;
    }
    keyId = Animation::currentTimeKeyId++;
    stored = time;
    curve = a.curve;

    const double fraction = timeB == timeA ? 0.0 : double(time - timeA) / double(timeB - timeA);
    const double eased = curve.trueT(fraction);

    ObjectRef* refA = a.ref();
    ObjectRef* refB = refA ? b.ref() : nullptr;
    if (refA && refB)
        info = DisplayInfo(a.info, refA->dynamicBInfo(refB, false, mainKey, flag), eased);
    else
        info = DisplayInfo(a.info, b.info, eased);

    if (a.subEntAnimation())
        subEntity = EntityInfo(a.subEntity, b.subEntity, eased);
    skin = SkinInfo(a.skin, b.skin, eased);
    sound = SoundInfo(a.sound, b.sound, eased);
    file = a.file;
}

void TimelineKey::clearAllLinksAndChildren()
{
    MainlineKey* linked = mainKey();
    if (!linked)
        return;
    mainlineKeyAddress->invalidate();
    linked->removeLink(this);
}

void TimelineKey::removeLink(KelvaneModelItem* item)
{
    MainlineKey* key = item ? item->toMainlineKey() : nullptr;
    if (!key || key != mainKey())
        return;
    mainlineKeyAddress->invalidate();
    key->removeLink(this);
}

void TimelineKey::addLink(KelvaneModelItem* item)
{
    if (!item)
        return;
    MainlineKey* target = item->toMainlineKey();
    MainlineKey* current = mainKey();
    if (current == target)
        return;
    if (current) {
        mainlineKeyAddress->invalidate();
        current->removeLink(this);
    }
    if (target) {
        *mainlineKeyAddress = target->address();
        target->addLink(this);
    }
}

int TimelineKey::time(bool useStored)
{
    if (MainlineKey* linked = mainKey()) {
        stored = linked->currentTime();
        return stored;
    }
    return useStored ? stored : NO_TIME;
}

int TimelineKey::timeConst(bool useStored) const
{
    if (MainlineKey* linked = mainKeyConst())
        return linked->currentTime();
    return useStored ? stored : NO_TIME;
}

MainlineKey* TimelineKey::mainKey()
{
    return mainlineKeyAddress.isEmpty() ? nullptr : mainlineKeyAddress->mainlineKey();
}

MainlineKey* TimelineKey::mainKeyConst() const
{
    return mainlineKeyAddress.isEmpty() ? nullptr : mainlineKeyAddress->mainlineKeyConst();
}

int TimelineKey::mainKeyId()
{
    MainlineKey* linked = mainKey();
    return linked ? linked->id() : -1;
}

MainlineKey* TimelineKey::associatedMainlineKey(bool exact)
{
    Animation* animation = parentAnimation();
    return animation ? animation->mainlineKeyFromTime(time(true), exact) : nullptr;
}

MainlineKey* TimelineKey::addMainKeyLink()
{
    Animation* animation = parentAnimation();
    if (!animation)
        return nullptr;
    MainlineKey* linked = mainKey();
    if (linked && linked->parentAnimation() == animation)
        return linked;
    MainlineKey* atTime = animation->mainlineKeyFromTime(time(true), true);
    if (!atTime)
        return nullptr;
    addLink(atTime);
    return mainKey();
}

void TimelineKey::removeLink()
{
    if (MainlineKey* linked = mainKey())
        linked->removeLink(this);
    mainlineKeyAddress->invalidate();
}

Timeline* TimelineKey::parentTimeline() const
{
    return parent() ? parent()->toTimeline() : nullptr;
}

Animation* TimelineKey::parentAnimation() const
{
    Timeline* timeline = parentTimeline();
    return timeline ? timeline->parentAnimation() : nullptr;
}

Object* TimelineKey::object() const
{
    Timeline* timeline = parentTimeline();
    return timeline ? timeline->object() : nullptr;
}

ObjectRef* TimelineKey::ref()
{
    MainlineKey* linked = mainKey();
    if (!linked || !parentAnimation())
        return nullptr;
    return linked->refFromTimeline(parentTimeline(), -1);
}

ObjectRef* TimelineKey::parentRef()
{
    ObjectRef* own = ref();
    return own ? own->parentBoneRef() : nullptr;
}

void TimelineKey::defaultPivotWithLockedPosition(bool useStoredPivot, const DisplayInfo& parent)
{
    File* imageFile = file.file(false);
    if (!imageFile)
        return;
    info.changePivotWithLockedPosition(imageFile->defaultPivotX(), imageFile->defaultPivotY(),
                                       file.pixmap(false), useStoredPivot, parent, false);
}

Address TimelineKey::address()
{
    Timeline* timeline = parentTimeline();
    Animation* animation = timeline ? timeline->parentAnimation() : nullptr;
    if (!animation)
        return Address(model(), QVector<int>(), this);
    Entity* entity = animation->parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{entity->id(), animation->id(), timeline->objectId(), row()}, this);
}

bool TimelineKey::keyIsMandatory()
{
    ObjectRef* own = ref();
    return own && own->timelineKeyIsMandatory(false, nullptr, false);
}
