/*
 * Builds planes from triangles, sorts points and boxes by the side they lie on, and cuts polygons
 * at a plane. Point tests and clipping rest on signedValue, n . p - w: classifyPoint puts a
 * tolerance band around 0, while sideOfPoints and the clip compare with exact 0. Both clip
 * functions run the same clipPass and differ only in how they read a position and blend two
 * records. Box tests use the split normals of CCullPlane, and classifyOne carries the result from
 * plane to plane.
 */
#include "math/Plane.h"

#include <algorithm>
#include <cmath>

#include "math/Matrix.h"

// A normal (2, -3, 0) splits into positive (2, 0, 0) and negative (0, -3, 0). The unsplit plane is
// kept too, because classifyBoxAgainstTransformedPlanes has to transform it before splitting
// again.
CCullPlane::CCullPlane(const CVector4& p)
    : positive(std::max(p.x, 0.0f), std::max(p.y, 0.0f), std::max(p.z, 0.0f)),
      negative(std::min(p.x, 0.0f), std::min(p.y, 0.0f), std::min(p.z, 0.0f)), distance(p.w), plane(p)
{
}

// The order of the points sets the direction: (1,0,0), (0,0,0), (0,1,0) gives (0,0,1), and
// swapping p0 and p2 flips it.
CVector3 triangleNormal(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    CVector3 n = crossProduct(p0 - p1, p2 - p1);
    n.normalize();
    return n;
}

S3DPoint vertexWithTriangleNormal(const CVector3& p0, const CVector3& p1, const CVector3& p2, const S3DPoint* src)
{
    S3DPoint r;
    if (src)
        r = *src;
    r.setNormal(triangleNormal(p0, p1, p2));
    return r;
}

// Walks x to w as nine consecutive floats, so these fields must stay first in S3DPoint and in this
// order. The blended normal is not normalised again.
void lerpVertex(const S3DPoint& a, const S3DPoint& b, S3DPoint& out, float t)
{
    const float* pa = &a.x;
    const float* pb = &b.x;
    float* po = &out.x;
    for (int i = 0; i < 9; ++i)
        po[i] = pa[i] + t * (pb[i] - pa[i]);
}

void lerpVector3(const CVector3& a, const CVector3& b, CVector3& out, float t) { out = a + (b - a) * t; }

void planeFromPoints(CVector4& plane, const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const CVector3 n = triangleNormal(p0, p1, p2);
    plane = CVector4(n.x, n.y, n.z, n.dotProduct(p0));
}

void planeFromPoints(CVector4& plane, const S3DPoint tri[3])
{
    planeFromPoints(plane, tri[0].position(), tri[1].position(), tri[2].position());
}

namespace {

inline float signedValue(const CVector4& pl, float x, float y, float z) { return pl.x * x + pl.y * y + pl.z * z - pl.w; }

} // namespace

// t counts lengths of dir and may be negative, which means the plane lies behind the point. For
// the plane (0, 0, 1, 5), a point at z = 1 and dir (0, 0, 2), t is (5 - 1) / 2 = 2. When the
// result is false, t is left untouched.
bool intersectLinePlane(const CVector4& plane, const CVector3& point, const CVector3& dir, float& t)
{
    const CVector3 n(plane.x, plane.y, plane.z);
    const float d = n.dotProduct(dir);
    if (d == 0.0f)
        return false;
    t = (plane.w - n.dotProduct(point)) / d;
    return true;
}

// The band of 0.05 is a distance only when the plane's normal has unit length.
int classifyPoint(const CVector4& plane, const CVector3& p)
{
    const float d = signedValue(plane, p.x, p.y, p.z);
    if (d < -0.05f)
        return -1;
    if (d > 0.05f)
        return 1;
    return 0;
}

// There is no tolerance here: a point exactly on the plane counts as below, so a polygon lying in
// the plane gives -1. No points give 0.
int sideOfPoints(const CVector4& plane, const S3DPoint pts[], int count)
{
    if (count <= 0)
        return 0;
    bool allAbove = true, allBelow = true;
    for (int i = 0; i < count; ++i) {
        if (signedValue(plane, pts[i].x, pts[i].y, pts[i].z) > 0.0f)
            allBelow = false;
        else
            allAbove = false;
    }
    if (allAbove)
        return 1;
    if (allBelow)
        return -1;
    return 0;
}

// 0 covers both a mixed set and one whose first point is within the tolerance band, so one
// touching point is enough for it. An empty set gives -1.
int classifyPoints(const CVector4& plane, const S3DPoint pts[], int count)
{
    if (count <= 0)
        return -1;
    const int c = classifyPoint(plane, pts[0].position());
    if (c == 0)
        return 0;
    for (int i = 1; i < count; ++i)
        if (classifyPoint(plane, pts[i].position()) != c)
            return 0;
    return c;
}

// Unlike classifyPoints, this tells a mixed set (2) from one lying wholly within the band (0). The
// first point is read without looking at count.
int classifyPointsOrSpan(const CVector4& plane, const S3DPoint pts[], int count)
{
    const int c = classifyPoint(plane, pts[0].position());
    for (int i = 1; i < count; ++i)
        if (classifyPoint(plane, pts[i].position()) != c)
            return 2;
    return c;
}

int classifyIndexedPoints(const CVector4& plane, const int indices[], const S3DPoint vertices[], int count)
{
    const int c = classifyPoint(plane, vertices[indices[0]].position());
    for (int i = 1; i < count; ++i)
        if (classifyPoint(plane, vertices[indices[i]].position()) != c)
            return 2;
    return c;
}

namespace {

// One pass of the Sutherland-Hodgman clip; lerp(a, b, out, f) writes a crossing.
template <class T, class Pos, class Lerp>
void clipPass(const CVector4& plane, const T in[], int count, T out[], int& outCount, Pos pos, Lerp lerp)
{
    // Each input point leads to at most two writes, itself and one crossing, hence the room for 2
    // * count. Output can run ahead of input, so in and out must be separate arrays.
    outCount = 0;
    if (count <= 0)
        return;
    auto s = [&](int i) {
        const CVector3 p = pos(in[i]);
        return signedValue(plane, p.x, p.y, p.z);
    };
    for (int i = 0; i + 1 < count; ++i) {
        const float si = s(i), sn = s(i + 1);
        if (si >= 0.0f)
            out[outCount++] = in[i];
        // The signs differ or one end is 0, so si - sn is never 0 here; si = 3 and sn = -1 give t
        // = 0.75. An edge that ends exactly on the plane writes its end at t = 1, and the
        // kept-point test then writes that point again.
        if ((si > 0.0f && sn <= 0.0f) || (si < 0.0f && sn >= 0.0f))
            lerp(in[i], in[i + 1], out[outCount++], si / (si - sn));
    }
    // The closing edge is handled apart and measured from in[0] towards the last point, so the
    // ratio starts with s0. With a single point s0 equals sl and no crossing is written.
    const float s0 = s(0), sl = s(count - 1);
    if (sl >= 0.0f)
        out[outCount++] = in[count - 1];
    if ((s0 > 0.0f && sl <= 0.0f) || (s0 < 0.0f && sl >= 0.0f))
        lerp(in[0], in[count - 1], out[outCount++], s0 / (s0 - sl));
}

} // namespace

void clipVerticesByPlane(const CVector4& plane, const S3DPoint in[], int count, S3DPoint out[], int& outCount)
{
    clipPass(
        plane, in, count, out, outCount, [](const S3DPoint& p) { return p.position(); },
        [](const S3DPoint& a, const S3DPoint& b, S3DPoint& o, float t) { lerpVertex(a, b, o, t); });
}

void clipPointsByPlane(const CVector4& plane, const CVector3 in[], int count, CVector3 out[], int& outCount)
{
    clipPass(
        plane, in, count, out, outCount, [](const CVector3& p) { return p; },
        [](const CVector3& a, const CVector3& b, CVector3& o, float t) { lerpVector3(a, b, o, t); });
}

namespace {

// U and V index the floats from x on, so 0, 1, 2 select x, y, z. Points (0,0,0) and (2,3,9) give 6
// for XY, 18 for XZ and 27 for YZ. It needs at least one point, as the extremes start out
// inverted.
template <int U, int V>
float projectedArea(const S3DPoint pts[], int count)
{
    float minU = 1e20f, minV = 1e20f, maxU = -1e20f, maxV = -1e20f;
    for (int i = 0; i < count; ++i) {
        const float* p = &pts[i].x;
        minU = std::min(minU, p[U]);
        maxU = std::max(maxU, p[U]);
        minV = std::min(minV, p[V]);
        maxV = std::max(maxV, p[V]);
    }
    return static_cast<float>(static_cast<double>(maxU - minU) * static_cast<double>(maxV - minV));
}

} // namespace

float projectedBoundsAreaXY(const S3DPoint pts[], int count) { return projectedArea<0, 1>(pts, count); }
float projectedBoundsAreaXZ(const S3DPoint pts[], int count) { return projectedArea<0, 2>(pts, count); }
float projectedBoundsAreaYZ(const S3DPoint pts[], int count) { return projectedArea<1, 2>(pts, count); }

void computeTangent(const CVector3& e1, const CVector3& e2, const CVector3& n, float du1, float du2, float dv1,
                    float dv2, CVector3& tangent, float& handedness)
{
    // Solves e1 = du1 * t + dv1 * b and e2 = du2 * t + dv2 * b for t and b; r is one over the
    // determinant, so the texture differences must not be parallel.
    const float r = 1.0f / (du1 * dv2 - dv1 * du2);
    CVector3 t = (e1 * dv2 - e2 * dv1) * r;
    CVector3 b = (e2 * du1 - e1 * du2) * r;
    t.x -= n.x * (n.x * t.x);
    t.y -= n.y * (n.y * t.y);
    t.z -= n.z * (n.z * t.z);
    b.x -= n.x * (b.x * n.x) + t.x * (b.x * t.x);
    b.y -= n.y * (b.y * n.y) + t.y * (b.y * t.y);
    b.z -= n.z * (b.z * n.z) + t.z * (b.z * t.z);
    t.normalize();
    b.normalize();
    tangent = t;
    // -1 marks a b that points against n x t, as with mirrored texture coordinates; a dot product
    // of 0 counts as 1.
    handedness = b.dotProduct(crossProduct(n, t)) < 0.0f ? -1.0f : 1.0f;
}

namespace {

// high and low are the largest and smallest n . p over the box, found by pairing each sign of the
// normal with the matching corner. For x in 0 .. 1 and normal (-1, 0, 0) they are 0 and -1, so
// distance -0.5 marks a crossing. That only sets result to 1 and nothing resets it, so later
// planes cannot undo it.
inline int classifyOne(const CBox& box, const CVector3& pos, const CVector3& neg, float distance, int& result)
{
    const float high = box.m_min.dotProduct(neg) + box.m_max.dotProduct(pos);
    const float low = box.m_min.dotProduct(pos) + box.m_max.dotProduct(neg);
    if (distance > high)
        return 2;
    if (distance > low)
        result = 1;
    return 0;
}

} // namespace

// One plane with the whole box below it settles the answer. A box outside the set but not wholly
// below any single plane still gives 1, so 1 does not prove an overlap. No planes give 0.
int classifyBoxAgainstPlanes(const CBox& box, const CCullPlane planes[], int count)
{
    int result = 0;
    for (int i = 0; i < count; ++i)
        if (classifyOne(box, planes[i].positive, planes[i].negative, planes[i].distance, result) == 2)
            return 2;
    return result;
}

int classifyBoxAgainstTransformedPlanes(const CBox& box, const CCullPlane planes[], int count, const CMatrix& m)
{
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // The split has to be made anew from the transformed plane, since a rotation can change
        // the signs of the normal's components.
        const CCullPlane t(transformPlaneNormalized(planes[i].plane, m));
        if (classifyOne(box, t.positive, t.negative, t.distance, result) == 2)
            return 2;
    }
    return result;
}

// The matrix is applied to the plane as it stands; no inverse is taken here.
CVector4 transformPlane(const CMatrix& mat, const CVector4& p)
{
    const float* m = mat.m;
    return CVector4(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * p.w,
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * p.w,
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * p.w,
                    -m[3] * p.x - m[7] * p.y - m[11] * p.z + m[15] * p.w);
}

CVector4 transformPlaneNormalized(const CVector4& p, const CMatrix& m)
{
    CVector4 r = transformPlane(m, p);
    const float l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // A normal of length 0.001 or less is left as it is, which avoids dividing by a length near 0.
    if (l > 0.001f)
        r.divto(l);
    return r;
}
