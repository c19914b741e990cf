#ifndef KELVANECANVASSCENE_H
#define KELVANECANVASSCENE_H

#include <QGraphicsScene>
#include <QVector>

#include "canvas/bone_2d_constraintrelaxation.h"
#include "canvas/bone_2d_constraintrelaxation_world.h"
#include "canvas/entityinstancecollection.h"
#include "canvas/selectionsave.h"

class EntityInstance;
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
    // Destroys every instance and sweeps their items.
    void reset();
    // Points every instance's items at their timelines' present rows.
    void reindexTimelinesForProxys();
    void emitRefreshAll();
    void emitRefreshedInstances(EntityInstance* instance);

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
    bool renderingImage = false;
    // Drawing flags of the views' pixel-art passes: with pixelPass set bones, boxes, points and
    // sub-entity frames skip painting; with offscreen set handles are not drawn and objects
    // paint without their selected state.
    bool pixelPass = false;
    bool offscreen = false;
    // Where the origin cross sits; moves away from (0, 0) only while a recentre drag runs.
    QPointF recenterOffset;
    void setRecenterOffset(QPointF offset);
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

    void setSkinMode(ObjectGraphicsProxy* item) { skinModeProxy = item; }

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
    // The selection as it stood before the current gesture; undo brings it back.
    SelectionSave savedSelection;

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
    // Whether the view options let the item be picked on the canvas.
    bool pickable(const ObjectGraphicsProxy* item) const;

    // The undo bracket around a canvas edit: one macro that refreshes the views once at
    // each end and brings the selection back.
    void setUndoStack(QUndoStack* stack) { undo = stack; }
    QUndoStack* undoStack() const;
    void startUndoWithSelection(const QString& text, bool skipFirstRefresh, bool resetAnimation);
    void endUndoWithSelection(bool skipFirstRefresh, bool resetAnimation, bool keyMandatoryRefs);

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

public slots:
    void on_selectionChanged();
    void onFps();
    void on_fadingStatusTimer_timeout();

signals:
    void refreshAll();
    void refreshedEntityInstance(EntityInstance* instance);
    void selectionChanged(QList<QGraphicsItem*> items);
    void repaintTimelineRects();

private:
    double fadedOpacity() const;
    // Stops the hover fade and forgets the hovered item.
    void endHover();
    // Poses the current instance at a time with no signals, onions or sounds.
    void quietPose(EntityInstance* instance, int time);

    QUndoStack* undo = nullptr;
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
};

#endif
