#ifndef VERT_H
#define VERT_H

#include <QPointF>
#include <QVector>

class DisplayInfo;

// p turned about the origin by angle degrees (clockwise on the y-down
// canvas), then moved by offset.
QPointF rotatePoint(QPointF p, double angle, QPointF offset);

// One control point of a mesh: a position in the frame of its bone and a
// texture coordinate (0 to 1 across and down the image, not clamped).
class Vert
{
public:
    Vert(double x = 0.0, double y = 0.0, double u = 0.0, double v = 0.0);
    Vert(QPointF pos, QPointF uv);
    // a + (b - a) * t for every field; t is not clamped.
    Vert(const Vert& a, const Vert& b, double t);
    // v carried out of the frame described by frame: scaled, turned, moved.
    Vert(const Vert& v, const DisplayInfo& frame);
    // The Bezier curve through the column's control points at t. Any number
    // of points works; an empty column gives (0, 0, 0, 0).
    Vert(const QVector<Vert>& column, double t);

    // The same for count points starting at points, without copying them.
    static Vert bezier(const Vert* points, int count, double t);

    void setX(double value) { x = value; }
    void setY(double value) { y = value; }
    void setU(double value) { u = value; }
    void setV(double value) { v = value; }
    void setXY(double newX, double newY);
    void setXY(QPointF pos);
    void setUV(double newU, double newV);
    void setUV(QPointF uv);

    QPointF pos() const { return QPointF(x, y); }
    QPointF uv() const { return QPointF(u, v); }
    Vert rotated(QPointF offset, double angle) const;

    bool operator==(const Vert& other) const;
    bool operator!=(const Vert& other) const { return !(*this == other); }

    double x;
    double y;
    double u;
    double v;
};

Q_DECLARE_TYPEINFO(Vert, Q_MOVABLE_TYPE);

#endif
