#ifndef VALUELINEHOLDER_H
#define VALUELINEHOLDER_H

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "variables/clusterline.h"
#include "variables/floatline.h"
#include "variables/intline.h"
#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/stringline.h"
#include "variables/tagline.h"

class Animation;
class Timeline;
class ValInfoCollection;
class KeyTimeChangeInstructionSet;
class QXmlStreamReader;
class QXmlStreamWriter;

// The variable and tag lines of one animation (the entity's variables) or of
// one timeline (the object's variables), held by value. The cluster line lists,
// at every keyed time, exactly the lines keyed there.
//
// Lines are numbered in one running order: the cluster line when asked for,
// the string, int and float lines, then the tag line when asked for.
//
// Members ending in Command change the holder, then record one undo step with
// copies from before and after on the owner's document. The animation's length
// and looping flag are passed in by the caller.
class ValueLineHolder
{
public:
    static constexpr int NO_KEY_TIME = 2000000000;

    ValueLineHolder() = default;

    // Look-ups.
    int stringIndexFromId(int id) const;
    int intIndexFromId(int id) const;
    int floatIndexFromId(int id) const;
    int valLineCount(bool withCluster, bool withTag) const;
    ValLine* line(int index, bool withCluster, bool withTag);
    const ValLine* line(int index, bool withCluster, bool withTag) const;
    LineId lineIdFromIndex(int index, bool withCluster, bool withTag) const;
    // Type 0 finds any value line with the id; the cluster line is never found.
    ValLine* line(const LineId& id);
    const ValLine* line(const LineId& id) const;
    ValKey* key(const LineTimeId& id);
    const ValKey* key(const LineTimeId& id) const;
    // The value of the key at exactly the time; no interpolation.
    QVariant valueFromTime(const LineTimeId& id) const;
    QVariant valueFromTime(const LineId& id, int time) const;
    TagState tagStateFromTime(int time, bool looping) const;
    bool anyValLinesHaveKeys() const;
    // NO_KEY_TIME when no line has a key.
    int earliestTime() const;

    // Edits without undo; each keeps the cluster line in step.
    void setKey(const LineId& id, const ValKey* key, int length);
    void deleteKey(const LineTimeId& id);
    void offsetAllKeys(int offset);
    // With a timeline each deletion is recorded as a deleteKeyCommand.
    void clearAllKeys(Timeline* timeline = nullptr);
    // Lays the string, int and float lines out as the definitions of each type:
    // lines of remaining definitions keep their keys, new definitions get empty
    // lines, other lines go with their keys.
    void setValsToCollection(const ValInfoCollection& definitions);
    // Fits an animation's holder to its entity's definitions and each of its
    // timelines' holders to their object's; for animations and timelines made
    // or inserted after the definitions were set.
    static void setValsToOwnerDefinitions(Animation* animation);
    static void setValsToOwnerDefinitions(Timeline* timeline);
    // A copy keeping only the listed key times, one list per line (without the
    // cluster line, with the tag line); the keys take new uids.
    ValueLineHolder copyOfSpecified(const QVector<QVector<int> >& times, int length) const;

    // The "meta" part of the project formats, written against the owner's
    // definitions. Nothing is written when no line has keys.
    void writeToStream(QXmlStreamWriter* writer, const ValInfoCollection* definitions) const;
    void writeToJson(QMap<QString, QVariant>* map, const ValInfoCollection* definitions) const;
    // Both lay the lines out as the definitions first. The XML reader starts on
    // the "meta" start element and leaves the reader on the token after its end.
    // tagMap sends tag ids of the file to tag uids; unmapped tags are dropped.
    void loadFromStream(QXmlStreamReader* reader, const ValInfoCollection& definitions, bool looping, int length,
                        const QMap<int, int>& tagMap);
    void loadFromJson(const QMap<QString, QVariant>& meta, const ValInfoCollection& definitions, bool looping,
                      int length, const QMap<int, int>& tagMap);

    // Edits with undo.
    void setKeyCommand(const LineId& id, const ValKey* key, int length, Animation* animation);
    void setKeyCommand(const LineId& id, const ValKey* key, int length, Timeline* timeline);
    void deleteKeyCommand(const LineTimeId& id, Animation* animation);
    void deleteKeyCommand(const LineTimeId& id, Timeline* timeline);
    void setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                  Animation* animation);
    void setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                  Timeline* timeline);
    void createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                       int length, Animation* animation);
    void createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                       int length, Timeline* timeline);
    // Shifted copies of every key of the source, with new uids. Recorded on the
    // animation, or on its timeline when this is that timeline's holder.
    void pasteAtOffsetCommand(const ValueLineHolder* source, int offset, int length, Animation* animation,
                              bool refresh);
    void setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                     Animation* animation, bool refresh);
    void setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                     Timeline* timeline, bool refresh);

    ClusterLine clusterLine;
    QVector<StringLine> stringLines;
    QVector<IntLine> intLines;
    QVector<FloatLine> floatLines;
    TagLine tagLine;

private:
    // Adds or removes the line at the time so the cluster matches the line.
    void syncCluster(const ValLine* line, int time, int length);
    template <typename Owner>
    void setKeyAndRecord(const LineId& id, const ValKey* key, int length, Owner* owner);
    template <typename Owner>
    void deleteKeyAndRecord(const LineTimeId& id, Owner* owner);
    template <typename Owner>
    void setTagStateAndRecord(const QVector<int>& tags, int time, bool looping, int length, Owner* owner);
    template <typename Owner>
    void createTweenedKeyAndRecord(const LineTimeId& id, bool looping, const QVariant& defaultVal, int length,
                                   Owner* owner);
    template <typename Owner>
    void moveKeysAndRecord(const KeyTimeChangeInstructionSet& moves, int length, Owner* owner, bool refresh);
    template <typename Owner>
    void record(const ValueLineHolder& before, Owner* owner, const QString& text, bool refresh);
};

#endif
