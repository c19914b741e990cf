#ifndef RULERWIDGET_H
#define RULERWIDGET_H

#include <QGraphicsView>

class KelvaneGraphicsView;
class QGraphicsLineItem;

// A ruler along the canvas: ticks on a 1-2-5 scale, numbers at the major ticks and a mark at
// the mouse. A left press starts dragging out a new guide line.
class RulerWidget : public QGraphicsView
{
    Q_OBJECT
public:
    explicit RulerWidget(QWidget* parent = nullptr);

    // v rounded up on the 1-2-5 series; 1 for values below 1.
    static int roundToCoolValue(int v);
    // The scene distance between major ticks when span scene units cover pixels pixels; 0
    // when the ruler has no length to draw on.
    static int majorInterval(int span, int pixels);

    bool isVertical = false;
    KelvaneGraphicsView* canvas = nullptr;
    QGraphicsLineItem* markerLine = nullptr;

signals:
    void dragStarted(bool isVertical);

public slots:
    void updateCursor() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Keeps the ruler's scene the size of its viewport, so scene and pixel coordinates agree.
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
};

#endif
