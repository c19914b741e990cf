#ifndef CURVEVIEW_H
#define CURVEVIEW_H

#include <QColor>
#include <QGraphicsView>

#include "model/tweeninfo.h"

class CurveEditorDialog;
class QTimer;

// The colour a + (b - a) * t per channel, alpha included, truncated.
QColor linear(const QColor& a, const QColor& b, double t);
// Where frame i of count lies in 0 ... 1; a single frame lies at 0.
double framePosition(int i, int count);
// How strongly a frame at f glows for a playhead at p: 1 on it, 0 from 0.2 away.
double frameGlow(double p, double f, bool playing);

// The plot of an easing curve: the curve, a looping playhead that previews
// it, the preview's frames and draggable control points. Scene x runs over
// the viewport's width for t from 0 to 1; scene y is a value times zoom,
// upwards on screen.
class CurveView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CurveView(QWidget* parent = nullptr);

    CurveEditorDialog* editorDialog = nullptr;

    int frameCount() const;
    int length() const;
    bool constrainCurve() const;
    bool playAnimation() const;
    TweenInfo* tweenInfo();
    const TweenInfo* tweenInfo() const;

    double yMin() const;
    double yMax() const;
    double checkedBuffer(bool noBuffer) const;
    double minimumZoom() const;
    void checkZoom();
    void setZoom(double newZoom);
    double zoomMultiplier() const { return zoom; }

    QPointF inPos() const;
    QPointF outPos() const;
    double inX() const { return inPos().x(); }
    double inY() const { return inPos().y(); }
    double outX() const { return outPos().x(); }
    double outY() const { return outPos().y(); }
    QRectF visibleRect(bool noBuffer) const;

    // The preview's progress: 0 at a sample's start, 1 at its end, above 1 in the pause.
    double progress() const;
    QTimer* sampleTimer() const { return sampleTimerPointer; }
    QTimer* scrollTimer() const { return scrollTimerPointer; }
    QTimer* pauseTimer() const { return pauseTimerPointer; }

signals:
    void zoomChecked();

public slots:
    void setAnimationPlaying(bool play);
    void setSampleLength(int ms);
    void on_sampleTimer_timeout();
    void on_scrollTimer_timeout();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restartSampleClock();

    TweenInfo ownCurve;
    double zoom = -1.0;
    double buffer = 30.0;
    int grabbedHandle = 0;
    QTimer* scrollTimerPointer = nullptr;
    QTimer* sampleTimerPointer = nullptr;
    QTimer* pauseTimerPointer = nullptr;
    // Clock::now() when the current sample started; -1 before the first.
    qint64 sampleStart = -1;
};

#endif
