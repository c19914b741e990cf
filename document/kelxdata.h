#ifndef KELXDATA_H
#define KELXDATA_H

#include <QObject>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "charmaps/palettechangecollection.h"
#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "packing/spritesheetcollection.h"
#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/tagmanager.h"
#include "variables/valuelineholder.h"

class QUndoCommand;
class QUndoStack;
class KelvaneCanvasScene;
class KelvaneFileModel;
class KelvaneWindow;
class Entity;
class Animation;
class Object;
class MainlineKey;
class Timeline;
class TimelineKey;
class ObjectRef;
class Folder;
class File;
class CharacterMap;

// The project document and root of the item tree: folders of files, entities,
// tags, palette swaps and sprite sheets.
class KelxData : public QObject, public KelvaneModelItem
{
    Q_OBJECT
public:
    // name: the version text written into saved projects; "clipboard" for a clipboard.
    explicit KelxData(QUndoStack* undoStack = nullptr, const QString& name = QString(),
                      KelvaneWindow* window = nullptr);
    ~KelxData() override;

    int kelvaneItemType() const override { return KelxDataItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    QUndoStack* undoStack() const { return undo; }
    void pushUndo(QUndoCommand* command);
    int undoCount() const;
    KelvaneCanvasScene* scene() const;
    Entity* currentEntity();
    void setCurrentEntity(const QModelIndex& index);
    void refreshScene(bool first, bool second);
    TagManager* tagManager() { return &tags; }
    SpriteSheetCollection* spriteSheetCollection() { return &spriteSheets; }
    // The clipboard's copy type; 0 without a clipboard.
    int copyType() const;
    void updateRefCurrentInfo(bool flag);
    // Empties the document for a new or opened project; the paths stay.
    void clear();

    // Project folder with "/" separators and a trailing "/", or empty.
    QString filePath() const { return projectFolder; }
    void setFilePath(const QString& folder);
    // The path relative to the project folder, "/" separators, no leading "/".
    QString validatePath(QString path, bool relative) const;
    // Cleans a project-relative path in place; false (path unchanged) when it
    // would leave the project folder.
    static bool cleanRelativePath(QString* path);
    Folder* folder(QString path) const;
    // The file whose relative name is path, in the folder named by its
    // directory part; with create, a missing one is made.
    File* file(QString path, bool create);
    QStringList fileNames(bool folderEntries, bool withDirectory, bool imagesOnly) const;

    int entityCount() const { return entities.size(); }
    int indexOfEntity(Entity* entity) const { return entities.indexOf(entity); }
    int fullAnimationCount() const;
    Entity* entity(int index) const;
    Entity* entity(const QString& name) const;
    Entity* entityFromId(int id) const;
    QVector<QString> entityNames(Entity* except) const;
    // Renames the entity to a free name and inserts it at 0 ... count (-1 the
    // end); any other index leaves it with the caller.
    void appendEntity(Entity* entity, int index);
    void appendEmptyEntity();
    Entity* removeEntity(int index);
    void deleteEntity(int index);
    void clearEntities();

    int folderCount() const { return folders.size(); }
    int indexOfFolder(Folder* folder) const { return folders.indexOf(folder); }
    Folder* folder(int index) const;
    Folder* folderFromId(int id) const;
    void appendFolder(Folder* folder);
    void removeFolder(Folder* folder);
    void deleteFolder(int index);
    void clearFiles();

    File* fileFromIds(int folderId, int fileId) const;
    File* file(int folderId, int fileId) { return fileFromIds(folderId, fileId); }
    File* fileFromIndexes(int folderIndex, int fileIndex) const;
    Animation* animationFromNumericIndexes(int entityIndex, int animationIndex) const;
    Object* objectFromNumericIndexes(int entityIndex, int objectIndex) const;
    MainlineKey* mainlineKeyFromNumericIndexes(int entityIndex, int animationIndex, int keyIndex) const;
    Timeline* timelineFromNumericIndexes(int entityIndex, int animationIndex, int timelineIndex) const;
    TimelineKey* keyFromNumericIndexes(int entityIndex, int animationIndex, int timelineIndex, int keyIndex) const;
    Animation* animationFromNames(const QString& entityName, const QString& animationName) const;

    Entity* entityFromAddress(QVector<int> path);
    Animation* animationFromAddress(QVector<int> path);
    Object* objectFromAddress(QVector<int> path);
    MainlineKey* mainlineKeyFromAddress(QVector<int> path);
    Timeline* timelineFromAddress(QVector<int> path);
    TimelineKey* keyFromAddress(QVector<int> path);
    ObjectRef* refFromAddress(QVector<int> path);
    File* fileFromAddress(QVector<int> path);

    // Deletes the files whose image is gone and that nothing uses (and folders
    // left empty); reloads used files that are gone.
    void removeUnusedFiles();
    void attemptMissingImageResolution();
    // Reloads every image; safe against re-entry and against the document
    // changing while the event loop runs.
    void refreshAllPixmaps();
    void replaceFileReferences(Address oldFile, Address newFile, bool undoable);
    void setFileFlattenedSorts();

    void clearActiveCharMaps();
    void applyCharMap(CharacterMap& map);
    // Recolours the palette-indexed image files; other files keep their pictures.
    void applyPaletteSwaps(QStringList* paletteNames, bool onlyCanvasSprites);

    void copyKeys(QVector<MainlineKey*> mainlineKeys, QVector<TimelineKey*> timelineKeys,
                  QVector<QPair<AddressWrapper, ValueLineHolder>> valueLines);

    void emitEntityAnimationStructureChanged();
    void emitBoneStructureChanged();
    void emitObjectNamesChanged();
    void emitRefreshedCharMaps();
    void emitRefreshTimelines();
    void emitRefreshVariables();
    void emitLayoutChanged();
    void emitLayoutAboutToBeChanged();
    void emitShowTimelineEditor(Entity* entity, LineId line);
    void emitShowTimelineEditor(Object* object, LineId line);
    void emitShowTimelineEditor(Animation* animation, LineTimeId lineAndTime);
    void emitShowTimelineEditor(Timeline* timeline, LineTimeId lineAndTime);

    KelvaneWindow* window;
    PaletteChangeCollection paletteChanges;
    SpriteSheetCollection spriteSheets;
    QString projectFileName;
    QString documentName;
    KelvaneFileModel* fileModel = nullptr;
    // The clipboard document, owned; null while there is none.
    KelxData* clipboard = nullptr;
    QPersistentModelIndex currentEntityIndex;

    // After the file's default pivot changed: pushes, inside the caller's
    // macro, a transform change for every sprite key that follows that
    // pivot, so that its image stays where it was.
    void createUndosForDefaultPivotPoints(File* file);

public slots:
    void fullRefresh();

signals:
    void showTimelineEditor(Entity* ent, LineId id);
    void showTimelineEditor(Object* obj, LineId id);
    void showTimelineEditor(Animation* anim, LineTimeId timeId);
    void showTimelineEditor(Timeline* line, LineTimeId timeId);
    void refreshedCharMaps();
    void entityAnimationStructureChanged();
    void refreshTimelines();
    void boneStructureChanged();
    void objectNamesChanged();
    void refreshVariables();
    void layoutChanged();
    void layoutAboutToBeChanged();

protected:
    // Set by a clipboard document whenever it receives a copy.
    int clipboardCopyType = 0;

private:
    // Files that a timeline key or a character map names.
    QSet<File*> usedFiles();

    QUndoStack* undo;
    TagManager tags;
    QString projectFolder;
    QVector<Folder*> folders;
    QVector<Entity*> entities;
    // Grows whenever files or entities are dropped wholesale, so that work
    // that yields to the event loop can tell the project has changed.
    int clearGeneration = 0;
    bool refreshingPixmaps = false;
};

#endif
