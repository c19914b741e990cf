/*
 * Walks a loaded document in two passes, first the files of its folders, then the animations of
 * its entities, and returns a text for the first broken rule it meets. Null folders, files,
 * entities, animations, timelines and keys are passed over, not reported. Mainline keys are
 * checked before the timelines of the same animation, so a document with several faults reports
 * only the earliest in that order.
 */
#ifndef PROJECTSANITY_H
#define PROJECTSANITY_H

#include <QString>

#include <cmath>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

// What a document read from any input must satisfy; empty when it does.
inline QString projectInsanity(KelxData& document)
{
    // Rejects NaN as well as both infinities.
    auto finite = [](double value) { return std::isfinite(value); };
    for (int f = 0; f < document.folderCount(); ++f) {
        Folder* folder = document.folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (file && (!finite(file->defaultPivotX()) || !finite(file->defaultPivotY())))
                return QStringLiteral("file %1 has a non-finite pivot").arg(file->fileName(false));
            // The test looks at the text alone and resolves nothing, so a/../b.png is reported
            // too.
            if (file && (file->fileName(false).startsWith(QLatin1String("../")) || file->fileName(false).contains(QLatin1String("/../"))))
                return QStringLiteral("file %1 leaves the project folder").arg(file->fileName(false));
        }
    }
    for (int e = 0; e < document.entityCount(); ++e) {
        Entity* entity = document.entity(e);
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            if (!animation)
                continue;
            const QString where = entity->name() + QLatin1Char('/') + animation->name();
            for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
                MainlineKey* key = animation->mainlineKey(m);
                if (!key)
                    continue;
                // Equal times pass; only a step backwards is reported. After a null key there is
                // nothing to compare with, so the order across that gap goes unchecked.
                MainlineKey* previous = m > 0 ? animation->mainlineKey(m - 1) : nullptr;
                if (previous && previous->currentTime() > key->currentTime())
                    return where + QStringLiteral(": mainline keys out of time order");
                for (int r = 0; r < key->refCount(); ++r) {
                    ObjectRef* ref = key->ref(r);
                    int steps = 0;
                    for (ObjectRef* up = ref ? ref->parentBoneRef() : nullptr; up; up = up->parentBoneRef()) {
                        // Without a loop, a ref in a key of 3 refs has at most 2 ancestors within
                        // that key. A fourth step therefore proves that the chain repeats, and
                        // stopping there keeps the walk from running forever.
                        if (++steps > key->refCount())
                            return where + QStringLiteral(": a bone is its own ancestor");
                    }
                }
            }
            for (int t = 0; t < animation->timelineCount(); ++t) {
                Timeline* timeline = animation->timeline(t);
                for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
                    TimelineKey* key = timeline->key(k);
                    if (!key)
                        continue;
                    const DisplayInfo& info = key->displayInfo();
                    if (!finite(info.x()) || !finite(info.y()) || !finite(info.angle()) || !finite(info.scaleX())
                        || !finite(info.scaleY()) || !finite(info.alpha()) || !finite(info.pivXConst())
                        || !finite(info.pivYConst()))
                        return where + QStringLiteral(": key %1 of %2 has a non-finite transform").arg(k).arg(t);
                    // Only an address that is neither empty nor invalid has to lead to an
                    // animation. The emptiness test comes first, so the address is not followed
                    // when it is empty.
                    AddressWrapper& played = key->entityInfo().animationAddress();
                    if (!played.isEmpty() && played->isValid() && !played->animation())
                        return where + QStringLiteral(": a sub-entity key plays no animation");
                }
            }
        }
    }
    return QString();
}

#endif
