#ifndef MESHHANDLEITEM_H
#define MESHHANDLEITEM_H

#include <QGraphicsEllipseItem>

class ObjectGraphicsProxy;
class SkinInfo;
class SkinTransformControls;
class Vert;

// A handle of one control point of the bound sprite's mesh, on the canvas or in the
// texture-coordinate editor: it knows its point by segment, column and row, and looks
// white and larger at a segment's corners, blue elsewhere, orange while selected.
class MeshHandleItem : public QGraphicsEllipseItem
{
public:
    ~MeshHandleItem() override;

    // Points the handle at another control point, puts it in place and gives it its look.
    void setPointInfo(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment, bool corner,
                      int columnCount, int rowCount);

    Vert* vert() const;
    bool isCorner() const { return corner; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    MeshHandleItem() = default;

    // Puts the handle where its control point is.
    virtual void placeOnPoint() = 0;
    // Whether the handle shows as selected.
    virtual bool highlighted() const = 0;

    SkinInfo* mesh = nullptr;
    bool corner = false;
    int segment = 0;
    int column = 0;
    int row = 0;
    int columnCount = 0;
    int rowCount = 0;
    SkinTransformControls* controls = nullptr;
};

#endif
