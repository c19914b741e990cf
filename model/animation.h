#ifndef ANIMATION_H
#define ANIMATION_H

#include <QMap>
#include <QPair>
#include <QVariant>
#include <QRect>
#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/guideline.h"
#include "model/kelvanemodelitem.h"
#include "model/orderedkeyindex.h"
#include "variables/valuelineholder.h"

class JsonKeyArrays;
class JsonKeyReader;
class Entity;
class KeyTimeChangeInstructionSet;
class MainlineKey;
class Object;
class Timeline;
class TimelineKey;
class ObjectRef;
class QJsonObject;
class QXmlStreamReader;

// One animation of an entity: its mainline keys (ascending time, one per
// time) and one timeline per animated object, with its own value lines.
class Animation : public KelvaneModelItem
{
public:
    static int currentAnimationId;
    static int currentMainKeyId;
    static int currentTimeKeyId;

    // The result of appendMainlineKey when the key was refused.
    static constexpr int REFUSED = -2;
    // The result of appendMainlineKey when the key was added without a new id.
    static constexpr int APPENDED = -3;

    enum LoopingType { NotLooping = 0, Looping = 1, PingPong = 2 };

    explicit Animation(const QString& name = QStringLiteral("NewAnimation"), bool withFirstKey = false);
    Animation(const Animation& other, bool keepId);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation() override;

    int kelvaneItemType() const override { return AnimationItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    void init();
    void setTo(const Animation& other, bool copyName, bool copyId);

    int id() const { return animationId; }
    void setId(int id) { animationId = id; }
    QString name() const { return animationName; }
    void setName(const QString& name) { animationName = name; }
    int length() const { return lengthMs; }
    void setLength(int length) { lengthMs = length; }
    int loopingType() const { return looping; }
    void setLoopingType(int type) { looping = type; }
    bool isLooping() const { return looping == Looping; }
    int loopTo() const { return loopToMs; }
    void setLoopTo(int time) { loopToMs = time; }
    int snappingInterval() const { return snapping; }
    void setSnappingInterval(int interval) { snapping = interval; }
    QRect exportBox() const { return box; }
    void setExportBox(const QRect& exportBox) { box = exportBox; }
    ValueLineHolder* valueLines() { return &lines; }
    const ValueLineHolder* valueLines() const { return &lines; }

    int mainlineKeyCount() const { return mainlineKeys.size(); }
    int timelineCount() const { return timelines.size(); }
    MainlineKey* mainlineKey(int index) const;
    Timeline* timeline(int index) const;
    MainlineKey* mainlineKeyFromId(int id) const;
    MainlineKey* mainlineKeyFromTime(int time, bool exactOnly) const;
    int indexOfMainlineKey(const MainlineKey* key) const;
    // The key mainlineKeyFromTime(time, false) gives, and the one after it in the list (null: none).
    void mainlineKeysAround(int time, MainlineKey** inForce, MainlineKey** after) const;
    // The first timeline of the object id, in list order.
    Timeline* timelineFromObjectId(int objectId) const;
    // The first timeline whose object has the name.
    Timeline* timelineFromObjectName(const QString& name) const;
    Object* objectFromId(int id) const;
    TimelineKey* timelineKey(int timelineIndex, int keyIndex) const;
    Entity* parentEntity() const;
    Address address();
    bool qualifiesForBoneAngleSetup();
    static int midInt(int a, int b) { return (a + b) / 2; }
    // Timelines, objects or object kinds changed somewhere: every kept filtered list is stale.
    static void timelineRowsChanged() { ++rowsGeneration; }
    // Changes whenever any animation's timeline rows or their object ids change.
    static quint64 timelineRowsGeneration() { return rowsGeneration; }

    // The timelines of the shown kinds, kind by kind in list order. Kept until the timelines,
    // the objects or their kinds change (the selected-only list is made on every call).
    const QVector<Timeline*>& filteredTimelines(bool sprites, bool bones, bool skins, bool boxes, bool points,
                                                bool sounds, bool events, bool subEntities, bool selectedOnly);
    int filteredTimelineCount(bool sprites, bool bones, bool skins, bool boxes, bool points, bool sounds,
                              bool events, bool subEntities, bool selectedOnly);
    Timeline* filteredTimeline(int index, bool sprites, bool bones, bool skins, bool boxes, bool points,
                               bool sounds, bool events, bool subEntities, bool selectedOnly);
    // The sound timelines in list order, kept the same way: a pose asks on every frame.
    const QVector<Timeline*>& soundTimelines();

    // Returns the new id, APPENDED when added without a new id, REFUSED when
    // the key is null or its time is taken (the caller then still owns it).
    int appendMainlineKey(MainlineKey* key, int time, bool sort, bool newId, bool appendFlag);
    void removeMainlineKey(MainlineKey* key);
    void deleteMainlineKey(MainlineKey* key, bool alsoTimelineKeys);
    void deleteMainlineKey(int index, bool alsoTimelineKeys);
    void deleteMainlineKeyById(int id, bool alsoTimelineKeys);
    void deleteMainlineKeyByTime(int time, bool alsoTimelineKeys);
    void deleteTimelineKeysForMainlineKey(MainlineKey* key);
    Timeline* appendTimeline(Timeline* timeline, int index, bool allowDuplicates);
    Timeline* appendObjectAsTimeline(Object* object);
    void setTimelineToObject(int index, Object* object, bool appendIfMissing);
    void setTimelineCount(int count);
    void removeTimeline(Timeline* timeline);
    void deleteTimeline(int index);
    void clearKeys();
    void appendMainKeysForOrphanTimeKeys(bool withUndo);

    int sortMainlineKeysByTime(int tracked);
    void sortTimelineKeysByTime(bool);
    void sortAllKeysByTime(bool flag);
    void updateRefCurrentInfo(bool flag);
    void storeTimes() {}

    // Project formats.
    void loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                        QMap<int, int> tagMap);
    // keys, when given, holds the timelines' key arrays cut out of the object.
    void loadFromJson(const QJsonObject& animation, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                      QMap<int, int> tagMap, const JsonKeyArrays* keys = nullptr);
    void readMainline(QXmlStreamReader* reader, int& mainlineCount, QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    void readMainlineFromJson(const QJsonObject& mainline, int& mainlineCount,
                              QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    void readTimeline(QXmlStreamReader* reader, int index, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                      QMap<int, int> tagMap, int forcedType);
    // keys, when given, reads the timeline's key array in place of the object's.
    void readTimelineFromJson(const QJsonObject& timeline, int index,
                              QMap<QPair<int, int>, QPair<int, int> >& fileMap, QMap<int, int> tagMap,
                              int forcedType, JsonKeyReader* keys = nullptr);
    void readGuideline(QXmlStreamReader* reader);

    // Called by a listed timeline whose object id changed.
    void timelineObjectIdChanged(Timeline* timeline, int oldId);

    // Guide lines, in creation order; no undo.
    int guidelineCount() const { return guides.size(); }
    GuideLine* guideline(int index);
    void appendGuideLine(int position, bool vertical);
    void removeGuide(int index);
    // The first guide line within tolerance of the point (strictly); -1 when none.
    int guidelineAtPos(QPoint point, double tolerance) const;
    // Undoable guide line edits; nothing outside a document.
    void appendGuidelineCommand(QPointF scenePos, bool vertical);
    void deleteGuidelineCommand(int index);
    void moveGuidelineCommand(QPointF scenePos, int index);

    QRect getExportBox() const { return box; }
    void setExportBoxCommand(QRect exportBox);
    void setSnappingIntervalCommand(int oldInterval, int newInterval);

    // Applies a drag of keys in the timeline editor (line 0 the mainline,
    // then the editor's timeline rows, then the value-line row, not applied
    // here) as one undoable change.
    void setLinesToMovedLinesCommand(KeyTimeChangeInstructionSet moves);
    // Detaches and deletes every reference to the timeline's object, with undo.
    void deleteTimelineRefsCommand(Timeline* timeline);
    // The mainline key exactly at the time, added with undo when missing.
    MainlineKey* createUndoAndReturnMainlineKeyAtTime(int time);
    // Scales the object's keys by factor while its bone children keep their size.
    void resizeObjectAndMaintainUnmappedSize(int objectId, QPointF factor, bool withUndo);

    void scrubSound(int time, int tolerance);
    void stopSounds();

    // Deletes the timeline at the index with every reference to its object,
    // and the object when no other animation of the entity animates it.
    void deleteTimelineCommand(int index);
    // Deletes every keyless timeline that has an object; with withRefs its
    // references are first detached and deleted on the canvas's instance.
    void deleteEmptyTimelines(bool withRefs);

private:
    void readLooping(const QString& text);
    void readSnappingInterval(const QString& text);
    void appendReadMainlineKey(MainlineKey* key);
    // The timeline a "timeline" element or map fills, with its object made when missing.
    Timeline* timelineForReading(const QString& name, bool named, int type, int index, bool* corrupt,
                                 bool appendIfMissing);
    void keepLaterOfSameTime(Timeline* line);
    void finishTimelineReading(Timeline* line, bool lastKeyHeldBone, bool corrupt);
    // References to object ids, parents, key links and z order, once everything is read.
    void finishLoading();
    void resolveReadParent(MainlineKey* key, ObjectRef* reference);
    void linkReadKeys();
    int indexOfTimeline(const Timeline* line) const;

    int animationId;
    int lengthMs = 1000;
    QString animationName;
    int looping = Looping;
    int loopToMs = 0;
    ValueLineHolder lines;
    QVector<GuideLine> guides;
    QVector<MainlineKey*> mainlineKeys;
    QVector<Timeline*> timelines;
    int snapping = 100;
    QRect box;

    OrderedKeyIndex<int, Timeline> timelinesByObjectId;
    // The child removeChildItem is taking out.
    KelvaneModelItem* leavingChild = nullptr;

    static quint64 rowsGeneration;
    // The last filtered list, its kinds (-1: none kept) and the generation it was made in.
    QVector<Timeline*> filtered;
    int filteredKinds = -1;
    quint64 filteredGeneration = 0;
    QVector<Timeline*> sounds;
    quint64 soundsGeneration = 0;
};

#endif
