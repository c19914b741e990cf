// KelvaneCanvasScene's baked frames, and the object item's baked record.
#include "canvas/kelvanecanvasscene.h"

#include <QTextCodec>
#include <QXmlStreamWriter>

#include <charconv>
#include <climits>
#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/baketurns.h"
#include "document/jsonstreamwriter.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

using JsonMap = QMap<QString, QVariant>;

// JSON has no number for NaN or infinity, so either is written as 0.
double finiteValue(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// What one frame writer puts down; the walk over the frames is shared.
class FrameOutput
{
public:
    virtual ~FrameOutput() = default;
    // Opens a frame. Its sprites follow, then its sounds, then its events, and endFrame closes it.
    virtual void beginFrame(int time) = 0;
    // The index is the place of the item's object id in the caller's list, or -1 when it is not
    // there.
    virtual void sprite(ObjectGraphicsProxy* item, int index) = 0;
    // time is the key's own time, frameTime the start of the frame it falls in.
    virtual void sound(int index, int time, int frameTime, const TimelineKey& key) = 0;
    virtual void event(int index, int time, int frameTime) = 0;
    virtual void endFrame() = 0;
    // Whether the output can take no more; the walk then ends.
    virtual bool failed() const { return false; }
};

// The frame elements through the writer, or, when its device takes UTF-8 and
// the indentation is known, the records as text put down on the device between
// the writer's start and end of the frame, laid out as the writer lays them out.
class XmlFrames : public FrameOutput
{
public:
    XmlFrames(QXmlStreamWriter* writer, int depth) : w(writer), device(writer->device())
    {
        const bool indented = writer->autoFormatting();
        // A negative depth means the indentation is unknown. That matters only when the writer
        // formats its output; without formatting the text needs no indentation.
        direct = device && writer->codec() && writer->codec()->mibEnum() == 106 && (!indented || depth >= 0);
        if (direct && indented) {
            // Qt reads a positive value as a number of spaces and a negative one as a number of
            // tabs, so 4 gives four spaces and -1 one tab.
            const int unit = writer->autoFormattingIndent();
            const QByteArray step(qAbs(unit), unit >= 0 ? ' ' : '\t');
            // At depth 2 with four spaces, the frame's end tag is indented by 8 and its records by
            // 12.
            frameIndent = QByteArray("\n") + step.repeated(depth);
            recordIndent = frameIndent + step;
            indentStep = step;
        }
    }

    void beginFrame(int time) override
    {
        w->writeStartElement(QStringLiteral("frm"));
        // A frame at time 0 carries no time attribute.
        if (time != 0)
            w->writeAttribute(QStringLiteral("tm"), QString::number(time));
        sprites.clear();
        extras.clear();
        frameTime = time;
    }
    // Only noted here and read in endFrame, so the item has to keep its pose until then.
    void sprite(ObjectGraphicsProxy* item, int index) override { sprites.append({item, index}); }
    // The key's address is kept, not a copy, so the key has to live until endFrame.
    void sound(int index, int time, int, const TimelineKey& key) override { extras.append({&key, index, time}); }
    void event(int index, int time, int) override { extras.append({nullptr, index, time}); }
    void endFrame() override
    {
        if (direct) {
            writeText();
        } else {
            for (const Sprite& sprite : qAsConst(sprites))
                writeSprite(sprite);
            for (const Extra& extra : qAsConst(extras)) {
                if (extra.sound)
                    writeSound(*extra.sound, extra.index, extra.time);
                else
                    writeEvent(extra.index, extra.time);
            }
        }
        w->writeEndElement();
    }

private:
    struct Sprite
    {
        ObjectGraphicsProxy* item;
        int index;
    };
    // A sound (with its key) or an event.
    struct Extra
    {
        // Null marks an event.
        const TimelineKey* sound;
        int index;
        int time;
    };

    // Gathers the records in one buffer, so the device gets a single write for the frame unless
    // some sprite has to go through the writer.
    void writeText()
    {
        text.clear();
        for (const Sprite& sprite : qAsConst(sprites)) {
            text.append(recordIndent);
            // False means the item's record cannot be put down as text. What has been gathered so
            // far goes out first, so that the records keep their order.
            if (!sprite.item->appendProxyAsBakedXml(text, sprite.index, key, recordIndent, indentStep)) {
                // The text ends in the indentation the writer leaves out after it.
                putText();
                writeSprite(sprite);
            }
        }
        for (const Extra& extra : qAsConst(extras)) {
            text.append(recordIndent);
            text.append(extra.sound ? "<snd" : "<ev");
            attribute("i", extra.index);
            // In a frame that starts at 100, a key at 130 gets a time of 130 and a key at 100 gets
            // none. The time is absolute, not counted from the frame.
            if (extra.time != frameTime)
                attribute("tm", extra.time);
            if (extra.sound) {
                if (const File* file = extra.sound->fileInfo().file(false))
                    attribute("fi", file->flattenedSort());
                const SoundInfo& info = extra.sound->soundInfo();
                // A volume of 1 and a panning of 0 are left out.
                if (info.volume != 1.0)
                    attribute("vol", QString::number(finiteValue(info.volume)).toLatin1());
                if (info.panning != 0.0)
                    attribute("pan", QString::number(finiteValue(info.panning)).toLatin1());
            }
            text.append("/>", 2);
        }
        // After the writer's own element the writer indents its end tag.
        if (!text.isEmpty()) {
            // Takes the place of the line break the writer would put before the end tag. A frame
            // without records skips this, and the writer closes it as an empty element.
            text.append(frameIndent);
            putText();
        }
    }
    // Closes an open start tag first; after text the writer adds no indentation
    // of its own before its next tag.
    void putText()
    {
        w->writeCharacters(QString());
        device->write(text);
        text.clear();
    }
    void attribute(const char* name, int value)
    {
        // The longest 32-bit int, -2147483648, has 11 characters, so 16 are enough. fromRawData
        // wraps them without a copy, which holds because the array is used up before digits goes
        // out of scope.
        char digits[16];
        attribute(name, QByteArray::fromRawData(digits, int(std::to_chars(digits, digits + 16, value).ptr - digits)));
    }
    // The value goes in unescaped, so it must hold no quote, ampersand or angle bracket. The
    // callers here pass only numbers.
    void attribute(const char* name, const QByteArray& value)
    {
        text.append(' ');
        text.append(name);
        text.append("=\"", 2);
        text.append(value);
        text.append('"');
    }

    void writeSprite(const Sprite& sprite)
    {
        sprite.item->writeProxyAsBakedZOrder(w, sprite.index);
        // The key writer leaves a named record open.
        if (!sprite.item->name().isEmpty())
            w->writeEndElement();
    }
    // Has to give the same attributes in the same order as the sound part of writeText, so a
    // change to one belongs in the other too.
    void writeSound(const TimelineKey& key, int index, int time)
    {
        w->writeStartElement(QStringLiteral("snd"));
        w->writeAttribute(QStringLiteral("i"), QString::number(index));
        if (time != frameTime)
            w->writeAttribute(QStringLiteral("tm"), QString::number(time));
        if (const File* file = key.fileInfo().file(false))
            w->writeAttribute(QStringLiteral("fi"), QString::number(file->flattenedSort()));
        const SoundInfo& info = key.soundInfo();
        if (info.volume != 1.0)
            w->writeAttribute(QStringLiteral("vol"), QString::number(finiteValue(info.volume)));
        if (info.panning != 0.0)
            w->writeAttribute(QStringLiteral("pan"), QString::number(finiteValue(info.panning)));
        w->writeEndElement();
    }
    void writeEvent(int index, int time)
    {
        w->writeStartElement(QStringLiteral("ev"));
        w->writeAttribute(QStringLiteral("i"), QString::number(index));
        if (time != frameTime)
            w->writeAttribute(QStringLiteral("tm"), QString::number(time));
        w->writeEndElement();
    }

    QXmlStreamWriter* w;
    QIODevice* device;
    bool direct = false;
    QByteArray frameIndent;
    QByteArray recordIndent;
    QByteArray indentStep;
    int frameTime = 0;
    QVector<Sprite> sprites;
    QVector<Extra> extras;
    QByteArray text;
    // Scratch key for the sprites, refilled for each one instead of built anew.
    TimelineKey key;
};

// The frames as text in the stream, each frame's members in the order of their
// keys, as a map of them is written; the list is begun with the first frame.
class JsonFrames : public FrameOutput
{
public:
    // Sprites arrive first but are written after the events and sounds, so spriteWriter lays them
    // out in spriteText, where they wait for endFrame.
    explicit JsonFrames(JsonStreamWriter* stream)
        : out(stream), frameLevel(stream->level() + 1), spriteWriter(spriteText, stream->writer().pretty())
    {
        spriteText.reserve(4096);
    }

    void beginFrame(int time) override
    {
        if (!begun)
            begin();
        // resize(0) keeps the reserved memory for the next frame, which clear would give up.
        spriteText.resize(0);
        sounds.clear();
        events.clear();
        startTime = time;
    }
    void sprite(ObjectGraphicsProxy* item, int index) override
    {
        if (!spriteText.isEmpty())
            spriteText.append(',');
        // The frame's members sit one level below its map, and the entries of the sprite list one
        // level below that.
        spriteWriter.newLine(frameLevel + 2);
        item->appendProxyAsBakedJson(spriteWriter, index, key, frameLevel + 2);
    }
    void sound(int index, int time, int frameTime, const TimelineKey& key) override
    {
        JsonMap record;
        record.insert(QStringLiteral("i"), index);
        if (time != frameTime)
            record.insert(QStringLiteral("tm"), time);
        if (const File* file = key.fileInfo().file(false))
            record.insert(QStringLiteral("fi"), file->flattenedSort());
        const SoundInfo& info = key.soundInfo();
        if (info.volume != 1.0)
            record.insert(QStringLiteral("vol"), finiteValue(info.volume));
        if (info.panning != 0.0)
            record.insert(QStringLiteral("pan"), finiteValue(info.panning));
        sounds.append(record);
    }
    void event(int index, int time, int frameTime) override
    {
        JsonMap record;
        record.insert(QStringLiteral("i"), index);
        if (time != frameTime)
            record.insert(QStringLiteral("tm"), QString::number(time));
        events.append(record);
    }
    void endFrame() override
    {
        // The members go out as ev, snd, spr, tm, whatever order their data came in. Empty lists
        // and a time of 0 are left out.
        out->nextEntry();
        JsonWriter& w = out->writer();
        QByteArray& text = w.out();
        text.append('{');
        bool first = true;
        // Puts a comma before each member but the first. The name is passed with its quotes
        // already on.
        const auto member = [&](const char* name) {
            if (!first)
                text.append(',');
            first = false;
            w.newLine(frameLevel + 1);
            text.append(name);
            w.writeColon();
        };
        if (!events.isEmpty()) {
            member("\"ev\"");
            w.writeList(events, frameLevel + 1);
        }
        if (!sounds.isEmpty()) {
            member("\"snd\"");
            w.writeList(sounds, frameLevel + 1);
        }
        if (!spriteText.isEmpty()) {
            member("\"spr\"");
            // The entries already hold their commas and line breaks, so only the brackets are
            // added.
            text.append('[');
            text.append(spriteText);
            w.newLine(frameLevel + 1);
            text.append(']');
        }
        if (startTime != 0) {
            member("\"tm\"");
            w.writeInteger(startTime);
        }
        // A frame without members stays a bare pair of braces, with no line break inside.
        if (!first)
            w.newLine(frameLevel);
        text.append('}');
        out->flushIfFull();
    }
    bool failed() const override { return out->failed(); }

    // Closes the list, begun empty when no frame was posed.
    void finish()
    {
        if (!begun)
            begin();
        out->endList();
    }

private:
    void begin()
    {
        begun = true;
        out->beginStreamed();
        out->beginList();
    }

    JsonStreamWriter* out;
    // The level of a frame's map.
    const int frameLevel;
    bool begun = false;
    int startTime = 0;
    QByteArray spriteText;
    // Writes into spriteText and so is declared after it, since members are constructed in the
    // order of their declaration.
    JsonWriter spriteWriter;
    QVariantList sounds;
    QVariantList events;
    TimelineKey key;
};

// The records of one frame covering [time, end).
void writeFrame(FrameOutput& out, EntityInstance* instance, Animation* animation, MainlineKey* key,
                const QVector<int>& objectIds, int time, int end)
{
    out.beginFrame(time);
    // The sprites follow the order of the mainline key's refs. A ref whose object has no proxy in
    // this instance gives no record.
    for (int z = 0; z < key->zRefCount(); ++z) {
        ZRef* ref = key->zRef(z);
        if (!ref)
            continue;
        ObjectGraphicsProxy* item = instance->proxyFromObjectId(ref->objectId());
        if (item)
            out.sprite(item, objectIds.indexOf(ref->objectId()));
    }
    // Two passes over the timelines, so that the sounds of all timelines come before the first
    // event.
    for (bool sounds : {true, false}) {
        for (int t = 0; t < animation->timelineCount(); ++t) {
            Timeline* line = animation->timeline(t);
            if (!line || (sounds ? !line->isSound() : !line->isEvent()))
                continue;
            const int index = objectIds.indexOf(line->objectId());
            for (int k = 0; k < line->keyCount(); ++k) {
                TimelineKey* timelineKey = line->key(k);
                if (!timelineKey)
                    continue;
                const int at = timelineKey->time(true);
                // The end is left out: with a step of 100, the frame at 200 takes the keys from
                // 200 to 299, and no key falls into two frames.
                if (at < time || at >= end)
                    continue;
                // A sound key counts only when its trigger is set. The test in the other branch
                // keeps the remaining sound keys from being put down as events.
                if (sounds && timelineKey->soundInfo().trigger)
                    out.sound(index, at, time, *timelineKey);
                else if (!sounds)
                    out.event(index, at, time);
            }
        }
    }
    out.endFrame();
}

// Poses the scene's current instance at every interval step, each frame through the
// turns when given; false when the turns stopped the walk. walked tells whether
// there were steps to walk at all (an instance, an animation, an interval).
bool writeFrames(KelvaneCanvasScene* scene, FrameOutput& out, const QVector<int>& objectIds, BakeTurns* turns,
                 bool* walked)
{
    *walked = false;
    EntityInstance* instance = scene->entityInstance(-1);
    Animation* animation = instance ? scene->animation() : nullptr;
    if (!animation)
        return true;
    const int step = animation->snappingInterval();
    const int length = animation->length();
    // With an interval below 1 the walk would not move forward.
    if (step < 1)
        return true;
    *walked = true;
    if (length <= 0)
        return true;
    const int saved = KelvaneSettings::mainCurrentTime();
    // Steps past the int range end the walk rather than wrap around.
    qint64 t = 0;
    // Poses and writes one step and tells whether to go on. With a step of 100, a length of 250
    // gives frames at 0, 100 and 200, while a length of 200 gives only 0 and 100.
    const auto frame = [&]() {
        const bool last = t + step >= length;
        // Lives to the end of the step, so it also covers putting the time back.
        const KelvaneSettings::SoundMuter muted;
        KelvaneSettings::setCurrentTime(int(t), false);
        // Asked for after the time is set. A step without a mainline key writes no frame, but the
        // walk goes on.
        if (MainlineKey* key = instance->mainlineKey(false))
            writeFrame(out, instance, animation, key, objectIds, int(t), int(qMin<qint64>(t + step, INT_MAX)));
        // The step that ends the walk puts the saved time back itself, whether the animation is
        // done or the output has failed.
        const bool stop = last || out.failed();
        if (stop)
            KelvaneSettings::setCurrentTime(saved, false);
        t += step;
        return !stop;
    };
    if (turns)
        return turns->poseFrames(frame);
    while (frame()) {
    }
    // Also reached when a failed output cut the loop short; the result speaks only of the turns.
    return true;
}

}

bool KelvaneCanvasScene::writeSceneAsBakedZOrder(QXmlStreamWriter* writer, QVector<int>* objectIds, BakeTurns* turns,
                                                 int depth)
{
    if (!writer)
        return true;
    XmlFrames out(writer, depth);
    bool walked = false;
    // Without objectIds the list is empty and each index comes out as -1. There is no list to
    // close afterwards, so walked is not looked at.
    return writeFrames(this, out, objectIds ? *objectIds : QVector<int>(), turns, &walked);
}

bool KelvaneCanvasScene::writeSceneAsBakedJsonZOrder(JsonStreamWriter* out, QVector<int>* objectIds,
                                                     BakeTurns* turns)
{
    if (!out)
        return true;
    JsonFrames frames(out);
    bool walked = false;
    // When the turns stop the walk, finish is not called and false tells the caller that the list
    // is incomplete.
    if (!writeFrames(this, frames, objectIds ? *objectIds : QVector<int>(), turns, &walked))
        return false;
    // An animation of length 0 counts as walked and gives an empty list. Without an instance, an
    // animation or a usable interval nothing goes into the stream, not even the list.
    if (walked)
        frames.finish();
    return true;
}

void ObjectGraphicsProxy::writeProxyAsBakedZOrder(QXmlStreamWriter* writer, int index) const
{
    timeKeyFromCurrentInfo(true).writeInfo(writer, objectType(), name(), true, index, nullptr);
}

// The result is that of the key's own text form; on false, writeText turns to the stream writer.
// The key is lent by the caller as scratch space, and only the parts set below are replaced, the
// rest staying as the last item left it.
bool ObjectGraphicsProxy::appendProxyAsBakedXml(QByteArray& out, int index, TimelineKey& key,
                                                 const QByteArray& indent, const QByteArray& step) const
{
    // A skin's record holds its mesh, as the writer's record has it.
    if (objectType() == SkinObjectType)
        return timeKeyFromCurrentInfo(true).appendCompactXml(out, objectType(), name(), index, indent, step);
    // What timeKeyFromCurrentInfo(true) holds; only a sub-entity's record reads
    // the entity part.
    if (!timeline() || !entityInstance())
        return TimelineKey().appendCompactXml(out, objectType(), name(), index);
    key.displayInfo() = currentInfo;
    // The item's own position replaces the one in currentInfo, so this has to come after the
    // assignment.
    key.displayInfo().setPos(pos());
    key.fileInfo() = currentFileInfo;
    if (isSubEntity())
        key.entityInfo() = currentEntityInfo;
    return key.appendCompactXml(out, objectType(), name(), index);
}

// Has no fallback as the XML form does: each path has to append a record, because the caller has
// already put down the comma and line break before it.
void ObjectGraphicsProxy::appendProxyAsBakedJson(JsonWriter& out, int index, TimelineKey& key, int level) const
{
    // As appendProxyAsBakedXml fills the record.
    if (objectType() == SkinObjectType) {
        timeKeyFromCurrentInfo(true).appendCompactJson(out, objectType(), name(), index, level);
        return;
    }
    // An item without a timeline or an instance gets the record of a default key, and the scratch
    // key is left untouched.
    if (!timeline() || !entityInstance()) {
        TimelineKey().appendCompactJson(out, objectType(), name(), index, level);
        return;
    }
    key.displayInfo() = currentInfo;
    key.displayInfo().setPos(pos());
    key.fileInfo() = currentFileInfo;
    if (isSubEntity())
        key.entityInfo() = currentEntityInfo;
    key.appendCompactJson(out, objectType(), name(), index, level);
}
