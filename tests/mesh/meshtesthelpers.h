/*
 * Helpers shared by mesh tests: a tolerant vertex comparison, a printable vertex for failure
 * messages and a check of the seams between segments.
 */
#ifndef MESHTESTHELPERS_H
#define MESHTESTHELPERS_H

#include <QtTest>

#include "mesh/skininfo.h"

inline bool near(const Vert& a, const Vert& b, double epsilon = 1e-9)
{
    return qAbs(a.x - b.x) < epsilon && qAbs(a.y - b.y) < epsilon && qAbs(a.u - b.u) < epsilon
        && qAbs(a.v - b.v) < epsilon;
}

inline QByteArray describe(const Vert& v)
{
    return QByteArray("(") + QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ", "
        + QByteArray::number(v.u) + ", " + QByteArray::number(v.v) + ")";
}

// Each segment starts with the column its predecessor ends with.
inline void checkSeams(const SkinInfo& mesh)
{
    // Seams are compared exactly. No segment may lack columns here, since first() and last() need
    // one.
    for (int s = 1; s < mesh.segments.size(); ++s)
        QVERIFY2(mesh.segments.at(s).columns.first() == mesh.segments.at(s - 1).columns.last(),
                 QByteArray("seam before segment ") + QByteArray::number(s));
}

#endif
