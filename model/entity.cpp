/*
 * Holds one entity's objects, animations, variable definitions and character maps, and fills them
 * by copying, from XML or from JSON. Objects sit in a list and in two indexes, by id and by name,
 * so additions, removals, renames and id changes must go through the methods that keep all three
 * in step. The active character maps are a separate ordered list of map ids, looked up again at
 * each use and handed to the document by applyMaps. Both loaders append each object and animation
 * before reading its contents, and a completed read ends by renaming objects with a leading double
 * underscore.
 */
#include "model/entity.h"

#include <QJsonArray>
#include <QJsonObject>

#include "document/json.h"
#include "document/jsonkeyarrays.h"
#include "document/kelxdata.h"
#include "document/readcheckpoint.h"
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

#include <QXmlStreamReader>

namespace {

// The present keys of a listed object, for the entity's indexes.
int idOf(const Object* object)
{
    return object->id();
}

QString nameOf(const Object* object)
{
    return object->name();
}

}

// Both counters are shared by all entities, so an id taken from them for one entity is not handed
// out again for another.
int Entity::currentEntityId = 0;
int Entity::currentObjectId = 0;

Entity::Entity(bool withAnimation) : entityId(currentEntityId++)
{
    if (withAnimation)
        appendAnimation(new Animation(QStringLiteral("NewAnimation"), true));
}

// The id of -1 holds only until setTo gives the final one.
Entity::Entity(const Entity& other, bool keepId) : KelvaneModelItem(), entityId(-1)
{
    setTo(other, keepId);
}

Entity::~Entity()
{
    clearAllLinksAndChildren();
    // Only a parent that is the document has a row to give up. The row is asked for here, while
    // this entity still has its parent.
    if (KelxData* document = parent() ? parent()->toModel() : nullptr)
        document->removeEntity(row());
}

void Entity::clearAllLinksAndChildren()
{
    clearObjects();
    // Taken out whole, as the objects: each animation's destructor then finds no row to leave.
    QVector<Animation*> taken;
    taken.swap(animations);
    qDeleteAll(taken);
}

void Entity::removeChildItem(KelvaneModelItem* item)
{
    // Leaving its parent asks the parent again: no second search then.
    if (!item || item == leavingChild)
        return;
    bool removed = false;
    if (Animation* animation = item->toAnimation()) {
        removed = animations.removeOne(animation);
    } else if (Object* object = item->toObject()) {
        // The list loses the object first, because unindexObject hands the list to the indexes as
        // it then stands.
        removed = objects.removeOne(object);
        if (removed)
            unindexObject(object);
    }
    // An item that was not in the list keeps its parent. This is also the way out for children
    // whose list was emptied beforehand, as in the clearing methods and removeAnimation.
    if (!removed)
        return;
    leavingChild = item;
    item->setNewParentItem(nullptr);
    leavingChild = nullptr;
}

int Entity::indexOfChild(const KelvaneModelItem* item) const
{
    if (!item)
        return -1;
    if (Animation* animation = item->toAnimation())
        return animations.indexOf(animation);
    if (Object* object = item->toObject())
        return objects.indexOf(object);
    return -1;
}

// Adds copies to what this entity already holds; nothing is cleared first. Null entries of the
// other entity are skipped.
void Entity::setTo(const Entity& other, bool keepId)
{
    entityName = other.entityName;
    for (Object* object : other.objects) {
        if (!object)
            continue;
        Object* copy = new Object(*object);
        // Object ids are kept (newId is false), so ids that refer to objects mean the same in the
        // copy. An object whose name is already taken here is refused, and since it then has no
        // owner the copy is deleted.
        if (appendObject(copy, -1, false) < 0)
            delete copy;
    }
    for (Animation* animation : other.animations) {
        if (!animation)
            continue;
        Animation* copy = new Animation(QStringLiteral("NewAnimation"), false);
        // Joins the entity before it is filled, so the copy already has its parent and the objects
        // appended above while setTo runs.
        appendAnimation(copy);
        copy->setTo(*animation, true, true);
    }
    characterMaps = other.characterMaps;
    activeCharacterMaps = other.activeCharacterMaps;
    // With keepId false and the counter at 7, this entity becomes 7 and the next one gets 8. With
    // keepId true the counter does not move.
    entityId = keepId ? other.entityId : currentEntityId++;
    varDefs = other.varDefs;
}

Address Entity::address()
{
    return Address(model(), {entityId}, this);
}

Object* Entity::object(int index) const
{
    return itemAt(objects, index);
}

Object* Entity::objectFromName(const QString& name) const
{
    return objectsByName.first(name);
}

Object* Entity::objectFromId(int id) const
{
    return objectsById.first(id);
}

// The first match in list order wins; the path is compared exactly, including case.
Object* Entity::objectFromLastSoundFile(const QString& path) const
{
    for (Object* object : objects) {
        if (object && object->isSound() && object->soundFile() == path)
            return object;
    }
    return nullptr;
}

// Returns the object's id, or -1 for a null object or a name already taken. After a refusal the
// object still belongs to the caller; otherwise this entity has it as a child.
int Entity::appendObject(Object* object, int index, bool newId)
{
    if (!object || objectFromName(object->name()))
        return -1;
    // The new id must be set before indexObject, which files the object under the id it has at
    // that moment.
    if (newId)
        object->setId(currentObjectId++);
    insertAt(objects, object, index);
    indexObject(object);
    object->setNewParentItem(this);
    return object->id();
}

void Entity::deleteObject(const QString& name)
{
    // No match gives null, and deleting null does nothing.
    delete objectFromName(name);
}

void Entity::removeObject(Object* object)
{
    removeChildItem(object);
}

void Entity::clearObjects()
{
    // Taken out whole: each object's destructor then finds no row to leave.
    QVector<Object*> taken;
    taken.swap(objects);
    // The indexes are emptied before the objects are deleted, so a lookup made during the
    // deletions cannot return a dying object.
    objectsById.clear();
    objectsByName.clear();
    qDeleteAll(taken);
    Animation::timelineRowsChanged();
}

void Entity::indexObject(Object* object)
{
    objectsById.add(object->id(), object, objects);
    objectsByName.add(object->name(), object, objects);
    Animation::timelineRowsChanged();
}

void Entity::unindexObject(Object* object)
{
    // Looks the object up under its present id and name, so neither may change between indexing
    // and this call without objectRenamed or objectIdChanged.
    objectsById.remove(object->id(), object, objects, idOf);
    objectsByName.remove(object->name(), object, objects, nameOf);
    Animation::timelineRowsChanged();
}

// Runs once the object already carries its new name; the old one has to be passed in because the
// index still files the object under it. An unchanged name leaves the index alone.
void Entity::objectRenamed(Object* object, const QString& oldName)
{
    if (!object || object->name() == oldName)
        return;
    objectsByName.remove(oldName, object, objects, nameOf);
    objectsByName.add(object->name(), object, objects);
}

// The counterpart of objectRenamed for ids, also run after the change. Unlike a rename, it tells
// Animation as well.
void Entity::objectIdChanged(Object* object, int oldId)
{
    if (!object || object->id() == oldId)
        return;
    objectsById.remove(oldId, object, objects, idOf);
    objectsById.add(object->id(), object, objects);
    Animation::timelineRowsChanged();
}

// The exception is a position in the object list, not an id; -1 matches no position and so leaves
// nothing out.
QVector<QString> Entity::objectNames(int except) const
{
    QVector<QString> names;
    names.reserve(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        if (i != except && objects.at(i))
            names.append(objects.at(i)->name());
    }
    return names;
}

QString Entity::uniqueObjectName(const QString& name) const
{
    return uniqueName(name, objectNames(-1));
}

// An object counts as used as soon as one animation has a timeline for its id.
bool Entity::objectInUse(int objectId) const
{
    for (Animation* animation : animations) {
        if (animation && animation->timelineFromObjectId(objectId))
            return true;
    }
    return false;
}

// Goes through animations, timelines and keys in list order and skips null entries at each level.
// The visitor must not add or remove animations, because the outer loop holds iterators into that
// list.
void Entity::forEachTimelineKey(const std::function<void(TimelineKey*)>& visit) const
{
    for (Animation* animation : animations) {
        for (int t = 0; animation && t < animation->timelineCount(); ++t) {
            Timeline* timeline = animation->timeline(t);
            for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
                if (TimelineKey* key = timeline->key(k))
                    visit(key);
            }
        }
    }
}

Animation* Entity::animation(int index) const
{
    return itemAt(animations, index);
}

Animation* Entity::animation(const QString& name) const
{
    for (Animation* animation : animations) {
        if (animation && animation->name() == name)
            return animation;
    }
    return nullptr;
}

Animation* Entity::animationFromId(int id) const
{
    for (Animation* animation : animations) {
        if (animation && animation->id() == id)
            return animation;
    }
    return nullptr;
}

void Entity::appendAnimation(Animation* animation)
{
    // A second append of the same animation is ignored, so the list never gets it twice from here.
    if (!animation || animations.contains(animation))
        return;
    animations.append(animation);
    animation->setNewParentItem(this);
    // The animation is already in the list, so it is left out of the names to avoid; otherwise its
    // own name would count as taken.
    animation->setName(uniqueName(animation->name(), animationNames(animation)));
    ValueLineHolder::setValsToOwnerDefinitions(animation);
}

void Entity::insertAnimation(int index, Animation* animation)
{
    if (!animation || animations.contains(animation))
        return;
    insertAt(animations, animation, index);
    animation->setName(uniqueName(animation->name(), animationNames(animation)));
    animation->setNewParentItem(this);
    ValueLineHolder::setValsToOwnerDefinitions(animation);
}

// Hands the animation to the caller, who then owns it. Null comes back for an index out of range.
Animation* Entity::removeAnimation(int index)
{
    if (index < 0 || index >= animations.size())
        return nullptr;
    Animation* animation = animations.takeAt(index);
    // The animation has left the list already, so if this call asks the entity to remove it,
    // removeChildItem finds nothing and stops.
    if (animation)
        animation->setNewParentItem(nullptr);
    return animation;
}

void Entity::deleteAnimation(int index)
{
    Animation* animation = index >= 0 && index < animations.size() ? animations.at(index) : nullptr;
    if (!animation)
        return;
    // The keys go while the animation is still in the list and has its parent; the destructor then
    // takes it out of the list.
    animation->clearKeys();
    delete animation;
}

QVector<QString> Entity::animationNames(int except) const
{
    // An exception of -1 means none and is passed on as -2, so itemAt never receives -1 from here.
    // When the lookup gives null, every animation's name is listed.
    return animationNames(itemAt(animations, except == -1 ? -2 : except));
}

QVector<QString> Entity::animationNames(const Animation* except) const
{
    QVector<QString> names;
    names.reserve(animations.size());
    for (Animation* animation : animations) {
        if (animation && animation != except)
            names.append(animation->name());
    }
    return names;
}

QList<QString> Entity::animationNameList() const
{
    QList<QString> names;
    for (Animation* animation : animations) {
        if (animation)
            names.append(animation->name());
    }
    return names;
}

void Entity::updateRefCurrentInfo(bool flag)
{
    for (Animation* animation : animations) {
        if (animation)
            animation->updateRefCurrentInfo(flag);
    }
}

void Entity::renameDoubleUnderscoredObjects()
{
    for (Object* object : objects) {
        if (!object || !object->name().startsWith(QLatin1String("__")))
            continue;
        // Exactly two characters go, so "___arm" gives "_arm" here, before the name is made
        // unique.
        object->setName(object->name().mid(2));
        object->setName(uniqueObjectName(object->name()));
    }
}

// The pointer leads into the vector itself, so it holds only until a map is added or removed.
CharacterMap* Entity::charMapFromId(int id)
{
    for (CharacterMap& map : characterMaps) {
        if (map.id == id)
            return &map;
    }
    return nullptr;
}

CharacterMap* Entity::charMapFromName(const QString& name)
{
    for (CharacterMap& map : characterMaps) {
        if (map.name == name)
            return &map;
    }
    return nullptr;
}

int Entity::indexOfCharacterMap(int id) const
{
    for (int i = 0; i < characterMaps.size(); ++i) {
        if (characterMaps.at(i).id == id)
            return i;
    }
    return -1;
}

QVector<QString> Entity::charMapNames() const
{
    QVector<QString> names;
    names.reserve(characterMaps.size());
    for (const CharacterMap& map : characterMaps)
        names.append(map.name);
    return names;
}

QString Entity::uniqueCharMapName(const QString& name) const
{
    return uniqueName(name, charMapNames());
}

// Takes the map by value, since its name may have to change to stay unique. With three maps, index
// 3 still inserts at the end, while -1 or 4 falls through to a plain append.
void Entity::appendCharMap(CharacterMap map, int index)
{
    map.name = uniqueCharMapName(map.name);
    if (index >= 0 && index <= characterMaps.size())
        characterMaps.insert(index, map);
    else
        characterMaps.append(map);
}

// The map's id may stay in the active list; activeMap answers null for it until
// refreshActiveCharMaps drops it.
void Entity::deleteCharMap(const QString& name)
{
    for (int i = 0; i < characterMaps.size(); ++i) {
        if (characterMaps.at(i).name == name) {
            characterMaps.remove(i);
            return;
        }
    }
}

void Entity::editCharMap(const QString& name, const CharacterMap& map)
{
    // The whole value is replaced, id and name included, so the new map has to carry the old id
    // for an active entry to keep finding it.
    if (CharacterMap* found = charMapFromName(name))
        *found = map;
}

CharacterMap* Entity::activeMap(int i)
{
    if (i < 0 || i >= activeCharacterMaps.size())
        return nullptr;
    return charMapFromId(activeCharacterMaps.at(i));
}

// Activating a map that is active already leaves it at its place in the order; a newly activated
// one goes last. An unknown name changes nothing.
void Entity::makeCharMapActive(const QString& name, bool active)
{
    CharacterMap* map = charMapFromName(name);
    if (!map)
        return;
    for (int i = 0; i < activeCharacterMaps.size(); ++i) {
        CharacterMap* entry = charMapFromId(activeCharacterMaps.at(i));
        // Ids whose map has been deleted resolve to null and are passed over.
        if (entry && entry->name == name) {
            if (!active)
                activeCharacterMaps.remove(i);
            return;
        }
    }
    if (active)
        activeCharacterMaps.append(map->id);
}

void Entity::refreshActiveCharMaps()
{
    // Walks backwards so that a removal shifts only entries already checked. With ids 4, 9, 5 and
    // map 9 gone, removing position 1 moves 5 down, and the walk goes on at position 0.
    for (int i = activeCharacterMaps.size() - 1; i >= 0; --i) {
        if (!charMapFromId(activeCharacterMaps.at(i)))
            activeCharacterMaps.remove(i);
    }
    if (KelxData* document = model())
        document->emitRefreshedCharMaps();
}

void Entity::applyMaps()
{
    KelxData* document = model();
    if (!document)
        return;
    // Starts from no maps at all, so maps switched off since the last call drop out; the rest are
    // applied in the order of the active list.
    document->clearActiveCharMaps();
    for (int id : activeCharacterMaps) {
        if (CharacterMap* map = charMapFromId(id))
            document->applyCharMap(*map);
    }
    emit document->sceneChanged(false, false, true, false);
}

// Appends the character map and palette names of a kelm file to the lists given; a null list is
// skipped. False means an empty path or a file that did not parse. A file without a "kelm" entry
// still succeeds and adds no names.
bool Entity::readKelm(const QString& path, QStringList* mapNames, QStringList* paletteNames)
{
    if (path.isEmpty())
        return false;
    KelvaneSettings::startSuppressAutoSave();
    const QVariantMap root = Json::fromFile(path);
    // The error is taken right after the read, and the suppression ends before the early return
    // below, so that start and end stay paired on failure too.
    const bool parsed = Json::lastError().isEmpty();
    KelvaneSettings::endSuppressAutoSave();
    if (!parsed)
        return false;
    const QVariantMap kelm = root.value(QStringLiteral("kelm")).toMap();
    if (mapNames) {
        for (const QVariant& name : kelm.value(QStringLiteral("cm")).toList())
            mapNames->append(name.toString());
    }
    if (paletteNames) {
        for (const QVariant& name : kelm.value(QStringLiteral("ps")).toList())
            paletteNames->append(name.toString());
    }
    return true;
}

// True when this entity has every map the file names, which includes a file that names none.
// Palette names are not checked.
bool Entity::checkKelm(const QString& path)
{
    QStringList mapNames;
    if (!readKelm(path, &mapNames, nullptr))
        return false;
    for (const QString& name : mapNames) {
        if (!charMapFromName(name))
            return false;
    }
    return true;
}

bool Entity::loadAndApplyKelm(const QString& path)
{
    QStringList mapNames;
    QStringList paletteNames;
    if (!readKelm(path, &mapNames, &paletteNames))
        return false;
    // All names are checked before the active list is touched, so a file with an unknown map
    // leaves the current selection as it was.
    for (const QString& name : mapNames) {
        if (!charMapFromName(name))
            return false;
    }
    activeCharacterMaps.clear();
    for (const QString& name : mapNames)
        makeCharMapActive(name, true);
    applyMaps();
    if (KelxData* document = model())
        document->applyPaletteSwaps(&paletteNames, false);
    return true;
}

// An empty name becomes "entity_000". With a document the name is also made unique among its
// entities; without one it is taken as it stands.
void Entity::readName(const QString& name)
{
    QString readName = name.isEmpty() ? QStringLiteral("entity_000") : name;
    if (KelxData* document = model())
        readName = uniqueName(readName, document->entityNames(this));
    entityName = readName;
}

Object* Entity::appendReadObject(const QString& name)
{
    // A name that is taken defines nothing.
    if (objectFromName(name))
        return nullptr;
    // The type is a placeholder until the caller reads the object's info into it.
    Object* object = new Object(name, NoObjectType);
    appendObject(object, -1, true);
    return object;
}

// Reads children in the order they stand in the XML. With a null reader only the renaming at the
// end takes place.
void Entity::loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                            QMap<int, int> tagMap)
{
    if (reader) {
        // The attributes belong to the reader's current element, so the name has to be read before
        // moving on to the children.
        readName(reader->attributes().value(QStringLiteral("name")).toString());
        readChildElements(reader, [&](const QStringRef& name) {
            if (name == QLatin1String("animation")) {
                Animation* animation = new Animation(QStringLiteral("NewAnimation"), false);
                appendAnimation(animation);
                animation->loadFromStream(reader, fileMap, tagMap);
            } else if (name == QLatin1String("character_map")) {
                CharacterMap map;
                map.loadFromStream(reader, this);
                appendCharMap(map, -1);
            } else if (name == QLatin1String("obj_info")) {
                const QXmlStreamAttributes attributes = reader->attributes();
                // A "realname" attribute wins over "name" whenever it is present.
                const QString objectName = attributes.hasAttribute(QStringLiteral("realname"))
                    ? attributes.value(QStringLiteral("realname")).toString()
                    : attributes.value(QStringLiteral("name")).toString();
                if (Object* object = appendReadObject(objectName))
                    object->loadFromInfo(reader, this);
            } else if (name == QLatin1String("var_defs")) {
                varDefs.loadFromStream(reader);
            } else {
                return XmlChild::Skip;
            }
            return XmlChild::Read;
        });
    }
    renameDoubleUnderscoredObjects();
}

void Entity::loadFromJson(QJsonObject object, QMap<QPair<int, int>, QPair<int, int> >& fileMap, QMap<int, int> tagMap,
                          JsonParts* parts, int index)
{
    // The animations are taken out first, so the conversion to variants below covers only the
    // small remainder and not every key.
    QJsonArray animations = object.take(QStringLiteral("animation")).toArray();
    const QVariantMap map = Json::toVariant(object).toMap();
    // Releases this copy of the JSON, whose contents now live in the map.
    object = QJsonObject();
    // Objects and variable definitions come in before the animations, so each animation is read
    // with them already in place.
    readJsonDefinitions(map);
    // Each animation's part of the document goes once it is read.
    for (int i = 0; i < animations.size(); ++i) {
        if (parts && parts->isPart(index, i)) {
            JsonKeyArrays keys;
            const QJsonObject animation = parts->part(index, i, &keys);
            // A failed part ends the read here: later animations, the character maps and the
            // renaming are left out, while what was read so far stays.
            if (parts->failed())
                return;
            readJsonAnimation(animation, fileMap, tagMap, &keys);
        } else {
            const QJsonObject animation = animations.at(i).toObject();
            // Empties the array's slot, so the animation's JSON can be freed at the end of this
            // pass instead of staying until the last one is read.
            animations.replace(i, QJsonValue());
            readJsonAnimation(animation, fileMap, tagMap);
        }
    }
    readJsonCharacterMaps(map);
}

void Entity::readJsonDefinitions(const QVariantMap& map)
{
    readName(map.value(QStringLiteral("name")).toString());
    for (const QVariant& entry : map.value(QStringLiteral("obj_info")).toList()) {
        // A long read hands the thread back between objects too, or stops.
        if (!ReadCheckpoint::goOn())
            return;
        const QMap<QString, QVariant> info = entry.toMap();
        const QVariant realName = info.value(QStringLiteral("realname"));
        const QString objectName = !realName.isNull() ? realName.toString()
                                                      : info.value(QStringLiteral("name")).toString();
        if (Object* object = appendReadObject(objectName))
            object->loadFromInfoJson(info, this);
    }
    // Without a "var_defs" entry the present definitions stay untouched.
    if (map.value(QStringLiteral("var_defs")).isValid())
        varDefs.loadFromJson(map.value(QStringLiteral("var_defs")).toList());
}

void Entity::readJsonAnimation(const QJsonObject& animation, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                               const QMap<int, int>& tagMap, const JsonKeyArrays* keys)
{
    Animation* read = new Animation(QStringLiteral("NewAnimation"), false);
    // Appended before reading, so the animation can reach its entity while it loads.
    appendAnimation(read);
    read->loadFromJson(animation, fileMap, tagMap, keys);
}

void Entity::readJsonCharacterMaps(const QVariantMap& map)
{
    for (const QVariant& entry : map.value(QStringLiteral("character_map")).toList()) {
        CharacterMap characterMap;
        characterMap.loadFromJson(entry.toMap(), this);
        appendCharMap(characterMap, -1);
    }
    // Left to the end, so that everything before it meets the object names as the document spells
    // them.
    renameDoubleUnderscoredObjects();
}
