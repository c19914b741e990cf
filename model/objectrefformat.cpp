// ObjectRef: writing and reading references in both project forms.
#include "model/objectref.h"

#include "model/boneref.h"
#include "model/zorderref.h"

#include <QSet>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <climits>
#include <cmath>

#include <QIcon>
#include <QStandardItem>

#include "document/file.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/readnumbers.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

// Converts mainline references to and from the XML and JSON project forms, with sort ids taking
// the place of pointers between entries. Saving walks the hierarchy twice in the same order:
// applyBoneSaveSortIds numbers the bones and skins, then writeBoneToStream emits entries quoting
// those numbers, so numbering has to come first. The XML and list writers come in matching pairs,
// and both readers share readIdentity. Loading resolves a parent at once by looking up its sort id
// in the mainline key, so a parent's entry must be read before its children's, and a skin's before
// its fragments'.
void ObjectRef::saveOrder(QVector<SaveStep>* steps)
{
    // Preorder: each reference, then its bone children with their subtrees,
    // then its skins. Iterative and visiting each reference once, so neither
    // a deep chain nor a cycle in edited data can run away.
    QSet<ObjectRef*> visited;
    QVector<SaveStep> pending;
    pending.append(SaveStep{this, nullptr});
    while (!pending.isEmpty()) {
        const SaveStep step = pending.takeLast();
        // Checked again on taking a step, not just on adding it: a reference listed under two
        // bones can be pending twice before its first visit. The step taken first decides which
        // parent is recorded.
        if (visited.contains(step.ref))
            continue;
        visited.insert(step.ref);
        steps->append(step);
        QVector<ObjectRef*> bones;
        QVector<ObjectRef*> skins;
        for (int i = 0; i < step.ref->boneChildCount(); ++i) {
            ObjectRef* child = step.ref->boneChild(i);
            if (!child || visited.contains(child))
                continue;
            if (child->isBone())
                bones.append(child);
            else if (child->isSkin())
                skins.append(child);
        }
        // The stack hands back the last step added, so skins go in before bones and both lists go
        // in backwards. Children b1, s1, b2 are pushed as s1, b2, b1 and come out as b1 with its
        // subtree, b2, s1.
        for (int i = skins.size() - 1; i >= 0; --i)
            pending.append(SaveStep{skins.at(i), step.ref});
        for (int i = bones.size() - 1; i >= 0; --i)
            pending.append(SaveStep{bones.at(i), step.ref});
    }
}

// The counter is passed by reference and ends one past the last number given, so a caller can
// carry it on to the next root. Starting at 0, a root with two child bones gets 0 and the children
// 1 and 2: a parent is numbered below its children.
void ObjectRef::applyBoneSaveSortIds(int& counter)
{
    QVector<SaveStep> steps;
    saveOrder(&steps);
    for (const SaveStep& step : steps)
        step.ref->setSortId(counter++);
}

template <typename WriteBone, typename WriteSkin>
void ObjectRef::forEachSavedBone(ObjectRef* parent, WriteBone writeBone, WriteSkin writeSkin)
{
    QVector<SaveStep> steps;
    saveOrder(&steps);
    // The walk knows no parent for the reference it starts from, so the caller's is filled in
    // here; null marks a root. The list has at least this one step, because saveOrder records the
    // start before looking at children.
    steps.first().parent = parent;
    for (const SaveStep& step : steps) {
        // Skins write their own entry, a root skin too: the bones hanging from it follow.
        if (step.ref->isSkin())
            writeSkin(step.ref, step.parent);
        else if (step.ref->isBone())
            writeBone(step.ref, step.parent);
    }
}

// Entries are written flat, one element after another, and the tree survives only in the parent
// numbers. A root bone gets no parent attribute at all, which the reader takes as having no parent
// to set.
void ObjectRef::writeBoneToStream(QXmlStreamWriter* writer, ObjectRef* parent)
{
    if (!writer)
        return;
    forEachSavedBone(
        parent,
        [writer](ObjectRef* bone, ObjectRef* boneParent) {
            writer->writeStartElement(QStringLiteral("bone_ref"));
            writer->writeAttribute(QStringLiteral("id"), QString::number(bone->saveSortId));
            if (boneParent)
                writer->writeAttribute(QStringLiteral("parent"), QString::number(boneParent->saveSortId));
            bone->writeTimelineAndKey(writer, nullptr);
            writer->writeEndElement();
        },
        [writer](ObjectRef* skin, ObjectRef* skinParent) { skin->writeSkinToStream(writer, skinParent); });
}

void ObjectRef::writeBoneToStream(QList<QVariant>* list, ObjectRef* parent)
{
    if (!list)
        return;
    forEachSavedBone(
        parent,
        [list](ObjectRef* bone, ObjectRef* boneParent) {
            // The list form carries the same fields as the XML element, as integers rather than
            // text, with one map per bone.
            QMap<QString, QVariant> entry;
            entry.insert(QStringLiteral("id"), bone->saveSortId);
            if (boneParent)
                entry.insert(QStringLiteral("parent"), boneParent->saveSortId);
            bone->writeTimelineAndKey(nullptr, &entry);
            list->append(entry);
        },
        [list](ObjectRef* skin, ObjectRef* skinParent) { skin->writeSkinToStream(list, skinParent); });
}

// Serves both forms: with a writer it adds attributes to the element just opened, otherwise it
// fills entry, which must then not be null. Timeline and key go out together or not at all; a
// reference without a key on a timeline leaves both out, and readIdentity then loads its timeline
// index as -1.
void ObjectRef::writeTimelineAndKey(QXmlStreamWriter* writer, QMap<QString, QVariant>* entry) const
{
    TimelineKey* key = timelineKey(false, false, false);
    Timeline* own = key ? key->parentTimeline() : nullptr;
    if (!own)
        return;
    const int keyIndex = key->dynamicSave().index();
    if (writer) {
        writer->writeAttribute(QStringLiteral("timeline"), QString::number(own->writeIndex()));
        writer->writeAttribute(QStringLiteral("key"), QString::number(keyIndex));
    } else {
        entry->insert(QStringLiteral("timeline"), own->writeIndex());
        entry->insert(QStringLiteral("key"), keyIndex);
    }
}

QVector<QPair<int, int> > ObjectRef::segmentParentChanges() const
{
    // One entry per segment whose parent bone differs from the one before.
    QVector<QPair<int, int> > changes;
    TimelineKey* key = timelineKey(false, true, false);
    if (!key)
        return changes;
    // Starts at -1, the sort id of an unnumbered reference, so the first numbered parent counts as
    // a change. Segments whose parents have sort ids 3, 3, 5, 3 give (0,3), (2,5), (3,3).
    int last = -1;
    const int segmentCount = key->skinInfo().segments.size();
    for (int i = 0; i < segmentCount; ++i) {
        ObjectRef* fragment = fragSegRef(i);
        ObjectRef* bone = fragment ? fragment->parentBoneRef() : nullptr;
        // A segment without a fragment or a parent bone adds no entry and leaves last alone, so on
        // loading it falls under the change before it.
        if (!bone || bone->saveSortId == last)
            continue;
        last = bone->saveSortId;
        changes.append(qMakePair(i, last));
    }
    return changes;
}

void ObjectRef::writeSkinToStream(QXmlStreamWriter* writer, ObjectRef* parent)
{
    if (!writer || !isSkin())
        return;
    writer->writeStartElement(QStringLiteral("bone_ref"));
    writer->writeAttribute(QStringLiteral("id"), QString::number(saveSortId));
    writer->writeAttribute(QStringLiteral("skin_type"), QStringLiteral("0"));
    // These are attributes, so they must be written before the nested parent element opens; the
    // stream writer accepts none for this element afterwards.
    writeTimelineAndKey(writer, nullptr);
    if (parent) {
        writer->writeStartElement(QStringLiteral("parent"));
        for (const QPair<int, int>& change : segmentParentChanges()) {
            writer->writeStartElement(QStringLiteral("i"));
            writer->writeAttribute(QStringLiteral("s"), QString::number(change.first));
            writer->writeAttribute(QStringLiteral("p"), QString::number(change.second));
            writer->writeEndElement();
        }
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

void ObjectRef::writeSkinToStream(QList<QVariant>* list, ObjectRef* parent)
{
    if (!list || !isSkin())
        return;
    QMap<QString, QVariant> entry;
    entry.insert(QStringLiteral("id"), saveSortId);
    writeTimelineAndKey(nullptr, &entry);
    // "skin_type" goes only with the list, and a root skin has no list: the
    // reader would make its first segment's bone its parent.
    if (parent && timelineKey(false, true, false)) {
        QList<QVariant> parents;
        for (const QPair<int, int>& change : segmentParentChanges()) {
            QMap<QString, QVariant> item;
            item.insert(QStringLiteral("s"), change.first);
            item.insert(QStringLiteral("p"), change.second);
            parents.append(item);
        }
        entry.insert(QStringLiteral("skin_type"), 0);
        entry.insert(QStringLiteral("parent"), parents);
    }
    list->append(entry);
}

void ObjectRef::readIdentity(const QString& timelineText, bool isFragment, const QString& skinText,
                             const QString& segmentText, const QString& idText, int timelineBase)
{
    MainlineKey* key = parentMainlineKey();
    Animation* animation = parentAnimation();
    if (!key || !animation)
        return;
    // The sum is made in 64 bits so that a large number cannot wrap round before the range check.
    // Text "4" with a base of 10 gives 14; a sum below 0 or above INT_MAX gives -1.
    if (!isFragment) {
        // Only a number: the animation reader resolves it against the timelines
        // it read and drops the reference when there is none (none for a missing number).
        const qint64 index = timelineText.isEmpty() ? -1 : qint64(timelineText.toInt()) + timelineBase;
        loadTimeline = index >= 0 && index <= INT_MAX ? int(index) : -1;
    } else {
        // A fragment names no timeline of its own: it takes the index already loaded by its skin,
        // found by sort id in this key.
        BoneRef* skin = key->boneRefFromSortId(skinText.toInt());
        if (skin)
            loadTimeline = skin->loadTimeline;
        // Must precede the search below, which compares against this reference's segment. Without
        // segment text it keeps the value it had.
        if (!segmentText.isEmpty())
            setSegmentIndex(segmentText.toInt());
        if (skin) {
            // The last change of segment parent at or before this segment.
            const QPair<int, int>* inForce = nullptr;
            // Takes the last match in list order, so it relies on the ascending segments that
            // segmentParentChanges produces. With (0,3) and (2,5), segment 1 belongs to bone 3 and
            // segment 2 to bone 5.
            for (const QPair<int, int>& change : skin->segmentParentIds) {
                if (change.first <= segment)
                    inForce = &change;
            }
            if (inForce)
                setInitParent(key->boneRefFromSortId(inForce->second));
        }
    }
    setSortId(idText.toInt());
}

void ObjectRef::loadFromStream(QXmlStreamReader* reader, int timelineBase)
{
    if (!reader)
        return;
    // Taken before the reader advances, since the attributes belong to the current start element.
    // An entry without skin_type moves the reader on by one token; one with it is read through its
    // end tag and one token beyond.
    const QXmlStreamAttributes attributes = reader->attributes();
    MainlineKey* key = parentMainlineKey();
    if (key && parentAnimation()) {
        const QString skin = attributeText(attributes, QStringLiteral("skin"));
        readIdentity(attributeText(attributes, QStringLiteral("timeline")), !skin.isEmpty(), skin,
                     attributeText(attributes, QStringLiteral("s")), attributeText(attributes, QStringLiteral("id")),
                     timelineBase);
        loadZ = attributes.hasAttribute(QStringLiteral("z_index"))
            ? attributeText(attributes, QStringLiteral("z_index")).toInt()
            : -1;
    }
    if (key && attributes.hasAttribute(QStringLiteral("parent")))
        setInitParent(key->boneRefFromSortId(attributeText(attributes, QStringLiteral("parent")).toInt()));

    if (attributes.value(QStringLiteral("skin_type")).isEmpty()) {
        reader->readNext();
    } else {
        reader->readNext();
        // atEnd also turns true on a parse error, so a truncated entry ends both this loop and the
        // inner one.
        while (!reader->atEnd()) {
            if (reader->isEndElement()
                && (reader->name() == QLatin1String("bone_ref") || reader->name() == QLatin1String("object_ref"))) {
                reader->readNext();
                break;
            }
            if (reader->isStartElement() && reader->name() == QLatin1String("parent")) {
                reader->readNext();
                while (!reader->atEnd() && !(reader->isEndElement() && reader->name() == QLatin1String("parent"))) {
                    if (reader->isStartElement() && reader->name() == QLatin1String("i")) {
                        const QXmlStreamAttributes item = reader->attributes();
                        // A missing number becomes -1 and drops the pair below; it cannot default
                        // to 0, which is a valid segment and a valid sort id.
                        const int s = item.hasAttribute(QStringLiteral("s"))
                            ? attributeText(item, QStringLiteral("s")).toInt()
                            : -1;
                        const int p = item.hasAttribute(QStringLiteral("p"))
                            ? attributeText(item, QStringLiteral("p")).toInt()
                            : -1;
                        if (s >= 0 && p >= 0)
                            segmentParentIds.append(qMakePair(s, p));
                    }
                    reader->readNext();
                }
                continue;
            }
            reader->readNext();
        }
    }
    // A skin's entry has a list instead of a single parent number, so its own parent becomes the
    // bone of the first change: bone 3 for (0,3), (2,5).
    if (key && !segmentParentIds.isEmpty())
        setInitParent(key->boneRefFromSortId(segmentParentIds.first().second));
}

void ObjectRef::loadFromJson(const QJsonObject& entry, int timelineBase)
{
    auto present = [&entry](const char* name) { return jsonMember(entry, QLatin1String(name)).isValid(); };
    auto text = [&entry](const char* name) { return Json::text(jsonMember(entry, QLatin1String(name))); };
    MainlineKey* key = parentMainlineKey();
    if (key && parentAnimation()) {
        // The presence of "skin" marks a fragment. A missing "s" is passed as empty text, which
        // tells readIdentity to leave the segment alone.
        readIdentity(text("timeline"), present("skin"), text("skin"), present("s") ? text("s") : QString(),
                     text("id"), timelineBase);
        loadZ = jsonMember(entry, QLatin1String("z_index")).toInt();
    }
    if (!key)
        return;
    // "parent" has two shapes, and "skin_type" tells them apart: a single sort id for a bone or
    // object, a list of s and p pairs for a skin.
    if (!present("skin_type")) {
        if (present("parent"))
            setInitParent(key->boneRefFromSortId(jsonMember(entry, QLatin1String("parent")).toInt()));
    } else if (present("parent")) {
        forEachJsonObject(entry, QLatin1String("parent"), [this](const QJsonObject& item) {
            auto index = [&item](const char* name) {
                return item.contains(QLatin1String(name)) ? intFromVariant(jsonMember(item, QLatin1String(name)))
                                                          : -1;
            };
            const int s = index("s");
            const int p = index("p");
            if (s >= 0 && p >= 0)
                segmentParentIds.append(qMakePair(s, p));
        });
    }
    if (!segmentParentIds.isEmpty())
        setInitParent(key->boneRefFromSortId(segmentParentIds.first().second));
}
