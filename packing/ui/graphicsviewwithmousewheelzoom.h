#ifndef GRAPHICSVIEWWITHMOUSEWHEELZOOM_H
#define GRAPHICSVIEWWITHMOUSEWHEELZOOM_H

#include <QGraphicsView>

// A view that zooms with the wheel (per cent, 1 to 10000) instead of scrolling.
class GraphicsViewWithMouseWheelZoom : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicsViewWithMouseWheelZoom(QWidget* parent = nullptr);

    int zoomPercent() const { return zoom; }
    // The zoom one notch of the wheel gives from a zoom, up or down, with Control or not.
    static int zoomAfterNotch(int zoom, bool up, bool control);

public slots:
    void setZoom(int newZoom);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int zoom = 100;
};

#endif
