#ifndef CONTROLPOINTEXTENDRETRACTARROW_H
#define CONTROLPOINTEXTENDRETRACTARROW_H

#include <QGraphicsPixmapItem>

class SkinTransformControls;

// The arrow that adds or removes a row of control points in every segment,
// or a column in one segment; the counts stay within 2 to 4.
class ControlPointExtendRetractArrow : public QGraphicsPixmapItem
{
public:
    enum { Type = 0x10013 };

    ControlPointExtendRetractArrow(SkinTransformControls* controls, bool add, bool rows, int segment);
    ~ControlPointExtendRetractArrow() override;

    int type() const override { return Type; }

    SkinTransformControls* controls;
    bool add;
    bool rows;
    int segment;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
