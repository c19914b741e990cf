/*
 * Samples sprite parts from the posed canvas as a state machine, then writes the samples as JSON.
 * For each listed animation the first entity has, sampleSome() goes through beginAnimation(), a
 * pass over all parts for their depths, and a second pass for their transforms. The depth pass
 * comes first because it can still cut the frame count, and the second pass reads its results. The
 * stage, part and frame members hold the place between calls, so a sweep can stop after any step.
 * write() works only once the stage is Done.
 */
#include "packing/quarvelsampling.h"

#include <cmath>

#include <QIODevice>
#include <QVariantMap>

#include "document/jsonwriter.h"
#include "document/kelxdata.h"
#include "document/steppedworker.h"
#include "model/animation.h"
#include "model/displayinfo.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "packing/posesampler.h"

namespace {

const double FRAME_MS = 1000.0 / 60.0;

// The order here is the order in the file. The strings are static, so a Sampled can keep a bare
// pointer to its name.
const char* const QUARVEL_ANIMATIONS[] = {"Original", "Idle",      "Run",   "Jump", "JumpLoop", "Explode",
                                          "Break",    "Land", "CliffhangFront", "CliffhangBack"};
const int QUARVEL_ANIMATION_COUNT = int(sizeof(QUARVEL_ANIMATIONS) / sizeof(QUARVEL_ANIMATIONS[0]));

// Twenty numbers in four rows of five with ones on the diagonal, which leaves colours unchanged.
// Each frame carries the same text.
const char* const IDENTITY_COLOR_MATRIX = "1.000,0.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,0.000,"
                                          "1.000,0.000,0.000,0.000,0.000,0.000,1.000,0.000";

// The frames of a part written between two checkpoints of the writer.
const int FRAMES_PER_PIECE = 256;

// Whole milliseconds, rounded down from the exact product: frames 1, 2 and 4 fall at 16, 33 and
// 66. Adding up a rounded 16 would drift, giving 32 for frame 2.
int frameTime(int frame)
{
    return int(std::floor(frame * FRAME_MS));
}

// Takes variants because depth is text for a posed frame and a number for a placeholder.
QVariantMap frameObject(const QVariant& x, const QVariant& y, const QVariant& rotation, const QVariant& scaleX,
                        const QVariant& scaleY, const QVariant& alpha, const QVariant& depth)
{
    QVariantMap frame;
    frame.insert(QStringLiteral("-alpha"), alpha);
    frame.insert(QStringLiteral("-blendMode"), QStringLiteral("normal"));
    frame.insert(QStringLiteral("-colorMatrix"), QString::fromLatin1(IDENTITY_COLOR_MATRIX));
    frame.insert(QStringLiteral("-depth"), depth);
    frame.insert(QStringLiteral("-rotation"), rotation);
    frame.insert(QStringLiteral("-scaleX"), scaleX);
    frame.insert(QStringLiteral("-scaleY"), scaleY);
    frame.insert(QStringLiteral("-x"), x);
    frame.insert(QStringLiteral("-y"), y);
    return frame;
}

// Finite numbers only reach the file.
double finiteOrZero(double value)
{
    // JSON has no way to write NaN or infinity.
    return std::isfinite(value) ? value : 0.0;
}

// Opens a member of an object: its key on a line of its own at level.
void member(JsonWriter& json, const char* key, int level, bool first)
{
    if (!first)
        json.out().append(',');
    json.newLine(level);
    json.writeString(QString::fromLatin1(key));
    json.writeColon();
}

}

QuarvelSampling::QuarvelSampling(KelxData* document, PoseSampler& sampler) : document(document), sampler(sampler)
{
    Animation* current = sampler.hasInstance() ? sampler.currentAnimation() : nullptr;
    Entity* first = document ? document->entity(0) : nullptr;
    if (!current || !first)
        return;
    // Set only when there is something to sample, so this pointer also serves as the validity
    // flag.
    shown = current;
    // Held across calls, until the sweep is Done or this object is destroyed.
    suppression = std::make_unique<KelvaneSettings::AutoSaveSuppressor>();
    // The first animation alone decides the parts. A sprite timeline that appears only in a later
    // animation is not exported.
    if (Animation* firstAnimation = first->animation(0)) {
        for (int t = 0; t < firstAnimation->timelineCount(); ++t) {
            Timeline* timeline = firstAnimation->timeline(t);
            if (timeline && timeline->isSprite())
                parts.append(timeline->name());
        }
    }
}

QuarvelSampling::~QuarvelSampling()
{
    // Done has already put the canvas back. A Failed sweep has not, so it is put back here if
    // there is an instance again.
    if (shown && stage != Done && sampler.hasInstance())
        putCanvasBack();
}

// Looked up by name each time instead of kept, as the animation may go between two calls. The
// caller must make sure that listed is inside the fixed list.
Animation* QuarvelSampling::sampledAnimation() const
{
    Entity* first = document->entity(0);
    return first ? first->animation(QString::fromLatin1(QUARVEL_ANIMATIONS[listed])) : nullptr;
}

bool QuarvelSampling::sampleSome(int poses)
{
    if (!shown || stage == Done || stage == Failed)
        return false;
    // The loop ran between two calls: what is sampled is looked up again, and the
    // canvas is put back on it if anything moved it.
    if (!sampler.hasInstance()) {
        stage = Failed;
        return false;
    }
    // In NextAnimation, listed may already be one past the end of the list, so no lookup is made
    // until beginAnimation() has checked it.
    Animation* animation = stage == NextAnimation ? nullptr : sampledAnimation();
    if (stage != NextAnimation) {
        if (!animation) {
            stage = Failed;
            return false;
        }
        if (sampler.currentAnimation() != animation)
            sampler.setCurrentAnimation(animation);
    }
    // Each sampling step costs one of poses, even one that only closes a part or fills in a
    // missing one. Changes of stage are free.
    while (poses > 0 && stage != Done) {
        switch (stage) {
        case NextAnimation:
            beginAnimation();
            // beginAnimation() may have skipped names, so the pointer has to be fetched again
            // before the next stage uses it.
            animation = stage == Done ? nullptr : sampledAnimation();
            break;
        case Depths:
            if (part < parts.size()) {
                sampleDepth(animation);
                --poses;
            } else {
                stage = Frames;
                part = 0;
                frame = 0;
            }
            break;
        case Frames:
            if (part < parts.size()) {
                sampleFrame(animation);
                --poses;
            } else {
                // Stored only now, because the depth pass may have reduced frames to 1 after the
                // animation was begun.
                animations.last().frameCount = frames;
                ++listed;
                stage = NextAnimation;
            }
            break;
        case Done:
        case Failed:
            break;
        }
    }
    // Also true when the last pose has just been taken: the move to Done then happens in the next
    // call.
    if (stage != Done)
        return true;
    putCanvasBack();
    suppression.reset();
    return false;
}

void QuarvelSampling::beginAnimation()
{
    // Names the entity doesn't have are skipped and leave no entry in the file.
    while (listed < QUARVEL_ANIMATION_COUNT && !sampledAnimation())
        ++listed;
    if (listed >= QUARVEL_ANIMATION_COUNT) {
        stage = Done;
        return;
    }
    Animation* animation = sampledAnimation();
    sampler.setCurrentAnimation(animation);
    // Rounded down, but at least one frame: 510 ms is 30.6 frames and gives 30, while 10 ms gives
    // 1.
    frames = qMax(1, int(std::floor(animation->length() / FRAME_MS)));
    Sampled sampled;
    sampled.name = QUARVEL_ANIMATIONS[listed];
    animations.append(sampled);
    depths.clear();
    stillChecked = false;
    part = 0;
    frame = 0;
    stage = Depths;
}

// One step of the part's depths, each part's place in the drawing order frame by
// frame: a frame posed, or a part that is no sprite here at no depth in all of them.
void QuarvelSampling::sampleDepth(Animation* animation)
{
    // The parts are names from the first animation, so here one may be missing or belong to
    // something other than a sprite.
    Timeline* timeline = animation->timelineFromObjectName(parts.at(part));
    if (!timeline || !timeline->isSprite()) {
        depths.append(QVector<int>(frames, 0));
        ++part;
        frame = 0;
        return;
    }
    // True only on the part's first step, which opens its list. Later steps append to it.
    if (depths.size() == part)
        depths.append(QVector<int>());
    if (frame >= frames) {
        ++part;
        frame = 0;
        return;
    }
    QVector<int>& partDepths = depths[part];
    sampler.pose(frameTime(frame));
    // Uses the time read back from the sampler, so the key matches the pose actually shown.
    MainlineKey* key = animation->mainlineKeyFromTime(sampler.currentTime(), false);
    const bool posed = sampler.objectInfo(timeline->objectId(), nullptr);
    // Advances before the early return below; otherwise an unposed frame would be tried again
    // without end.
    ++frame;
    if (!posed || !key) {
        partDepths.append(0);
        return;
    }
    // Checked once, while part 0 is sampled, so the parts after it use the settled count. A 610 ms
    // animation starts with 36 frames and drops to 1 if it has a single mainline key.
    if (part == 0 && !stillChecked) {
        stillChecked = true;
        // A still pose is one frame.
        if (animation->mainlineKeyCount() == 1)
            frames = 1;
    }
    ZRef* ref = key->zRefFromId(timeline->objectId());
    // A part without a reference in this key, or with a negative order, gets depth 0.
    partDepths.append(ref ? qMax(0, key->zOrderFromRef(ref)) : 0);
}

// One step of the part's frames: a frame posed, or placeholders for a part that is
// no sprite here.
void QuarvelSampling::sampleFrame(Animation* animation)
{
    QVector<QVector<Frame>>& sampled = animations.last().parts;
    if (sampled.size() == part)
        sampled.append(QVector<Frame>());
    Timeline* timeline = animation->timelineFromObjectName(parts.at(part));
    if (!timeline || !timeline->isSprite()) {
        // Fills the list to the full frame count, so the part keeps its index and write() can pair
        // it with its name.
        sampled[part].fill(Frame(), frames);
        ++part;
        frame = 0;
        return;
    }
    if (frame >= frames) {
        ++part;
        frame = 0;
        return;
    }
    sampler.pose(frameTime(frame));
    DisplayInfo info;
    // Starts as a placeholder and stays one if the object has no item at this time.
    Frame posed;
    // Every part keeps one frame per sampled frame.
    if (sampler.objectInfo(timeline->objectId(), &info)) {
        posed.placeholder = false;
        posed.x = finiteOrZero(info.x());
        posed.y = finiteOrZero(info.y());
        posed.rotation = finiteOrZero(info.angle());
        posed.scaleX = finiteOrZero(info.scaleX());
        posed.scaleY = finiteOrZero(info.scaleY());
        posed.alpha = finiteOrZero(info.alpha());
        // The depth comes from the earlier pass at the same part and frame; an index beyond that
        // list gives 0.
        posed.depth = frame < depths.at(part).size() ? depths.at(part).at(frame) : 0;
    }
    sampled[part].append(posed);
    ++frame;
}

// The time goes back to 0 while the sampled animation is still current, and then the remembered
// one is restored.
void QuarvelSampling::putCanvasBack()
{
    sampler.pose(0);
    sampler.setCurrentAnimation(shown);
}

bool QuarvelSampling::write(QIODevice* file, bool pretty) const
{
    if (!file || stage != Done)
        return false;
    QByteArray out;
    JsonWriter json(out, pretty);
    // The text so far to the file, then a turn for the owner.
    const auto piece = [file, &out]() {
        // A short write gives false without pausing. The buffer is emptied in place because the
        // JSON writer appends to this same array.
        const bool whole = file->write(out) == out.size();
        out.resize(0);
        return whole && SteppedWorker::pause();
    };
    // The layout of the tree {"Animations": {"Animation": [...]}} as Json::encode
    // writes it: an animation's members at level 4, a part's at 6, frames at 7.
    out.append('{');
    member(json, "Animations", 1, true);
    out.append('{');
    member(json, "Animation", 2, true);
    out.append('[');
    // With no animations sampled the loop is skipped, and the file still holds the outer objects
    // around an empty list.
    for (int a = 0; a < animations.size(); ++a) {
        const Sampled& animation = animations.at(a);
        if (a > 0)
            out.append(',');
        json.newLine(3);
        out.append('{');
        member(json, "-frameCount", 4, true);
        json.writeInteger(animation.frameCount);
        member(json, "-name", 4, false);
        json.writeString(QString::fromLatin1(animation.name));
        member(json, "Part", 4, false);
        out.append('[');
        for (int p = 0; p < animation.parts.size(); ++p) {
            const QVector<Frame>& frameList = animation.parts.at(p);
            if (p > 0)
                out.append(',');
            json.newLine(5);
            out.append('{');
            member(json, "-name", 6, true);
            json.writeString(parts.at(p));
            member(json, "Frame", 6, false);
            out.append('[');
            for (int f = 0; f < frameList.size(); ++f) {
                const Frame& sampled = frameList.at(f);
                if (f > 0)
                    out.append(',');
                json.newLine(7);
                if (sampled.placeholder)
                    json.writeMap(frameObject(0, 0, 0, 0, 0, 0, 0), 7, true);
                else
                    json.writeMap(frameObject(sampled.x, sampled.y, sampled.rotation, sampled.scaleX, sampled.scaleY,
                                              sampled.alpha, QString::number(sampled.depth)),
                                  7, true);
                // Keeps the buffer small for long parts: 600 frames are flushed after 256 and 512,
                // and the remaining 88 go out when the part closes.
                if ((f + 1) % FRAMES_PER_PIECE == 0 && !piece())
                    return false;
            }
            // An empty list closes on the same line, without a break between its brackets.
            if (!frameList.isEmpty())
                json.newLine(6);
            out.append(']');
            json.newLine(5);
            out.append('}');
            if (!piece())
                return false;
        }
        if (!animation.parts.isEmpty())
            json.newLine(4);
        out.append(']');
        json.newLine(3);
        out.append('}');
    }
    if (!animations.isEmpty())
        json.newLine(2);
    out.append(']');
    json.newLine(1);
    out.append('}');
    json.newLine(0);
    out.append('}');
    // Sends the closing text, with no checkpoint after it, so a stop can no longer turn a complete
    // file into a failure.
    return file->write(out) == out.size();
}
