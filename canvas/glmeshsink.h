#ifndef GLMESHSINK_H
#define GLMESHSINK_H

#include <QRectF>
#include <QTransform>

#include "mesh/meshsink.h"

class GlTextureStore;
class QGLWidget;
class QPainter;

// Draws quads with immediate-mode OpenGL inside the painter's native
// painting, the texture kept by the context's texture store.
class GlMeshSink : public MeshSink
{
public:
    // The drawer stands for who draws (the item): the picture it drew before is let go.
    GlMeshSink(QPainter* painter, QGLWidget* widget, const void* drawer = nullptr);

    // Whether the painter draws on the canvas's GL widget through its context.
    static bool paintsThroughGl(QPainter* painter, QGLWidget* widget);
    // Whether the painter draws through the context of the canvas's GL widget, on the widget
    // or on a framebuffer of that context.
    static bool paintsInContext(QPainter* painter, QGLWidget* widget);
    // A paint of the widget is over: its textures not drawn for long are freed.
    static void widgetPainted(QGLWidget* widget);
    // Draws the picture over the target rectangle in the painter's coordinates, as drawPixmap
    // would, through the context's texture store. Nothing is drawn until the picture has a texture.
    static void drawPicture(QPainter* painter, QGLWidget* widget, const QPixmap& picture, const QRectF& target,
                            const void* drawer);

    // With the widget's context current, between its paints: the picture drawPicture() would
    // draw over target under toDevice goes up to the texture store as that paint would take it,
    // within the store's upload time for a slice. Whether the store took it.
    static bool preparePicture(QGLWidget* widget, const QPixmap& picture, const QRectF& target,
                               const QTransform& toDevice, const void* drawer, bool smooth);

    // Draws a clear texel as drawPicture() draws a picture, over the device pixel at, so that the
    // renderer compiles its program for the painter's surface at a quiet moment rather than at
    // the first picture of a paint.
    static void warmUp(QPainter* painter, QGLWidget* widget, QPoint at);

    bool begin(const QPixmap& texture) override;
    void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) override;
    void end() override;

    // Where the raster engine puts a picture drawn over target: a picture at its own size under a
    // plain move (as the canvas shows a sprite at 100 %) lands on whole device pixels there, so
    // it does here too; any other target is drawn where it is.
    static QRectF onRasterGrid(const QTransform& toDevice, const QRectF& target, const QSizeF& pictureSize);
    // How far the texture coordinates (0 to 1) of a quad's triangle a, b, c move so that its texels
    // land where the raster engine puts them: a triangle showing its texels at their own size,
    // unturned, takes them from whole device pixels there; any other stays as it is.
    static QPointF rasterTexelShift(const QTransform& toDevice, const QSizeF& textureSize, const Vert& a,
                                    const Vert& b, const Vert& c);
    // The longest side a picture is shown at, in device pixels, judged by an edge of a quad:
    // its length on the device over its length in the picture's texture coordinates.
    static double shownSide(const QTransform& toDevice, const Vert& a, const Vert& b);

private:
    // Where drawPicture() puts the picture over target, and the longest side it shows it at.
    static QRectF placedPicture(const QTransform& toDevice, const QRectF& target, const QPixmap& picture,
                                double* shown);
    void setFilter();
    void setState();
    void resetState();

    QPainter* painter;
    QGLWidget* widget;
    const void* drawer;
    // Where the quads' picture is kept, and how long its longest side is drawn so far.
    GlTextureStore* store = nullptr;
    qint64 pictureKey = 0;
    QTransform toDevice;
    QSizeF textureSize;
    double shown = 0.0;
    bool open = false;
    bool multisampled = false;
    bool smoothEdges = false;
};

#endif
