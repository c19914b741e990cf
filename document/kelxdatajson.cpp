#include "document/kelxdata.h"

#include <QAction>
#include <QIODevice>

#include <cmath>

#include "app/kelvanewindow.h"
#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "packing/folderfilereplacemer.h"

namespace {

using JsonMap = QMap<QString, QVariant>;
using JsonList = QList<QVariant>;

QVariant number(double value)
{
    return QVariant(std::isfinite(value) ? value : 0.0);
}

struct SuppressAutoSave
{
    SuppressAutoSave() { KelvaneSettings::startSuppressAutoSave(); }
    ~SuppressAutoSave() { KelvaneSettings::endSuppressAutoSave(); }
    SuppressAutoSave(const SuppressAutoSave&) = delete;
    SuppressAutoSave& operator=(const SuppressAutoSave&) = delete;
};

bool listedInObjectInfo(Object* object)
{
    if (object->variableDefinitions()->count() > 0)
        return true;
    if (object->isBone() || object->isBox() || object->isSkin())
        return true;
    return KelvaneSettings::saveSpriteFrameData && (object->isSprite() || object->isSubEntity());
}

// Builds the JSON form of a document as a tree of maps and lists.
class KeljWriter
{
public:
    KeljWriter(KelxData* document, FolderFileReplacemer* replacer, PNGPacker* packer, QVector<QVector<QSize>>* sizes)
        : doc(document), replacer(replacer), packer(packer), sizes(sizes)
    {
    }

    JsonMap build();

private:
    void addFolders(JsonMap& root);
    void addReference(JsonMap& map, const QString& folderKey, const QString& fileKey, File* file) const;
    JsonMap entityObject(Entity* entity, int index);
    JsonMap objectInfo(Entity* entity, Object* object);
    JsonList frames(Entity* entity, Object* object);
    JsonMap characterMap(const CharacterMap& map, int index);
    JsonMap animationObject(Entity* entity, Animation* animation, int index, const QVector<int>& infoIds);
    JsonMap mainlineKey(MainlineKey* key, int index);
    JsonMap objectRef(MainlineKey* key, ObjectRef* ref, int position, bool firstKey);
    JsonMap timelineObject(Timeline* timeline, const QVector<int>& infoIds, bool sound, bool event);

    KelxData* doc;
    FolderFileReplacemer* replacer;
    PNGPacker* packer;
    QVector<QVector<QSize>>* sizes;
};

void addSpin(JsonMap& map, double angle, double nextAngle)
{
    if (std::fabs(nextAngle - angle) < 0.00001)
        map.insert(QStringLiteral("spin"), 0);
    else if (clockwise(angle, nextAngle))
        map.insert(QStringLiteral("spin"), -1);
}

JsonMap KeljWriter::build()
{
    JsonMap root;
    root.insert(QStringLiteral("kelj_version"), QStringLiteral("1.0"));
    root.insert(QStringLiteral("generator"), QStringLiteral("Ostrovane Kelvane"));
    root.insert(QStringLiteral("generator_version"), doc->documentName);
    if (KelvaneSettings::pixelArtMode)
        root.insert(QStringLiteral("pixel_mode"), 1);

    doc->removeUnusedFiles();
    if (replacer)
        replacer->saveToKeljFile(root, packer);
    else
        addFolders(root);
    doc->tagManager()->writeAllTagsToJson(&root);

    JsonList entities;
    for (int e = 0; e < doc->entityCount(); ++e) {
        if (Entity* entity = doc->entity(e))
            entities.append(entityObject(entity, e));
    }
    root.insert(QStringLiteral("entity"), entities);
    return root;
}

void KeljWriter::addFolders(JsonMap& root)
{
    QVector<QString> sheets;
    for (int f = 0; f < doc->folderCount(); ++f) {
        Folder* folder = doc->folder(f);
        // Numbered whether or not the sheet is loaded, as in the XML form, so
        // that its frames keep their sheet on the next open.
        const QString sheet = folder ? folder->spriteSheetName() : QString();
        if (!sheet.isEmpty() && !sheets.contains(sheet))
            sheets.append(sheet);
    }
    if (!sheets.isEmpty()) {
        JsonList atlas;
        for (const QString& sheet : qAsConst(sheets))
            atlas.append(JsonMap{{QStringLiteral("name"), sheet}});
        root.insert(QStringLiteral("atlas"), atlas);
    }

    JsonList folders;
    for (int f = 0; f < doc->folderCount(); ++f) {
        Folder* folder = doc->folder(f);
        if (!folder)
            continue;
        JsonMap object;
        object.insert(QStringLiteral("id"), f);
        const QString stored = folder->name(false);
        if (stored != QLatin1String(".") && stored != QLatin1String("/")) {
            const QString sheet = folder->spriteSheetName();
            if (sheet.isEmpty()) {
                object.insert(QStringLiteral("name"), folder->name(true));
            } else {
                // "<sheet>" holds the sheet's top frames, "<sheet>/run" those under run/.
                QString inside = stored.mid(stored.lastIndexOf(QLatin1Char('>')) + 1);
                while (inside.startsWith(QLatin1Char('/')))
                    inside.remove(0, 1);
                object.insert(QStringLiteral("name"), inside);
                object.insert(QStringLiteral("atlas"), sheets.indexOf(sheet));
            }
        }
        const QVector<QSize>* sizeList =
            sizes && f < sizes->size() && !sizes->at(f).isEmpty() ? &sizes->at(f) : nullptr;
        JsonList files;
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file)
                continue;
            JsonMap entry;
            entry.insert(QStringLiteral("id"), i);
            entry.insert(QStringLiteral("name"), FolderFileReplacemer::writtenFileName(file->fileName(false)));
            if (!file->isImage()) {
                entry.insert(QStringLiteral("type"), file->typeString());
            } else {
                const QSize size = sizeList && i < sizeList->size() ? sizeList->at(i) : file->pixmap().size();
                entry.insert(QStringLiteral("width"), size.width());
                entry.insert(QStringLiteral("height"), size.height());
                entry.insert(QStringLiteral("pivot_x"), number(file->defaultPivotX()));
                entry.insert(QStringLiteral("pivot_y"), number(1.0 - file->defaultPivotY()));
            }
            files.append(entry);
        }
        object.insert(QStringLiteral("file"), files);
        folders.append(object);
    }
    root.insert(QStringLiteral("folder"), folders);
}

void KeljWriter::addReference(JsonMap& map, const QString& folderKey, const QString& fileKey, File* file) const
{
    int folderNumber = -1;
    int fileNumber = -1;
    if (replacer) {
        const FoldFileAdd added = replacer->getNewFile(file->address());
        folderNumber = added.folderIndex;
        fileNumber = added.fileIndex;
    } else {
        Folder* folder = file->parentFolder();
        folderNumber = folder ? folder->row() : -1;
        fileNumber = file->row();
    }
    map.insert(folderKey, folderNumber);
    map.insert(fileKey, fileNumber);
}

JsonMap KeljWriter::entityObject(Entity* entity, int index)
{
    JsonMap object;
    object.insert(QStringLiteral("id"), index);
    object.insert(QStringLiteral("name"), entity->name());

    QVector<int> infoIds;
    for (int o = 0; o < entity->objectCount(); ++o) {
        Object* item = entity->object(o);
        if (item && listedInObjectInfo(item))
            infoIds.append(item->id());
    }
    JsonList infos;
    for (int id : qAsConst(infoIds)) {
        if (Object* item = entity->objectFromId(id))
            infos.append(objectInfo(entity, item));
    }
    if (!infoIds.isEmpty())
        object.insert(QStringLiteral("obj_info"), infos);

    JsonList maps;
    for (int m = 0; m < entity->charMaps().size(); ++m)
        maps.append(characterMap(entity->charMaps().at(m), m));
    object.insert(QStringLiteral("character_map"), maps);
    entity->variableDefinitions()->writeAllVariableDefsToJson(&object);

    JsonList animations;
    for (int a = 0; a < entity->animationCount(); ++a) {
        if (Animation* animation = entity->animation(a))
            animations.append(animationObject(entity, animation, a, infoIds));
    }
    object.insert(QStringLiteral("animation"), animations);
    return object;
}

JsonMap KeljWriter::objectInfo(Entity* entity, Object* object)
{
    JsonMap info;
    if (KelvaneSettings::saveObjInfoNamesUniqueToFile && object->parentEntity()) {
        info.insert(QStringLiteral("name"), object->parentEntity()->name() + QLatin1Char('_') + object->name());
        info.insert(QStringLiteral("realname"), object->name());
    } else {
        info.insert(QStringLiteral("name"), object->name());
    }
    info.insert(QStringLiteral("type"), object->objectTypeString(false));
    const DisplayInfo& state = object->defaultState().displayInfo();
    if (object->isBone() || object->isBox() || object->isSkin()) {
        info.insert(QStringLiteral("w"), number(state.width()));
        info.insert(QStringLiteral("h"), number(state.height()));
    }
    if (object->isBox() || object->isSkin()) {
        info.insert(QStringLiteral("pivot_x"), number(state.pivotX(false)));
        info.insert(QStringLiteral("pivot_y"), number(state.pivotY(false)));
    }
    if (object->isSkin()) {
        const FileInfo& image = object->defaultState().fileInfo();
        File* file = image.file(false);
        if (replacer) {
            if (file)
                addReference(info, QStringLiteral("folder"), QStringLiteral("file"), file);
        } else {
            if (Folder* folder = image.folder())
                info.insert(QStringLiteral("folder"), folder->row());
            if (file)
                info.insert(QStringLiteral("file"), file->row());
        }
        info.insert(QStringLiteral("x"), number(state.x()));
        info.insert(QStringLiteral("y"), number(state.y()));
        info.insert(QStringLiteral("angle"), number(state.angle()));
        info.insert(QStringLiteral("scale_x"), number(state.scaleX()));
        info.insert(QStringLiteral("scale_y"), number(state.scaleY()));
        info.insert(QStringLiteral("skin"), object->defaultState().skinInfo().toJson());
    }
    object->variableDefinitions()->writeAllVariableDefsToJson(&info);
    if (object->variableDefinitions()->count() > 0
        || (KelvaneSettings::saveSpriteFrameData && (object->isSkin() || object->isSprite())))
        info.insert(QStringLiteral("frames"), frames(entity, object));
    return info;
}

JsonList KeljWriter::frames(Entity* entity, Object* object)
{
    JsonList list;
    for (File* file : KelxData::objectFrameFiles(entity, object)) {
        JsonMap entry;
        addReference(entry, QStringLiteral("folder"), QStringLiteral("file"), file);
        list.append(entry);
    }
    return list;
}

JsonMap KeljWriter::characterMap(const CharacterMap& map, int index)
{
    JsonMap object;
    object.insert(QStringLiteral("id"), index);
    object.insert(QStringLiteral("name"), map.name);
    JsonList entries;
    for (const MapInstruction& instruction : map.instructions) {
        File* original = instruction.original->file(false);
        if (!original || !original->parentFolder())
            continue;
        JsonMap entry;
        addReference(entry, QStringLiteral("folder"), QStringLiteral("file"), original);
        File* replacement = instruction.replacement->file(false);
        if (replacement && replacement->parentFolder())
            addReference(entry, QStringLiteral("target_folder"), QStringLiteral("target_file"), replacement);
        entries.append(entry);
    }
    object.insert(QStringLiteral("map"), entries);
    return object;
}

JsonMap KeljWriter::animationObject(Entity* entity, Animation* animation, int index, const QVector<int>& infoIds)
{
    JsonMap object;
    object.insert(QStringLiteral("id"), index);
    object.insert(QStringLiteral("name"), animation->name());
    object.insert(QStringLiteral("length"), animation->length());
    object.insert(QStringLiteral("interval"), number(animation->snappingInterval()));
    if (animation->loopingType() == Animation::NotLooping)
        object.insert(QStringLiteral("looping"), QStringLiteral("false"));
    else if (animation->loopingType() == Animation::PingPong)
        object.insert(QStringLiteral("looping"), QStringLiteral("ping_pong"));
    if (animation->loopTo() > 0)
        object.insert(QStringLiteral("loop_to"), animation->loopTo());
    const QRect box = animation->exportBox();
    if (box.right() >= box.left() && box.bottom() >= box.top()) {
        object.insert(QStringLiteral("l"), box.left());
        object.insert(QStringLiteral("t"), box.top());
        object.insert(QStringLiteral("r"), box.right());
        object.insert(QStringLiteral("b"), box.bottom());
    }
    doc->prepareDynamicSaves(animation);

    JsonList guides;
    for (int g = 0; g < animation->guidelineCount(); ++g) {
        const GuideLine* guide = animation->guideline(g);
        if (!guide)
            continue;
        JsonMap entry;
        entry.insert(QStringLiteral("pos"), guide->position());
        if (guide->vertical())
            entry.insert(QStringLiteral("v"), 1);
        guides.append(entry);
    }
    if (!guides.isEmpty())
        object.insert(QStringLiteral("gline"), guides);

    JsonList keys;
    for (int i = 0; i < animation->mainlineKeyCount(); ++i) {
        if (MainlineKey* key = animation->mainlineKey(i))
            keys.append(mainlineKey(key, i));
    }
    object.insert(QStringLiteral("mainline"), JsonMap{{QStringLiteral("key"), keys}});

    JsonList timelines;
    JsonList soundlines;
    JsonList eventlines;
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (timeline && !timeline->isSound() && !timeline->isEvent())
            timelines.append(timelineObject(timeline, infoIds, false, false));
    }
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (timeline && timeline->isSound())
            soundlines.append(timelineObject(timeline, infoIds, true, false));
    }
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (timeline && timeline->isEvent())
            eventlines.append(timelineObject(timeline, infoIds, false, true));
    }
    object.insert(QStringLiteral("timeline"), timelines);
    if (!soundlines.isEmpty())
        object.insert(QStringLiteral("soundline"), soundlines);
    if (!eventlines.isEmpty())
        object.insert(QStringLiteral("eventline"), eventlines);
    animation->valueLines()->writeToJson(&object, entity->variableDefinitions());
    return object;
}

JsonMap KeljWriter::mainlineKey(MainlineKey* key, int index)
{
    key->updateCurrentInfo(true);
    JsonMap object;
    object.insert(QStringLiteral("id"), index);
    if (key->currentTime() != 0)
        object.insert(QStringLiteral("time"), key->currentTime());
    key->tweenInfo().writeAsAttributesToJson(&object);
    key->applyBoneSaveSortIds();
    JsonList bones;
    key->writeBones(&bones);
    object.insert(QStringLiteral("bone_ref"), bones);
    JsonList refs;
    for (int j = 0; j < key->zRefCount(); ++j) {
        if (ObjectRef* ref = key->zRef(j))
            refs.append(objectRef(key, ref, j, index == 0));
    }
    object.insert(QStringLiteral("object_ref"), refs);
    return object;
}

JsonMap KeljWriter::objectRef(MainlineKey* key, ObjectRef* ref, int position, bool firstKey)
{
    JsonMap object;
    object.insert(QStringLiteral("z_index"), QString::number(position));
    Timeline* timeline = ref->timeline();
    if (!timeline)
        return object;
    object.insert(QStringLiteral("id"), position);
    if (ref->objectType() == SkinObjectType) {
        ObjectRef* own = key->refFromId(ref->objectId(), -1);
        if (own && own != ref) {
            object.insert(QStringLiteral("skin"), own->sortId());
            object.insert(QStringLiteral("s"), ref->segmentIndex());
            return object;
        }
    }
    if (ObjectRef* parent = ref->parentBoneRef())
        object.insert(QStringLiteral("parent"), parent->sortId());
    TimelineKey* timelineKey = ref->timelineKey(false, false, false);
    if (KelvaneSettings::saveAbsoluteAnimationPoseData && firstKey && ref->objectType() == SpriteObjectType) {
        const DisplayInfo& world = ref->currentInfo();
        File* file = timelineKey ? timelineKey->fileInfo().file(false) : nullptr;
        object.insert(QStringLiteral("name"), ref->name());
        // A key without an image has no folder or file to name.
        if (file && file->parentFolder())
            addReference(object, QStringLiteral("folder"), QStringLiteral("file"), file);
        object.insert(QStringLiteral("abs_x"), number(world.x()));
        object.insert(QStringLiteral("abs_y"), number(world.y()));
        object.insert(QStringLiteral("abs_pivot_x"), number(world.pivotX(false)));
        object.insert(QStringLiteral("abs_pivot_y"), number(1.0 - world.pivotY(false)));
        object.insert(QStringLiteral("abs_angle"), number(360.0 - world.angle()));
        object.insert(QStringLiteral("abs_scale_x"), number(world.scaleX()));
        object.insert(QStringLiteral("abs_scale_y"), number(world.scaleY()));
        object.insert(QStringLiteral("abs_a"), number(world.alpha()));
    }
    object.insert(QStringLiteral("timeline"), QString::number(timeline->writeIndex()));
    if (timelineKey)
        object.insert(QStringLiteral("key"), timelineKey->dynamicSave().index());
    return object;
}

JsonMap KeljWriter::timelineObject(Timeline* timeline, const QVector<int>& infoIds, bool sound, bool event)
{
    JsonMap object;
    object.insert(QStringLiteral("id"), timeline->writeIndex());
    const int info = infoIds.indexOf(timeline->objectId());
    Object* owner = timeline->object();
    if (owner && info >= 0)
        object.insert(QStringLiteral("obj"), info);
    const QString name = timeline->name();
    if (!name.isEmpty())
        object.insert(QStringLiteral("name"), name);
    const int type = timeline->objectType();
    if (!sound && !event && type != SpriteObjectType)
        object.insert(QStringLiteral("object_type"), timeline->objectTypeString());

    JsonList keys;
    const int count = timeline->keyCount();
    for (int k = 0; k < count; ++k) {
        TimelineKey* key = timeline->key(k);
        if (!key)
            continue;
        if (event) {
            JsonMap entry;
            entry.insert(QStringLiteral("id"), k);
            if (key->time(true) != 0)
                entry.insert(QStringLiteral("time"), key->time(true));
            keys.append(entry);
            continue;
        }
        TimelineKey* next = k + 1 < count ? timeline->key(k + 1) : timeline->key(0);
        if (k == 0) {
            TimelineKey* last = timeline->key(count - 1);
            if (TimelineKey* snapshot = last ? last->dynamicSave().snapshot() : nullptr) {
                JsonMap entry;
                entry.insert(QStringLiteral("id"), 0);
                if (snapshot->storedTime() != 0)
                    entry.insert(QStringLiteral("time"), snapshot->storedTime());
                TimelineKey* second = next ? next : key;
                addSpin(entry, key->displayInfo().angle(), second->displayInfo().angle());
                snapshot->writeJsonInfo(entry, type, replacer);
                keys.append(entry);
            }
        }
        TimelineKey* snapshot = key->dynamicSave().snapshot();
        JsonMap entry;
        entry.insert(QStringLiteral("id"), key->dynamicSave().index());
        if (key->time(true) != 0)
            entry.insert(QStringLiteral("time"), key->time(true));
        key->tweenInfo().writeAsAttributesToJson(&entry);
        if (!sound && !key->isInstant()) {
            TimelineKey* following = snapshot ? snapshot : next;
            if (following)
                addSpin(entry, key->displayInfo().angle(), following->displayInfo().angle());
        }
        key->writeJsonInfo(entry, replacer);
        keys.append(entry);
        if (snapshot && k + 1 < count && next) {
            JsonMap extra;
            extra.insert(QStringLiteral("id"), key->dynamicSave().index() + 1);
            if (snapshot->storedTime() != 0)
                extra.insert(QStringLiteral("time"), snapshot->storedTime());
            addSpin(extra, key->displayInfo().angle(), next->displayInfo().angle());
            snapshot->writeJsonInfo(extra, type, replacer);
            keys.append(extra);
        }
    }
    object.insert(QStringLiteral("key"), keys);
    if (owner)
        timeline->valueLines()->writeToJson(&object, owner->variableDefinitions());
    return object;
}

}

bool KelxData::saveFileAsJson(QIODevice* file, FolderFileReplacemer* replacer, PNGPacker* packer,
                              QVector<QVector<QSize>>* sizes)
{
    if (!file)
        return false;
    SuppressAutoSave suppression;
    KeljWriter writer(this, replacer, packer, sizes);
    const QByteArray text = Json::encode(writer.build()).toUtf8();
    file->write(text.constData(), text.size());
    return true;
}

bool KelxData::readDataFromKelj(QMap<QString, QVariant> root)
{
    const auto mode = root.constFind(QStringLiteral("pixel_mode"));
    bool ok = false;
    const double value = mode != root.constEnd() && mode->isValid() ? mode->toDouble(&ok) : 0.0;
    readPixelArtMode = ok && value == 1.0;
    if (window) {
        const bool pixels = readPixelArtMode;
        if (QAction* action = window->findChild<QAction*>(QStringLiteral("actionPixel_Art_Mode")))
            action->setChecked(pixels);
        KelvaneSettings::pixelArtMode = pixels;
    }

    QVector<QString> sheets;
    for (const QVariant& entry : root.value(QStringLiteral("atlas")).toList())
        sheets.append(entry.toMap().value(QStringLiteral("name")).toString());

    FileIdMap fileIdMap;
    const QVariantList folders = root.value(QStringLiteral("folder")).toList();
    for (int i = 0; i < folders.size(); ++i) {
        const QVariantMap object = folders.at(i).toMap();
        QString name = object.value(QStringLiteral("name")).toString();
        if (!projectFolder.isEmpty())
            name.remove(projectFolder);
        int slashes = 0;
        while (slashes < name.size() && name.at(slashes) == QLatin1Char('/'))
            ++slashes;
        name = name.mid(slashes);
        if (name.isEmpty())
            name = QStringLiteral(".");
        const auto atlas = object.constFind(QStringLiteral("atlas"));
        if (atlas != object.constEnd()) {
            bool ok = false;
            const double value = atlas->toDouble(&ok);
            const int position = ok && std::isfinite(value) && std::fabs(value) < 1e9 ? int(value) : 0;
            if (position >= 0 && position < sheets.size() && !sheets.at(position).isEmpty()) {
                const QString sheet = QLatin1Char('<') + sheets.at(position) + QLatin1Char('>');
                // The sheet's top frames live in the folder named by the sheet alone.
                name = name == QLatin1String(".") ? sheet : sheet + QLatin1Char('/') + name;
            }
        }
        Folder* target = folder(name);
        if (!target) {
            appendFolder(new Folder(QString(), false));
            target = folder(-1);
        }
        target->loadFromJsonMap(object, name, fileIdMap, i);
    }

    QMap<int, int> tagIdMap;
    tags.loadFromJson(root.value(QStringLiteral("tag_list")).toList(), true, &tagIdMap);

    for (const QVariant& entry : root.value(QStringLiteral("entity")).toList()) {
        appendEntity(new Entity(false), -1);
        entity(-1)->loadFromJson(entry.toMap(), fileIdMap, tagIdMap);
    }
    deleteCorruptTimelines();
    return true;
}
