/*
 * Keeps the value lines, the tag line and the cluster line of one holder in step. A line is
 * reached by a running index or by a LineId. Single keys are set and deleted through the holder,
 * which changes the line first and then updates the cluster line at that time. setValsToCollection
 * shapes the lines after the definitions and has to run before keys are read, because keys find
 * their line by uid. The readers gather all keys first and set them in one pass at the end.
 */
#include "variables/valuelineholder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/json.h"
#include "document/kelxdata.h"
#include "document/xmlchildren.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "variables/filenumbers.h"
#include "variables/valinfocollection.h"

namespace {

// The first match wins, so of two lines with one id the later is reached by index alone.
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
        // Each block passed takes its size off the index. With the cluster line counted, 2 string,
        // 1 int and 3 float lines, index 5 becomes 4, then 2, then 1, which is the second float
        // line.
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
    // Only 0 is left for the tag line; a larger rest lies past the end and gives null.
    if (withTag && index == 0)
        return &holder.tagLine;
    return nullptr;
}

// Finds a line by type and id. The tag line is returned whatever the id number is, since a holder
// has one of them. A type without a case here gives null.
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
    // The file readers know a definition's uid but not its type, so they ask with VAR_ANY; strings
    // are tried first, then ints, then floats.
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

// Makes the lines match the uids one for one and in the same order, while lines whose uid stays
// keep their keys. A line found further back is moved forward and a missing one is created empty,
// so the lines no longer wanted collect at the end.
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
        // This has to be a copy, since the removal below destroys the element it is taken from.
        const L moved = found >= 0 ? lines.at(found) : L(uid);
        if (found >= 0)
            lines.remove(found);
        lines.insert(i, moved);
    }
    while (lines.size() > uids.size()) {
        // The id is taken before removeLast, because the line is gone afterwards.
        const LineId gone(lines.last());
        lines.removeLast();
        // When another line of this type still has the same id, the cluster references stand for
        // that one and must stay.
        if (indexOfLineId(lines, gone.id) < 0)
            holder->clusterLine.deleteReferencesToLine(gone, holder);
    }
}

// The position of the line's definition among the owner's, -1 when missing.
int definitionIndex(const ValInfoCollection* definitions, const ValLine& line)
{
    return definitions ? definitions->indexFromId(line.id()) : -1;
}

// The keys read for the lines of one holder, the later of two at one time
// kept. They are set into the holder in one pass at the end: setting them one
// by one costs a scan of the line and of the cluster line per key.
class ReadKeys
{
public:
    // Takes ownership of the key. The type is part of the map's key because the id alone does not
    // name one line, and the inner map sorts by time, which setInto relies on.
    void add(const ValLine& line, ValKey* key)
    {
        keys[std::make_pair(int(line.varType()), line.id())][key->time()].reset(key);
    }

    void setInto(ValueLineHolder& holder, int length)
    {
        // A holder that already has keys needs the full setKey, which replaces keys at the same
        // time and updates the cluster line for each one.
        if (holder.clusterLine.keyCount() > 0 || holder.anyValLinesHaveKeys()) {
            for (const auto& line : keys) {
                const LineId id(VarType(line.first.first), line.first.second);
                for (const auto& key : line.second)
                    holder.setKey(id, key.second.get(), length);
            }
            return;
        }
        // Empty lines: keys in time order are appended, and the cluster keys
        // list the lines in line order.
        std::map<int, QVector<LineId> > clusters;
        const int count = holder.valLineCount(false, true);
        for (int i = 0; i < count; ++i) {
            ValLine* line = holder.line(i, false, true);
            // The length is not tested on this path: the keys come from createTempKeyFromTime,
            // which gives none outside 0 ... length.
            const auto found = keys.find(std::make_pair(int(line->varType()), line->id()));
            if (found == keys.end())
                continue;
            for (const auto& key : found->second) {
                // Inserting at the end keeps the line sorted, because it started empty and the
                // inner map gives the times in ascending order.
                line->insertKey(key.second.get(), line->keyCount(), &holder);
                clusters[key.first].append(LineId(*line));
            }
        }
        // Example: one line with keys at 0 and 500 and another with a key at 500 give two cluster
        // keys, the second of which lists both lines.
        for (const auto& time : clusters) {
            ClusterKey cluster;
            // The holder is passed because setTime leaves the time as it was without one.
            cluster.setTime(time.first, &holder);
            for (const LineId& id : time.second)
                cluster.addChildId(id);
            holder.clusterLine.insertKey(&cluster, holder.clusterLine.keyCount(), &holder);
        }
    }

private:
    // By line type and id, then by time.
    std::map<std::pair<int, int>, std::map<int, std::unique_ptr<ValKey> > > keys;
};

// What the key readers of one "meta" part share.
struct KeyReadContext
{
    bool looping;
    int length;
    // From tag ids of the file to the uids used in the holder. This and the keys are references,
    // so a context must not outlive the caller's objects.
    const QMap<int, int>& tagMap;
    ReadKeys& keys;
};

// A number of the file: missing values read as 0; unreadable ones (text,
// out of range, not finite) as unreadable.
int fileInt(const QVariant& value, int unreadable)
{
    // A key without "time" therefore lands at 0 and a line without "def" asks for uid 0, whereas a
    // damaged number is told apart by the caller's own marker.
    if (!value.isValid())
        return 0;
    return intFromFile(value, unreadable);
}

// Gives XML attributes the shape of a JSON entry, so that readValueKey serves both formats.
QMap<QString, QVariant> attributeMap(const QXmlStreamAttributes& attributes)
{
    QMap<QString, QVariant> fields;
    for (const QXmlStreamAttribute& attribute : attributes)
        fields.insert(attribute.name().toString(), attribute.value().toString());
    return fields;
}

// The key's value from file text in the key's own type; text that is no
// (finite) number gives 0.
void setValueFromText(ValKey* key, const QString& text)
{
    switch (key->varType()) {
    case VAR_INT:
        key->setValToVariant(intFromFile(text, 0));
        break;
    case VAR_FLOAT:
        key->setValToVariant(finiteFromFile(text, 0.0));
        break;
    default:
        key->setValToVariant(text);
        break;
    }
}

// "curve_type" and "c1", "c2" ...; missing or unreadable control values keep
// the curve type's own.
void setCurveFromFields(TweenableKey* key, const QMap<QString, QVariant>& fields)
{
    const auto type = fields.constFind(QStringLiteral("curve_type"));
    // Without a type the control values are ignored too, and the key keeps the curve it was
    // created with.
    if (type == fields.constEnd())
        return;
    TweenInfo curve = key->curve();
    // The type goes in before the loop, which asks the curve for its number of control values and
    // for the values to fall back on.
    curve.setCurveType(type->toString());
    for (int i = 0; i < curve.cCount(); ++i) {
        // The fields count from 1 and the curve from 0: "c1" sets control value 0.
        const auto value = fields.constFind(QLatin1Char('c') + QString::number(i + 1));
        if (value != fields.constEnd())
            curve.setC(i, finiteFromFile(*value, curve.cAt(i)));
    }
    key->setCurve(curve);
}

void readValueKey(const ValLine& line, const QMap<QString, QVariant>& fields, const KeyReadContext& context)
{
    // An unreadable time places no key.
    const int time = fileInt(fields.value(QStringLiteral("time")), -1);
    // The value comes from the file, so the line's default is not needed.
    std::unique_ptr<ValKey> key(line.createTempKeyFromTime(time, context.looping, QVariant(), context.length));
    // This also drops keys whose time lies beyond the length.
    if (!key)
        return;
    // JSON numbers are turned into text first, so both formats go through the same parsing and the
    // same fallback to 0.
    setValueFromText(key.get(), Json::text(fields.value(QStringLiteral("val"))));
    // The cast relies on int and float keys being TweenableKeys, so no other type may get past
    // this test.
    if (key->varType() == VAR_INT || key->varType() == VAR_FLOAT)
        setCurveFromFields(static_cast<TweenableKey*>(key.get()), fields);
    // ReadKeys owns the key from here on; release keeps the unique_ptr from deleting it as well.
    context.keys.add(line, key.release());
}

// Tag ids of the file go through the map; negative and unmapped ids are
// dropped, and each uid is kept once.
void readTagKey(ValueLineHolder& holder, const QVariant& timeValue, const QList<QVariant>& tagIds,
                const KeyReadContext& context)
{
    const int time = fileInt(timeValue, -1);
    std::unique_ptr<ValKey> key(holder.tagLine.createTempKeyFromTime(time, context.looping, QVariant(),
                                                                     context.length));
    if (!key)
        return;
    QVector<int> uids;
    QSet<int> taken;
    for (const QVariant& tagId : tagIds) {
        const int id = fileInt(tagId, -1);
        const auto mapped = context.tagMap.constFind(id);
        // The order of the tests matters: mapped may be read only after the comparison with
        // constEnd. With a map of 0 to 7 and 1 to 7, the ids 0, 1 and 5 leave the single uid 7.
        if (id < 0 || mapped == context.tagMap.constEnd() || taken.contains(*mapped))
            continue;
        taken.insert(*mapped);
        uids.append(*mapped);
    }
    static_cast<TagKey*>(key.get())->setTagState(uids, &holder);
    // The key is added even when its ids were all dropped, so its time is kept.
    context.keys.add(holder.tagLine, key.release());
}

// From the "varline" start element to the token after its end element.
void readVarLine(QXmlStreamReader* reader, ValueLineHolder& holder, const KeyReadContext& context)
{
    // "def" is a position in the file's definitions. The definition readers take that position as
    // the uid, so it can be looked up as a line id.
    LineId id(VAR_ANY, fileInt(attributeMap(reader->attributes()).value(QStringLiteral("def")), LineId::NO_ID));
    ValLine* target = holder.line(id);
    readChildElements(reader, [&](const QStringRef& name) {
        // Without a target the children are still walked, so the reader ends at the same token
        // either way.
        if (target && name == QLatin1String("key"))
            readValueKey(*target, attributeMap(reader->attributes()), context);
        return XmlChild::Enter;
    });
}

// From a tag key's "key" start element to the token after its end element.
void readTagKeyElement(QXmlStreamReader* reader, ValueLineHolder& holder, const KeyReadContext& context)
{
    // The time is taken before the children are read, because afterwards the reader's attributes
    // are those of another element.
    const QVariant time = attributeMap(reader->attributes()).value(QStringLiteral("time"));
    QList<QVariant> tagIds;
    readChildElements(reader, [&](const QStringRef& name) {
        if (name == QLatin1String("tag"))
            tagIds.append(attributeMap(reader->attributes()).value(QStringLiteral("t")));
        return XmlChild::Enter;
    });
    readTagKey(holder, time, tagIds, context);
}

// From the "tagline" start element to the token after its end element.
void readTagLine(QXmlStreamReader* reader, ValueLineHolder& holder, const KeyReadContext& context)
{
    readChildElements(reader, [&](const QStringRef& name) {
        if (name != QLatin1String("key"))
            return XmlChild::Enter;
        // This call consumes the element through its end, which the Read below reports; Enter
        // leaves the walk to go on inside the element.
        readTagKeyElement(reader, holder, context);
        return XmlChild::Read;
    });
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

// Counts the same blocks that lineAtIndex walks. With the same two flags, each index from 0 up to
// the count gives a line, which is why the loops below use it without a null test. A new kind of
// line has to be added in both places.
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

ValLine* ValueLineHolder::line(const LineId& id)
{
    return lineWithId<ValLine>(*this, id);
}

const ValLine* ValueLineHolder::line(const LineId& id) const
{
    return lineWithId<const ValLine>(*this, id);
}

ValKey* ValueLineHolder::key(const LineTimeId& id)
{
    ValLine* found = line(id.lineId());
    // A time without a key gives null as well, since the line's search then returns -1.
    return found ? found->keyFromExactTime(id.time) : nullptr;
}

const ValKey* ValueLineHolder::key(const LineTimeId& id) const
{
    const ValLine* found = line(id.lineId());
    return found ? found->keyFromExactTime(id.time) : nullptr;
}

// Looks at exactly the id's time: between two keys the result is an invalid QVariant, not the
// value of the key before.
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

// The first key of a line is its earliest, as lines are sorted, so one look per line is enough.
// Without keys the result is NO_KEY_TIME, which also serves as the starting value of the minimum.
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

// Makes the cluster line agree with what the line holds at one time now, so it must be called
// after the line has changed. It need not know whether a key was stored, moved away or refused.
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
    ValLine* target = line(id);
    if (!target)
        return;
    // A key set again under its uid leaves its old time.
    const int earlier = target->indexFromId(key->uid());
    // The old time is copied out first, because setKey on the line may delete the key it is read
    // from.
    const int earlierTime = earlier >= 0 ? target->valKey(earlier)->time() : -1;
    target->setKey(key, this, length);
    // A key moved from 100 to 300 leaves nothing at 100, so the line is taken out of the cluster
    // there; the call below then adds it at 300.
    if (earlier >= 0 && earlierTime != key->time())
        syncCluster(target, earlierTime, length);
    syncCluster(target, key->time(), length);
}

void ValueLineHolder::deleteKey(const LineTimeId& id)
{
    ValLine* target = line(id.lineId());
    if (!target)
        return;
    target->deleteKey(target->indexFromExactTime(id.time), this);
    // The id is built from the line that was found: the caller's may say VAR_ANY, while
    // syncCluster enters lines under their own LineId.
    clusterLine.deleteKeyFromCluster(LineTimeId(LineId(*target), id.time), this);
}

void ValueLineHolder::offsetAllKeys(int offset)
{
    // The cluster line is counted in, so that its keys move along with the keys they stand for.
    const int count = valLineCount(true, true);
    for (int i = 0; i < count; ++i)
        line(i, true, true)->offsetAllKeys(offset);
}

void ValueLineHolder::clearAllKeys(Timeline* timeline)
{
    const int count = valLineCount(false, true);
    if (!timeline) {
        // Nothing to record: empty each line from the back, then the cluster line.
        for (int i = 0; i < count; ++i) {
            ValLine* current = line(i, false, true);
            // Deleting the last key each time leaves the indexes of the others alone. The cluster
            // line is left stale during this loop and emptied at once after it.
            while (current->keyCount() > 0)
                current->deleteKey(current->keyCount() - 1, this);
        }
        clusterLine.clearAllClusters(this);
        return;
    }
    for (int i = 0; i < count; ++i) {
        while (line(i, false, true)->keyCount() > 0) {
            // The line is fetched again on each round, so no pointer is held across a command that
            // changes the holder.
            const ValLine* current = line(i, false, true);
            const int keysBefore = current->keyCount();
            const LineTimeId id(LineId(*current), current->valKey(0)->time());
            deleteKeyCommand(id, timeline);
            // An unchanged count means the command did not reach this line. Without the direct
            // deletion below, the loop would never end.
            if (line(i, false, true)->keyCount() == keysBefore) {
                // A line that its id does not find (a repeated id).
                line(i, false, true)->deleteKey(0, this);
                clusterLine.deleteKeyFromCluster(id, this);
            }
        }
    }
}

// Refits each type by itself, so a definition that changed its type loses its old line and gets an
// empty one of the new type. Lines that already fit keep their keys, and the tag line is not
// touched.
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
    // The entity's definitions shape the animation's own lines, whereas each timeline below is
    // shaped by those of its object.
    if (Entity* entity = animation->parentEntity())
        animation->valueLines()->setValsToCollection(*entity->variableDefinitions());
    for (int i = 0; i < animation->timelineCount(); ++i)
        setValsToOwnerDefinitions(animation->timeline(i));
}

void ValueLineHolder::setValsToOwnerDefinitions(Timeline* timeline)
{
    // A null timeline and one without an object both end here, and the lines stay as they are.
    Object* object = timeline ? timeline->object() : nullptr;
    if (object)
        timeline->valueLines()->setValsToCollection(*object->variableDefinitions());
}

// Returns a holder with the same lines but just the chosen keys. The outer index of times is the
// running line index without the cluster line and with the tag line; times {0, 200} at index 0
// take those two keys of the first line. Times without a key are skipped.
ValueLineHolder ValueLineHolder::copyOfSpecified(const QVector<QVector<int> >& times, int length) const
{
    ValueLineHolder result = *this;
    // The copy was made for its lines; its keys must go, or those not asked for would stay in the
    // result.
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
            // The clone takes a new uid, so the copy counts as a key of its own beside the
            // original.
            std::unique_ptr<ValKey> copy(original->clone(true));
            // Setting through the holder also builds the cluster line of the result, which was
            // emptied above.
            result.setKey(destinationId, copy.get(), length);
        }
    }
    return result;
}

void ValueLineHolder::writeToStream(QXmlStreamWriter* writer, const ValInfoCollection* definitions) const
{
    // A holder without keys writes no "meta" element at all.
    if (!writer || !anyValLinesHaveKeys())
        return;
    writer->writeStartElement(QStringLiteral("meta"));
    int number = 0;
    const int count = valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        const ValLine* current = line(i, false, true);
        if (current->keyCount() == 0)
            continue;
        // The running number counts written lines: if just the first and third have keys, they get
        // 0 and 1. The reader goes by the definition index and not by this number.
        current->writeToStream(writer, number, definitionIndex(definitions, *current));
        ++number;
    }
    writer->writeEndElement();
}

void ValueLineHolder::writeToJson(QMap<QString, QVariant>* map, const ValInfoCollection* definitions) const
{
    if (!map || !anyValLinesHaveKeys())
        return;
    QList<QVariant> valueLines;
    // The tag line is left out of this count because it has an entry of its own, "tagline",
    // further down.
    const int count = valLineCount(false, false);
    for (int i = 0; i < count; ++i) {
        const ValLine* current = line(i, false, false);
        // The size of the list before the append is the running number, so skipped lines leave no
        // gap.
        if (current->keyCount() > 0)
            valueLines.append(current->asJsonChunk(valueLines.size(), definitionIndex(definitions, *current)));
    }
    QMap<QString, QVariant> meta;
    if (!valueLines.isEmpty())
        meta.insert(QStringLiteral("valline"), valueLines);
    if (tagLine.keyCount() > 0)
        meta.insert(QStringLiteral("tagline"), tagLine.asJsonChunk(0, 0));
    map->insert(QStringLiteral("meta"), meta);
}

void ValueLineHolder::loadFromStream(QXmlStreamReader* reader, const ValInfoCollection& definitions, bool looping,
                                     int length, const QMap<int, int>& tagMap)
{
    // The lines must exist before the keys are read, since a key whose line is missing is dropped.
    // The refit happens even without a reader.
    setValsToCollection(definitions);
    if (!reader)
        return;
    ReadKeys keys;
    const KeyReadContext context{looping, length, tagMap, keys};
    // Ends past the end element that closes the one started on, so the
    // caller's next sibling is the current token whatever the indentation.
    readChildElements(reader, [&](const QStringRef& name) {
        if (name == QLatin1String("varline"))
            readVarLine(reader, *this, context);
        else if (name == QLatin1String("tagline"))
            readTagLine(reader, *this, context);
        else
            return XmlChild::Enter;
        // Both line readers have already consumed their element, so the walk must not go into it
        // again.
        return XmlChild::Read;
    });
    // No key is in the holder before this call; until then they belong to ReadKeys.
    keys.setInto(*this, length);
}

void ValueLineHolder::loadFromJson(const QMap<QString, QVariant>& meta, const ValInfoCollection& definitions,
                                   bool looping, int length, const QMap<int, int>& tagMap)
{
    setValsToCollection(definitions);
    ReadKeys keys;
    const KeyReadContext context{looping, length, tagMap, keys};
    const QList<QVariant> valueLines = meta.value(QStringLiteral("valline")).toList();
    for (const QVariant& entry : valueLines) {
        const QMap<QString, QVariant> fields = entry.toMap();
        LineId id(VAR_ANY, fileInt(fields.value(QStringLiteral("def")), LineId::NO_ID));
        ValLine* target = line(id);
        // A "def" that matches no line skips the whole entry with its keys.
        if (!target)
            continue;
        const QList<QVariant> entries = fields.value(QStringLiteral("key")).toList();
        for (const QVariant& key : entries)
            readValueKey(*target, key.toMap(), context);
    }
    // Where "tagline" or its "key" is missing, the conversions give an empty map or list, and the
    // loop below does nothing.
    const QList<QVariant> tagKeys =
        meta.value(QStringLiteral("tagline")).toMap().value(QStringLiteral("key")).toList();
    for (const QVariant& key : tagKeys) {
        const QMap<QString, QVariant> fields = key.toMap();
        QList<QVariant> tagIds;
        // Collects the "t" values into the same flat list that the stream reader builds, so
        // readTagKey does the mapping for both formats.
        for (const QVariant& tag : fields.value(QStringLiteral("tag")).toList())
            tagIds.append(tag.toMap().value(QStringLiteral("t")));
        readTagKey(*this, fields.value(QStringLiteral("time")), tagIds, context);
    }
    // As in the stream reader, the gathered keys go in last, after value keys and tag keys have
    // both been read, so one cluster key can list lines of either kind.
    keys.setInto(*this, length);
}
