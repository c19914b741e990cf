#ifndef OBJECTGRAPHICSPROXY_H
#define OBJECTGRAPHICSPROXY_H

#include <QGraphicsPixmapItem>
#include <QMap>
#include <QTime>
#include <QVarLengthArray>

#include "mesh/skininfo.h"
#include "model/address.h"
#include "model/displayinfo.h"
#include "model/entityinfo.h"
#include "model/fileinfo.h"
#include "model/kelvanemodelitem.h"
#include "model/objecttype.h"
#include "model/timelinekey.h"

class Animation;
class Entity;
class EntityInstance;
class File;
class JsonWriter;
class KelvaneCanvasScene;
class MainlineKey;
class Object;
class ObjectRef;
class SkinSatellite;
class Timeline;
class QXmlStreamWriter;

// The canvas item of one timeline object.
class QGLWidget;

class ObjectGraphicsProxy : public KelvaneModelItem, public QGraphicsPixmapItem
{
public:
    enum { Type = QGraphicsItem::UserType + 2 };

    // A free item with no instance and no timeline.
    explicit ObjectGraphicsProxy(QGraphicsItem* parent = nullptr);
    ObjectGraphicsProxy(int uniqueId, EntityInstance* instance, Timeline* timeline, int);
    ~ObjectGraphicsProxy() override;

    int kelvaneItemType() const override { return ObjectGraphicsProxyItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}
    int type() const override { return Type; }

    // Binding.
    void setToTimeline(Timeline* timeline, EntityInstance* instance);
    void applyObjectType(bool force);
    void makeBone(bool force);
    void makeBox(bool force);
    void makePoint(bool force);
    void makeSubEntity(bool force);
    void makeSkin(bool force);

    // Look-ups.
    unsigned int uniqueId() const { return static_cast<unsigned int>(idNumber); }
    EntityInstance* entityInstance() const;
    Entity* entity() const;
    Animation* animation() const;
    KelvaneCanvasScene* canvasScene() const;
    Timeline* savedLineConst() const;
    Timeline* timeline() const;
    void reindexSavedLine();
    Object* objectConst() const;
    Object* object();
    Object* object() const { return objectConst(); }
    ObjectType objectType() const;
    bool isBone() const { return objectType() == BoneObjectType; }
    bool isBox() const { return objectType() == BoxObjectType; }
    bool isPoint() const { return objectType() == PointObjectType; }
    bool isSprite(ObjectRef* reference = nullptr) const;
    bool isSubEntity(ObjectRef* reference = nullptr) const;
    bool isSkinFragment(ObjectRef* reference = nullptr) const;
    QString objectTypeName() const;
    QString name() const;
    bool defaultStateSet() const;
    TimelineKey defaultState() const;
    TimelineKey currentKey() const;
    TimelineKey* actualCurrentKey(bool exact) const;
    DisplayInfo displayInfo() const { return currentKey().displayInfo(); }
    EntityInstance* subEntityInstance() const;
    double spriteAlpha() const { return alpha; }
    void setSpriteAlpha(double value);
    bool isOnion() const { return effectColor != QColor(Qt::white); }
    bool isAnchored() const;

    // Hierarchy.
    ObjectRef* ref(bool exactKey) const;
    ObjectRef* ref(int segment, bool exactKey) const;
    ObjectRef* ref() const { return ref(false); }
    ObjectRef* refConst() const;
    ObjectGraphicsProxy* parentProxy(MainlineKey* key, bool useCache) const;
    DisplayInfo parentCurrentInfo() const;
    QList<ObjectGraphicsProxy*> childrenProxys(MainlineKey* key) const;
    bool isBoneAncestorOf(ObjectGraphicsProxy* other) const;
    void selectAnscestry();
    void selectChildren(bool recursive);
    bool hasAnscestorsInSelection() const;
    ObjectGraphicsProxy* granularParentProxy(int segment, bool exactIndex) const;
    QPointF boneTip() const;
    QPointF sceneBoneTip() const;

    // Posing.
    void refresh(DisplayInfo* parentInfo, File* pivotFile, bool, bool fromKeys, bool reloadImage,
                 Timeline* timelineSource, double value, bool inSubEntityInstance, MainlineKey* key);
    void finishRefresh(const DisplayInfo& info, bool fromKeys, const DisplayInfo& oldInfo, File* pivotFile, bool,
                       bool reloadImage, Timeline* timelineSource, double value, MainlineKey* key);
    // shownLine, when given, is the item's timeline as found already.
    void refreshToDisplayInfo(const DisplayInfo& info, bool refreshChildren, File* pivotFile, bool childFromKeys,
                              bool reloadImage, MainlineKey* key, ObjectGraphicsProxy* skipChild,
                              Timeline* shownLine = nullptr);
    void refreshChildren(bool fromKeys);
    void refreshToFileInfo(FileInfo fileInfo);
    bool setEffectColor(QColor color, bool force);
    void refreshOpacity(double inherited, bool recurse);
    void refreshSubEntity(EntityInfo* info);
    DisplayInfo mappedInfo(DisplayInfo info) const;
    DisplayInfo mappedCurrentInfo() const { return mappedInfo(currentInfo); }
    void setDefaultSkinState(bool overwrite, bool undoable);

    // Undo keys: the item's canvas state written into its timeline at the current time.
    void createUndo(bool changeFlag);
    // Keys the item (unless skipSelf) and its descendants that do not follow a changed property.
    void keyNonInheritingProxies(bool skipSelf, bool angleChanged, bool posChanged, bool scaleChanged);
    void createUndosForSelfAndDescendants();
    TimelineKey timeKeyFromCurrentInfo(bool worldSpace) const;
    // The item's current pose as a baked record; index is the object's place in the
    // baked entity's object list (-1: not in it). With a name the XML element is
    // left open for the caller to close.
    void writeProxyAsBakedZOrder(QXmlStreamWriter* writer, int index) const;
    // The same record appended to out as text; a skin's mesh elements start with
    // indent and step more per level (see TimelineKey::appendCompactXml).
    // key is the caller's, reused from record to record so that its addresses
    // are set again only when they change.
    bool appendProxyAsBakedXml(QByteArray& out, int index, TimelineKey& key, const QByteArray& indent,
                               const QByteArray& step) const;
    // The same record as JSON text at level, as TimelineKey::appendCompactJson writes it.
    void appendProxyAsBakedJson(JsonWriter& out, int index, TimelineKey& key, int level) const;
    // The current state relative to the parent item, at time 0.
    TimelineKey mappedCurrentKey() const;

    // Mouse editing: the spawn preview's shaping, and a time bone driving its sub-entity.
    void performSpawningSpatialAction(QPointF point);
    double setSubEntTimeRatioToAngle();

    // Bone inverse kinematics and aiming; targets in scene coordinates.
    bool relaxationIteration(double x, double y, bool commit, MainlineKey* key);
    bool relaxationIteration(QPointF point, bool commit, MainlineKey* key);
    bool fullIk(QPointF point, bool commit);
    void doIkWithParent(QPointF target, int extraLength, bool refreshBox, MainlineKey* key);
    void doIkWithParent(bool recurse, bool commit, bool refreshBox, MainlineKey* key);
    void setIkReversal();
    void angleBoneTowardTarget(QPointF target);
    void setAngleTemporarily(double angle);
    void angleTowardTarget(QPointF target);
    void stretchAndAngleBoneTowardTarget(QPointF target);
    void stretchBoxToTarget(QPointF target);

    // Conversion and default state.
    void convertToSkin(bool withUndo);
    void setDefaultState(bool overwrite, bool withUndo);
    void makeObjectToType(bool force);

    // Painting and hit shapes.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void basePaint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    // With the OpenGL viewport's context current: the picture paint() would draw through it goes
    // up as that paint would take it, the item seen through the view's transform. Whether there
    // was one.
    bool prepareGlPicture(QGLWidget* gl, const QTransform& viewTransform) const;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    QRectF boneRect() const;
    QList<QPointF> bonePolygon() const;
    QPainterPath segShape(int index, bool inItemCoordinates) const;
    SkinSatellite* skinSat(int index) const;
    int skinSatCount() const { return skinSatellites.size(); }
    void drawLineToParent(QPainter* painter, QColor color, double opacity);
    void drawLinesToChildren(QPainter* painter, QColor color, double opacity);

    // A picture for an image file that cannot be loaded.
    static QPixmap missingImagePixmap();

    AddressWrapper savedLine;
    mutable AddressWrapper savedRef;
    mutable AddressWrapper savedObject;
    bool refreshing = false;
    bool angleDragging = false;
    bool ikReversed = false;
    bool ikChanged = false;
    bool ikMoved = false;
    bool hidden = false;
    bool locked = false;
    ObjectType heldObjectType = NoObjectType;
    QColor effectColor = QColor(Qt::white);
    int objectId = -1;
    ObjectGraphicsProxy* forwardProxy = nullptr;
    bool inSubEntity = false;
    bool subEntityRootBone = false;
    bool subEntityTimeBone = false;
    int parentObjectId = -1;
    QString previewFilePath;
    DisplayInfo currentInfo;
    FileInfo currentFileInfo;
    EntityInfo currentEntityInfo;
    SkinInfo currentSkin;
    bool unclaimed = false;
    // True while the shown image file cannot be loaded.
    bool imageMissing = false;
    // Not empty while the item draws the placeholder of a missing image at this size.
    QSize placeholderExtent;

    static QMap<QString, bool> fetchedOnce;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void init();
    // Mouse editing steps.
    void boneParentingClick(QGraphicsSceneMouseEvent* event);
    void leftPress(QGraphicsSceneMouseEvent* event);
    void rightPress(QGraphicsSceneMouseEvent* event);
    void commitAngleDrag(QGraphicsSceneMouseEvent* event);
    void showContextMenu(QGraphicsSceneMouseEvent* event);
    bool pointerOnOtherSelected(const QPointF& scenePoint) const;
    // The transform with the item's own position and no default-pivot link.
    DisplayInfo positionedInfo() const;
    void checkFetchMore();
    void resizeSatellites();

    QList<SkinSatellite*> skinSatellites;
    int idNumber = 0;
    double alpha = 1.0;
    bool underMouse = false;
    bool imageLoaded = false;
    // Index of the parent item in the instance's list; checked by object id before use.
    mutable int savedParentProxy = -1;
    bool childrenResetPending = false;
    // The index of the stored key the last pose started from: where the stored key is looked for first.
    int poseKeyIndex = -1;
    // The key the last pose blended for this item. Kept per item, its file link mostly stays
    // on the same file from one pose to the next, so copying it costs no re-registration.
    TimelineKey poseKey;
    // The timeline the last poseFromKeys posed from, for the rest of that item's pose.
    Timeline* posedLine = nullptr;
    // The reference the instance's pose found for this item in the mainline key, its timeline,
    // and the pose round they were found in (0: none); good only in that round, while nothing
    // can delete them.
    ObjectRef* roundRef = nullptr;
    Timeline* roundLine = nullptr;
    Object* roundObject = nullptr;
    unsigned int roundRefFor = 0;
    ObjectRef* posedRef() const;
    void rememberRoundRef(ObjectRef* found, Timeline* line, Object* object);
    // objectConst(), or within a pose the object the instance found for this item.
    const Object* posedObject() const;
    // The file whose folder was last recorded for fetching.
    File* fetchedFile = nullptr;
    // Whether the extent may come from the object's default state (a bone's or a box's), as of
    // the objects' generation (0: not known) and for the object id it was found for.
    bool mayTakeExtentFromDefaults() const;
    mutable quint64 extentKindGeneration = 0;
    mutable int extentKindFor = -1;
    mutable bool extentFromDefaults = true;
    // The scene as the canvas's own kind, renewed whenever the item changes scene.
    KelvaneCanvasScene* ownCanvas = nullptr;
    // The child items, without a list allocated on every frame.
    using ChildList = QVarLengthArray<ObjectGraphicsProxy*, 16>;
    void collectChildren(MainlineKey* key, ChildList& children) const;
    friend class EntityInstance;
    // The two halves of posing one item, its children posed between them.
    // A timelineSource of another animation is blended in by value (1: none of it).
    bool poseFromKeys(DisplayInfo* parentInfo, File** pivotFile, bool fromKeys, MainlineKey* key,
                      DisplayInfo* oldInfo, Timeline* timelineSource = nullptr, double value = 1.0);
    void keepUninherited(const DisplayInfo& info, bool fromKeys, const DisplayInfo& oldInfo);
    void showPose(File* pivotFile, bool reloadImage);
    // While the instance holds the shows of a pose, the item's show waits with what it needs,
    // and the instance gives it in row order once every item is posed.
    void showOrHold(File* pivotFile, bool reloadImage);
    void showHeldPose();
    File* heldPivotFile = nullptr;
    bool showHeld = false;
    bool heldReloadImage = false;
    // The row-order pass that last reached the item, and whether it posed it.
    bool rowPassPosed = false;
    unsigned int rowPass = 0;
};

#endif
