#ifndef KELVANECANVASSCENE_H
#define KELVANECANVASSCENE_H

#include <QGraphicsScene>
#include <QVector>

class EntityInstance;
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

    EntityInstance* entityInstance(int index) const;
    TransformControlItemGroup* transformBox() const { return transformControl; }
    void refresh(bool refreshTransformBox, bool, bool, bool);
    void emitRefreshAll();
    ObjectGraphicsProxy* timelineProxy(Timeline* timeline, EntityInstance* instance) const;
    ObjectGraphicsProxy* objectIdProxy(int objectId, EntityInstance* instance) const;
    ObjectGraphicsProxy* refProxy(ObjectRef* ref, EntityInstance* instance) const;

    // Set only while keys for mandatory references are created: the parent that reference answers.
    ObjectRef* parentOverrideRef = nullptr;
    ObjectRef* parentOverrideBone = nullptr;

    // The instances shown, the last one current; not owned.
    void appendEntityInstance(EntityInstance* instance);

signals:
    void refreshAll();

private:
    TransformControlItemGroup* transformControl = nullptr;
    QVector<EntityInstance*> instances;
};

#endif
