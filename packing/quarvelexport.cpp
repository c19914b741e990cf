#include <cmath>

#include <QIODevice>

#include "packing/quarvelexport.h"

#include "document/json.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/displayinfo.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "packing/posesampler.h"

namespace {

const double FRAME_MS = 1000.0 / 60.0;

const char* const QUARVEL_ANIMATIONS[] = {"Original", "Idle",      "Run",   "Jump", "JumpLoop", "Explode",
                                          "Break",    "Land", "CliffhangFront", "CliffhangBack"};

const char* const IDENTITY_COLOR_MATRIX = "1.000,0.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,0.000,"
                                          "1.000,0.000,0.000,0.000,0.000,0.000,1.000,0.000";

int frameTime(int frame)
{
    return int(std::floor(frame * FRAME_MS));
}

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

QVariantMap placeholderFrame()
{
    return frameObject(0, 0, 0, 0, 0, 0, 0);
}

// Finite numbers only reach the file.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

}

bool QuarvelExport::saveQuarvelFileAsJson(KelxData* document, PoseSampler& sampler, QIODevice* file)
{
    Animation* shown = sampler.hasInstance() ? sampler.currentAnimation() : nullptr;
    Entity* first = document ? document->entity(0) : nullptr;
    if (!shown || !first || !file)
        return false;
    const KelvaneSettings::AutoSaveSuppressor suppression;

    QStringList parts;
    if (Animation* firstAnimation = first->animation(0)) {
        for (int t = 0; t < firstAnimation->timelineCount(); ++t) {
            Timeline* timeline = firstAnimation->timeline(t);
            if (timeline && timeline->isSprite())
                parts.append(timeline->name());
        }
    }

    QVariantList animations;
    for (const char* name : QUARVEL_ANIMATIONS) {
        Animation* animation = first->animation(QString::fromLatin1(name));
        if (!animation)
            continue;
        sampler.setCurrentAnimation(animation);
        int frames = qMax(1, int(std::floor(animation->length() / FRAME_MS)));
        QVariantMap animationObject;
        animationObject.insert(QStringLiteral("-name"), QString::fromLatin1(name));

        // Each part's place in the drawing order, frame by frame.
        QVector<QVector<int>> depths;
        for (int p = 0; p < parts.size(); ++p) {
            Timeline* timeline = animation->timelineFromObjectName(parts.at(p));
            QVector<int> partDepths;
            if (!timeline || !timeline->isSprite()) {
                depths.append(QVector<int>(frames, 0));
                continue;
            }
            bool stillChecked = false;
            for (int f = 0; f < frames; ++f) {
                sampler.pose(frameTime(f));
                MainlineKey* key = animation->mainlineKeyFromTime(sampler.currentTime(), false);
                const bool posed = sampler.objectInfo(timeline->objectId(), nullptr);
                if (!posed || !key) {
                    partDepths.append(0);
                    continue;
                }
                if (p == 0 && !stillChecked) {
                    stillChecked = true;
                    if (animation->mainlineKeyCount() == 1)
                        frames = 1;
                }
                ZRef* ref = key->zRefFromId(timeline->objectId());
                partDepths.append(ref ? qMax(0, key->zOrderFromRef(ref)) : 0);
            }
            depths.append(partDepths);
        }
        animationObject.insert(QStringLiteral("-frameCount"), frames);

        QVariantList partObjects;
        for (int p = 0; p < parts.size(); ++p) {
            Timeline* timeline = animation->timelineFromObjectName(parts.at(p));
            QVariantMap partObject;
            partObject.insert(QStringLiteral("-name"), parts.at(p));
            QVariantList frameObjects;
            if (!timeline || !timeline->isSprite()) {
                for (int f = 0; f < frames; ++f)
                    frameObjects.append(placeholderFrame());
            } else {
                for (int f = 0; f < frames; ++f) {
                    sampler.pose(frameTime(f));
                    DisplayInfo info;
                    if (!sampler.objectInfo(timeline->objectId(), &info)) {
                        // Every part keeps one frame per sampled frame.
                        frameObjects.append(placeholderFrame());
                        continue;
                    }
                    const int depth = f < depths.at(p).size() ? depths.at(p).at(f) : 0;
                    frameObjects.append(frameObject(finiteOrZero(info.x()), finiteOrZero(info.y()), finiteOrZero(info.angle()),
                                                    finiteOrZero(info.scaleX()), finiteOrZero(info.scaleY()),
                                                    finiteOrZero(info.alpha()), QString::number(depth)));
                }
            }
            partObject.insert(QStringLiteral("Frame"), frameObjects);
            partObjects.append(partObject);
        }
        animationObject.insert(QStringLiteral("Part"), partObjects);
        animations.append(animationObject);
    }

    QVariantMap animationsObject;
    animationsObject.insert(QStringLiteral("Animation"), animations);
    QVariantMap root;
    root.insert(QStringLiteral("Animations"), animationsObject);
    const QByteArray bytes = Json::encode(root).toUtf8();
    const bool written = file->write(bytes) == bytes.size();

    sampler.pose(0);
    sampler.setCurrentAnimation(shown);
    return written;
}
