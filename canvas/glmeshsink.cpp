#include "canvas/glmeshsink.h"

#include <QGLContext>
#include <QGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "canvas/gltexturestore.h"

GlMeshSink::GlMeshSink(QPainter* target, QGLWidget* glWidget, const void* who)
    : painter(target), widget(glWidget), drawer(who)
{
}

bool GlMeshSink::paintsInContext(QPainter* painter, QGLWidget* widget)
{
    if (!painter || !widget || !painter->isActive())
        return false;
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || (engine->type() != QPaintEngine::OpenGL && engine->type() != QPaintEngine::OpenGL2))
        return false;
    return widget->context() && widget->context() == QGLContext::currentContext();
}

bool GlMeshSink::paintsThroughGl(QPainter* painter, QGLWidget* widget)
{
    // A second GL surface (a framebuffer of an export) is not the widget's.
    return paintsInContext(painter, widget) && painter->device() == widget;
}

void GlMeshSink::widgetPainted(QGLWidget* widget)
{
    GlTextureStore* store = nullptr;
    if (widget && widget->context())
        store = GlTextureStore::existing(widget->context()->contextHandle());
    if (!store)
        return;
    store->paintDone();
    // The next strips of a picture on its way go up in the next paint.
    if (store->uploading())
        QTimer::singleShot(0, widget, static_cast<void (QWidget::*)()>(&QWidget::update));
}

void GlMeshSink::drawPicture(QPainter* painter, QGLWidget* widget, const QPixmap& picture, const QRectF& target,
                             const void* drawer)
{
    if (!painter || !widget || picture.isNull() || !widget->context())
        return;
    GlMeshSink sink(painter, widget, drawer);
    sink.smoothEdges = true;
    painter->beginNativePainting();
    // A frame drawn once, as an export's, has no later paint to finish the picture in.
    GlTextureStore* store = GlTextureStore::of(widget->context()->contextHandle());
    const QTransform toDevice = painter->deviceTransform();
    const Vert corner(target.left(), target.top(), 0, 0);
    const double shown = std::max(shownSide(toDevice, corner, Vert(target.right(), target.top(), 1, 0)),
                                  shownSide(toDevice, corner, Vert(target.left(), target.bottom(), 0, 1)));
    const QVector<GlTextureStore::Piece> parts =
        store ? store->pieces(picture, drawer, painter->device() != widget, shown) : QVector<GlTextureStore::Piece>();
    if (!parts.isEmpty()) {
        sink.setState();
        const double l = target.left(), r = target.right(), h = target.height();
        for (const GlTextureStore::Piece& part : parts) {
            glBindTexture(GL_TEXTURE_2D, part.id);
            sink.setFilter();
            const double t = target.top() + part.top * h, b = target.top() + part.bottom * h;
            sink.open = true;
            glBegin(GL_QUADS);
            sink.quad(Vert(l, t, 0, part.t0), Vert(r, t, 1, part.t0), Vert(r, b, 1, part.t1), Vert(l, b, 0, part.t1));
            glEnd();
            sink.open = false;
        }
        sink.resetState();
    }
    painter->endNativePainting();
}

double GlMeshSink::shownSide(const QTransform& toDevice, const Vert& a, const Vert& b)
{
    const double inPicture = std::hypot(b.u - a.u, b.v - a.v);
    if (!(inPicture > 1e-6))
        return 0.0;
    const QPointF from = toDevice.map(QPointF(a.x, a.y)), to = toDevice.map(QPointF(b.x, b.y));
    const double side = std::hypot(to.x() - from.x(), to.y() - from.y()) / inPicture;
    return std::isfinite(side) ? side : 0.0;
}

bool GlMeshSink::begin(const QPixmap& texture)
{
    if (!painter || !widget || texture.isNull())
        return false;
    // Bound after the painter hands over, on texture unit 0: the paint engine may have left
    // another unit active, whose texture the quads would not sample.
    painter->beginNativePainting();
    GlTextureStore* store = widget->context() ? GlTextureStore::of(widget->context()->contextHandle()) : nullptr;
    if (!store || !store->bind(texture, drawer)) {
        painter->endNativePainting();
        return false;
    }
    this->store = store;
    pictureKey = texture.cacheKey();
    toDevice = painter->deviceTransform();
    shown = 0.0;
    setFilter();
    setState();
    glBegin(GL_QUADS);
    open = true;
    return true;
}

void GlMeshSink::setFilter()
{
    const GLint filter = painter->testRenderHint(QPainter::SmoothPixmapTransform) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GlMeshSink::setState()
{
    glDisable(GL_DEPTH_TEST);
    // A picture's edges are smoothed by the samples of a multisampled viewport, as the painter
    // smooths its own; a mesh's are not, as the painter's mesh keeps its triangles' seams shut.
    multisampled = glIsEnabled(GL_MULTISAMPLE);
    if (smoothEdges && painter->testRenderHint(QPainter::Antialiasing))
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // The texels are premultiplied, and so is the painter's opacity that scales them.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float opacity = float(painter->opacity());
    glColor4f(opacity, opacity, opacity, opacity);
}

void GlMeshSink::resetState()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    if (multisampled)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void GlMeshSink::quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d)
{
    if (!open)
        return;
    for (const Vert* corner : {&a, &b, &c, &d}) {
        glTexCoord2f(float(corner->u), float(corner->v));
        glVertex2f(float(corner->x), float(corner->y));
    }
    if (store)
        shown = std::max({shown, shownSide(toDevice, a, b), shownSide(toDevice, b, c)});
}

void GlMeshSink::end()
{
    if (!open)
        return;
    open = false;
    glEnd();
    resetState();
    painter->endNativePainting();
    if (store)
        store->shownAt(pictureKey, shown);
}
