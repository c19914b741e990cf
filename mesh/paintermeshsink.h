#ifndef PAINTERMESHSINK_H
#define PAINTERMESHSINK_H

#include <QBrush>
#include <QSizeF>

#include "mesh/meshsink.h"

class QPainter;

// Draws each quad as two triangles filled with the texture, mapped affinely
// from its texture coordinates, on any painter.
class PainterMeshSink : public MeshSink
{
public:
    explicit PainterMeshSink(QPainter* painter);

    bool begin(const QPixmap& texture) override;
    void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) override;
    void end() override;

private:
    void triangle(const Vert& a, const Vert& b, const Vert& c);

    QPainter* painter;
    QBrush texture;
    QSizeF size;
    bool open = false;
};

#endif
