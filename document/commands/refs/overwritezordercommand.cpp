/*
 * Imposes the drawing order of one key on a set of others. Both constructors copy the source and
 * snapshot each target key through keep, so redo works from the order at construction even if the
 * source changes later. Redo only moves references within the live keys, while undo assigns the
 * whole snapshots back.
 */
#include "document/commands/refs/overwritezordercommand.h"

#include "model/animation.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

OverwriteZOrderCommand::OverwriteZOrderCommand(MainlineKey* source)
{
    if (!source)
        return;
    sourceCopy = *source;
    setText(QStringLiteral("z order copied from key ") + QString::number(source->row())
            + QStringLiteral(" to all other keys"));
    Animation* animation = source->parentAnimation();
    for (int k = 0; animation && k < animation->mainlineKeyCount(); ++k) {
        MainlineKey* key = animation->mainlineKey(k);
        if (key && key != source)
            keep(key);
    }
}

// Here the caller chooses the keys: only null ones are skipped, and no command text is set.
OverwriteZOrderCommand::OverwriteZOrderCommand(const MainlineKey& source, const QVector<MainlineKey*>& keys)
{
    sourceCopy = source;
    for (MainlineKey* key : keys) {
        if (key)
            keep(key);
    }
}

void OverwriteZOrderCommand::keep(MainlineKey* key)
{
    // Addresses and copies are filled in step, since undo pairs them by index.
    keyAddresses.emplace_back(key->address());
    keyCopies.emplace_back(new MainlineKey(*key));
    keyCopies.back()->setAppendFlag(key->appendFlag());
}

void OverwriteZOrderCommand::redo()
{
    QVector<QPair<int, int>> order;
    for (int i = 0; i < sourceCopy.zRefCount(); ++i) {
        if (ZRef* ref = sourceCopy.zRef(i))
            order.append(qMakePair(ref->objectId(), ref->segmentIndex()));
    }
    for (AddressWrapper& address : keyAddresses) {
        MainlineKey* key = address->mainlineKey();
        if (!key)
            continue;
        // The position advances only on a match, so the shared references stay packed at the
        // front. With source order a, b, c and a key holding x, c, a, first a moves to 0, b is
        // skipped and c moves to 1, which gives a, c, x.
        int position = 0;
        for (const QPair<int, int>& identity : order) {
            ZRef* match = nullptr;
            for (int i = 0; i < key->zRefCount() && !match; ++i) {
                ZRef* ref = key->zRef(i);
                if (ref && ref->objectId() == identity.first && ref->segmentIndex() == identity.second)
                    match = ref;
            }
            if (!match)
                continue;
            key->removeZRef(match);
            key->appendZRef(match, position++);
        }
    }
}

void OverwriteZOrderCommand::undo()
{
    for (size_t i = 0; i < keyAddresses.size(); ++i) {
        MainlineKey* key = keyAddresses[i]->mainlineKey();
        if (!key)
            continue;
        // Assignment drops the links to timeline keys; they are kept across it.
        QVector<TimelineKey*> linked;
        // The links are gathered before the assignment, as they could not be read from the key
        // afterwards.
        for (int k = 0; k < key->childTimeKeyCount(); ++k) {
            if (TimelineKey* child = key->childTimeKey(k))
                linked.append(child);
        }
        *key = *keyCopies[i];
        key->setAppendFlag(keyCopies[i]->appendFlag());
        for (TimelineKey* child : linked)
            key->addChildTimelineKey(child);
    }
}
