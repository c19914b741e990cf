/*
 * Draws small pictures and a stub sound into a folder, and builds in memory a document that names
 * them by relative path. The build goes from the bottom up: tags and files, entities with their
 * objects, animations with timeline keys, then the refs of the mainline keys. An object and its
 * timeline are tied by the object's id: addKey finds or makes the timeline and addRef looks it up
 * again, so an object needs a key in an animation before it gets a ref there.
 */
#ifndef FIXTUREPROJECT_H
#define FIXTUREPROJECT_H

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "mesh/skininfo.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/projectfolderfixture.h"
#include "variables/intkey.h"
#include "variables/tagkey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

// The hand-made project of tests/fixtures/project: two entities that use
// every kind of element the XML form holds.
namespace FixtureProject {

// Shape 0 gives an ellipse, 1 a rounded rectangle and any other value a triangle with its tip at
// the top centre.
inline QImage drawn(int width, int height, QColor colour, int shape)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the area round the shape would
    // be garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    // The one-pixel outline reaches one pixel past the size given, hence width - 1 and height - 1:
    // a 16 x 24 picture is drawn on columns 0 to 15 and rows 0 to 23.
    if (shape == 0)
        painter.drawEllipse(0, 0, width - 1, height - 1);
    else if (shape == 1)
        painter.drawRoundedRect(0, 0, width - 1, height - 1, 3, 3);
    else
        painter.drawPolygon(QPolygonF({QPointF(width / 2.0, 0), QPointF(width - 1, height - 1), QPointF(0, height - 1)}));
    return image;
}

// The images, sheet and sound of the fixture, drawn into folder.
inline void drawFiles(const QString& folder)
{
    // Neither QImage::save nor QFile creates folders, so both must exist before the writes below.
    QDir().mkpath(folder + "/hero");
    QDir().mkpath(folder + "/sounds");
    drawn(16, 24, QColor(80, 140, 220), 1).save(folder + "/hero/body.png");
    drawn(8, 20, QColor(230, 190, 140), 0).save(folder + "/hero/arm.png");
    // Same size and shape as arm.png, so the character map that swaps the two changes only the
    // colour.
    drawn(8, 20, QColor(220, 40, 40), 0).save(folder + "/hero/arm_red.png");
    drawn(32, 32, QColor(120, 200, 90), 2).save(folder + "/hero/cloth.png");
    QFile sound(folder + "/sounds/step.wav");
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end.
    if (sound.open(QIODevice::WriteOnly))
        sound.write(QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
}

inline Object* addObject(Entity* entity, const QString& name, ObjectType type)
{
    Object* object = new Object(name, type);
    entity->appendObject(object, -1, true);
    return object;
}

// Answers the key once it is in its timeline, so callers fill in skin, sound or sub-entity data in
// place.
inline TimelineKey* addKey(Animation* animation, Object* object, int time, const DisplayInfo& info,
                           File* image = nullptr)
{
    Timeline* timeline = animation->timelineFromObjectId(object->id());
    if (!timeline)
        timeline = animation->appendObjectAsTimeline(object);
    // When the animation answers no timeline for the object, one is made by hand from its id, so
    // that the key below has somewhere to go.
    if (!timeline) {
        timeline = new Timeline(object->id());
        animation->appendTimeline(timeline, -1, false);
    }
    TimelineKey* key = new TimelineKey(info, time);
    if (image)
        key->fileInfo().setFile(image);
    timeline->appendTimelineKey(key, true, true);
    return key;
}

// A whole turn by default: what a key read from a record without an angle holds.
inline DisplayInfo at(double x, double y, double angle = 360.0)
{
    DisplayInfo info;
    info.setX(x);
    info.setY(y);
    info.setAngle(angle);
    return info;
}

// Call addKey for the object in this animation first, or the lookup finds no timeline to refer to.
// A null parentBone leaves the ref without a parent; the answer is null when the key gives no ref.
inline ObjectRef* addRef(MainlineKey* key, Animation* animation, Object* object, Object* parentBone)
{
    ObjectRef* ref = key->appendRef(animation->timelineFromObjectId(object->id()), -1);
    if (ref && parentBone)
        ref->setParentId(parentBone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    return ref;
}

// Builds the project in the document, whose project folder holds the drawn
// files and the sheet sheets/hero.json.
inline void build(KelxData& document)
{
    document.tagManager()->addTag(QStringLiteral("happy"), nullptr);
    document.tagManager()->addTag(QStringLiteral("angry"), nullptr);
    // The tag key further down stores this uid, not the name; "angry" is defined but no key sets
    // it.
    const int happy = document.tagManager()->tagFromName(QStringLiteral("happy")).uid();

    File* body = document.file(QStringLiteral("hero/body.png"), true);
    File* arm = document.file(QStringLiteral("hero/arm.png"), true);
    File* armRed = document.file(QStringLiteral("hero/arm_red.png"), true);
    File* cloth = document.file(QStringLiteral("hero/cloth.png"), true);
    File* step = document.file(QStringLiteral("sounds/step.wav"), true);
    document.spriteSheetCollection()->appendSpriteSheet(QStringLiteral("sheets/hero.json"), true);
    // A picture inside a sheet is named by the sheet's path in angle brackets and then its own
    // name; the sheet is added just before.
    File* frame = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true);
    body->setPivotPoint(0.5, 0.25);

    // The sub-entity the hero carries.
    Entity* buddy = new Entity(false);
    buddy->setName(QStringLiteral("buddy"));
    Animation* blink = new Animation(QStringLiteral("blink"), false);
    blink->setLoopingType(Animation::NotLooping);
    blink->setLength(400);
    buddy->appendAnimation(blink);
    Object* spark = addObject(buddy, QStringLiteral("spark"), SpriteObjectType);
    MainlineKey* blinkKey = new MainlineKey;
    blink->appendMainlineKey(blinkKey, 0, true, true, false);
    addKey(blink, spark, 0, at(0, 0), frame);
    addRef(blinkKey, blink, spark, nullptr);

    Entity* hero = new Entity(false);
    hero->setName(QStringLiteral("hero"));
    document.appendEntity(hero, -1);
    document.appendEntity(buddy, -1);
    // The last argument is the index within the entity: hp is 0 and mood 1, and the value line of
    // hp is later addressed by that 0.
    hero->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("hp"), 10, VAR_INT, 0);
    hero->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("mood"), QStringLiteral("calm"), VAR_STRING, 1);

    Object* root = addObject(hero, QStringLiteral("root"), BoneObjectType);
    Object* upper = addObject(hero, QStringLiteral("upper_arm"), BoneObjectType);
    Object* torso = addObject(hero, QStringLiteral("torso"), SpriteObjectType);
    Object* hand = addObject(hero, QStringLiteral("hand"), SpriteObjectType);
    Object* hitBox = addObject(hero, QStringLiteral("hit_box"), BoxObjectType);
    Object* tip = addObject(hero, QStringLiteral("tip"), PointObjectType);
    Object* cape = addObject(hero, QStringLiteral("cape"), SkinObjectType);
    Object* footsteps = addObject(hero, QStringLiteral("footsteps"), SoundObjectType);
    Object* hit = addObject(hero, QStringLiteral("hit"), EventObjectType);
    Object* pet = addObject(hero, QStringLiteral("pet"), SubEntityObjectType);
    torso->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("glow"), 0, VAR_INT, 0);

    // The mesh corners span 32 x 32, the size of cloth.png and of the width and height set here.
    // The walk's cape keys reuse this skin.
    TimelineKey capeState;
    capeState.fileInfo().setFile(cloth);
    capeState.skinInfo() = SkinInfo(QPolygonF({QPointF(0, 0), QPointF(32, 0), QPointF(32, 32), QPointF(0, 32)}), 2, 2);
    capeState.displayInfo().setWidth(32);
    capeState.displayInfo().setHeight(32);
    cape->setDefaultState(capeState, true, false);
    TimelineKey boxState;
    boxState.displayInfo().setWidth(40);
    boxState.displayInfo().setHeight(12);
    boxState.displayInfo().setPivot(0.5, 0.25, false);
    hitBox->setDefaultState(boxState, true, false);

    CharacterMap red;
    red.name = QStringLiteral("red");
    red.addMap(arm->address(), armRed->address());
    // The default Address gives body.png a map entry without a target, beside the arm's entry that
    // has one.
    red.addMap(body->address(), Address());
    hero->appendCharMap(red, -1);

    Animation* walk = new Animation(QStringLiteral("walk"), false);
    walk->setLength(1000);
    walk->setLoopTo(100);
    walk->setSnappingInterval(50);
    walk->setExportBox(QRect(-20, -30, 60, 80));
    hero->appendAnimation(walk);
    walk->appendGuideLine(-15, true);
    walk->appendGuideLine(40, false);
    Animation* idle = new Animation(QStringLiteral("idle"), false);
    idle->setLoopingType(Animation::PingPong);
    hero->appendAnimation(idle);

    MainlineKey* first = new MainlineKey;
    walk->appendMainlineKey(first, 0, true, true, false);
    MainlineKey* second = new MainlineKey;
    second->tweenInfo() = TweenInfo(0.5);
    walk->appendMainlineKey(second, 500, true, true, false);

    for (int time : {0, 500}) {
        // From 10 to 350 degrees is 20 the short way through zero and 340 the long way, so the
        // direction of the turn matters.
        const double turn = time == 0 ? 10.0 : 350.0;
        addKey(walk, root, time, at(0, 0, turn));
        // The two angles differ by only 0.000005, nearly but not exactly equal.
        addKey(walk, upper, time, at(30, -5, time == 0 ? 30.0 : 30.000005));
        addKey(walk, torso, time, at(2, 4, 5), body);
        // The hand changes its picture between the keys, from a file of its own to a frame of the
        // sheet.
        addKey(walk, hand, time, at(25, 0), time == 0 ? arm : frame);
        addKey(walk, hitBox, time, at(-10, 0));
        addKey(walk, tip, time, at(12, 3));
        TimelineKey* capeKey = addKey(walk, cape, time, at(0, 10), cloth);
        capeKey->skinInfo() = capeState.skinInfo();
        TimelineKey* petKey = addKey(walk, pet, time, at(40, 0));
        // Blink belongs to buddy, so the pet's key points into another entity's animation.
        petKey->entityInfo().animationAddress() = blink->address();
        petKey->entityInfo().setTimeRatio(time == 0 ? 0.0 : 0.5);
    }
    addKey(walk, footsteps, 0, DisplayInfo(), step)->soundInfo() = SoundInfo(0.8, -0.25, true);
    // Time 250 lies between the mainline keys at 0 and 500, so this event has no mainline key at
    // its own time.
    addKey(walk, hit, 250, DisplayInfo());
    // Key 1 is root's key at 500, which exists only after the loop above.
    walk->timelineFromObjectId(root->id())->key(1)->tweenInfo().setCurveType(QStringLiteral("instant"));

    // Runs after all the keys are made, since each ref needs its object's timeline. Footsteps and
    // hit get no ref at all.
    for (MainlineKey* key : {first, second}) {
        addRef(key, walk, root, nullptr);
        addRef(key, walk, upper, root);
        // The torso hangs from the upper arm first and from the root later: a snapshot key.
        addRef(key, walk, torso, key == first ? upper : root);
        addRef(key, walk, hand, upper);
        addRef(key, walk, hitBox, root);
        addRef(key, walk, tip, upper);
        addRef(key, walk, pet, nullptr);
        // The cape is entered through a bone ref and a z ref on its timeline, not through addRef
        // like the others.
        Timeline* capeLine = walk->timelineFromObjectId(cape->id());
        key->appendBoneRef(new BoneRef(capeLine), -1);
        key->appendZRef(new ZRef(capeLine, 0), -1);
    }

    // At 500 the walk sets hp to 7, against the default of 10 in the hero's definition.
    IntKey hp(7);
    hp.setTime(500, walk->valueLines());
    walk->valueLines()->setKey(LineId(VAR_INT, 0), &hp, walk->length());
    TagKey tags;
    tags.setTime(0, walk->valueLines());
    tags.setTagState({happy}, walk->valueLines());
    walk->valueLines()->setKey(LineId(walk->valueLines()->tagLine), &tags, walk->length());
    // The glow key uses the same LineId as hp, type VAR_INT and index 0. They stay apart because
    // this one goes to the torso timeline's value lines and the other to the walk's.
    Timeline* torsoLine = walk->timelineFromObjectId(torso->id());
    IntKey glow(3);
    glow.setTime(0, torsoLine->valueLines());
    torsoLine->valueLines()->setKey(LineId(VAR_INT, 0), &glow, walk->length());

    // Idle reuses the torso, which gets a second timeline here under the same object id, this time
    // without a parent bone.
    MainlineKey* idleKey = new MainlineKey;
    idle->appendMainlineKey(idleKey, 0, true, true, false);
    addKey(idle, torso, 0, at(0, 0), body);
    addRef(idleKey, idle, torso, nullptr);
}

}

#endif
