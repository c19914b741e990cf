#include "model/object.h"

#include <QFileInfo>
#include <QUndoStack>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/editobjectcommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/soundplayer.h"

namespace {

struct TypeName
{
    ObjectType type;
    const char* longName;
    const char* shortName;
};

const TypeName TYPE_NAMES[] = {
    {BoneObjectType, "bone", "bn"},
    {SpriteObjectType, "sprite", "spr"},
    {BoxObjectType, "box", "bx"},
    {PointObjectType, "point", "pt"},
    {SubEntityObjectType, "entity", "ent"},
    {SoundObjectType, "sound", "snd"},
    {GuideSpriteObjectType, "guide_sprite", "gdspr"},
    {GuideLineObjectType, "guideline", "gdln"},
    {GuideBoxObjectType, "guide_box", "gdbox"},
    {EventObjectType, "event", "ev"},
    {SkinObjectType, "skin", "skn"},
};

// Names the readers accept, in the order they are tried; "line" is the reader's word for a guide line.
const TypeName READ_NAMES[] = {
    {SpriteObjectType, "sprite", nullptr},  {BoneObjectType, "bone", nullptr},
    {BoxObjectType, "box", nullptr},        {PointObjectType, "point", nullptr},
    {SubEntityObjectType, "entity", nullptr}, {SkinObjectType, "skin", nullptr},
    {SoundObjectType, "sound", nullptr},    {GuideLineObjectType, "line", nullptr},
    {EventObjectType, "event", nullptr},
};

}

Object::Object(const QString& name, ObjectType objectType) : objectName(name), type(objectType)
{
    if (type == BoneObjectType) {
        defaults.displayInfo().setWidth(200);
        defaults.displayInfo().setHeight(10);
    } else if (type == BoxObjectType) {
        defaults.displayInfo().setWidth(100);
        defaults.displayInfo().setHeight(100);
    }
}

Object::Object(const Object& other) : KelvaneModelItem(), type(NoObjectType)
{
    *this = other;
}

Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    defaults = other.defaults;
    defaultsSet = other.defaultsSet;
    objectName = other.objectName;
    type = other.type;
    objectId = other.objectId;
    inheritAngle = other.inheritAngle;
    inheritPosition = other.inheritPosition;
    inheritScale = other.inheritScale;
    isAnchored = other.isAnchored;
    lastSoundFile = other.lastSoundFile;
    locked = false;
    hidden = false;
    checkSound(true);
    varDefs = other.varDefs;
    return *this;
}

Object::~Object()
{
    delete player;
    if (Entity* entity = parentEntity())
        entity->removeObject(this);
}

QString Object::objectTypeString(bool shortName) const
{
    return objectTypeString(type, shortName);
}

QString Object::objectTypeString(ObjectType objectType, bool shortName)
{
    for (const TypeName& entry : TYPE_NAMES) {
        if (entry.type == objectType)
            return QString::fromLatin1(shortName ? entry.shortName : entry.longName);
    }
    return QString();
}

ObjectType Object::objectTypeFromString(const QString& name, bool)
{
    for (const TypeName& entry : READ_NAMES) {
        if (name == QLatin1String(entry.longName))
            return entry.type;
    }
    return NoObjectType;
}

int Object::refType() const
{
    if (isSprite() || isBox() || isPoint())
        return 1;
    if (isBone())
        return 0;
    return -1;
}

Entity* Object::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}

Address Object::address()
{
    Entity* entity = parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{entity->id(), objectId}, this);
}

void Object::setAnchor(bool anchoredFlag, double x, double y, bool reversed)
{
    isAnchored = anchoredFlag;
    if (!anchoredFlag)
        return;
    anchorPointX = x;
    anchorPointY = y;
    anchorReversal = reversed;
}

void Object::setDefaultState(const TimelineKey& key, bool overwrite, bool undoable)
{
    KelxData* document = model();
    if (undoable && !document)
        return;
    if (!overwrite && defaultsSet)
        return;
    if (!undoable) {
        defaults = key;
        defaultsSet = true;
        return;
    }

    Object modified(*this);
    modified.defaults = key;
    modified.defaultsSet = true;
    const QPointF factor = resizeFactor(defaults.displayInfo(), key.displayInfo());
    QUndoStack* stack = document->undoStack();
    if (stack)
        stack->beginMacro(objectName + " default state set");
    document->pushUndo(new EditObjectCommand(this, modified, QString()));
    resizeInAnimations(factor);
    if (stack)
        stack->endMacro();

    KelvaneCanvasScene* scene = document->scene();
    if (scene && scene->transformBox())
        scene->transformBox()->refreshObjectForm();
}

void Object::loadSound(const QString& path, bool force)
{
    if (!player)
        player = SoundPlayer::create();
    QString fullPath = path;
    if (!path.isEmpty() && QFileInfo(path).isRelative()) {
        if (KelxData* document = model())
            fullPath = document->filePath() + path;
    }
    if (path != lastSoundFile || force)
        player->load(QUrl::fromLocalFile(fullPath));
    lastSoundFile = path;
    wav.setFile(fullPath, force);
}

void Object::checkSound(bool force)
{
    if (!lastSoundFile.isEmpty())
        loadSound(lastSoundFile, force);
}

void Object::playSound()
{
    if (!player)
        return;
    player->stop();
    player->play();
}

void Object::setVolume(double volume)
{
    if (player)
        player->setVolume(int(volume * 100));
}

QPointF Object::resizeFactor(const DisplayInfo& oldState, const DisplayInfo& newState)
{
    const double oldWidth = oldState.width();
    const double oldHeight = oldState.height();
    const double newWidth = newState.width();
    const double newHeight = newState.height();
    // A missing image gives a size of 0; no size that is not positive and finite may scale keys.
    auto usable = [](double size) { return std::isfinite(size) && size > 0.0; };
    if (!usable(oldWidth) || !usable(oldHeight) || !usable(newWidth) || !usable(newHeight))
        return QPointF(1.0, 1.0);
    return QPointF(oldWidth / newWidth, oldHeight / newHeight);
}

void Object::resizeInAnimations(QPointF factor)
{
    Entity* entity = parentEntity();
    if (!entity || (factor.x() == 1.0 && factor.y() == 1.0))
        return;
    if (!std::isfinite(factor.x()) || !std::isfinite(factor.y()))
        return;
    for (int i = 0; i < entity->animationCount(); ++i) {
        if (Animation* animation = entity->animation(i))
            animation->resizeObjectAndMaintainUnmappedSize(objectId, factor, true);
    }
}
