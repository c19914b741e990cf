#ifndef KELXDATA_H
#define KELXDATA_H

#include <QMap>
#include <QObject>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "charmaps/palettechangecollection.h"
#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/orderedkeyindex.h"
#include "packing/spritesheetcollection.h"
#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/tagmanager.h"
#include "variables/valuelineholder.h"

class QIODevice;
class QFileSystemModel;
class QJsonObject;
class JsonParts;
class QUndoCommand;
class QUndoStack;
class QWidget;
class QXmlStreamReader;
class QXmlStreamWriter;
class FolderFileReplacemer;
class PNGPacker;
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
class BakeJob;
class BakeTurns;
class ProjectSaveJob;
class PictureLoader;
struct PivotWalk;

// The project document and root of the item tree: folders of files, entities,
// tags, palette swaps and sprite sheets.
class KelxData : public QObject, public KelvaneModelItem
{
    Q_OBJECT
public:
    // name: the version text written into saved projects; "clipboard" for a clipboard;
    // window: the window showing the document, null for a document read apart.
    explicit KelxData(QUndoStack* undoStack = nullptr, const QString& name = QString(),
                      QObject* window = nullptr);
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
    Entity* currentEntity();
    void setCurrentEntity(const QModelIndex& index);
    void refreshScene(bool refreshTransformBox, bool chooseAnimation);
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
    // Keeps the look-up by id in step with a folder of this document that took a new id.
    void folderIdChanged(Folder* folder, int oldId);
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
    // Files in knownPresent are taken as present without a new look.
    void removeUnusedFiles(const QSet<File*>* knownPresent = nullptr);
    void attemptMissingImageResolution();
    // Reloads every image whose file changed since its picture was taken (on
    // the workers, as refreshPixmapToFile does) and the sound objects' sounds;
    // safe against re-entry and against the document changing while the event
    // loop runs.
    void refreshAllPixmaps();
    // Decodes the project's pictures on worker threads; made when first asked for.
    PictureLoader* pictureLoader();
    // Whether a canvas shows this document and draws its pictures as they
    // arrive; otherwise each is waited for (a batch at its end).
    bool picturesArriveLater();
    // Every picture on its way delivered: for work that reads them all.
    void waitForPictures();
    // A picture of the project that its file's header reader refused, and why.
    void noteRefusedPicture(const QString& path, const QString& reason);
    // Tells once which of the project's pictures are missing and which were
    // refused, each list apart, once the pictures asked for have arrived.
    void reportPictureProblems();
    // True while a project is read or its pictures reloaded: a document read apart
    // waits for them together at the end.
    bool gatheringPictures = false;
    void replaceFileReferences(Address oldFile, Address newFile, bool undoable);
    void setFileFlattenedSorts();

    void clearActiveCharMaps();
    void applyCharMap(CharacterMap& map);
    // Recolours the palette-indexed image files; other files keep their pictures.
    void applyPaletteSwaps(QStringList* paletteNames, bool onlyCanvasSprites);

    // Writes the project to fileName in the form its extension names (".kelx"
    // or ".kelj"), asking for a name when none is given. The file is replaced
    // only by a complete write; false when nothing was saved (cancelled,
    // unknown extension, write error, or an autosave that was abandoned).
    // An autosave leaves the document and projectFileName as they are.
    // With alsoSaveKelxWithKelj a JSON save writes the XML form beside it as
    // well; the result is the JSON file's, and a twin that cannot be written
    // is a warning through the prompts.
    bool saveFile(QString directory, QString fileName, bool legacy, bool autoSave,
                  FolderFileReplacemer* replacer = nullptr, PNGPacker* packer = nullptr,
                  QVector<QVector<QSize>>* sizes = nullptr);
    // Starts saving the project as fileName as a job of the window's loop, its
    // progress shown (see ProjectSaveJob): the timelines without keys and the
    // files nothing uses go first. With fileTable (copied), the folders and
    // files are written by it. Null, the reason on the standard error stream,
    // for a name that does not end in .kelx or .kelj.
    ProjectSaveJob* startSave(const QString& fileName, const FolderFileReplacemer* fileTable = nullptr);
    // The JSON form into an open device; false when the device took less than all of it.
    bool saveFileAsJson(QIODevice* file, FolderFileReplacemer* replacer, PNGPacker* packer,
                        QVector<QVector<QSize>>* sizes);
    void updateAutoSaveStatus(int& dots, int percent);
    // Asks through the prompts for the project file to save, starting in
    // directory: a name without ".kelx" or ".kelj" gets the extension of the
    // chosen filter, and a folder other than the project folder is warned
    // about (going back asks again in the project folder). Empty when
    // cancelled. parent is not used: the prompts place their own dialogs.
    QString getKelxKeljFileSaveWithWarningAboutDirectory(QWidget* parent, QString directory);
    // Starts writing the project as a baked file, every animation posed frame by
    // frame on the canvas: XML for a name ending in "kelxb", JSON for "keljb" (any
    // letter case); other names are refused. Asks for a name when none is given.
    // The bake runs as a job of the window's loop, its progress shown; the file is
    // replaced only when it succeeds, and how it ended is told when it ends. Null
    // (the user told why, when it was not the user's cancel) when none started.
    BakeJob* saveBakedFile(QString directory, QString fileName);
    // The baked forms into an open device, the canvas reached through the turns;
    // false when the turns stopped it or the device took less than all of it.
    bool saveBakedFileAsJson(QIODevice* file, BakeTurns* turns);
    bool writeBakedXml(QIODevice* device, BakeTurns* turns);
    // Sets the snapshot keys and save numbers of an animation's timelines,
    // keys and bone references for the writer that follows.
    void prepareDynamicSaves(Animation* animation);

    // Reads a project into this (emptied) document. On failure the error
    // line goes to the standard error stream, the document is emptied and
    // projectFileName cleared; the file itself is never written.
    bool openFile(QString fileName);
    // The two halves of openFile(): the read, which may run on another thread while the
    // document's own waits (it touches nothing but the document, the pictures' loader
    // and the program's settings), then, on the document's thread, what follows a read
    // that succeeded.
    bool readProjectFile(QString fileName);
    void finishOpening();
    // finishOpening() a short part at a time; true while there is more.
    bool finishOpeningStep();
    // The lines of the project file the last read took in.
    int readFileLines() const { return readLines; }
    // Checks the window's pixel-art menu entry as the program's mode stands.
    static void showPixelArtMode();
    // The content of a "kelvane_data" root element, the reader standing on it.
    void readDataFromKelx(QXmlStreamReader* stream);
    // Animations that parts holds are parsed from it as they are read.
    bool readDataFromKelj(QJsonObject root, JsonParts* parts);
    // Grows whenever the document is cleared.
    int generation() const { return clearGeneration; }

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
    // Deletes a timeline of the animation, announcing it before and after.
    void deleteTimelineWithItem(Animation* animation, Timeline* timeline);

    // The window showing the document, only compared with null; null for a document read apart.
    QObject* window;
    PaletteChangeCollection paletteChanges;
    SpriteSheetCollection spriteSheets;
    QString projectFileName;
    QString documentName;
    // The model of the project folder that the file view shows; not owned, null without a view.
    QFileSystemModel* fileModel = nullptr;
    // The clipboard document, owned; null while there is none.
    KelxData* clipboard = nullptr;
    QPersistentModelIndex currentEntityIndex;

    // After the file's default pivot changed: for the next sprite keys that
    // follow that pivot, from walk on, pushes on into (inside its open step) a
    // transform change so that each image stays where it was. Sees at most keys
    // keys; false once the walk is through. Every node is found again by index,
    // so the event loop may run between two calls.
    bool shiftKeysForDefaultPivot(File* file, PivotWalk& walk, int keys, QUndoStack* into);
    // The sprite keys a walk for a default pivot sees.
    int spriteKeyCount();

    // Pixel-art mode named by the last project read, set with or without a
    // window; a document without a window leaves the program's mode alone.
    bool readPixelArtMode = false;

    // Merges another project file into this one after asking: copies its
    // files into the project folder (mode 0 same paths, 1 below a folder
    // named after the file, 2 with the file's name and "_" in front of each
    // folder) and appends its entities under free names. Names that would
    // leave the project folder are refused. Not undoable: a completed merge
    // empties the undo history; an abandoned one leaves it alone.
    void importFileIntoCurrentProject(QString fileName, int mode);

    // The images an object shows in any animation, then their character-map replacements.
    static QVector<File*> objectFrameFiles(Entity* entity, Object* object);

public slots:
    void fullRefresh();
    // 1 saves into directory, 2 goes back to the project folder, 0 cancels.
    int warnAboutNonHomeDirectory(QString directory);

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

    // What the canvas shows of the document changed: it is posed again, its
    // transform box too when asked, a fresh animation chosen, images reloaded.
    void sceneChanged(bool refreshTransformBox, bool chooseAnimation, bool reloadImages, bool quiet);
    // The same, and the transform box goes back around the selection.
    void sceneAndSelectionChanged();
    // Every view of the canvas's content refreshes.
    void allViewsChanged();
    // The properties of the selected object changed.
    void objectPropertiesChanged();
    // A key of the timeline changed: its item on the current instance is posed again.
    void timelineItemChanged(Timeline* timeline);
    // The same for the item of an object, by its id.
    void objectItemChanged(int objectId);
    // Timelines or references came or went: the current instance is set to its
    // animation again, which rebuilds its items.
    void instanceStructureChanged();
    // Timelines of an animation moved: the items point at their timelines' present rows.
    void timelinesReindexed();
    // A timeline was appended to the animation (its last one).
    void timelineAppended(Animation* animation);
    // Around deleting a timeline of the animation.
    void timelineAboutToBeRemoved(Animation* animation, Timeline* timeline);
    void timelineRemoved(Animation* animation);
    // The document is about to be emptied: nothing may keep showing its entities.
    void aboutToClear();

protected:
    // Set by a clipboard document whenever it receives a copy.
    int clipboardCopyType = 0;

private:
    // Removes the object timelines without keys in every animation.
    void dropEmptyTimelines(bool withRefs);
    // Removes the timelines the readers marked as damaged.
    void deleteCorruptTimelines();
    // The folder a read "folder" entry fills: its name made relative, inside
    // its sheet when it names one (atlas -1: none), found or appended.
    Folder* folderForReading(QString* name, int atlas, const QVector<QString>& sheets);
    // Turns the sub-entity keys' (entity, animation) positions into addresses.
    void resolveSubEntityAddresses();
    void sortReadKeys();
    // Writes one form to fileName through the save wrapper; on failure the
    // error line goes to the standard error stream and error gets its reason.
    bool writeProjectFile(const QString& fileName, bool json, FolderFileReplacemer* replacer, PNGPacker* packer,
                          QVector<QVector<QSize>>* sizes, QString* error);
    bool autoSaveKelxFile(const QString& fileName);
    // The sheet names of the sprite-sheet folders, each once, in folder order.
    QStringList bakedSheetNames() const;
    // One object record of the baked entity, into exactly one of xml and json.
    void writeBakedObject(QXmlStreamWriter* xml, QMap<QString, QVariant>* json, Entity* entity, Object* object);
    // The program's pixel-art mode and the window's menu check.
    static void applyPixelArtMode(bool pixels);
    int readLines = 0;
    // How far finishOpeningStep() has come since the last read.
    int finishingPart = 0;
    // The files finishOpeningStep() found present so far, and where it looks next.
    QSet<File*> presentFiles;
    int presentFolder = 0;
    int presentFile = 0;
    int presentGeneration = 0;
    bool presentJudging = false;
    // Looks at the files for presence, a short slice at a time; true while there is more.
    bool judgePresentFilesStep();

    // Files that a timeline key or a character map names.
    QSet<File*> usedFiles();
    // Reloads the sound of every sound object that plays a file of the folder.
    void reloadSounds(Folder* folder);

    QUndoStack* undo;
    // Where pushUndo sends commands while set, in place of undo.
    QUndoStack* undoInto = nullptr;
    TagManager tags;
    QString projectFolder;
    QVector<Folder*> folders;
    // The first folder of each id in the list's order.
    OrderedKeyIndex<int, Folder> foldersById;
    QVector<Entity*> entities;
    // Grows whenever files or entities are dropped wholesale, so that work
    // that yields to the event loop can tell the project has changed.
    int clearGeneration = 0;
    bool refreshingPixmaps = false;
    PictureLoader* pictures = nullptr;
    // Refused pictures of the project just opened, by path, with why.
    QMap<QString, QString> refusedPictures;
    // The open's report waits for its pictures.
    bool reportOnArrival = false;
};

#endif
