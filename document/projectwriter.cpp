/*
 * Walks a KelxData document and sends its elements and fields to a ProjectOutput, which makes XML,
 * a map tree or JSON text of them. writeXml(), writeJson() and buildJson() each set out to a local
 * output, run write() and clear out again, so the element writers work only inside such a call.
 * Later parts refer to earlier ones by number: folders and files by index, objects by their place
 * in infoIds, keys by the numbers prepareDynamicSaves() hands out. checkpoint() can end the walk
 * early; the reason is then in outcome and the elements still open stay unclosed.
 */
#include "document/projectwriter.h"

#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <QUndoStack>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/jsonwriter.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "document/steppedworker.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "packing/folderfilereplacemer.h"

using JsonMap = QMap<QString, QVariant>;
using JsonList = QList<QVariant>;

// Where the writer puts elements and fields. An XML element is a map in
// JSON, appended to the list of its name in the parent map.
class ProjectOutput
{
public:
    virtual ~ProjectOutput() = default;
    virtual void beginDocument() = 0;
    virtual void endDocument() = 0;
    virtual bool failed() const = 0;

    // The begin calls differ only in JSON, and each needs its own end(). Fields go to the
    // innermost open element and must come before its first child: in XML they are attributes,
    // which cannot be added once the start tag is closed.
    virtual void begin(const QString& name) = 0;
    // An element whose children are the items of one JSON list of its name.
    virtual void beginList(const QString& name) = 0;
    // An element that is a single JSON map under its name.
    virtual void beginObject(const QString& name) = 0;
    virtual void end() = 0;
    // A JSON list written even when it stays empty; nothing in XML.
    virtual void list(const QString& name) = 0;

    virtual void text(const QString& name, const QString& value) = 0;
    virtual void integer(const QString& name, int value) = 0;
    // Six significant digits in XML.
    virtual void real(const QString& name, double value) = 0;
    // The fixed form in XML.
    virtual void fixed(const QString& name, double value) = 0;

    // The parts of the model that write themselves take the form's own
    // writer: exactly one of these is not null.
    virtual QXmlStreamWriter* xml() { return nullptr; }
    virtual JsonMap* json() { return nullptr; }
};

namespace {

// Numbers that are not finite are written as 0.
double finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

class XmlOutput : public ProjectOutput
{
public:
    explicit XmlOutput(QIODevice* device)
    {
        w.setDevice(device);
        w.setAutoFormatting(KelvaneSettings::prettifyXML);
    }

    void beginDocument() override
    {
        w.writeStartDocument(QStringLiteral("1.0"));
        w.writeStartElement(QStringLiteral("kelvane_data"));
        w.writeAttribute(QStringLiteral("kelx_version"), QStringLiteral("1.0"));
    }
    // Also closes kelvane_data, which beginDocument() opens and no end() matches.
    void endDocument() override { w.writeEndDocument(); }
    // QXmlStreamWriter keeps its error once set, so one check after the whole walk is enough.
    bool failed() const override { return w.hasError(); }

    void begin(const QString& name) override { w.writeStartElement(name); }
    void beginList(const QString& name) override { w.writeStartElement(name); }
    void beginObject(const QString& name) override { w.writeStartElement(name); }
    void end() override { w.writeEndElement(); }
    void list(const QString&) override {}

    void text(const QString& name, const QString& value) override { w.writeAttribute(name, value); }
    void integer(const QString& name, int value) override { w.writeAttribute(name, QString::number(value)); }
    void real(const QString& name, double value) override
    {
        // Large values lose digits here: 1234567 becomes "1.23457e+06" and 0.1234567 becomes
        // "0.123457".
        w.writeAttribute(name, QString::number(finite(value), 'g', 6));
    }
    void fixed(const QString& name, double value) override { w.writeAttribute(name, qrealToString(finite(value))); }

    QXmlStreamWriter* xml() override { return &w; }

private:
    QXmlStreamWriter w;
};

class JsonOutput : public ProjectOutput
{
public:
    // The bottom frame is the document's own map. It has no matching end(), so the stack is never
    // empty while elements are written.
    JsonOutput() { stack.push_back(Frame{QString(), Frame::Item, {}, {}, {}}); }

    JsonMap result()
    {
        Frame& root = stack.front();
        // The root is not closed by end(), so its lists are still kept apart and have to be put
        // into its map here.
        closeLists(root);
        return root.map;
    }

    void beginDocument() override { text(QStringLiteral("kelj_version"), QStringLiteral("1.0")); }
    void endDocument() override {}
    bool failed() const override { return false; }

    void begin(const QString& name) override { stack.push_back(Frame{name, Frame::Item, {}, {}, {}}); }
    void beginList(const QString& name) override { stack.push_back(Frame{name, Frame::List, {}, {}, {}}); }
    void beginObject(const QString& name) override { stack.push_back(Frame{name, Frame::Object, {}, {}, {}}); }
    void end() override
    {
        // Takes the finished frame off and files it by kind. An "i" inside the list "atlas" is
        // appended to that list and its name is dropped; a "key" inside the object "mainline" is
        // appended to the list "key" of that map; "mainline" itself becomes one member of the
        // animation.
        Frame done = std::move(stack.back());
        stack.pop_back();
        closeLists(done);
        Frame& parent = stack.back();
        if (done.kind == Frame::List)
            parent.map.insert(done.name, done.items);
        else if (done.kind == Frame::Object)
            parent.map.insert(done.name, done.map);
        else if (parent.kind == Frame::List)
            parent.items.append(done.map);
        else
            parent.lists[done.name].append(done.map);
    }
    // The lookup alone creates the list, which closeLists() then writes as an empty one if nothing
    // is appended.
    void list(const QString& name) override { stack.back().lists[name]; }

    void text(const QString& name, const QString& value) override { stack.back().map.insert(name, value); }
    void integer(const QString& name, int value) override { stack.back().map.insert(name, value); }
    void real(const QString& name, double value) override { stack.back().map.insert(name, finite(value)); }
    void fixed(const QString& name, double value) override { real(name, value); }

    // The pointer is good only until the next begin or end call, since the stack may move or drop
    // the frame.
    JsonMap* json() override { return &stack.back().map; }

private:
    // A map being built; its child lists are kept apart while they grow, so
    // appending never copies a list held in a QVariant.
    struct Frame
    {
        enum Kind { Item, List, Object };
        QString name;
        Kind kind;
        JsonMap map;
        QMap<QString, JsonList> lists;
        JsonList items;
    };

    static void closeLists(Frame& frame)
    {
        // Inserted last, so a list replaces a field of the same name. JsonTextOutput::writeFrame()
        // keeps the same precedence.
        for (auto it = frame.lists.constBegin(); it != frame.lists.constEnd(); ++it)
            frame.map.insert(it.key(), it.value());
        frame.lists.clear();
    }

    std::vector<Frame> stack;
};


// The JSON form written straight as UTF-8 text: the bytes Json::encode gives
// for the tree JsonOutput builds. An element is written when it ends, its
// members in key order, into the list that holds it.
class JsonTextOutput : public ProjectOutput
{
public:
    explicit JsonTextOutput(bool pretty)
        : pretty(pretty)
    {
        // Frame 0 is the document. Its brackets stand at level 0, and it lies in no list.
        frames.resize(1);
        frames.front().reset(QString(), Frame::Item, 0, false);
    }

    // The whole text, in pieces to be written one after the other.
    std::vector<QByteArray> result()
    {
        // Writing the root may move large pieces out of the frames, so the result can be fetched
        // once.
        Text text;
        writeFrame(frames.front(), text);
        if (!text.tail.isEmpty())
            text.pieces.push_back(std::move(text.tail));
        return std::move(text.pieces);
    }

    void beginDocument() override { text(QStringLiteral("kelj_version"), QStringLiteral("1.0")); }
    void endDocument() override {}
    bool failed() const override { return false; }

    void begin(const QString& name) override { push(name, Frame::Item); }
    void beginList(const QString& name) override { push(name, Frame::List); }
    void beginObject(const QString& name) override { push(name, Frame::Object); }
    void end() override
    {
        // Both references stay valid to the end of this method because nothing here adds a frame.
        // Frame 0 has no parent and must not be ended. The frame is not removed, only depth goes
        // down, so push() can use it again.
        Frame& done = frames[depth];
        Frame& parent = frames[depth - 1];
        if (done.kind == Frame::Item) {
            // An item goes straight into the text of the list that holds it: the items of an open
            // List frame, or the parent's list member with the item's name, which is created on
            // first use.
            Text* items = &parent.items;
            int* count = &parent.count;
            if (parent.kind != Frame::List) {
                ListMember& list = parent.list(done.name);
                items = &list.items;
                count = &list.count;
            }
            // The comma is put before each item but the first, so the list needs no trimming when
            // it closes.
            if ((*count)++ > 0)
                items->tail.append(',');
            JsonWriter(items->tail, pretty).newLine(done.level);
            writeFrame(done, *items);
        } else {
            // A finished list or object becomes a field that is already encoded. It waits in the
            // parent because the parent's members are sorted by key only when the parent ends.
            Field& field = parent.field(done.name);
            field.kind = Field::Encoded;
            field.encoded.clear();
            if (done.kind == Frame::List)
                writeList(done.items, done.count, done.level, field.encoded);
            else
                writeFrame(done, field.encoded);
        }
        --depth;
    }
    void list(const QString& name) override { frames[depth].list(name); }

    void text(const QString& name, const QString& value) override
    {
        Field& field = frames[depth].field(name);
        field.kind = Field::String;
        field.text = value;
    }
    void integer(const QString& name, int value) override
    {
        Field& field = frames[depth].field(name);
        field.kind = Field::Integer;
        field.integer = value;
    }
    void real(const QString& name, double value) override
    {
        Field& field = frames[depth].field(name);
        field.kind = Field::Real;
        field.real = finite(value);
    }
    void fixed(const QString& name, double value) override { real(name, value); }

    // Values put in here stay apart from the fields until writeFrame() merges them. Use the
    // pointer before the next begin call, which may enlarge the frames vector and move the maps.
    JsonMap* json() override { return &frames[depth].map; }

private:
    // Text being written: pieces done and the piece that grows. A large part
    // moves from one element to its parent as pieces, without copying.
    struct Text
    {
        std::vector<QByteArray> pieces;
        QByteArray tail;

        void clear()
        {
            pieces.clear();
            tail.resize(0);
        }

        void append(Text& part)
        {
            // A short part is copied and left as it is: a tail of 100 bytes is added to this tail.
            // A part that has pieces, or a tail of 65536 bytes or more, is moved instead and ends
            // up empty.
            if (part.pieces.empty() && part.tail.size() < 65536) {
                tail.append(part.tail);
                return;
            }
            // What was written before the part must become a piece first, or the moved pieces
            // would come out ahead of it.
            if (!tail.isEmpty())
                pieces.push_back(std::move(tail));
            // Gives the tail a known empty state after the move, ready for the text that follows
            // the part.
            tail = QByteArray();
            for (QByteArray& piece : part.pieces)
                pieces.push_back(std::move(piece));
            part.pieces.clear();
            if (!part.tail.isEmpty())
                pieces.push_back(std::move(part.tail));
            part.tail = QByteArray();
        }
    };

    struct Field
    {
        // Tells which one of the value members counts. The others may hold leftovers, because
        // fields are reused from one element to the next.
        enum Kind { String, Integer, Real, Encoded };
        QString key;
        Kind kind = Integer;
        int integer = 0;
        double real = 0.0;
        QString text;
        Text encoded;
    };

    // The items of one list member, written and joined.
    struct ListMember
    {
        QString name;
        Text items;
        int count = 0;
    };

    // An element being written. Frames are kept and reused, so their buffers
    // keep their room from one element to the next.
    struct Frame
    {
        enum Kind { Item, List, Object };
        QString name;
        Kind kind = Item;
        // The indentation of the element's own brackets.
        int level = 0;
        // True for an item and for whatever is nested in one. writeFrame() passes it on to the
        // writing of the model's values and, where it is false, drops those that are not of a map
        // member's kind.
        bool insideList = false;
        std::vector<Field> fields;
        // How many entries of fields are in use; those beyond it are spare ones from earlier
        // elements.
        int fieldCount = 0;
        // What the parts of the model write themselves.
        JsonMap map;
        std::vector<ListMember> lists;
        int listCount = 0;
        // The items of a List frame.
        Text items;
        int count = 0;

        // Sets the counts of fields and lists to zero but leaves their entries in place. So
        // field() has to set the key anew, its caller the kind and value, and list() has to empty
        // an entry before handing it out.
        void reset(const QString& frameName, Kind frameKind, int frameLevel, bool inside)
        {
            name = frameName;
            kind = frameKind;
            level = frameLevel;
            insideList = inside;
            fieldCount = 0;
            map = JsonMap();
            listCount = 0;
            items.clear();
            count = 0;
        }

        // A later value of the same key replaces the earlier one.
        Field& field(const QString& key)
        {
            for (int i = 0; i < fieldCount; ++i) {
                if (fields[i].key == key)
                    return fields[i];
            }
            // Adding may move the vector, so a reference returned earlier must not be used after
            // another call.
            if (fieldCount == int(fields.size()))
                fields.emplace_back();
            Field& added = fields[fieldCount++];
            added.key = key;
            return added;
        }

        ListMember& list(const QString& key)
        {
            for (int i = 0; i < listCount; ++i) {
                if (lists[i].name == key)
                    return lists[i];
            }
            if (listCount == int(lists.size()))
                lists.emplace_back();
            ListMember& added = lists[listCount++];
            added.name = key;
            // Emptied only when the entry is newly claimed; a key found above keeps the items it
            // has gathered.
            added.items.clear();
            added.count = 0;
            return added;
        }
    };

    // One member of a frame: a field, a value of the model's map or a list.
    struct Member
    {
        const QString* key;
        // 0 for a field, 1 for a value of the model's map, 2 for a list. For equal keys the
        // highest number wins, so these values set the precedence in writeFrame().
        int source;
        int index;
        const QVariant* value;
    };

    void push(const QString& name, Frame::Kind kind)
    {
        const Frame& parent = frames[depth];
        // An item of a list member stands one level below that list.
        int level = parent.level + 1;
        // Without a List frame in between, the list's own brackets take one level and the item the
        // next. A "folder" in the document stands at 0 + 2 = 2, and a "file" in it at 2 + 2 = 4.
        // An "i" in "atlas" comes to the same: the list is at 1, the item at 1 + 1 = 2.
        if (kind == Frame::Item && parent.kind != Frame::List)
            level = parent.level + 2;
        // Worked out, like the level, before a frame is added below, because adding one may move
        // the vector and leave parent dangling.
        const bool inside = kind == Frame::Item || parent.insideList;
        ++depth;
        if (depth == int(frames.size()))
            frames.emplace_back();
        frames[depth].reset(name, kind, level, inside);
    }

    // Wraps items that are already joined in brackets. The line break before the closing bracket
    // is left out for an empty list, which is written as "[]".
    void writeList(Text& items, int count, int level, Text& text)
    {
        text.tail.append('[');
        text.append(items);
        if (count > 0)
            JsonWriter(text.tail, pretty).newLine(level);
        text.tail.append(']');
    }

    // The members merged by key as a QMap would hold them: the model's map
    // over the element's own fields, the lists over both.
    void writeFrame(Frame& frame, Text& text)
    {
        // One shared vector is enough: child elements are already text by the time their parent is
        // written, so this method does not call itself.
        members.clear();
        for (int i = 0; i < frame.fieldCount; ++i)
            members.push_back(Member{&frame.fields[i].key, 0, i, nullptr});
        for (auto it = frame.map.constBegin(); it != frame.map.constEnd(); ++it)
            members.push_back(Member{&it.key(), 1, 0, &it.value()});
        for (int i = 0; i < frame.listCount; ++i)
            members.push_back(Member{&frame.lists[i].name, 2, i, nullptr});
        // Sorts by key, then by source. A key occurs at most once within a source, so no two
        // members compare as equal and the order is fully determined.
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            return *a.key < *b.key || (!(*b.key < *a.key) && a.source < b.source);
        });

        text.tail.append('{');
        bool first = true;
        const int size = int(members.size());
        for (int m = 0; m < size; ++m) {
            const Member& member = members[m];
            // Of several members with one key only the last is written. With "skin" both as a
            // field and in the model's map, the field sorts first, sees the same key behind it and
            // is passed over.
            if (m + 1 < size && *members[m + 1].key == *member.key)
                continue;
            // Skipped before the comma and before first is cleared, so a dropped value leaves no
            // trace in the text. A field it has hidden stays hidden, as it would in a map that
            // holds one value for each key.
            if (member.source == 1 && !frame.insideList && !JsonWriter::isMapMemberKind(member.value->userType()))
                continue;
            JsonWriter writer(text.tail, pretty);
            if (!first)
                text.tail.append(',');
            first = false;
            writer.newLine(frame.level + 1);
            writer.writeString(*member.key);
            writer.writeColon();
            if (member.source == 1) {
                writer.writeValue(*member.value, frame.level + 1, frame.insideList);
            } else if (member.source == 2) {
                ListMember& list = frame.lists[member.index];
                writeList(list.items, list.count, frame.level + 1, text);
            } else {
                Field& field = frame.fields[member.index];
                switch (field.kind) {
                case Field::String: writer.writeString(field.text); break;
                case Field::Integer: writer.writeInteger(field.integer); break;
                case Field::Real: writer.writeNumber(field.real); break;
                // A long child is handed on as pieces here, so its bytes are not copied again at
                // every level above it.
                case Field::Encoded: text.append(field.encoded); break;
                }
            }
        }
        JsonWriter writer(text.tail, pretty);
        // An element without members closes on the same line as "{}".
        if (!first)
            writer.newLine(frame.level);
        text.tail.append('}');
    }

    bool pretty;
    std::vector<Frame> frames;
    // The index of the innermost open frame; frames above it are kept for reuse.
    int depth = 0;
    std::vector<Member> members;
};

}

// Turns a path into a relative one that does not climb out of its folder. "C:\art\run.png" loses
// its drive and its leading slash and becomes "art/run.png"; "a/../../b" is cleaned to "../b" and
// then becomes "b".
QString ProjectWriter::insideName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.size() > 1 && name.at(1) == QLatin1Char(':'))
        name.remove(0, 2);
    // Cleaning comes before the prefixes are stripped, so a ".." in the middle of the path is
    // resolved or moved to the front, where the loop below finds it.
    name = QDir::cleanPath(name);
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    // For a bare ".." the removal stops at the end of the string and leaves it empty, which the
    // return turns into ".".
    while (name == QLatin1String("..") || name.startsWith(QLatin1String("../")))
        name.remove(0, 3);
    return name.isEmpty() ? QStringLiteral(".") : name;
}

namespace {

// Objects listed in an entity's "obj_info".
bool qualifiesForObjectInfo(Object* object)
{
    // The answer also shapes the numbering: only objects accepted here enter infoIds, and a
    // timeline names its object by the position in that list.
    if (object->variableDefinitions()->count() > 0)
        return true;
    if (object->isBone() || object->isBox() || object->isSkin())
        return true;
    return KelvaneSettings::saveSpriteFrameData && (object->isSprite() || object->isSubEntity());
}

// The documents inside a PruneOnce, and whether they were pruned since.
QHash<const KelxData*, bool> pruneOnceDocuments;

}

// Scopes for the same document can be nested. Only the outermost one adds the entry and takes it
// out again, so an inner scope that ends does not allow a second pruning.
ProjectWriter::PruneOnce::PruneOnce(KelxData* document)
    : document(document), owner(!pruneOnceDocuments.contains(document))
{
    if (owner)
        pruneOnceDocuments.insert(document, false);
}

ProjectWriter::PruneOnce::~PruneOnce()
{
    if (owner)
        pruneOnceDocuments.remove(document);
}

void ProjectWriter::dropDynamicSaves(Animation* animation)
{
    // The pointers are tested in the loop conditions, before their counts are asked for, so a null
    // animation or timeline is simply passed over.
    for (int t = 0; animation && t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
            if (TimelineKey* key = timeline->key(k))
                key->dynamicSave().init(-1);
        }
    }
}

ProjectWriter::ProjectWriter(KelxData* document, FolderFileReplacemer* replacer, PNGPacker* packer,
                             QVector<QVector<QSize>>* sizes)
    : doc(document), replacer(replacer), packer(packer), sizes(sizes)
{
}

ProjectWriter::Outcome ProjectWriter::writeXml(QIODevice* device, bool autoSaving)
{
    XmlOutput xml(device);
    out = &xml;
    autoSave = autoSaving;
    // Notes the state of the document before the walk. checkpoint() compares with it after each
    // pause to learn whether what has been written so far still matches the document.
    generation = doc->generation();
    suppressionStarts = KelvaneSettings::autoSaveSuppressionStarts;
    if (QUndoStack* stack = doc->undoStack()) {
        undoCount = stack->count();
        undoIndex = stack->index();
    }
    const Outcome written = write();
    // The output is a local object, so the member must not keep pointing at it after the return.
    out = nullptr;
    return written;
}

bool ProjectWriter::writeJson(QIODevice* device)
{
    JsonTextOutput json(KelvaneSettings::prettifyJson);
    out = &json;
    autoSave = false;
    const Outcome written = write();
    out = nullptr;
    // The device has not been touched yet: the text is built in memory first, so a walk that was
    // stopped writes no byte. writeXml() differs, as it sends its text to the device while it
    // walks.
    if (written != Written)
        return false;
    for (const QByteArray& piece : json.result()) {
        // A short write counts as a failure too, and the remaining pieces are not tried.
        if (device->write(piece) != piece.size())
            return false;
    }
    return true;
}

QMap<QString, QVariant> ProjectWriter::buildJson()
{
    JsonOutput json;
    out = &json;
    // With autoSave off, a checkpoint can stop this walk only if yieldAtCheckpoints() was called
    // before.
    autoSave = false;
    write();
    out = nullptr;
    return json.result();
}

namespace {

// Whether the character at i is one XML can hold; a surrogate pair counts as one.
int heldLength(const QString& text, int i)
{
    const ushort c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    // A surrogate without its partner falls into the gap between 0xD800 and 0xE000 and gives 0, as
    // do 0xFFFE, 0xFFFF and control characters other than tab, line feed and carriage return.
    const bool allowed =
        c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
    return allowed ? 1 : 0;
}

bool xmlCanHold(const QString& text)
{
    for (int i = 0; i < text.size();) {
        const int length = heldLength(text, i);
        if (length == 0)
            return false;
        // Steps over both halves of a pair, since the second half looked at alone would be
        // refused.
        i += length;
    }
    return true;
}

// The text with what XML cannot hold written as \uXXXX.
QString shown(const QString& text)
{
    QString result;
    for (int i = 0; i < text.size();) {
        const int length = heldLength(text, i);
        if (length == 0) {
            result += QStringLiteral("\\u%1").arg(text.at(i).unicode(), 4, 16, QLatin1Char('0'));
            ++i;
        } else {
            result += text.midRef(i, length);
            i += length;
        }
    }
    return result;
}

QString quoted(const QString& text, const QString& where)
{
    return QLatin1Char('"') + shown(text) + QStringLiteral("\" (") + where + QLatin1Char(')');
}

// Depth first through the JSON form's tree, keys before values.
QString firstUnheld(const QVariant& value, const QString& where)
{
    // An empty answer means that nothing was found. That is unambiguous because quoted() returns
    // at least its quotes and brackets. Numbers and other kinds of value fall through to the empty
    // answer at the end.
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        return xmlCanHold(text) ? QString() : quoted(text, where);
    }
    if (value.type() == QVariant::Map) {
        const QMap<QString, QVariant> map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // Map keys are joined with slashes and list items add nothing, so a bad animation name
            // is placed at "entity/animation/name" without telling which entity it is in. A bad
            // key is reported at the map that holds it.
            const QString inner = where.isEmpty() ? it.key() : where + QLatin1Char('/') + it.key();
            if (!xmlCanHold(it.key()))
                return quoted(it.key(), where);
            const QString found = firstUnheld(it.value(), inner);
            if (!found.isEmpty())
                return found;
        }
    } else if (value.type() == QVariant::List) {
        const QList<QVariant> list = value.toList();
        for (const QVariant& item : list) {
            const QString found = firstUnheld(item, where);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

}

QString ProjectWriter::firstTextXmlCannotHold()
{
    // Every text of the XML form is in the JSON form's tree too.
    const bool pruned = pruning;
    // Looking for a bad text must not change the document, so write() is kept from removing unused
    // files during this walk and the setting is put back afterwards.
    pruning = false;
    const QMap<QString, QVariant> tree = buildJson();
    pruning = pruned;
    return firstUnheld(tree, QString());
}

void ProjectWriter::yieldAtCheckpoints(std::function<void(int, int)> progress)
{
    // Takes effect only for walks that are not autosaves, which pause at every checkpoint anyway.
    // The clock starts here, so the first pause comes a full step later. An empty progress
    // function is allowed; progress() tests it.
    yielding = true;
    reportProgress = std::move(progress);
    sinceTurn.start();
}

// True means go on. On false, outcome holds the reason, and each caller returns at once without
// closing its elements.
bool ProjectWriter::checkpoint()
{
    if (yielding && !autoSave) {
        // Nothing else changes the document meanwhile: only a cancel stops the write.
        if (!sinceTurn.hasExpired(STEP_MILLISECONDS))
            return true;
        if (!SteppedWorker::pause()) {
            outcome = Abandon;
            return false;
        }
        sinceTurn.restart();
        return true;
    }
    if (!autoSave)
        return true;
    // An autosave run as a job gives the window its loop back here; one asked to stop goes.
    if (!SteppedWorker::pause()) {
        outcome = Abandon;
        return false;
    }
    // A save, an open or an import ran meanwhile and may have rewritten the document.
    if (!doc || doc->generation() != generation || KelvaneSettings::autoSaveSuppressionStarts != suppressionStarts) {
        outcome = Abandon;
        return false;
    }
    // A changed count or index means the same document was edited during the pause, so the XML so
    // far may not fit the rest. Restart lets the caller tell this from a write that is to be given
    // up.
    QUndoStack* stack = doc->undoStack();
    if (stack && (stack->count() != undoCount || stack->index() != undoIndex)) {
        outcome = Restart;
        return false;
    }
    return true;
}

void ProjectWriter::progress(int done)
{
    if (reportProgress && !autoSave)
        reportProgress(done, totalAnimations);
    if (!autoSave)
        return;
    // Whole percents, rounded down: 3 of 8 animations give 37. A document without animations gives
    // 0 instead of a division by zero.
    const int percent = totalAnimations > 0 ? done * 100 / totalAnimations : 0;
    // The function handed over holds copies and not this writer, and the QPointer turns null if
    // the document is deleted before it runs.
    const QPointer<KelxData> shown = doc;
    SteppedWorker::onOwner([shown, percent]() {
        // The status bar's dots go round from one autosave to the next.
        static int dots = 0;
        if (shown)
            shown->updateAutoSaveStatus(dots, percent);
    });
}

// Writes the document from top to bottom in a fixed order: header fields, pruning, folders, tags,
// entities. The header has to be first because its fields are attributes of the XML root.
ProjectWriter::Outcome ProjectWriter::write()
{
    outcome = Written;
    out->beginDocument();
    out->text(QStringLiteral("generator"), QStringLiteral("Ostrovane Kelvane"));
    out->text(QStringLiteral("generator_version"), doc->documentName);
    if (KelvaneSettings::pixelArtMode)
        out->integer(QStringLiteral("pixel_mode"), 1);

    // An autosave only reads the document.
    if (!autoSave && pruning) {
        // Pruning has to come before the folders, because files are referred to by their rows and
        // removing one could shift the rows behind it. Inside a PruneOnce only the first write
        // prunes; without an entry every write does.
        const auto once = pruneOnceDocuments.find(doc.data());
        const bool prunedAlready = once != pruneOnceDocuments.end() && once.value();
        if (once != pruneOnceDocuments.end())
            once.value() = true;
        if (!prunedAlready)
            doc->removeUnusedFiles();
    }

    // The replacer writes a folder table of its own here, and writeReference() later asks the same
    // replacer for the numbers, so the references match whichever table was written.
    if (replacer) {
        if (QXmlStreamWriter* xml = out->xml())
            replacer->saveToFile(*xml, packer);
        else
            replacer->saveToKeljFile(*out->json(), packer);
    } else {
        writeFolders();
        // writeFolders() returns nothing; a stop at one of its checkpoints shows only in outcome.
        if (outcome != Written)
            return outcome;
    }
    if (QXmlStreamWriter* xml = out->xml())
        doc->tagManager()->writeAllTagsToStream(xml);
    else
        doc->tagManager()->writeAllTagsToJson(out->json());

    totalAnimations = doc->fullAnimationCount();
    out->list(QStringLiteral("entity"));
    for (int e = 0; e < doc->entityCount(); ++e) {
        if (!checkpoint())
            return outcome;
        Entity* entity = doc->entity(e);
        if (entity && !writeEntity(entity, e))
            return outcome;
    }
    out->endDocument();
    // A failed output gives the same result as a cancelled walk; a caller that needs the
    // difference has to ask the device.
    return out->failed() ? Abandon : Written;
}

void ProjectWriter::writeFolders()
{
    // A copy with sizes of its own writes sheet frames as plain images, so it lists no sheets.
    const bool framesAsPlainImages = sizes != nullptr;
    // Sheets are numbered by name whether or not they are loaded, so their
    // frames keep their sheet on the next open.
    QVector<QString> sheets;
    if (!framesAsPlainImages) {
        // Sheets are numbered in the order they first appear: folders with the sheets A, none, B
        // and A give A the number 0 and B the number 1.
        for (int f = 0; f < doc->folderCount(); ++f) {
            Folder* folder = doc->folder(f);
            const QString sheet = folder ? folder->spriteSheetName() : QString();
            if (!sheet.isEmpty() && !sheets.contains(sheet))
                sheets.append(sheet);
        }
    }
    if (!sheets.isEmpty()) {
        out->beginList(QStringLiteral("atlas"));
        for (const QString& sheet : qAsConst(sheets)) {
            out->begin(QStringLiteral("i"));
            out->text(QStringLiteral("name"), insideName(sheet));
            out->end();
        }
        out->end();
    }
    out->list(QStringLiteral("folder"));
    for (int f = 0; f < doc->folderCount(); ++f) {
        if (!checkpoint())
            return;
        Folder* folder = doc->folder(f);
        // A missing folder is skipped but the numbering is not closed up, so each id stays equal
        // to the folder's position in the document, which references use.
        if (!folder)
            continue;
        out->begin(QStringLiteral("folder"));
        out->integer(QStringLiteral("id"), f);
        const QString stored = folder->name(false);
        if (stored != QLatin1String(".") && stored != QLatin1String("/")) {
            const QString sheet = folder->spriteSheetName();
            if (framesAsPlainImages) {
                out->text(QStringLiteral("name"), insideName(sheetNameAsPlainPath(stored)));
            } else if (sheet.isEmpty()) {
                out->text(QStringLiteral("name"), insideName(folder->name(true)));
            } else {
                // "<sheet>" holds the sheet's top frames, "<sheet>/run" those under run/.
                const QString inside = File::removeLeadingSlashes(stored.mid(stored.lastIndexOf(QLatin1Char('>')) + 1));
                // What follows the last '>' loses its leading slashes, so "<hero>/run" gives
                // "run". For "<hero>" nothing is left, and it stays empty because insideName()
                // would turn it into ".".
                out->text(QStringLiteral("name"), inside.isEmpty() ? inside : insideName(inside));
                // The lookup succeeds because the loop above has collected the sheet of every
                // folder that names one.
                out->integer(QStringLiteral("atlas"), sheets.indexOf(sheet));
            }
        }
        // Null when the caller gave no sizes, or none for this folder; a list that is too short is
        // caught for each file below. In both cases the file's recorded size is written.
        const QVector<QSize>* sizeList = sizes && f < sizes->size() && !sizes->at(f).isEmpty() ? &sizes->at(f) : nullptr;
        out->list(QStringLiteral("file"));
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file)
                continue;
            out->begin(QStringLiteral("file"));
            out->integer(QStringLiteral("id"), i);
            const QString name = file->fileName(false);
            out->text(QStringLiteral("name"), FolderFileReplacemer::writtenFileName(
                                                  framesAsPlainImages ? sheetNameAsPlainPath(name) : name));
            if (!file->isImage()) {
                out->text(QStringLiteral("type"), file->typeString());
            } else {
                const QSize size = sizeList && i < sizeList->size() ? sizeList->at(i) : file->recordedSize();
                out->integer(QStringLiteral("width"), size.width());
                out->integer(QStringLiteral("height"), size.height());
                out->real(QStringLiteral("pivot_x"), file->defaultPivotX());
                // The files count the vertical pivot from the other end: 0.25 in the model is
                // written as 0.75.
                out->real(QStringLiteral("pivot_y"), 1.0 - file->defaultPivotY());
            }
            out->end();
        }
        out->end();
    }
}

// Writes the pair of numbers that names a file, under the field names given. Without a replacer
// they are the rows in the document, and a file without a folder gets the folder number -1.
void ProjectWriter::writeReference(const QString& folderField, const QString& fileField, File* file)
{
    int folderNumber = -1;
    int fileNumber = -1;
    if (replacer) {
        const FoldFileAdd added = replacer->getNewFile(file->address());
        folderNumber = added.folderIndex;
        fileNumber = added.fileIndex;
    } else {
        Folder* folder = file->parentFolder();
        folderNumber = folder ? folder->row() : -1;
        fileNumber = file->row();
    }
    out->integer(folderField, folderNumber);
    out->integer(fileField, fileNumber);
}

bool ProjectWriter::writeEntity(Entity* entity, int index)
{
    out->begin(QStringLiteral("entity"));
    out->integer(QStringLiteral("id"), index);
    out->text(QStringLiteral("name"), entity->name());

    // Holds the ids of the objects written as obj_info, in that order. If only the second and
    // third of the objects 7, 9 and 12 qualify, the list is 9, 12, and a timeline of object 12
    // writes "obj" as 1. It must be complete before the first animation is written.
    QVector<int> infoIds;
    for (int o = 0; o < entity->objectCount(); ++o) {
        if (!checkpoint())
            return false;
        Object* object = entity->object(o);
        if (!object || !qualifiesForObjectInfo(object))
            continue;
        infoIds.append(object->id());
        writeObjectInfo(entity, object);
    }
    out->list(QStringLiteral("character_map"));
    const QVector<CharacterMap>& maps = entity->charMaps();
    for (int m = 0; m < maps.size(); ++m) {
        if (!checkpoint())
            return false;
        writeCharacterMap(entity->charMaps().at(m), m);
    }
    if (QXmlStreamWriter* xml = out->xml())
        entity->variableDefinitions()->writeAllVariableDefsToStream(xml);
    else
        entity->variableDefinitions()->writeAllVariableDefsToJson(out->json());

    // Counts the animations of the entities before this one, so progress runs on through the whole
    // document: after a first entity with 3 animations, the second animation of the next one
    // reports 3 + 1 = 4.
    int done = 0;
    for (int e = 0; e < doc->indexOfEntity(entity); ++e) {
        Entity* earlier = doc->entity(e);
        for (int a = 0; earlier && a < earlier->animationCount(); ++a)
            done += earlier->animation(a) ? 1 : 0;
    }
    out->list(QStringLiteral("animation"));
    for (int a = 0; a < entity->animationCount(); ++a) {
        if (!checkpoint())
            return false;
        Animation* animation = entity->animation(a);
        if (!animation)
            continue;
        progress(done + a);
        if (!writeAnimation(entity, animation, a, infoIds))
            return false;
    }
    out->end();
    return true;
}

void ProjectWriter::writeObjectInfo(Entity* entity, Object* object)
{
    out->begin(QStringLiteral("obj_info"));
    if (KelvaneSettings::saveObjInfoNamesUniqueToFile) {
        // An object "arm" of the entity "hero" is written as "hero_arm", with "arm" kept beside it
        // as the real name.
        out->text(QStringLiteral("name"), entity->name() + QLatin1Char('_') + object->name());
        out->text(QStringLiteral("realname"), object->name());
    } else {
        out->text(QStringLiteral("name"), object->name());
    }
    out->text(QStringLiteral("type"), object->objectTypeString(false));
    const DisplayInfo& state = object->defaultState().displayInfo();
    if (object->isBone() || object->isBox() || object->isSkin()) {
        out->real(QStringLiteral("w"), state.width());
        out->real(QStringLiteral("h"), state.height());
    }
    if (object->isBox() || object->isSkin()) {
        out->real(QStringLiteral("pivot_x"), state.pivotX(false));
        out->real(QStringLiteral("pivot_y"), state.pivotY(false));
    }
    if (object->isSkin()) {
        const FileInfo& image = object->defaultState().fileInfo();
        File* file = image.file(false);
        // With a replacer both numbers come from looking up the file, so without a file neither is
        // written. Without a replacer the folder can be named even when the file itself is not
        // found.
        if (replacer) {
            if (file)
                writeReference(QStringLiteral("folder"), QStringLiteral("file"), file);
        } else {
            if (Folder* folder = image.folder())
                out->integer(QStringLiteral("folder"), folder->row());
            if (file)
                out->integer(QStringLiteral("file"), file->row());
        }
        out->real(QStringLiteral("x"), state.x());
        out->real(QStringLiteral("y"), state.y());
        out->real(QStringLiteral("angle"), state.angle());
        out->real(QStringLiteral("scale_x"), state.scaleX());
        out->real(QStringLiteral("scale_y"), state.scaleY());
        if (QXmlStreamWriter* xml = out->xml())
            object->defaultState().skinInfo().writeInfo(xml, 1);
        else
            out->json()->insert(QStringLiteral("skin"), object->defaultState().skinInfo().toJson());
    }
    if (QXmlStreamWriter* xml = out->xml())
        object->variableDefinitions()->writeAllVariableDefsToStream(xml);
    else
        object->variableDefinitions()->writeAllVariableDefsToJson(out->json());
    // With the frame setting on, a sub-entity gets an obj_info but no frames, unless it has
    // variables. The list is opened before the files are known, so it is written even when there
    // are none.
    if (object->variableDefinitions()->count() > 0
        || (KelvaneSettings::saveSpriteFrameData && (object->isSkin() || object->isSprite()))) {
        out->beginList(QStringLiteral("frames"));
        for (File* file : KelxData::objectFrameFiles(entity, object)) {
            out->begin(QStringLiteral("i"));
            writeReference(QStringLiteral("folder"), QStringLiteral("file"), file);
            out->end();
        }
        out->end();
    }
    out->end();
}

void ProjectWriter::writeCharacterMap(const CharacterMap& map, int index)
{
    out->begin(QStringLiteral("character_map"));
    out->integer(QStringLiteral("id"), index);
    out->text(QStringLiteral("name"), map.name);
    out->list(QStringLiteral("map"));
    for (const MapInstruction& instruction : map.instructions) {
        // A map entry without a source file in a folder names nothing and is dropped. One without
        // a usable replacement is still written, with its source alone, so the two cases stay
        // distinct in the file.
        File* original = instruction.original->file(false);
        if (!original || !original->parentFolder())
            continue;
        out->begin(QStringLiteral("map"));
        writeReference(QStringLiteral("folder"), QStringLiteral("file"), original);
        File* replacement = instruction.replacement->file(false);
        if (replacement && replacement->parentFolder())
            writeReference(QStringLiteral("target_folder"), QStringLiteral("target_file"), replacement);
        out->end();
    }
    out->end();
}

bool ProjectWriter::writeAnimation(Entity* entity, Animation* animation, int index, const QVector<int>& infoIds)
{
    out->begin(QStringLiteral("animation"));
    out->integer(QStringLiteral("id"), index);
    out->text(QStringLiteral("name"), animation->name());
    out->integer(QStringLiteral("length"), animation->length());
    out->real(QStringLiteral("interval"), animation->snappingInterval());
    // The looping field is written for these two types only; its absence stands for the remaining
    // case.
    if (animation->loopingType() == Animation::NotLooping)
        out->text(QStringLiteral("looping"), QStringLiteral("false"));
    else if (animation->loopingType() == Animation::PingPong)
        out->text(QStringLiteral("looping"), QStringLiteral("ping_pong"));
    if (animation->loopTo() > 0)
        out->integer(QStringLiteral("loop_to"), animation->loopTo());
    // QRect's right edge is left + width - 1, so a default box has right -1 and left 0 and is not
    // written, while a box of one pixel at the origin has both at 0 and is.
    const QRect box = animation->exportBox();
    if (box.right() >= box.left() && box.bottom() >= box.top()) {
        out->integer(QStringLiteral("l"), box.left());
        out->integer(QStringLiteral("t"), box.top());
        out->integer(QStringLiteral("r"), box.right());
        out->integer(QStringLiteral("b"), box.bottom());
    }
    // Must come before the mainline: its references write the dynamic save's index of a timeline
    // key, and writeTimeline() writes the same index as that key's id.
    doc->prepareDynamicSaves(animation);

    for (int g = 0; g < animation->guidelineCount(); ++g) {
        const GuideLine* guide = animation->guideline(g);
        if (!guide)
            continue;
        out->begin(QStringLiteral("gline"));
        out->integer(QStringLiteral("pos"), guide->position());
        if (guide->vertical())
            out->integer(QStringLiteral("v"), 1);
        out->end();
    }
    out->beginObject(QStringLiteral("mainline"));
    out->list(QStringLiteral("key"));
    for (int i = 0; i < animation->mainlineKeyCount(); ++i) {
        if (MainlineKey* key = animation->mainlineKey(i))
            writeMainlineKey(key, i);
    }
    out->end();

    // The timelines are written in three passes, one for each kind, so elements of one name stand
    // together. This list is written in JSON even when empty; sound and event lines appear only if
    // there are some.
    out->list(QStringLiteral("timeline"));
    for (int t = 0; t < animation->timelineCount(); ++t) {
        // A write given up leaves its numbers to the next one, which starts by dropping them.
        if (!checkpoint())
            return false;
        Timeline* timeline = animation->timeline(t);
        if (timeline && !timeline->isSound() && !timeline->isEvent())
            writeTimeline(timeline, QStringLiteral("timeline"), infoIds);
    }
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (timeline && timeline->isSound())
            writeTimeline(timeline, QStringLiteral("soundline"), infoIds);
    }
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (timeline && timeline->isEvent())
            writeTimeline(timeline, QStringLiteral("eventline"), infoIds);
    }
    if (QXmlStreamWriter* xml = out->xml())
        animation->valueLines()->writeToStream(xml, entity->variableDefinitions());
    else
        animation->valueLines()->writeToJson(out->json(), entity->variableDefinitions());
    out->end();
    // Reached only by an animation written to its end.
    dropDynamicSaves(animation);
    return true;
}

void ProjectWriter::writeMainlineKey(MainlineKey* key, int index)
{
    // Done before the references are written, since writeAbsolutePose() reads their current info.
    key->updateCurrentInfo(true);
    out->begin(QStringLiteral("key"));
    out->integer(QStringLiteral("id"), index);
    if (key->currentTime() != 0)
        out->integer(QStringLiteral("time"), key->currentTime());
    // Must come before the bones and the object references, which give a parent bone by its
    // sortId().
    key->applyBoneSaveSortIds();
    if (QXmlStreamWriter* xml = out->xml()) {
        key->tweenInfo().writeAsAttributesToStream(xml);
        key->writeBones(xml);
    } else {
        key->tweenInfo().writeAsAttributesToJson(out->json());
        JsonList bones;
        key->writeBones(&bones);
        out->json()->insert(QStringLiteral("bone_ref"), bones);
    }
    out->list(QStringLiteral("object_ref"));
    // A reference left without a timeline (one deleted) is not written: it could not be read back.
    int position = 0;
    for (int j = 0; j < key->zRefCount(); ++j) {
        ObjectRef* ref = key->zRef(j);
        // The position grows only for references that are written, so ids have no gaps: if the
        // middle one of three has no timeline, the others get 0 and 1.
        if (ref && ref->timeline())
            writeObjectRef(key, ref, position++, index == 0);
    }
    out->end();
}

void ProjectWriter::writeObjectRef(MainlineKey* key, ObjectRef* ref, int position, bool firstKey)
{
    const QString number = QString::number(position);
    out->begin(QStringLiteral("object_ref"));
    Timeline* timeline = ref->timeline();
    out->integer(QStringLiteral("id"), position);
    if (ref->objectType() == SkinObjectType) {
        // If the object's id leads to another reference, this one is a further segment of that
        // skin. It is written short, with the other's sort id, its own segment and its z_index,
        // and has no timeline or key of its own.
        ObjectRef* own = key->refFromId(ref->objectId(), -1);
        if (own && own != ref) {
            out->integer(QStringLiteral("skin"), own->sortId());
            out->integer(QStringLiteral("s"), ref->segmentIndex());
            out->text(QStringLiteral("z_index"), number);
            out->end();
            return;
        }
    }
    if (ObjectRef* parent = ref->parentBoneRef())
        out->integer(QStringLiteral("parent"), parent->sortId());
    TimelineKey* timelineKey = ref->timelineKey(false, false, false);
    // The pose is written for sprites in the first mainline key only.
    if (KelvaneSettings::saveAbsoluteAnimationPoseData && firstKey && ref->objectType() == SpriteObjectType)
        writeAbsolutePose(ref, timelineKey);
    // The timeline and z_index go out as text, so in JSON they are strings, while id, parent and
    // key are numbers.
    out->text(QStringLiteral("timeline"), QString::number(timeline->writeIndex()));
    if (timelineKey)
        out->integer(QStringLiteral("key"), timelineKey->dynamicSave().index());
    out->text(QStringLiteral("z_index"), number);
    out->end();
}

// The sprite's pose on the canvas. The XML form gives the image's corner and
// the angle turned the files' way; the JSON form the position and the pivot.
void ProjectWriter::writeAbsolutePose(ObjectRef* ref, TimelineKey* timelineKey)
{
    const DisplayInfo& world = ref->currentInfo();
    File* file = timelineKey ? timelineKey->fileInfo().file(false) : nullptr;
    out->text(QStringLiteral("name"), ref->name());
    // A key without an image has no folder or file to name.
    if (file && (out->xml() || file->parentFolder()))
        writeReference(QStringLiteral("folder"), QStringLiteral("file"), file);
    if (!out->xml()) {
        out->real(QStringLiteral("abs_x"), world.x());
        out->real(QStringLiteral("abs_y"), world.y());
        out->real(QStringLiteral("abs_pivot_x"), world.pivotX(false));
        out->real(QStringLiteral("abs_pivot_y"), 1.0 - world.pivotY(false));
        out->real(QStringLiteral("abs_angle"), 360.0 - world.angle());
        out->real(QStringLiteral("abs_scale_x"), world.scaleX());
        out->real(QStringLiteral("abs_scale_y"), world.scaleY());
        out->real(QStringLiteral("abs_a"), world.alpha());
        return;
    }
    double x = world.x();
    double y = world.y();
    const double angle = world.angle();
    const QSize image = file ? file->shownSize() : QSize();
    if (!image.isEmpty()) {
        // Finds the image's corner from its pivot: the offset is scaled and then turned by the
        // angle. For a 100 by 40 image with pivot 0.5, 0.5 and scale 1 at (10, 20), the offset is
        // (-50, -20), so the corner is (-40, 0) at angle 0 and (30, -30) at 90 degrees. Without an
        // image size the position is written as it is.
        const double ox = -world.pivotX(false) * world.scaleX() * image.width();
        const double oy = -world.pivotY(false) * world.scaleY() * image.height();
        const double radians = angle / 57.29577951308232;
        x += ox * std::cos(radians) - oy * std::sin(radians);
        y += ox * std::sin(radians) + oy * std::cos(radians);
    }
    out->fixed(QStringLiteral("abs_x"), x);
    // Only the XML form turns the vertical axis round; the JSON branch above writes y with its
    // sign unchanged.
    out->fixed(QStringLiteral("abs_y"), -y);
    // Not wrapped, so an angle of 0 is written as 360.
    out->fixed(QStringLiteral("abs_angle"), 360.0 - angle);
    out->fixed(QStringLiteral("abs_scale_x"), world.scaleX());
    out->fixed(QStringLiteral("abs_scale_y"), world.scaleY());
    out->fixed(QStringLiteral("abs_a"), world.alpha());
}

// Leaves the key open for its fields and record; the caller has to call end(). A time of 0 is left
// out.
void ProjectWriter::writeKeyStart(int id, int time)
{
    out->begin(QStringLiteral("key"));
    out->integer(QStringLiteral("id"), id);
    if (time != 0)
        out->integer(QStringLiteral("time"), time);
}

// Writes 0 for two angles that are equal within the tolerance and -1 for a clockwise turn. For the
// other direction it writes nothing, so a missing spin has a meaning of its own.
void ProjectWriter::writeSpin(double angle, double nextAngle)
{
    if (std::fabs(nextAngle - angle) < 0.00001)
        out->integer(QStringLiteral("spin"), 0);
    else if (clockwise(angle, nextAngle))
        out->integer(QStringLiteral("spin"), -1);
}

void ProjectWriter::writeTimeline(Timeline* timeline, const QString& element, const QVector<int>& infoIds)
{
    const bool ordinary = element == QLatin1String("timeline");
    const bool event = element == QLatin1String("eventline");
    const bool sound = element == QLatin1String("soundline");
    out->begin(element);
    // The same number that writeObjectRef() gives as the timeline of a reference.
    out->integer(QStringLiteral("id"), timeline->writeIndex());
    Object* owner = timeline->object();
    // -1 for an object that has no obj_info, in which case the field is left out.
    const int info = infoIds.indexOf(timeline->objectId());
    if (owner && info >= 0)
        out->integer(QStringLiteral("obj"), info);
    const QString name = timeline->name();
    if (!name.isEmpty())
        out->text(QStringLiteral("name"), name);
    const int type = timeline->objectType();
    if (ordinary && type != SpriteObjectType)
        out->text(QStringLiteral("object_type"), timeline->objectTypeString());

    // A key's record, with the timeline's object type for snapshot keys.
    auto record = [this, type](TimelineKey* key, bool snapshot) {
        if (QXmlStreamWriter* xml = out->xml()) {
            if (snapshot)
                key->writeInfo(xml, type, replacer);
            else
                key->writeInfo(xml, replacer);
        } else if (snapshot) {
            key->writeJsonInfo(*out->json(), type, replacer);
        } else {
            key->writeJsonInfo(*out->json(), replacer);
        }
    };

    out->list(QStringLiteral("key"));
    const int count = timeline->keyCount();
    for (int k = 0; k < count; ++k) {
        TimelineKey* key = timeline->key(k);
        if (!key)
            continue;
        if (event) {
            // The JSON form numbers event keys by their position.
            writeKeyStart(out->xml() ? key->dynamicSave().index() : k, key->time(true));
            out->end();
            continue;
        }
        // The last key is followed by the first, so its spin leads round the loop. In a timeline
        // with a single key, next is that key itself and the spin is 0.
        TimelineKey* next = k + 1 < count ? timeline->key(k + 1) : timeline->key(0);
        if (k == 0) {
            // A snapshot of the last key is written ahead of the first key, with id 0, because the
            // step at the end of the loop body writes a snapshot only when another key follows.
            TimelineKey* last = timeline->key(count - 1);
            if (TimelineKey* snapshot = last ? last->dynamicSave().snapshot() : nullptr) {
                writeKeyStart(0, snapshot->storedTime());
                TimelineKey* second = next ? next : key;
                writeSpin(key->displayInfo().angle(), second->displayInfo().angle());
                record(snapshot, true);
                out->end();
            }
        }
        TimelineKey* snapshot = key->dynamicSave().snapshot();
        writeKeyStart(key->dynamicSave().index(), key->time(true));
        if (QXmlStreamWriter* xml = out->xml())
            key->tweenInfo().writeAsAttributesToStream(xml);
        else
            key->tweenInfo().writeAsAttributesToJson(out->json());
        if (!sound && !key->isInstant()) {
            // The snapshot, if there is one, is the key that comes next in the file, so the spin
            // has to lead to it and not to the next key of the model.
            TimelineKey* following = snapshot ? snapshot : next;
            if (following)
                writeSpin(key->displayInfo().angle(), following->displayInfo().angle());
        }
        record(key, false);
        out->end();
        // The snapshot takes the number after its key: behind a key written as 2 it becomes 3. Its
        // spin leads to the next key of the model.
        if (snapshot && k + 1 < count && next) {
            writeKeyStart(key->dynamicSave().index() + 1, snapshot->storedTime());
            writeSpin(key->displayInfo().angle(), next->displayInfo().angle());
            record(snapshot, true);
            out->end();
        }
    }
    // Without an object there are no variable definitions to write the value lines by, so they are
    // left out.
    if (owner) {
        if (QXmlStreamWriter* xml = out->xml())
            timeline->valueLines()->writeToStream(xml, owner->variableDefinitions());
        else
            timeline->valueLines()->writeToJson(out->json(), owner->variableDefinitions());
    }
    out->end();
}
