#ifndef KELXDATA_H
#define KELXDATA_H

#include <QObject>
#include <QString>
#include <QVector>

#include "model/kelvanemodelitem.h"
#include "packing/spritesheetcollection.h"
#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/tagmanager.h"

class QUndoCommand;
class QUndoStack;
class KelvaneCanvasScene;
class Entity;
class Animation;
class Object;
class MainlineKey;
class Timeline;
class TimelineKey;
class ObjectRef;
class Folder;
class File;

// The project document and root of the item tree.
class KelxData : public QObject, public KelvaneModelItem
{
    Q_OBJECT
public:
    explicit KelxData(QUndoStack* undoStack = nullptr, QObject* parent = nullptr);
    ~KelxData() override;

    int kelvaneItemType() const override { return KelxDataItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    QUndoStack* undoStack() const { return undo; }
    void pushUndo(QUndoCommand* command);
    KelvaneCanvasScene* scene() const;
    TagManager* tagManager() { return &tags; }
    SpriteSheetCollection* spriteSheetCollection() { return &spriteSheets; }

    QString filePath() const { return projectFolder; }
    void setFilePath(const QString& folder);

    int entityCount() const { return entities.size(); }
    Entity* entity(int index) const;
    QVector<QString> entityNames(Entity* except) const;
    void appendEntity(Entity* entity, int index);
    Entity* removeEntity(int index);

    int folderCount() const { return folders.size(); }
    Folder* folder(int index) const;
    void appendFolder(Folder* folder);

    Entity* entityFromAddress(QVector<int> path);
    Animation* animationFromAddress(QVector<int> path);
    Object* objectFromAddress(QVector<int> path);
    MainlineKey* mainlineKeyFromAddress(QVector<int> path);
    Timeline* timelineFromAddress(QVector<int> path);
    TimelineKey* keyFromAddress(QVector<int> path);
    ObjectRef* refFromAddress(QVector<int> path);
    Folder* folderFromId(int id);
    File* fileFromAddress(QVector<int> path);

    void emitEntityAnimationStructureChanged();
    void emitRefreshVariables();
    void emitObjectNamesChanged();
    void emitRefreshTimelines();
    void emitRefreshedCharMaps();
    void emitShowTimelineEditor(Entity* entity, LineId line);
    void emitShowTimelineEditor(Object* object, LineId line);
    void emitShowTimelineEditor(Animation* animation, LineTimeId lineAndTime);
    void emitShowTimelineEditor(Timeline* timeline, LineTimeId lineAndTime);

signals:
    void entityAnimationStructureChanged();
    void boneStructureChanged();
    void objectNamesChanged();
    void refreshedCharMaps();
    void refreshTimelines();
    void refreshVariables();
    void showTimelineEditor(Entity* entity, LineId line);
    void showTimelineEditor(Object* object, LineId line);
    void showTimelineEditor(Animation* animation, LineTimeId lineAndTime);
    void showTimelineEditor(Timeline* timeline, LineTimeId lineAndTime);

private:
    QUndoStack* undo;
    QString projectFolder;
    TagManager tags;
    SpriteSheetCollection spriteSheets;
    QVector<Folder*> folders;
    QVector<Entity*> entities;
};

#endif
