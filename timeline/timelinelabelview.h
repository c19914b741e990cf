#ifndef TIMELINELABELVIEW_H
#define TIMELINELABELVIEW_H

#include <QGraphicsView>

class TimelineView;

// The names column beside the key rows: the row filter menu and in-place renaming.
class TimelineLabelView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TimelineLabelView(QWidget* parent = nullptr);

    TimelineView* timelineView = nullptr;

public slots:
    void openNewEventDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
};

#endif
