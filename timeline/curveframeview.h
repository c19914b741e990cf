#ifndef CURVEFRAMEVIEW_H
#define CURVEFRAMEVIEW_H

#include <QGraphicsView>

class CurveView;
class TweenInfo;

// The frames of a tween as a column of dots spaced by the easing curve, red
// at the start to green at the end, and the preview's ball running along it.
// Mirrors the linked curve plot.
class CurveFrameView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CurveFrameView(QWidget* parent = nullptr);

    CurveView* curveView = nullptr;

    const TweenInfo* tweenInfo() const;
    double zoomMultiplier() const;
    double yMin() const;
    double yMax() const;
    int frameCount() const;
    bool playAnimation() const;
    double progress() const;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
};

#endif
