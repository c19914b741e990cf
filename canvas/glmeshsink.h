#ifndef GLMESHSINK_H
#define GLMESHSINK_H

#include "mesh/meshsink.h"

class QGLWidget;
class QPainter;

// Draws quads with immediate-mode OpenGL inside the painter's native
// painting, the texture bound through the GL widget's cache.
class GlMeshSink : public MeshSink
{
public:
    GlMeshSink(QPainter* painter, QGLWidget* widget);

    // Whether the painter draws into the context of the canvas's GL widget.
    static bool paintsThroughGl(QPainter* painter, QGLWidget* widget);

    bool begin(const QPixmap& texture) override;
    void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) override;
    void end() override;

private:
    QPainter* painter;
    QGLWidget* widget;
    bool open = false;
};

#endif
