/*
 * Builds small documents for the tests of variables and turns their keys into text that can be
 * compared. Project sets up the document, and its accessors reach the timelines and value line
 * holders that a test then keys. describe() writes a holder out as one string, with keyText() for
 * the single values, so a test can state a whole expected state in one line. holderFault() checks
 * instead that the cluster line and the keys of the other lines agree, whatever the values are.
 */
#ifndef VARIABLESTESTDATA_H
#define VARIABLESTESTDATA_H

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVector>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "variables/valuelineholder.h"

namespace VariablesTestData {

// A document with one entity, one object and some animations; the object has
// a timeline in the animations listed in withTimeline.
struct Project
{
    // Project(3, {0, 2}) gives anim0, anim1 and anim2, with a timeline for the object in the first
    // and the last. Without withStack the document gets a null undo stack.
    explicit Project(int animationCount = 2, QVector<int> withTimeline = {}, bool withStack = true)
        : document(withStack ? &stack : nullptr)
    {
        entity = new Entity();
        document.appendEntity(entity, -1);
        object = new Object();
        entity->appendObject(object, -1, true);
        for (int i = 0; i < animationCount; ++i) {
            Animation* animation = new Animation(QStringLiteral("anim%1").arg(i));
            entity->appendAnimation(animation);
            animations.append(animation);
            if (withTimeline.contains(i))
                animation->appendTimeline(new Timeline(object->id()), -1, false);
        }
    }

    // The index counts animations, and must be one of those listed in withTimeline, since the
    // others are given no timeline here.
    Timeline* timeline(int animation) const { return animations.at(animation)->timeline(0); }
    ValueLineHolder* holder(int animation) const { return animations.at(animation)->valueLines(); }

    // Declared before the document, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse, so the stack outlives the document.
    QUndoStack stack;
    KelxData document;
    Entity* entity = nullptr;
    Object* object = nullptr;
    QVector<Animation*> animations;
};

// Tags come out as their uids, like {1,2}, cluster keys as their children, like [4/3,5/8], and
// other keys as their plain value. The casts rely on varType() naming the real class of the key.
inline QString keyText(const ValKey* key)
{
    switch (key->varType()) {
    case VAR_TAG: {
        QStringList uids;
        for (int uid : static_cast<const TagKey*>(key)->state().ids())
            uids << QString::number(uid);
        return QStringLiteral("{%1}").arg(uids.join(','));
    }
    case VAR_CLUSTER: {
        QStringList children;
        for (const LineId& child : static_cast<const ClusterKey*>(key)->childLineIds())
            children << QStringLiteral("%1/%2").arg(child.type).arg(child.id);
        return QStringLiteral("[%1]").arg(children.join(','));
    }
    default:
        return key->valAsVariant().toString();
    }
}

// Every line with its keys as "type/id: time=value ...", the cluster line first.
inline QString describe(const ValueLineHolder& holder)
{
    QStringList lines;
    // The count and line() have to be given the same flags, or the index would run over a
    // different set of lines.
    for (int i = 0; i < holder.valLineCount(true, true); ++i) {
        const ValLine* line = holder.line(i, true, true);
        QStringList keys;
        for (int k = 0; k < line->keyCount(); ++k)
            keys << QStringLiteral("%1=%2").arg(line->valKey(k)->time()).arg(keyText(line->valKey(k)));
        lines << QStringLiteral("%1/%2: %3").arg(line->varType()).arg(line->id()).arg(keys.join(' '));
    }
    return lines.join(QStringLiteral(" | "));
}

// Empty when the holder keeps its invariants, else what is wrong.
inline QString holderFault(const ValueLineHolder& holder)
{
    // Holds one name per key, like "4/3@200" for type 4, uid 3, time 200. The cluster's children
    // are named the same way below, so the two sets can be compared directly.
    QSet<QString> keyed;
    for (int i = 0; i < holder.valLineCount(false, true); ++i) {
        const ValLine* line = holder.line(i, false, true);
        QSet<int> uids;
        for (int k = 0; k < line->keyCount(); ++k) {
            const ValKey* key = line->valKey(k);
            if (k > 0 && line->valKey(k - 1)->time() >= key->time())
                return QStringLiteral("line %1 not strictly in time order").arg(i);
            // Uids have to be unique within a line; the set starts empty for each line, so two
            // lines may use the same uid.
            if (uids.contains(key->uid()))
                return QStringLiteral("line %1 repeats uid %2").arg(i).arg(key->uid());
            uids.insert(key->uid());
            keyed.insert(QStringLiteral("%1/%2@%3").arg(line->varType()).arg(line->id()).arg(key->time()));
        }
    }
    QSet<QString> listed;
    const ClusterLine& cluster = holder.clusterLine;
    for (int k = 0; k < cluster.keyCount(); ++k) {
        const ClusterKey* key = cluster.cluster(k);
        if (k > 0 && cluster.cluster(k - 1)->time() >= key->time())
            return QStringLiteral("cluster not strictly in time order");
        if (key->childCount() == 0)
            return QStringLiteral("empty cluster key at %1").arg(key->time());
        for (const LineId& child : key->childLineIds()) {
            const QString name = QStringLiteral("%1/%2@%3").arg(child.type).arg(child.id).arg(key->time());
            // Cluster times rise strictly, as checked above, so a repeated name can only come from
            // the same cluster key listing a child twice.
            if (listed.contains(name))
                return QStringLiteral("cluster lists %1 twice").arg(name);
            listed.insert(name);
        }
    }
    // Compared in both directions, since a key the cluster misses and a child without a key are
    // different faults. A set has no fixed order, so with several faults it is open which one is
    // returned.
    for (const QString& name : keyed) {
        if (!listed.contains(name))
            return QStringLiteral("cluster misses %1").arg(name);
    }
    for (const QString& name : listed) {
        if (!keyed.contains(name))
            return QStringLiteral("cluster lists %1 without a key").arg(name);
    }
    return QString();
}

}

#endif
