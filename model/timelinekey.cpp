/*
 * Holds one key of a timeline, with its time, easing curve, display values, file, sound and rarely
 * needed parts, and carries it to and from XML and JSON. Writing goes through writeRecord(), which
 * chooses the attributes and hands them to a KeyRecordSink; reading goes through
 * readRecordFields(), which asks a KeyRecordSource by name, so the formats differ in small
 * adapters. A key linked to a mainline key reports that key's time and falls back on its stored
 * time when unlinked. Blending fills a key from two others, eased by the first one's curve. Links
 * have two ends, so clearing one here must be followed by telling the mainline key.
 */
#include "model/timelinekey.h"

#include <QJsonObject>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "document/file.h"
#include "document/folder.h"
#include "document/jsonkeyrecord.h"
#include "document/jsonwriter.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"
#include "model/anglemath.h"
#include "model/kelvanesettings.h"
#include "model/readnumbers.h"
#include "packing/folderfilereplacemer.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"

namespace {

// The types whose record carries a name and the attribute groups.
bool hasRecord(int type)
{
    // Types outside this list still get their element or JSON object from the writers, just with
    // no attributes in it.
    switch (type) {
    case BoneObjectType:
    case SpriteObjectType:
    case BoxObjectType:
    case PointObjectType:
    case SubEntityObjectType:
    case SoundObjectType:
    case SkinObjectType:
    case EventObjectType:
        return true;
    default:
        return false;
    }
}

// Halves away from zero, kept within the int range.
double pixelRound(double value)
{
    // Casting NaN to int is undefined, so values that are not finite leave here as 0.
    if (!std::isfinite(value))
        return 0.0;
    // The cast below cuts towards zero, so half a step is added away from zero first: 2.5 becomes
    // 3.0 and gives 3, -2.5 becomes -3.0 and gives -3, 2.4 becomes 2.9 and gives 2.
    const double shifted = value >= 0.0 ? value + 0.5 : value - 0.5;
    // Bounded before the cast, because converting a double outside the int range is undefined.
    return double(int(qBound(double(INT_MIN), shifted, double(INT_MAX))));
}

// A tint channel of 0 ... 1 as 0 ... 255, to the nearest step.
int channelFromFraction(double fraction)
{
    // 0.5 gives 127.5 and rounds to 128; 1.2 gives 306 and is held at 255.
    return int(std::lround(qBound(0.0, fraction * 255.0, 255.0)));
}

// A number the files write as 0 when it is not finite.
double written(double value)
{
    // Replaces the value in the output alone; the key keeps what it holds.
    return std::isfinite(value) ? value : 0.0;
}

}

// Collects a record's attributes in writing order, for either format.
class KeyRecordSink
{
public:
    virtual ~KeyRecordSink() = default;
    virtual void text(const QString& name, const QString& value) = 0;
    virtual void integer(const QString& name, int value) = 0;
    // The two number forms differ in the XML sinks; the JSON sinks store the same double for both.
    virtual void real(const QString& name, double value) = 0;    // fixed form
    virtual void general(const QString& name, double value) = 0; // 'g' 6 form
};

namespace {

// QXmlStreamWriter accepts attributes only straight after a start element, so a record must be
// written before any child or text of that element.
class XmlSink : public KeyRecordSink
{
public:
    explicit XmlSink(QXmlStreamWriter* writer) : out(writer) {}
    void text(const QString& name, const QString& value) override { out->writeAttribute(name, value); }
    void integer(const QString& name, int value) override { out->writeAttribute(name, QString::number(value)); }
    void real(const QString& name, double value) override { out->writeAttribute(name, qrealToString(value)); }
    void general(const QString& name, double value) override
    {
        // Six significant digits: 0.12345678 is written as 0.123457, and 1234567 as 1.23457e+06.
        out->writeAttribute(name, QString::number(value, 'g', 6));
    }

private:
    // Borrowed from the caller, who must keep the writer alive while the sink is in use.
    QXmlStreamWriter* out;
};

// Attributes as XML text, escaped as QXmlStreamWriter escapes attribute values.
class XmlTextSink : public KeyRecordSink
{
public:
    // Appends to a tag the caller has opened, such as "<bone"; the caller also closes it.
    explicit XmlTextSink(QByteArray& bytes) : out(bytes) {}
    void text(const QString& name, const QString& value) override
    {
        QString escaped;
        escaped.reserve(value.size());
        // One pass over the characters, so the ampersands put in by an escape are not escaped
        // again.
        for (const QChar c : value) {
            switch (c.unicode()) {
            case '<': escaped += QLatin1String("&lt;"); break;
            case '>': escaped += QLatin1String("&gt;"); break;
            case '&': escaped += QLatin1String("&amp;"); break;
            case '"': escaped += QLatin1String("&quot;"); break;
            // Tabs and line breaks go out as character references, because an XML parser turns raw
            // ones in an attribute value into spaces.
            case '\t': escaped += QLatin1String("&#9;"); break;
            case '\n': escaped += QLatin1String("&#10;"); break;
            case '\r': escaped += QLatin1String("&#13;"); break;
            default: escaped += c; break;
            }
        }
        begin(name);
        // Converted in one piece: a character outside the basic plane was copied as two units, and
        // these must be encoded together.
        out.append(escaped.toUtf8());
        out.append('"');
    }
    void integer(const QString& name, int value) override
    {
        begin(name);
        // The longest 32-bit value, -2147483648, takes 11 characters, so the buffer is large
        // enough. to_chars() writes no terminator; the length comes from the end pointer it
        // returns.
        char digits[16];
        out.append(digits, int(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits));
        out.append('"');
    }
    void real(const QString& name, double value) override
    {
        begin(name);
        appendRealText(out, value);
        out.append('"');
    }
    void general(const QString& name, double value) override
    {
        begin(name);
        out.append(QString::number(value, 'g', 6).toLatin1());
        out.append('"');
    }

private:
    // Names are ASCII.
    void begin(const QString& name)
    {
        // Leaves the value's opening quote written and the closing one to the caller, so x with
        // the value 5 grows from ' x="' to ' x="5"'. The leading space parts it from the element
        // name or the attribute before it.
        out.append(' ');
        for (const QChar c : name)
            out.append(char(c.unicode()));
        out.append("=\"", 2);
    }

    QByteArray& out;
};

// The map sorts by name, so the order of the calls is lost here, and a name given twice keeps its
// last value.
class JsonSink : public KeyRecordSink
{
public:
    explicit JsonSink(QMap<QString, QVariant>& record) : out(record) {}
    void text(const QString& name, const QString& value) override { out.insert(name, value); }
    void integer(const QString& name, int value) override { out.insert(name, value); }
    void real(const QString& name, double value) override { out.insert(name, value); }
    void general(const QString& name, double value) override { out.insert(name, value); }

private:
    QMap<QString, QVariant>& out;
};

// The members JsonSink puts in its map, kept in the map's order and written as
// JsonWriter writes that map inside a list.
class JsonTextSink : public KeyRecordSink
{
public:
    void text(const QString& name, const QString& value) override { set(name, value); }
    void integer(const QString& name, int value) override { set(name, value); }
    void real(const QString& name, double value) override { set(name, value); }
    void general(const QString& name, double value) override { set(name, value); }
    void set(const QString& name, const QVariant& value, const SkinInfo* skin = nullptr)
    {
        // Finds the sorted place by a linear search, which is enough for a record's few members.
        // With "a" and "x" held, "r" stops at index 1 and goes between them.
        int at = 0;
        while (at < members.size() && members.at(at).name < name)
            ++at;
        // A name already held is replaced, as QMap::insert() would do, so no member appears twice
        // in the output.
        if (at < members.size() && members.at(at).name == name) {
            members[at] = Member{name, value, skin};
            return;
        }
        members.insert(at, Member{name, value, skin});
    }
    // The mesh's map, written by the mesh.
    void skin(const QString& name, const SkinInfo& skin) { set(name, QVariant(), &skin); }
    // The level is that of the line holding the opening brace: members go one level deeper and the
    // closing brace returns to it.
    void write(JsonWriter& out, int level) const
    {
        QByteArray& bytes = out.out();
        bytes.append('{');
        for (int i = 0; i < members.size(); ++i) {
            if (i > 0)
                bytes.append(',');
            out.newLine(level + 1);
            // Names are ASCII and need no escapes.
            bytes.append('"');
            for (const QChar c : members.at(i).name)
                bytes.append(char(c.unicode()));
            bytes.append('"');
            out.writeColon();
            // A mesh entry has an empty value and writes itself from the pointer; the others go
            // through the writer's own value code.
            if (members.at(i).skin)
                members.at(i).skin->appendJson(out, level + 1);
            else
                out.writeValue(members.at(i).value, level + 1, true);
        }
        // An empty record gets no line break and stays "{}".
        if (!members.isEmpty())
            out.newLine(level);
        bytes.append('}');
    }

private:
    struct Member
    {
        QString name;
        QVariant value;
        // Null for plain values. Otherwise borrowed, so the mesh must stay alive and in place
        // until write() has run.
        const SkinInfo* skin;
    };
    // Up to 24 members sit in the object itself; beyond that the array moves to the heap.
    QVarLengthArray<Member, 24> members;
};

}

// A record's attributes as read, for either format.
class KeyRecordSource
{
public:
    virtual ~KeyRecordSource() = default;
    virtual bool has(const char* name) const = 0;
    virtual double number(const char* name, double fallback) const = 0;
    virtual int whole(const char* name) const = 0;
    // An override may save a look-up but must give the same result as has() followed by number().
    virtual double optional(const char* name, double fallback) const
    {
        return has(name) ? number(name, fallback) : fallback;
    }
};

namespace {

// Attributes count as present when not empty.
class XmlSource : public KeyRecordSource
{
public:
    explicit XmlSource(const QXmlStreamAttributes& attributes) : attributes(attributes) {}
    bool has(const char* name) const override { return hasText(attributes, QLatin1String(name)); }
    double number(const char* name, double fallback) const override
    {
        return finiteOr(attributes.value(QLatin1String(name)).toDouble(), fallback);
    }
    int whole(const char* name) const override { return attributes.value(QLatin1String(name)).toInt(); }
    // One look-up where has() and number() would make two.
    double optional(const char* name, double fallback) const override
    {
        // A view into the attributes' own text, with no copy made; it must not outlive them.
        const QStringRef text = attributes.value(QLatin1String(name));
        return text.isEmpty() ? fallback : finiteOr(text.toDouble(), fallback);
    }

private:
    // A reference, not a copy: the attributes must live as long as this source.
    const QXmlStreamAttributes& attributes;
};

// Members count as present when not null.
class JsonSource : public KeyRecordSource
{
public:
    explicit JsonSource(const QJsonObject& object) : object(object) {}
    bool has(const char* name) const override { return jsonMember(object, QLatin1String(name)).isValid(); }
    double number(const char* name, double fallback) const override
    {
        return numberFromVariant(jsonMember(object, QLatin1String(name)), fallback);
    }
    int whole(const char* name) const override { return intFromVariant(jsonMember(object, QLatin1String(name))); }
    // One look-up where has() and number() would make two.
    double optional(const char* name, double fallback) const override
    {
        const QVariant member = jsonMember(object, QLatin1String(name));
        return member.isValid() ? numberFromVariant(member, fallback) : fallback;
    }

private:
    // Refers to the caller's object, which must outlive this source.
    const QJsonObject& object;
};

// Members of an element read straight from the text, as JsonSource takes them.
class RecordSource : public KeyRecordSource
{
public:
    explicit RecordSource(const JsonKeyRecord::Fields& fields) : fields(fields) {}
    bool has(const char* name) const override { return member(name).isValid(); }
    double number(const char* name, double fallback) const override
    {
        return numberFromVariant(member(name), fallback);
    }
    int whole(const char* name) const override { return intFromVariant(member(name)); }
    double optional(const char* name, double fallback) const override
    {
        const QVariant& value = member(name);
        return value.isValid() ? numberFromVariant(value, fallback) : fallback;
    }

private:
    const QVariant& member(const char* name) const
    {
        // An invalid value shared by all look-ups, so that a reference can be returned for a name
        // the record has no slot for; has() then answers false.
        static const QVariant absent;
        const int field = JsonKeyRecord::field(name, int(std::strlen(name)));
        return field < 0 ? absent : fields.values[field];
    }

    const JsonKeyRecord::Fields& fields;
};

}

// Shared by all keys. addLink() and unlink() raise it, because gaining or losing a link can change
// the time a key reports.
quint64 TimelineKey::timesChanges = 1;

// A new key takes the next number of a counter shared through Animation, while a copy keeps the
// number of the key it was made from.
TimelineKey::TimelineKey() : keyId(Animation::currentTimeKeyId++) {}

TimelineKey::TimelineKey(const EntityInfo& entityInfo, const DisplayInfo& info, const TweenInfo& curve, int time)
    : stored(time), curve(curve), info(info), keyId(Animation::currentTimeKeyId++)
{
    // rare() allocates on first use, so a key built this way has its rare parts from the start.
    rare().subEntity = entityInfo;
}

TimelineKey::TimelineKey(const DisplayInfo& info, int time)
    : stored(time), info(info), keyId(Animation::currentTimeKeyId++)
{
}

TimelineKey::TimelineKey(const FileInfo& file, const DisplayInfo& info, const TweenInfo& curve, int time,
                         const EntityInfo& entityInfo, const ValKey_DEPRECATED&, const SkinInfo& skin)
    : stored(time), curve(curve), info(info), file(file), keyId(Animation::currentTimeKeyId++)
{
    rare().subEntity = entityInfo;
    rare().skin = skin;
}

TimelineKey::TimelineKey(const TimelineKey& other) : KelvaneModelItem(), keyId(other.keyId)
{
    copyPayloads(other);
    // copyPayloads() takes neither link nor time. A linked source passes on its mainline key's
    // time here, an unlinked one its stored time.
    stored = other.timeConst(true);
}

TimelineKey::TimelineKey(const TimelineKey& other, int time) : KelvaneModelItem(), keyId(other.keyId)
{
    copyPayloads(other);
    // Takes the caller's time in place of the source's; everything else, the id included, is as in
    // the plain copy.
    stored = time;
}

// The -1 does not last: blend() either copies the id of a or draws a new one.
TimelineKey::TimelineKey(TimelineKey& a, TimelineKey& b, int time, MainlineKey* mainKey, bool flag,
                         QStandardItem*)
    : keyId(-1)
{
    blend(a, b, a.time(true), b.time(true), time, mainKey, flag);
}

TimelineKey::TimelineKey(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, bool flag,
                         QStandardItem*)
    : keyId(-1)
{
    blend(a, b, timeA, timeB, time, nullptr, flag);
}

void TimelineKey::setToBlend(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, bool flag)
{
    // blend() overwrites this key's fields while it still reads from a and b. When this key is one
    // of them, the result is built in a temporary first and then assigned.
    if (this == &a || this == &b) {
        *this = TimelineKey(a, b, timeA, timeB, time, flag, nullptr);
        return;
    }
    blend(a, b, timeA, timeB, time, nullptr, flag);
}

TimelineKey::~TimelineKey()
{
    // The mainline key and the timeline both hold on to this key, so each is told to let go before
    // the memory goes away.
    clearAllLinksAndChildren();
    if (Timeline* timeline = parentTimeline())
        timeline->removeKey(this, false);
}

TimelineKey& TimelineKey::operator=(const TimelineKey& other)
{
    if (this != &other) {
        copyPayloads(other);
        keyId = other.keyId;
        // The link is left as it was. If this key is linked, time() goes on reporting the mainline
        // key's time and writes it over the value set here.
        setStored(other.timeConst(true));
    }
    return *this;
}

TimelineKey::RareParts& TimelineKey::rare()
{
    // Created on the first request, so a key with neither mesh nor sub-entity data costs no
    // allocation. Code that merely reads should use rareConst().
    if (!rareParts)
        rareParts.reset(new RareParts);
    return *rareParts;
}

const TimelineKey::RareParts& TimelineKey::rareConst() const
{
    // One empty set stands in for all keys without rare parts, so reading does not allocate. It is
    // shared and must stay unchanged.
    static const RareParts none;
    return rareParts ? *rareParts : none;
}

void TimelineKey::copyPayloads(const TimelineKey& other)
{
    file = other.file;
    info = other.info;
    curve = other.curve;
    sound = other.sound;
    // Runs also when just this key has rare parts: it then takes over empty ones, and no old mesh
    // or sub-entity is left behind. When neither has them, nothing is allocated.
    if (rareParts || other.rareParts) {
        rare().skin = other.rareConst().skin;
        rare().subEntity = other.rareConst().subEntity;
    }
}

void TimelineKey::blend(TimelineKey& a, TimelineKey& b, int timeA, int timeB, int time, MainlineKey* mainKey,
                        bool flag)
{
    // At the first key's time there is nothing to mix. The assignment brings over the id of a as
    // well, so no new one is drawn from the counter.
    if (time == timeA) {
        *this = a;
        return;
    }
    keyId = Animation::currentTimeKeyId++;
    setStored(time);
    curve = a.curve;

    // The share of the way from a to b: with times 100 and 300, time 150 gives 50 / 200 = 0.25.
    // Equal times would divide by zero and count as 0.
    const double fraction = timeB == timeA ? 0.0 : double(time - timeA) / double(timeB - timeA);
    // The curve of a, copied just above, shapes the stretch up to b. All parts below are mixed by
    // this eased value, not by the plain fraction.
    const double eased = curve.trueT(fraction);

    // The references count only when both keys have one: none is looked up unless both are linked.
    ObjectRef* refA = a.mainKey() && b.mainKey() ? a.ref() : nullptr;
    // Follows refA, so the two are either both looked up or both left null.
    ObjectRef* refB = refA ? b.ref() : nullptr;
    // Under the same parent bone with the same pivot, the other reference's transform
    // is the later key's own: no need to pose both references again to learn it.
    const bool plain = refA && refB && refA->parentId() == refB->parentId() && a.time(true) == timeA
        && b.time(true) == timeB && std::fabs(a.info.pivotX(flag) - b.info.pivotX(flag)) < 1e-5
        && std::fabs(a.info.pivotY(flag) - b.info.pivotY(flag)) < 1e-5;
    // With another parent, another pivot, or times that are not the keys' own, the values of b
    // cannot be used as they stand, and the end of the blend comes from dynamicBInfo().
    if (refA && refB && !plain)
        info.setToBlend(a.info, refA->dynamicBInfo(refB, false, mainKey, flag), eased);
    else
        info.setToBlend(a.info, b.info, eased);

    // The rare parts end as a fresh key's would: set only where a or b has them.
    if (a.rareParts || b.rareParts) {
        // A sub-entity is mixed only while a plays an animation; otherwise the result gets an
        // empty one, whatever b has.
        rare().subEntity = a.subEntAnimation()
            ? EntityInfo(a.rareConst().subEntity, b.rareConst().subEntity, eased) : EntityInfo();
        rare().skin = SkinInfo(a.rareConst().skin, b.rareConst().skin, eased);
    } else if (rareParts) {
        // A key used again as a target may still carry parts from an earlier blend. They are
        // emptied, but the allocation is kept for the next use.
        rareParts->subEntity = EntityInfo();
        rareParts->skin = SkinInfo();
    }
    sound = SoundInfo(a.sound, b.sound, eased);
    // A file cannot be mixed, so the one of a is taken at any fraction.
    file = a.file;
}

void TimelineKey::clearAllLinksAndChildren()
{
    // Kept in a local because unlink() clears the member, and the mainline key must still be told
    // afterwards.
    MainlineKey* linked = mainKey();
    if (!linked)
        return;
    unlink();
    linked->dropLink(this);
}

void TimelineKey::removeLink(KelvaneModelItem* item)
{
    // An item that is not the mainline key linked at present changes nothing, so a late or
    // repeated call does no harm to a newer link.
    MainlineKey* key = item ? item->toMainlineKey() : nullptr;
    if (!key || key != mainKey())
        return;
    unlink();
    key->dropLink(this);
}

void TimelineKey::addLink(KelvaneModelItem* item)
{
    if (!item)
        return;
    MainlineKey* target = item->toMainlineKey();
    MainlineKey* current = mainKey();
    // Linking again to the same key stops here, so keepLink() is not called twice for one link and
    // the change counter stays put.
    if (current == target)
        return;
    // The old mainline key lets go before the new one takes hold, so two of them do not list this
    // key at once.
    if (current) {
        unlink();
        current->dropLink(this);
    }
    // An item that yields no mainline key has a null target: the old link is then gone and no new
    // one is made.
    if (target) {
        linkedKey = target;
        ++timesChanges;
        target->keepLink(this);
    }
}

void TimelineKey::unlink()
{
    // Clears this key's end alone. The caller must fetch the mainline key beforehand and call
    // dropLink() on it, or that key goes on listing this one.
    linkedKey = nullptr;
    ++timesChanges;
}

int TimelineKey::time(bool useStored)
{
    // The link wins over the stored time, which is brought up to date on the way: stored 100 with
    // a link at 250 returns 250 and stores 250. If the link is dropped later, the key stays at the
    // last time stored.
    if (MainlineKey* linked = mainKey()) {
        const int linkedTime = linked->currentTime();
        // Written only when it changes: a pose reads many keys and changes none.
        if (stored != linkedTime)
            setStored(linkedTime);
        return linkedTime;
    }
    // An unlinked key has a time only for callers that accept the stored one; the others get
    // NO_TIME.
    return useStored ? stored : NO_TIME;
}

int TimelineKey::timeConst(bool useStored) const
{
    // Gives the same answer as time() but leaves the stored value alone, so the two may differ
    // until time() is called.
    if (MainlineKey* linked = mainKeyConst())
        return linked->currentTime();
    return useStored ? stored : NO_TIME;
}

int TimelineKey::mainKeyId()
{
    MainlineKey* linked = mainKey();
    // -1 stands for no link.
    return linked ? linked->id() : -1;
}

MainlineKey* TimelineKey::associatedMainlineKey(bool exact)
{
    Animation* animation = parentAnimation();
    // Found by time, not through the link, so it also works for a key that has none.
    return animation ? animation->mainlineKeyFromTime(time(true), exact) : nullptr;
}

MainlineKey* TimelineKey::addMainKeyLink()
{
    Animation* animation = parentAnimation();
    if (!animation)
        return nullptr;
    MainlineKey* linked = mainKey();
    // A link into the same animation is kept. One that leads to another animation, as after a
    // move, is replaced below.
    if (linked && linked->parentAnimation() == animation)
        return linked;
    // Needs a mainline key at exactly this time. Without one the method returns null and leaves an
    // existing link as it is.
    MainlineKey* atTime = animation->mainlineKeyFromTime(time(true), true);
    if (!atTime)
        return nullptr;
    addLink(atTime);
    return mainKey();
}

void TimelineKey::removeLink()
{
    MainlineKey* linked = mainKey();
    unlink();
    if (linked)
        linked->dropLink(this);
}

Timeline* TimelineKey::parentTimeline() const
{
    return parent() ? parent()->toTimeline() : nullptr;
}

Animation* TimelineKey::parentAnimation() const
{
    Timeline* timeline = parentTimeline();
    return timeline ? timeline->parentAnimation() : nullptr;
}

Object* TimelineKey::object() const
{
    Timeline* timeline = parentTimeline();
    return timeline ? timeline->object() : nullptr;
}

ObjectRef* TimelineKey::ref()
{
    MainlineKey* linked = mainKey();
    // A reference lives in a mainline key and is found by timeline, so a key without a link or
    // outside an animation has none.
    if (!linked || !parentAnimation())
        return nullptr;
    return linked->refFromTimeline(parentTimeline(), -1);
}

ObjectRef* TimelineKey::parentRef()
{
    ObjectRef* own = ref();
    return own ? own->parentBoneRef() : nullptr;
}

void TimelineKey::defaultPivotWithLockedPosition(bool useStoredPivot, const DisplayInfo& parent)
{
    File* imageFile = file.file(false);
    // Without an image there is no default pivot to go to, and the display values stay as they
    // are.
    if (!imageFile)
        return;
    const QSize image = imageFile->shownSize();
    info.changePivotWithLockedPosition(imageFile->defaultPivotX(), imageFile->defaultPivotY(), image.width(),
                                       image.height(), useStoredPivot, parent, false);
}

Address TimelineKey::address()
{
    Timeline* timeline = parentTimeline();
    Animation* animation = timeline ? timeline->parentAnimation() : nullptr;
    // The path needs the whole chain of timeline, animation and entity. If a part is absent, the
    // address has an empty path but still carries this key.
    if (!animation)
        return Address(model(), QVector<int>(), this);
    Entity* entity = animation->parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    // The first three steps are ids, but the last is the key's row in its parent, so it changes
    // when keys are put in or taken out before it.
    return Address(model(), {entity->id(), animation->id(), timeline->objectId(), row()}, this);
}

// Writes name or index first, then the file, then what the type calls for; sounds and meshes stop
// early, the rest go on to transform and tint. Values equal to their defaults are mostly left out.
// It is not a pure read: rounding and angle wrapping are stored back into the key.
void TimelineKey::writeRecord(KeyRecordSink& sink, int type, const QString& name, bool compact, int index,
                              FolderFileReplacemer* replacer, QXmlStreamWriter* xml)
{
    // Returns a reference to one of its arguments. These are temporaries that live to the end of
    // the full expression, so the result must be used within the call and not kept.
    auto pick = [compact](const QString& full, const QString& brief) -> const QString& {
        return compact ? brief : full;
    };

    // A negative index means the key is known by name. Otherwise the index stands in for the name,
    // and it is written in the compact form alone.
    if (index < 0) {
        if (!name.isEmpty())
            sink.text(QStringLiteral("name"), name);
    } else if (compact) {
        sink.integer(QStringLiteral("i"), index);
    }

    const bool isSound = type == SoundObjectType;
    // A sound that does not trigger is written without its file.
    if ((type == SpriteObjectType || isSound || type == SkinObjectType) && file.isValid()
        && !(isSound && !sound.trigger)) {
        File* imageFile = file.file(false);
        if (compact) {
            // The compact form names the file by a single number over all folders in place of a
            // folder and file pair.
            sink.integer(QStringLiteral("fi"), imageFile->flattenedSort());
        } else if (replacer) {
            // The file table is being rewritten, so the numbers must be those of the new table,
            // not the present rows.
            const FoldFileAdd place = replacer->getNewFile(file.getFileAddress());
            // A file without a place does not stop the writing: the warning is given and the
            // negative numbers go out as they are.
            if (place.folderIndex < 0 || place.fileIndex < 0) {
                qWarning("Warning: the rewritten file table has no place for %s; written as folder -1, file -1",
                         qPrintable(imageFile->fileName(true)));
            }
            sink.integer(QStringLiteral("folder"), place.folderIndex);
            sink.integer(QStringLiteral("file"), place.fileIndex);
        } else {
            // With no rewritten table, the present rows serve as the numbers.
            sink.integer(QStringLiteral("folder"), file.folder()->row());
            sink.integer(QStringLiteral("file"), imageFile->row());
        }
    }

    // Sounds end here, with no transform or tint. Centred panning and full volume are defaults and
    // left out.
    if (isSound) {
        if (!sound.trigger && !compact)
            sink.integer(QStringLiteral("trigger"), 0);
        if (sound.panning != 0.0)
            sink.general(pick(QStringLiteral("panning"), QStringLiteral("pan")), written(sound.panning));
        if (sound.volume != 1.0)
            sink.general(pick(QStringLiteral("volume"), QStringLiteral("vol")), written(sound.volume));
        return;
    }
    if (type == SkinObjectType) {
        // With no XML writer the mesh is not written here; those callers add it to the record
        // themselves.
        if (xml)
            rareConst().skin.writeInfo(xml, 1);
        return;
    }
    if (type == SubEntityObjectType) {
        // Entity and animation go out as rows, and all three attributes are left out when no
        // animation is set.
        if (Animation* played = subEntAnimation()) {
            Entity* owner = played->parentEntity();
            sink.integer(pick(QStringLiteral("entity"), QStringLiteral("ent")), owner ? owner->row() : -1);
            sink.integer(pick(QStringLiteral("animation"), QStringLiteral("anim")), played->row());
            sink.general(QStringLiteral("t"), written(rareConst().subEntity.timeRatio()));
        }
    }

    // The rounding changes the key itself and comes before the tests for 0, so an x of 0.3 becomes
    // 0 and is left out.
    if (KelvaneSettings::pixelArtMode) {
        info.setX(pixelRound(info.x()));
        info.setY(pixelRound(info.y()));
    }
    if (info.x() != 0.0)
        sink.real(QStringLiteral("x"), written(info.x()));
    // The files count y the other way: 5 is written as -5, and readRecordFields() turns the sign
    // back.
    if (info.y() != 0.0)
        sink.real(QStringLiteral("y"), written(-info.y()));
    // The pivot is written only when the display values have no file to take it from. Its y is
    // mirrored, so 0.25 goes out as 0.75 and is read as 1 - 0.75 = 0.25.
    if ((type == SpriteObjectType || type == BoxObjectType) && !info.file(false)) {
        sink.real(pick(QStringLiteral("pivot_x"), QStringLiteral("pivX")), written(info.pivotX(false)));
        sink.real(pick(QStringLiteral("pivot_y"), QStringLiteral("pivY")), written(1.0 - info.pivotY(false)));
    }
    if (info.angle() != 0.0) {
        // Wrapped into 0 ... 360 both ends included; a whole turn is written as "0"
        // (a missing attribute also reads as a whole turn, but an empty JSON record is skipped).
        info.setAngle(wrapAngle360(info.angle()));
        // Files turn the other way round: a held 90 is written as 270, and reading gives 360 - 270
        // = 90.
        sink.real(pick(QStringLiteral("angle"), QStringLiteral("ang")), 360.0 - info.angle());
    }
    // The remaining types are written without a scale, even if their display values hold one.
    if (type == BoneObjectType || type == SpriteObjectType || type == BoxObjectType || type == SubEntityObjectType) {
        if (info.scaleX() != 1.0)
            sink.real(pick(QStringLiteral("scale_x"), QStringLiteral("sclX")), written(info.scaleX()));
        if (info.scaleY() != 1.0)
            sink.real(pick(QStringLiteral("scale_y"), QStringLiteral("sclY")), written(info.scaleY()));
    }
    // A full channel of 255 gives exactly 1.0, so the comparisons below are reliable. Opacity is
    // kept apart from this colour and written as "a".
    const QColor tint = info.tint();
    if (tint.redF() != 1.0)
        sink.real(QStringLiteral("r"), tint.redF());
    if (tint.greenF() != 1.0)
        sink.real(QStringLiteral("g"), tint.greenF());
    if (tint.blueF() != 1.0)
        sink.real(QStringLiteral("b"), tint.blueF());
    if (info.alpha() != 1.0)
        sink.real(QStringLiteral("a"), written(info.alpha()));
}

void TimelineKey::writeInfo(QXmlStreamWriter* writer, int objectType, QString name, bool compact, int index,
                            FolderFileReplacemer* replacer)
{
    if (!writer)
        return;
    if (compact && objectType == SpriteObjectType)
        writer->writeStartElement(QStringLiteral("spr"));
    else
        writer->writeStartElement(objectType == BoneObjectType ? QStringLiteral("bone") : QStringLiteral("object"));
    // Follows the start element directly, while the writer still takes attributes.
    if (hasRecord(objectType)) {
        XmlSink sink(writer);
        writeRecord(sink, objectType, name, compact, index, replacer, writer);
    }
    // With a name the caller adds to the element and closes it.
    if (name.isEmpty())
        writer->writeEndElement();
}

// Puts out the compact form as bytes, without a stream writer. Unlike writeInfo(), it closes the
// element even when a name is given.
bool TimelineKey::appendCompactXml(QByteArray& out, int objectType, const QString& name, int index,
                                   const QByteArray& indent, const QByteArray& step)
{
    const char* element = objectType == SpriteObjectType ? "<spr" : objectType == BoneObjectType ? "<bone" : "<object";
    out.append(element);
    if (hasRecord(objectType)) {
        XmlTextSink sink(out);
        writeRecord(sink, objectType, name, true, index, nullptr, nullptr);
    }
    // Only a mesh has child elements, so any other type can end as an empty element.
    if (objectType != SkinObjectType) {
        out.append("/>", 2);
        return true;
    }
    out.append('>');
    // The mesh goes one step deeper than this element, whose end tag then returns to the element's
    // own indent.
    rareConst().skin.appendXml(out, indent + step, step);
    out.append(indent);
    out.append("</object>");
    return true;
}

void TimelineKey::writeInfo(QXmlStreamWriter* writer, QString name, bool compact, int index,
                            FolderFileReplacemer* replacer)
{
    // The type comes from the timeline's object; a key without one writes nothing.
    Timeline* timeline = parentTimeline();
    Object* own = timeline ? timeline->object() : nullptr;
    if (own)
        writeInfo(writer, own->objectType(), name, compact, index, replacer);
}

void TimelineKey::writeInfo(QXmlStreamWriter* writer, int objectType, FolderFileReplacemer* replacer)
{
    // Asks for the full form: no name, not compact, and no index.
    writeInfo(writer, objectType, QString(), false, -1, replacer);
}

void TimelineKey::writeInfo(QXmlStreamWriter* writer, FolderFileReplacemer* replacer)
{
    writeInfo(writer, QString(), false, -1, replacer);
}

void TimelineKey::writeJsonInfo(QMap<QString, QVariant>& map, int objectType, QString name, bool compact, int index,
                                FolderFileReplacemer* replacer)
{
    QMap<QString, QVariant> record;
    // An event's record stays empty in this form.
    if (hasRecord(objectType) && objectType != EventObjectType) {
        JsonSink sink(record);
        writeRecord(sink, objectType, name, compact, index, replacer, nullptr);
        // writeRecord() was given no XML writer and so skipped the mesh; it is added here as a
        // map.
        if (objectType == SkinObjectType)
            record.insert(QStringLiteral("skin"), rareConst().skin.toJson());
    }
    // A compact sprite replaces the caller's whole map, dropping what was in it. Other types add
    // one member and leave the rest.
    if (compact && objectType == SpriteObjectType)
        map = record;
    else
        map.insert(objectType == BoneObjectType ? QStringLiteral("bone") : QStringLiteral("object"), record);
}

void TimelineKey::appendCompactJson(JsonWriter& out, int objectType, const QString& name, int index, int level)
{
    // Must give the same content as the compact writeJsonInfo(), but goes straight to text without
    // building a map. A mesh is held by pointer, which is fine because the record is written
    // before this method returns.
    JsonTextSink record;
    // An event's record stays empty in this form.
    if (hasRecord(objectType) && objectType != EventObjectType) {
        writeRecord(record, objectType, name, true, index, nullptr, nullptr);
        if (objectType == SkinObjectType)
            record.skin(QStringLiteral("skin"), rareConst().skin);
    }
    // A sprite's record stands bare, with no wrapper; other types sit as one member of an outer
    // object, and so one level deeper.
    if (objectType == SpriteObjectType) {
        record.write(out, level);
        return;
    }
    out.out().append('{');
    out.newLine(level + 1);
    out.writeString(objectType == BoneObjectType ? QStringLiteral("bone") : QStringLiteral("object"));
    out.writeColon();
    record.write(out, level + 1);
    out.newLine(level);
    out.out().append('}');
}

void TimelineKey::writeJsonInfo(QMap<QString, QVariant>& map, QString name, bool compact, int index,
                                FolderFileReplacemer* replacer)
{
    // As in the XML form, the object decides the type, and without one the map is left unchanged.
    Timeline* timeline = parentTimeline();
    Object* own = timeline ? timeline->object() : nullptr;
    if (own)
        writeJsonInfo(map, own->objectType(), name, compact, index, replacer);
}

void TimelineKey::writeJsonInfo(QMap<QString, QVariant>& map, int objectType, FolderFileReplacemer* replacer)
{
    writeJsonInfo(map, objectType, QString(), false, -1, replacer);
}

void TimelineKey::writeJsonInfo(QMap<QString, QVariant>& map, FolderFileReplacemer* replacer)
{
    writeJsonInfo(map, QString(), false, -1, replacer);
}

void TimelineKey::readTimeAndCurve(int time, const QString& curveName,
                                   const std::function<QString(int)>& controlText)
{
    setStored(time);
    // Without a curve name the control values are not looked at either, and the curve stays as it
    // is.
    if (curveName.isEmpty())
        return;
    // The type is set before cCount() is asked, so the loop covers the controls of the curve just
    // named.
    curve.setCurveType(curveName);
    for (int i = 0; i < curve.cCount(); ++i) {
        // Files count controls from 1 and the curve from 0, so "c1" goes to control 0. An absent
        // one keeps the curve's present value.
        const QString text = controlText(i + 1);
        if (!text.isEmpty())
            curve.setC(i, text.toDouble());
    }
}

bool TimelineKey::loadFromStream(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                                 bool* corrupt)
{
    if (!reader)
        return false;
    {
        // Gone before the reader moves: a copy held on would make it copy its buffers.
        const QXmlStreamAttributes attributes = reader->attributes();
        readTimeAndCurve(attributes.value(QLatin1String("time")).toInt(),
                         attributeText(attributes, QLatin1String("curve_type")), [&attributes](int n) {
                             return attributeText(attributes, QStringLiteral("c") + QString::number(n));
                         });
    }

    bool boneRead = false;
    const auto child = [&](const QStringRef& name) {
        if (name != QLatin1String("object") && name != QLatin1String("bone"))
            return XmlChild::Skip;
        // Once a bone has been seen the answer stays true, even if an object element follows.
        boneRead = boneRead || name == QLatin1String("bone");
        // readObject() moves the reader past the element's end, which is why Read is returned and
        // the element must not be skipped again.
        readObject(reader, fileMap, corrupt);
        return XmlChild::Read;
    };
    // The reader may stand on the key's own start tag, which is stepped over first; otherwise
    // reading goes on from where it is.
    if (reader->isStartElement() && reader->name() == QLatin1String("key")) {
        // The element's name made once, not once a key.
        static const QString keyName = QStringLiteral("key");
        reader->readNext();
        readChildElementsInside(reader, keyName, child);
    } else {
        readChildElements(reader, child);
    }
    return boneRead;
}

void TimelineKey::setImage(bool hasFolder, int folderNumber, bool hasFile, int fileNumber,
                           QMap<QPair<int, int>, QPair<int, int> >& fileMap, bool* corrupt)
{
    if (!hasFolder && corrupt)
        *corrupt = true;
    // A record without a file, as for a bone, leaves the key's file untouched.
    if (!hasFile)
        return;
    const QPair<int, int> written(folderNumber, fileNumber);
    // The map translates file numbers that have moved: with (0, 3) mapped to (1, 0), the second
    // pair is looked up. A pair not in the map is used as it is.
    const QPair<int, int> stored = fileMap.value(written, written);
    // Files are found through the document, so a key must belong to a model before it is read, or
    // it gets no file.
    KelxData* document = model();
    File* found = document ? document->fileFromIds(stored.first, stored.second) : nullptr;
    if (!found)
        return;
    file.setFile(found);
    info.setPivotFile(found);

    Timeline* timeline = parentTimeline();
    // On a sound timeline the object has to load the sound as well; setting the file on the key
    // alone does not do that.
    if (timeline && timeline->isSound()) {
        if (Object* soundObject = timeline->object())
            soundObject->loadSound(found->fullPath(), false);
    }
}

void TimelineKey::setTint(double red, double green, double blue)
{
    // Stored in steps of 1/255: 0.5 becomes 128 and is later written as about 0.502. Alpha is
    // fixed at 255 because opacity is held separately.
    info.setTint(QColor(channelFromFraction(red), channelFromFraction(green), channelFromFraction(blue), 255));
}

void TimelineKey::readObject(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                             bool* corrupt)
{
    if (!reader)
        return;
    {
        const QXmlStreamAttributes attributes = reader->attributes();
        // Pixel rounding on reading is applied to XML alone; the JSON readers pass false.
        readRecordFields(XmlSource(attributes), fileMap, corrupt, KelvaneSettings::pixelArtMode);
    }

    reader->readNext();
    // atEnd() is also true after a parse error, so broken text ends the loop instead of running
    // on.
    while (!reader->atEnd()) {
        if (reader->isEndElement()
            && (reader->name() == QLatin1String("object") || reader->name() == QLatin1String("bone"))) {
            // Steps past the end tag, which loadFromStream() relies on when it reports the element
            // as read.
            reader->readNext();
            return;
        }
        if (reader->isStartElement() && reader->name() == QLatin1String("skin")) {
            // readSkin() moves the reader itself. Another readNext() here would lose the token it
            // stopped on, hence the continue.
            readSkin(reader);
            continue;
        }
        reader->readNext();
    }
}

bool TimelineKey::loadFromJson(const QJsonObject& key, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                               bool* corrupt)
{
    // A whole number in range is its own text's value; any other gives 0, as its text would.
    readTimeAndCurve(intFromVariant(jsonMember(key, QLatin1String("time"))),
                     jsonMember(key, QLatin1String("curve_type")).toString(), [&key](int n) {
                         return Json::text(jsonMember(key, QStringLiteral("c") + QString::number(n)));
                     });

    const QJsonObject object = key.value(QLatin1String("object")).toObject();
    // An empty object counts as absent, so its defaults are not applied to the key.
    if (!object.isEmpty())
        readObjectFromJson(object, fileMap, corrupt);
    // Read after the object, so if a key has both, the bone's values win.
    const QJsonObject bone = key.value(QLatin1String("bone")).toObject();
    if (bone.isEmpty())
        return false;
    readObjectFromJson(bone, fileMap, corrupt);
    return true;
}

bool TimelineKey::loadFromJsonRecord(const JsonKeyRecord& key, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                                     bool* corrupt)
{
    // The record holds four controls. Any other number gives empty text, which readTimeAndCurve()
    // takes as absent, so the array is not read out of bounds.
    readTimeAndCurve(intFromVariant(key.time), key.curveType.toString(),
                     [&key](int n) { return n >= 1 && n <= 4 ? Json::text(key.controls[n - 1]) : QString(); });
    if (key.object.given)
        readRecordFields(RecordSource(key.object), fileMap, corrupt, false);
    if (!key.bone.given)
        return false;
    readRecordFields(RecordSource(key.bone), fileMap, corrupt, false);
    return true;
}

void TimelineKey::readObjectFromJson(const QJsonObject& record, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                                     bool* corrupt)
{
    // The plain fields come first, then the mesh, which is not among the names readRecordFields()
    // asks for.
    readRecordFields(JsonSource(record), fileMap, corrupt, false);
    const QVariant skin = jsonMember(record, QLatin1String("skin"));
    if (skin.isValid())
        readSkinFromJson(skin.toMap());
}

void TimelineKey::readRecordFields(const KeyRecordSource& fields, QMap<QPair<int, int>, QPair<int, int> >& fileMap,
                                   bool* corrupt, bool roundToPixels)
{
    // Looks up the long names such as "angle", not the short ones of the compact form. The file
    // goes first, so that a pivot given in the record is applied after the file's.
    setImage(fields.has("folder"), fields.whole("folder"), fields.has("file"), fields.whole("file"), fileMap,
             corrupt);

    // From here to the tint a missing value resets the key to its default, 0 for positions and 1
    // for scales and channels. The later ones guarded by has() keep what the key already holds.
    info.setX(fields.optional("x", 0.0));
    info.setY(-fields.optional("y", 0.0));
    if (roundToPixels) {
        info.setX(pixelRound(info.x()));
        info.setY(pixelRound(info.y()));
    }
    info.setScaleX(fields.optional("scale_x", 1.0));
    info.setScaleY(fields.optional("scale_y", 1.0));
    // The reverse of the writer's turn: 30 gives 330. A missing angle gives 360, a whole turn, not
    // 0.
    info.setAngle(360.0 - fields.optional("angle", 0.0));
    setTint(fields.optional("r", 1.0), fields.optional("g", 1.0), fields.optional("b", 1.0));
    if (fields.has("pivot_x"))
        info.setPivotX(fields.number("pivot_x", 0.0), false);
    if (fields.has("pivot_y"))
        info.setPivotY(1.0 - fields.number("pivot_y", 1.0), false);
    // One pivot value is enough to count as the record's own; the default is used only when both
    // are absent.
    if (!fields.has("pivot_x") && !fields.has("pivot_y"))
        info.setDefaultPivotFlag(true);
    // Both numbers are needed to find an animation. They are kept as the rows writeRecord() puts
    // out, and rare parts are created just for records that have them.
    if (fields.has("entity") && fields.has("animation"))
        rare().subEntity.setLoadPositions(fields.whole("entity"), fields.whole("animation"));
    // A ratio that cannot be used leaves the present one in place; volume, panning and alpha below
    // work the same way.
    if (fields.has("t"))
        rare().subEntity.setTimeRatio(fields.number("t", rareConst().subEntity.timeRatio()));
    // Any whole number but 0 turns the trigger on; without the member it stays as it was.
    if (fields.has("trigger"))
        sound.trigger = fields.whole("trigger") != 0;
    if (fields.has("volume"))
        sound.volume = fields.number("volume", sound.volume);
    if (fields.has("panning"))
        sound.panning = fields.number("panning", sound.panning);
    if (fields.has("a"))
        info.setAlpha(fields.number("a", info.alpha()));
}

void TimelineKey::readSkin(QXmlStreamReader* reader)
{
    // rare() creates the parts if need be, so a key read with a mesh has them from then on.
    rare().skin.readSkin(reader);
}

void TimelineKey::readSkinFromJson(QMap<QString, QVariant> map)
{
    rare().skin.readSkinFromJson(map);
}

bool TimelineKey::keyIsMandatory()
{
    ObjectRef* own = ref();
    // Without a reference in a linked mainline key, nothing makes this key mandatory.
    return own && own->timelineKeyIsMandatory(false, nullptr, false);
}
