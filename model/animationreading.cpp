// Animation: reading its element of both project forms.
#include "model/animation.h"

#include <QAction>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/jsonkeyarrays.h"
#include "document/jsonkeyreader.h"
#include "document/jsonkeyrecord.h"
#include "document/readcheckpoint.h"
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"

#include <QSet>

#include "document/kelxdata.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/readnumbers.h"
#include "model/object.h"
#include "model/boneref.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "variables/keytimechangeinstructionset.h"

namespace {

// While the main window's repair action is checked, the timeline readers mark damaged timelines.
bool repairMode()
{
    QAction* action = EditorQueries::current().windowAction(QStringLiteral("actionLoad_and_Fix_Corrupt_File"));
    return action && action->isChecked();
}

int timelineTypeFromString(const QString& name, bool withEvents)
{
    if (name == QLatin1String("bone"))
        return BoneObjectType;
    if (name == QLatin1String("point"))
        return PointObjectType;
    if (name == QLatin1String("box"))
        return BoxObjectType;
    if (name == QLatin1String("entity"))
        return SubEntityObjectType;
    if (name == QLatin1String("skin"))
        return SkinObjectType;
    if (name == QLatin1String("sound"))
        return SoundObjectType;
    if (withEvents && name == QLatin1String("event"))
        return EventObjectType;
    return SpriteObjectType;
}

// Names for the objects of an entity while one of its animations is read: a
// timeline read without a name takes the name uniqueName gives "object_000",
// looked up in the entity's name index. While reading, objects are only
// appended, so the counter goes on from the last name handed out; anything
// else starts it over.
class ReadingObjectNames
{
public:
    explicit ReadingObjectNames(Entity* entity) : entity(entity), outer(current) { current = this; }
    ~ReadingObjectNames() { current = outer; }
    ReadingObjectNames(const ReadingObjectNames&) = delete;
    ReadingObjectNames& operator=(const ReadingObjectNames&) = delete;

    // The names being handed out for the entity; null outside its reading.
    static ReadingObjectNames* of(const Entity* entity)
    {
        return current && entity && current->entity == entity ? current : nullptr;
    }

    // uniqueName("object_000", the entity's object names).
    QString freshName()
    {
        const int count = entity->objectCount();
        if (count < seenCount || (seenCount > 0 && entity->object(seenCount - 1) != seenLast))
            next = 0;
        seenCount = count;
        seenLast = count > 0 ? entity->object(count - 1) : nullptr;
        QString candidate = numbered(next);
        while (taken(candidate))
            candidate = numbered(++next);
        return candidate;
    }

    // uniqueName(name, the entity's object names).
    QString uniqueName(const QString& name) const
    {
        return ::uniqueName(name, [this](const QString& candidate) { return taken(candidate); });
    }

private:
    static QString numbered(int counter) { return paddedNumber(counter, 3, QStringLiteral("object_")); }
    bool taken(const QString& name) const { return entity->objectCountWithName(name) > 0; }

    static ReadingObjectNames* current;
    Entity* entity;
    ReadingObjectNames* outer;
    int seenCount = 0;
    const Object* seenLast = nullptr;
    int next = 0;
};

ReadingObjectNames* ReadingObjectNames::current = nullptr;

// A reference shows an object of the animation when that object has a timeline here.
bool hasTimeline(const Animation* animation, int objectId)
{
    return objectId >= 0 && animation->timelineFromObjectId(objectId);
}

// Drops the references read without a timeline of the animation (none named,
// a number past the timelines read, a fragment of an unknown skin). No other
// reference took one of them as its parent.
void dropUnresolvedRefs(const Animation* animation, MainlineKey* key)
{
    QVector<ObjectRef*> unresolved;
    for (int i = 0; i < key->refCount(); ++i) {
        ObjectRef* reference = key->ref(i);
        if (reference && !hasTimeline(animation, reference->objectId()))
            unresolved.append(reference);
    }
    for (ObjectRef* reference : unresolved)
        key->deleteRef(reference, false, true);
}

// Hands the element at the reader to read; skips it when read leaves the reader where it was.
template <typename Read>
void readChild(QXmlStreamReader* reader, Read read)
{
    const qint64 offset = reader->characterOffset();
    read();
    if (!reader->atEnd() && reader->isStartElement() && reader->characterOffset() == offset)
        skipUnknownElement(reader);
}

}

void Animation::loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                               QMap<int, int> tagMap)
{
    if (reader) {
        const QXmlStreamAttributes attributes = reader->attributes();
        auto text = [&attributes](const char* name) { return attributeText(attributes, QLatin1String(name)); };
        setName(text("name"));
        setLength(text("length").toInt());
        readLooping(text("looping"));
        if (attributes.hasAttribute(QStringLiteral("loop_to")))
            setLoopTo(text("loop_to").toInt());
        if (attributes.hasAttribute(QStringLiteral("l")))
            box = QRect(QPoint(text("l").toInt(), text("t").toInt()), QPoint(text("r").toInt(), text("b").toInt()));
        if (attributes.hasAttribute(QStringLiteral("interval")))
            readSnappingInterval(text("interval"));

        int mainlineCount = 0;
        int timelineElements = 0;
        ReadingObjectNames objectNames(parentEntity());
        readChildElements(reader, [&](const QStringRef& name) {
            if (name == QLatin1String("gline")) {
                readGuideline(reader);
                return XmlChild::Skip;
            }
            if (name == QLatin1String("mainline")) {
                readMainline(reader, mainlineCount, fileMap);
                return XmlChild::Read;
            }
            if (name == QLatin1String("timeline") || name == QLatin1String("soundline")
                || name == QLatin1String("eventline")) {
                const int forced = name == QLatin1String("soundline") ? int(SoundObjectType)
                    : name == QLatin1String("eventline")              ? int(EventObjectType)
                                                                      : -1;
                readTimeline(reader, timelineElements++ + mainlineCount, fileMap, tagMap, forced);
                return XmlChild::Read;
            }
            if (name == QLatin1String("meta")) {
                // Outside an entity, what it holds is read as the animation's own.
                if (Entity* entity = parentEntity())
                    lines.loadFromStream(reader, *entity->variableDefinitions(), isLooping(), length(), tagMap);
                else
                    reader->readNext();
                return XmlChild::Read;
            }
            return XmlChild::Skip;
        });
    }
    finishLoading();
}

void Animation::loadFromJson(const QJsonObject& animation, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                             QMap<int, int> tagMap, const JsonKeyArrays* keys)
{
    auto present = [&animation](const char* name) { return animation.contains(QLatin1String(name)); };
    auto text = [&animation](const char* name) { return Json::text(jsonMember(animation, QLatin1String(name))); };
    setName(text("name"));
    setLength(intFromVariant(jsonMember(animation, QLatin1String("length"))));
    readLooping(text("looping"));
    if (present("loop_to"))
        setLoopTo(text("loop_to").toInt());
    if (present("l"))
        box = QRect(QPoint(text("l").toInt(), text("t").toInt()), QPoint(text("r").toInt(), text("b").toInt()));
    if (present("interval"))
        readSnappingInterval(text("interval"));
    forEachJsonObject(animation, QLatin1String("gline"), [this](const QJsonObject& guide) {
        appendGuideLine(intFromVariant(jsonMember(guide, QLatin1String("pos"))),
                        intFromVariant(jsonMember(guide, QLatin1String("v"))) != 0);
    });
    int mainlineCount = 0;
    readMainlineFromJson(animation.value(QLatin1String("mainline")).toObject(), mainlineCount, fileMap);
    int index = 0;
    ReadingObjectNames objectNames(parentEntity());
    const struct
    {
        const char* list;
        JsonKeyArrays::List cut;
        int forcedType;
    } kinds[] = {{"timeline", JsonKeyArrays::Timelines, -1},
                 {"soundline", JsonKeyArrays::Soundlines, SoundObjectType},
                 {"eventline", JsonKeyArrays::Eventlines, EventObjectType}};
    for (const auto& kind : kinds) {
        int element = 0;
        forEachJsonObject(animation, QLatin1String(kind.list), [&](const QJsonObject& timeline) {
            JsonKeyReader reader;
            const bool cut = keys && keys->reader(kind.cut, element++, &reader);
            readTimelineFromJson(timeline, index++ + mainlineCount, fileMap, tagMap, kind.forcedType,
                                 cut ? &reader : nullptr);
        });
    }
    if (Entity* entity = parentEntity()) {
        lines.loadFromJson(jsonMember(animation, QLatin1String("meta")).toMap(), *entity->variableDefinitions(),
                           isLooping(), length(), tagMap);
    }
    finishLoading();
}

void Animation::readLooping(const QString& text)
{
    if (text == QLatin1String("ping_pong"))
        looping = PingPong;
    else if (text == QLatin1String("false"))
        looping = NotLooping;
}

void Animation::readSnappingInterval(const QString& text)
{
    // Written in the general number form ("1e+06"); a step below 1 ms would never advance.
    const double value = numberFromText(text, 1.0);
    snapping = int(qBound(1.0, value, double(INT_MAX)));
}

void Animation::readGuideline(QXmlStreamReader* reader)
{
    if (!reader)
        return;
    const QXmlStreamAttributes attributes = reader->attributes();
    appendGuideLine(attributeText(attributes, QStringLiteral("pos")).toInt(),
                    attributeText(attributes, QStringLiteral("v")).toInt() == 1);
}

void Animation::appendReadMainlineKey(MainlineKey* key)
{
    // The keys keep the file's order while reading (finishLoading sorts them),
    // so they are appended without the time check of appendMainlineKey.
    mainlineKeys.append(key);
    key->setId(currentMainKeyId++);
    key->setAppendFlag(false);
    key->setNewParentItem(this);
}

void Animation::readMainline(QXmlStreamReader* reader, int& mainlineCount,
                             QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    if (!reader)
        return;
    readChildElements(reader, [&](const QStringRef& name) {
        if (name != QLatin1String("key"))
            return XmlChild::Skip;
        MainlineKey* key = new MainlineKey;
        appendReadMainlineKey(key);
        key->loadFromStream(reader, mainlineCount, fileMap);
        return XmlChild::Read;
    });
}

void Animation::readMainlineFromJson(const QJsonObject& mainline, int& mainlineCount,
                                     QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    forEachJsonObject(mainline, QLatin1String("key"), [&](const QJsonObject& entry) {
        MainlineKey* key = new MainlineKey;
        appendReadMainlineKey(key);
        key->loadFromJson(entry, mainlineCount, fileMap);
    });
}

Timeline* Animation::timelineForReading(const QString& name, bool named, int type, int index, bool* corrupt,
                                        bool appendIfMissing)
{
    Entity* entity = parentEntity();
    if (!entity) {
        qDebug("error on load no entity!");
        return index >= 0 ? timeline(index) : nullptr;
    }
    ReadingObjectNames* names = ReadingObjectNames::of(entity);
    QString objectName = name;
    if (!named) {
        objectName =
            names ? names->freshName() : uniqueName(QStringLiteral("object_000"), entity->objectNames(-1));
        if (repairMode())
            *corrupt = true;
    }
    Object* object = entity->objectFromName(objectName);
    if (!object) {
        object = new Object(names ? names->uniqueName(objectName) : uniqueName(objectName, entity->objectNames(-1)),
                            ObjectType(type));
        if (entity->appendObject(object, -1, true) < 0) {
            delete object;
            return nullptr;
        }
    }
    Timeline* line = timelineFromObjectName(objectName);
    if (!line)
        line = appendTimeline(new Timeline(), -1, false);
    setTimelineToObject(line->row(), object, appendIfMissing);
    return line;
}

void Animation::finishTimelineReading(Timeline* line, bool lastKeyHeldBone, bool corrupt)
{
    if (!line)
        return;
    if (corrupt) {
        line->setCorrupt(true);
        return;
    }
    Object* object = line->object();
    if (lastKeyHeldBone && line->keyCount() > 0 && object)
        object->setObjectType(BoneObjectType);
}

void Animation::keepLaterOfSameTime(Timeline* line)
{
    const int count = line->keyCount();
    if (count < 2)
        return;
    TimelineKey* last = line->key(count - 1);
    TimelineKey* before = line->key(count - 2);
    if (last && before && last->storedTime() == before->storedTime())
        line->deleteKeyByTime(last->storedTime());
}

void Animation::readTimeline(QXmlStreamReader* reader, int index, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                             QMap<int, int> tagMap, int forcedType)
{
    if (!reader)
        return;
    const QXmlStreamAttributes attributes = reader->attributes();
    const int type = forcedType >= 0
        ? forcedType
        : timelineTypeFromString(attributeText(attributes, QStringLiteral("object_type")), true);
    bool corrupt = false;
    // An empty name counts as none: a save writes an unnamed object's timeline without a name.
    Timeline* line = timelineForReading(attributeText(attributes, QStringLiteral("name")),
                                        hasText(attributes, QStringLiteral("name")), type, index, &corrupt, true);
    bool* keyFlag = line && repairMode() && line->isSprite() ? &corrupt : nullptr;
    bool lastKeyHeldBone = false;

    reader->readNext();
    while (!reader->atEnd()) {
        if (reader->isEndElement()
            && (reader->name() == QLatin1String("timeline") || reader->name() == QLatin1String("soundline")
                || reader->name() == QLatin1String("eventline"))) {
            reader->readNext();
            break;
        }
        if (!reader->isStartElement()) {
            reader->readNext();
        } else if (reader->name() == QLatin1String("key") && line && !corrupt) {
            // A timeline may hold most of a project's keys: its read hands the thread back too.
            ReadCheckpoint::reached(reader);
            if (reader->atEnd())
                break;
            lastKeyHeldBone = line->loadTimelineKey(reader, fileMap, keyFlag);
            keepLaterOfSameTime(line);
        } else if (reader->name() == QLatin1String("meta")) {
            Object* object = line ? line->object() : nullptr;
            if (object) {
                readChild(reader, [&] {
                    line->valueLines()->loadFromStream(reader, *object->variableDefinitions(), isLooping(), length(),
                                                       tagMap);
                });
            } else {
                reader->readNext();
            }
        } else {
            skipUnknownElement(reader);
        }
    }
    finishTimelineReading(line, lastKeyHeldBone, corrupt);
}

void Animation::readTimelineFromJson(const QJsonObject& timeline, int index,
                                     QMap<QPair<int, int>, QPair<int, int> >& fileMap, QMap<int, int> tagMap,
                                     int forcedType, JsonKeyReader* keys)
{
    const int type = forcedType >= 0
        ? forcedType
        : timelineTypeFromString(jsonMember(timeline, QLatin1String("object_type")).toString(), false);
    bool corrupt = false;
    const QString name = jsonMember(timeline, QLatin1String("name")).toString();
    Timeline* line = timelineForReading(name, !name.isEmpty(), type, index, &corrupt, false);
    bool* keyFlag = line && repairMode() && line->isSprite() ? &corrupt : nullptr;
    bool lastKeyHeldBone = false;
    if (line) {
        if (keys) {
            JsonKeyRecord entry;
            // A long read hands the thread back between keys too, or stops.
            while (!corrupt && ReadCheckpoint::goOn() && keys->next(&entry)) {
                lastKeyHeldBone = line->loadTimelineKeyFromRecord(entry, fileMap, keyFlag);
                keepLaterOfSameTime(line);
            }
        } else {
            const QJsonArray keys = timeline.value(QLatin1String("key")).toArray();
            for (const QJsonValue& entry : keys) {
                if (corrupt || !ReadCheckpoint::goOn())
                    break;
                lastKeyHeldBone = line->loadTimelineKeyFromJson(entry.toObject(), fileMap, keyFlag);
                keepLaterOfSameTime(line);
            }
        }
        if (Object* object = line->object()) {
            line->valueLines()->loadFromJson(jsonMember(timeline, QLatin1String("meta")).toMap(),
                                             *object->variableDefinitions(), isLooping(), length(), tagMap);
        }
    }
    finishTimelineReading(line, lastKeyHeldBone, corrupt);
}

void Animation::finishLoading()
{
    // Files this program writes hold the mainline keys in time order; others
    // are sorted here, stably, since the look-ups by time bisect.
    std::stable_sort(mainlineKeys.begin(), mainlineKeys.end(), [](const MainlineKey* a, const MainlineKey* b) {
        return a && (!b || a->currentTime() < b->currentTime());
    });

    for (MainlineKey* key : mainlineKeys) {
        if (!key)
            continue;
        for (int i = 0; i < key->refCount(); ++i) {
            ObjectRef* reference = key->ref(i);
            Timeline* line = reference && reference->loadTimelineIndex() >= 0
                ? timeline(reference->loadTimelineIndex())
                : nullptr;
            if (line)
                reference->setObjectId(line->objectId());
        }
        // Each object id given a parent maps to one above it, up to its tree's top
        // (shortened as it is walked): a parent whose top is the child closes a cycle.
        QHash<int, int> forest;
        auto topOf = [&forest](int id) {
            int top = id;
            for (auto above = forest.constFind(top); above != forest.constEnd(); above = forest.constFind(top))
                top = above.value();
            while (id != top) {
                auto above = forest.find(id);
                id = above.value();
                above.value() = top;
            }
            return top;
        };
        for (int i = 0; i < key->refCount(); ++i) {
            ObjectRef* reference = key->ref(i);
            if (!reference)
                continue;
            resolveReadParent(key, reference);
            const int parentId = reference->parentId();
            if (parentId < 0)
                continue;
            const int parentTop = topOf(parentId);
            if (parentTop == reference->objectId()) {
                // Under itself or one of its descendants: the hierarchy stays a forest
                // that the writers and the posing walk can finish.
                reference->setParentIdValue(-1);
                if (BoneRef* parent = key->boneRefFromId(parentId))
                    parent->removeBoneChild(reference->objectId(), reference->segmentIndex());
                continue;
            }
            forest.insert(reference->objectId(), parentTop);
        }
        dropUnresolvedRefs(this, key);
    }

    linkReadKeys();

    for (MainlineKey* key : mainlineKeys) {
        if (key)
            key->sortRefsByLoadZIndex(false);
    }
}

void Animation::resolveReadParent(MainlineKey* key, ObjectRef* reference)
{
    // The reader left the parent's row in the bone list in place of its id.
    const int row = reference->parentId();
    reference->setParentIdValue(-1);
    BoneRef* parent = row >= 0 ? key->boneRef(row) : nullptr;
    if (!parent || !hasTimeline(this, parent->objectId()))
        return;
    const int objectId = reference->objectId();
    // Only the reference a child entry resolves to may take a parent (the
    // caller refuses one that would close a cycle).
    if (objectId < 0 || key->refFromId(objectId, reference->segmentIndex()) != reference)
        return;
    reference->setParentIdValue(parent->objectId());
    parent->appendBoneChild(objectId, reference->segmentIndex());
}

void Animation::linkReadKeys()
{
    // Every timeline key standing exactly at a mainline key's time belongs to
    // that key when the key references its object, and is dropped otherwise.
    // Sound and event keys keep their own times. The mainline keys at a time
    // take the keys standing there in turn, first key first: each that
    // references the object makes it the first key's owner, each that does not
    // drops that key for the next. Both sides are walked sorted by time, with
    // buffers kept from line to line.
    struct Timed
    {
        int time;
        int index;
    };
    const auto byTime = [](const Timed& a, const Timed& b) { return a.time < b.time; };
    std::vector<Timed> mains;
    mains.reserve(size_t(mainlineKeys.size()));
    for (int i = 0; i < mainlineKeys.size(); ++i) {
        if (mainlineKeys.at(i))
            mains.push_back({mainlineKeys.at(i)->currentTime(), i});
    }
    std::stable_sort(mains.begin(), mains.end(), byTime);

    std::vector<TimelineKey*> rows;
    std::vector<Timed> order;
    std::vector<MainlineKey*> owners;
    std::vector<TimelineKey*> dropped;
    for (Timeline* line : QVector<Timeline*>(timelines)) {
        if (!line || line->isSound() || line->isEvent())
            continue;
        const int count = line->keyCount();
        rows.assign(size_t(count), nullptr);
        order.clear();
        for (int i = 0; i < count; ++i) {
            rows[size_t(i)] = line->key(i);
            if (rows[size_t(i)])
                order.push_back({rows[size_t(i)]->storedTime(), i});
        }
        if (!std::is_sorted(order.begin(), order.end(), byTime))
            std::stable_sort(order.begin(), order.end(), byTime);
        owners.assign(size_t(count), nullptr);
        dropped.clear();
        bool owned = false;
        for (size_t start = 0; start < order.size();) {
            size_t end = start + 1;
            while (end < order.size() && order[end].time == order[start].time)
                ++end;
            const auto atTime = std::equal_range(mains.begin(), mains.end(), order[start], byTime);
            for (auto main = atTime.first; main != atTime.second && start < end; ++main) {
                MainlineKey* mainKey = mainlineKeys.at(main->index);
                const int row = order[start].index;
                if (mainKey->refFromId(line->objectId(), -1)) {
                    owners[size_t(row)] = mainKey;
                    owned = true;
                } else {
                    owners[size_t(row)] = nullptr;
                    dropped.push_back(rows[size_t(row)]);
                    ++start;
                }
            }
            start = end;
        }
        for (TimelineKey* key : dropped)
            line->removeKey(key, true);
        if (!owned)
            continue;
        for (int row = 0; row < count; ++row) {
            if (MainlineKey* owner = owners[size_t(row)])
                owner->linkReadTimelineKey(rows[size_t(row)]);
        }
    }
}
