#include "document/kelxdata.h"

#include <QUndoStack>

#include "document/file.h"
#include "document/folder.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

KelxData::KelxData(QUndoStack* undoStack, QObject* parent) : QObject(parent), undo(undoStack)
{
    setCachedModel(this);
}

KelxData::~KelxData()
{
    clearAllLinksAndChildren();
}

void KelxData::clearAllLinksAndChildren()
{
    while (!entities.isEmpty())
        delete entities.first();
    while (!folders.isEmpty())
        delete folders.first();
}

void KelxData::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (Entity* entity = child->toEntity())
        removed = entities.removeOne(entity);
    else if (child->kelvaneItemType() == FolderItem)
        removed = folders.removeOne(static_cast<Folder*>(child));
    if (removed)
        child->setNewParentItem(nullptr);
}

int KelxData::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (Entity* entity = child->toEntity())
        return entities.indexOf(entity);
    if (child->kelvaneItemType() == FolderItem)
        return folders.indexOf(static_cast<Folder*>(const_cast<KelvaneModelItem*>(child)));
    return -1;
}

void KelxData::pushUndo(QUndoCommand* command)
{
    if (undo)
        undo->push(command);
}

KelvaneCanvasScene* KelxData::scene() const
{
    return KelvaneSettings::mainScene;
}

void KelxData::setFilePath(const QString& folder)
{
    QString path = folder;
    path.replace('\\', '/');
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    projectFolder = path;
}

Entity* KelxData::entity(int index) const
{
    return itemAt(entities, index);
}

QVector<QString> KelxData::entityNames(Entity* except) const
{
    QVector<QString> names;
    names.reserve(entities.size());
    for (Entity* entity : entities) {
        if (entity != except)
            names.append(entity->name());
    }
    return names;
}

void KelxData::appendEntity(Entity* entity, int index)
{
    if (!entity)
        return;
    const QString wanted = entity->name().isEmpty() ? QStringLiteral("entity_000") : entity->name();
    entity->setName(uniqueName(wanted, entityNames(nullptr)));
    insertAt(entities, entity, index);
    entity->setNewParentItem(this);
}

Entity* KelxData::removeEntity(int index)
{
    Entity* entity = index >= 0 && index < entities.size() ? entities.at(index) : nullptr;
    if (entity)
        removeChildItem(entity);
    return entity;
}

Folder* KelxData::folder(int index) const
{
    return itemAt(folders, index);
}

void KelxData::appendFolder(Folder* folder)
{
    folders.append(folder);
    folder->setNewParentItem(this);
}

Entity* KelxData::entityFromAddress(QVector<int> path)
{
    if (path.isEmpty())
        return nullptr;
    for (Entity* entity : entities) {
        if (entity->id() == path.at(0))
            return entity;
    }
    return nullptr;
}

Animation* KelxData::animationFromAddress(QVector<int> path)
{
    Entity* entity = path.size() < 2 ? nullptr : entityFromAddress(path);
    return entity ? entity->animationFromId(path.at(1)) : nullptr;
}

Object* KelxData::objectFromAddress(QVector<int> path)
{
    Entity* entity = path.size() < 2 ? nullptr : entityFromAddress(path);
    return entity ? entity->objectFromId(path.at(1)) : nullptr;
}

MainlineKey* KelxData::mainlineKeyFromAddress(QVector<int> path)
{
    Animation* animation = path.size() < 3 ? nullptr : animationFromAddress(path);
    return animation ? animation->mainlineKeyFromId(path.at(2)) : nullptr;
}

Timeline* KelxData::timelineFromAddress(QVector<int> path)
{
    Animation* animation = path.size() < 3 ? nullptr : animationFromAddress(path);
    return animation ? animation->timelineFromObjectId(path.at(2)) : nullptr;
}

TimelineKey* KelxData::keyFromAddress(QVector<int> path)
{
    Timeline* timeline = path.size() < 4 ? nullptr : timelineFromAddress(path);
    return timeline ? timeline->key(path.at(3)) : nullptr;
}

ObjectRef* KelxData::refFromAddress(QVector<int> path)
{
    MainlineKey* key = path.size() < 5 ? nullptr : mainlineKeyFromAddress(path);
    return key ? key->refFromTypeAndIndex(path.at(3), path.at(4)) : nullptr;
}

Folder* KelxData::folderFromId(int id)
{
    for (Folder* folder : folders) {
        if (folder->id() == id)
            return folder;
    }
    return nullptr;
}

File* KelxData::fileFromAddress(QVector<int> path)
{
    Folder* folder = path.size() < 2 ? nullptr : folderFromId(path.at(0));
    return folder ? folder->fileFromId(path.at(1)) : nullptr;
}

void KelxData::emitEntityAnimationStructureChanged()
{
    emit entityAnimationStructureChanged();
}

void KelxData::emitRefreshVariables()
{
    emit refreshVariables();
}

void KelxData::emitObjectNamesChanged()
{
    emit objectNamesChanged();
}

void KelxData::emitRefreshTimelines()
{
    emit refreshTimelines();
}

void KelxData::emitRefreshedCharMaps()
{
    emit refreshedCharMaps();
}

void KelxData::emitShowTimelineEditor(Entity* entity, LineId line)
{
    emit showTimelineEditor(entity, line);
}

void KelxData::emitShowTimelineEditor(Object* object, LineId line)
{
    emit showTimelineEditor(object, line);
}

void KelxData::emitShowTimelineEditor(Animation* animation, LineTimeId lineAndTime)
{
    emit showTimelineEditor(animation, lineAndTime);
}

void KelxData::emitShowTimelineEditor(Timeline* timeline, LineTimeId lineAndTime)
{
    emit showTimelineEditor(timeline, lineAndTime);
}
