#include "variables/valuelineholder.h"

#include <algorithm>
#include <memory>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "variables/editvaluelineholdercommand.h"
#include "variables/keytimechangeinstructionset.h"
#include "variables/valinfocollection.h"
#include "variables/variableundo.h"

namespace {

const char* const KEY_SET_TEXT = "key set";
const char* const KEY_DELETED_TEXT = "key deleted";

template <typename L>
int indexOfLineId(const QVector<L>& lines, int id)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).id() == id)
            return i;
    }
    return -1;
}

// The line at a running index of a holder, const or not.
template <typename Line, typename Holder>
Line* lineAtIndex(Holder& holder, int index, bool withCluster, bool withTag)
{
    if (index < 0)
        return nullptr;
    if (withCluster) {
        if (index == 0)
            return &holder.clusterLine;
        --index;
    }
    if (index < holder.stringLines.size())
        return &holder.stringLines[index];
    index -= holder.stringLines.size();
    if (index < holder.intLines.size())
        return &holder.intLines[index];
    index -= holder.intLines.size();
    if (index < holder.floatLines.size())
        return &holder.floatLines[index];
    index -= holder.floatLines.size();
    if (withTag && index == 0)
        return &holder.tagLine;
    return nullptr;
}

template <typename Line, typename Holder>
Line* lineWithId(Holder& holder, const LineId& id)
{
    int index = -1;
    switch (id.type) {
    case VAR_TAG:
        return &holder.tagLine;
    case VAR_STRING:
        index = indexOfLineId(holder.stringLines, id.id);
        return index >= 0 ? &holder.stringLines[index] : nullptr;
    case VAR_INT:
        index = indexOfLineId(holder.intLines, id.id);
        return index >= 0 ? &holder.intLines[index] : nullptr;
    case VAR_FLOAT:
        index = indexOfLineId(holder.floatLines, id.id);
        return index >= 0 ? &holder.floatLines[index] : nullptr;
    case VAR_ANY:
        if ((index = indexOfLineId(holder.stringLines, id.id)) >= 0)
            return &holder.stringLines[index];
        if ((index = indexOfLineId(holder.intLines, id.id)) >= 0)
            return &holder.intLines[index];
        if ((index = indexOfLineId(holder.floatLines, id.id)) >= 0)
            return &holder.floatLines[index];
        return nullptr;
    default:
        return nullptr;
    }
}

// The uids of the definitions, each once.
QVector<int> uniqueUids(const QVector<ValInfo>& definitions)
{
    QVector<int> uids;
    for (const ValInfo& info : definitions) {
        if (!uids.contains(info.uid()))
            uids.append(info.uid());
    }
    return uids;
}

template <typename L>
void refitLines(QVector<L>& lines, const QVector<int>& uids, ValueLineHolder* holder)
{
    for (int i = 0; i < uids.size(); ++i) {
        const int uid = uids.at(i);
        if (i >= lines.size()) {
            lines.append(L(uid));
            continue;
        }
        if (lines.at(i).id() == uid)
            continue;
        int found = -1;
        for (int j = i + 1; j < lines.size() && found < 0; ++j) {
            if (lines.at(j).id() == uid)
                found = j;
        }
        const L moved = found >= 0 ? lines.at(found) : L(uid);
        if (found >= 0)
            lines.remove(found);
        lines.insert(i, moved);
    }
    while (lines.size() > uids.size()) {
        const LineId gone(lines.last());
        lines.removeLast();
        if (indexOfLineId(lines, gone.id) < 0)
            holder->clusterLine.deleteReferencesToLine(gone, holder);
    }
}

bool ownerReady(Animation* animation)
{
    return animation;
}

bool ownerReady(Timeline* timeline)
{
    return timeline && timeline->parentAnimation();
}

}

int ValueLineHolder::stringIndexFromId(int id) const
{
    return indexOfLineId(stringLines, id);
}

int ValueLineHolder::intIndexFromId(int id) const
{
    return indexOfLineId(intLines, id);
}

int ValueLineHolder::floatIndexFromId(int id) const
{
    return indexOfLineId(floatLines, id);
}

int ValueLineHolder::valLineCount(bool withCluster, bool withTag) const
{
    return stringLines.size() + intLines.size() + floatLines.size() + (withCluster ? 1 : 0) + (withTag ? 1 : 0);
}

ValLine* ValueLineHolder::line(int index, bool withCluster, bool withTag)
{
    return lineAtIndex<ValLine>(*this, index, withCluster, withTag);
}

const ValLine* ValueLineHolder::line(int index, bool withCluster, bool withTag) const
{
    return lineAtIndex<const ValLine>(*this, index, withCluster, withTag);
}

LineId ValueLineHolder::lineIdFromIndex(int index, bool withCluster, bool withTag) const
{
    const ValLine* found = line(index, withCluster, withTag);
    return found ? LineId(*found) : LineId();
}

ValLine* ValueLineHolder::line(LineId& id)
{
    return lineWithId<ValLine>(*this, id);
}

const ValLine* ValueLineHolder::line(const LineId& id) const
{
    return lineWithId<const ValLine>(*this, id);
}

ValKey* ValueLineHolder::key(const LineTimeId& id)
{
    LineId lookup = id.lineId();
    ValLine* found = line(lookup);
    return found ? found->keyFromExactTime(id.time) : nullptr;
}

const ValKey* ValueLineHolder::key(const LineTimeId& id) const
{
    const ValLine* found = line(id.lineId());
    return found ? found->keyFromExactTime(id.time) : nullptr;
}

QVariant ValueLineHolder::valueFromTime(const LineTimeId& id) const
{
    const ValKey* found = key(id);
    return found ? found->valAsVariant() : QVariant();
}

QVariant ValueLineHolder::valueFromTime(const LineId& id, int time) const
{
    return valueFromTime(LineTimeId(id, time));
}

TagState ValueLineHolder::tagStateFromTime(int time, bool looping) const
{
    return tagLine.valFromTime(time, looping);
}

bool ValueLineHolder::anyValLinesHaveKeys() const
{
    const int count = valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        if (line(i, false, true)->keyCount() > 0)
            return true;
    }
    return false;
}

int ValueLineHolder::earliestTime() const
{
    int earliest = NO_KEY_TIME;
    const int count = valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        const ValLine* candidate = line(i, false, true);
        if (candidate->keyCount() > 0)
            earliest = std::min(earliest, candidate->valKey(0)->time());
    }
    return earliest;
}

void ValueLineHolder::syncCluster(const ValLine* line, int time, int length)
{
    const LineId own(*line);
    if (line->indexFromExactTime(time) >= 0)
        clusterLine.addKeyToCluster(own, time, length, this);
    else
        clusterLine.deleteKeyFromCluster(LineTimeId(own, time), this);
}

void ValueLineHolder::setKey(const LineId& id, const ValKey* key, int length)
{
    if (!key || key->time() < 0 || key->time() > length)
        return;
    LineId lookup(id.type, id.id);
    ValLine* target = line(lookup);
    if (!target)
        return;
    // A key set again under its uid leaves its old time.
    const int earlier = target->indexFromId(key->uid());
    const int earlierTime = earlier >= 0 ? target->valKey(earlier)->time() : -1;
    target->setKey(key, this, length);
    if (earlier >= 0 && earlierTime != key->time())
        syncCluster(target, earlierTime, length);
    syncCluster(target, key->time(), length);
}

void ValueLineHolder::deleteKey(const LineTimeId& id)
{
    LineId lookup = id.lineId();
    ValLine* target = line(lookup);
    if (!target)
        return;
    target->deleteKey(target->indexFromExactTime(id.time), this);
    clusterLine.deleteKeyFromCluster(LineTimeId(LineId(*target), id.time), this);
}

void ValueLineHolder::offsetAllKeys(int offset)
{
    const int count = valLineCount(true, true);
    for (int i = 0; i < count; ++i)
        line(i, true, true)->offsetAllKeys(offset);
}

void ValueLineHolder::clearAllKeys(Timeline* timeline)
{
    const int count = valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        while (line(i, false, true)->keyCount() > 0) {
            const ValLine* current = line(i, false, true);
            const int keysBefore = current->keyCount();
            const LineTimeId id(LineId(*current), current->valKey(0)->time());
            if (timeline)
                deleteKeyCommand(id, timeline);
            else
                deleteKey(id);
            if (line(i, false, true)->keyCount() == keysBefore) {
                // A line that its id does not find (a repeated id).
                line(i, false, true)->deleteKey(0, this);
                clusterLine.deleteKeyFromCluster(id, this);
            }
        }
    }
    if (!timeline)
        clusterLine.clearAllClusters(this);
}

void ValueLineHolder::setValsToCollection(const ValInfoCollection& definitions)
{
    refitLines(stringLines, uniqueUids(definitions.stringDefs()), this);
    refitLines(intLines, uniqueUids(definitions.intDefs()), this);
    refitLines(floatLines, uniqueUids(definitions.floatDefs()), this);
}

void ValueLineHolder::setValsToOwnerDefinitions(Animation* animation)
{
    if (!animation)
        return;
    if (Entity* entity = animation->parentEntity())
        animation->valueLines()->setValsToCollection(*entity->variableDefinitions());
    for (int i = 0; i < animation->timelineCount(); ++i)
        setValsToOwnerDefinitions(animation->timeline(i));
}

void ValueLineHolder::setValsToOwnerDefinitions(Timeline* timeline)
{
    Object* object = timeline ? timeline->object() : nullptr;
    if (object)
        timeline->valueLines()->setValsToCollection(*object->variableDefinitions());
}

ValueLineHolder ValueLineHolder::copyOfSpecified(const QVector<QVector<int> >& times, int length) const
{
    ValueLineHolder result = *this;
    result.clearAllKeys();
    for (int i = 0; i < times.size(); ++i) {
        const ValLine* source = line(i, false, true);
        const ValLine* destination = result.line(i, false, true);
        if (!source || !destination)
            continue;
        const LineId destinationId(*destination);
        for (int time : times.at(i)) {
            const ValKey* original = source->keyFromExactTime(time);
            if (!original)
                continue;
            std::unique_ptr<ValKey> copy(original->clone(true));
            result.setKey(destinationId, copy.get(), length);
        }
    }
    return result;
}

template <typename Owner>
void ValueLineHolder::record(const ValueLineHolder& before, Owner* owner, const QString& text, bool refresh)
{
    KelxData* document = owner ? owner->model() : nullptr;
    if (document)
        pushVariableUndo(document, new EditValueLineHolderCommand(before, *this, owner, text, refresh));
}

template <typename Owner>
void ValueLineHolder::setKeyAndRecord(const LineId& id, const ValKey* key, int length, Owner* owner)
{
    if (!static_cast<const ValueLineHolder*>(this)->line(id))
        return;
    const ValueLineHolder before = *this;
    setKey(id, key, length);
    record(before, owner, QString::fromLatin1(KEY_SET_TEXT), true);
}

template <typename Owner>
void ValueLineHolder::deleteKeyAndRecord(const LineTimeId& id, Owner* owner)
{
    if (!static_cast<const ValueLineHolder*>(this)->line(id.lineId()))
        return;
    const ValueLineHolder before = *this;
    deleteKey(id);
    record(before, owner, QString::fromLatin1(KEY_DELETED_TEXT), true);
}

template <typename Owner>
void ValueLineHolder::setTagStateAndRecord(const QVector<int>& tags, int time, bool looping, int length,
                                           Owner* owner)
{
    if (!ownerReady(owner))
        return;
    std::unique_ptr<ValKey> key(tagLine.createTempKeyFromTime(time, looping, QVariant(), length));
    if (!key)
        return;
    static_cast<TagKey*>(key.get())->setTagState(tags, this);
    setKeyCommand(LineId(tagLine), key.get(), length, owner);
}

template <typename Owner>
void ValueLineHolder::createTweenedKeyAndRecord(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                int length, Owner* owner)
{
    const ValLine* target = static_cast<const ValueLineHolder*>(this)->line(id.lineId());
    if (!target || target->indexFromExactTime(id.time) >= 0)
        return;
    std::unique_ptr<ValKey> key(target->createTempKeyFromTime(id.time, looping, defaultVal, length));
    if (!key)
        return;
    setKeyCommand(LineId(*target), key.get(), length, owner);
}

template <typename Owner>
void ValueLineHolder::moveKeysAndRecord(const KeyTimeChangeInstructionSet& moves, int length, Owner* owner,
                                        bool refresh)
{
    if (!ownerReady(owner))
        return;
    const ValueLineHolder before = *this;
    clearAllKeys();
    for (int i = 0; i < moves.lineCount(); ++i) {
        const ValLine* original = before.line(i, false, true);
        if (!original)
            continue;
        const LineId id = lineIdFromIndex(i, false, true);
        for (int k = 0; k < moves.keyCount(i); ++k) {
            const ValKey* moving = original->keyFromExactTime(moves.oldKeyTime(i, k));
            const int newTime = moves.newKeyTime(i, k);
            if (!moving || newTime < 0)
                continue;
            std::unique_ptr<ValKey> moved(moving->clone(false));
            moved->setTime(newTime, this);
            setKey(id, moved.get(), length);
        }
    }
    record(before, owner, QString(), refresh);
}

void ValueLineHolder::setKeyCommand(const LineId& id, const ValKey* key, int length, Animation* animation)
{
    setKeyAndRecord(id, key, length, animation);
}

void ValueLineHolder::setKeyCommand(const LineId& id, const ValKey* key, int length, Timeline* timeline)
{
    setKeyAndRecord(id, key, length, timeline);
}

void ValueLineHolder::deleteKeyCommand(const LineTimeId& id, Animation* animation)
{
    deleteKeyAndRecord(id, animation);
}

void ValueLineHolder::deleteKeyCommand(const LineTimeId& id, Timeline* timeline)
{
    deleteKeyAndRecord(id, timeline);
}

void ValueLineHolder::setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                               Animation* animation)
{
    setTagStateAndRecord(tags, time, looping, length, animation);
}

void ValueLineHolder::setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                               Timeline* timeline)
{
    setTagStateAndRecord(tags, time, looping, length, timeline);
}

void ValueLineHolder::createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                    int length, Animation* animation)
{
    createTweenedKeyAndRecord(id, looping, defaultVal, length, animation);
}

void ValueLineHolder::createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                    int length, Timeline* timeline)
{
    createTweenedKeyAndRecord(id, looping, defaultVal, length, timeline);
}

void ValueLineHolder::pasteAtOffsetCommand(const ValueLineHolder* source, int offset, int length,
                                           Animation* animation, bool refresh)
{
    if (!source || !animation)
        return;
    const ValueLineHolder before = *this;
    const ValueLineHolder pasted = *source;
    const int count = pasted.valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        const ValLine* from = pasted.line(i, false, true);
        const LineId id(*from);
        for (int k = 0; k < from->keyCount(); ++k) {
            const qint64 time = qint64(from->valKey(k)->time()) + offset;
            if (time < 0 || time > length)
                continue;
            std::unique_ptr<ValKey> copy(from->valKey(k)->clone(true));
            copy->setTime(int(time), this);
            setKey(id, copy.get(), length);
        }
    }
    if (animation->valueLines() == this) {
        record(before, animation, QString(), refresh);
        return;
    }
    for (int i = 0; i < animation->timelineCount(); ++i) {
        Timeline* timeline = animation->timeline(i);
        if (timeline && timeline->valueLines() == this) {
            record(before, timeline, QString(), refresh);
            return;
        }
    }
}

void ValueLineHolder::setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                                  Animation* animation, bool refresh)
{
    moveKeysAndRecord(moves, length, animation, refresh);
}

void ValueLineHolder::setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                                  Timeline* timeline, bool refresh)
{
    moveKeysAndRecord(moves, length, timeline, refresh);
}
