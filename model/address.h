#ifndef ADDRESS_H
#define ADDRESS_H

#include <QPointer>
#include <QString>
#include <QVector>

#include <initializer_list>
#include <utility>

#include "variables/lineid.h"
#include "variables/linetimeid.h"

class KelvaneModelItem;
class KelxData;
class Entity;
class Object;
class Animation;
class Timeline;
class TimelineKey;
class MainlineKey;
class ObjectRef;
class Folder;
class File;
class ValueLineHolder;
class ValLine;
class AddressWrapper;

// Locates a document node by a path of ids (positions at the key and
// reference levels) and caches the node last found. The cached node knows
// this address and clears the cache when it dies; the address then finds
// the node again by its path. Every copy registers itself with the node,
// so an Address must never be moved in memory behind the node's back.
class Address
{
public:
    enum Kind {
        NodeKind = 0,
        EntityVariableKind = 1,
        ObjectVariableKind = 2,
        AnimationLineKind = 3,
        TimelineLineKind = 4
    };

    Address() = default;
    explicit Address(KelxData* document);
    Address(KelxData* document, const QVector<int>& path, KelvaneModelItem* node);
    Address(KelxData* document, std::initializer_list<int> path, KelvaneModelItem* node);
    Address(Entity* entity, const LineId& line);
    Address(Object* object, const LineId& line);
    Address(Animation* animation, const LineId& line);
    Address(Timeline* timeline, const LineId& line);
    Address(Animation* animation, const LineTimeId& lineAndTime);
    Address(Timeline* timeline, const LineTimeId& lineAndTime);
    Address(const Address& other);
    ~Address();

    Address& operator=(const Address& other);
    Address& operator=(const AddressWrapper& other);
    bool operator==(const Address& other) const;
    bool operator!=(const Address& other) const { return !(*this == other); }

    int kind() const { return addressKind; }
    LineId line() const { return LineId(lineType, lineNumber); }
    LineTimeId lineAndTime() const { return LineTimeId(line(), lineTime); }
    QVector<int> path() const;
    int pathLength() const { return pathSize; }
    KelxData* document() const;
    KelvaneModelItem* cachedNode() const { return node; }

    void push_back(int element);
    int at(int index) const;
    int objectId() const { return at(1); }
    int fileId() const { return at(1); }
    int folderId() const { return at(0); }
    int refType() const { return pathSize < 4 ? -1 : at(3); }
    int refIndex() const { return pathSize < 5 ? -1 : at(4); }
    bool isValid() const { return !doc.isNull(); }

    // Becomes what Address(document, path, node) would be, in place: no
    // passing copy registers with the node and leaves it again.
    void setNodePath(KelxData* document, std::initializer_list<int> path, KelvaneModelItem* node);
    void setDirectPointer(KelvaneModelItem* newNode, bool alreadyUnregistered);
    bool directPointingTo(KelvaneModelItem* item, bool clear, bool alreadyUnregistered);
    void invalidate();

    Entity* entity();
    Object* object();
    Animation* animation();
    Timeline* timeline();
    TimelineKey* key();
    MainlineKey* mainlineKey();
    MainlineKey* mainlineKeyConst() const;
    ObjectRef* ref();
    Folder* folder();
    File* file(bool throughCharacterMap = false);
    Object* objectConst() const;
    Timeline* timelineConst() const;
    ObjectRef* refConst() const;

    ValueLineHolder* lineHolder();
    ValLine* valLine();
    QString valLineName();

    // Through the document's signals: the canvas is posed again around its selection.
    void refreshScene();
    // Redraws the canvas item of the timeline this address leads into, when it has one.
    void refreshTimelineGraphicsProxy();
    void emitEntityAnimationStructureChanged();
    void emitSceneRefreshAll();

private:
    void copyFrom(const Address& other);
    void setLine(const LineId& line)
    {
        lineType = line.type;
        lineNumber = line.id;
    }
    void setPath(const QVector<int>& path);
    void clearPath();
    // Looks the path up when nothing is cached and caches what it finds.
    template <typename T> T* resolveByPath(T* (KelxData::*lookUp)(QVector<int>), int minimumLength);

    // Paths of model nodes are at most this long and are kept in place;
    // longer ones are kept whole in longPath.
    static constexpr int SHORT_PATH = 5;

    int shortPath[SHORT_PATH] = {};
    quint8 pathSize = 0;
    quint8 addressKind = NodeKind;
    // Position in the cached node's registry, kept by the node.
    int registrySlot = -1;
    // The line of line() and lineAndTime(), kept as its two values (a LineId
    // would add its virtual table pointer to every address), and the time.
    int lineTime = -1;
    VarType lineType = VAR_INVALID;
    int lineNumber = LineId::NO_ID;
    QPointer<KelxData> doc;
    KelvaneModelItem* node = nullptr;
    QVector<int> longPath;

    friend class KelvaneModelItem;
};

// Owns one Address on the heap so that the address registered with its node
// stays put when the wrapper is copied or kept in a growing container. An
// empty wrapper allocates nothing until its address is asked for, so values
// that carry one (transforms, keys) copy cheaply.
class AddressWrapper
{
public:
    AddressWrapper() = default;
    AddressWrapper(const AddressWrapper& other) : held(other.isEmpty() ? nullptr : new Address(*other.held)) {}
    AddressWrapper(const Address& address) : held(new Address(address)) {}
    // The held address moves along with its heap place, so its node's registry stays right.
    AddressWrapper(AddressWrapper&& other) noexcept : held(other.held) { other.held = nullptr; }
    ~AddressWrapper() { delete held; }

    AddressWrapper& operator=(const AddressWrapper& other)
    {
        if (this == &other)
            return *this;
        if (other.isEmpty()) {
            if (held)
                *held = Address();
        } else {
            *address() = *other.held;
        }
        return *this;
    }
    AddressWrapper& operator=(AddressWrapper&& other) noexcept
    {
        std::swap(held, other.held);
        return *this;
    }
    AddressWrapper& operator=(const Address& address)
    {
        *this->address() = address;
        return *this;
    }

    // True while the held address has no document, no path and no cached node.
    bool isEmpty() const { return !held || (!held->cachedNode() && held->pathLength() == 0 && !held->isValid()); }

    Address* address() const
    {
        if (!held)
            held = new Address();
        return held;
    }
    Address* operator->() const { return address(); }
    Address& operator*() const { return *address(); }

private:
    mutable Address* held = nullptr;
};

#endif
