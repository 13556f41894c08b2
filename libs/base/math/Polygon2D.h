// Polygons in the plane: corner lists in an Array<CVector2>, inside tests,
// clipping against half-planes, lines, convex polygons and rectangles, and the
// small solvers (two lines, a 2 x 2 system, the circle through three points).
// A clip writes its output array: size 4 first, doubled when full, finally the
// number of corners written.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"

template <class T>
class Array;

// Crossing test of the point (pu, pv) against the edge a -> b in one
// projection: the lower end of the edge's v span counts, the upper does not,
// so a shared corner is counted once and horizontal edges never count.
inline bool edgeCrossesRight(float au, float av, float bu, float bv, float pu, float pv)
{
    // The crossing is computed from the edge's lower end, whichever way the
    // edge runs, so two polygons sharing an edge agree on every point of it.
    if (bv < av || (bv == av && bu < au)) {
        const float tu = au, tv = av;
        au = bu;
        av = bv;
        bu = tu;
        bv = tv;
    }
    if (pv >= av && pv < bv) {
        const float ue = au + (bu - au) * (pv - av) / (bv - av);
        return ue > pu;
    }
    return false;
}

bool pointInPolygon2D(const Array<CVector2>& poly, const CVector2& p);
bool pointInPolygon2D(const Array<CVector2>& poly, int count, const CVector2& p);

// Keeps the side n . p - c >= 0.
void clipPolygonByHalfPlane(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CVector2& n, float c);
// Keeps the side to the right of the directed line a -> b.
void clipPolygonByLine(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CVector2& a,
                       const CVector2& b);
// Clips by the line of every edge of clip (at least four corners; with fewer
// out is left as it was).
void clipPolygonByConvexPolygon(const Array<CVector2>& in, Array<CVector2>& out, bool closed,
                                const Array<CVector2>& clip);
void clipPolygonByRect(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CRect& r);
bool polygonIntersectsRect(const Array<CVector2>& in, bool closed, const CRect& r);
bool polylineIntersectsRect(const Array<CVector2>& poly, bool closed, const CRect& r);

// (s, t) with s * col1 + t * col2 = rhs; (0, 0) and *solved false when singular.
CVector2 solve2x2(const CVector2& col1, const CVector2& col2, const CVector2& rhs, bool* solved);
// (s, t) with p1 + s * d1 = p2 + t * d2.
CVector2 lineIntersection2D(const CVector2& p1, const CVector2& d1, const CVector2& p2, const CVector2& d2,
                            bool* solved);
// False for collinear points.
bool circumcircle(const CVector2& p0, const CVector2& p1, const CVector2& p2, float& radius, CVector2& centre);
