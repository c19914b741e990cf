#ifndef SKINCANVAS_H
#define SKINCANVAS_H

#include <QImage>
#include <QVector>

#include "mesh/skininfo.h"
#include "support/editcanvas.h"

class SkinSatellite;
class SkinTransformControls;

// The real canvas with skinned sprites: a mesh on an image, one reference per
// segment in the mainline key at time 0, each segment under its bone.
struct SkinCanvas : EditCanvas
{
    SkinCanvas();
    explicit SkinCanvas(const QRectF& sceneRect);

    // A bone keyed at time 0 with its parent-relative transform.
    Object* addBoneAt(const QString& name, QPointF at, double angle = 0.0, Object* parent = nullptr,
                      double scale = 1.0);
    // A skin showing the image, with the mesh keyed at time 0; bones[i] (when
    // given and not null) is the bone segment i follows.
    Object* addSkin(const QString& name, const QImage& image, const SkinInfo& mesh,
                    const QVector<Object*>& bones = {});

    // An image of the given size, its left part one colour and the rest another.
    static QImage twoColours(QSize size, QColor left, QColor right, double split = 0.5);
    // A mesh of columns x rows over a rectangle, texture coordinates 0 to 1.
    static SkinInfo grid(QRectF over, int columns, int rows);

    SkinTransformControls* controls() const;
    // The mesh keyed at time 0, and the item's current one.
    SkinInfo keyedMesh(Object* skin);
    SkinInfo& shownMesh(Object* skin);
    // Selects the object's item alone with a click on it, binding the controls to it.
    void select(Object* object);
    // A scene point where a click lands on the object's item.
    QPointF clickPoint(Object* object) const;
    void doubleClick(QPointF scenePos, Qt::MouseButton button = Qt::LeftButton);
};

#endif
