// The posing benchmarks' animation and the model-side pose of it.
#ifndef POSEFIXTURE_H
#define POSEFIXTURE_H

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QVector>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "threadcpuclock.h"

namespace posefixture {

constexpr int LENGTH = 1000;
constexpr int MAINLINE_KEYS = 4;
constexpr int KEYS_PER_TIMELINE = 8;

inline TweenInfo curveFor(int index)
{
    switch (index % 4) {
    case 0: return TweenInfo();
    case 1: return TweenInfo(0.1, 0.9);
    case 2: return TweenInfo::createBezier(0.5, 0.0, 0.5, 1.0);
    default: return TweenInfo::instantInfo();
    }
}

// A small cut-out: a tinted ellipse on a transparent ground, a few sizes.
inline QPixmap spritePicture(int index)
{
    QPixmap picture(24 + 8 * (index % 5), 32 + 6 * (index % 4));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor::fromHsv((index * 47) % 360, 160, 220));
    painter.drawEllipse(QRectF(picture.rect()).adjusted(1, 1, -1, -1));
    return picture;
}

// Appends to document an entity whose animation has objectCount objects: a
// quarter of them bones in a binary tree, the rest sprites hanging under the
// bones. With imageCount images (folder "images"), every sprite's keys show one
// of them (pivot at its centre). Gives back the animation.
inline Animation* appendPosedAnimation(KelxData& document, int objectCount, int imageCount = 0)
{
    QVector<File*> images;
    if (imageCount > 0) {
        Folder* folder = new Folder(QStringLiteral("images"));
        document.appendFolder(folder);
        for (int i = 0; i < imageCount; ++i) {
            File* file = new File(QStringLiteral("images/part_%1.png").arg(i));
            folder->appendFile(file);
            file->setPixmap(spritePicture(i));
            file->setDefaultPivotX(0.5);
            file->setDefaultPivotY(0.5);
            images.append(file);
        }
    }

    Entity* entity = new Entity;
    document.appendEntity(entity, -1);
    Animation* animation = new Animation("pose", false);
    animation->setLength(LENGTH);
    entity->appendAnimation(animation);

    const int boneCount = qMax(1, objectCount / 4);
    QVector<Object*> objects;
    for (int i = 0; i < objectCount; ++i) {
        const bool bone = i < boneCount;
        Object* object = new Object(QString("object_%1").arg(i), bone ? BoneObjectType : SpriteObjectType);
        entity->appendObject(object, -1, true);
        objects.append(object);
    }
    auto parentOf = [&](int i) { return i < boneCount ? (i - 1) / 2 : (i * 7) % boneCount; };

    for (int k = 0; k < MAINLINE_KEYS; ++k) {
        MainlineKey* key = new MainlineKey;
        animation->appendMainlineKey(key, k * LENGTH / MAINLINE_KEYS, true, true, false);
        key->tweenInfo() = curveFor(k);
    }
    for (int i = 0; i < objectCount; ++i) {
        Timeline* timeline = animation->appendObjectAsTimeline(objects.at(i));
        File* image = i >= boneCount && !images.isEmpty() ? images.at(i % images.size()) : nullptr;
        for (int k = 0; k < KEYS_PER_TIMELINE; ++k) {
            DisplayInfo info;
            info.setX(10.0 * ((i + k) % 7));
            info.setY(5.0 * ((i * 3 + k) % 5));
            info.setAngle(15.0 * ((i + 2 * k) % 24));
            info.setScaleX(1.0 + 0.05 * (k % 3));
            TimelineKey* key = new TimelineKey(info, k * LENGTH / KEYS_PER_TIMELINE);
            key->tweenInfo() = curveFor(i + k);
            if (image) {
                key->fileInfo() = FileInfo(image);
                key->displayInfo().setPivotFile(image);
            }
            timeline->appendTimelineKey(key, true, true);
        }
    }
    // Every mainline key holds every object, bones in preorder of the tree.
    for (int k = 0; k < MAINLINE_KEYS; ++k) {
        MainlineKey* key = animation->mainlineKey(k);
        for (int i = 0; i < objectCount; ++i) {
            Timeline* timeline = animation->timeline(i);
            ObjectRef* ref = i < boneCount ? static_cast<ObjectRef*>(key->appendBoneRef(new BoneRef(timeline), -1))
                                           : key->appendZRef(new ZRef(timeline), -1);
            if (i > 0) {
                ObjectRef* parent = key->refFromId(objects.at(parentOf(i))->id(), -1);
                ref->setParentIdValue(parent->objectId());
                parent->appendBoneChild(ref->objectId(), -1);
            }
        }
    }
    return animation;
}

// That animation in a document of its own.
struct PosedProject
{
    explicit PosedProject(int objectCount, int imageCount = 0)
        : animation(appendPosedAnimation(document, objectCount, imageCount))
    {
    }

    KelxData document;
    Animation* animation;
};

// The animation posed the way the canvas does, on the model alone: the
// mainline key in force, every timeline's key at the time (blended and eased),
// and every reference's world transform under its parent bones, kept by
// position in the mainline key as the canvas keeps them in its items.
struct ModelPose
{
    explicit ModelPose(Animation* posed) : animation(posed) {}

    void poseAt(int time)
    {
        MainlineKey* key = nullptr;
        MainlineKey* afterKey = nullptr;
        animation->mainlineKeysAround(time, &key, &afterKey);
        const int refs = key->refCount();
        if (world.size() < refs)
            world.resize(refs);
        if (slotOfObject.isEmpty()) {
            for (int r = 0; r < refs; ++r)
                slotOfObject.insert(key->ref(r)->objectId(), r);
        }
        for (int r = 0; r < refs; ++r) {
            ObjectRef* ref = key->ref(r);
            Timeline* timeline = ref->timeline();
            timeline->keyFromTime(&shown, time, false, key, afterKey);
            DisplayInfo info = shown.displayInfo();
            // The parent's world transform as the canvas keeps it: on the parent's reference.
            if (ObjectRef* parent = ref->parentBoneRef())
                info.unmapFromParent(parent->currentInfo());
            ref->setCurrentInfo(info);
            world[r] = info;
        }
    }

    // The world transform of an object after the last pose.
    const DisplayInfo& worldOf(int objectId) const { return world.at(slotOfObject.value(objectId)); }

    Animation* animation;
    QHash<int, int> slotOfObject;
    QVector<DisplayInfo> world;
    TimelineKey shown;
};

}

#endif
