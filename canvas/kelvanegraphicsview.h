#ifndef KELVANEGRAPHICSVIEW_H
#define KELVANEGRAPHICSVIEW_H

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPointer>

class EntityInstance;
class KelvaneCanvasScene;
class KelvaneGraphicsViewWithRulers;
class QGLWidget;
class QTimer;
class QUndoStack;
class RulerWidget;
class SecondCanvasDockWidget;
class TintEffect;

// The main editing canvas: zooms in whole per cent, pans like a drawing program and throttles
// mouse moves to the scene.
class KelvaneGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    enum { MinimumZoom = 1, MaximumZoom = 10000, MouseMoveInterval = 16 };

    explicit KelvaneGraphicsView(QWidget* parent = nullptr);
    ~KelvaneGraphicsView() override;

    KelvaneCanvasScene* scene() const;
    void setUndoStack(QUndoStack* stack);
    EntityInstance* entityInstance(int i) const;

    int zoomPercent() const { return zoom; }
    // Whether the viewport's paints draw the scene: an OpenGL viewport's once its renderer is set up.
    bool drawsScene() const;
    // While held (an open builds the scene, and every paint of it would draw all its items)
    // the viewport's paints draw none of the scene; let go, it is drawn whole once.
    void holdScene(bool hold);
    bool sceneHeld() const { return heldScene; }
    // Once let go on an OpenGL viewport, the pictures of the sprites in view go up to the
    // texture store a slice a turn, at most PreparedPerSlice of them, and only then is the scene
    // drawn: its first paint makes no texture. Slices made since the last hold, and the most
    // pictures one of them took.
    enum { PreparedPerSlice = 256, ExaminedPerSlice = 4096 };
    bool preparingScene() const { return preparing; }
    int preparedSlices() const { return slicesPrepared; }
    int largestPreparedSlice() const { return largestSlice; }
    void setZoom(QRectF rect);
    // The zoom at which rect fits the viewport, within the zoom range; the present zoom for
    // an empty or non-finite rectangle.
    int zoomForRect(QRectF rect) const;
    QRectF viewportRect(bool aligned) const;
    void scrollBy(QPointF d);
    void setIgnoreInput(bool ignore) { ignoreInput = ignore; }
    bool reparentMode() const { return false; }
    void setSmoothing(bool on);
    void setBackgroundBrush(const QBrush& brush);
    SecondCanvasDockWidget* secondView() const;

    // The zoom after one wheel event at zoom with the given delta and modifiers.
    static int wheelZoom(int zoom, int delta, Qt::KeyboardModifiers modifiers);
    // Whether an image of the visible area for the pixel-art pass may be made at this size.
    static bool pixelPassFits(QSizeF size);

    static QGLWidget* glWidge;
    // A new OpenGL viewport in the format the view draws with, so that taking it on does not
    // make its context again; made before its window shows, nothing of it waits for a paint.
    static QGLWidget* newGlViewport(QWidget* parent);

    KelvaneGraphicsViewWithRulers* rulersFrame = nullptr;
    TintEffect* tintEffect = nullptr;
    bool panning = false;
    int zoom = 100;
    QTimer* mouseMoveTimer = nullptr;
    QMouseEvent* pendingMouseMove = nullptr;
    RulerWidget* horizontalRuler = nullptr;
    RulerWidget* verticalRuler = nullptr;
    bool ignoreInput = false;
    // How far the OpenGL viewport's renderer is set up. A step at a time, each once the
    // viewport has had no request to paint for a while: the first clears it to the background
    // (the renderer makes its buffers), the next fills a small buffer of its context through a
    // painter (the paint engine compiles its programs), the next clears it through a painter
    // (the multisampled buffers), the next two draw, where the last step paints over, a clear
    // texel as pictures are drawn and a picture as the background's cache is (the renderer
    // compiles their programs for the viewport), the next fills it, and the last lets the
    // scene be drawn. A software renderer takes a few hundred milliseconds for all of it; apart,
    // the window's own frames and input go between.
    enum class GlStart { None, Cleared, Begun, Multisampled, Pictured, Backdrop, Filled, Ready };
    GlStart glStart = GlStart::None;
    QBasicTimer glStartTimer;
    // Since the last step, or the first request to paint.
    QElapsedTimer glStartClock;
    // The X server fills the OpenGL viewport with the background before it draws.
    bool serverBackground = false;
    // The marker programs are compiled a step a paint once the wait after the first drawing
    // has passed (warmPending), until every step is drawn (warmed). While pictures are on their
    // way (their decodes and uploads want the cores) the steps wait (warmHeld), and the wait
    // starts again once the last one went up.
    bool warmTimed = false;
    bool warmPending = false;
    bool warmHeld = false;
    QMetaObject::Connection warmWait;
    int warmStep = 0;
    bool warmed = false;
    // The window adopts the dock and may delete it first.
    QPointer<SecondCanvasDockWidget> secondCanvas;

signals:
    void mouseOverView(int x, int y);
    void entered();
    void zoomChanged(double zoom);
    void intZoomChanged(int zoom);

public slots:
    void setZoom(int newZoom);
    void onSelectionChanged();
    void previewZ(QString objName, int row);
    void refreshView();
    void invalidateBackground();
    void onMouseMoveFps();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                   const QStyleOptionGraphicsItem options[]) override;

protected slots:
    // An OpenGL viewport draws multisampled, so edges and lines are smoothed as the raster view's.
    void setupViewport(QWidget* widget) override;

private:
    bool heldScene = false;
    bool preparing = false;
    QBasicTimer prepareTimer;
    // The next of the scene's object items a slice looks at.
    int prepareAt = 0;
    int slicesPrepared = 0;
    int largestSlice = 0;
    // The next slice of pictures up to the texture store; the scene is drawn after the last.
    void prepareSlice();
    void endPreparing();
    void discardPendingMove();
    bool guideDragActive() const;
    void invalidateSecondView();
    // Fills the OpenGL viewport with the background: straight on the screen, or as its next frame.
    void clearGlViewport(bool onScreen);
    // With the viewport's context current: clears the bound buffer to the background.
    void clearGlBuffer();
    // The next step of the OpenGL viewport's set-up.
    void stepGlStart();
    // Whether pictures are on their way to the canvas: decoding, or going up to the OpenGL side.
    bool picturesPending() const;
    // The markers' steps begin, or wait for the pictures.
    void startWarmUp();
    void holdWarmUp();
    // After a paint: the wait starts over once no picture is pending.
    void resumeWarmUp();
};

// A mouse event with its button and buttons replaced and its positions rounded.
QMouseEvent asButton(const QMouseEvent& event, Qt::MouseButton button, Qt::MouseButtons buttons);
QMouseEvent asButton(const QMouseEvent& event, Qt::MouseButton button);

#endif
