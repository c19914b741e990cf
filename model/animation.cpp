#include "model/animation.h"

#include <QAction>
#include <QDebug>
#include <QProgressDialog>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include "app/kelvanewindow.h"
#include "document/sharedfunctions.h"

#include <QSet>
#include <QUndoStack>

#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/animation/changeanimationcommand.h"
#include "document/commands/animation/changeanimationsnappingintervalcommand.h"
#include "document/commands/animation/changeexportboxcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/deleteobjectcommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/structure/deletetimelinecommand.h"
#include "document/kelxdata.h"
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/readnumbers.h"
#include "model/object.h"
#include "model/boneref.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/timeline.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "model/timelinekey.h"
#include "variables/keytimechangeinstructionset.h"


int Animation::currentAnimationId = 0;
int Animation::currentMainKeyId = 0;
int Animation::currentTimeKeyId = 0;

Animation::Animation(const QString& name, bool withFirstKey)
{
    init();
    animationName = name;
    if (withFirstKey)
        appendMainlineKey(new MainlineKey, 0, true, true, false);
    animationId = currentAnimationId++;
}

Animation::Animation(const Animation& other, bool keepId) : KelvaneModelItem(), animationId(-1)
{
    snapping = int(KelvaneSettings::lastSnappingInterval);
    if (!keepId)
        animationId = currentAnimationId++;
    setTo(other, true, keepId);
}

Animation::~Animation()
{
    clearAllLinksAndChildren();
    if (Entity* entity = parentEntity())
        entity->removeAnimation(row());
}

void Animation::init()
{
    clearAllLinksAndChildren();
    loopToMs = 0;
    looping = Looping;
    box = QRect();
    lengthMs = 1000;
    snapping = int(KelvaneSettings::lastSnappingInterval);
}

void Animation::clearAllLinksAndChildren()
{
    deleteEach(mainlineKeys);
    deleteEach(timelines);
    timelineIndexValid = false;
}

void Animation::removeChildItem(KelvaneModelItem* item)
{
    if (!item)
        return;
    if (MainlineKey* key = item->toMainlineKey()) {
        if (mainlineKeys.removeOne(key))
            key->setNewParentItem(nullptr);
    } else if (Timeline* line = item->toTimeline()) {
        if (timelines.removeOne(line)) {
            timelineIndexValid = false;
            line->setNewParentItem(nullptr);
        }
    }
}

int Animation::indexOfChild(const KelvaneModelItem* item) const
{
    if (!item)
        return -1;
    if (MainlineKey* key = item->toMainlineKey())
        return mainlineKeys.indexOf(key);
    if (Timeline* line = item->toTimeline())
        return timelines.indexOf(line);
    return -1;
}

void Animation::setTo(const Animation& other, bool copyName, bool copyId)
{
    if (this == &other)
        return;
    snapping = other.snapping;
    guides = other.guides;
    lines = other.lines;
    lengthMs = other.lengthMs;
    loopToMs = other.loopToMs;
    looping = other.looping;
    clearAllLinksAndChildren();
    if (copyName)
        animationName = other.animationName;
    // Copied verbatim: the source's keys are taken as they are, also two that share a time.
    for (MainlineKey* key : other.mainlineKeys) {
        if (!key)
            continue;
        MainlineKey* copy = new MainlineKey(*key);
        copy->setAppendFlag(key->appendFlag());
        mainlineKeys.append(copy);
        copy->setNewParentItem(this);
    }
    for (Timeline* line : other.timelines) {
        if (line)
            appendTimeline(new Timeline(*line), -1, true);
    }
    if (copyId)
        animationId = other.animationId;
}

MainlineKey* Animation::mainlineKey(int index) const
{
    return itemAt(mainlineKeys, index);
}

Timeline* Animation::timeline(int index) const
{
    return itemAt(timelines, index);
}

MainlineKey* Animation::mainlineKeyFromId(int id) const
{
    for (MainlineKey* key : mainlineKeys) {
        if (key && key->id() == id)
            return key;
    }
    return nullptr;
}

MainlineKey* Animation::mainlineKeyFromTime(int time, bool exactOnly) const
{
    const int t = time < 0 ? 0 : qMin(time, lengthMs);
    const int count = mainlineKeys.size();
    int low = 0;
    if (count >= 6) {
        int high = count;
        while (high - low > 2) {
            const int mid = midInt(low, high);
            MainlineKey* key = mainlineKeys.at(mid);
            const int keyTime = key ? key->currentTime() : -1;
            if (keyTime == t)
                return key;
            if (t > keyTime)
                low = mid;
            else
                high = mid;
        }
    }
    MainlineKey* before = nullptr;
    for (int i = low; i < count; ++i) {
        MainlineKey* key = mainlineKeys.at(i);
        if (!key)
            continue;
        const int keyTime = key->currentTime();
        if (keyTime == t)
            return key;
        if (keyTime > t)
            break;
        before = key;
    }
    if (exactOnly)
        return nullptr;
    if (before)
        return before;
    // The time lies before every key: the first one.
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            return key;
    }
    return nullptr;
}

int Animation::indexOfMainlineKey(const MainlineKey* key) const
{
    return mainlineKeys.indexOf(const_cast<MainlineKey*>(key));
}

Timeline* Animation::timelineFromObjectId(int objectId) const
{
    if (!timelineIndexValid) {
        timelinesByObjectId.clear();
        for (Timeline* line : timelines) {
            if (line && !timelinesByObjectId.contains(line->objectId()))
                timelinesByObjectId.insert(line->objectId(), line);
        }
        timelineIndexValid = true;
    }
    return timelinesByObjectId.value(objectId, nullptr);
}

Timeline* Animation::timelineFromObjectName(const QString& name) const
{
    for (Timeline* line : timelines) {
        if (!line)
            continue;
        Object* found = objectFromId(line->objectId());
        if (found && found->name() == name)
            return line;
    }
    return nullptr;
}

Object* Animation::objectFromId(int id) const
{
    Entity* entity = parentEntity();
    return entity ? entity->objectFromId(id) : nullptr;
}

TimelineKey* Animation::timelineKey(int timelineIndex, int keyIndex) const
{
    Timeline* line = timeline(timelineIndex);
    return line ? line->key(keyIndex) : nullptr;
}

Entity* Animation::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}

Address Animation::address()
{
    Entity* entity = parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{entity->id(), animationId}, this);
}

bool Animation::qualifiesForBoneAngleSetup()
{
    if (mainlineKeys.isEmpty())
        return false;
    for (MainlineKey* key : mainlineKeys) {
        if (!key)
            continue;
        bool found = false;
        for (int i = 0; i < key->boneRefCount() && !found; ++i) {
            ObjectRef* bone = key->boneRef(i);
            if (!bone || bone->name() != QLatin1String("bone_001"))
                continue;
            ObjectRef* root = bone->parentBoneRef();
            if (!root || root->parentBoneRef() || root->name() != QLatin1String("bone_000"))
                continue;
            const DisplayInfo info = root->displayInfo();
            found = std::fabs(info.x()) <= 1e-12 && std::fabs(info.y()) <= 1e-12;
        }
        if (!found)
            return false;
    }
    return true;
}

QVector<Timeline*> Animation::filteredTimelines(bool sprites, bool bones, bool skins, bool boxes, bool points,
                                                bool sounds, bool events, bool subEntities, bool selectedOnly)
{
    struct Group
    {
        bool (Timeline::*test)() const;
        bool shown;
        bool selectable;
    };
    const Group groups[] = {
        {&Timeline::isSprite, sprites, true},      {&Timeline::isBone, bones, true},
        {&Timeline::isSkin, skins, true},          {&Timeline::isBox, boxes, true},
        {&Timeline::isPoint, points, true},        {&Timeline::isSound, sounds, false},
        {&Timeline::isSubEntity, subEntities, false}, {&Timeline::isEvent, events, false},
    };
    QVector<Timeline*> shown;
    for (const Group& group : groups) {
        if (!group.shown)
            continue;
        for (Timeline* line : timelines) {
            if (!line || !(line->*group.test)())
                continue;
            if (selectedOnly && group.selectable && !line->isSelectedInScene())
                continue;
            shown.append(line);
        }
    }
    return shown;
}

int Animation::filteredTimelineCount(bool sprites, bool bones, bool skins, bool boxes, bool points, bool sounds,
                                     bool events, bool subEntities, bool selectedOnly)
{
    return filteredTimelines(sprites, bones, skins, boxes, points, sounds, events, subEntities, selectedOnly)
        .size();
}

Timeline* Animation::filteredTimeline(int index, bool sprites, bool bones, bool skins, bool boxes, bool points,
                                      bool sounds, bool events, bool subEntities, bool selectedOnly)
{
    return itemAt(filteredTimelines(sprites, bones, skins, boxes, points, sounds, events, subEntities,
                                    selectedOnly),
                  index);
}

int Animation::appendMainlineKey(MainlineKey* key, int time, bool sort, bool newId, bool appendFlag)
{
    // A key already listed here would be owned twice.
    if (!key || mainlineKeys.contains(key))
        return REFUSED;
    if (time != -1)
        key->setCurrentTime(time, true, false);
    for (MainlineKey* existing : mainlineKeys) {
        if (existing && existing->currentTime() == key->currentTime())
            return REFUSED;
    }
    mainlineKeys.append(key);
    int result = APPENDED;
    if (newId) {
        key->setId(currentMainKeyId++);
        result = key->id();
    }
    key->setAppendFlag(appendFlag);
    if (sort)
        sortMainlineKeysByTime(-1);
    key->setNewParentItem(this);
    return result;
}

void Animation::removeMainlineKey(MainlineKey* key)
{
    removeChildItem(key);
}

void Animation::deleteMainlineKey(MainlineKey* key, bool alsoTimelineKeys)
{
    if (!key)
        return;
    if (alsoTimelineKeys)
        deleteTimelineKeysForMainlineKey(key);
    removeChildItem(key);
    delete key;
}

void Animation::deleteMainlineKey(int index, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKey(index), alsoTimelineKeys);
}

void Animation::deleteMainlineKeyById(int id, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKeyFromId(id), alsoTimelineKeys);
}

void Animation::deleteMainlineKeyByTime(int time, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKeyFromTime(time, true), alsoTimelineKeys);
}

void Animation::deleteTimelineKeysForMainlineKey(MainlineKey* key)
{
    if (!key)
        return;
    const int time = key->currentTime();
    for (Timeline* line : QVector<Timeline*>(timelines)) {
        if (line)
            line->deleteKeyByTime(time);
    }
}

Timeline* Animation::appendTimeline(Timeline* timeline, int index, bool allowDuplicates)
{
    if (!timeline) {
        Timeline* empty = new Timeline;
        timelines.append(empty);
        timelineIndexValid = false;
        empty->setNewParentItem(this);
        ValueLineHolder::setValsToOwnerDefinitions(empty);
        return empty;
    }
    // A timeline already listed here keeps its place; listing it twice would own it twice.
    const bool listed = timelines.contains(timeline);
    Timeline* existing = allowDuplicates || listed ? nullptr : timelineFromObjectId(timeline->objectId());
    if (existing) {
        const int row = timelines.indexOf(existing);
        delete existing;
        timelines.insert(qMin(row, timelines.size()), timeline);
    } else if (!listed) {
        insertAt(timelines, timeline, index);
    }
    timelineIndexValid = false;
    timeline->setNewParentItem(this);
    for (int i = 0; i < timeline->keyCount(); ++i) {
        TimelineKey* key = timeline->key(i);
        if (!key)
            continue;
        if (MainlineKey* atTime = mainlineKeyFromTime(key->time(true), true))
            atTime->addChildTimelineKey(key);
    }
    ValueLineHolder::setValsToOwnerDefinitions(timeline);
    return timeline;
}

Timeline* Animation::appendObjectAsTimeline(Object* object)
{
    if (!object || timelineFromObjectId(object->id()))
        return nullptr;
    return appendTimeline(new Timeline(object->id()), -1, false);
}

void Animation::setTimelineToObject(int index, Object* object, bool appendIfMissing)
{
    if (!object)
        return;
    if (!timeline(index) && appendIfMissing && index == timelines.size())
        appendObjectAsTimeline(object);
    if (Timeline* line = timeline(index))
        line->setObjectId(object->id());
}

void Animation::setTimelineCount(int count)
{
    while (timelines.size() < count)
        appendTimeline(nullptr, -1, false);
}

void Animation::removeTimeline(Timeline* timeline)
{
    removeChildItem(timeline);
}

void Animation::deleteTimeline(int index)
{
    if (index < 0 || index >= timelines.size())
        return;
    Timeline* line = timelines.at(index);
    if (!line) {
        timelines.remove(index);
        timelineIndexValid = false;
        return;
    }
    const int objectId = line->objectId();
    for (MainlineKey* key : mainlineKeys) {
        if (!key)
            continue;
        for (int i = 0; i < key->refCount(); ++i) {
            ObjectRef* reference = key->ref(i);
            if (reference && reference->objectId() == objectId)
                reference->setObjectId(-1);
        }
    }
    delete line;
}

void Animation::clearKeys()
{
    while (!mainlineKeys.isEmpty())
        deleteMainlineKey(0, false);
    while (!timelines.isEmpty())
        deleteTimeline(0);
}

void Animation::appendMainKeysForOrphanTimeKeys(bool withUndo)
{
    KelxData* document = withUndo ? model() : nullptr;
    const bool undoable = document && document->undoStack();
    for (Timeline* line : timelines) {
        if (!line || line->isSound())
            continue;
        for (int k = 0; k < line->keyCount(); ++k) {
            TimelineKey* key = line->key(k);
            if (!key)
                continue;
            const int time = key->time(true);
            MainlineKey* atTime = mainlineKeyFromTime(time, true);
            if (!atTime) {
                if (undoable) {
                    document->pushUndo(new AppendMainlineKeyCommand(this, time));
                } else {
                    // With no mainline key at all there is nothing to copy: start from an empty key.
                    MainlineKey* inForce = mainlineKeyFromTime(time, false);
                    MainlineKey* copy = inForce ? new MainlineKey(*inForce) : new MainlineKey;
                    copy->setId(currentMainKeyId++);
                    copy->setCurrentTime(time, true, false);
                    if (appendMainlineKey(copy, time, true, false, false) == REFUSED)
                        delete copy;
                }
                atTime = mainlineKeyFromTime(time, true);
                if (!atTime)
                    continue;
            }
            atTime->addChildTimelineKey(key);
            if (!atTime->refFromTimeline(line, -1))
                atTime->appendRef(line, -1);
        }
    }
}

int Animation::sortMainlineKeysByTime(int tracked)
{
    int position = 1;
    while (position < mainlineKeys.size()) {
        MainlineKey* current = mainlineKeys.at(position);
        MainlineKey* previous = mainlineKeys.at(position - 1);
        if (current && previous && current->currentTime() < previous->currentTime()) {
            mainlineKeys.swapItemsAt(position, position - 1);
            if (tracked == position)
                tracked = position - 1;
            else if (tracked == position - 1)
                tracked = position;
            --position;
            if (position == 0)
                position = 1;
        } else {
            ++position;
        }
    }
    return tracked;
}

void Animation::sortTimelineKeysByTime(bool)
{
    for (Timeline* line : timelines) {
        if (line)
            line->sortKeysByTime(-1);
    }
}

void Animation::sortAllKeysByTime(bool flag)
{
    sortMainlineKeysByTime(-1);
    sortTimelineKeysByTime(flag);
}

void Animation::updateRefCurrentInfo(bool flag)
{
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            key->updateCurrentInfo(flag);
    }
}


void Animation::scrubSound(int time, int tolerance)
{
    for (Timeline* timeline : timelines) {
        if (timeline)
            timeline->scrubSound(time, tolerance);
    }
}

void Animation::stopSounds()
{
    for (Timeline* timeline : timelines) {
        if (timeline)
            timeline->stopSound();
    }
}

namespace {

// By list scan: mainlineKeyFromTime clamps to the length and bisects on a sorted list.
MainlineKey* mainlineKeyExactlyAt(const Animation& animation, int time)
{
    for (int i = 0; i < animation.mainlineKeyCount(); ++i) {
        MainlineKey* key = animation.mainlineKey(i);
        if (key && key->currentTime() == time)
            return key;
    }
    return nullptr;
}

// The timeline editor's rows: every kind shown, not only the selected.
Timeline* editorTimeline(Animation& animation, int row)
{
    return animation.filteredTimeline(row, true, true, true, true, true, true, true, true, false);
}

void recordAnimationChange(Animation* animation, Animation* before, const QString& text)
{
    KelxData* document = animation->model();
    QUndoStack* stack = document->undoStack();
    if (stack)
        stack->beginMacro(text);
    document->pushUndo(new ChangeAnimationCommand(before, animation, text));
    if (stack)
        stack->endMacro();
}

}

GuideLine* Animation::guideline(int index)
{
    if (index == -1)
        index = guides.size() - 1;
    if (index < 0 || index >= guides.size())
        return nullptr;
    return &guides[index];
}

void Animation::appendGuideLine(int position, bool vertical)
{
    guides.append(GuideLine(position, vertical));
}

void Animation::removeGuide(int index)
{
    if (index >= 0 && index < guides.size())
        guides.remove(index);
}

int Animation::guidelineAtPos(QPoint point, double tolerance) const
{
    for (int i = 0; i < guides.size(); ++i) {
        const GuideLine& guide = guides.at(i);
        const int coordinate = guide.vertical() ? point.x() : point.y();
        if (std::fabs(double(coordinate) - double(guide.position())) < tolerance)
            return i;
    }
    return -1;
}

void Animation::appendGuidelineCommand(QPointF scenePos, bool vertical)
{
    if (!model())
        return;
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    appendGuideLine(int(vertical ? scenePos.x() : scenePos.y()), vertical);
    recordAnimationChange(this, &before, QStringLiteral("guideline added"));
}

void Animation::deleteGuidelineCommand(int index)
{
    if (!model() || index < 0 || index >= guides.size())
        return;
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    removeGuide(index);
    recordAnimationChange(this, &before, QStringLiteral("guideline removed"));
}

void Animation::moveGuidelineCommand(QPointF scenePos, int index)
{
    if (!model() || index < 0 || index >= guides.size())
        return;
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    GuideLine& guide = guides[index];
    // Halves round up, also below zero.
    guide.setPosition(int(std::floor((guide.vertical() ? scenePos.x() : scenePos.y()) + 0.5)));
    recordAnimationChange(this, &before, QStringLiteral("guideline changed"));
}

void Animation::setExportBoxCommand(QRect exportBox)
{
    QUndoCommand* command = new ChangeExportBoxCommand(this, exportBox);
    if (KelxData* document = model())
        document->pushUndo(command);
    else
        KelvaneSettings::pushUndo(command);
}

void Animation::setSnappingIntervalCommand(int oldInterval, int newInterval)
{
    if (oldInterval == newInterval)
        return;
    QUndoCommand* command = new ChangeAnimationSnappingIntervalCommand(this, oldInterval, newInterval);
    if (KelxData* document = model())
        document->pushUndo(command);
    else
        KelvaneSettings::pushUndo(command);
}

void Animation::setLinesToMovedLinesCommand(KeyTimeChangeInstructionSet moves)
{
    Animation before(*this, true);

    const int lineCount = moves.lineCount();
    QVector<QVector<QPair<int, int> > > changes(lineCount);
    for (int line = 0; line < lineCount; ++line) {
        for (int k = 0; k < moves.keyCount(line); ++k)
            changes[line].append(qMakePair(moves.oldKeyTime(line, k), moves.newKeyTime(line, k)));
    }
    // Keys at the old time of a moved mainline key move with it, not by their own line.
    // The editor's mainline row sends its last pair apart; it is left out here.
    for (int k = 0; k + 1 < changes.value(0).size(); ++k) {
        const QPair<int, int>& main = changes.at(0).at(k);
        if (main.first == main.second)
            continue;
        for (int line = 1; line < lineCount; ++line) {
            for (QPair<int, int>& change : changes[line]) {
                if (change.first == main.first)
                    change.second = change.first;
            }
        }
    }

    // Every move is resolved against the keys as they stand before any of them is applied,
    // so a key moving onto the old place of another moved key does not delete it.
    QHash<MainlineKey*, int> mainMoves;
    QSet<int> mainTargets;
    for (const QPair<int, int>& change : changes.value(0)) {
        if (change.first == change.second || change.second < 0 || mainTargets.contains(change.second))
            continue;
        MainlineKey* key = mainlineKeyExactlyAt(*this, change.first);
        if (!key || mainMoves.contains(key))
            continue;
        mainMoves.insert(key, change.second);
        mainTargets.insert(change.second);
    }
    QSet<MainlineKey*> mainVictims;
    QSet<int> victimTimes;
    for (int target : mainTargets) {
        MainlineKey* atTarget = mainlineKeyExactlyAt(*this, target);
        if (atTarget && !mainMoves.contains(atTarget)) {
            mainVictims.insert(atTarget);
            victimTimes.insert(target);
        }
    }

    QHash<TimelineKey*, int> keyMoves;
    QHash<Timeline*, QSet<int> > keyTargets;
    for (int line = 1; line <= lineCount - 2; ++line) {
        Timeline* timeline = editorTimeline(*this, line - 1);
        if (!timeline)
            continue;
        for (const QPair<int, int>& change : changes.at(line)) {
            if (change.first == change.second || change.second < 0 || keyTargets[timeline].contains(change.second))
                continue;
            TimelineKey* key = timeline->actualKeyFromTime(change.first, true, true);
            if (!key || keyMoves.contains(key) || mainMoves.contains(key->mainKey()))
                continue;
            keyMoves.insert(key, change.second);
            keyTargets[timeline].insert(change.second);
        }
    }

    // Keys that go: those of a replaced mainline key, and unmoved ones where another key of
    // their timeline lands (a key moved on its own row wins over one moved with its mainline key).
    QVector<TimelineKey*> doomed;
    for (Timeline* timeline : timelines) {
        if (!timeline)
            continue;
        const QSet<int> ownTargets = keyTargets.value(timeline);
        QSet<int> mainlineTargets;
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            if (key && !keyMoves.contains(key) && mainMoves.contains(key->mainKey()))
                mainlineTargets.insert(mainMoves.value(key->mainKey()));
        }
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            if (!key || keyMoves.contains(key))
                continue;
            MainlineKey* linked = key->mainKey();
            if (mainMoves.contains(linked)) {
                if (ownTargets.contains(mainMoves.value(linked)))
                    doomed.append(key);
                continue;
            }
            const int time = key->time(true);
            if (mainVictims.contains(linked) || victimTimes.contains(time) || ownTargets.contains(time)
                || mainlineTargets.contains(time))
                doomed.append(key);
        }
    }
    for (TimelineKey* key : doomed) {
        if (Timeline* timeline = key->parentTimeline())
            timeline->removeKey(key, true);
    }
    for (MainlineKey* victim : mainVictims)
        deleteMainlineKey(victim, false);

    for (auto it = mainMoves.constBegin(); it != mainMoves.constEnd(); ++it)
        it.key()->setCurrentTime(it.value(), true, true);
    sortMainlineKeysByTime(-1);
    for (auto it = keyMoves.constBegin(); it != keyMoves.constEnd(); ++it) {
        it.key()->removeLink();
        it.key()->setStoredTime(it.value());
    }

    sortAllKeysByTime(false);
    appendMainKeysForOrphanTimeKeys(false);

    if (KelxData* document = model())
        document->pushUndo(new ChangeAnimationCommand(&before, this, QString()));
}

void Animation::deleteTimelineRefsCommand(Timeline* timeline)
{
    KelxData* document = model();
    if (!timeline || !document)
        return;
    for (int m = 0; m < mainlineKeys.size(); ++m) {
        MainlineKey* key = mainlineKeys.at(m);
        if (!key)
            continue;
        key->updateCurrentInfo(true);
        int r = 0;
        while (r < key->refCount()) {
            ObjectRef* ref = key->ref(r);
            if (!ref || ref->timeline() != timeline) {
                ++r;
                continue;
            }
            int c = 0;
            while (c < ref->boneChildCount()) {
                ObjectRef* child = ref->boneChild(c);
                if (!child) {
                    ++c;
                    continue;
                }
                const int before = ref->boneChildCount();
                // The old parent's world transform keeps the child where it stands.
                document->pushUndo(new ChangeParentingCommand(*key, KelvaneSettings::mainScene, child,
                                                              ref->currentInfo(), true));
                // A child that could not be detached is stepped over.
                if (ref->boneChildCount() >= before)
                    ++c;
            }
            if (ObjectRef* parentRef = ref->parentBoneRef())
                document->pushUndo(new ChangeParentingCommand(*key, KelvaneSettings::mainScene, ref,
                                                              parentRef->currentInfo(), true));
            const int countBefore = key->refCount();
            document->pushUndo(new DeleteRefCommand(ref));
            if (key->refCount() >= countBefore)
                ++r;
        }
    }
}

MainlineKey* Animation::createUndoAndReturnMainlineKeyAtTime(int time)
{
    const int clamped = time < 0 ? 0 : qMin(time, lengthMs);
    if (MainlineKey* existing = mainlineKeyFromTime(clamped, true))
        return existing;
    if (KelxData* document = model())
        document->pushUndo(new AppendMainlineKeyCommand(this, clamped));
    return mainlineKeyFromTime(clamped, false);
}

void Animation::resizeObjectAndMaintainUnmappedSize(int objectId, QPointF factor, bool withUndo)
{
    const double fx = factor.x();
    const double fy = factor.y();
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx == 0.0 || fy == 0.0)
        return;
    Timeline* timeline = timelineFromObjectId(objectId);
    if (!timeline)
        return;
    KelxData* document = withUndo ? model() : nullptr;

    auto setTransform = [&](TimelineKey* key, const DisplayInfo& info) {
        if (document)
            document->pushUndo(new TimeKeyDisplayInfoChangeCommand(*key, info, false));
        else
            key->displayInfo() = info;
    };
    auto setMesh = [&](TimelineKey* key, const SkinInfo& skin) {
        if (document)
            document->pushUndo(new TimelineKeySkinInfoChangeCommand(*key, skin, false));
        else
            key->skinInfo() = skin;
    };

    // A child key shared by several of the object's keys shrinks once.
    QSet<TimelineKey*> shrunk;
    QSet<QPair<TimelineKey*, int> > shrunkSegments;
    QVector<TimelineKey*> keys;
    for (int k = 0; k < timeline->keyCount(); ++k)
        keys.append(timeline->key(k));
    for (TimelineKey* key : keys) {
        if (!key)
            continue;
        DisplayInfo grown = key->displayInfo();
        grown.setScaleX(grown.scaleX() * fx);
        grown.setScaleY(grown.scaleY() * fy);
        setTransform(key, grown);

        ObjectRef* ref = key->ref();
        if (!ref)
            continue;
        for (int c = 0; c < ref->boneChildCount(); ++c) {
            ObjectRef* child = ref->boneChild(c);
            TimelineKey* childKey = child ? child->timelineKey(true, false, false) : nullptr;
            if (!childKey)
                continue;
            if (!child->isSkinFragment()) {
                if (shrunk.contains(childKey))
                    continue;
                shrunk.insert(childKey);
                DisplayInfo info = childKey->displayInfo();
                info.setX(info.x() / fx);
                info.setScaleX(info.scaleX() / fx);
                info.setY(info.y() / fy);
                info.setScaleY(info.scaleY() / fy);
                setTransform(childKey, info);
                continue;
            }
            const int segment = child->segmentIndex();
            SkinInfo skin = childKey->skinInfo();
            if (segment < 0 || segment >= skin.segments.size()
                || shrunkSegments.contains(qMakePair(childKey, segment)))
                continue;
            shrunkSegments.insert(qMakePair(childKey, segment));
            const int firstColumn = skin.segments.at(segment).isSpline() ? 0 : 1;
            for (int column = firstColumn; column < skin.segXSize(segment); ++column) {
                for (int row = 0; row < skin.segYSize(segment); ++row) {
                    Vert* vert = skin.vert(segment, column, row);
                    if (vert)
                        skin.setVertXY(segment, column, row, vert->x / fx, vert->y / fy, false);
                }
            }
            setMesh(childKey, skin);
        }
    }
}

namespace {

// Pushes onto the document's stack; a document without one, or no document,
// gets the change at once.
void runOrPush(KelxData* document, QUndoCommand* command)
{
    if (document && document->undoStack()) {
        document->pushUndo(command);
        return;
    }
    command->redo();
    delete command;
}

}

void Animation::deleteTimelineCommand(int index)
{
    Timeline* line = timeline(index);
    if (!line)
        return;
    Object* object = line->object();
    const int objectId = object ? object->id() : -1;
    const QString objectName = object ? object->name() : QString();
    deleteTimelineRefsCommand(line);
    KelxData* document = model();
    runOrPush(document, new DeleteTimelineCommand(line));

    Entity* entity = parentEntity();
    if (!entity || objectId < 0)
        return;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* other = entity->animation(a);
        if (other && other != this && other->timelineFromObjectId(objectId))
            return;
    }
    // Deleting a reference may have taken the object with it; look it up again.
    Object* still = entity->objectFromId(objectId);
    if (still && still->name() == objectName)
        runOrPush(document, new DeleteObjectCommand(still));
}

void Animation::deleteEmptyTimelines(bool withRefs)
{
    KelxData* document = model();
    KelvaneCanvasScene* scene = document ? document->scene() : nullptr;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    int t = 0;
    while (t < timelines.size()) {
        Timeline* line = timelines.at(t);
        if (!line || line->keyCount() > 0) {
            ++t;
            continue;
        }
        Object* object = line->object();
        if (withRefs && instance && object) {
            const int objectId = object->id();
            const bool skin = object->isSkin();
            const int remembered = instance->currentTime(false);
            for (int m = 0; m < mainlineKeys.size(); ++m) {
                MainlineKey* key = mainlineKeys.at(m);
                if (!key)
                    continue;
                instance->setCurrentTime(key->currentTime());
                key->updateCurrentInfo(true);
                if (ObjectRef* ref = key->refFromId(objectId, -1)) {
                    if (ObjectRef* parentRef = ref->parentBoneRef())
                        runOrPush(document, new ChangeParentingCommand(*key, scene, ref, parentRef->currentInfo(), true));
                    int c = 0;
                    while (c < ref->boneChildCount()) {
                        ObjectRef* child = ref->boneChild(c);
                        if (!child) {
                            ++c;
                            continue;
                        }
                        const int before = ref->boneChildCount();
                        child->createUndo(-1);
                        runOrPush(document, new ChangeParentingCommand(*key, scene, child, ref->currentInfo(), true));
                        if (ref->boneChildCount() >= before)
                            ++c;
                    }
                    ref->createUndosForSelfAndDescendants();
                    runOrPush(document, new DeleteRefCommand(ref));
                }
                for (int segment = 0; skin; ++segment) {
                    ObjectRef* fragment = key->refFromId(objectId, segment);
                    if (!fragment)
                        break;
                    runOrPush(document, new DeleteRefCommand(fragment));
                }
            }
            instance->setCurrentTime(remembered);
        }
        const int before = timelines.size();
        if (line->object())
            runOrPush(document, new DeleteTimelineCommand(line));
        // The next timeline has moved into this row only when one went.
        if (timelines.size() == before)
            ++t;
    }
}
