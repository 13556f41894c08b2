/*
 * Answers point and overlap queries on planar corner lists, cuts such lists down to a region, and
 * solves small linear problems. The clippers all rest on clipPolygonByHalfPlane: a line or a
 * rectangle side becomes a normal and an offset, and a convex polygon or a rectangle becomes a
 * chain of such cuts that passes its result back and forth between the output and a local array.
 * Between cuts, a result of fewer than two corners ends the chain with an empty output.
 */
#include "math/Polygon2D.h"

#include <cmath>

#include "containers/Array.h"

bool pointInPolygon2D(const Array<CVector2>& poly, const CVector2& p) { return pointInPolygon2D(poly, poly.size(), p); }

// Even-odd rule: each edge that crosses to the right of p flips the answer, so an odd number of
// crossings means inside. Starting prev at the last corner brings in the closing edge.
bool pointInPolygon2D(const Array<CVector2>& poly, int count, const CVector2& p)
{
    bool inside = false;
    if (count <= 0)
        return false;
    const CVector2* q = poly.getData();
    int prev = count - 1;
    for (int i = 0; i < count; prev = i++)
        if (edgeCrossesRight(q[prev].x, q[prev].y, q[i].x, q[i].y, p.x, p.y))
            inside = !inside;
    return inside;
}

namespace {

// Appends into an array that starts at size 4 and doubles when full.
class GrowWriter {
public:
    explicit GrowWriter(Array<CVector2>& out) : m_out(out) { m_out.setSize(4); }
    void add(const CVector2& v)
    {
        if (m_count == m_out.size())
            m_out.setSizeCopy(m_out.size() * 2);
        m_out[m_count++] = v;
    }
    void finish() { m_out.setSizeCopy(m_count); }

private:
    Array<CVector2>& m_out;
    int m_count = 0;
};

} // namespace

void clipPolygonByHalfPlane(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CVector2& n, float c)
{
    // The writer resizes out before any corner is read, so an input that is also the output has to
    // be copied first.
    if (&in == &out) {
        const Array<CVector2> copy(in, Array<CVector2>::ByteCopy{});
        clipPolygonByHalfPlane(copy, out, closed, n, c);
        return;
    }
    const int count = in.size();
    const CVector2* q = in.getData();
    GrowWriter w(out);
    auto f = [&](const CVector2& p) { return n.dotProduct(p) - c; };
    for (int i = 1; i <= count; ++i) {
        const CVector2 a = q[i - 1];
        CVector2 b;
        if (i < count) {
            b = q[i];
        } else if (closed) {
            b = q[0];
        } else {
            // An open line has no edge back to its first corner, so its last corner is tested by
            // itself; the others are written as the start of their edge.
            if (f(q[count - 1]) >= 0.0f)
                w.add(q[count - 1]);
            break;
        }
        const float o = f(a), t = f(b);
        if (o >= 0.0f && t >= 0.0f) {
            w.add(a);
        } else if (o >= 0.0f && t < 0.0f) {
            w.add(a);
            // The edge leaves the kept side: with o = 3 and t = -1 the crossing lies 3/4 of the
            // way from a to b. When o and t are within 0.001 the division is avoided and the
            // outside corner, already almost on the line, stands in for the crossing.
            w.add(std::fabs(o - t) < 0.001f ? b : a + (b - a) * (o / (o - t)));
        } else if (o < 0.0f && t >= 0.0f) {
            // Entering the kept side writes the crossing alone; b follows as the start of the next
            // edge.
            w.add(std::fabs(o - t) < 0.001f ? a : a + (b - a) * (o / (o - t)));
        }
    }
    w.finish();
}

void clipPolygonByLine(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CVector2& a,
                       const CVector2& b)
{
    CVector2 d = b - a;
    d.normalize();
    const float k = -4.371139e-8f; // single-precision cosine of 90 degrees
    // The unit direction turned clockwise by 90 degrees: (1, 0) gives about (0, -1), which keeps
    // what lies below a line running towards +x.
    const CVector2 n(d.y + d.x * k, d.y * k - d.x);
    clipPolygonByHalfPlane(in, out, closed, n, n.dotProduct(a));
}

void clipPolygonByConvexPolygon(const Array<CVector2>& in, Array<CVector2>& out, bool closed,
                                const Array<CVector2>& clip)
{
    const int m = clip.size();
    if (m < 4)
        return;
    Array<CVector2> t;
    clipPolygonByLine(in, t, closed, clip[0], clip[1]);
    if (t.size() < 2) {
        out.setSize(0);
        return;
    }
    // Tells which array holds the latest result. The input is read by the first cut alone, so it
    // may be the same array as out; clip may not, because its corners are still read while out is
    // rewritten.
    bool lastIntoT = true;
    for (int j = 1; j < m; ++j) {
        const CVector2& a = clip[j];
        const CVector2& b = clip[(j + 1) % m];
        if (lastIntoT)
            clipPolygonByLine(t, out, closed, a, b);
        else
            clipPolygonByLine(out, t, closed, a, b);
        lastIntoT = !lastIntoT;
        if ((lastIntoT ? t.size() : out.size()) < 2) {
            out.setSize(0);
            return;
        }
    }
    // With an odd number of clip edges the last cut lands in t and has to be copied over; with
    // four it ends in out.
    if (lastIntoT)
        out = t;
}

void clipPolygonByRect(const Array<CVector2>& in, Array<CVector2>& out, bool closed, const CRect& r)
{
    if (r.getWidth() <= 0.0001f || r.getHeight() <= 0.0001f || r.m_min.x > r.m_max.x || r.m_min.y > r.m_max.y) {
        out.setSize(0);
        return;
    }
    Array<CVector2> t;
    clipPolygonByHalfPlane(in, t, closed, CVector2(1, 0), r.m_min.x);
    if (t.size() < 2) {
        out.setSize(0);
        return;
    }
    // Upper bounds use a negated normal and offset: -x + max.x >= 0 is x <= max.x.
    clipPolygonByHalfPlane(t, out, closed, CVector2(-1, 0), -r.m_max.x);
    if (out.size() < 2) {
        out.setSize(0);
        return;
    }
    clipPolygonByHalfPlane(out, t, closed, CVector2(0, 1), r.m_min.y);
    if (t.size() < 2) {
        out.setSize(0);
        return;
    }
    clipPolygonByHalfPlane(t, out, closed, CVector2(0, -1), -r.m_max.y);
}

bool polygonIntersectsRect(const Array<CVector2>& in, bool closed, const CRect& r)
{
    Array<CVector2> t;
    clipPolygonByRect(in, t, closed, r);
    // A closed polygon that surrounds the whole rectangle also counts, since clipping leaves the
    // rectangle's area; polylineIntersectsRect looks at the edges alone.
    return t.size() >= 2;
}

bool polylineIntersectsRect(const Array<CVector2>& poly, bool closed, const CRect& r)
{
    const int n = poly.size();
    const int edges = closed ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
        const CVector2 a = poly[i];
        const CVector2 b = poly[(i + 1) % n];
        if (r.contains(a))
            return true;
        // Slab test: for each axis, the range of t in a + t * (b - a) that lies between the
        // rectangle's sides. An edge nearly parallel to an axis either gets an unbounded range or
        // misses altogether.
        float lowX, highX, lowY, highY;
        if (std::fabs(b.x - a.x) >= 0.0001f) {
            const float t1 = (r.m_max.x - a.x) / (b.x - a.x), t2 = (r.m_min.x - a.x) / (b.x - a.x);
            lowX = std::min(t1, t2);
            highX = std::max(t1, t2);
        } else if (r.m_min.x < a.x && a.x < r.m_max.x) {
            lowX = -1e10f;
            highX = 1e10f;
        } else {
            continue;
        }
        if (std::fabs(b.y - a.y) >= 0.0001f) {
            const float t1 = (r.m_max.y - a.y) / (b.y - a.y), t2 = (r.m_min.y - a.y) / (b.y - a.y);
            lowY = std::min(t1, t2);
            highY = std::max(t1, t2);
        } else if (r.m_min.y < a.y && a.y < r.m_max.y) {
            lowY = -1e10f;
            highY = 1e10f;
        } else {
            continue;
        }
        const float high = std::min(highX, highY), low = std::max(lowX, lowY);
        // For a rectangle from 0 to 10 on both axes, the edge (-5, 5) to (15, 5) gives 0.25 to
        // 0.75 and hits. A range that covers the whole edge has both ends outside 0 to 1, but then
        // a is inside and was caught above.
        if (high > low && ((low >= 0.0f && low < 1.0f) || (high >= 0.0f && high < 1.0f)))
            return true;
    }
    return false;
}

CVector2 solve2x2(const CVector2& col1, const CVector2& col2, const CVector2& rhs, bool* solved)
{
    // Cramer's rule. Columns (2, 0) and (0, 4) with right side (6, 8) give det = 8 and the answer
    // (3, 2).
    const float det = col1.x * col2.y - col2.x * col1.y;
    if (std::fabs(det) < 0.000001f) {
        if (solved)
            *solved = false;
        return CVector2(0, 0);
    }
    if (solved)
        *solved = true;
    return CVector2((rhs.x * col2.y - col2.x * rhs.y) / det, (col1.x * rhs.y - rhs.x * col1.y) / det);
}

CVector2 lineIntersection2D(const CVector2& p1, const CVector2& d1, const CVector2& p2, const CVector2& d2,
                            bool* solved)
{
    // The directions are not normalized, so the parallel test depends on their lengths as well as
    // on the angle between them. The results are parameters along d1 and d2, not a point.
    const float det = d2.x * d1.y - d1.x * d2.y;
    if (std::fabs(det) < 0.000001f) {
        if (solved)
            *solved = false;
        return CVector2(0, 0);
    }
    if (solved)
        *solved = true;
    const CVector2 r = p2 - p1;
    return CVector2((d2.x * r.y - r.x * d2.y) / det, (d1.x * r.y - r.x * d1.y) / det);
}

bool circumcircle(const CVector2& p0, const CVector2& p1, const CVector2& p2, float& radius, CVector2& centre)
{
    // The centre is where the perpendicular bisectors of p0-p1 and p0-p2 meet. Normalizing both
    // bisector directions makes det the sine of the angle between them, so the collinear test does
    // not depend on the triangle's size. On failure radius and centre are left untouched.
    CVector2 u1(p1.y - p0.y, -(p1.x - p0.x));
    CVector2 u2(p2.y - p0.y, -(p2.x - p0.x));
    u1.normalize();
    u2.normalize();
    const float det = u1.y * u2.x - u2.y * u1.x;
    if (std::fabs(det) < 0.000001f)
        return false;
    const CVector2 m1 = (p0 + p1) * 0.5f, m2 = (p0 + p2) * 0.5f;
    const CVector2 dm = m1 - m2;
    const float e = (dm.x * u2.y - dm.y * u2.x) / det;
    centre = m1 + u1 * e;
    radius = p0.distanceTo(centre);
    return true;
}
