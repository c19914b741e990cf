/*
 * Holds the arithmetic for drawing a mesh: cutting a grid of samples into quads for a sink,
 * colouring grid points, and finding the affine map between two triangles.
 */
#include "mesh/meshdrawing.h"

#include <algorithm>
#include <cmath>

#include "mesh/meshsink.h"

int feedGridQuads(const VertSampleGrid& grid, MeshSink& sink)
{
    int count = 0;
    for (int i = 0; i + 1 < grid.size(); ++i) {
        const QVector<Vert>& here = grid.at(i);
        const QVector<Vert>& next = grid.at(i + 1);
        // Rows of 5 and 3 points share 2 cells. An empty row gives -1, so the inner loop does not
        // run.
        const int cells = std::min(here.size(), next.size()) - 1;
        for (int j = 0; j < cells; ++j) {
            sink.quad(here.at(j), next.at(j), next.at(j + 1), here.at(j + 1));
            ++count;
        }
    }
    return count;
}

QColor tessellationColor(int i, int count, int j, int innerCount)
{
    // A single point would divide by zero, so it gets no red, and likewise full green below. With
    // 5 points, i = 2 gives int(127.5) = 127.
    const int red = count > 1 ? int(255.0 * i / (count - 1)) : 0;
    const int green = innerCount > 1 ? int(255.0 - 255.0 * j / (innerCount - 1)) : 255;
    return QColor(qBound(0, red, 255), qBound(0, green, 255), 0, 255);
}

bool triangleMap(QPointF s0, QPointF s1, QPointF s2, QPointF d0, QPointF d1, QPointF d2, QTransform* map)
{
    const double ax = s1.x() - s0.x(), ay = s1.y() - s0.y();
    const double bx = s2.x() - s0.x(), by = s2.y() - s0.y();
    const double det = ax * by - bx * ay;
    // Written as a negated comparison so that a NaN determinant fails too.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
        return false;
    // Inverse of the source basis.
    const double i11 = by / det, i12 = -bx / det, i21 = -ay / det, i22 = ax / det;
    const double px = d1.x() - d0.x(), py = d1.y() - d0.y();
    const double qx = d2.x() - d0.x(), qy = d2.y() - d0.y();
    // Destination basis times the inverse: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    const double m11 = px * i11 + qx * i21;
    const double m21 = px * i12 + qx * i22;
    const double m12 = py * i11 + qy * i21;
    const double m22 = py * i12 + qy * i22;
    const double dx = d0.x() - (m11 * s0.x() + m21 * s0.y());
    const double dy = d0.y() - (m12 * s0.x() + m22 * s0.y());
    // One NaN or infinite term makes the whole sum non-finite, so a single test covers all six.
    // The caller's map stays untouched on failure.
    if (!std::isfinite(m11 + m12 + m21 + m22 + dx + dy))
        return false;
    *map = QTransform(m11, m12, m21, m22, dx, dy);
    return true;
}
