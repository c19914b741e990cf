#ifndef KELVANECANVASSCENE_H
#define KELVANECANVASSCENE_H

#include <functional>
#include <memory>
#include <vector>

#include <QGraphicsScene>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include "canvas/bone_2d_constraintrelaxation.h"
#include "canvas/bone_2d_constraintrelaxation_world.h"
#include "canvas/entityinstancecollection.h"
#include "canvas/selectionsave.h"
#include "model/displayinfo.h"

#include <QPointer>

class Animation;
class BakeTurns;
class JsonStreamWriter;
class EntityInstance;
class KelvaneGraphicsView;
class QGraphicsPixmapItem;
class QGraphicsSceneMouseEvent;
class QKeyEvent;
class QMenu;
class MainlineKey;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QTimer;
class QUndoStack;
class KelxData;
class ObjectGraphicsProxy;
class ObjectRef;
class Timeline;
class TransformControlItemGroup;
class AnimationDragSource;
class CanvasGesture;
class IdleGesture;
class SkinTransformControls;
class SpawnGesture;
class AnimationListForm;
class BoneInheritanceSelector;
class ImageStripSourceForm;
class SubEntityCanvasForm;
class Entity;
class Object;
class QGraphicsSceneDragDropEvent;
class QMimeData;
class QWidget;
class QXmlStreamWriter;
class UndoMacroGuard;
class UndoStepJob;

// The one editing canvas.
class KelvaneCanvasScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit KelvaneCanvasScene(QObject* parent = nullptr);
    ~KelvaneCanvasScene() override;

    KelxData* model() const;
    void setModel(KelxData* document) { kelx = document; }

    EntityInstance* entityInstance(int index) const;
    EntityInstanceCollection* instances() { return &instanceCollection; }
    // Appends an instance to the collection, which owns it from then on.
    EntityInstance* appendEntityInstance(EntityInstance* instance);
    TransformControlItemGroup* transformBox() const { return transformControl; }
    void refreshTransformBox(bool flag);
    // Re-poses the current instance at its time; with chooseAnimation an instance without
    // an animation is first given its entity's last one.
    void refresh(bool refreshTransformBox, bool chooseAnimation, bool proxyFlag, bool quiet);
    // The same re-pose after an edit: it plays no sound, not even a key at the posed time.
    void refreshWithoutSound(bool refreshTransformBox);
    // Destroys every instance, then deletes what items the current one still left.
    void clearEntityInstances();

    // Baking: the current instance posed at every interval step of its animation,
    // one frame record per step, the time restored with the last. objectIds is the
    // baked entity's object list, which the records index. No sound plays.
    // depth, the number of elements open around the frames, lets an indenting
    // writer's frames go to its device directly; -1 when not known. With turns,
    // each frame is posed and written through them; false when they stopped the
    // walk, the frames so far written and the time left as the last one posed.
    bool writeSceneAsBakedZOrder(QXmlStreamWriter* writer, QVector<int>* objectIds, BakeTurns* turns = nullptr,
                                 int depth = -1);
    // Writes the frames as the "frm" member of the map open in out, when there are
    // steps to walk; when stopped, the text ends inside them.
    bool writeSceneAsBakedJsonZOrder(JsonStreamWriter* out, QVector<int>* objectIds, BakeTurns* turns = nullptr);
    // Destroys every instance and sweeps their items.
    void reset();
    // Points every instance's items at their timelines' present rows.
    void reindexTimelinesForProxys();
    void emitRefreshAll();
    void emitRefreshedInstances(EntityInstance* instance);
    // While held, the canvas's poses (refresh) wait: the release runs one for all of them.
    void holdPoses(bool hold);
    bool posesHeld() const { return heldPoses.holding; }
    // While held, the poses' word to the panels waits: the release gives it once, for the
    // current instance, when a pose gave it meanwhile. True when it was given then.
    void holdRefreshedInstances(bool hold);
    bool releaseRefreshedInstances();
    bool refreshedInstancesHeld() const { return refreshedHeld; }

    // Object items of the scene, by timeline, object id, reference or scene-wide id; a null
    // instance means the current one.
    ObjectGraphicsProxy* timelineProxy(Timeline* timeline, EntityInstance* instance) const;
    ObjectGraphicsProxy* objectIdProxy(int objectId, EntityInstance* instance) const;
    ObjectGraphicsProxy* refProxy(ObjectRef* ref, EntityInstance* instance) const;
    ObjectGraphicsProxy* idProxy(unsigned int id) const;
    QList<ObjectGraphicsProxy*> objectProxies() const;

    // Ids handed to new object items; never reused.
    unsigned int nextProxyId() { return ++proxyCounter; }

    // Deletes every object item that no instance claims.
    void clearUnusedProxys();
    // Forgets every pointer to an item about to die.
    void forgetProxy(ObjectGraphicsProxy* item);

    double zoom() const { return zoomFactor; }
    void setZoom(double zoom);

    // Copies of the window's view actions (refreshViewOptions); the views' pixel-art passes
    // clear showSprites for their second drawing.
    bool showBones = true;
    bool showSprites = true;
    bool lockBones = false;
    bool lockSprites = false;
    // Set while an export draws the scene: bones and sub-entities draw no handle.
    bool renderingImage = false;
    // Drawing flags of the views' pixel-art passes: with pixelPass set bones, boxes, points and
    // sub-entity frames skip painting; with offscreen set handles are not drawn and objects
    // paint without their selected state.
    bool pixelPass = false;
    bool offscreen = false;
    // Where the origin cross sits; moves away from (0, 0) only while a recentre drag runs.
    QPointF recenterOffset;
    void setRecenterOffset(QPointF offset);
    // An object item has followed the drag under way (CanvasGesture::objectDragged).
    bool objectMoved = false;

    // Set only while keys for mandatory references are created: the parent that reference answers.
    ObjectRef* parentOverrideRef = nullptr;
    ObjectRef* parentOverrideBone = nullptr;

    // Transient items the scene points at; each is cleared when its item dies.
    ObjectGraphicsProxy* spawnPreview = nullptr;
    ObjectGraphicsProxy* dragPreview = nullptr;
    ObjectGraphicsProxy* hoveredProxy = nullptr;
    ObjectGraphicsProxy* boneParentingProxy = nullptr;
    ObjectGraphicsProxy* popupProxy = nullptr;
    ObjectGraphicsProxy* subEntityFormTarget = nullptr;
    ObjectGraphicsProxy* skinModeProxy = nullptr;
    ObjectGraphicsProxy* boneHandleProxy = nullptr;
    QVector<ObjectGraphicsProxy*> ikChain;
    // Bone inverse kinematics: the relaxation chain's joints and bones, in ikChain's order.
    QVector<Bone_2D_ConstraintRelaxation_World> ikJoints;
    QVector<Bone_2D_ConstraintRelaxation> ikBones;
    // Re-solves every anchored bone of the current instance toward its anchor, keying with commit.
    void doAnchoredIk(bool commit, MainlineKey* key);

    // Mesh mode for the item (null leaves it): only then can mesh handles be selected.
    void setSkinMode(ObjectGraphicsProxy* item);
    // The mesh editing controls, bound to the single selected item.
    SkinTransformControls* skinTransformControls() { return skinControls; }

    // Selection queries. A null or missing item answers null; counts answer 0 for nothing,
    // 1 for some and 2 for all of the selected object items.
    ObjectGraphicsProxy* selectedItem(int n) const;
    QList<ObjectGraphicsProxy*> timelineProxys(QList<QGraphicsItem*> items, bool flatten) const;
    int selectedObjsHidden() const;
    int selectedObjsLocked() const;
    void selectAll();
    // Roots first, then each deeper bone level; equal depths keep their order.
    static void sortItemsAsFlattenedHeirarchy(QList<QGraphicsItem*>& items);
    // The scene rectangle around the items' shapes; (0, 0, 0, 0) for none.
    static QRectF certainItemsBoundingRect(const QList<QGraphicsItem*>& items);
    bool ignoreSelectionChanges = false;
    // The selection as it stood when the mouse gesture under way was pressed (the press may
    // change it), kept by the steps the gesture has made since; undo brings it back.
    SelectionSave savedSelection;
    // What undo of an edit that starts now brings back: during a mouse gesture the selection at
    // its press, otherwise the selection as it is.
    SelectionSave selectionBeforeEdit();
    // The press held goes elsewhere (a menu or another grab takes its release, or the window
    // loses focus): it ends, once the mouse handlers running now are done, as the release a
    // user makes where the pointer was last seen (its buttons' press points, the last
    // modifiers: a click stays a click), with no menu of its own.
    void pressTaken();

    // Hover fade: the hovered object stays opaque, the others fade to half and back.
    void startHoverFade(ObjectGraphicsProxy* item);
    void startHoverFade(const QString& objectName);
    void stopHoverFade();
    void refreshEntityInstanceOpacity(int index, bool rootsOnly);
    int hoveredObjectId = -1;
    int hoverRemaining = 0;
    bool boneTipHovered = false;

    // The fading text in the view's corner: opaque for 3 s, gone at 6 s.
    void startStatusText(const QString& text);
    QGraphicsSimpleTextItem* statusTextItem() const { return statusText; }
    bool statusFading() const;

    // Bone parenting mode (null leaves it): the other objects are faded and cannot be picked.
    void setBoneParentingMode(ObjectGraphicsProxy* bone);
    // Copies the window's view actions into the flags, then sets which items of the current
    // instance can be picked.
    void refreshViewOptions();
    // Object names of the window's view actions: the window names them, refreshViewOptions looks them up.
    static constexpr const char* ShowBonesAction = "actionShow_Bones";
    static constexpr const char* LockBonesAction = "actionLock_Bones";
    static constexpr const char* ShowSpritesAction = "actionShow_Sprites_2";
    static constexpr const char* LockSpritesAction = "actionLock_Sprites";
    // Whether the view options let the item be picked on the canvas.
    bool pickable(const ObjectGraphicsProxy* item) const;

    // The undo bracket around a canvas edit: one macro that refreshes the views once at
    // each end and brings the selection back.
    void setUndoStack(QUndoStack* stack) { undo = stack; }
    QUndoStack* undoStack() const;
    void startUndoWithSelection(const QString& text, bool skipFirstRefresh, bool resetAnimation);
    void endUndoWithSelection(bool skipFirstRefresh, bool resetAnimation, bool keyMandatoryRefs);
    // Closes the innermost step startUndoWithSelection opened, without the closing commands.
    void closeUndoStep();

    // Keys the edited items' canvas state at the current time.
    void createUndoForSprite(ObjectGraphicsProxy* proxy, bool evenIfParentSelected, bool appendFlag,
                             bool angleChanged, bool positionChanged, bool scaleChanged);
    void createUndosForSprites(QList<ObjectGraphicsProxy*> proxies, bool evenIfParentSelected, bool angleChanged,
                               bool positionChanged, bool scaleChanged);
    void createUndoForRefAndChildren(ObjectRef* ref, QVector<ObjectRef*> refs, bool evenIfParentSelected,
                                     bool appendFlag, int time);
    // Keys the references the mainline keys require (whose parent chain differs from a neighbour's).
    void createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent, ObjectRef* excluded,
                                        bool leaveSelection, QVector<MainlineKey*> keys, bool skipSelected);
    void createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent, ObjectRef* excluded,
                                        bool leaveSelection, bool skipSelected);
    void createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent, ObjectRef* excluded,
                                        bool leaveSelection, MainlineKey* key, bool skipSelected);
    void createUndoKeysForMandatoryRefs(MainlineKey* key);
    static void removeDuplicateKeyPointers(QVector<MainlineKey*>& keys);
    static void sortMainlineKeyPointers(QVector<MainlineKey*>& keys);

    // Canvas mouse and keyboard editing, one gesture at a time (canvas/gestures/).
    // The gesture under way, or the idle one between gestures.
    CanvasGesture* gesture() const;
    ObjectGraphicsProxy* skinMode() const { return skinModeProxy; }
    // The first canvas view showing the scene; null without one.
    KelvaneGraphicsView* view() const;
    // The current instance's animation; null without one.
    Animation* animation() const;
    // Set by a right press and cleared by the item that takes it: its release then opens the
    // canvas menu.
    bool rightButtonPressed = false;
    int rightClickedObjectId = -1;
    int nextPreviewIndex = 0;
    bool shiftHeld = false;
    bool showMeshWireframe = false;
    QGraphicsPixmapItem* rotateCursorItem = nullptr;
    // The undo steps a release writes: the recentring, a spawned object, a move of the selection.
    void commitRecentering(QGraphicsSceneMouseEvent* event);
    void commitNewObject(QGraphicsSceneMouseEvent* event);
    void commitMove(QGraphicsSceneMouseEvent* event);
    // The context menu of the empty canvas at a scene position; deleted when it hides.
    QMenu* showCanvasMenu(QPointF scenePos);
    // Object context menu: the canvas menu's entries and "Deselect All", over the view
    // showing the object; deleted when it hides.
    QMenu* showObjectMenu(QGraphicsView* over, QPointF scenePos);

    // Clone, delete, hide and lock of the selected objects.
    QList<QGraphicsItem*> cloneSelected();
    // Alone (no key), and from all frames, a job of the window's loop and one undo step,
    // taken back when cancelled; with a key, at once into the caller's step.
    void deleteSelectedItems(MainlineKey* key);
    void deleteSelectedItemsFromAllFrames();
    void setSelectedObjsToHidden(bool hide);
    void setSelectedObjsToLocked(bool lock);
    void lockEverything();
    void unlockEverything();
    void setBoneHandleVisible(ObjectGraphicsProxy* bone, bool nearTipTest);

    // The export box edited on the canvas while its dialog is open. The dialog follows
    // exportBoxEdited().
    enum ExportBoxDragPoint {
        TopLeftPoint,
        TopPoint,
        TopRightPoint,
        RightPoint,
        BottomRightPoint,
        BottomPoint,
        BottomLeftPoint,
        LeftPoint
    };
    QPointer<QObject> exportBoxDialog;
    QRect exportBox;
    int draggedExportBoxPoint = -1;
    QPointF exportBoxDragPoint(int point) const;
    int posIsOverExportBoxDragPoints(QPointF pos) const;
    void setDraggedExportBoxPointToPos(QPointF pos);
    void setExportBoxDragPoint(int point, QPoint pos);
    void dragExportBoxPointToPos(QPointF pos);
    void showExportBox(QObject* dialog);
    // Drag and drop onto the canvas: previews take their item index from nextPreviewIndex;
    // dragParentInfo is the transform of the bone a dragged sub-entity hangs from.
    DisplayInfo dragParentInfo;
    // The animation list's view and what it holds; an animation dragged from that view
    // becomes a sub-entity.
    void setAnimationDragSource(QWidget* view, AnimationDragSource* source);
    // Whether the animation plays the other as a sub-entity, directly or through others.
    static bool animationNests(Animation* animation, Animation* nested);

    // Smooth or pixel-exact drawing of every object item and of the first view.
    void setSmoothTransform(bool smooth);

    // Right-button pop-ups over objects: each made once per scene, on first use, and
    // kept (hidden) for the scene's life. The bone inheritance pop-up and the image
    // swap strip open 150 ms after the press, for the item the press left in popupProxy.
    SubEntityCanvasForm* subEntityForm();
    ImageStripSourceForm* imageStripForm();
    BoneInheritanceSelector* inheritanceSelector();
    void showInheritance(ObjectGraphicsProxy* item, int x, int y, QGraphicsSceneMouseEvent* event);
    void populateImageSelector(ObjectGraphicsProxy* item, int x, int y);
    static constexpr int PopupDelayMs = 150;

public slots:
    void on_selectionChanged();
    void onFps();
    void on_fadingStatusTimer_timeout();
    // Clone, delete, hide and lock of the selected objects.
    void hideSelectedObjects() { setSelectedObjsToHidden(true); }
    void showSelectedObjects() { setSelectedObjsToHidden(false); }
    void lockSelectedObjects() { setSelectedObjsToLocked(true); }
    void unlockSelectedObjects() { setSelectedObjsToLocked(false); }
    void setAllObjsVisible();
    void setAllObjsUnlocked();
    // Applies a change to the selected object items (with the menu's object) and their objects,
    // deselects them when asked, then re-poses the canvas.
    void changeSelectedObjects(bool deselect, const std::function<void(ObjectGraphicsProxy*, Object*)>& change);
    // Applies a change to every object item and its object, then re-poses the canvas.
    void forEveryObjectItem(const std::function<void(ObjectGraphicsProxy*, Object*)>& change);
    // Shows the drawing order as it would be with the object moved to the row.
    void previewZ(QString objName, int row, bool createUndoCommand = false);
    // Default pivot of the transform box's one sprite (its pivot menu).
    void setUseDefault();
    void overwriteDefault();
    // Right-button pop-ups over objects.
    void delayedPopulateInheritanceSelector();
    void delayedPopulateImageSelector();
    void fakeDestroyPersistentImageSelector();
    void fakeDestroyBoneInheritanceSelector();

signals:
    void refreshAll();
    void refreshedEntityInstance(EntityInstance* instance);
    void selectionChanged(QList<QGraphicsItem*> items);
    void repaintTimelineRects();
    // Canvas mouse editing: the object under the mouse, and the mouse leaving it.
    void hovered(QString objectName);
    void hoverOut();
    // Drag and drop: an object table drag of an object the frame already shows; the end of a drop.
    void recievedInvalidDrag();
    void newObjectDropped();
    // The export box moved under a drag; normalize on the release.
    void exportBoxEdited(bool normalize);

protected:
    // Drag and drop.
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    double fadedOpacity() const;
    // Stops the hover fade and forgets the hovered item.
    void endHover();
    // Poses the current instance at a time with no signals, onions or sounds.
    void quietPose(EntityInstance* instance, int time);
    // Drag and drop.
    ObjectGraphicsProxy* newDragPreview();
    bool makeImageOrObjectPreview(QGraphicsSceneDragDropEvent* event);
    bool makeFrameListPreview(QGraphicsSceneDragDropEvent* event);
    void enterSubEntityDrag(QGraphicsSceneDragDropEvent* event);
    bool commitImageOrObjectDrop();
    bool commitFrameListDrop();
    void commitSubEntityDrop();
    // Deletes a preview item the scene owns, forgets an instance's item, and clears dragPreview.
    void endDragPreview();
    // Puts the item at the top of its instance's z band.
    static void raiseInBand(ObjectGraphicsProxy* item, EntityInstance* instance);
    // Makes the single selected bone, if any, the parent of the reference in the key.
    void parentToSelectedBone(MainlineKey* key, ObjectRef* child, DisplayInfo* boneInfo);
    // The animation's timeline of a dropped object, added by a command when it has none yet.
    Timeline* timelineForDroppedObject(Entity* entity, Animation* animation, const QString& name);
    // Raises, parents and selects the item a drop made, then closes the drop's undo step.
    ObjectGraphicsProxy* selectDroppedItem(EntityInstance* current, Timeline* timeline, MainlineKey* key);
    // Lays the transform box around the selected items as they stand now.
    void fitBoxToSelection();
    void finishDrop();
    QPointer<QWidget> animationDragView;
    AnimationDragSource* animationDrag = nullptr;

    QUndoStack* undo = nullptr;
    // Steps opened by startUndoWithSelection and not closed yet, innermost last;
    // any left open close with the scene.
    std::vector<std::unique_ptr<UndoMacroGuard>> openUndoSteps;
    QGraphicsSimpleTextItem* statusText = nullptr;
    QGraphicsRectItem* statusBackground = nullptr;
    QTimer* statusTimer = nullptr;
    qint64 statusStart = 0;
    QTimer* hoverTimer = nullptr;
    qint64 hoverMark = 0;

    KelxData* kelx = nullptr;
    TransformControlItemGroup* transformControl = nullptr;
    EntityInstanceCollection instanceCollection;
    unsigned int proxyCounter = 0;
    double zoomFactor = 1.0;
    SkinTransformControls* skinControls = nullptr;

    // Right-button pop-ups over objects.
    void scalePopups();
    SubEntityCanvasForm* subEntityCanvasForm = nullptr;
    ImageStripSourceForm* imageStripSourceForm = nullptr;
    BoneInheritanceSelector* boneInheritanceSelector = nullptr;
    QTimer* inheritanceTimer = nullptr;
    QTimer* imageStripTimer = nullptr;
    QPoint inheritancePoint;
    QPoint imageStripPoint;

protected:
    // Canvas mouse and keyboard editing.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The views' focus and window activation end a press they take away.
    bool event(QEvent* event) override;
    // Over the items: the hovered bone's links, the re-parented bone's links, and the export
    // box's shading and resize cursor. The status text is placed before the items are drawn.
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[], const QStyleOptionGraphicsItem options[],
                   QWidget* widget) override;

private:
    // The poses asked for while held, as one: each flag any of them asked for, quiet if all were.
    struct HeldPoses
    {
        bool holding = false;
        bool asked = false;
        bool refreshTransformBox = false;
        bool chooseAnimation = false;
        bool reloadImages = false;
        bool quiet = true;
    };
    HeldPoses heldPoses;
    bool refreshedHeld = false;
    bool refreshedPending = false;
    // Deleting the selected objects at a frame: the frame's time and the objects in
    // the order they go; planned is off when there is nothing to delete them from.
    struct DeletionPlan
    {
        bool planned = false;
        int time = 0;
        QVector<int> ids;
    };
    DeletionPlan planDeletion(MainlineKey* key);
    void deleteObjectAtTime(int id, int time, bool standAlone);
    // After the objects: the selection back, the timelines reindexed, objects left with no reference gone.
    void concludeDeletion();
    // The last commands of a deletion's own undo step.
    void closeDeletionStep();
    void startDeletionJob(UndoStepJob* job);
    void jobProgress(int value, int maximum);
    QPointer<UndoStepJob> deletion;

    // A press goes to the first gesture that takes it, then its moves and its release; the
    // idle gesture has the moves between. Keys go to every gesture in turn.
    friend class CanvasGesture;
    void makeGestures();
    QVector<CanvasGesture*> gestures;
    CanvasGesture* activeGesture = nullptr;
    // A mouse button went down on the canvas and has not come up yet.
    bool pressHeld = false;
    // A press with no other button down starts a gesture: its selection is kept for undo.
    void beginPress(QGraphicsSceneMouseEvent* event);
    // For a press that ends elsewhere: its button, where each button of it went down, and the
    // pointer and modifiers of the last mouse event.
    struct ButtonDown
    {
        Qt::MouseButton button;
        QPointF scenePos;
        QPoint screenPos;
    };
    Qt::MouseButton heldButton = Qt::NoButton;
    QVector<ButtonDown> buttonsDown;
    QPointF lastPointerScenePos;
    QPoint lastPointerScreenPos;
    Qt::KeyboardModifiers lastModifiers;
    void notePointer(QGraphicsSceneMouseEvent* event);
    // Mouse handlers running now (one may wait in a dialog): a press taken meanwhile ends
    // when the last is done.
    int mouseHandlers = 0;
    bool pressEndQueued = false;
    bool pressEndWaiting = false;
    void leaveMouseHandler();
    void endTakenPress();
    IdleGesture* idleGesture = nullptr;
    SpawnGesture* spawnGesture = nullptr;

public:
    // Look-ups other panels use; a null instance means the current one, and each answers
    // null, 0 or an empty list without one.
    int entityInstanceCount() const;
    MainlineKey* mainlineKey(bool exact) const;
    MainlineKey* currentMainKey() const;
    int instTimelineProxyCount() const;
    ObjectGraphicsProxy* instTimelineProxyFromIndex(int index) const;
    QList<QGraphicsItem*> recursiveKelvaneItemList(EntityInstance* instance = nullptr,
                                                   bool framedSpritesOnly = false) const;
    // The scene rectangle around the current pose's items and those of its sub-entities.
    QRectF kelvaneItemsBoundingRect(bool framedSpritesOnly) const;
    ObjectGraphicsProxy* objectProxy(Object* object, EntityInstance* instance = nullptr) const;
    ObjectGraphicsProxy* timelineProxy(const QString& name) const;
    // Forgets that an inverse kinematics solve left items to key.
    void setNeedsUndoOff();
    // The selected objects of the shown frame onto the project's clipboard.
    void copySelectedItems();
    // Opens the animation chooser beside a sub-entity, or closes it when it is open or
    // item is null.
    void rightClickSubEntity(ObjectGraphicsProxy* item);
    AnimationListForm* animationChooser();

public slots:
    void hoverObject(QString objName);

signals:
    void refreshedEI();

private:
    AnimationListForm* animationListForm = nullptr;
};

#endif
