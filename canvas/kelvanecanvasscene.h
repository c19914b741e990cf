#ifndef KELVANECANVASSCENE_H
#define KELVANECANVASSCENE_H

#include <QGraphicsScene>
#include <QVector>

#include "canvas/entityinstancecollection.h"

class EntityInstance;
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
    // Re-poses the current instance at its time; with chooseAnimation an instance without
    // an animation is first given its entity's last one.
    void refresh(bool refreshTransformBox, bool chooseAnimation, bool proxyFlag, bool quiet);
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

    // View flags read while painting.
    bool showBones() const;
    bool showSprites() const;
    bool renderingImage = false;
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

    void setSkinMode(ObjectGraphicsProxy* item) { skinModeProxy = item; }

signals:
    void refreshAll();
    void refreshedEntityInstance(EntityInstance* instance);

private:
    KelxData* kelx = nullptr;
    TransformControlItemGroup* transformControl = nullptr;
    EntityInstanceCollection instanceCollection;
    unsigned int proxyCounter = 0;
    double zoomFactor = 1.0;

public:
    // Set by the views around their pixel-art pass.
    bool offscreen = false;
    bool pixelPass = false;
};

#endif
