#ifndef ENTITY_H
#define ENTITY_H

#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "charmaps/charactermap.h"
#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/orderedkeyindex.h"
#include "variables/valinfocollection.h"

class JsonKeyArrays;
class QJsonObject;
class JsonParts;
class Animation;
class Object;
class TimelineKey;
class QXmlStreamReader;

// One character of the project: its object definitions, animations and variable definitions.
class Entity : public KelvaneModelItem
{
public:
    static int currentEntityId;
    static int currentObjectId;

    explicit Entity(bool withAnimation = false);
    Entity(const Entity& other, bool keepId);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    ~Entity() override;

    int kelvaneItemType() const override { return EntityItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    void setTo(const Entity& other, bool keepId);
    Address address();
    int id() const { return entityId; }
    void setId(int id) { entityId = id; }
    QString name() const { return entityName; }
    void setName(const QString& name) { entityName = name; }
    ValInfoCollection* variableDefinitions() { return &varDefs; }
    const ValInfoCollection* variableDefinitions() const { return &varDefs; }

    int objectCount() const { return objects.size(); }
    Object* object(int index) const;
    // The first object of the name or id, in list order.
    Object* objectFromName(const QString& name) const;
    Object* objectFromId(int id) const;
    int objectCountWithName(const QString& name) const { return objectsByName.count(name); }
    Object* objectFromLastSoundFile(const QString& path) const;
    // Returns the object's id, or -1 when it is null or its name is taken (the caller keeps it).
    int appendObject(Object* object, int index, bool newId);
    void deleteObject(const QString& name);
    void removeObject(Object* object);
    void clearObjects();
    QVector<QString> objectNames(int except) const;
    QString uniqueObjectName(const QString& name) const;
    bool objectInUse(int objectId) const;
    // Called by a listed object whose name or id changed.
    void objectRenamed(Object* object, const QString& oldName);
    void objectIdChanged(Object* object, int oldId);

    int animationCount() const { return animations.size(); }
    // Every key of every timeline of every animation, in order.
    void forEachTimelineKey(const std::function<void(TimelineKey*)>& visit) const;
    Animation* animation(int index) const;
    Animation* animation(const QString& name) const;
    Animation* animationFromId(int id) const;
    void appendAnimation(Animation* animation);
    void insertAnimation(int index, Animation* animation);
    Animation* removeAnimation(int index);
    void deleteAnimation(int index);
    QVector<QString> animationNames(int except) const;
    QVector<QString> animationNames(const Animation* except) const;
    QList<QString> animationNameList() const;
    void updateRefCurrentInfo(bool flag);

    void renameDoubleUnderscoredObjects();
    // Hands every timeline of the listed objects to the target, then drops
    // the objects that no timeline uses any more; refuses shared keyframes.
    void combineObjectsCommand(const QVector<Object*>& objects, Object* target);

    // Character maps, in the entity's order, and the ids of the active ones,
    // first applied first.
    QVector<CharacterMap>& charMaps() { return characterMaps; }
    const QVector<CharacterMap>& charMaps() const { return characterMaps; }
    QVector<int>& activeCharMaps() { return activeCharacterMaps; }
    const QVector<int>& activeCharMaps() const { return activeCharacterMaps; }
    CharacterMap* charMapFromId(int id);
    CharacterMap* charMapFromName(const QString& name);
    int indexOfCharacterMap(int id) const;
    QVector<QString> charMapNames() const;
    QString uniqueCharMapName(const QString& name) const;
    // Renames the map to a free name; inserts at 0 ... count, else appends.
    void appendCharMap(CharacterMap map, int index);
    void deleteCharMap(const QString& name);
    void editCharMap(const QString& name, const CharacterMap& map);
    void appendCharMapCommand(const CharacterMap& map, int index);
    void editCharMapCommand(const QString& name, const CharacterMap& map);
    void deleteCharMapCommand(const QString& name);
    CharacterMap* activeMap(int i);
    void makeCharMapActive(const QString& name, bool active);
    void refreshActiveCharMaps();
    // Puts the active stack in force on the document's files.
    void applyMaps();
    // Stack files (.kelm): every listed map must exist; an unreadable file is refused.
    bool checkKelm(const QString& path);
    bool loadAndApplyKelm(const QString& path);

    // Project formats, with the file id map and the tag id map of the document reader.
    void loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                        QMap<int, int> tagMap);
    // The entity at index of the file's entity array; animations that parts
    // holds are parsed from it one at a time.
    void loadFromJson(QJsonObject object, QMap<QPair<int, int>, QPair<int, int> >& fileMap, QMap<int, int> tagMap,
                      JsonParts* parts, int index);

    // Palette names in force on the entity, relative to "_palettes/", in order.
    QStringList paletteSwaps;

    // Deletes, with undo, the empty timelines and then every object that no
    // animation has a timeline for; each deletion is its own undo step.
    void deleteEmptyObjectsCommand();

private:
    void readJsonDefinitions(const QVariantMap& map);
    void readJsonAnimation(const QJsonObject& animation, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                           const QMap<int, int>& tagMap, const JsonKeyArrays* keys = nullptr);
    void readJsonCharacterMaps(const QVariantMap& map);

    void readName(const QString& name);
    // A new object for an "obj_info" part; null when the name is taken.
    Object* appendReadObject(const QString& name);
    // Reads a stack file's map and palette names; false when it cannot be read or parsed.
    static bool readKelm(const QString& path, QStringList* mapNames, QStringList* paletteNames);

    void indexObject(Object* object);
    void unindexObject(Object* object);

    int entityId;
    QString entityName;
    QVector<Animation*> animations;
    ValInfoCollection varDefs;
    QVector<Object*> objects;
    OrderedKeyIndex<int, Object> objectsById;
    OrderedKeyIndex<QString, Object> objectsByName;
    // The child removeChildItem is taking out.
    KelvaneModelItem* leavingChild = nullptr;
    QVector<CharacterMap> characterMaps;
    QVector<int> activeCharacterMaps;
};

#endif
