#include "canvas/glmeshsink.h"

#include <QGLContext>
#include <QGLWidget>
#include <QOpenGLContext>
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
    double shown = 0.0;
    const QRectF placed = placedPicture(painter->deviceTransform(), target, picture, &shown);
    const QVector<GlTextureStore::Piece> parts =
        store ? store->pieces(picture, drawer, painter->device() != widget, shown) : QVector<GlTextureStore::Piece>();
    if (!parts.isEmpty()) {
        sink.setState();
        const double l = placed.left(), r = placed.right(), h = placed.height();
        for (const GlTextureStore::Piece& part : parts) {
            glBindTexture(GL_TEXTURE_2D, part.id);
            sink.setFilter();
            const double t = placed.top() + part.top * h, b = placed.top() + part.bottom * h;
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

QRectF GlMeshSink::placedPicture(const QTransform& toDevice, const QRectF& target, const QPixmap& picture,
                                 double* shown)
{
    const QRectF placed = onRasterGrid(toDevice, target, QSizeF(picture.size()) / picture.devicePixelRatio());
    const Vert corner(placed.left(), placed.top(), 0, 0);
    *shown = std::max(shownSide(toDevice, corner, Vert(placed.right(), placed.top(), 1, 0)),
                      shownSide(toDevice, corner, Vert(placed.left(), placed.bottom(), 0, 1)));
    return placed;
}

bool GlMeshSink::preparePicture(QGLWidget* widget, const QPixmap& picture, const QRectF& target,
                                const QTransform& toDevice, const void* drawer, bool smooth)
{
    if (!widget || picture.isNull() || !widget->context()
        || QOpenGLContext::currentContext() != widget->context()->contextHandle())
        return false;
    GlTextureStore* store = GlTextureStore::of(widget->context()->contextHandle());
    if (!store)
        return false;
    double shown = 0.0;
    placedPicture(toDevice, target, picture, &shown);
    const QVector<GlTextureStore::Piece> parts = store->pieces(picture, drawer, false, shown);
    // The textures take the filter the paint draws them with: a change at their first draw
    // would cost that paint.
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    for (const GlTextureStore::Piece& part : parts) {
        glBindTexture(GL_TEXTURE_2D, part.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return !parts.isEmpty();
}

void GlMeshSink::warmUp(QPainter* painter, QGLWidget* widget, QPoint at)
{
    if (!painter || !widget || !paintsInContext(painter, widget))
        return;
    GlMeshSink sink(painter, widget);
    sink.smoothEdges = true;
    painter->beginNativePainting();
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const quint32 clear = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &clear);
    sink.setState();
    sink.setFilter();
    const QRectF pixel = painter->deviceTransform().inverted().mapRect(QRectF(at, QSizeF(1.0, 1.0)));
    sink.open = true;
    glBegin(GL_QUADS);
    sink.quad(Vert(pixel.left(), pixel.top(), 0, 0), Vert(pixel.right(), pixel.top(), 1, 0),
              Vert(pixel.right(), pixel.bottom(), 1, 1), Vert(pixel.left(), pixel.bottom(), 0, 1));
    glEnd();
    sink.open = false;
    sink.resetState();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
    painter->endNativePainting();
}

QRectF GlMeshSink::onRasterGrid(const QTransform& toDevice, const QRectF& target, const QSizeF& pictureSize)
{
    // Only a picture drawn at its own size under a plain move: the raster engine copies it to the
    // nearest whole pixel (rounding halves up), where a quad would sample it between pixels.
    if (toDevice.type() > QTransform::TxTranslate || target.size() != pictureSize)
        return target;
    const QPointF corner = toDevice.map(target.topLeft());
    return target.translated(qRound(corner.x()) - corner.x(), qRound(corner.y()) - corner.y());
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
    textureSize = QSizeF(texture.size());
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

QPointF GlMeshSink::rasterTexelShift(const QTransform& toDevice, const QSizeF& textureSize, const Vert& a,
                                      const Vert& b, const Vert& c)
{
    const double w = textureSize.width(), h = textureSize.height();
    if (!(w > 0.0) || !(h > 0.0))
        return QPointF();
    const QPointF pa = toDevice.map(a.pos()), pb = toDevice.map(b.pos()), pc = toDevice.map(c.pos());
    const QPointF ta(a.u * w, a.v * h), tb(b.u * w, b.v * h), tc(c.u * w, c.v * h);
    // The raster engine copies the texels of a triangle they fill at their own size, unturned,
    // from the nearest whole pixel: only such a triangle is moved.
    const auto same = [](const QPointF& p, const QPointF& q) {
        return std::fabs(p.x() - q.x()) <= 1e-9 * (1.0 + std::fabs(q.x()))
            && std::fabs(p.y() - q.y()) <= 1e-9 * (1.0 + std::fabs(q.y()));
    };
    if (!same(pb - pa, tb - ta) || !same(pc - pa, tc - ta) || same(pb, pa) || same(pc, pa))
        return QPointF();
    const QPointF moved = pa - ta;
    if (!std::isfinite(moved.x()) || !std::isfinite(moved.y()))
        return QPointF();
    return QPointF((moved.x() - qRound(moved.x())) / w, (moved.y() - qRound(moved.y())) / h);
}

void GlMeshSink::quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d)
{
    if (!open)
        return;
    // Texels shown at their own size sit on whole pixels, as the painter's mesh shows them.
    const QPointF shift = rasterTexelShift(toDevice, textureSize, a, b, c);
    for (const Vert* corner : {&a, &b, &c, &d}) {
        glTexCoord2f(float(corner->u + shift.x()), float(corner->v + shift.y()));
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
