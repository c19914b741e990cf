#include "model/object.h"

#include <QUndoStack>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/editobjectcommand.h"
#include "document/kelxdata.h"
#include "model/entity.h"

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
    varDefs = other.varDefs;
    return *this;
}

Object::~Object()
{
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
    QUndoStack* stack = document->undoStack();
    if (stack)
        stack->beginMacro(objectName + " default state set");
    document->pushUndo(new EditObjectCommand(this, modified, QString()));
    if (stack)
        stack->endMacro();

    KelvaneCanvasScene* scene = document->scene();
    if (scene && scene->transformBox())
        scene->transformBox()->refreshObjectForm();
}
