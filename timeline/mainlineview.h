/*
 * Holds the ruler's gesture state next to its drawing and mouse handlers. A press sets the fields,
 * moves read them and the release ends the gesture, while the view, timers and bars are reached
 * through pointers that start out null.
 */
#ifndef MAINLINEVIEW_H
#define MAINLINEVIEW_H

#include <QGraphicsView>

class EntityInstance;
class TimelineView;
class QGraphicsRectItem;
class QTimer;

// The time ruler above the key rows: ticks, labels, scrubbing, mainline key
// drags and the onion-skin ranges.
class MainlineView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MainlineView(QWidget* parent = nullptr);
    ~MainlineView() override;

    void updateOnionIndicators();
    void setOnionToX(bool before, double x);
    EntityInstance* entityInstance() const;
    bool isScrubbing() const { return scrubbing; }

    static int roundToCoolValue(int v);
    static int roundToCoolSnapValue(int v, int s);

    // The ruler's label step and tick step for the visible range.
    int labelStep(int leftX, int rightX) const;
    int tickStep(int labelStep) const;

    // Active right after a handled move; further moves are stored until it runs out.
    QTimer* moveCoalesceTimer = nullptr;
    QTimer* scrubSoundTimer = nullptr;
    TimelineView* timelineView = nullptr;
    // Set from the press on a key to the release; non-null means that moves drag keys and do not
    // scrub.
    QGraphicsItem* pressedKeyItem = nullptr;
    bool keysDragged = false;
    bool scrubbing = false;
    QGraphicsRectItem* onionBeforeBar = nullptr;
    QGraphicsRectItem* onionAfterBar = nullptr;
    bool adjustingOnionBefore = false;

public slots:
    void everyTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void handleMove(QMouseEvent* event);
    void setTime(int time);
    void visibleRange(int* leftX, int* rightX) const;

    // Owned copy of the newest move that was held back; null when there is none.
    QMouseEvent* pendingMove = nullptr;
};

#endif
