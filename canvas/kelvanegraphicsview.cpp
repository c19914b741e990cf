#include "canvas/kelvanegraphicsview.h"
#include "canvas/tinteffect.h"
#include "canvas/viewgeometry.h"

#include <QCoreApplication>
#include <QGLFramebufferObject>
#include <QGLWidget>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/glmarkerwarmup.h"
#include "canvas/glmeshsink.h"
#include "canvas/gltexturestore.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/secondcanvasdockwidget.h"
#include "canvas/secondview.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/x11windowbackground.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/animation.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"

QGLWidget* KelvaneGraphicsView::glWidge = nullptr;

namespace {
// The pixel-art pass makes one image of the visible area; beyond this many pixels it is skipped.
const qreal MaximumPixelPassPixels = 4096.0 * 4096.0;
// Samples a pixel of the OpenGL viewport.
const int GlSamples = 4;
// After the first drawing of the OpenGL viewport, the wait before a paint compiles its marker
// programs.
const int GlWarmUpDelayMs = 1500;
// The least time between two steps of the OpenGL viewport's start.
const int GlStartGapMs = 20;
// The longest the requests to paint put a step of that start off.
const int GlStartLongestWaitMs = 150;
// The side of the buffer the start's painter compiles its programs on.
const int GlStartBufferSide = 16;

QColor brushColor(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? QColor(Qt::lightGray) : brush.color();
}
}

QMouseEvent asButton(const QMouseEvent& event, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(event.type(), QPointF(event.localPos().toPoint()), QPointF(event.windowPos().toPoint()),
                       QPointF(event.screenPos().toPoint()), button, buttons, event.modifiers());
}

QMouseEvent asButton(const QMouseEvent& event, Qt::MouseButton button)
{
    return asButton(event, button, button);
}

KelvaneGraphicsView::KelvaneGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setSmoothing(KelvaneSettings::canvasSmoothSampling && !KelvaneSettings::pixelArtMode);
    setCacheMode(CacheBackground);
    setOptimizationFlag(IndirectPainting, true);
    // One rectangle a paint: the items of a paint are looked up by its region, and a lookup
    // by a region of several rectangles misses items that stand partly outside the viewport.
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setScene(new KelvaneCanvasScene(this));
    mouseMoveTimer = new QTimer(this);
    mouseMoveTimer->setInterval(MouseMoveInterval);
    mouseMoveTimer->setSingleShot(true);
    connect(mouseMoveTimer, &QTimer::timeout, this, &KelvaneGraphicsView::onMouseMoveFps);
    tintEffect = new TintEffect(this);
    tintEffect->setColor(Qt::red);
    setDragMode(RubberBandDrag);
    // The window adopts the dock when there is one; otherwise the view keeps it.
    secondCanvas = new SecondCanvasDockWidget(nullptr, this);
    secondCanvas->hide();
    secondCanvas->setFloating(true);
    setBackgroundBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    scene()->skinTransformControls()->createDialog(scene());
}

KelvaneGraphicsView::~KelvaneGraphicsView()
{
    delete pendingMouseMove;
    pendingMouseMove = nullptr;
    if (secondCanvas && !secondCanvas->parent())
        delete secondCanvas;
}

SecondCanvasDockWidget* KelvaneGraphicsView::secondView() const
{
    return secondCanvas;
}

KelvaneCanvasScene* KelvaneGraphicsView::scene() const
{
    return qobject_cast<KelvaneCanvasScene*>(QGraphicsView::scene());
}

void KelvaneGraphicsView::setUndoStack(QUndoStack* stack)
{
    if (KelvaneCanvasScene* canvas = scene())
        canvas->setUndoStack(stack);
}

EntityInstance* KelvaneGraphicsView::entityInstance(int i) const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->entityInstance(i) : nullptr;
}

void KelvaneGraphicsView::setZoom(int newZoom)
{
    zoom = std::clamp(newZoom, int(MinimumZoom), int(MaximumZoom));
    setResizeAnchor(AnchorViewCenter);
    setTransform(QTransform::fromScale(zoom / 100.0, zoom / 100.0));
    emit zoomChanged(zoom / 100.0);
    if (QGraphicsScene* canvas = QGraphicsView::scene())
        canvas->invalidate(QRectF(), QGraphicsScene::AllLayers);
    if (KelvaneCanvasScene* canvas = scene())
        canvas->setZoom(zoom / 100.0);
}

void KelvaneGraphicsView::setZoom(QRectF rect)
{
    setZoom(zoomForRect(rect));
}

int KelvaneGraphicsView::zoomForRect(QRectF rect) const
{
    const double w = rect.width();
    const double h = rect.height();
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return zoom;
    const double fit = 100.0 * std::min(viewport()->width() / w, viewport()->height() / h);
    return int(std::clamp(fit, double(MinimumZoom), double(MaximumZoom)));
}

QRectF KelvaneGraphicsView::viewportRect(bool aligned) const
{
    return visibleSceneRect(this, aligned);
}

void KelvaneGraphicsView::scrollBy(QPointF d)
{
    scrollViewBy(this, d);
}

void KelvaneGraphicsView::setSmoothing(bool on)
{
    setRenderHints(on ? QPainter::Antialiasing | QPainter::SmoothPixmapTransform : QPainter::RenderHints());
}

void KelvaneGraphicsView::setBackgroundBrush(const QBrush& brush)
{
    QGraphicsView::setBackgroundBrush(brush);
    if (secondCanvas && secondCanvas->view)
        secondCanvas->view->setBackgroundBrush(brush);
    // What the server shows of the OpenGL viewport before it draws follows the background.
    if (serverBackground && glWidge && viewport() == glWidge)
        X11WindowBackground::set(glWidge->winId(), brushColor(brush), X11WindowBackground::Later);
}

int KelvaneGraphicsView::wheelZoom(int zoom, int delta, Qt::KeyboardModifiers modifiers)
{
    const double t = (zoom - 1) / 9999.0;
    const double a = 0.001 + 399.999 * t;
    double s = a + t * (400.0 - a);
    if (modifiers == Qt::ControlModifier)
        s *= 5.0;
    const double step = std::max(s, 1.0);
    const double next = delta < 0 ? zoom - step : zoom + step;
    return int(std::clamp(next, double(MinimumZoom), double(MaximumZoom)));
}

bool KelvaneGraphicsView::pixelPassFits(QSizeF size)
{
    return size.width() >= 1.0 && size.height() >= 1.0
           && size.width() * size.height() <= MaximumPixelPassPixels;
}

void KelvaneGraphicsView::invalidateBackground()
{
    resetCachedContent();
    viewport()->update();
}

void KelvaneGraphicsView::refreshView()
{
    invalidateBackground();
}

void KelvaneGraphicsView::previewZ(QString objName, int row)
{
    if (KelvaneCanvasScene* canvas = scene())
        canvas->previewZ(objName, row, false);
}

void KelvaneGraphicsView::onSelectionChanged()
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas || canvas->selectedItems().isEmpty())
        return;
    const QRectF r = KelvaneCanvasScene::certainItemsBoundingRect(canvas->selectedItems());
    setZoom(std::min(zoomForRect(r), zoom));
    ensureVisible(r, 0, 0);
}

void KelvaneGraphicsView::discardPendingMove()
{
    delete pendingMouseMove;
    pendingMouseMove = nullptr;
}

bool KelvaneGraphicsView::guideDragActive() const
{
    return rulersFrame && rulersFrame->draggingGuide;
}

void KelvaneGraphicsView::invalidateSecondView()
{
    if (secondCanvas && secondCanvas->view && secondCanvas->view->scene()) {
        secondCanvas->view->scene()->invalidate(QRectF(), QGraphicsScene::AllLayers);
        secondCanvas->view->viewport()->update();
    }
}

void KelvaneGraphicsView::onMouseMoveFps()
{
    if (!pendingMouseMove)
        return;
    if (KelvaneSettings::refreshActive(true)) {
        mouseMoveTimer->start();
        return;
    }
    QMouseEvent move(*pendingMouseMove);
    discardPendingMove();
    mouseMoveEvent(&move);
}

void KelvaneGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mouseMoveTimer->isActive() && !KelvaneSettings::refreshActive(true)) {
        if (!ignoreInput) {
            QGraphicsView::mouseMoveEvent(event);
        } else {
            if (event->buttons() & ~Qt::MouseButtons(Qt::MiddleButton))
                return;
            QMouseEvent copy = asButton(*event, Qt::LeftButton);
            QGraphicsView::mouseMoveEvent(&copy);
        }
        discardPendingMove();
        mouseMoveTimer->start();
        return;
    }
    discardPendingMove();
    if (event->buttons() == Qt::MiddleButton)
        pendingMouseMove = new QMouseEvent(asButton(*event, Qt::LeftButton));
    else
        pendingMouseMove = new QMouseEvent(*event);
    if (KelvaneSettings::refreshActive(true))
        mouseMoveTimer->start();
}

void KelvaneGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::MiddleButton) {
        setDragMode(ScrollHandDrag);
        panning = true;
        setInteractive(false);
        QMouseEvent copy = asButton(*event, Qt::LeftButton);
        QGraphicsView::mousePressEvent(&copy);
        return;
    }
    if (ignoreInput)
        return;
    QGraphicsView::mousePressEvent(event);
    setDragMode(guideDragActive() ? NoDrag : RubberBandDrag);
}

void KelvaneGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (panning) {
        panning = false;
        setInteractive(true);
        if (event->button() == Qt::MiddleButton) {
            QMouseEvent copy = asButton(*event, Qt::LeftButton, Qt::NoButton);
            QGraphicsView::mouseReleaseEvent(&copy);
        } else {
            QGraphicsView::mouseReleaseEvent(event);
        }
        setDragMode(RubberBandDrag);
        return;
    }
    if (ignoreInput && event->button() != Qt::MiddleButton)
        return;
    // The newest move the throttle held back goes first: a quick drag ends where it was let go.
    if (pendingMouseMove) {
        QMouseEvent move(*pendingMouseMove);
        discardPendingMove();
        QGraphicsView::mouseMoveEvent(&move);
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void KelvaneGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
}

void KelvaneGraphicsView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    setZoom(wheelZoom(zoom, event->angleDelta().y(), event->modifiers()));
    emit intZoomChanged(zoom);
    invalidateSecondView();
}

namespace {

// Arrow keys nudge the selection on the scene; the view never scrolls with them.
bool sendArrowKeyToScene(QGraphicsView* view, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (QGraphicsScene* canvas = view->scene())
            QCoreApplication::sendEvent(canvas, event);
        return true;
    default:
        return false;
    }
}

}

void KelvaneGraphicsView::keyPressEvent(QKeyEvent* event)
{
    if (sendArrowKeyToScene(this, event))
        return;
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            setDragMode(ScrollHandDrag);
            setInteractive(false);
        }
        break;
    case Qt::Key_P:
        if (KelvaneCanvasScene* canvas = scene()) {
            const QPoint at = mapFromGlobal(InputState::cursorPos());
            // The topmost object item: the transform box's parts above it do not count.
            ObjectGraphicsProxy* item = nullptr;
            for (QGraphicsItem* under : items(at)) {
                item = qgraphicsitem_cast<ObjectGraphicsProxy*>(under);
                if (item)
                    break;
            }
            if (item && item->isSelected() && canvas->transformBox()) {
                canvas->transformBox()->setIdentityState(item, true);
                canvas->refreshTransformBox(false);
            }
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

void KelvaneGraphicsView::keyReleaseEvent(QKeyEvent* event)
{
    if (sendArrowKeyToScene(this, event))
        return;
    switch (event->key()) {
    case Qt::Key_Space:
        if (event->isAutoRepeat())
            break;
        if (!panning) {
            setDragMode(RubberBandDrag);
            setInteractive(true);
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyReleaseEvent(event);
}

void KelvaneGraphicsView::enterEvent(QEvent* event)
{
    QGraphicsView::enterEvent(event);
    emit entered();
}

QGLWidget* KelvaneGraphicsView::newGlViewport(QWidget* parent)
{
    QGLFormat format = QGLFormat::defaultFormat();
    format.setSampleBuffers(true);
    format.setSamples(GlSamples);
    auto* gl = new QGLWidget(format, parent);
    // The context's first use sets up the renderer: slow in a software one, and done here,
    // before the window shows, rather than in its first frame.
    if (gl->isValid()) {
        gl->makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        gl->doneCurrent();
    }
    return gl;
}

bool KelvaneGraphicsView::eventFilter(QObject* watched, QEvent* event)
{
    // The window's first paint fills its OpenGL viewport, mapped with it, with the background
    // straight on the screen, whatever the viewport drew before: the window's first frame has
    // the canvas, not black until the viewport's next paint.
    if (event->type() == QEvent::Paint && watched == window()) {
        watched->removeEventFilter(this);
        if (glWidge && viewport() == glWidge && glWidge->isValid() && glWidge->isVisible()) {
            // On X the server fills it: drawing on the front buffer through a software renderer
            // sets up buffers of its own and takes a few hundred milliseconds.
            serverBackground = X11WindowBackground::set(glWidge->winId(), brushColor(backgroundBrush()),
                                                        X11WindowBackground::Now);
            if (!serverBackground) {
                clearGlViewport(true);
                glStart = GlStart::Cleared;
            }
            // The viewport's next paints draw the scene.
            glWidge->update();
        }
    }
    return QGraphicsView::eventFilter(watched, event);
}

void KelvaneGraphicsView::clearGlViewport(bool onScreen)
{
    // Made current afresh: a software renderer reads the window's size again, rather than
    // keep the size it had when last current (the start resizes the canvas many times).
    glWidge->doneCurrent();
    glWidge->makeCurrent();
    const qreal ratio = glWidge->devicePixelRatioF();
    glViewport(0, 0, qRound(glWidge->width() * ratio), qRound(glWidge->height() * ratio));
    glDisable(GL_SCISSOR_TEST);
    if (onScreen) {
        glDrawBuffer(GL_FRONT);
        clearGlBuffer();
        glFinish();
        glDrawBuffer(GL_BACK);
    } else {
        clearGlBuffer();
        glWidge->swapBuffers();
    }
}

void KelvaneGraphicsView::clearGlBuffer()
{
    const QColor back = brushColor(backgroundBrush());
    glClearColor(GLclampf(back.redF()), GLclampf(back.greenF()), GLclampf(back.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool KelvaneGraphicsView::drawsScene() const
{
    if (preparing)
        return false;
    return glStart == GlStart::Ready || !glWidge || viewport() != glWidge;
}

void KelvaneGraphicsView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == prepareTimer.timerId()) {
        prepareTimer.stop();
        prepareSlice();
        return;
    }
    if (event->timerId() != glStartTimer.timerId()) {
        QGraphicsView::timerEvent(event);
        return;
    }
    glStartTimer.stop();
    if (!glWidge || viewport() != glWidge || !glWidge->isValid() || !glWidge->isVisible()
        || !window()->updatesEnabled())
        return;
    stepGlStart();
    glStartClock.start();
    if (glStart == GlStart::Ready)
        glWidge->update();
    else
        glStartTimer.start(GlStartGapMs, this);
}

void KelvaneGraphicsView::stepGlStart()
{
    switch (glStart) {
    case GlStart::None:
        clearGlViewport(false);
        glStart = GlStart::Cleared;
        break;
    case GlStart::Cleared: {
        glWidge->makeCurrent();
        QGLFramebufferObject buffer(GlStartBufferSide, GlStartBufferSide);
        if (buffer.isValid()) {
            QPainter painter(&buffer);
            painter.fillRect(QRect(0, 0, GlStartBufferSide, GlStartBufferSide), backgroundBrush());
        }
        glStart = GlStart::Begun;
        break;
    }
    case GlStart::Begun: {
        QPainter painter(glWidge);
        painter.beginNativePainting();
        clearGlBuffer();
        painter.endNativePainting();
        glStart = GlStart::Multisampled;
        break;
    }
    case GlStart::Multisampled: {
        QPainter painter(glWidge);
        painter.setRenderHints(renderHints());
        GlMeshSink::warmUp(&painter, glWidge, QPoint(0, 0));
        glStart = GlStart::Pictured;
        break;
    }
    case GlStart::Pictured: {
        // The background's cache, an opaque picture whose sides are no powers of two, is drawn
        // first in every paint; a software renderer compiles apart for such sides.
        QPainter painter(glWidge);
        painter.setRenderHints(renderHints());
        QPixmap opaque(3, 3);
        opaque.fill(brushColor(backgroundBrush()));
        painter.drawPixmap(QPoint(0, 0), opaque);
        glStart = GlStart::Backdrop;
        break;
    }
    case GlStart::Backdrop: {
        QPainter painter(glWidge);
        painter.fillRect(glWidge->rect(), backgroundBrush());
        glStart = GlStart::Filled;
        break;
    }
    case GlStart::Filled:
    case GlStart::Ready:
        // The first scene paint comes a step after the fill, not straight after it.
        glStart = GlStart::Ready;
        break;
    }
}

void KelvaneGraphicsView::holdScene(bool hold)
{
    if (heldScene == hold)
        return;
    heldScene = hold;
    if (hold) {
        preparing = false;
        prepareTimer.stop();
        return;
    }
    // The pixel-art pass draws the sprites through an image, not their textures.
    if (glWidge && viewport() == glWidge && glWidge->isValid() && scene() && !KelvaneSettings::pixelArtMode) {
        preparing = true;
        prepareAt = 0;
        slicesPrepared = 0;
        largestSlice = 0;
        prepareTimer.start(0, this);
        return;
    }
    viewport()->update();
}

void KelvaneGraphicsView::endPreparing()
{
    preparing = false;
    prepareTimer.stop();
    viewport()->update();
}

void KelvaneGraphicsView::prepareSlice()
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas || !glWidge || viewport() != glWidge || !glWidge->isValid() || !glWidge->context()) {
        endPreparing();
        return;
    }
    glWidge->makeCurrent();
    GlTextureStore* store = GlTextureStore::of(glWidge->context()->contextHandle());
    if (!store) {
        endPreparing();
        return;
    }
    // What the paint draws: the items in view, as the view shows them.
    const QRectF shown = viewportRect(false);
    const QTransform toView = viewportTransform();
    const QList<ObjectGraphicsProxy*> proxies = canvas->objectProxies();
    int prepared = 0;
    const int last = std::min(int(proxies.size()), prepareAt + int(ExaminedPerSlice));
    while (prepareAt < last && prepared < PreparedPerSlice && !store->sliceSpent()) {
        const ObjectGraphicsProxy* item = proxies.at(prepareAt++);
        if (item->isVisible() && item->sceneBoundingRect().intersects(shown)
            && item->prepareGlPicture(glWidge, toView))
            ++prepared;
    }
    store->sliceDone();
    ++slicesPrepared;
    largestSlice = std::max(largestSlice, prepared);
    if (prepareAt >= proxies.size())
        endPreparing();
    else
        prepareTimer.start(0, this);
}

void KelvaneGraphicsView::paintEvent(QPaintEvent* event)
{
    if (heldScene) {
        // The background alone; an OpenGL viewport keeps what it shows, the server's background
        // before its first drawing.
        if (!glWidge || viewport() != glWidge) {
            QPainter painter(viewport());
            painter.fillRect(event->rect(), backgroundBrush());
        }
        return;
    }
    // An OpenGL viewport is a window of its own, painted apart from its window's frames: while
    // the window paints nothing, it paints nothing either.
    if (glWidge && viewport() == glWidge && !window()->updatesEnabled())
        return;
    // The pictures go up first; the last slice asks for the paint.
    if (preparing)
        return;
    // Until the OpenGL viewport's renderer is set up, the server's background stands in for
    // its drawing; each request to paint puts the next step of the set-up off a while more,
    // within a bound, so that paints asked without end (playback, a drag) do not hold it off.
    if (!drawsScene() && glWidge->isValid()) {
        if (!glStartClock.isValid())
            glStartClock.start();
        if (!glStartTimer.isActive() || glStartClock.elapsed() < GlStartLongestWaitMs)
            glStartTimer.start(GlStartGapMs, this);
        return;
    }
    QGraphicsView::paintEvent(event);
    if (glWidge && viewport() == glWidge) {
        GlMeshSink::widgetPainted(glWidge);
        resumeWarmUp();
        // A while after the first drawing, the marker programs are compiled a step a paint;
        // when nothing else paints, the steps ask for their own.
        if (!warmed && !warmTimed) {
            warmTimed = true;
            QTimer::singleShot(GlWarmUpDelayMs, this, &KelvaneGraphicsView::startWarmUp);
        }
    }
}

bool KelvaneGraphicsView::picturesPending() const
{
    KelvaneCanvasScene* canvas = scene();
    KelxData* document = canvas ? canvas->model() : nullptr;
    if (document && document->pictureLoader()->busy())
        return true;
    // Arrived pictures go up to the OpenGL side in the paints after.
    const QGLContext* context = glWidge ? glWidge->context() : nullptr;
    GlTextureStore* store = context ? GlTextureStore::existing(context->contextHandle()) : nullptr;
    return store && store->uploading();
}

void KelvaneGraphicsView::startWarmUp()
{
    if (warmed)
        return;
    if (picturesPending()) {
        holdWarmUp();
        return;
    }
    warmHeld = false;
    warmPending = true;
    viewport()->update();
}

void KelvaneGraphicsView::holdWarmUp()
{
    warmPending = false;
    if (warmHeld)
        return;
    warmHeld = true;
    // The paints look again; the last arrival asks for one, wherever its pictures stand.
    KelvaneCanvasScene* canvas = scene();
    if (KelxData* document = canvas ? canvas->model() : nullptr)
        warmWait = connect(document->pictureLoader(), &PictureLoader::allArrived, viewport(),
                           static_cast<void (QWidget::*)()>(&QWidget::update));
}

void KelvaneGraphicsView::resumeWarmUp()
{
    if (!warmHeld || picturesPending())
        return;
    disconnect(warmWait);
    warmHeld = false;
    QTimer::singleShot(GlWarmUpDelayMs, this, &KelvaneGraphicsView::startWarmUp);
}

void KelvaneGraphicsView::setupViewport(QWidget* widget)
{
    if (auto* gl = qobject_cast<QGLWidget*>(widget)) {
        QGLFormat format = gl->format();
        if (!format.sampleBuffers() || format.samples() < GlSamples) {
            format.setSampleBuffers(true);
            format.setSamples(GlSamples);
            // A new context may recreate the widget's window, hiding it.
            const bool hidden = gl->isHidden();
            gl->setFormat(format);
            if (!hidden)
                gl->setVisible(true);
        }
        if (glStart == GlStart::None && window() != this)
            window()->installEventFilter(this);
    }
    QGraphicsView::setupViewport(widget);
}

void KelvaneGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (QGraphicsScene* canvas = QGraphicsView::scene())
        centerOn(canvas->sceneRect().center());
}

void KelvaneGraphicsView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    invalidateSecondView();
}

void KelvaneGraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    const QColor back = brushColor(backgroundBrush());
    painter->save();
    painter->setPen(QPen(QBrush(QColor(255 - back.red(), 255 - back.green(), 255 - back.blue(), 255)),
                         100.0 / zoom, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRectF area = QGraphicsView::scene() ? sceneRect() : rect;
    KelvaneCanvasScene* canvas = scene();
    // The entity origin; a recentre drag moves it.
    const QPointF origin = canvas ? canvas->recenterOffset : QPointF();
    const int x = int(origin.x());
    const int y = int(origin.y());
    painter->drawLine(QLineF(x, int(area.top()), x, int(area.bottom())));
    painter->drawLine(QLineF(int(area.left()), y, int(area.right()), y));
    if (canvas && canvas->skinModeProxy) {
        painter->resetTransform();
        painter->setPen(QPen(QBrush(Qt::red), 8, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(0, 0, width() - 10, height() - 10));
    }
    painter->restore();
}

void KelvaneGraphicsView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    KelvaneCanvasScene* canvas = scene();
    if (canvas && canvas->skinModeProxy) {
        painter->save();
        painter->resetTransform();
        QFont font(painter->font().family());
        font.setPointSize(16);
        painter->setFont(font);
        painter->drawText(QRect(10, 10, width() - 20, height() - 20), Qt::AlignHCenter,
                          QStringLiteral("Skin Mode - Double click the canvas to return to Normal Mode"));
        painter->restore();
    }
    const QColor back = brushColor(backgroundBrush());
    painter->save();
    painter->setPen(QPen(QBrush(QColor(255 - back.red(), back.green(), back.blue(), 255)), 100.0 / zoom,
                         Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    int draggedIndex = -1;
    if (guideDragActive()) {
        draggedIndex = rulersFrame->draggedGuideIndex;
        const QPointF p = mapToScene(mapFromGlobal(InputState::cursorPos()));
        if (rulersFrame->draggedGuideVertical)
            painter->drawLine(QLineF(int(p.x()), int(rect.top()), int(p.x()), int(rect.bottom())));
        else
            painter->drawLine(QLineF(int(rect.left()), int(p.y()), int(rect.right()), int(p.y())));
    }
    EntityInstance* instance = entityInstance(-1);
    Animation* animation = instance ? instance->animation() : nullptr;
    if (KelvaneSettings::drawGuidelines && animation) {
        for (int i = 0; i < animation->guidelineCount(); ++i) {
            if (i == draggedIndex)
                continue;
            const GuideLine* guide = animation->guideline(i);
            const int at = guide->position();
            if (guide->vertical())
                painter->drawLine(QLineF(at, int(rect.top()), at, int(rect.bottom())));
            else
                painter->drawLine(QLineF(int(rect.left()), at, int(rect.right()), at));
        }
    }
    painter->restore();
}

void KelvaneGraphicsView::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                                    const QStyleOptionGraphicsItem options[])
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas) {
        QGraphicsView::drawItems(painter, numItems, items, options);
        return;
    }
    canvas->offscreen = false;
    canvas->pixelPass = false;
    const bool spritesShown = canvas->showSprites;
    const QRectF r = viewportRect(true);
    const QSize size(int(r.width()), int(r.height()));
    if (KelvaneSettings::pixelArtMode && canvas->zoom() >= 1.0 && pixelPassFits(size)) {
        canvas->pixelPass = true;
        SecondView* second = secondCanvas ? secondCanvas->view : nullptr;
        if (second)
            second->suspended = true;
        canvas->offscreen = true;
        drawThroughImage(painter, canvas, r);
        if (second)
            second->suspended = false;
        // The sprites are in the image; drawing them again would double semi-transparent ones.
        canvas->showSprites = false;
    }
    canvas->offscreen = false;
    canvas->pixelPass = false;
    // A step a paint on the OpenGL viewport a while after its first drawing: the corner pixel
    // the markers are drawn on gets its background back before the items.
    if (warmPending && !warmed && picturesPending())
        holdWarmUp();
    if (warmPending && !warmed && glWidge && viewport() == glWidge && painter->device() == glWidge) {
        const QRect corner(0, 0, 1, 1);
        GlMarkerWarmUp::draw(painter, corner.topLeft(), warmStep);
        warmed = ++warmStep >= GlMarkerWarmUp::steps();
        if (!warmed)
            QTimer::singleShot(0, viewport(), static_cast<void (QWidget::*)()>(&QWidget::update));
        painter->save();
        painter->setClipRect(QRectF(mapToScene(corner).boundingRect()), Qt::IntersectClip);
        drawBackground(painter, mapToScene(corner).boundingRect());
        painter->restore();
    }
    QGraphicsView::drawItems(painter, numItems, items, options);
    canvas->showSprites = spritesShown;
}
