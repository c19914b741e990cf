/*
 * Holds an animation object's name, type, default state and sound, and fills them from the
 * project's XML or JSON. Both loaders work out the name and type, then hand applyInfo() a callback
 * that fetches one number by key, so the two formats share the same defaults and the same
 * treatment of parts left out. Name and id changes are passed on to the parent entity together
 * with the old value. Sounds go through loadSound(), which makes the player only on the
 * application's thread; a read on another thread leaves just the name, to be loaded later with
 * force set.
 */
#include "model/object.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QXmlStreamReader>

#include <cmath>

#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/readnumbers.h"
#include "model/soundplayer.h"
#include "model/wavvisualizer.h"

namespace {

// One row of a name table; shortName is null in READ_NAMES, so only TYPE_NAMES can serve a request
// for short names.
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

// Names the readers accept, in the order they are tried: the written names,
// and "line", an older word for a guide line.
const TypeName READ_NAMES[] = {
    {SpriteObjectType, "sprite", nullptr},       {BoneObjectType, "bone", nullptr},
    {BoxObjectType, "box", nullptr},             {PointObjectType, "point", nullptr},
    {SubEntityObjectType, "entity", nullptr},    {SkinObjectType, "skin", nullptr},
    {SoundObjectType, "sound", nullptr},         {GuideLineObjectType, "line", nullptr},
    {GuideLineObjectType, "guideline", nullptr}, {GuideSpriteObjectType, "guide_sprite", nullptr},
    {GuideBoxObjectType, "guide_box", nullptr},  {EventObjectType, "event", nullptr},
};

}

// The type has to be set before the body runs, as both the scale inheritance and the size follow
// from it: a bone starts as 200 x 10, a box as 100 x 100.
Object::Object(const QString& name, ObjectType objectType) : objectName(name), type(objectType)
{
    applyTypeDefaults();
    const QSizeF size = defaultSize(type);
    defaults.displayInfo().setWidth(size.width());
    defaults.displayInfo().setHeight(size.height());
}

// This overwrites inheritScale with the new type's default, so a choice made earlier is lost; a
// caller that wants to keep one must set it afterwards. The default size is left as it was.
void Object::setObjectType(ObjectType objectType)
{
    type = objectType;
    applyTypeDefaults();
    Animation::timelineRowsChanged();
}

// Bones, sub-entities and skins start out not scaling with their parent bone; the choice is
// the object's own from then on.
void Object::applyTypeDefaults()
{
    inheritScale = !(type == BoneObjectType || type == SubEntityObjectType || type == SkinObjectType);
}

QSizeF Object::defaultSize(ObjectType objectType)
{
    if (objectType == BoneObjectType)
        return QSizeF(200, 10);
    if (objectType == BoxObjectType)
        return QSizeF(100, 100);
    return QSizeF(200, 200);
}

// The base is default-constructed, not copied. The type needs a value up front because the
// assignment compares it with the other's.
Object::Object(const Object& other) : KelvaneModelItem(), type(NoObjectType)
{
    *this = other;
}

// Copies the definition but not the player or the waveform: the copy makes its own through
// checkSound(). The name and id go through their setters, so an entity that already holds this
// object hears of both changes. Locked and hidden are cleared, not copied.
Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    defaults = other.defaults;
    defaultsSet = other.defaultsSet;
    setName(other.objectName);
    // The type is assigned directly because inheritScale is copied further down, and the timeline
    // rows are reported changed only when the type really differs.
    if (type != other.type) {
        type = other.type;
        Animation::timelineRowsChanged();
    }
    setId(other.objectId);
    inheritAngle = other.inheritAngle;
    inheritPosition = other.inheritPosition;
    inheritScale = other.inheritScale;
    isAnchored = other.isAnchored;
    lastSoundFile = other.lastSoundFile;
    locked = false;
    hidden = false;
    // The force is needed: lastSoundFile already equals the path being loaded, so without it
    // loadSound() would leave the new file out of the player.
    checkSound(true);
    varDefs = other.varDefs;
    return *this;
}

// A parent entity is told to drop this object, so it does not keep a pointer to a deleted one.
Object::~Object()
{
    delete player;
    if (Entity* entity = parentEntity())
        entity->removeObject(this);
}

// The new name is stored before the entity is told, so inside objectRenamed() the object already
// answers with the new name and the old one comes as the argument. setId() keeps the same order.
void Object::setName(const QString& name)
{
    const QString oldName = objectName;
    objectName = name;
    if (Entity* entity = parentEntity())
        entity->objectRenamed(this, oldName);
}

void Object::setId(int id)
{
    const int oldId = objectId;
    objectId = id;
    if (Entity* entity = parentEntity())
        entity->objectIdChanged(this, oldId);
}

QString Object::objectTypeString(bool shortName) const
{
    return objectTypeString(type, shortName);
}

// A type without a row in the table, such as NoObjectType, gives a null string.
QString Object::objectTypeString(ObjectType objectType, bool shortName)
{
    for (const TypeName& entry : TYPE_NAMES) {
        if (entry.type == objectType)
            return QString::fromLatin1(shortName ? entry.shortName : entry.longName);
    }
    return QString();
}

// Matching is exact and case-sensitive, and an unknown word gives NoObjectType. "line" and
// "guideline" both give a guide line, which objectTypeString() turns back into "guideline".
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

// The path is entity id, then object id; without a parent entity it is empty.
Address Object::address()
{
    Entity* entity = parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), {entity->id(), objectId}, this);
}

// Switching the anchor off leaves the last point and reversal stored, unused until they are set
// again.
void Object::setAnchor(bool anchoredFlag, double x, double y, bool reversed)
{
    isAnchored = anchoredFlag;
    if (!anchoredFlag)
        return;
    anchorPointX = x;
    anchorPointY = y;
    anchorReversal = reversed;
}

// The callback returns true only for a part that is present and finite, so anything else keeps its
// current value. A box with w of 64 and no h ends up 64 x 100.
void Object::applyInfo(const QString& name, ObjectType objectType,
                       const std::function<bool(const char*, double*)>& number)
{
    setName(name);
    setObjectType(objectType);
    DisplayInfo& info = defaults.displayInfo();
    // The size this type starts with, for a part that leaves it out.
    info.setWidth(defaultSize(objectType).width());
    info.setHeight(defaultSize(objectType).height());
    double value = 0.0;
    if (number("w", &value))
        info.setWidth(value);
    if (number("h", &value))
        info.setHeight(value);
    if (number("pivot_x", &value))
        info.setPivotX(value, false);
    if (number("pivot_y", &value))
        info.setPivotY(value, false);
    if (number("scale_x", &value))
        info.setScaleX(value);
    if (number("scale_y", &value))
        info.setScaleY(value);
    if (number("x", &value))
        info.setX(value);
    if (number("y", &value))
        info.setY(value);
    if (number("angle", &value))
        info.setAngle(value);
    // For a skin the flag waits until its skin part is read, which the loaders do after this call.
    if (type != SkinObjectType)
        defaultsSet = true;
}

// The caller must have checked that the entity has a model. A position that finds no file leaves
// the image as it was.
void Object::readImage(Entity* entity, int folderPosition, int filePosition)
{
    // A skin's image is written by position in the written folder table, as
    // character maps name theirs.
    if (type != SkinObjectType || folderPosition < 0 || filePosition < 0)
        return;
    if (File* image = entity->model()->fileFromIndexes(folderPosition, filePosition))
        defaults.fileInfo().setFile(image);
}

// Expects the reader on the obj_info start element, since the attributes are taken before it
// moves, and leaves it one token past the matching end element. Malformed XML also ends the loop,
// because atEnd() turns true on an error.
void Object::loadFromInfo(QXmlStreamReader* reader, Entity* entity)
{
    if (!reader || !entity || !entity->model())
        return;
    const QXmlStreamAttributes attributes = reader->attributes();
    const QString name = attributes.hasAttribute(QStringLiteral("realname"))
        ? attributeText(attributes, QStringLiteral("realname"))
        : attributeText(attributes, QStringLiteral("name"));
    applyInfo(name, objectTypeFromString(attributeText(attributes, QStringLiteral("type")), false),
              [&attributes](const char* key, double* value) {
                  const QString text = attributeText(attributes, QLatin1String(key));
                  *value = text.toDouble();
                  return !text.isEmpty() && std::isfinite(*value);
              });

    if (hasText(attributes, QStringLiteral("folder")) && hasText(attributes, QStringLiteral("file"))) {
        readImage(entity, attributeText(attributes, QStringLiteral("folder")).toInt(),
                  attributeText(attributes, QStringLiteral("file")).toInt());
    }

    while (!reader->atEnd()) {
        if (reader->isEndElement() && reader->name() == QLatin1String("obj_info")) {
            reader->readNext();
            return;
        }
        if (reader->isStartElement() && reader->name() == QLatin1String("skin")) {
            defaultsSet = true;
            defaults.readSkin(reader);
        } else if (reader->isStartElement() && reader->name() == QLatin1String("var_defs")) {
            // If the definitions' reader consumed nothing, the offset is unchanged and the loop
            // steps on itself; otherwise it would meet the same start element for ever.
            const qint64 offset = reader->characterOffset();
            varDefs.loadFromStream(reader);
            if (reader->characterOffset() == offset)
                reader->readNext();
        } else {
            reader->readNext();
        }
    }
}

void Object::loadFromInfoJson(QMap<QString, QVariant> map, Entity* entity)
{
    if (!entity || !entity->model())
        return;
    const QVariant realName = map.value(QStringLiteral("realname"));
    // A realname that is absent or null falls back on name.
    const QString name = !realName.isNull() ? realName.toString() : map.value(QStringLiteral("name")).toString();
    applyInfo(name, objectTypeFromString(map.value(QStringLiteral("type")).toString(), false),
              [&map](const char* key, double* value) {
                  const QVariant member = map.value(QLatin1String(key));
                  *value = Json::text(member).toDouble();
                  return member.isValid() && std::isfinite(*value);
              });
    if (map.value(QStringLiteral("folder")).isValid() && map.value(QStringLiteral("file")).isValid()) {
        readImage(entity, intFromVariant(map.value(QStringLiteral("folder"))),
                  intFromVariant(map.value(QStringLiteral("file"))));
    }
    if (map.value(QStringLiteral("skin")).isValid()) {
        defaultsSet = true;
        defaults.readSkinFromJson(map.value(QStringLiteral("skin")).toMap());
    }
    if (map.value(QStringLiteral("var_defs")).isValid())
        varDefs.loadFromJson(map.value(QStringLiteral("var_defs")).toList());
}

// The path is kept as given, while the player and the waveform get the full one. Loading the same
// path again without force skips the player but still passes the file to the waveform.
void Object::loadSound(const QString& path, bool force)
{
    // A read off the application's thread keeps the name only: the player, an object of
    // that thread, is made once the read is done (KelxData::finishOpening()).
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        lastSoundFile = path;
        return;
    }
    if (!player)
        player = SoundPlayer::create();
    QString fullPath = path;
    if (!path.isEmpty() && QFileInfo(path).isRelative()) {
        if (KelxData* document = model())
            fullPath = document->filePath() + path;
    }
    if (path != lastSoundFile || force) {
        // A pipe or a device would block the player's open for good; the name is kept all the same.
        const FileReadLimits::Refusal refusal = FileReadLimits::check(fullPath, WavVisualizer::MaxFileBytes);
        if (refusal == FileReadLimits::Allowed) {
            player->load(QUrl::fromLocalFile(fullPath));
        } else {
            // The empty address replaces whatever the player held, so a refused file does not
            // leave the previous sound in place.
            player->load(QUrl());
            const auto tr = [](const char* text) { return QCoreApplication::translate("Object", text); };
            const QString reason = FileReadLimits::reason(refusal, tr("a sound"), WavVisualizer::MaxFileBytes);
            const QString message = tr("Sound %1 not loaded: %2").arg(QDir::toNativeSeparators(fullPath), reason);
            qWarning("%s", qUtf8Printable(message));
            EditorFeedback::current().showStatusMessage(message, 8000);
        }
    }
    lastSoundFile = path;
    loadWaveform(fullPath, force);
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

// The factor becomes a whole percentage, cut off rather than rounded: 0.755 gives 75. Without a
// player the value is dropped, not remembered.
void Object::setVolume(double volume)
{
    if (player)
        player->setVolume(int(volume * 100));
}

// The factor is old size over new size, so scales multiplied by it keep the drawn size. Going from
// 100 x 100 to 200 x 50 gives (0.5, 2.0); an unusable size on either side gives (1, 1), which
// changes nothing.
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

// Before a sound has been loaded, callers get one shared empty waveform, so they need no null
// check.
const WavVisualizer& Object::waveform() const
{
    static const WavVisualizer empty;
    return wav ? *wav : empty;
}

void Object::loadWaveform(const QString& fullPath, bool force)
{
    if (!wav)
        wav = std::make_shared<WavVisualizer>();
    wav->setFile(fullPath, force);
}
