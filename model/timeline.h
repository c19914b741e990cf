#ifndef TIMELINE_H
#define TIMELINE_H

#include <QMap>
#include <QPair>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>

#include "model/address.h"
#include "model/displayinfo.h"
#include "model/kelvanemodelitem.h"
#include "variables/valuelineholder.h"

class Animation;
class Entity;
struct JsonKeyRecord;
class QObject;
class MainlineKey;
class Object;
class QJsonObject;
class QStandardItem;
class QXmlStreamReader;
class TimelineKey;

// One object's track of keys in an animation, in time order once sorted.
class Timeline : public KelvaneModelItem
{
public:
    Timeline();
    explicit Timeline(int objectId);
    Timeline(const Timeline& other);
    Timeline& operator=(const Timeline&) = delete;
    ~Timeline() override;

    int kelvaneItemType() const override { return TimelineItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    bool isCorrupt() const { return corrupt; }
    void setCorrupt(bool mark) { corrupt = mark; }
    int writeIndex() const { return saveIndex; }
    void setWriteIndex(int index) { saveIndex = index; }
    int objectId() const { return objectIdentifier; }
    void setObjectId(int id);
    ValueLineHolder* valueLines() { return &lines; }
    const ValueLineHolder* valueLines() const { return &lines; }

    Animation* parentAnimation() const;
    Entity* parentEntity() const;
    Object* object();
    Object* objectConst() const;
    int objectType() const;
    QString objectTypeString() const;
    QString name() const;
    Address address();
    bool isSelectedInScene();

    bool isBone() const;
    bool isSprite() const;
    bool isBox() const;
    bool isPoint() const;
    bool isSubEntity() const;
    bool isSound() const;
    bool isEvent() const;
    bool isSkin() const;

    int keyCount() const { return keys.size(); }
    TimelineKey* key(int index) const;
    TimelineKey* keyFromMainKeyId(int id) const;
    void appendTimelineKey(TimelineKey* key, bool sort, bool link);
    int sortKeysByTime(int index);
    TimelineKey* removeKey(TimelineKey* key, bool deleteIt);
    void deleteKeyByTime(int time);
    void deleteKeyByMainKeyId(int id);
    // Appends a fresh key and lets it read itself; true when it held a bone record.
    bool loadTimelineKey(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileIds, bool* ok);
    bool loadTimelineKeyFromJson(const QJsonObject& entry, QMap<QPair<int, int>, QPair<int, int> >& fileIds,
                                 bool* ok);
    bool loadTimelineKeyFromRecord(const JsonKeyRecord& entry, QMap<QPair<int, int>, QPair<int, int> >& fileIds,
                                   bool* ok);

    // The key shown at a time, the transform shown at a time, and the stored key in force.
    // fromIndex, when given, gets the index of the key held or blended from (-1: none).
    void keyFromTime(TimelineKey* out, int time, bool flag, QStandardItem* item, int* fromIndex = nullptr);
    // The same, with the parent animation's mainline key in force at time and the one after
    // it (null at the end) as Animation::mainlineKeysAround() gives them: a pose of many
    // timelines at one time finds them once.
    void keyFromTime(TimelineKey* out, int time, bool flag, MainlineKey* inForce, MainlineKey* afterInForce,
                     int* fromIndex = nullptr);
    DisplayInfo displayInfoFromTime(int time);
    TimelineKey* actualKeyFromTime(int time, bool exactOnly, bool useStored);
    // actualKeyFromTime(time, false, false), answered without a search when the key at
    // likelyIndex is the one in force (as it is at the index keyFromTime gave for that time).
    TimelineKey* actualKeyFromTime(int time, int likelyIndex);

    // Files an edited copy of a key through undo commands: changes the key standing at its
    // time, or adds a key (and a mainline key where needed). Nothing without a canvas
    // (the canvas the key comes from, only compared with null).
    void createUndoFromKey(TimelineKey key, const QObject* canvas, bool refresh, bool appendFlag,
                           bool noMainlineKey);

    // Sound timelines only: stops the object's player.
    void stopSound();
    // Sound timelines only: plays the sound of the last triggered key at or
    // before time from the matching position, seeking only when the player
    // is more than tolerance ms off; stops it before the first such key.
    void scrubSound(int time, int tolerance);

private:
    TimelineKey* appendReadKey();
    void takeSoundFrom(TimelineKey* key);

    // A key and its time, as a pose reads them.
    struct KnownKey
    {
        int time;
        TimelineKey* key;
        // Linked to a mainline key: its time counts where stored times do not.
        bool linked;
    };
    // The keys and their times in list order, as of keyTimesGeneration. Every change
    // to the list of keys changes that generation, so the list itself is not read.
    const KnownKey* knownKeys();

    // First: a pose reads the keys and their times beside the parent the item starts with.
    quint64 keyTimesGeneration = 0;
    QVarLengthArray<KnownKey, 8> known;
    QVector<TimelineKey*> keys;
    bool corrupt = false;
    int saveIndex = -1;
    int objectIdentifier = -1;
    ValueLineHolder lines;
    AddressWrapper objectCache;
};

#endif
