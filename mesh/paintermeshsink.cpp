/*
 * Draws mesh quads with a QPainter by filling triangles with a texture brush. A successful begin()
 * saves the painter's state and sets the brush and size that the triangles use; end() restores
 * that state, so the two must be paired.
 */
#include "mesh/paintermeshsink.h"

#include <QPainter>
#include <QPixmap>

#include "mesh/meshdrawing.h"

PainterMeshSink::PainterMeshSink(QPainter* target) : painter(target) {}

bool PainterMeshSink::begin(const QPixmap& image)
{
    if (!painter || image.isNull())
        return false;
    painter->save();
    painter->setPen(Qt::NoPen);
    // Neighbouring triangles share their edges exactly only without antialiasing.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    texture = QBrush(image);
    size = image.size();
    open = true;
    return true;
}

void PainterMeshSink::quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d)
{
    if (!open)
        return;
    // Both triangles share the diagonal from a to c.
    triangle(a, b, c);
    triangle(a, c, d);
}

void PainterMeshSink::triangle(const Vert& a, const Vert& b, const Vert& c)
{
    const double w = size.width(), h = size.height();
    QTransform map;
    if (!triangleMap(QPointF(a.u * w, a.v * h), QPointF(b.u * w, b.v * h), QPointF(c.u * w, c.v * h), a.pos(),
                     b.pos(), c.pos(), &map))
        return;
    // The brush origin is the image's top left, so this map from image pixels to canvas places the
    // texture. It must be set before setBrush(), which takes a copy.
    texture.setTransform(map);
    painter->setBrush(texture);
    const QPointF points[3] = {a.pos(), b.pos(), c.pos()};
    painter->drawConvexPolygon(points, 3);
}

void PainterMeshSink::end()
{
    // After a refused begin() nothing was saved, so there is nothing to restore.
    if (!open)
        return;
    open = false;
    texture = QBrush();
    painter->restore();
}
