/*
 * Keeps a document node reachable in two ways, by a path of ids and by a cached pointer, and hands
 * it out as a typed node. Getters such as object() and key() answer from the cached node and, when
 * there is none, look the path up and cache what they find. setDirectPointer is the one place that
 * changes the pointer, because the node's registry of addresses has to change with it. Document
 * and path stay when directPointingTo clears the cache, so a later call can resolve again. Line
 * addresses add a kind, a line and a time for lineHolder and valLineName.
 */
#include "model/address.h"

#include <algorithm>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanemodelitem.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

Address::Address(KelxData* document) : doc(document) {}

Address::Address(KelxData* document, const QVector<int>& path, KelvaneModelItem* cached) : doc(document)
{
    setPath(path);
    setDirectPointer(cached, false);
}

Address::Address(KelxData* document, std::initializer_list<int> path, KelvaneModelItem* cached) : doc(document)
{
    // Up to five ids go straight into the in-place array without building a QVector.
    if (path.size() > size_t(SHORT_PATH)) {
        setPath(QVector<int>(path));
    } else {
        std::copy(path.begin(), path.end(), shortPath);
        pathSize = quint8(path.size());
    }
    setDirectPointer(cached, false);
}

// Every field is written, since the address may have held a variable or line before.
void Address::setNodePath(KelxData* document, std::initializer_list<int> path, KelvaneModelItem* cached)
{
    if (path.size() > size_t(SHORT_PATH)) {
        *this = Address(document, path, cached);
        return;
    }
    addressKind = NodeKind;
    lineType = VAR_INVALID;
    lineNumber = LineId::NO_ID;
    lineTime = -1;
    // std::copy returns the end of what it wrote, so the fill zeroes the remaining slots: a path
    // of two ids leaves three zeros.
    std::fill(std::copy(path.begin(), path.end(), shortPath), shortPath + SHORT_PATH, 0);
    pathSize = quint8(path.size());
    longPath.clear();
    if (doc != document)
        doc = document;
    // An unchanged node keeps its registration. The else branch then does what setDirectPointer
    // would have done, taking the document from the node when none was given.
    if (node != cached)
        setDirectPointer(cached, false);
    else if (doc.isNull() && node)
        doc = node->model();
}

template <typename Node>
static Address nodeAddress(Node* node)
{
    return node ? node->address() : Address();
}

// Starts from the entity's own address and adds the line. Kind and line are set after the
// assignment because it overwrites them. A null entity leaves a default address; the constructors
// below follow the same pattern.
Address::Address(Entity* entity, const LineId& line)
{
    if (!entity)
        return;
    *this = nodeAddress(entity);
    addressKind = EntityVariableKind;
    setLine(line);
    lineTime = -1;
}

Address::Address(Object* object, const LineId& line)
{
    if (!object)
        return;
    *this = nodeAddress(object);
    addressKind = ObjectVariableKind;
    setLine(line);
    lineTime = -1;
}

Address::Address(Animation* animation, const LineId& line)
{
    if (!animation)
        return;
    *this = nodeAddress(animation);
    addressKind = AnimationLineKind;
    setLine(line);
    lineTime = -1;
}

Address::Address(Timeline* timeline, const LineId& line)
{
    if (!timeline)
        return;
    *this = nodeAddress(timeline);
    addressKind = TimelineLineKind;
    setLine(line);
    lineTime = -1;
}

Address::Address(Animation* animation, const LineTimeId& lineAndTime)
{
    if (!animation)
        return;
    *this = nodeAddress(animation);
    addressKind = AnimationLineKind;
    setLine(lineAndTime.lineId());
    lineTime = lineAndTime.time;
}

Address::Address(Timeline* timeline, const LineTimeId& lineAndTime)
{
    if (!timeline)
        return;
    *this = nodeAddress(timeline);
    addressKind = TimelineLineKind;
    setLine(lineAndTime.lineId());
    lineTime = lineAndTime.time;
}

Address::Address(const Address& other)
{
    copyFrom(other);
}

// Leaves the node's registry, which would otherwise keep a pointer to a destroyed address.
Address::~Address()
{
    setDirectPointer(nullptr, false);
}

Address& Address::operator=(const Address& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

Address& Address::operator=(const AddressWrapper& other)
{
    return *this = *other.address();
}

// registrySlot is not copied: it describes this address's own place in the registry, not the
// other's.
void Address::copyFrom(const Address& other)
{
    addressKind = other.addressKind;
    lineType = other.lineType;
    lineNumber = other.lineNumber;
    lineTime = other.lineTime;
    std::copy(other.shortPath, other.shortPath + SHORT_PATH, shortPath);
    pathSize = other.pathSize;
    longPath = other.longPath;
    // Most copies are of an address of the same document: its guard stays as it is.
    if (doc != other.doc)
        doc = other.doc;
    if (node != other.node)
        setDirectPointer(other.node, false);
}

KelxData* Address::document() const
{
    return doc.data();
}

// Kind, line, time and cached node take no part, so the address of a timeline's line equals that
// of the timeline. Equal path sizes mean both paths use the same storage, so one comparison is
// enough.
bool Address::operator==(const Address& other) const
{
    if (pathSize != other.pathSize || doc != other.doc)
        return false;
    if (pathSize > SHORT_PATH)
        return longPath == other.longPath;
    return std::equal(shortPath, shortPath + pathSize, other.shortPath);
}

// Answers -1 outside the path, which objectId(), fileId() and folderId() pass on for short paths.
int Address::at(int index) const
{
    if (index < 0 || index >= pathSize)
        return -1;
    return pathSize > SHORT_PATH ? longPath.at(index) : shortPath[index];
}

QVector<int> Address::path() const
{
    if (pathSize > SHORT_PATH)
        return longPath;
    return QVector<int>(shortPath, shortPath + pathSize);
}

void Address::push_back(int element)
{
    if (pathSize < SHORT_PATH) {
        shortPath[pathSize++] = element;
        return;
    }
    // The sixth element moves the path over: the five in-place ids are copied to longPath first,
    // and from then on pathSize above SHORT_PATH makes readers use longPath.
    if (pathSize == SHORT_PATH)
        longPath = QVector<int>(shortPath, shortPath + SHORT_PATH);
    longPath.push_back(element);
    pathSize = quint8(std::min(longPath.size(), 255));
}

void Address::setPath(const QVector<int>& path)
{
    clearPath();
    if (path.size() > SHORT_PATH) {
        longPath = path;
        pathSize = quint8(std::min(path.size(), 255));
        return;
    }
    std::copy(path.cbegin(), path.cend(), shortPath);
    pathSize = quint8(path.size());
}

void Address::clearPath()
{
    std::fill(shortPath, shortPath + SHORT_PATH, 0);
    pathSize = 0;
    longPath.clear();
}

// alreadyUnregistered is for a caller that has taken this address out of the old node's registry
// already, so that it is not removed twice. The old node must be left before the pointer is
// overwritten.
void Address::setDirectPointer(KelvaneModelItem* newNode, bool alreadyUnregistered)
{
    if (node && !alreadyUnregistered)
        node->removeAddressPointingHere(this);
    node = newNode;
    if (node) {
        if (doc.isNull())
            doc = node->model();
        node->appendAddressPointingHere(this);
    }
}

// Tells whether the cache holds this item and, with clear, empties it. An address that caches
// another node is left alone.
bool Address::directPointingTo(KelvaneModelItem* item, bool clear, bool alreadyUnregistered)
{
    if (node != item)
        return false;
    if (clear)
        setDirectPointer(nullptr, alreadyUnregistered);
    return true;
}

void Address::invalidate()
{
    // The cached node has to go too, or the getters would go on answering from it.
    setDirectPointer(nullptr, false);
    clearPath();
    doc.clear();
    addressKind = NodeKind;
}

// minimumLength is the number of path elements the lookup needs, from 1 for an entity to 5 for a
// reference. A failed lookup is not remembered, so the next call tries again.
template <typename T>
T* Address::resolveByPath(T* (KelxData::*lookUp)(QVector<int>), int minimumLength)
{
    if (doc.isNull() || pathSize < minimumLength)
        return nullptr;
    T* found = (doc.data()->*lookUp)(path());
    if (found)
        setDirectPointer(found, false);
    return found;
}

Entity* Address::entity()
{
    if (node) {
        if (Entity* cached = node->toEntity())
            return cached;
        // The result is returned without being cached, so the node already held stays in place.
        return doc.isNull() ? nullptr : doc->entityFromAddress(path());
    }
    return resolveByPath(&KelxData::entityFromAddress, 1);
}

// A cached node settles the answer: the path is not tried when that node yields no object.
Object* Address::object()
{
    if (node)
        return node->toObject();
    return resolveByPath(&KelxData::objectFromAddress, 2);
}

Animation* Address::animation()
{
    if (node) {
        // An address that caches a timeline answers with its parent and keeps the timeline cached.
        if (Timeline* cachedTimeline = node->toTimeline())
            return cachedTimeline->parentAnimation();
        return node->toAnimation();
    }
    return resolveByPath(&KelxData::animationFromAddress, 2);
}

Timeline* Address::timeline()
{
    if (node) {
        if (TimelineKey* cachedKey = node->toTimelineKey())
            return cachedKey->parentTimeline();
        return node->toTimeline();
    }
    return resolveByPath(&KelxData::timelineFromAddress, 3);
}

TimelineKey* Address::key()
{
    if (node)
        return node->toTimelineKey();
    return resolveByPath(&KelxData::keyFromAddress, 4);
}

// Unlike animation(), this moves the cache: a cached reference is replaced by its parent key. That
// parent may be null, which empties the cache, so node is tested again before use.
MainlineKey* Address::mainlineKey()
{
    if (node && node->kelvaneItemType() == KelvaneModelItem::MainlineKeyItem)
        return static_cast<MainlineKey*>(node);
    if (node) {
        if (ObjectRef* cachedRef = node->toObjectRef())
            setDirectPointer(cachedRef->parentMainlineKey(), false);
        return node ? node->toMainlineKey() : nullptr;
    }
    return resolveByPath(&KelxData::mainlineKeyFromAddress, 3);
}

// Being const it cannot fill the cache, so without a cached node each call looks the path up
// again.
MainlineKey* Address::mainlineKeyConst() const
{
    if (node)
        return node->toMainlineKey();
    if (doc.isNull() || pathSize < 3)
        return nullptr;
    return doc->mainlineKeyFromAddress(path());
}

ObjectRef* Address::ref()
{
    if (node) {
        if (ObjectRef* cachedRef = node->toObjectRef())
            return cachedRef;
        if (MainlineKey* cachedKey = node->toMainlineKey()) {
            // Path elements 3 and 4 are the reference's type and index, so a cached key can find
            // it directly: with path (0, 2, 1, 0, 3) it is asked for type 0, index 3. A miss
            // clears the cache before the full path is tried.
            if (pathSize > 4) {
                ObjectRef* found = cachedKey->refFromTypeAndIndex(at(3), at(4));
                setDirectPointer(found, false);
                if (!found)
                    return resolveByPath(&KelxData::refFromAddress, 5);
            }
        }
        return node ? node->toObjectRef() : nullptr;
    }
    return resolveByPath(&KelxData::refFromAddress, 5);
}

Folder* Address::folder()
{
    if (node)
        return node->toFolder();
    if (doc.isNull() || pathSize == 0)
        return nullptr;
    Folder* found = doc->folderFromId(at(0));
    if (found)
        setDirectPointer(found, false);
    return found;
}

File* Address::file(bool throughCharacterMap)
{
    File* found = node ? node->toFile() : resolveByPath(&KelxData::fileFromAddress, 2);
    if (!throughCharacterMap || !found)
        return found;
    // Passing false ends the redirection after one step: the target's own mapping is not followed.
    return found->charMapTarget()->address()->file(false);
}

// The const getters for object, timeline and reference read the cache alone, so null can also mean
// that nothing has been resolved yet.
Object* Address::objectConst() const
{
    return node ? node->toObject() : nullptr;
}

Timeline* Address::timelineConst() const
{
    return node ? node->toTimeline() : nullptr;
}

ObjectRef* Address::refConst() const
{
    return node ? node->toObjectRef() : nullptr;
}

// The kind selects the owner of the lines; addresses of plain nodes and of variables have no
// holder and give null.
ValueLineHolder* Address::lineHolder()
{
    if (addressKind == AnimationLineKind) {
        Animation* found = animation();
        return found ? found->valueLines() : nullptr;
    }
    if (addressKind == TimelineLineKind) {
        Timeline* found = timeline();
        return found ? found->valueLines() : nullptr;
    }
    return nullptr;
}

ValLine* Address::valLine()
{
    ValueLineHolder* holder = lineHolder();
    if (!holder)
        return nullptr;
    return holder->line(line());
}

// Names come from the variable definitions one level up: the entity for an animation's line, the
// object for a timeline's line. Without definitions the name is empty, even for a tag line.
QString Address::valLineName()
{
    const ValInfoCollection* definitions = nullptr;
    if (addressKind == AnimationLineKind) {
        Animation* found = animation();
        Entity* owner = found ? found->parentEntity() : nullptr;
        if (owner)
            definitions = owner->variableDefinitions();
    } else if (addressKind == TimelineLineKind) {
        Timeline* found = timeline();
        Object* owner = found ? found->object() : nullptr;
        if (owner)
            definitions = owner->variableDefinitions();
    }
    if (!definitions)
        return QString();
    if (lineType == VAR_TAG)
        return QStringLiteral("tags");
    return definitions->nameFromId(lineNumber);
}

// timeline() may look the path up and cache the result, so this is more than a plain notification.
void Address::refreshTimelineGraphicsProxy()
{
    Timeline* found = timeline();
    if (found && !doc.isNull())
        emit doc->objectItemChanged(found->objectId());
}

void Address::refreshScene()
{
    if (!doc.isNull())
        emit doc->sceneAndSelectionChanged();
}

void Address::emitEntityAnimationStructureChanged()
{
    if (!doc.isNull())
        doc->emitEntityAnimationStructureChanged();
}

void Address::emitSceneRefreshAll()
{
    if (!doc.isNull())
        emit doc->allViewsChanged();
}
