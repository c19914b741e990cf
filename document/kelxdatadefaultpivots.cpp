// KelxData's default pivots: keeping sprites in place when their file's default pivot changes.
#include "document/kelxdata.h"

#include <QPointer>

#include <memory>

#include "document/twolevelprogress.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

bool followsFilePivot(const TimelineKey& key, File* file)
{
    return key.displayInfo().file(false) == file
        || (key.fileInfo().file(false) == file && key.displayInfo().defaultPivotFlag());
}

DisplayInfo identityTransform()
{
    DisplayInfo identity;
    identity.setWidth(200);
    identity.setHeight(200);
    return identity;
}

}

void KelxData::createUndosForDefaultPivotPoints(File* file)
{
    if (!file)
        return;
    const std::unique_ptr<TwoLevelProgress> progress(
        EditorFeedback::current().createTwoLevelProgress(QString(), QString(), entityCount()));
    createUndosForDefaultPivotPoints(file, progress.get());
}

void KelxData::createUndosForDefaultPivotPoints(File* file, TwoLevelProgress* progress)
{
    if (!file)
        return;
    const KelvaneSettings::AutoSaveSuppressor suppression;
    if (progress) {
        progress->setOverallMaximum(entityCount());
        progress->setAbortButtonVisible(false);
        progress->showProgress();
    }
    // Every progress value runs the event loop: afterwards the document may
    // be gone or emptied, and entities and animations are fetched again.
    const QPointer<KelxData> self(this);
    const int startGeneration = clearGeneration;
    auto documentKept = [&self, startGeneration]() { return self && self->clearGeneration == startGeneration; };
    for (int i = 0; i < entityCount(); ++i) {
        Entity* owner = entity(i);
        if (!owner)
            continue;
        if (progress) {
            progress->setOverallText(
                QStringLiteral("Shifting existing sprites to retain position with the new point in entity")
                + owner->name());
            progress->setOverallProgress(i);
            if (!documentKept())
                return;
            if (!(owner = entity(i)))
                continue;
            progress->setSubMaximum(owner->animationCount());
        }
        for (int j = 0; owner && j < owner->animationCount(); ++j) {
            Animation* animation = owner->animation(j);
            if (!animation)
                continue;
            if (progress) {
                progress->setSubText(QStringLiteral("animation: ") + animation->name());
                progress->setSubProgress(j);
                if (!documentKept())
                    return;
                owner = entity(i);
                animation = owner ? owner->animation(j) : nullptr;
                if (!animation)
                    continue;
            }
            const int count = animation->filteredTimelineCount(true, false, false, false, false, false, false, false,
                                                               false);
            for (int t = 0; t < count; ++t) {
                Timeline* timeline = animation->filteredTimeline(t, true, false, false, false, false, false, false,
                                                                 false, false);
                if (!timeline || !timeline->isSprite())
                    continue;
                for (int k = 0; k < timeline->keyCount(); ++k) {
                    TimelineKey* key = timeline->key(k);
                    if (!key || !followsFilePivot(*key, file))
                        continue;
                    TimelineKey shifted(*key);
                    DisplayInfo parent = identityTransform();
                    if (MainlineKey* mainKey = key->associatedMainlineKey(false)) {
                        ObjectRef* ref = mainKey->refFromTimeline(timeline, -1);
                        mainKey->updateCurrentInfo(true);
                        if (ref)
                            parent = ref->parentBoneCurrentInfo(false);
                    }
                    // The stored pivot is still the file's old one.
                    shifted.displayInfo().setDefaultPivotFlag(true);
                    shifted.defaultPivotWithLockedPosition(true, parent);
                    timeline->createUndoFromKey(shifted, EditorQueries::current().canvas(), false, false, false);
                }
            }
        }
    }
}
