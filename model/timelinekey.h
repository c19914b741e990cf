#ifndef TIMELINEKEY_H
#define TIMELINEKEY_H

#include <functional>
#include <memory>

#include <QList>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include "mesh/skininfo.h"
#include "model/address.h"
#include "model/displayinfo.h"
#include "model/dynamickeysave.h"
#include "model/entityinfo.h"
#include "model/fileinfo.h"
#include "model/kelvanemodelitem.h"
#include "model/soundinfo.h"
#include "model/tweeninfo.h"
#include "model/valkey_deprecated.h"

class Animation;
class MainlineKey;
class Object;
class ObjectRef;
class QStandardItem;
class Timeline;
class FolderFileReplacemer;
class QXmlStreamReader;
class QXmlStreamWriter;
class KeyRecordSink;
class KeyRecordSource;
struct JsonKeyRecord;
class JsonWriter;
class QJsonObject;

// One key of a timeline: from its time on it fixes the object's image,
// transform, easing curve and payloads. While linked to a mainline key it
// takes its time from that key.
class TimelineKey : public KelvaneModelItem
{
public:
    static constexpr int NO_TIME = -26;

    TimelineKey();
    TimelineKey(const EntityInfo& entityInfo, const DisplayInfo& info, const TweenInfo& curve, int time);
    TimelineKey(const DisplayInfo& info, int time);
    TimelineKey(const FileInfo& file, const DisplayInfo& info, const TweenInfo& curve, int time,
                const EntityInfo& entityInfo, const ValKey_DEPRECATED& legacy, const SkinInfo& skin);
    TimelineKey(const TimelineKey& other);
    TimelineKey(const TimelineKey& other, int time);
    // In-between keys: a earlier, b later.
    TimelineKey(TimelineKey& a, TimelineKey& b, int time, MainlineKey* mainKey, bool flag, QStandardItem* item);
    TimelineKey(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, bool flag, QStandardItem* item);
    ~TimelineKey() override;

    // What assigning TimelineKey(a, b, timeA, timeB, time, flag, nullptr) leaves, without the copy.
    void setToBlend(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, bool flag);

    // Copies the payloads, id and time; keeps this key's link and save snapshot.
    TimelineKey& operator=(const TimelineKey& other);

    int kelvaneItemType() const override { return TimelineKeyItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem* item) override;
    void addLink(KelvaneModelItem* item) override;

    FileInfo& fileInfo() { return file; }
    const FileInfo& fileInfo() const { return file; }
    DisplayInfo& displayInfo() { return info; }
    const DisplayInfo& displayInfo() const { return info; }
    TweenInfo& tweenInfo() { return curve; }
    const TweenInfo& tweenInfo() const { return curve; }
    SoundInfo& soundInfo() { return sound; }
    const SoundInfo& soundInfo() const { return sound; }
    SkinInfo& skinInfo() { return rare().skin; }
    const SkinInfo& skinInfo() const { return rareConst().skin; }
    EntityInfo& entityInfo() { return rare().subEntity; }
    const EntityInfo& entityInfo() const { return rareConst().subEntity; }
    DynamicKeySave& dynamicSave() { return save; }
    // Saved, cleared and restored by the payload change commands; every constructor clears it.
    bool statusFlag() const { return status; }
    void setStatusFlag(bool flag) { status = flag; }

    int id() const { return keyId; }
    int time(bool useStored);
    int timeConst(bool useStored) const;
    int storedTime() const { return stored; }
    void setStoredTime(int time) { setStored(time); }
    // Changes whenever a key's time or link, or a timeline's list of keys, may have changed.
    static quint64 timesGeneration() { return timesChanges; }
    static void timesChanged() { ++timesChanges; }

    MainlineKey* mainKey() { return linkedKey; }
    MainlineKey* mainKeyConst() const { return linkedKey; }
    int mainKeyId();
    MainlineKey* associatedMainlineKey(bool exact);
    MainlineKey* addMainKeyLink();
    void removeLink();
    void checkMainKey(bool) {}

    Timeline* parentTimeline() const;
    Animation* parentAnimation() const;
    Object* object() const;
    ObjectRef* ref();
    ObjectRef* parentRef();

    QPixmap pixmap(bool followCharacterMap) const { return file.pixmap(followCharacterMap); }
    Animation* subEntAnimation() const { return rareParts ? rareParts->subEntity.animation() : nullptr; }
    bool isInstant() const { return curve.isInstant(); }
    bool isLinear() const { return curve.isLinear(); }
    bool isEased() const { return curve.is1D() || curve.isBezier(); }
    double trueT(double t) const { return curve.trueT(t); }

    // Both push onto the document's undo stack; nothing without a document. The
    // curve change is pushed only when the curve differs from the key's.
    void changeFileInfoCommand(FileInfo fileInfo);
    void changeTweenInfoCommand(TweenInfo curve);

    void defaultPivotWithLockedPosition(bool useStoredPivot, const DisplayInfo& parent);
    Address address();

    // The key record of the project formats. With a name the XML element is
    // left open for the caller; the index is written ("i") only when compact.
    void writeInfo(QXmlStreamWriter* writer, int objectType, QString name, bool compact, int index,
                   FolderFileReplacemer* replacer);
    void writeInfo(QXmlStreamWriter* writer, QString name, bool compact, int index, FolderFileReplacemer* replacer);
    void writeInfo(QXmlStreamWriter* writer, int objectType, FolderFileReplacemer* replacer);
    void writeInfo(QXmlStreamWriter* writer, FolderFileReplacemer* replacer);
    // What writeInfo() writes compact with an index, as one whole UTF-8 element
    // appended to out. A skin's record holds elements: they start with indent (a
    // newline and the record's indentation) and step more per level, as an
    // auto-formatting writer lays them out; with both empty, all on one line.
    bool appendCompactXml(QByteArray& out, int objectType, const QString& name, int index,
                          const QByteArray& indent = QByteArray(), const QByteArray& step = QByteArray());
    void writeJsonInfo(QMap<QString, QVariant>& map, int objectType, QString name, bool compact, int index,
                       FolderFileReplacemer* replacer);
    // What writeJsonInfo() puts in a map compact, written at level as JsonWriter
    // writes that map inside a list.
    void appendCompactJson(JsonWriter& out, int objectType, const QString& name, int index, int level);
    void writeJsonInfo(QMap<QString, QVariant>& map, QString name, bool compact, int index,
                       FolderFileReplacemer* replacer);
    void writeJsonInfo(QMap<QString, QVariant>& map, int objectType, FolderFileReplacemer* replacer);
    void writeJsonInfo(QMap<QString, QVariant>& map, FolderFileReplacemer* replacer);

    // Readers of a "key" element or map and of the record inside it. corrupt,
    // when given, is set when the record names no folder. True when a bone
    // record was read.
    bool loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap, bool* corrupt);
    void readObject(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap, bool* corrupt);
    bool loadFromJson(const QJsonObject& key, QMap<QPair<int, int>, QPair<int, int> >& fileMap, bool* corrupt);
    // The same from an element read straight from the text (JsonKeyReader).
    bool loadFromJsonRecord(const JsonKeyRecord& key, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                            bool* corrupt);
    void readObjectFromJson(const QJsonObject& record, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                            bool* corrupt);
    // Append the stored mesh to this key's mesh.
    void readSkin(QXmlStreamReader* reader);
    void readSkinFromJson(QMap<QString, QVariant> map);
    // Whether the key's reference needs it, its bone lineage changing at a neighbouring mainline key.
    bool keyIsMandatory();

private:
    // The payloads most keys never set, allocated on first write access.
    struct RareParts
    {
        SkinInfo skin;
        EntityInfo subEntity;
    };

    // What a pose reads of a key comes first and together: its time and link,
    // the rare parts' pointer, the curve and the payloads it blends.
    int stored = NO_TIME;
    bool status = false;
    // The mainline key while linked: the link's two sides are made and broken
    // together, so it is read directly.
    MainlineKey* linkedKey = nullptr;
    std::unique_ptr<RareParts> rareParts;
    TweenInfo curve;
    DisplayInfo info;
    SoundInfo sound;
    FileInfo file;
    int keyId;
    DynamicKeySave save;
    static quint64 timesChanges;
    RareParts& rare();
    const RareParts& rareConst() const;

    void writeRecord(KeyRecordSink& sink, int type, const QString& name, bool compact, int index,
                     FolderFileReplacemer* replacer, QXmlStreamWriter* xml);
    // controlText(n): the text of curve value n (from 1), empty when missing.
    void readTimeAndCurve(int time, const QString& curveName, const std::function<QString(int)>& controlText);
    // The record fields both forms share; positions rounded to whole pixels when asked.
    void readRecordFields(const KeyRecordSource& fields, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                          bool* corrupt, bool roundToPixels);
    void setImage(bool hasFolder, int folderNumber, bool hasFile, int fileNumber,
                  QMap<QPair<int, int>, QPair<int, int> >& fileMap, bool* corrupt);
    // Channels as fractions of 1, rounded to the nearest of 0 ... 255.
    void setTint(double red, double green, double blue);
    void copyPayloads(const TimelineKey& other);
    void blend(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, MainlineKey* mainKey, bool flag);
    // Forgets this side of the link to the mainline key.
    void unlink();
    // Only a key in a timeline counts as a change of times.
    void setStored(int time)
    {
        if (stored != time) {
            stored = time;
            if (parent())
                ++timesChanges;
        }
    }

    friend class MainlineKey;
};

#endif
