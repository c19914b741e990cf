#ifndef OBJECT_H
#define OBJECT_H

#include <functional>
#include <memory>

#include <QMap>
#include <QSizeF>
#include <QPointF>
#include <QString>
#include <QVariant>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/objecttype.h"
#include "model/timelinekey.h"
#include "variables/valinfocollection.h"

class Entity;
class QXmlStreamReader;
class SoundPlayer;
class WavVisualizer;

// An object definition of an entity: what it is, its default state and how
// it inherits from its parent bone. Animations refer to it by id.
class Object : public KelvaneModelItem
{
public:
    static constexpr int NO_ID = -26;

    explicit Object(const QString& name = QString(), ObjectType type = NoObjectType);
    Object(const Object& other);
    Object& operator=(const Object& other);
    ~Object() override;

    int kelvaneItemType() const override { return ObjectItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    QString name() const { return objectName; }
    // Both tell the entity that lists the object.
    void setName(const QString& name);
    ObjectType objectType() const { return type; }
    void setObjectType(ObjectType objectType);
    int id() const { return objectId; }
    void setId(int id);

    bool isBone() const { return type == BoneObjectType; }
    bool isSprite() const { return type == SpriteObjectType; }
    bool isBox() const { return type == BoxObjectType; }
    bool isPoint() const { return type == PointObjectType; }
    bool isSubEntity() const { return type == SubEntityObjectType; }
    bool isSound() const { return type == SoundObjectType; }
    bool isGuideSprite() const { return type == GuideSpriteObjectType; }
    bool isGuideLine() const { return type == GuideLineObjectType; }
    bool isGuideBox() const { return type == GuideBoxObjectType; }
    bool isEvent() const { return type == EventObjectType; }
    bool isSkin() const { return type == SkinObjectType; }

    QString objectTypeString(bool shortName) const;
    static QString objectTypeString(ObjectType type, bool shortName);
    static ObjectType objectTypeFromString(const QString& name, bool);
    // The default state's size a new object of the type starts with.
    static QSizeF defaultSize(ObjectType objectType);
    int refType() const;

    Entity* parentEntity() const;
    Address address();

    const TimelineKey& defaultState() const { return defaults; }
    TimelineKey& defaultState() { return defaults; }
    bool defaultStateSet() const { return defaultsSet; }
    void setDefaultStateSet(bool set) { defaultsSet = set; }
    // Replaces the default state; undoable when asked and the object has a document.
    void setDefaultState(const TimelineKey& key, bool overwrite, bool undoable);

    bool inhAngle() const { return inheritAngle; }
    bool inhPos() const { return inheritPosition; }
    bool inhScale() const { return inheritScale; }
    bool anchored() const { return isAnchored; }
    void setInheritAngle(bool inherit) { inheritAngle = inherit; }
    void setInheritPos(bool inherit) { inheritPosition = inherit; }
    void setInheritScale(bool inherit) { inheritScale = inherit; }
    void setAnchor(bool anchored, double x, double y, bool reversed);
    double anchorX() const { return anchorPointX; }
    double anchorY() const { return anchorPointY; }
    bool anchorReversed() const { return anchorReversal; }

    bool isLocked() const { return locked; }
    void setLocked(bool lock) { locked = lock; }
    bool isHidden() const { return hidden; }
    void setHidden(bool hide) { hidden = hide; }

    QString soundFile() const { return lastSoundFile; }
    void setSoundFile(const QString& path) { lastSoundFile = path; }

    ValInfoCollection* variableDefinitions() { return &varDefs; }
    const ValInfoCollection* variableDefinitions() const { return &varDefs; }

    // Reads an "obj_info" element or map; nothing without an entity in a document.
    void loadFromInfo(QXmlStreamReader* reader, Entity* entity);
    void loadFromInfoJson(QMap<QString, QVariant> map, Entity* entity);
    void loadFromStream(QXmlStreamReader* reader, Entity* entity) { loadFromInfo(reader, entity); }
    void loadFromJson(QMap<QString, QVariant> map, Entity* entity) { loadFromInfoJson(map, entity); }
    // Old default size over new, as (width, height); (1, 1) when either size is not positive and finite.
    static QPointF resizeFactor(const DisplayInfo& oldState, const DisplayInfo& newState);
    // Rescales the object in every animation of its entity, keeping its children's size.
    void resizeInAnimations(QPointF factor);

    // Points the object's player (made on first use) and waveform at a sound
    // file; an unchanged path is reloaded only when forced. A relative path
    // is taken from the project folder.
    void loadSound(const QString& path, bool force);
    // Reloads the stored sound file, if any.
    void checkSound(bool force);
    // Restarts the sound from its beginning.
    void playSound();
    // volume 0 ... 1, truncated to whole percent.
    void setVolume(double volume);
    SoundPlayer* soundPlayer() const { return player; }
    // The samples of the sound file; empty until a sound is loaded.
    const WavVisualizer& waveform() const;

private:
    // The name, type and default state of an "obj_info" part; number(key, &value)
    // gives a value the part holds.
    void applyInfo(const QString& name, ObjectType objectType,
                   const std::function<bool(const char*, double*)>& number);
    void applyTypeDefaults();
    void readImage(Entity* entity, int folderPosition, int filePosition);
    // Points the waveform at the file (made on first use).
    void loadWaveform(const QString& fullPath, bool force);

    QString objectName;
    ObjectType type;
    TimelineKey defaults;
    bool defaultsSet = false;
    int objectId = NO_ID;
    double anchorPointX = 0.0;
    double anchorPointY = 0.0;
    bool anchorReversal = false;
    bool locked = false;
    bool hidden = false;
    QString lastSoundFile;
    ValInfoCollection varDefs;
    bool inheritAngle = true;
    bool inheritPosition = true;
    bool inheritScale = true;
    bool isAnchored = false;

private:
    SoundPlayer* player = nullptr;
    // Made by loadWaveform, where the type is complete (a shared_ptr deletes it anywhere);
    // a copy of the object reads its own.
    std::shared_ptr<WavVisualizer> wav;
};

#endif
