/*
 * Turns a lip-sync list into keys on a mouth timeline. Reading comes first: setFile() or read()
 * fetches the bytes, readText() converts frame numbers to milliseconds, and push_back() keeps the
 * list in order. applyToTimeline() then walks that list once, pushing undo commands that make a
 * key for each phoneme, fill in the mainline references through referenceMouth(), and give keys
 * lying between two phonemes the earlier one's image. An empty list makes it do nothing, so a
 * refused file leaves the timeline as it was.
 */
#include "timeline/papagayofileinfo.h"

#include <QIODevice>

#include <climits>
#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/appendfilecommand.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/lipsyncfile.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

// The list is cleared and the name stored before the file is read, so after a refusal fileName()
// still gives the refused file while count() is 0.
QString PapagayoFileInfo::setFile(const QString& fileName, int fps)
{
    pairs.clear();
    name = fileName;
    QString why;
    const QByteArray text = LipSyncFile::read(fileName, &why);
    return why.isEmpty() ? readText(text, fps) : why;
}

QString PapagayoFileInfo::read(QIODevice* device, int fps)
{
    pairs.clear();
    if (!device)
        return QString();
    QString why;
    const QByteArray text = LipSyncFile::read(device, &why);
    return why.isEmpty() ? readText(text, fps) : why;
}

QString PapagayoFileInfo::readText(const QByteArray& text, int fps)
{
    pairs.clear();
    if (fps < 1)
        return QString();
    // Kept as a double so that rounding does not add up over a long list: at 24 fps a frame lasts
    // 41.67 ms, so frame 240 gives 10000 ms, where a whole 41 ms per frame would give 9840.
    const double frameLength = 1000.0 / fps;
    return LipSyncFile::parse(text, [this, frameLength](int frame, const QString& phoneme) {
        const double ms = frame * frameLength;
        // The product is clamped while still a double, because converting a double outside the int
        // range to int is undefined.
        push_back(int(qBound(double(INT_MIN), std::trunc(ms), double(INT_MAX))), phoneme);
        // Answers false once the list holds MaxPairs entries.
        return pairs.size() < MaxPairs;
    });
}

void PapagayoFileInfo::push_back(int time, const QString& phoneme)
{
    // The phoneme later becomes part of a picture path under the mouth's folder, so separators and
    // ".." are turned away here, before anything is stored.
    if (phoneme.isEmpty() || phoneme.contains(QLatin1Char('/')) || phoneme.contains(QLatin1Char('\\'))
        || phoneme.contains(QLatin1String("..")))
        return;
    time = qMax(0, time);
    // With A at 0 and B at 100, adding C at 50 removes B and appends C after A. Adding A at 50
    // instead removes B, then meets A as the last pair and is dropped, as A is still showing.
    while (!pairs.isEmpty() && pairs.last().time >= time && pairs.last().phoneme != phoneme)
        pairs.removeLast();
    if (!pairs.isEmpty() && pairs.last().phoneme == phoneme)
        return;
    pairs.append(PhonemePair(time, phoneme));
}

int PapagayoFileInfo::time(int i) const
{
    return i >= 0 && i < pairs.size() ? pairs.at(i).time : -1;
}

QString PapagayoFileInfo::phoneme(int i) const
{
    return i >= 0 && i < pairs.size() ? pairs.at(i).phoneme : QString();
}

namespace {

int indexOfKey(Timeline* timeline, TimelineKey* key)
{
    for (int i = 0; i < timeline->keyCount(); ++i) {
        if (timeline->key(i) == key)
            return i;
    }
    return -1;
}

// A mainline key that leaves the mouth out hides it from its time on: every
// such key after `after` up to `upTo` takes the mouth's reference of the last
// key before it that has one, under the same bone where that key has it.
void referenceMouth(Animation* animation, Timeline* mouth, int after, int upTo, const QObject* canvas)
{
    for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
        MainlineKey* key = animation->mainlineKey(m);
        const int time = key ? key->currentTime() : -1;
        // The range leaves out `after` and includes `upTo`, so calls for neighbouring phonemes do
        // not handle the same key twice.
        if (!key || time <= after || time > upTo || key->refFromTimeline(mouth, -1))
            continue;
        ObjectRef* earlierRef = nullptr;
        // Searches backwards from the key itself. As the outer loop runs forwards, a key given its
        // reference here serves as the source for the next one.
        for (int e = m - 1; e >= 0 && !earlierRef; --e) {
            if (MainlineKey* earlier = animation->mainlineKey(e))
                earlierRef = earlier->refFromTimeline(mouth, -1);
        }
        // Only the id is kept across the push below; the key is then fetched again by index, and
        // the parent must exist in that key and be a bone, or the mouth stays unparented there.
        const int parentId = earlierRef ? earlierRef->parentId() : -1;
        KelvaneSettings::pushUndo(new AppendRefCommand(*key, canvas, new ZRef(mouth, -1), 1));
        key = animation->mainlineKey(m);
        ObjectRef* added = key ? key->refFromTimeline(mouth, -1) : nullptr;
        ObjectRef* parent = added && parentId >= 0 ? key->refFromId(parentId, -1) : nullptr;
        if (parent && parent->isBone())
            KelvaneSettings::pushUndo(new ChangeParentingCommand(*key, canvas, added, parent, DisplayInfo(),
                                                                 DisplayInfo(), false));
    }
}

}

void PapagayoFileInfo::applyToTimeline(TimelineKey* soundKey, Timeline* mouthTimeline)
{
    if (pairs.isEmpty() || !soundKey || !mouthTimeline || mouthTimeline->keyCount() == 0)
        return;
    Timeline* soundTimeline = soundKey->parentTimeline();
    if (!soundTimeline || !soundTimeline->isSound())
        return;
    const bool sprite = mouthTimeline->isSprite();
    if (!sprite && !mouthTimeline->isSubEntity())
        return;
    Animation* animation = mouthTimeline->parentAnimation();
    if (!animation)
        return;
    const int start = soundKey->time(true);
    // The sound has to start at or after the mouth's first key; an earlier one makes no keys at
    // all.
    if (start < mouthTimeline->key(0)->time(true))
        return;

    // A later key that triggers the sound again ends this one.
    qint64 limit = animation->length();
    // Set once the loop has passed soundKey, so triggers before it do not count. Without a later
    // trigger the animation's length stays the limit.
    bool after = false;
    for (int i = 0; i < soundTimeline->keyCount(); ++i) {
        TimelineKey* key = soundTimeline->key(i);
        if (key == soundKey) {
            after = true;
        } else if (after && key->soundInfo().trigger) {
            limit = key->time(true);
            break;
        }
    }

    KelvaneCanvasScene* scene = EditorContext::mainScene;
    KelxData* document = KelvaneSettings::mainKelx();
    if (!scene || !document)
        return;

    // Opens the undo step that endUndoWithSelection() closes. The checks that return early all
    // stand above this line; below it the loop may only continue or break, or the step would stay
    // open.
    scene->startUndoWithSelection(QStringLiteral("Added lipsync frames for ") + mouthTimeline->name(), false, false);
    for (int i = 0; i < pairs.size(); ++i) {
        // Added in 64 bits, since start plus a clamped phoneme time can exceed an int. A phoneme
        // exactly at the limit still gets its key.
        const qint64 at = qint64(start) + pairs.at(i).time;
        if (at > limit || at > INT_MAX)
            break;
        const int t = int(at);
        TimelineKey key;
        // Fills a local key for time t. The image or animation is changed on this copy, and the
        // timeline itself changes only through the commands pushed below.
        mouthTimeline->keyFromTime(&key, t, false, nullptr);
        const QString& phonemeName = pairs.at(i).phoneme;
        if (sprite) {
            Folder* folder = key.fileInfo().folder();
            if (folder) {
                // For a folder named "mouth" and phoneme "AI" this asks for "mouth/AI.png". If
                // there is no folder or no such file, the key keeps the image it was filled with.
                const QString name = folder->name(false) + QLatin1Char('/') + phonemeName + QStringLiteral(".png");
                File* file = document->file(name, false);
                if (!file) {
                    // A picture the project does not list yet is listed within the step, so undo unlists it.
                    KelvaneSettings::pushUndo(new AppendFileCommand(document, name));
                    file = document->file(name, false);
                }
                if (file)
                    key.fileInfo().setFile(file);
            }
        } else {
            // The phoneme is looked up among the animations of the entity the mouth is already
            // playing; an unknown name leaves the key's animation unchanged.
            Animation* playing = key.entityInfo().animation();
            Entity* entity = playing ? playing->parentEntity() : nullptr;
            Animation* target = entity ? entity->animation(phonemeName) : nullptr;
            if (target)
                key.entityInfo().animationAddress() = target->address();
        }
        mouthTimeline->createUndoFromKey(key, scene, false, false, false);
        // For the first phoneme the range starts at t - 1 so that a mainline key at t itself is
        // covered. With start 1000 and phonemes at 0 and 83, the calls cover 1000 alone, then 1001
        // to 1083.
        referenceMouth(animation, mouthTimeline, i == 0 ? t - 1 : int(start + pairs.at(i - 1).time), t, scene);

        if (TimelineKey* made = mouthTimeline->actualKeyFromTime(t, false, false))
            KelvaneSettings::pushUndo(new TimeKeyFileInfoChangeCommand(*made, key.fileInfo()));

        // Keys already lying inside the previous phoneme show its image.
        TimelineKey* exact = mouthTimeline->actualKeyFromTime(t, true, true);
        if (!exact || i == 0)
            continue;
        TimelineKey* previous = mouthTimeline->actualKeyFromTime(start + pairs.at(i - 1).time, true, true);
        if (!previous)
            continue;
        const int from = indexOfKey(mouthTimeline, previous);
        const int to = indexOfKey(mouthTimeline, exact);
        if (from < 0 || to < 0)
            continue;
        // Copied before the loop, so the image does not depend on the key behind it while commands
        // are pushed. With the two phoneme keys at indexes 2 and 5, keys 3 and 4 take it.
        const FileInfo previousImage = previous->fileInfo();
        for (int k = from + 1; k < to; ++k)
            KelvaneSettings::pushUndo(new TimeKeyFileInfoChangeCommand(*mouthTimeline->key(k), previousImage));
    }
    scene->endUndoWithSelection(false, false, true);
}
