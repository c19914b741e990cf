#ifndef SKININFO_H
#define SKININFO_H

#include <QMap>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVariant>
#include <QVector>

#include "mesh/segment.h"
#include "mesh/vert.h"

class JsonWriter;
class QXmlStreamReader;
class QXmlStreamWriter;

// The mesh of a skin: a chain of segments, one per bone. A plain value held
// by every key of a skin's timeline; an empty one stands for no mesh.
//
// Grid indexes run segment, column, row. In the accessors -1 stands for the
// last one, and out-of-range indexes give null pointers or zero values.
// Column 0 of every segment after the first is the seam: it repeats the last
// column of the segment before it, and the vertex setters keep both equal.
class SkinInfo
{
public:
    typedef QVector<QVector<QVector<Vert> > > VertGrid;
    typedef QVector<QVector<QVector<bool> > > SelectionGrid;

    // Bounds of the readers; a mesh read beyond them is refused as a whole.
    // The vertex count includes the seam copies.
    static constexpr int MAX_READ_SEGMENTS = 256;
    static constexpr int MAX_READ_COLUMNS = 256;
    static constexpr int MAX_READ_ROWS = 256;
    static constexpr int MAX_READ_VERTS = 1 << 18;

    SkinInfo();
    // Tween: the segments both meshes have, blended at t.
    SkinInfo(const SkinInfo& a, const SkinInfo& b, double t);
    // A one-segment mesh over an image whose corners are given top left, top
    // right, bottom right, bottom left (QGraphicsItem::mapToScene of a
    // rectangle gives them in this order): a bilinear grid of columns x rows
    // with texture coordinates 0 to 1. Empty with fewer than 4 corners or
    // fewer than 2 columns or rows.
    SkinInfo(const QPolygonF& corners, int columns, int rows);

    int segXSize(int segment) const;
    int segYSize(int segment) const;

    // These hand out pointers into this mesh's own, unshared data; they stay
    // valid until the mesh is resized or copied.
    Vert* vert(int segment, int column, int row);
    QVector<Vert>* vertColumn(int segment, int column);

    double vertX(int segment, int column, int row) const;
    double vertY(int segment, int column, int row) const;
    double vertU(int segment, int column, int row) const;
    double vertV(int segment, int column, int row) const;
    QPointF vertXY(int segment, int column, int row) const;
    QPointF vertUV(int segment, int column, int row) const;

    // Adds a segment whose two columns both copy the last column of the chain.
    void appendSegment();
    void moveSkinInfo(QPointF offset);
    void setSegXSize(int segment, int columns);
    void setSegYSize(int rows);

    // Vertex setters. A write to a seam point is echoed to its twin; with
    // tweenToEdges the rest of each segment follows (VertTweenToEdges).
    void setVertXY(int segment, int column, int row, double x, double y, bool skipPrevious, bool skipNext,
                   bool tweenToEdges);
    void setVertXY(int segment, int column, int row, double x, double y, bool tweenToEdges);
    void setVertXY(int segment, int column, int row, QPointF xy, bool tweenToEdges);
    void setVertUV(int segment, int column, int row, double u, double v, bool skipPrevious, bool skipNext,
                   bool tweenToEdges);
    void setVertUV(int segment, int column, int row, double u, double v, bool tweenToEdges);
    void setVertUV(int segment, int column, int row, QPointF uv, bool tweenToEdges);

    // The control points segment by segment, seam points in both segments,
    // and a selection grid of the same shape with every entry false.
    VertGrid as3dVector() const;
    SelectionGrid as3dFalseVector() const;

    // Edge tween after the control point (and its seam twin) gets vert.
    void VertTweenToEdges(int segment, int column, int row, Vert vert, bool positionEdited, bool textureEdited);
    // Spreads the change from this mesh to grid over the points that
    // selected leaves free, keeping each segment's border, then writes the
    // grid into the mesh. Without tween the grid is written as it is.
    void VertTweenToEdges(VertGrid grid, SelectionGrid selected, bool tween);

    // Project formats. Column 0 of every segment after the first is not
    // stored; the readers rebuild it from the segment before. With wrap the
    // XML is enclosed in a "skin" element.
    void writeInfo(QXmlStreamWriter* writer, int wrap) const;
    // The "skin" element writeInfo(writer, 1) writes, appended to out as UTF-8 text.
    // Each element starts with indent (a newline and the skin element's indentation)
    // and step more per level, as an auto-formatting writer lays them out; with both
    // empty, all stand on one line.
    void appendXml(QByteArray& out, const QByteArray& indent, const QByteArray& step) const;
    QMap<QString, QVariant> toJson() const;
    // What toJson() gives, written at level as JsonWriter writes that map inside a list.
    void appendJson(JsonWriter& out, int level) const;
    // Both append to this mesh. The XML reader starts on the "skin" start
    // element and leaves the reader on the token after its end.
    void readSkin(QXmlStreamReader* reader);
    void readSkinFromJson(const QMap<QString, QVariant>& skin);

    bool operator==(const SkinInfo& other) const { return segments == other.segments; }
    bool operator!=(const SkinInfo& other) const { return !(*this == other); }

    QVector<Segment> segments;

private:
    const Vert* constVert(int segment, int column, int row) const;
    // Writes x, y (or u, v) of one point, after an edge tween when asked;
    // false when the point does not exist.
    bool storeVert(int segment, int column, int row, double a, double b, bool texture, bool tweenToEdges);
    void setVertValues(int segment, int column, int row, double a, double b, bool texture, bool skipPrevious,
                       bool skipNext, bool tweenToEdges);
    // Index of segment, -1 for the last one; -1 when there is no such segment.
    int segmentIndex(int segment) const;
};

#endif
